#pragma once

// The font report: a CSV text of faces, built from copies of the library's
// faces. Writing it to the file the user picked is `write_report_file`
// (report_file.h); this part touches no file.

#include <span>
#include <string>

#include "lumvex-core/models/font.h"

namespace lumvex::analytics {

// UTF-8 text without a byte-order mark; every line, the last included, ends
// with one line feed. The header "Family,Style,Weight,Variable,License", then
// one row per face in the given order:
//   "<family>","<style>",<weight>,true|false,"<license>"
// Family, style and licence are quoted with every double quote inside doubled
// (RFC 4180); commas and line breaks inside them stay as they are. A face
// without a licence text reads "Unspecified"; an empty licence text gives an
// empty quoted field. The weight is the stored weight class in decimal.
// Cannot fail.
[[nodiscard]] std::string export_csv_report(std::span<const models::Font> faces);

}  // namespace lumvex::analytics

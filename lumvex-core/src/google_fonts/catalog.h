#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumvex-core/error/core_error.h"
#include "lumvex-core/models/font.h"

namespace lumvex::json {
class Writer;
}

namespace lumvex::google_fonts {

// One family of the Google Fonts catalogue as the page receives it. The three
// flags at the end are false when the catalogue is read; the library sets them.
struct GoogleFontEntry {
  std::string family;
  std::string category;
  std::vector<std::string> variants;  // in variant_sort_key order
  std::vector<models::Axis> axes;
  std::vector<std::string> subsets;  // without "menu"
  std::vector<std::string> designers;
  std::uint32_t popularity = 0;  // 0: no popularity position
  std::uint32_t trending = 0;
  std::string date_added;
  std::string last_modified;
  std::string primary_script;
  bool is_noto = false;
  bool is_installed = false;
  bool installed_elsewhere = false;
  bool in_library = false;

  bool operator==(const GoogleFontEntry&) const = default;
};

// The service's JSON answers may start with white space and the guard ")]}'":
// drops leading Unicode white space, one guard, and white space again.
std::string_view strip_response_prefix(std::string_view text);

// Reads the catalogue document (after strip_response_prefix) into entries,
// ordered by popularity (families without one last, in document order).
[[nodiscard]] Result<std::vector<GoogleFontEntry>> parse_catalog(std::string_view text);

// Sort key of a variant key such as "700i": (weight number, italic). A stem
// that is not an unsigned 32-bit decimal counts as 400.
std::pair<std::uint32_t, bool> variant_sort_key(std::string_view key);

void write_json(json::Writer& w, const GoogleFontEntry& entry);
[[nodiscard]] std::expected<std::string, json::Error> entries_to_json(std::span<const GoogleFontEntry> entries);

}  // namespace lumvex::google_fonts

/*
 * Builds the whole report in one string, passing the text columns through a quoting helper and
 * writing the weight and the variable flag bare.
 */
#include "vaq-engine/analytics/csv_report.h"

#include <string_view>

namespace lumvex::analytics {

namespace {

void append_quoted(std::string& out, std::string_view field) {
  out += '"';
  for (const char c : field) {
    // The extra quote goes in ahead of the field's own: a"b comes out as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string export_csv_report(std::span<const models::Font> faces) {
  std::string out = "Family,Style,Weight,Variable,License\n";
  for (const models::Font& f : faces) {
    append_quoted(out, f.family);
    out += ',';
    append_quoted(out, f.style);
    out += ',';
    out += std::to_string(f.weight);
    out += f.is_variable ? ",true," : ",false,";
    append_quoted(out, f.license ? std::string_view(*f.license) : std::string_view("Unspecified"));
    out += '\n';
  }
  return out;
}

}  // namespace lumvex::analytics

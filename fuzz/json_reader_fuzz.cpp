// Feeds arbitrary text to the strict JSON reader and the record readers built
// on it (stored face lists, rule lists). Whatever reads must write back and
// read again to the same records.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "lumvex-core/models/font.h"
#include "lumvex-core/models/records.h"
#include "lumvex-core/util/json.h"

namespace {

bool finite_axes(const std::vector<lumvex::models::Font>& fonts) {
  for (const auto& f : fonts) {
    for (const auto& a : f.axes) {
      if (!std::isfinite(a.min_value) || !std::isfinite(a.default_value) || !std::isfinite(a.max_value)) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumvex;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto doc = json::parse(text);
  if (!doc) fuzz::require(doc.error().has_position(), "reading errors carry their place");

  const auto fonts = models::fonts_from_json(text);
  if (fonts && finite_axes(*fonts)) {
    const auto written = models::fonts_to_json(*fonts);
    fuzz::require(written.has_value(), "faces read from JSON write back");
    const auto again = models::fonts_from_json(*written);
    fuzz::require(again.has_value() && *again == *fonts, "faces round-trip");
  }

  const auto rules = models::smart_rules_from_json_text(text);
  if (rules) {
    const auto written = models::smart_rules_to_json(*rules);
    fuzz::require(written.has_value(), "rules read from JSON write back");
    const auto again = models::smart_rules_from_json_text(*written);
    fuzz::require(again.has_value() && *again == *rules, "rules round-trip");
  }
  return 0;
}

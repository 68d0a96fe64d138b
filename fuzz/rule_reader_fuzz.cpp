// Feeds arbitrary text to the deactivation-rule reader (the `rule` argument
// of the preview and apply commands). Whatever reads must write back and read
// again to the same rule; every refusal of parsed text carries its place.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "lumvex-core/util/json.h"
#include "vaq-engine/rules/rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumvex;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto doc = json::parse(text);
  if (!doc) return 0;
  const auto rule = rules::smart_rule_from_json(*doc);
  if (!rule) {
    fuzz::require(rule.error().has_position(), "rule reading errors carry their place");
    return 0;
  }
  const auto written = json::to_string(*rule);
  fuzz::require(written.has_value(), "a rule read from JSON writes back");
  const auto again_doc = json::parse(*written);
  fuzz::require(again_doc.has_value(), "a written rule is JSON");
  const auto again = rules::smart_rule_from_json(*again_doc);
  fuzz::require(again.has_value() && *again == *rule, "rules round-trip");
  return 0;
}

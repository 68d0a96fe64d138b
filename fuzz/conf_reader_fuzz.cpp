// Feeds arbitrary text to the reader of the program's own fontconfig file,
// which anyone can edit. Whatever reads must write back in the program's own
// form and read again to the same entries; a refusal always says why.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "platform/linux/fontconfig_layer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumvex;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto entries = platform::read_reject_entries(text);
  if (!entries) {
    fuzz::require(!entries.error().empty(), "a conf file that cannot be read says why");
    return 0;
  }
  const auto written = platform::conf_text("/links", *entries);
  // XML can carry every text its parser hands out.
  fuzz::require(written.has_value(), "entries read from a conf file write back");
  const auto again = platform::read_reject_entries(*written);
  fuzz::require(again.has_value() && *again == *entries, "entries round-trip through the program's own form");
  return 0;
}

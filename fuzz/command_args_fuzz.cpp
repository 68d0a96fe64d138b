// Feeds arbitrary text to the command argument reader as the body of a call
// with one key of every kind the commands read, a path among them. Whatever
// it answers must be well formed: the values of the keys present (a path
// without a NUL), or one failure text that names a key of the table and the
// command.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/commands/args.h"
#include "app/commands/path_args.h"
#include "fuzz/fuzz_checks.h"
#include "lumvex-core/models/records.h"
#include "lumvex-core/util/paths.h"

namespace {

using namespace lumvex;
namespace args = commands::args;

const auto kTable = std::tuple{args::required("fontIds", args::read_uuid_list),
                               args::optional("more", args::read_uuid_list),
                               args::required("active", json::read_bool),
                               args::required("name", json::read_string),
                               args::required("id", json::read_uuid),
                               args::required("rules", models::smart_rules_from_json),
                               args::required("collection", models::smart_collection_from_json),
                               args::optional("path", commands::read_path_text)};
constexpr std::string_view kKeys[] = {"fontIds", "more", "active", "name", "id", "rules", "collection", "path"};

void check_failure(const std::string& text) {
  const std::string_view t = text;
  bool names_a_key = false;
  for (std::string_view key : kKeys) {
    const std::string head = "invalid args `" + std::string(key) + "` for command `fuzz_command`: ";
    if (t.starts_with(head) && t.size() > head.size()) names_a_key = true;
  }
  fuzz::require(names_a_key, "a failure names one key of the table and the command, with a reason");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto read = args::read("fuzz_command", shell::Payload(shell::JsonArgs{text}), kTable);
  if (!read) {
    check_failure(read.error());
  } else {
    // Every required key was there: the body is a JSON object holding them.
    const auto doc = json::parse(text);
    fuzz::require(doc.has_value() && doc->is_object(), "values are read only from an object");
    const auto written = models::smart_rules_to_json(std::get<5>(*read));
    fuzz::require(written.has_value(), "rules read from arguments write back");
    fuzz::require(!paths::has_nul(std::get<7>(*read)), "a path read from arguments holds no NUL");
  }
  const auto bytes = args::read("fuzz_command", shell::Payload(shell::Bytes(data, data + size)), kTable);
  fuzz::require(
      !bytes && bytes.error() ==
                    "invalid args `fontIds` for command `fuzz_command`: command fuzz_command expected a value "
                    "for key fontIds but the IPC call used a bytes payload",
      "a byte body fails at the first key");
  return 0;
}

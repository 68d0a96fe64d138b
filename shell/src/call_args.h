#pragma once

// Reading the arguments of one page call: the one reader for the program's
// own commands and the shell's operations alike. The body is parsed once by
// the core's strict JSON reader (duplicate keys kept and refused when asked
// for, nesting limited to 128 levels), and every failure reads
//   invalid args `<key>` for command `<command>`: <reason>
// where the reason is "command <command> missing required key <key>",
// "command <command> expected a value for key <key> but the IPC call used a
// bytes payload", or the JSON reader's own message (the body does not parse,
// a wrong type, a key given twice). A body that is empty or white space
// reads as {}; a body that is not an object holds no keys.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "lumvex-core/util/json_value.h"
#include "shell/shell.h"

namespace lumvex::shell {

// The one failure text of the bridge's argument readers.
[[nodiscard]] std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason);
// "command <command> missing required key <key>"
[[nodiscard]] std::string missing_key(std::string_view command, std::string_view key);

class CallArgs {
 public:
  CallArgs(std::string_view command, const Payload& payload);
  CallArgs(std::string_view command, std::string_view json_text);

  // The value of `key`: nullptr when absent; the failure text when the body
  // does not read or the key is given twice.
  [[nodiscard]] std::expected<const json::Value*, std::string> find(std::string_view key) const;
  // Like find, with JSON null counted as absent.
  [[nodiscard]] std::expected<const json::Value*, std::string> present(std::string_view key) const;
  // Like present, but absent (or null) fails with the missing-key text.
  [[nodiscard]] std::expected<const json::Value*, std::string> require(std::string_view key) const;

  // The whole argument object, for readers that take every key of it; the
  // failure, named after `key`, when the body does not read or is not an
  // object.
  [[nodiscard]] std::expected<const json::Value*, std::string> object(std::string_view key) const;

  // invalid_args for this call.
  [[nodiscard]] std::string fail(std::string_view key, std::string_view reason) const;
  const std::string& command() const { return command_; }

 private:
  std::string command_;
  bool bytes_ = false;
  std::optional<json::Value> doc_;
  std::optional<std::string> parse_error_;
};

}  // namespace lumvex::shell

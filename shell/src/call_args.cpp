/*
 * Holds one page call's arguments as a parsed JSON document and looks values up in it by key.
 * Parsing happens once, in the constructors, and a failure there is stored instead of reported,
 * because the failure text needs a key to name; find and object then report it on each lookup. The
 * lookups are layered: require calls present, which calls find, while object repeats find's
 * opening checks for readers that want the whole map.
 */
#include "shell/call_args.h"

#include <variant>

#include "lumvex-core/util/json_read.h"

namespace lumvex::shell {

namespace {
bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }
}  // namespace

std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
  std::string out = "invalid args `";
  out += key;
  out += "` for command `";
  out += command;
  out += "`: ";
  out += reason;
  return out;
}

std::string missing_key(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

CallArgs::CallArgs(std::string_view command, std::string_view json_text) : command_(command) {
  // A call without arguments may come with no body at all.
  if (blank(json_text)) {
    doc_ = json::Value::object({});
    return;
  }
  auto parsed = json::parse(json_text);
  if (parsed) {
    doc_ = std::move(*parsed);
  } else {
    parse_error_ = parsed.error().text();
  }
}

// Bytes are handed on as empty text, so the other constructor sets up an empty object and records
// no parse error. Only the flag set in the body tells such a call apart from one without
// arguments, and the readers must test it first.
CallArgs::CallArgs(std::string_view command, const Payload& payload)
    : CallArgs(command, std::holds_alternative<JsonArgs>(payload) ? std::string_view(std::get<JsonArgs>(payload).text)
                                                                  : std::string_view()) {
  bytes_ = std::holds_alternative<Bytes>(payload);
}

std::string CallArgs::fail(std::string_view key, std::string_view reason) const {
  return invalid_args(command_, key, reason);
}

std::expected<const json::Value*, std::string> CallArgs::find(std::string_view key) const {
  if (bytes_) {
    return std::unexpected(fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                                         " but the IPC call used a bytes payload"));
  }
  // This test has to come before doc_ is used: after a failed parse doc_ holds no value.
  if (parse_error_) return std::unexpected(fail(key, *parse_error_));
  // Arguments that are not an object hold no keys.
  if (!doc_->is_object()) return nullptr;
  auto object = json::ObjectReader::of(*doc_, "a map");
  if (!object) return std::unexpected(fail(key, object.error().message));
  auto found = object->find(key);
  if (!found) return std::unexpected(fail(key, found.error().message));
  return *found;
}

std::expected<const json::Value*, std::string> CallArgs::present(std::string_view key) const {
  auto found = find(key);
  // Only a JSON null is rewritten here; a failure or an absent key passes through as find gave it.
  if (found && *found != nullptr && (*found)->is_null()) return nullptr;
  return found;
}

std::expected<const json::Value*, std::string> CallArgs::require(std::string_view key) const {
  auto found = present(key);
  // For command "c" and key "k", a body of {"k": null} gives "invalid args `k` for command `c`:
  // command c missing required key k".
  if (found && *found == nullptr) return std::unexpected(fail(key, missing_key(command_, key)));
  return found;
}

std::expected<const json::Value*, std::string> CallArgs::object(std::string_view key) const {
  if (bytes_) {
    return std::unexpected(fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                                         " but the IPC call used a bytes payload"));
  }
  if (parse_error_) return std::unexpected(fail(key, *parse_error_));
  // Stricter than find: a body such as [1] fails here, where find answers null for any key.
  if (!doc_->is_object()) return std::unexpected(fail(key, doc_->invalid_type("a map").message));
  // The pointer refers to the document inside this CallArgs and must not be used after it is gone.
  return &*doc_;
}

}  // namespace lumvex::shell

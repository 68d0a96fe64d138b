/*
 * Turns one request payload into a body that can be searched by key, and words the failures for
 * it. The constructor reports no failure itself: a bytes payload or a parse error is stored and
 * comes out of the first find, under the key being read. A command that looks up no key is
 * therefore not refused for its body.
 */
#include "app/commands/args.h"

#include <variant>

namespace lumvex::commands::args {

std::expected<std::vector<Uuid>, json::Error> read_uuid_list(const json::Value& v) {
  return json::read_list<Uuid>(v, json::read_uuid);
}

namespace {
bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }
}  // namespace

Body::Body(const shell::Payload& payload) {
  if (std::holds_alternative<shell::Bytes>(payload)) {
    bytes_ = true;
    return;
  }
  const std::string& text = std::get<shell::JsonArgs>(payload).text;
  // A call without arguments may come with no body at all.
  if (blank(text)) {
    // An empty object makes each lookup answer absent, so optional keys take their empty value and
    // required ones get the missing-key text.
    doc_ = json::Value::object({});
    return;
  }
  auto parsed = json::parse(text);
  if (parsed) {
    doc_ = std::move(*parsed);
  } else {
    parse_error_ = parsed.error().text();
  }
}

std::expected<const json::Value*, std::string> Body::find(std::string_view command, std::string_view key) const {
  // Both early returns must come before doc_ is used, as it holds no value after a bytes payload
  // or a parse error.
  if (bytes_) {
    return std::unexpected("command " + std::string(command) + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload");
  }
  if (parse_error_) return std::unexpected(*parse_error_);
  // Arguments that are not an object hold no keys.
  if (!doc_->is_object()) return nullptr;
  auto object = json::ObjectReader::of(*doc_, "a map");
  if (!object) return std::unexpected(object.error().message);
  auto found = object->find(key);
  if (!found) return std::unexpected(found.error().message);
  return *found;
}

std::string failure_text(std::string_view command, std::string_view key, std::string_view reason) {
  std::string out = "invalid args `";
  out += key;
  out += "` for command `";
  out += command;
  out += "`: ";
  out += reason;
  return out;
}

// Gives the reason alone; read_key wraps it in failure_text, which is why the command's name
// appears twice in the full message.
std::string missing_key(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

}  // namespace lumvex::commands::args

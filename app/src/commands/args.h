#pragma once

// Reading a command's arguments. Each command lists its keys in one small
// table, in the order they are read; the first key that is missing or does
// not read ends the call with
//   invalid args `<key>` for command `<name>`: <reason>
// where the reason is "command <name> missing required key <key>", "command
// <name> expected a value for key <key> but the IPC call used a bytes
// payload", or the strict JSON reader's own message (a wrong type, a text
// that is not a UUID, a key given twice). An optional key that is absent or
// null takes its empty value; keys no table names are ignored.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "lumvex-core/util/json.h"
#include "lumvex-core/util/uuid.h"
#include "shell/call_args.h"
#include "shell/shell.h"

namespace lumvex::commands::args {

template <class T>
using Reader = std::expected<T, json::Error> (*)(const json::Value&);

// One key of a command's table.
template <class T>
struct Key {
  std::string_view name;
  bool optional = false;
  Reader<T> read = nullptr;
};

template <class T>
constexpr Key<T> required(std::string_view name, Reader<T> read) {
  return Key<T>{name, false, read};
}
template <class T>
constexpr Key<T> optional(std::string_view name, Reader<T> read) {
  return Key<T>{name, true, read};
}

// A list of face or collection ids; one element that is not a UUID string
// refuses the whole list.
std::expected<std::vector<Uuid>, json::Error> read_uuid_list(const json::Value& v);

// The body of one request, parsed once for all its keys: the bridge's one
// argument reader, shared with the shell's operations.
using Body = shell::CallArgs;

// The failure text for `key` of `command`: the bridge's one text
// (shell::invalid_args), under the name the command layer's callers use.
inline std::string failure_text(std::string_view command, std::string_view key, std::string_view reason) {
  return shell::invalid_args(command, key, reason);
}

template <class T>
std::expected<T, std::string> read_key(const Body& body, const Key<T>& key) {
  auto found = body.find(key.name);
  if (!found) return std::unexpected(std::move(found.error()));
  const json::Value* v = *found;
  if (v == nullptr || (key.optional && v->is_null())) {
    if (key.optional) return T{};
    return std::unexpected(body.fail(key.name, shell::missing_key(body.command(), key.name)));
  }
  auto got = key.read(*v);
  if (!got) return std::unexpected(body.fail(key.name, got.error().message));
  return std::move(*got);
}

// Reads every key of `table` in order; the values, or the first failure text.
template <class... T>
std::expected<std::tuple<T...>, std::string> read(std::string_view command, const shell::Payload& payload,
                                                  const std::tuple<Key<T>...>& table) {
  const Body body(command, payload);
  std::optional<std::string> failed;
  std::tuple<std::optional<T>...> values;
  std::apply(
      [&](const Key<T>&... keys) {
        std::apply(
            [&](std::optional<T>&... slots) {
              // Left to right; a key after the first failure is not read.
              (
                  [&] {
                    if (failed) return;
                    auto got = read_key(body, keys);
                    if (got) {
                      slots = std::move(*got);
                    } else {
                      failed = std::move(got.error());
                    }
                  }(),
                  ...);
            },
            values);
      },
      table);
  if (failed) return std::unexpected(std::move(*failed));
  return std::apply([](std::optional<T>&... slots) { return std::tuple<T...>(std::move(*slots)...); }, values);
}

}  // namespace lumvex::commands::args

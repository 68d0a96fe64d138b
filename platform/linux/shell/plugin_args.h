#pragma once

// Reading the argument objects of the shell operations (the forms are listed
// in shell/bridge_protocol.h). Pure: the GTK side receives checked records.
// The body is read by the bridge's one argument reader (shell/call_args.h),
// so a failure is the text the page's call rejects with for the program's own
// commands too: "invalid args `<key>` for command `<key of the call>`:
// <reason>".

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/call_args.h"
#include "shell/shell.h"

namespace lumvex::linux_shell {

using Args = shell::CallArgs;
template <class T>
using Parsed = std::expected<T, std::string>;

// Field readers. Absent and null read as nothing for the optional forms.
[[nodiscard]] Parsed<std::string> required_string(const Args& args, std::string_view key);
[[nodiscard]] Parsed<std::optional<std::string>> optional_string(const Args& args, std::string_view key);
[[nodiscard]] Parsed<std::optional<bool>> optional_bool(const Args& args, std::string_view key);
[[nodiscard]] Parsed<std::uint64_t> required_id(const Args& args, std::string_view key);

// event|emit and event|emit_to.
struct EmitArgs {
  std::optional<std::string> target;  // emit_to only
  std::string event;
  std::string payload_json;  // "null" when absent; written back compact, members in their order
};
[[nodiscard]] Parsed<EmitArgs> read_emit(const Args& args, bool with_target);

// dialog|open and dialog|save.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};
struct FileDialogArgs {
  bool directory = false;
  bool multiple = false;
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
};
[[nodiscard]] Parsed<FileDialogArgs> read_file_dialog(const Args& args);

// dialog|message.
struct MessageArgs {
  enum class Kind { Info, Warning, Error };
  std::string message;
  std::optional<std::string> title;
  Kind kind = Kind::Info;
  std::string ok_label = "OK";
  std::optional<std::string> cancel_label;
};
[[nodiscard]] Parsed<MessageArgs> read_message(const Args& args);

// opener|reveal_item_in_dir ({paths} or {path}) and path|join ({paths}).
[[nodiscard]] Parsed<std::vector<std::string>> read_paths(const Args& args, bool single_allowed);

// menu|new: the entries of a context menu.
struct MenuEntry {
  enum class Kind { Separator, Item, Check, Submenu };
  Kind kind = Kind::Item;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<shell::Accelerator> accelerator;
  std::vector<MenuEntry> items;
};
// Bounds that keep a hostile menu cheap: entries in all, and nesting depth.
inline constexpr std::size_t kMaxMenuEntries = 2000;
inline constexpr int kMaxMenuDepth = 8;
[[nodiscard]] Parsed<std::vector<MenuEntry>> read_menu(const Args& args);

// menu|popup's optional `at`: {"Logical": {x, y}} in the web view's
// coordinates, or {"Physical": {x, y}} in device pixels. Coordinates lie
// within kMaxMenuCoordinate of the origin.
struct MenuPosition {
  double x = 0;
  double y = 0;
  bool physical = false;
};
inline constexpr double kMaxMenuCoordinate = 1e6;
[[nodiscard]] Parsed<std::optional<MenuPosition>> read_menu_position(const Args& args);

}  // namespace lumvex::linux_shell

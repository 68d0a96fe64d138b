#pragma once

// The platform-neutral face of the desktop shell: what the application layer
// hands the shell (a builder of services, the menu, the command dispatcher
// and the setup hook) and what the shell hands back (command requests with a
// one-answer reply, and an application handle for state, events and the task
// runtime). Nothing here knows of fonts, and nothing here names a toolkit:
// platform/linux/shell/ implements it with GTK and WebKitGTK, and
// shell/testing/ with a headless stand-in for tests.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

namespace lumvex::shell {

class Runtime;

// --- Command requests and their one answer --------------------------------

// The body of a call: one JSON object as text, or raw bytes when the page
// sent a byte body.
struct JsonArgs {
  std::string text;
};
using Bytes = std::vector<std::uint8_t>;
using Payload = std::variant<JsonArgs, Bytes>;

// One answer: a JSON value as text, raw bytes, or a failure text.
struct Answer {
  // The enumerator Bytes names the same thing as the type Bytes; GCC's
  // -Wshadow counts that as shadowing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
  enum class Kind { Json, Bytes, Failure };
#pragma GCC diagnostic pop
  Kind kind = Kind::Failure;
  std::string text;  // the JSON text or the failure text
  Bytes bytes;       // Kind::Bytes only

  static Answer json(std::string text) { return {Kind::Json, std::move(text), {}}; }
  static Answer raw(Bytes bytes) { return {Kind::Bytes, {}, std::move(bytes)}; }
  static Answer failure(std::string text) { return {Kind::Failure, std::move(text), {}}; }
};

// What went wrong with a reply: a second answer, or none at all.
enum class ReplyDefect { AnsweredTwice, NeverAnswered };

// The reply channel of one request. Copies share one channel; it accepts
// exactly one answer, from any thread. A second answer is dropped and
// reported as AnsweredTwice; when the last copy goes away unanswered, the
// defect NeverAnswered is reported and the caller receives the failure text
// "The command ended without an answer", so the page is never left waiting.
class Reply {
 public:
  using Sink = std::function<void(Answer)>;
  using DefectHandler = std::function<void(ReplyDefect)>;

  Reply() = default;  // a channel that goes nowhere (moved-from requests)
  Reply(Sink sink, DefectHandler on_defect);

  // Sends the answer. Answers false (and reports AnsweredTwice) when an
  // answer was already sent on this channel.
  bool send(Answer answer) const;
  bool answered() const;

 private:
  struct Channel;
  std::shared_ptr<Channel> channel_;
};

// One call of the page: the command's name, its body, the label of the
// window it came from (taken by the shell from the view, never from the
// page) and its reply channel.
struct CommandRequest {
  std::string name;
  Payload args;
  std::string window;
  Reply reply;
};

// --- The application menu --------------------------------------------------

// The shell's predefined menu items; each performs the standard action of
// the desktop it runs on. A shell leaves out the items its desktop has no
// place for.
enum class PredefinedItem {
  About,
  Services,    // the desktop's list of services offered to the program, where it keeps one
  Hide,        // every window of the program out of sight at once
  HideOthers,  // every other program's windows out of sight, where the desktop offers it
  Quit,
  CloseWindow,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Fullscreen,
  Minimize,
  ToggleMaximized,  // the active window between maximized and its own size
};

// A parsed accelerator such as "CmdOrCtrl+,".
struct Accelerator {
  bool primary = false;  // the desktop's primary modifier: Ctrl here
  bool shift = false;
  bool alt = false;
  std::string key;  // the key's character or name: ",", "A", "F11"
};

struct MenuItem;
struct Submenu {
  std::string title;
  std::vector<MenuItem> items;
};
struct Separator {};
struct CustomItem {
  std::string id;
  std::string text;
  bool enabled = true;
  std::optional<Accelerator> accelerator;
};
struct MenuItem {
  std::variant<Submenu, Separator, PredefinedItem, CustomItem> item;
};
struct Menu {
  std::vector<MenuItem> items;  // the top-level items, in order
};

// The activation of a menu item the program made itself.
struct MenuEvent {
  std::string id;
};

// --- The application handle ------------------------------------------------

// A failure of the shell itself, with a displayable description.
struct ShellError {
  std::string message;
};

// What the shell offers the application while it runs. Every method may be
// called from any thread.
class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // The task runtime that runs every command.
  virtual Runtime& runtime() = 0;

  // Sends an event with a JSON payload (as text) to every window, or to the
  // windows and views labelled `target`. Answers an error when no window
  // could be reached; callers that do not care drop it.
  virtual std::expected<void, ShellError> emit(std::string_view event, std::string_view payload_json) = 0;
  virtual std::expected<void, ShellError> emit_to(std::string_view target, std::string_view event,
                                                  std::string_view payload_json) = 0;

  // Registers one value per type, once; later registrations of the same
  // type are refused (false). Registered values live until the handle goes.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(state_mutex_);
    return states_.emplace(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(value))).second;
  }
  // The registered value of type T, or null before it is registered.
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(state_mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

  // The paths the user chose in a save dialog during this run, exactly as
  // the dialog answered them. The shell's save dialog grants its answer
  // before the page receives it; a command that writes to a path the page
  // names writes only to a granted one. Kept in memory only: every run
  // starts with none.
  void grant_chosen_path(std::string path);
  bool chosen_path_granted(std::string_view path) const;

 private:
  mutable std::mutex state_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
  mutable std::mutex chosen_mutex_;
  std::set<std::string, std::less<>> chosen_paths_;
};

// --- The builder -------------------------------------------------------------

// What the program hands the shell before it runs. The shell calls `menu`
// once on the main thread before its event loop runs, `setup` on the main
// thread once the loop is ready and the configured windows exist, every
// menu-event listener on the main thread, and `invoke_handler` on the main
// thread for every page call. A handler that answers false has not taken the
// request, and the shell answers "Command <name> not found".
struct Builder {
  using MenuFactory = std::function<std::expected<Menu, ShellError>(AppHandle&)>;
  using MenuListener = std::function<void(AppHandle&, const MenuEvent&)>;
  using InvokeHandler = std::function<bool(AppHandle&, CommandRequest&)>;
  using SetupHook = std::function<std::expected<void, std::string>(AppHandle&)>;

  bool dialog_service = false;  // native folder/file pickers and message dialogs for the page
  bool opener_service = false;  // open a URL in the default browser, reveal a file
  MenuFactory menu;             // unset: the shell's default menu
  std::vector<MenuListener> menu_listeners;
  InvokeHandler invoke_handler;  // unset: every command is not found
  SetupHook setup;

  // The shell's default application menu for `product_name`: the
  // application submenu (About, separator, Services, separator, Hide,
  // Hide Others, separator, Quit), File, Edit, View, Window (Minimize,
  // ToggleMaximized, separator, Close Window) and Help. A shell arranges it
  // as its desktop's menubars are arranged.
  static Menu default_menu(std::string_view product_name);
};

// The failure text for a name no command table holds.
std::string command_not_found(std::string_view name);

}  // namespace lumvex::shell

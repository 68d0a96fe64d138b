#pragma once

// Inside the GTK shell: the application object shared by the window, bridge,
// operation, dialog, opener and menu code. Every member is used on the main
// thread only, except where a comment says otherwise.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <concepts>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/util/json_writer.h"
#include "platform/linux/shell/appearance.h"
#include "platform/linux/shell/gtk_shell.h"
#include "platform/linux/shell/plugin_args.h"
#include "shell/context/app_context.h"
#include "shell/runtime/runtime.h"
#include "shell/shell.h"

namespace lumvex::linux_shell {

// Runs `fn` on the main thread's loop, later; callable from any thread.
void post_to_main(std::function<void()> fn);

// One window and the one view in it; both carry the window's label.
struct Window {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  GdkEvent* last_press = nullptr;  // the view's last button press (owned copy)
  bool is_main = false;
  bool minimizable = true;
  bool maximizable = true;
  bool closable = true;
  // The title bar drawn by the program over the top of the page (main
  // window only, where the desktop lets a program draw its own); null
  // where the window manager decorates the window.
  GtkWidget* start_buttons = nullptr;  // window buttons at the start of the top band
  GtkWidget* end_buttons = nullptr;    // and at its end
  int start_room = 0;                  // the width each takes, as last told to the page
  int end_room = 0;
  bool overlaid_title_bar = false;
  bool wants_overlay = false;  // its configuration asks for an overlaid title bar
  // The page asked to move the window from its last press: the move starts
  // once the pointer leaves the press's spot with the button held, so that a
  // second press of a double press still reaches the page.
  bool drag_pending = false;
};

// One call of the page, on its way to a handler.
struct Call {
  std::string window;  // the caller's label, from the view
  std::string key;     // the command key
  shell::Payload payload;
  shell::CallerOrigin origin = shell::CallerOrigin::local();
  shell::Reply reply;
  std::vector<const shell::PermissionGrant*> grants;  // what admitted a "plugin:" call
};

class AppShell final : public shell::AppHandle {
 public:
  AppShell(shell::Builder builder, shell::AppContext context, RunOptions options);
  ~AppShell() override;
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  std::expected<void, RunFailure> run(std::vector<std::string> args);

  // --- AppHandle (any thread) ---
  shell::Runtime& runtime() override { return *runtime_; }
  std::expected<void, shell::ShellError> emit(std::string_view event, std::string_view payload_json) override;
  std::expected<void, shell::ShellError> emit_to(std::string_view target, std::string_view event,
                                                 std::string_view payload_json) override;

  // --- Windows ---
  Window* find_window(std::string_view label);
  Window* window_of_view(WebKitWebView* view);
  Window* main_window() { return find_window("main"); }
  const std::vector<std::unique_ptr<Window>>& windows() const { return windows_; }
  std::expected<Window*, std::string> create_window(const shell::WindowConfig& config, bool is_main);
  // Sends one event to the windows labelled `target`, or to all.
  void deliver(const std::optional<std::string>& target, const std::string& event, const std::string& payload);
  void begin_quit();

  // --- Calls (scheme.cpp) ---
  void on_scheme_request(WebKitURISchemeRequest* request);
  void dispatch(Call call);

  // --- Shell operations (plugins.cpp, dialogs.cpp, opener.cpp, menus.cpp) ---
  void run_plugin(Call& call, const std::string& group, const std::string& operation, const Args& args);
  void run_dialog(Call& call, const std::string& operation, const Args& args);
  void run_opener(Call& call, const std::string& operation, const Args& args);
  void run_menu(Call& call, const std::string& operation, const Args& args);
  void close_resource(Call& call, const Args& args);

  // --- Application menu (menus.cpp) ---
  std::expected<void, std::string> install_menubar(const shell::Menu& menu);
  void on_menu_item(const std::string& id);

  // --- Theme ---
  void set_theme(std::optional<bool> dark);
  bool dark_theme() const;
  void paint_background(Window& w);

  // --- The desktop's look (window_look.cpp) ---
  // Follows the desktop's dark/light preference and accent colour.
  void follow_desktop_appearance();
  // The theme in force: the page's choice, else the desktop's preference.
  void apply_theme();
  // The view's style sheet from the shell: the accent colour, and for a
  // window with an overlaid title bar the room its window buttons take.
  void apply_page_style(Window& w);
  // Puts the window buttons over the page where the configuration asks for
  // an overlaid title bar and the desktop lets a program draw its own;
  // otherwise leaves the window manager's decorations. Either way the page's
  // drag areas move the window.
  void set_up_title_bar(Window& w, const shell::WindowConfig& config, GtkWidget* content);

  // --- The development server (dev_server.cpp) ---
  // The development server's origin in a development build; none otherwise.
  std::optional<std::string> development_origin() const;
  // A page (or Origin header) of the program's own: the packaged origin, and
  // in a development build the development server's.
  bool trusted_page(std::string_view url) const;
  // Where a window loads a packaged page address: from the development
  // server in a development build, else from the packaged files.
  std::string page_address(const std::string& packaged_url) const;

  const shell::AppContext& context() const { return context_; }
  const shell::Identity& identity() const { return context_.config.identity; }
  const RunOptions& options() const { return options_; }
  GtkApplication* application() const { return app_; }

 private:
  void on_startup();
  void on_activate();
  void start_windows_and_setup();
  void create_context();
  void forget_window(Window* w);
  std::expected<void, shell::ShellError> check_reachable(const std::optional<std::string>& target) const;

  static void startup_cb(GApplication*, gpointer self);
  static void activate_cb(GApplication*, gpointer self);

  shell::Builder builder_;
  shell::AppContext context_;
  std::string content_security_policy_;
  RunOptions options_;
  std::unique_ptr<shell::Runtime> runtime_;

  GtkApplication* app_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  std::vector<std::unique_ptr<Window>> windows_;

  // The labels of the open windows, for emit from any thread.
  mutable std::mutex labels_mutex_;
  std::vector<std::string> labels_;

  bool started_ = false;
  bool setup_done_ = false;
  bool quitting_ = false;
  std::deque<Call> before_setup_;
  std::optional<RunFailure> failure_;
  bool initial_dark_ = false;
  std::optional<bool> theme_override_;  // the page's theme; none: the desktop's
  std::unique_ptr<DesktopAppearance> desktop_;

  // Context menus made by the page, by id.
  std::map<std::uint64_t, std::vector<MenuEntry>> menus_;
  std::uint64_t next_menu_id_ = 1;
  std::uint64_t next_listener_id_ = 1;
  // The program's menu items: action index -> item id.
  std::vector<std::string> custom_items_;

  friend struct MenuPopup;
};

// Answers a JSON value written by the core's writer, or a failure text.
inline void answer_failure(const shell::Reply& reply, std::string text) {
  (void)reply.send(shell::Answer::failure(std::move(text)));
}
// `write` is called with a json::Writer and writes one value; a value that
// does not write (text that is not UTF-8) answers the writer's failure.
template <class F>
void answer_with(const shell::Reply& reply, F&& write) {
  json::Writer w;
  write(w);
  auto text = std::move(w).finish();
  if (!text) return answer_failure(reply, text.error().message);
  (void)reply.send(shell::Answer::json(std::move(*text)));
}
inline void answer_json(const shell::Reply& reply, std::nullptr_t) { (void)reply.send(shell::Answer::json("null")); }
template <class T>
requires std::same_as<T, bool>
void answer_json(const shell::Reply& reply, T value) {
  (void)reply.send(shell::Answer::json(value ? "true" : "false"));
}
template <std::integral T>
requires(!std::same_as<T, bool>) void answer_json(const shell::Reply& reply, T value) {
  (void)reply.send(shell::Answer::json(std::to_string(value)));
}
inline void answer_json(const shell::Reply& reply, std::string_view text) {
  answer_with(reply, [&](json::Writer& w) { w.string(text); });
}
inline void answer_json(const shell::Reply& reply, const char* text) { answer_json(reply, std::string_view(text)); }
inline void answer_json(const shell::Reply& reply, const std::string& text) {
  answer_json(reply, std::string_view(text));
}
std::string not_supported(std::string_view key);
// Where WebKit keeps what it can make again (its caches): the user's cache
// folder ($XDG_CACHE_HOME, else ~/.cache) joined with `identifier` and
// "webview". What it stores for good stays in the data folder.
std::string webview_cache_dir(const std::string& identifier);
// The window icon over the context's constant samples, or null.
GdkPixbuf* window_icon(const shell::RgbaImage& image);

}  // namespace lumvex::linux_shell

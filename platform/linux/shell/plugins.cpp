// The shell operations of the event, window, webview, app and path groups;
// dialogs, the opener and menus have files of their own.

#include <filesystem>
#include <utility>

#include "platform/linux/shell/app_shell.h"
#include "platform/linux/shell/wire.h"
#include "shell/data_dir.h"

namespace lumvex::linux_shell {

namespace {

// The window an operation acts on: `label` when given, else the caller's.
std::expected<Window*, std::string> target_window(AppShell& shell, const Call& call, const Args& args) {
  // Absent and null both mean the caller's own window; a label of the wrong type is a failure and
  // does not fall back to it.
  auto label = optional_string(args, "label");
  if (!label) return std::unexpected(label.error());
  const std::string name = label->value_or(call.window);
  Window* w = shell.find_window(name);
  // Turning null into an error here lets callers dereference the pointer without a check of their
  // own.
  if (w == nullptr) return std::unexpected("no window labelled " + name);
  return w;
}

// The GDK window exists only once the widget is realized; before that each state reads as false.
bool window_state(GtkWindow* w, GdkWindowState flag) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
  return gdk != nullptr && (gdk_window_get_state(gdk) & flag) != 0;
}

// GTK measures in logical pixels, while these answers are in device pixels: a width of 800 at
// scale 2 is answered as 1600. Widening to 64 bits before the multiplication keeps it from
// overflowing an int.
void answer_pair(const shell::Reply& reply, const char* first, int a, const char* second, int b, int scale) {
  answer_with(reply, [&](json::Writer& w) {
    w.begin_object()
        .key(first)
        .integer(std::int64_t{a} * scale)
        .key(second)
        .integer(std::int64_t{b} * scale)
        .end_object();
  });
}

void answer_labels(const shell::Reply& reply, const AppShell& shell) {
  answer_with(reply, [&](json::Writer& w) {
    w.begin_array();
    for (const auto& win : shell.windows()) w.string(win->label);
    w.end_array();
  });
}

void begin_drag(Window& w) {
  auto* press = reinterpret_cast<GdkEventButton*>(w.last_press);
  // Without a recorded press there is nothing to drag from. A double click arrives as its own
  // event type, so it does not start a move either.
  if (press == nullptr || press->type != GDK_BUTTON_PRESS) return;
  w.drag_pending = true;  // window_look.cpp starts the move
}

// Each path answers the call exactly once and then returns. next_listener refers to the shell's
// own counter, so ids keep rising from one call to the next.
void run_event(AppShell& shell, Call& call, const std::string& op, const Args& args, std::uint64_t& next_listener) {
  if (op == "emit" || op == "emit_to") {
    auto parsed = read_emit(args, op == "emit_to");
    if (!parsed) return answer_failure(call.reply, parsed.error());
    if (parsed->target && shell.find_window(*parsed->target) == nullptr) {
      // Sending to a window that is not open reaches nobody and is not an error.
      return answer_json(call.reply, nullptr);
    }
    // For a plain emit the target is empty, so the window check above is skipped.
    shell.deliver(parsed->target, parsed->event, parsed->payload_json);
    return answer_json(call.reply, nullptr);
  }
  if (op == "listen") {
    auto event = required_string(args, "event");
    if (!event) return answer_failure(call.reply, event.error());
    // The id is taken only after the event name was read, so a failed call uses up none.
    return answer_json(call.reply, next_listener++);
  }
  if (op == "unlisten") {
    auto event = required_string(args, "event");
    if (!event) return answer_failure(call.reply, event.error());
    return answer_json(call.reply, nullptr);
  }
  answer_failure(call.reply, not_supported(call.key));
}

void run_window(AppShell& shell, Call& call, const std::string& op, const Args& args) {
  // Handled before the window lookup, since it acts on no single window and a wrong label must not
  // make it fail.
  if (op == "get_all_windows") return answer_labels(call.reply, shell);
  auto target = target_window(shell, call, args);
  if (!target) return answer_failure(call.reply, target.error());
  Window& w = **target;
  GtkWindow* win = w.window;
  // Read anew for each call, because the factor can change when the window moves to another
  // monitor.
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(win));

  if (op == "set_focus") {
    gtk_window_present(win);
    return answer_json(call.reply, nullptr);
  }
  if (op == "close") {
    answer_json(call.reply, nullptr);
    gtk_window_close(win);  // may end the application: answered first
    return;
  }
  if (op == "set_title") {
    auto value = required_string(args, "value");
    if (!value) return answer_failure(call.reply, value.error());
    gtk_window_set_title(win, value->c_str());
    return answer_json(call.reply, nullptr);
  }
  if (op == "start_dragging") {
    begin_drag(w);
    return answer_json(call.reply, nullptr);
  }
  if (op == "internal_toggle_maximize") {
    // The same condition that is_maximizable reports. A window that fails it is left as it is, and
    // the call still succeeds with null.
    if (w.maximizable && gtk_window_get_resizable(win)) {
      if (gtk_window_is_maximized(win)) {
        gtk_window_unmaximize(win);
      } else {
        gtk_window_maximize(win);
      }
    }
    return answer_json(call.reply, nullptr);
  }
  if (op == "title") {
    const char* title = gtk_window_get_title(win);
    // GTK gives null for a window that has no title; the page gets an empty string.
    return answer_json(call.reply, title != nullptr ? title : "");
  }
  if (op == "theme") return answer_json(call.reply, shell.dark_theme() ? "dark" : "light");
  // gboolean is an int, so the comparison with FALSE here and below turns it into a real bool
  // before it is written as JSON.
  if (op == "is_focused") return answer_json(call.reply, gtk_window_is_active(win) != FALSE);
  if (op == "is_maximized") return answer_json(call.reply, gtk_window_is_maximized(win) != FALSE);
  if (op == "is_minimized") return answer_json(call.reply, window_state(win, GDK_WINDOW_STATE_ICONIFIED));
  if (op == "is_fullscreen") return answer_json(call.reply, window_state(win, GDK_WINDOW_STATE_FULLSCREEN));
  if (op == "is_visible") return answer_json(call.reply, gtk_widget_get_visible(GTK_WIDGET(win)) != FALSE);
  if (op == "is_resizable") return answer_json(call.reply, gtk_window_get_resizable(win) != FALSE);
  if (op == "is_decorated") return answer_json(call.reply, gtk_window_get_decorated(win) != FALSE);
  if (op == "is_maximizable") return answer_json(call.reply, w.maximizable && gtk_window_get_resizable(win));
  if (op == "is_minimizable") return answer_json(call.reply, w.minimizable);
  if (op == "is_closable") return answer_json(call.reply, w.closable);
  if (op == "is_enabled") return answer_json(call.reply, gtk_widget_get_sensitive(GTK_WIDGET(win)) != FALSE);
  if (op == "is_always_on_top") return answer_json(call.reply, window_state(win, GDK_WINDOW_STATE_ABOVE));
  if (op == "scale_factor") return answer_json(call.reply, scale);
  // The inner size is that of the web view alone; outer_size asks the window. With a menu bar or
  // other widgets beside the view the two would differ.
  if (op == "inner_size") {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(w.view), &a);
    return answer_pair(call.reply, "width", a.width, "height", a.height, scale);
  }
  if (op == "outer_size") {
    int width = 0;
    int height = 0;
    gtk_window_get_size(win, &width, &height);
    return answer_pair(call.reply, "width", width, "height", height, scale);
  }
  // Both names give the same answer, the position GTK reports for the window.
  if (op == "inner_position" || op == "outer_position") {
    int x = 0;
    int y = 0;
    gtk_window_get_position(win, &x, &y);
    return answer_pair(call.reply, "x", x, "y", y, scale);
  }
  answer_failure(call.reply, not_supported(call.key));
}

void run_webview(AppShell& shell, Call& call, const std::string& op, const Args& args) {
  // Comes before the window lookup because it makes a window and acts on none. Reading the
  // options, turning them into a config and creating the window can each fail, and the first
  // failure is the answer.
  if (op == "create_webview_window") {
    auto options = args.object("options");
    if (!options) return answer_failure(call.reply, options.error());
    auto config = shell::window_config_from_webview_options(**options);
    if (!config) return answer_failure(call.reply, config.error());
    auto made = shell.create_window(*config, false);
    if (!made) return answer_failure(call.reply, made.error());
    return answer_json(call.reply, nullptr);
  }
  if (op == "get_all_webviews") return answer_labels(call.reply, shell);
  auto target = target_window(shell, call, args);
  if (!target) return answer_failure(call.reply, target.error());
  Window& w = **target;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.view));
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(w.view), &a);
  if (op == "webview_size") return answer_pair(call.reply, "width", a.width, "height", a.height, scale);
  // The allocation is relative to the parent widget's area, so this is the view's place inside its
  // window, not on the screen.
  if (op == "webview_position") return answer_pair(call.reply, "x", a.x, "y", a.y, scale);
  if (op == "internal_toggle_devtools") {
    if (!shell.options().development) return answer_failure(call.reply, "Developer tools are off in this build");
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(w.view);
    // The inspector has a web view of its own only while it is open, so a non-null result means
    // that this toggle has to close it.
    if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
      webkit_web_inspector_close(inspector);
    } else {
      webkit_web_inspector_show(inspector);
    }
    return answer_json(call.reply, nullptr);
  }
  answer_failure(call.reply, not_supported(call.key));
}

void run_app(AppShell& shell, Call& call, const std::string& op, const Args& args) {
  const shell::Identity& c = shell.identity();
  if (op == "name") return answer_json(call.reply, c.product_name);
  if (op == "version") return answer_json(call.reply, c.version);
  if (op == "identifier") return answer_json(call.reply, c.identifier);
  if (op == "supports_multiple_windows") return answer_json(call.reply, true);
  if (op == "set_app_theme") {
    auto theme = optional_string(args, "theme");
    if (!theme) return answer_failure(call.reply, theme.error());
    // Absent or null clears the choice, which is a third state beside light and dark: set_theme
    // receives nothing, false for light or true for dark.
    if (!*theme) {
      shell.set_theme(std::nullopt);
    } else if (**theme == "light" || **theme == "dark") {
      shell.set_theme(**theme == "dark");
    } else {
      // Any other word is refused before set_theme is called, so the current theme stays.
      return answer_failure(call.reply, args.fail("theme", "expected \"light\", \"dark\" or null"));
    }
    return answer_json(call.reply, nullptr);
  }
  answer_failure(call.reply, not_supported(call.key));
}

void run_path(AppShell& shell, Call& call, const std::string& op, const Args& args) {
  if (op == "resolve_directory") {
    auto directory = required_string(args, "directory");
    if (!directory) return answer_failure(call.reply, directory.error());
    if (*directory != "appData") {
      return answer_failure(call.reply, "unknown directory " + *directory);
    }
    auto dir = shell::app_data_dir(shell.identity().identifier);
    if (!dir) return answer_failure(call.reply, dir.error().message);
    return answer_json(call.reply, dir->string());
  }
  if (op == "join") {
    // The lone path form is not accepted here, and an empty list fails, so at least one part is
    // joined.
    auto parts = read_paths(args, false);
    if (!parts) return answer_failure(call.reply, parts.error());
    std::filesystem::path joined;
    // The /= operator puts in a separator where needed, but an absolute part replaces what came
    // before it: "/a" and "b" give "/a/b", "/a" and "/b" give "/b".
    for (const std::string& p : *parts) joined /= p;
    // Works on the text alone and does not touch the disk, so "/a/x/../b" becomes "/a/b" whether
    // or not x exists or is a link.
    std::string out = joined.lexically_normal().string();
    // Normalizing keeps one trailing slash, so "/a/b/" is cut to "/a/b". The size check leaves the
    // root "/" whole.
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return answer_json(call.reply, out);
  }
  answer_failure(call.reply, not_supported(call.key));
}

}  // namespace

// Sends a call to the function for its group. The functions above that take *this answer an
// unknown operation themselves, so the last line here serves unknown groups and resource
// operations other than close.
void AppShell::run_plugin(Call& call, const std::string& group, const std::string& op, const Args& args) {
  // The counter is passed by reference because run_event is a free function and has to advance the
  // member itself.
  if (group == "event") return run_event(*this, call, op, args, next_listener_id_);
  if (group == "window") return run_window(*this, call, op, args);
  if (group == "webview") return run_webview(*this, call, op, args);
  if (group == "app") return run_app(*this, call, op, args);
  if (group == "path") return run_path(*this, call, op, args);
  if (group == "dialog") return run_dialog(call, op, args);
  if (group == "opener") return run_opener(call, op, args);
  if (group == "menu") return run_menu(call, op, args);
  if (group == "resources" && op == "close") return close_resource(call, args);
  answer_failure(call.reply, not_supported(call.key));
}

}  // namespace lumvex::linux_shell

/*
 * Runs the application on GTK 3 and WebKitGTK. `run` registers one GtkApplication and enters its
 * loop; startup installs the menu and creates the web context, and the first activation opens the
 * configured windows, calls the setup hook and releases the calls that waited for it. Events
 * travel from any thread through emit, post_to_main and deliver into the pages. Windows belong to
 * `windows_`, which the main thread alone uses, while `labels_` repeats their labels under a mutex
 * for other threads. Errors of the start are kept in `failure_` and returned once the loop has
 * ended.
 */
#include "platform/linux/shell/app_shell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/linux/shell/instance.h"
#include "platform/linux/shell/memory.h"
#include "platform/linux/shell/rendering.h"
#include "platform/linux/shell/wire.h"
#include "shell/data_dir.h"

namespace lumvex::linux_shell {

namespace {

// Defines window.__LUMVEX_SHELL__ before any page script runs. The label and
// the packaged origin are the only values put into the text, as JSON strings.
std::string shell_object_script(std::string_view label, bool development_server) {
  // The text is assembled from pieces: with label "main" it reads label: "main", then optionally
  // ipcBase, and the comma that opens the next piece closes whichever came last. Delivery walks a
  // copy of the listeners, so one that removes itself does not make its neighbour miss the event.
  // An exception is thrown again from a timer: the page's error handling sees it, and the
  // remaining listeners still run.
  std::string script = R"JS((function () {
  "use strict";
  var listeners = [];
  var shell = {
    label: )JS";
  json::append_quoted(script, label);
  // A page from the development server calls the program at the packaged
  // origin, not at its own.
  if (development_server) {
    script += ",\n    ipcBase: ";
    json::append_quoted(script, kOrigin);
  }
  script += R"JS(,
    listen: function (fn) {
      if (typeof fn !== "function") throw new TypeError("listen needs a function");
      var entry = { fn: fn };
      listeners.push(entry);
      return function () {
        var i = listeners.indexOf(entry);
        if (i >= 0) listeners.splice(i, 1);
      };
    },
    deliver: function (event, payload) {
      listeners.slice().forEach(function (entry) {
        try {
          entry.fn(event, payload);
        } catch (e) {
          setTimeout(function () { throw e; }, 0);
        }
      });
    }
  };
  Object.defineProperty(window, "__LUMVEX_SHELL__", {
    value: Object.freeze(shell), enumerable: false, configurable: false, writable: false
  });
})();
)JS";
  return script;
}

// The body of an async function whose named arguments `event` and `payload` come from the
// dictionary built in `deliver`. Passing them as arguments keeps event data out of the script
// text. The test for `shell` covers a document in which the object was never defined.
constexpr const char* kDeliverBody = "const shell = window.__LUMVEX_SHELL__; if (shell) shell.deliver(event, payload);";

// GVariant strings must be valid UTF-8 without NUL bytes. Valid text passes unchanged; otherwise
// each offending byte becomes U+FFFD, so "a\xff" arrives as "a" and a replacement character
// instead of the event being lost.
std::string valid_utf8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(fixed);
  g_free(fixed);
  return out;
}

// --- View and window signals -------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer self) {
  // TRUE means the decision has been made here; the default branch returns FALSE and leaves other
  // kinds, such as responses, to WebKit. The first load of a window passes through here too, so
  // the address create_window loads must satisfy trusted_page.
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // Only pages of the program's own origin; a dropped file or a link to
      // any other address would leave the application's own page.
      if (uri != nullptr && static_cast<AppShell*>(self)->trusted_page(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // New windows come only from the page's own request to the shell.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default: return FALSE;
  }
}

// Returning no view refuses the request, in case one gets past the new-window policy above.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// A list of what stays, not of what goes: an action unknown to it, including custom items and ones
// a newer WebKit adds, is dropped until it is named here.
bool kept_context_action(WebKitContextMenuAction a, bool development) {
  switch (a) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD: return true;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT: return development;
    default: return false;
  }
}

// WebKit's own menu keeps only editing entries (and, in a development build,
// Inspect Element): reloading, navigating or opening links in new windows
// would leave the packaged page.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer self) {
  const bool development = static_cast<AppShell*>(self)->options().development;
  // Collected first and removed afterwards, because removing an item while walking the menu's own
  // list would pull the list node from under the loop.
  std::vector<WebKitContextMenuItem*> drop;
  for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    if (webkit_context_menu_item_is_separator(item)) continue;
    if (!kept_context_action(webkit_context_menu_item_get_stock_action(item), development)) drop.push_back(item);
  }
  for (WebKitContextMenuItem* item : drop) webkit_context_menu_remove(menu, item);
  // Separators at the ends or next to each other go too.
  bool last_separator = true;
  std::vector<WebKitContextMenuItem*> separators;
  for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    const bool sep = webkit_context_menu_item_is_separator(item);
    if (sep && (last_separator || l->next == nullptr)) separators.push_back(item);
    last_separator = sep;
  }
  for (WebKitContextMenuItem* item : separators) webkit_context_menu_remove(menu, item);
  // TRUE keeps WebKit from showing the menu, so a click where nothing editable remains opens no
  // empty popup.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

gboolean on_button_press(GtkWidget* view, GdkEventButton* event, gpointer self) {
  Window* w = static_cast<AppShell*>(self)->window_of_view(WEBKIT_WEB_VIEW(view));
  if (w != nullptr) {
    // GTK owns the event only while the signal runs, hence the copy. Each window keeps just its
    // latest press: the previous copy is freed here, the last one in forget_window.
    if (w->last_press != nullptr) gdk_event_free(w->last_press);
    w->last_press = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
  }
  // The press still has to reach WebKit, or clicks in the page would do nothing.
  return FALSE;
}

// The page sees every key first; the application's accelerators act only on
// keys the page leaves alone (WebKit hands those back to the window), so the
// page's own Ctrl+A or Ctrl+F are not taken by the menu.
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
  GtkWindow* window = GTK_WINDOW(widget);
  // The stock GtkWindow handler tries accelerators first and the focused widget second; this
  // handler swaps the two. It returns TRUE in every case, as the stock handler would otherwise run
  // afterwards and hand the same key to the page a second time.
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  if (gtk_window_activate_key(window, event)) return TRUE;
  gtk_bindings_activate_event(G_OBJECT(widget), event);
  return TRUE;
}

gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer self) {
  auto* shell = static_cast<AppShell*>(self);
  Window* main = shell->main_window();
  // Closing the main window ends the program, so GTK is told not to destroy it; begin_quit hides
  // it and the destructor destroys it later. For other windows FALSE lets GTK go on to "destroy",
  // where the shell forgets them.
  if (main != nullptr && main->window == GTK_WINDOW(widget)) {
    shell->begin_quit();
    return TRUE;
  }
  return FALSE;
}

void on_style_updated(GtkWidget* widget, gpointer self) {
  auto* shell = static_cast<AppShell*>(self);
  // The signal can arrive while create_window is still assembling the window, before it is in the
  // list. Nothing matches then, and create_window does both steps itself at its end.
  for (const auto& w : shell->windows()) {
    if (GTK_WIDGET(w->window) != widget) continue;
    shell->paint_background(*w);
    shell->apply_page_style(*w);  // the theme's accent may have changed
  }
}

void on_realize(GtkWidget* widget, gpointer data) {
  auto* w = static_cast<Window*>(data);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  // The hints belong to the GdkWindow, which does not exist before the widget is realised. A
  // window that allows all three actions keeps the window manager's defaults.
  if (gdk == nullptr || (w->minimizable && w->maximizable && w->closable)) return;
  // Once functions are set, what is not listed is withheld, so moving and resizing must be named
  // as well. A resizable window that may only be closed gets move, resize and close.
  int functions = GDK_FUNC_MOVE;
  if (gtk_window_get_resizable(GTK_WINDOW(widget))) functions |= GDK_FUNC_RESIZE;
  if (w->minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (w->maximizable) functions |= GDK_FUNC_MAXIMIZE;
  if (w->closable) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(functions));
}

void on_scheme_request_cb(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<AppShell*>(self)->on_scheme_request(request);
}

void on_deliver_done(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  // The finish call is required even though its value is unused: it hands over the result and the
  // error, both of which must be released. No shell pointer is passed along, so this may run late
  // without touching the AppShell.
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value != nullptr) g_object_unref(value);
  // A page that is loading or gone simply misses the event.
  if (error != nullptr) g_error_free(error);
}

}  // namespace

void post_to_main(std::function<void()> fn) {
  // The function moves to the heap because the caller returns before it runs. The main loop source
  // owns it, and its destroy callback deletes it exactly once, whether it ran or the source was
  // removed first.
  auto* heap = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (...) {
          // Nothing may unwind into the main loop.
        }
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

GdkPixbuf* window_icon(const shell::RgbaImage& image) {
  // The pixbuf trusts the sizes it is given and would read past the buffer if they were wrong. An
  // image of 32 by 32 must hold exactly 4096 bytes; with one fewer the answer is null and
  // on_startup sets no icon.
  if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024 ||
      image.rgba.size() != std::size_t{image.width} * image.height * 4u) {
    return nullptr;
  }
  // The samples are constant data of the program: referenced, not copied.
  return gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                  static_cast<int>(image.height), static_cast<int>(image.width * 4), nullptr, nullptr);
}

std::string not_supported(std::string_view key) { return "Command " + std::string(key) + " is not supported"; }

// The policy is read from `context_` and not from `context`, which has been moved from by then.
// This relies on `context_` being declared ahead of the policy in the class, as members are
// initialised in the order of declaration.
AppShell::AppShell(shell::Builder builder, shell::AppContext context, RunOptions options)
    : builder_(std::move(builder)),
      context_(std::move(context)),
      content_security_policy_(context_.config.security.content_security_policy),
      options_(options),
      runtime_(std::make_unique<shell::Runtime>()) {
  // The application's identity, for the menu factory and the setup hook.
  manage(std::make_shared<shell::Identity>(context_.config.identity));
}

AppShell::~AppShell() {
  // Running commands are ended first, so none of them reaches for a window or a context that is
  // being taken down below.
  runtime_->shutdown();
  // Destroying the last window fires its "destroy" handler, which removes it from `windows_`.
  // Without that handler the loop would never end.
  while (!windows_.empty()) {
    GtkWindow* w = windows_.back()->window;
    gtk_widget_destroy(GTK_WIDGET(w));  // "destroy" forgets the window
  }
  // Released after the views that use them, and only if run got far enough to create them.
  if (settings_ != nullptr) g_object_unref(settings_);
  if (web_context_ != nullptr) g_object_unref(web_context_);
  if (app_ != nullptr) g_object_unref(app_);
}

namespace {

// The id the application registers under, and its flags: the identifier,
// one instance per user; an automation session is one instance per data
// folder (automation_instance_id), and runs apart when no data folder
// resolves (the setup hook then fails with the reason).
std::pair<std::string, GApplicationFlags> instance_of(const shell::Identity& id, bool automation) {
  // A normal start registers the bare identifier, so a second start finds the first. Two
  // automation sessions with different data folders get different ids and run side by side, while
  // two on the same folder still meet in one instance.
  if (!automation) return {id.identifier, G_APPLICATION_DEFAULT_FLAGS};
  auto data_folder = shell::app_data_dir(id.identifier);
  if (!data_folder) return {id.identifier, G_APPLICATION_NON_UNIQUE};
  return {automation_instance_id(id.identifier, *data_folder), G_APPLICATION_DEFAULT_FLAGS};
}

}  // namespace

std::expected<void, RunFailure> AppShell::run(std::vector<std::string> args) {
  const shell::Identity& id = identity();
  // Checked up front, because gtk_application_new refuses an invalid id with no more than a log
  // message, and the reason would not reach the caller.
  if (!g_application_id_is_valid(id.identifier.c_str())) {
    return std::unexpected(RunFailure{RunFailure::Kind::Build, "invalid application identifier " + id.identifier});
  }
  const auto [instance, flags] = instance_of(id, options_.automation);
  g_set_application_name(id.product_name.c_str());
  app_ = gtk_application_new(instance.c_str(), flags);
  // Connected before the loop runs, since both signals are emitted from inside g_application_run.
  g_signal_connect(app_, "startup", G_CALLBACK(startup_cb), this);
  g_signal_connect(app_, "activate", G_CALLBACK(activate_cb), this);

  // The pointers lead into the strings of `args`, which must stay unchanged until the loop ends.
  // The closing null is not counted: two arguments give an array of three and a count of two.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // When another instance already holds the id, this process merely passes its activation on and
  // returns with status 0. Startup then never runs here, and the result is success.
  const int status = g_application_run(G_APPLICATION(app_), static_cast<int>(args.size()), argv.data());
  // Usually begin_quit has already done this. It matters when the loop ended another way, as after
  // a failed startup, and it means shutdown has to accept repeated calls.
  runtime_->shutdown();
  // Looked at before the status, because quitting the application yields status 0 even when the
  // start failed.
  if (failure_) return std::unexpected(*failure_);
  if (status != 0) {
    return std::unexpected(
        RunFailure{RunFailure::Kind::Build, "the event loop ended with status " + std::to_string(status)});
  }
  return {};
}

// GObject calls plain functions, so these two turn the user data back into the shell.
void AppShell::startup_cb(GApplication*, gpointer self) { static_cast<AppShell*>(self)->on_startup(); }
void AppShell::activate_cb(GApplication*, gpointer self) { static_cast<AppShell*>(self)->on_activate(); }

void AppShell::on_startup() {
  // GTK has been initialised by the time this handler runs, so its settings exist. The preference
  // is read first, ahead of follow_desktop_appearance and of any set_theme, to hold the value from
  // before either of them.
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  initial_dark_ = dark != FALSE;
  follow_desktop_appearance();

  if (GdkPixbuf* icon = window_icon(context_.default_window_icon)) {
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }

  // A program without a menu factory gets the default menu. A factory receives the shell itself,
  // which has neither windows nor a web context at this point.
  std::expected<shell::Menu, shell::ShellError> menu =
      builder_.menu ? builder_.menu(*this) : shell::Builder::default_menu(identity().product_name);
  if (!menu) {
    // The reason is stored before quitting because it is the only thing run can report from.
    // Activation may still follow a failed startup, and on_activate stops at the stored failure.
    failure_ = RunFailure{RunFailure::Kind::Build, menu.error().message};
    g_application_quit(G_APPLICATION(app_));
    return;
  }
  if (auto installed = install_menubar(*menu); !installed) {
    failure_ = RunFailure{RunFailure::Kind::Build, installed.error()};
    g_application_quit(G_APPLICATION(app_));
    return;
  }
  create_context();
}

void AppShell::on_activate() {
  if (failure_ || quitting_) return;
  if (!started_) {
    // Set before the work begins, so that an activation arriving while the setup hook runs does
    // not open the windows a second time.
    started_ = true;
    start_windows_and_setup();
    return;
  }
  // A second start of the program: bring the running window forward.
  if (Window* main = main_window()) gtk_window_present(main->window);
}

void AppShell::create_context() {
  WebKitWebsiteDataManager* data = nullptr;
  if (auto dir = shell::app_data_dir(identity().identifier)) {
    // Local storage (the page's preferences) persists in the data folder and
    // is shared by every window.
    const std::string base = (*dir / "webview").string();
    const std::string cache = webview_cache_dir(identity().identifier);
    data = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(),
                                           nullptr);
  } else {
    // Without a data folder nothing is kept on disk: the pages work, but their local storage ends
    // with the program.
    data = webkit_website_data_manager_new_ephemeral();
  }
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  // The context holds its own reference to the data manager, so this one is given back.
  g_object_unref(data);
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  const std::string scheme(kScheme);
  // Must be in place before a page is loaded; windows are created at activation, which comes after
  // startup.
  webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), on_scheme_request_cb, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  // Secure makes WebKit treat the scheme as it does https, so its pages are not cut off from
  // features limited to secure contexts. The CORS entry lets a page of another origin call it,
  // which a development server's page does through ipcBase.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  // One settings object serves every view that create_window makes, so a change to it reaches all
  // windows. Developer tools and console output on stdout follow the development option.
  settings_ = webkit_settings_new_with_settings("enable-developer-extras", options_.development ? TRUE : FALSE,  //
                                                "enable-write-console-messages-to-stdout",
                                                options_.development ? TRUE : FALSE,                 //
                                                "javascript-can-open-windows-automatically", FALSE,  //
                                                "enable-back-forward-navigation-gestures", FALSE,    //
                                                "allow-file-access-from-file-urls", FALSE,           //
                                                "allow-universal-access-from-file-urls", FALSE,      //
                                                nullptr);
  g_object_ref_sink(settings_);
  // Compositing on a software rasteriser costs the web process a copy of
  // every layer's tiles and makes scrolling slower than drawing directly;
  // with a graphics processor WebKit's own policy stays (rendering.h). A
  // driven session draws as a user's does. WebKit's own
  // WEBKIT_FORCE_COMPOSITING_MODE, which its settings do not let win over
  // this policy, is honoured here: a driver that takes screenshots needs it,
  // as WebKitGTK 2.50 takes them only of a composited view.
  if (std::getenv("WEBKIT_FORCE_COMPOSITING_MODE") == nullptr && only_software_rendering()) {
    webkit_settings_set_hardware_acceleration_policy(settings_, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  if (options_.automation) {
    // Allowing automation on the context is half of it: a view can be driven only if it was also
    // created with "is-controlled-by-automation", which create_window sets from the same option.
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       auto* shell = static_cast<AppShell*>(self);
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, shell->identity().product_name.c_str());
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       // WebKit asks for a view when the driver opens its session. Handing back
                       // the existing main view makes the driver work on the real window; null
                       // means there is no main window to drive.
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer s) -> WebKitWebView* {
                                          // The session drives the window `main`.
                                          Window* main = static_cast<AppShell*>(s)->main_window();
                                          return main != nullptr ? main->view : nullptr;
                                        }),
                                        self);
                     }),
                     this);
  }
}

void AppShell::start_windows_and_setup() {
  for (const shell::WindowConfig& c : context_.config.windows) {
    if (!c.create_at_start) continue;
    // The label "main" alone makes a window the main one, the one whose closing ends the program.
    // Windows open in the order of the configuration, and one listed ahead of "main" has no main
    // view to share a process with.
    auto made = create_window(c, c.label == "main");
    if (!made) {
      // Stored first, then begin_quit, which ends the loop; run returns the failure afterwards.
      // Windows opened so far are only hidden and go with the destructor.
      failure_ = RunFailure{RunFailure::Kind::Build, made.error()};
      begin_quit();
      return;
    }
  }
  // Runs after the windows exist, so the hook can reach them. Calls held in `before_setup_` still
  // wait, and so do not see what the hook has yet to prepare.
  if (builder_.setup) {
    auto done = builder_.setup(*this);
    if (!done) {
      failure_ = RunFailure{RunFailure::Kind::Setup, done.error()};
      begin_quit();
      return;
    }
  }
  setup_done_ = true;
  while (!before_setup_.empty()) {
    // Each call is taken out of the queue before it is dispatched, so the queue may change
    // meanwhile. If a call leads to begin_quit, the queue is cleared there and this loop simply
    // ends.
    Call call = std::move(before_setup_.front());
    before_setup_.pop_front();
    dispatch(std::move(call));
  }
}

// The pointer stays good until forget_window removes the window, so it should not be kept across a
// return to the main loop. `windows_` has no lock, which limits both lookups to the main thread.
Window* AppShell::find_window(std::string_view label) {
  for (const auto& w : windows_) {
    if (w->label == label) return w.get();
  }
  return nullptr;
}

Window* AppShell::window_of_view(WebKitWebView* view) {
  for (const auto& w : windows_) {
    if (w->view == view) return w.get();
  }
  return nullptr;
}

std::expected<Window*, std::string> AppShell::create_window(const shell::WindowConfig& c, bool is_main) {
  // The three refusals come before any widget is made, so a refused window leaves nothing to undo.
  // Labels must be unique because events and lookups address a window by label alone.
  if (!valid_label(c.label)) return std::unexpected("invalid window label " + c.label);
  if (find_window(c.label) != nullptr) return std::unexpected("a window with the label " + c.label + " already exists");
  auto url = packaged_page_url(c.url);
  if (!url) return std::unexpected("a window shows a page of the packaged application only");

  auto owned = std::make_unique<Window>();
  // Signal handlers keep this address. It stays the same when ownership moves into `windows_` and
  // when that vector grows, because the Window itself lives on the heap.
  Window* w = owned.get();
  w->label = c.label;
  w->is_main = is_main;
  w->minimizable = c.minimizable;
  w->maximizable = c.maximizable;
  w->closable = c.closable;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The label is part of the script, so each window needs a content manager of its own even when
  // it shares a web process.
  const std::string script = shell_object_script(c.label, development_origin().has_value());
  // Injected into the top frame only, so a frame inside the page gets no shell object, and at
  // document start, so the page's first script already finds it. The two null lists place no limit
  // on addresses.
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);

  // Every window beside the main one shares the main view's web process:
  // the settings window would otherwise start a process of its own, as
  // large again as the main one, for one small page of the same origin.
  Window* main = is_main ? nullptr : main_window();
  if (main != nullptr) {
    // No web context is named here: a related view takes over the context of the main view along
    // with its process.
    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", main->view, "user-content-manager",
                                           content, "settings", settings_, "is-controlled-by-automation",
                                           options_.automation ? TRUE : FALSE, nullptr));
  } else {
    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                           content, "settings", settings_, "is-controlled-by-automation",
                                           options_.automation ? TRUE : FALSE, nullptr));
  }
  // The view holds its own reference now.
  g_object_unref(content);

  GtkWidget* window = gtk_application_window_new(app_);
  w->window = GTK_WINDOW(window);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), is_main ? TRUE : FALSE);
  gtk_window_set_title(w->window, c.title.c_str());
  if (c.resizable) {
    gtk_window_set_default_size(w->window, c.width, c.height);
    if (c.min_width || c.min_height) {
      // Applied to the view and not to the window, so the minimum counts the page without title
      // bar and menu. A side that is not configured becomes -1, which GTK reads as no request: a
      // minimum width of 600 alone gives 600 and -1.
      gtk_widget_set_size_request(GTK_WIDGET(w->view), c.min_width.value_or(-1), c.min_height.value_or(-1));
    }
  } else {
    // A window that cannot be resized takes the size its content asks for.
    gtk_widget_set_size_request(GTK_WIDGET(w->view), c.width, c.height);
    gtk_window_set_resizable(w->window, FALSE);
  }
  gtk_window_set_decorated(w->window, c.decorations ? TRUE : FALSE);
  gtk_window_set_deletable(w->window, c.closable ? TRUE : FALSE);
  if (c.centered) gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);
  if (c.maximized) gtk_window_maximize(w->window);
  if (c.fullscreen) gtk_window_fullscreen(w->window);
  gtk_window_set_focus_on_map(w->window, c.focused ? TRUE : FALSE);
  set_up_title_bar(*w, c, GTK_WIDGET(w->view));

  // Connected before the first load below, so that this load already passes the navigation check.
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(w->view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(w->view, "context-menu", G_CALLBACK(on_context_menu), this);
  g_signal_connect(w->view, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window, "style-updated", G_CALLBACK(on_style_updated), this);
  // The one handler here that receives the Window instead of the shell, as the window is not
  // necessarily in the list yet when it is realised.
  g_signal_connect(window, "realize", G_CALLBACK(on_realize), w);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                     auto* shell = static_cast<AppShell*>(self);
                     for (const auto& win : shell->windows()) {
                       if (GTK_WIDGET(win->window) == widget) {
                         shell->forget_window(win.get());
                         // Must return at once: forget_window has just erased from the vector this
                         // loop walks and freed `win`.
                         return;
                       }
                     }
                   }),
                   this);

  // From here the lookups find the window, and `owned` is empty; the rest goes through `w`.
  windows_.push_back(std::move(owned));
  {
    // `labels_` is the part other threads may read. emit checks it from a worker without touching
    // `windows_`, so both lists must change together, here and in forget_window.
    std::lock_guard lock(labels_mutex_);
    labels_.push_back(w->label);
  }
  // Done before loading, so that the area behind a page still loading already has the theme's
  // colour.
  paint_background(*w);
  apply_page_style(*w);
  webkit_web_view_load_uri(w->view, page_address(*url).c_str());
  // A window configured as hidden still loads its page and can receive events. GTK 3 creates child
  // widgets hidden, hence show_all.
  if (c.visible) {
    gtk_widget_show_all(window);
    if (c.focused) gtk_window_present(w->window);
  }
  return w;
}

void AppShell::forget_window(Window* w) {
  {
    // The label goes first, so an emit_to from another thread is refused from now on. An event
    // already posted finds no match in deliver and is dropped.
    std::lock_guard lock(labels_mutex_);
    auto it = std::ranges::find(labels_, w->label);
    if (it != labels_.end()) labels_.erase(it);
  }
  // Read before the erase below, which frees the Window that `w` points to.
  const bool was_main = w->is_main;
  if (w->last_press != nullptr) gdk_event_free(w->last_press);
  std::erase_if(windows_, [w](const std::unique_ptr<Window>& p) { return p.get() == w; });
  // The destructor also ends up here for the main window, normally with quitting already under
  // way; then nothing is started again.
  if (was_main && !quitting_) begin_quit();
}

void AppShell::begin_quit() {
  // Several paths lead here, among them a failed setup, the close button and a destroyed main
  // window; the first one does the work and later calls return.
  if (quitting_) return;
  quitting_ = true;
  // From here on every call is refused; what runs finishes, what waits is
  // cancelled, and only then does the loop end. The windows go first so
  // that nothing seems to hang while the last commands finish.
  for (const auto& w : windows_) gtk_widget_hide(GTK_WIDGET(w->window));
  // Hiding only queues requests to the display server. They are sent now because shutdown may keep
  // this thread busy, and the loop that would otherwise send them does not run meanwhile.
  gdk_display_flush(gdk_display_get_default());
  before_setup_.clear();
  runtime_->shutdown();
  if (app_ != nullptr) g_application_quit(G_APPLICATION(app_));
}

std::expected<void, shell::ShellError> AppShell::check_reachable(const std::optional<std::string>& target) const {
  std::lock_guard lock(labels_mutex_);
  // Without a target one open window is enough; with one, the label must match exactly. The answer
  // holds only for the moment of the check, as a window can close before the posted event runs.
  if (!target) {
    if (labels_.empty()) return std::unexpected(shell::ShellError{"no window is open"});
    return {};
  }
  if (std::ranges::find(labels_, *target) == labels_.end()) {
    return std::unexpected(shell::ShellError{"no window labelled " + *target});
  }
  return {};
}

std::expected<void, shell::ShellError> AppShell::emit(std::string_view event, std::string_view payload_json) {
  if (auto ok = check_reachable(std::nullopt); !ok) return ok;
  // WebKit may be used from the main thread only, and emit may be called from another. Event and
  // payload are copied into the function because the caller's views need not outlive this call.
  // Success means posted, not delivered.
  post_to_main([this, e = std::string(event), p = std::string(payload_json)] { deliver(std::nullopt, e, p); });
  return {};
}

std::expected<void, shell::ShellError> AppShell::emit_to(std::string_view target, std::string_view event,
                                                         std::string_view payload_json) {
  std::optional<std::string> t{std::string(target)};
  if (auto ok = check_reachable(t); !ok) return ok;
  post_to_main([this, t, e = std::string(event), p = std::string(payload_json)] { deliver(t, e, p); });
  return {};
}

void AppShell::deliver(const std::optional<std::string>& target, const std::string& event, const std::string& payload) {
  // Events posted before quitting began may still be waiting in the loop; they are dropped here.
  if (quitting_) return;
  trim_when_quiet();
  const std::string e = valid_utf8(event);
  const std::string p = valid_utf8(payload);
  for (const auto& w : windows_) {
    // No target means every window receives the event; a named one matches at most one, as labels
    // are unique.
    if (target && w->label != *target) continue;
    // Built anew for each view, since ending the dictionary empties it and the call takes over the
    // resulting value. The payload reaches listeners as text: {"n":1} arrives as a string of seven
    // characters, not as an object.
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert_value(&dict, "event", g_variant_new_string(e.c_str()));
    g_variant_dict_insert_value(&dict, "payload", g_variant_new_string(p.c_str()));
    webkit_web_view_call_async_javascript_function(w->view, kDeliverBody, -1, g_variant_dict_end(&dict), nullptr,
                                                   nullptr, nullptr, on_deliver_done, nullptr);
  }
}

bool AppShell::dark_theme() const {
  gboolean dark = FALSE;
  gchar* theme = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme,
               nullptr);
  // A theme can be dark by name while the preference is off, so either sign is enough:
  // "Adwaita-dark" counts as dark with the flag unset, and "Adwaita" counts only with the flag
  // set.
  const bool dark_name = theme != nullptr && (g_str_has_suffix(theme, "-dark") || g_str_has_suffix(theme, ":dark"));
  // g_object_get hands out a copy of the string, which has to be freed here.
  g_free(theme);
  return dark != FALSE || dark_name;
}

// An absent value drops the override rather than choosing light; false is what asks for light.
void AppShell::set_theme(std::optional<bool> dark) {
  theme_override_ = dark;
  apply_theme();
}

void AppShell::paint_background(Window& w) {
  // The page's window background is transparent where a desktop material
  // would show through; GTK 3 has none, so the window's own theme colour
  // stands behind it.
  GdkRGBA color{};
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(w.window));
  // A theme need not define this colour name. The fallback is a dark or a light grey chosen by
  // dark_theme, so light text does not land on a light ground.
  if (!gtk_style_context_lookup_color(style, "theme_bg_color", &color)) {
    color = dark_theme() ? GdkRGBA{0.21, 0.21, 0.21, 1.0} : GdkRGBA{0.965, 0.961, 0.957, 1.0};
  }
  // A theme may define the colour as translucent, which would let whatever is behind the view show
  // through.
  color.alpha = 1.0;
  webkit_web_view_set_background_color(w.view, &color);
}

RunOptions take_run_options(std::vector<std::string>& args) {
  RunOptions options;
  // The switch is removed from the arguments as it is read, so the list passed to GApplication
  // later no longer holds it. The match is exact: repeats are all taken out, while
  // "--automation=1" stays and sets nothing.
  std::erase_if(args, [&](const std::string& a) {
    if (a == "--automation") {
      options.automation = true;
      return true;
    }
    return false;
  });
  return options;
}

std::expected<void, RunFailure> run(shell::Builder builder, shell::AppContext context, RunOptions options,
                                    std::vector<std::string> args) {
  // The shell lives for this call alone. Its result is complete before the destructor takes down
  // the windows, the web context and the application.
  AppShell shell(std::move(builder), std::move(context), options);
  return shell.run(std::move(args));
}

}  // namespace lumvex::linux_shell

#pragma once

// The desktop shell on Linux: a GtkApplication with WebKitGTK views that
// show the packaged page, the bridge by which the page calls the program's
// commands and the shell's own operations, events, the application menu,
// dialogs, the opener and context menus. Everything GTK, WebKit and
// JavaScriptCore runs on the thread that calls `run`.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context/app_context.h"
#include "shell/shell.h"

namespace lumvex::linux_shell {

// Why the application did not run to its end.
struct RunFailure {
  enum class Kind {
    Build,  // the shell could not be built or started (the menu factory failed, ...)
    Setup,  // the setup hook answered an error; `message` is its text
  };
  Kind kind = Kind::Build;
  std::string message;
};

struct RunOptions {
  // Accept a WebKitWebDriver session: every view is created under
  // automation control and the session's first browsing context is the
  // window `main`. Such a process is one instance per data folder: it runs
  // beside the user's own and beside sessions on other data folders, and a
  // second start on the same data folder joins the first.
  bool automation = false;
  // A development build: pages from the packaged configuration's
  // development server (whose origin then counts as the program's own),
  // developer tools in the views, WebKit's console and reply defects on
  // stderr.
  bool development = false;
};

// The program's own command-line options, taken out of `args` (the rest is
// left for GTK): "--automation".
[[nodiscard]] RunOptions take_run_options(std::vector<std::string>& args);

// Runs the application until it quits. One instance per user (per data
// folder for automation sessions): when another process of the same
// instance runs, that one presents its main window and this call returns at
// once, successfully, without opening the store.
//
// Order: the menu factory on this thread before the event loop runs; then,
// once the loop runs, every configured window (the page starts loading), then
// the setup hook; no call of the page is handed on before the hook returned.
// Closing the window `main` (or Quit) ends the application: calls that come
// later are refused, the runtime is shut down (running commands finish,
// those not started are cancelled), then the loop ends.
[[nodiscard]] std::expected<void, RunFailure> run(shell::Builder builder, shell::AppContext context, RunOptions options,
                                                  std::vector<std::string> args);

// Shows why the program cannot start in an error dialog (`title` on the
// window, `headline` in bold, `text` below it, selectable) and returns once
// it is closed: true. Answers false at once, showing nothing, when no display
// can be opened. For failures before or after `run`, on the thread that
// calls it.
bool show_startup_failure(std::string_view title, std::string_view headline, std::string_view text);

}  // namespace lumvex::linux_shell

// The one executable: builds the shell, has the packaged context built on a
// start-up thread of its own, and runs the GTK shell with both.

#include <pthread.h>

#include <cstdio>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/lib/setup.h"
#include "platform/linux/shell/gtk_shell.h"
#include "platform/linux/shell/memory.h"
#include "shell/context/app_context.h"
#include "shell/context/packaged_assets.h"
#include "vaq-app/lib/builder.h"
#ifdef LUMVEX_TEST_GOOGLE_FONTS_SERVICE
#include "app/commands/google_service.h"
#endif

namespace {

namespace shell = lumvex::shell;

// Every fatal end of the start, as an uncaught failure would end it.
constexpr int kFatalStatus = 101;
constexpr std::size_t kStartupStack = 8u * 1024u * 1024u;

struct ContextJob {
  shell::AssetTable assets;
  std::optional<std::expected<shell::AppContext, shell::ContextError>> result;
};

void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->result.emplace(shell::build_app_context(std::move(job->assets)));
  } catch (const std::exception& e) {
    job->result.emplace(std::unexpected(shell::ContextError{e.what()}));
  } catch (...) {
    job->result.emplace(std::unexpected(shell::ContextError{"an unknown failure"}));
  }
  return nullptr;
}

// Builds the context on a thread with an 8 MiB stack and waits for it;
// nothing when that thread cannot be made.
std::optional<std::expected<shell::AppContext, shell::ContextError>> context_on_startup_thread() {
  ContextJob job{lumvex::assets::packaged_asset_table(), std::nullopt};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return std::nullopt;
  pthread_t thread{};
  const bool made =
      pthread_attr_setstacksize(&attr, kStartupStack) == 0 && pthread_create(&thread, &attr, build_context, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!made) return std::nullopt;
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

// Ends a start that failed: the one line on stderr and, for a person at the
// desktop, the same text in a dialog. An automation session has no one to
// close a dialog, so it gets stderr only.
int fail(const std::string& line, bool automation) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  if (!automation) {
    (void)lumvex::linux_shell::show_startup_failure("Lumvex Could Not Start", "Lumvex could not start", line);
  }
  return kFatalStatus;
}

}  // namespace

int main(int argc, char** argv) {
  lumvex::linux_shell::limit_allocator_arenas();
  lumvex_app_lib::SetupEnvironment setup_env = lumvex_app_lib::SetupEnvironment::of_process();
#ifdef LUMVEX_TEST_GOOGLE_FONTS_SERVICE
  // The end-to-end test program only: its installs go to the tests' local
  // HTTPS service. The shipped program has no such switch.
  setup_env.google_fonts = lumvex::commands::google_fonts_service_from_env();
#endif
  shell::Builder builder = lumvex_vaq_app_lib::builder(std::move(setup_env));
  std::vector<std::string> args(argv, argv + argc);
  lumvex::linux_shell::RunOptions options = lumvex::linux_shell::take_run_options(args);
#ifdef LUMVEX_DEVELOPMENT_BUILD
  options.development = true;
#endif

  auto context = context_on_startup_thread();
  if (!context) return fail("unable to create thread with 8MiB stack", options.automation);
  if (!*context) {
    return fail("the generated application context failed during creation: " + context->error().message,
                options.automation);
  }

  auto ran = lumvex::linux_shell::run(std::move(builder), std::move(**context), options, std::move(args));
  if (!ran) {
    if (ran.error().kind == lumvex::linux_shell::RunFailure::Kind::Setup) {
      return fail("Failed to setup app: error encountered during setup hook: " + ran.error().message,
                  options.automation);
    }
    return fail("error while running Lumvex: " + ran.error().message, options.automation);
  }
  return 0;
}

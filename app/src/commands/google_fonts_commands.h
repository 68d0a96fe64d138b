#pragma once

// The three Google Fonts commands: the catalogue marked against the library,
// installing a family into the data folder, and removing one. Each runs its
// work on a blocking thread. The catalogue mutex and the library mutex are
// never held together: every step takes one, copies what it needs and lets
// it go before the next.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "app/commands/app_state.h"
#include "app/commands/command_support.h"
#include "lumvex-core/google_fonts/catalog.h"
#include "lumvex-core/library/library.h"
#include "lumvex-core/models/records.h"
#include "lumvex-core/util/json.h"
#include "shell/shell.h"

namespace lumvex::commands {

// The answer of get_google_fonts: {"entries":[…],"is_stale":…}. `is_stale`
// says the list is older than the cache rule allows: a stale cache file
// (answered by a cached-only call, or after a failed exchange), a memory
// copy taken from one, a memory copy kept longer than a day, or no list at
// all for a cached-only call. `download_failed` says a download was tried
// and failed, and the list is the saved copy that answered in its place
// (stale or not), so a forced refresh can tell it brought nothing new.
struct GoogleCatalog {
  std::vector<google_fonts::GoogleFontEntry> entries;
  bool is_stale = false;
  bool download_failed = false;
};
void write_json(json::Writer& w, const GoogleCatalog& catalog);

// The answer of install_google_font: {"snapshot":{…},"failures":[…]}, one
// failure text per downloaded file that could not be switched on.
struct InstallResult {
  models::LibrarySnapshot snapshot;
  std::vector<std::string> failures;
};
void write_json(json::Writer& w, const InstallResult& result);

// Which files of a family to download: "variable" (the default) or "static"
// (the download list's files in a subfolder, when there are any).
enum class InstallFormat : std::uint8_t { Variable, Static };

// "variable", "static", or the one-key form {"static": null}; anything else
// is refused with the strict reader's texts.
[[nodiscard]] std::expected<InstallFormat, json::Error> read_install_format(const json::Value& v);

// The bodies, on the calling (blocking) thread.
[[nodiscard]] Outcome<GoogleCatalog> google_catalog(AppState& state, bool force_refresh, bool cached_only);
[[nodiscard]] Outcome<InstallResult> install_family(AppState& state, const std::string& family, InstallFormat format);
[[nodiscard]] Outcome<models::LibrarySnapshot> uninstall_family(AppState& state, const std::string& family);

// The command entry points of the base table.
void get_google_fonts(shell::AppHandle& app, shell::CommandRequest request);
void install_google_font(shell::AppHandle& app, shell::CommandRequest request);
void uninstall_google_font(shell::AppHandle& app, shell::CommandRequest request);

}  // namespace lumvex::commands

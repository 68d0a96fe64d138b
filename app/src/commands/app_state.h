#pragma once

// The state every command shares: the one library behind its mutex, the last
// Google Fonts catalogue behind a second one, and the flag that keeps rescans
// to one at a time. Registered once by the setup hook and kept until the
// process ends.
//
// Lock order: the library mutex and the catalogue mutex are never held
// together; a command that needs both takes one after the other.

#include <atomic>
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/google_fonts/catalog.h"
#include "lumvex-core/google_fonts/http.h"
#include "lumvex-core/library/library.h"
#include "lumvex-core/scanner/discovery/scan.h"
#include "shell/runtime/poisonable_mutex.h"

namespace lumvex::commands {

inline constexpr std::string_view kLibraryUnavailable = "Library is unavailable after an internal error";
inline constexpr std::string_view kCatalogUnavailable = "poisoned lock: another task failed inside";

using CatalogClock = std::chrono::steady_clock;

// The last catalogue the Google Fonts commands answered, whether it came
// from a stale copy, and when it was taken from the client or the cache file
// (answering it again keeps that time, so its age is the data's).
struct CatalogCache {
  std::vector<google_fonts::GoogleFontEntry> entries;
  bool is_stale = false;
  CatalogClock::time_point taken_at{};
};

class AppState {
 public:
  using LibraryGuard = shell::PoisonableMutex<library::Library>::Guard;
  using CatalogGuard = shell::PoisonableMutex<std::optional<CatalogCache>>::Guard;

  explicit AppState(library::Library lib, google_fonts::ServiceSettings google_fonts = {},
                    scanner::ScanOptions scan = {});
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The only path to the library. A holder that ends by an exception breaks
  // it for good (see lock).
  shell::PoisonableMutex<library::Library> library;
  shell::PoisonableMutex<std::optional<CatalogCache>> catalog_cache;
  // Set by the rescan that scans, cleared by that same rescan; atomic
  // exchange and store only.
  std::atomic<bool> scan_in_progress{false};
  // Set when a watched folder is recorded: the rescan running then may have
  // planned its folders before, so it scans once more when it ends.
  std::atomic<bool> rescan_requested{false};

  // Where the Google Fonts commands reach the service (tests point it at a
  // local server with its own CA).
  const google_fonts::ServiceSettings google_fonts_service;
  // How a rescan reads changed files (tests replace the reader).
  const scanner::ScanOptions scan_options;

  // The held library, released when the guard goes; kLibraryUnavailable
  // when a previous holder failed while holding it.
  [[nodiscard]] std::expected<LibraryGuard, std::string> lock();
  // The held catalogue cache; kCatalogUnavailable when poisoned.
  [[nodiscard]] std::expected<CatalogGuard, std::string> lock_catalog();
};

}  // namespace lumvex::commands

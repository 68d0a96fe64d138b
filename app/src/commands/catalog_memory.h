#pragma once

// The catalogue's copy in memory and the rule that picks, for one
// `get_google_fonts` call, which list it answers and whether that list is
// called stale: the memory copy, the cache file alone, or the client (which
// may use a fresh cache file or the network). Pure over its inputs apart from
// the client's own file and network access, so the whole table is tested
// against a local service.

#include <chrono>
#include <optional>
#include <vector>

#include "app/commands/app_state.h"
#include "lumvex-core/error/core_error.h"
#include "lumvex-core/google_fonts/catalog.h"
#include "lumvex-core/google_fonts/client.h"

namespace lumvex::commands {

// A memory copy is trusted no longer than a cache file is fresh; after that a
// plain call asks the client again, so a long-running program never shows an
// old catalogue as current.
inline constexpr CatalogClock::duration kMemoryCopyFreshFor = google_fonts::kCacheFreshFor;

// What one call answers, and what it leaves in memory: `keep` is the new
// memory copy, or nothing when the memory copy stays as it is (an empty list
// is never kept).
struct CatalogChoice {
  std::vector<google_fonts::GoogleFontEntry> entries;
  bool is_stale = false;
  // The download failed and a cached copy answered in its place (fresh or
  // stale): a forced refresh that brought nothing new.
  bool download_failed = false;
  std::optional<CatalogCache> keep;
};

// True while a copy taken at `taken_at` may still stand for the current
// catalogue at `now`.
[[nodiscard]] bool memory_copy_current(CatalogClock::time_point taken_at, CatalogClock::time_point now);

// The first matching row:
//
//   cached_only, memory copy      -> the copy; stale when it was answered
//                                    stale or is no longer current
//   cached_only, cache file parses-> its list and its stale flag
//   cached_only, nothing          -> empty, stale
//   memory copy not stale, still current, no force
//                                 -> the copy, not stale
//   otherwise                     -> client.catalog(force): its list, stale
//                                    only for a stale cache file answered
//                                    after a failed exchange (so the next
//                                    plain call tries the network again)
//
// Cached-only calls never touch the network; `force` has no effect on them.
// A failure of the client is answered and changes nothing.
[[nodiscard]] Result<CatalogChoice> choose_catalog(bool cached_only, bool force,
                                                   const std::optional<CatalogCache>& memory,
                                                   const google_fonts::GoogleFontsClient& client,
                                                   CatalogClock::time_point now);

}  // namespace lumvex::commands

/*
 * Picks the list for one catalogue request, trying memory, the cache file or the client as the two
 * flags allow. It reads the caller's memory copy without changing it; a replacement travels back
 * in the choice for the caller to store. The caller also supplies the time, so ages can be tested
 * without waiting.
 */
#include "app/commands/catalog_memory.h"

namespace lumvex::commands {

namespace {

CatalogChoice answer(std::vector<google_fonts::GoogleFontEntry> entries, bool is_stale,
                     CatalogClock::time_point taken_at) {
  CatalogChoice choice{std::move(entries), is_stale, false, std::nullopt};
  // Copies from the choice, because the parameter was moved from on the line above.
  if (!choice.entries.empty()) choice.keep = CatalogCache{choice.entries, is_stale, taken_at};
  return choice;
}

}  // namespace

bool memory_copy_current(CatalogClock::time_point taken_at, CatalogClock::time_point now) {
  // The limit is exclusive: a copy aged exactly kMemoryCopyFreshFor is no longer current, nor is
  // one taken after now.
  return now >= taken_at && now - taken_at < kMemoryCopyFreshFor;
}

Result<CatalogChoice> choose_catalog(bool cached_only, bool force, const std::optional<CatalogCache>& memory,
                                     const google_fonts::GoogleFontsClient& client, CatalogClock::time_point now) {
  if (cached_only) {
    if (memory) {
      const bool stale = memory->is_stale || !memory_copy_current(memory->taken_at, now);
      return answer(memory->entries, stale, memory->taken_at);
    }
    if (auto cached = client.cached_catalog()) return answer(std::move(cached->entries), cached->stale, now);
    return CatalogChoice{{}, true, false, std::nullopt};
  }
  if (memory && !force && !memory->is_stale && memory_copy_current(memory->taken_at, now)) {
    return answer(memory->entries, false, memory->taken_at);
  }
  auto fetched = client.catalog(force);
  if (!fetched) return fail(std::move(fetched.error()));
  const bool failed = fetched->source == google_fonts::CatalogSource::CacheAfterFailure;
  CatalogChoice choice = answer(std::move(fetched->entries), fetched->is_stale, now);
  choice.download_failed = failed;
  return choice;
}

}  // namespace lumvex::commands

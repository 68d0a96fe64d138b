/*
 * Builds the shared state with an empty catalogue cache, and turns a failed lock on either mutex
 * into the fixed text a command can answer.
 */
#include "app/commands/app_state.h"

#include <utility>

namespace lumvex::commands {

AppState::AppState(library::Library lib, google_fonts::ServiceSettings google_fonts, scanner::ScanOptions scan)
    : library(std::move(lib)),
      catalog_cache(std::nullopt),
      google_fonts_service(std::move(google_fonts)),
      scan_options(std::move(scan)) {}

std::expected<AppState::LibraryGuard, std::string> AppState::lock() {
  auto held = library.lock();
  if (!held) return std::unexpected(std::string(kLibraryUnavailable));
  // Moving the guard out hands the hold to the caller, so the mutex stays locked past this return.
  return std::move(*held);
}

std::expected<AppState::CatalogGuard, std::string> AppState::lock_catalog() {
  auto held = catalog_cache.lock();
  if (!held) return std::unexpected(std::string(kCatalogUnavailable));
  return std::move(*held);
}

}  // namespace lumvex::commands

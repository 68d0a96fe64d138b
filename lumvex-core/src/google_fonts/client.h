#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumvex-core/error/core_error.h"
#include "lumvex-core/google_fonts/catalog.h"
#include "lumvex-core/google_fonts/download.h"
#include "lumvex-core/google_fonts/http.h"

namespace lumvex::google_fonts {

inline constexpr std::string_view kCatalogPath = "/metadata/fonts";
inline constexpr std::uint64_t kCatalogBodyLimit = 64ull * 1024 * 1024;
inline constexpr std::string_view kCacheFileName = "google-fonts-metadata.json";
inline constexpr std::chrono::seconds kCacheFreshFor{86'400};

// A cached copy is fresh when its modification time is known, not in the
// future, and less than kCacheFreshFor before `now`.
bool cache_is_fresh(std::optional<std::chrono::system_clock::time_point> modified,
                    std::chrono::system_clock::time_point now);

// Where the entries of GoogleFontsClient::catalog came from.
enum class CatalogSource : std::uint8_t {
  Service,            // fetched now
  FreshCache,         // a fresh cached copy, no request made
  CacheAfterFailure,  // the request failed; a cached copy (see is_stale) answered
};

struct CatalogAnswer {
  std::vector<GoogleFontEntry> entries;
  CatalogSource source = CatalogSource::Service;
  bool is_stale = false;  // true only for a stale copy answered after a failure
};

struct CachedText {
  std::string text;
  bool fresh = false;
};

struct CachedCatalog {
  std::vector<GoogleFontEntry> entries;
  bool stale = true;
};

// Called by download_family once every file of the new installation has
// arrived and just before an existing family folder is replaced, with that
// folder; an error stops the install and leaves the old folder as it was.
using BeforeReplace = std::function<Result<void>(const std::filesystem::path& family_dir)>;

// The client of the Google Fonts web service, bound to the application data
// folder (where the catalogue cache lives). Holds no connection between calls.
class GoogleFontsClient {
 public:
  std::filesystem::path data_dir;
  ServiceSettings service;
  DownloadLimits download_limits;
  // Whether a downloaded file reads as a font (the library hands in the face
  // reader). Every font file of a download, fetched or inline, must pass
  // before the family replaces the installed one. Unset: the signature of
  // its first bytes is all that is checked.
  std::function<bool(const std::filesystem::path& file)> reads_as_font;

  explicit GoogleFontsClient(std::filesystem::path dir, ServiceSettings settings = {})
      : data_dir(std::move(dir)), service(std::move(settings)) {}

  std::filesystem::path cache_file() const { return data_dir / kCacheFileName; }

  // A fresh cached copy unless `force_refresh`, else the service, else any
  // cached copy that parses. A fetched text that does not parse is answered
  // as its error and never cached.
  [[nodiscard]] Result<CatalogAnswer> catalog(bool force_refresh) const;

  // The cached copy alone, never the network; nothing when there is no
  // readable copy or it does not parse.
  std::optional<CachedCatalog> cached_catalog() const;

  // The cache file's text (at most kCatalogBodyLimit bytes, UTF-8) and
  // whether it is fresh; nothing when it cannot be read as such.
  std::optional<CachedText> read_cache() const;

  // Downloads a family's font files into `destination_root` (the Google Fonts
  // folder) and answers the paths written, inside the family's folder, each
  // once. Bodies are streamed to their files; the download as a whole stays
  // within `download_limits`, and a body that does not begin with a font's
  // signature fails it. An inline file of the list named like a font must
  // have a font's signature too, and every font file must then read as a
  // font (`reads_as_font`); one that does not fails the whole download:
  // "the answer for <name> is not a font file" (an inline file: "the
  // download list's <name> is not a font file"), the earlier installation
  // stays as it was and no file of the download remains.
  [[nodiscard]] Result<std::vector<std::filesystem::path>> download_family(
      std::string_view family, const std::filesystem::path& destination_root, bool prefer_static,
      const BeforeReplace& before_replace = {}) const;
};

}  // namespace lumvex::google_fonts

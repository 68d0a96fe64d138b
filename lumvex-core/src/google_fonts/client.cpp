/*
 * Answers catalogue requests from a cache file in the data folder or from the web service. A call
 * to catalog reads the cached copy first, returns it if it is fresh and parses, and otherwise
 * fetches. A fetched body is parsed before it is stored, and the copy read at the start serves
 * again when the exchange fails. The methods are const and keep nothing in memory between calls,
 * so the file and its modification time are the shared state.
 */
#include "lumvex-core/google_fonts/client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "lumvex-core/util/fd.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::google_fonts {

namespace {

using Clock = std::chrono::system_clock;

// Adds both parts in nanoseconds and then cuts to the clock's own resolution, which may be
// coarser.
Clock::time_point to_time_point(const struct timespec& ts) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(ts.tv_sec) +
                                                                       std::chrono::nanoseconds(ts.tv_nsec)));
}

// Reads at most `limit` bytes; nothing when the file is longer or unreadable.
std::optional<std::string> read_capped(int fd, std::uint64_t limit) {
  std::string out;
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = sys::retry([&] { return ::read(fd, buf, sizeof buf); });
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    // out.size() never exceeds limit, so the subtraction cannot wrap, whereas adding n to the size
    // could overflow for a huge limit. A file of exactly limit bytes passes: the next read returns
    // 0 and ends the loop above.
    if (static_cast<std::uint64_t>(n) > limit - out.size()) return std::nullopt;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

std::string random_suffix() {
  // One generator per thread, so concurrent writers need no lock for it.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  std::uint64_t v = rng();
  // Sixteen steps of four bits use up the 64-bit value, lowest digit first.
  for (int i = 0; i < 16; ++i, v >>= 4) s.push_back(kHex[v & 0xF]);
  return s;
}

// Writes the file whole under a temporary name beside it and renames it into
// place, so readers and concurrent writers only ever see one complete body.
// Failures are ignored: the previous file (or none) stays.
void write_cache_file(const std::filesystem::path& dir, const std::filesystem::path& target, std::string_view text) {
  std::error_code ec;
  // The error is not looked at, because a folder that could not be made shows up as a failed open
  // below.
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path tmp = dir / ("." + std::string(kCacheFileName) + "." + random_suffix() + ".tmp");
  // O_EXCL makes a name that is already taken fail instead of sharing a file with another writer.
  sys::UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd.valid()) return;
  // Data goes to disk before the rename, or a crash could leave the final name on an incomplete
  // file.
  const bool ok = sys::write_all(fd.get(), text) == 0 && ::fsync(fd.get()) == 0;
  // Closing can report a late write error, so its result counts too.
  const bool closed = fd.close() == 0;
  if (!ok || !closed || ::rename(tmp.c_str(), target.c_str()) != 0) ::unlink(tmp.c_str());
}

}  // namespace

bool cache_is_fresh(std::optional<Clock::time_point> modified, Clock::time_point now) {
  // A future time gives a negative age, which would pass the comparison below as fresh.
  if (!modified || *modified > now) return false;
  return now - *modified < kCacheFreshFor;
}

std::optional<CachedText> GoogleFontsClient::read_cache() const {
  const std::filesystem::path path = cache_file();
  // Non-blocking, so that a pipe or device under the cache file's name can
  // never stall the call; only a regular file is a copy.
  sys::UniqueFd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!f.valid()) return std::nullopt;
  struct stat st {};
  const bool have_stat = ::fstat(f.get(), &st) == 0;
  if (have_stat && !S_ISREG(st.st_mode)) return std::nullopt;
  auto text = read_capped(f.get(), kCatalogBodyLimit);
  if (!text || !utf8::is_valid(*text)) return std::nullopt;
  std::optional<Clock::time_point> modified;
  // Without a stat result the text is still usable, but its age is unknown and it counts as not
  // fresh.
  if (have_stat) modified = to_time_point(st.st_mtim);
  return CachedText{std::move(*text), cache_is_fresh(modified, Clock::now())};
}

std::optional<CachedCatalog> GoogleFontsClient::cached_catalog() const {
  auto copy = read_cache();
  if (!copy) return std::nullopt;
  auto entries = parse_catalog(copy->text);
  if (!entries) return std::nullopt;
  return CachedCatalog{std::move(*entries), !copy->fresh};
}

Result<CatalogAnswer> GoogleFontsClient::catalog(bool force_refresh) const {
  const std::optional<CachedText> copy = read_cache();
  // A fresh copy that does not parse falls through to the request.
  if (!force_refresh && copy && copy->fresh) {
    if (auto entries = parse_catalog(copy->text))
      return CatalogAnswer{std::move(*entries), CatalogSource::FreshCache, false};
  }

  // The agent lives only inside this lambda, so it is gone before parsing and writing start.
  std::expected<std::string, HttpFailure> body = [&] {
    HttpAgent agent(service);
    return agent.get_text(service.base_url + std::string(kCatalogPath), kCatalogBodyLimit);
  }();

  if (body) {
    auto entries = parse_catalog(*body);
    // The service did answer, so its parse error is returned even if an older copy would parse.
    if (!entries) return fail(entries.error());
    write_cache_file(data_dir, cache_file(), *body);
    return CatalogAnswer{std::move(*entries), CatalogSource::Service, false};
  }
  if (copy) {
    if (auto entries = parse_catalog(copy->text)) {
      return CatalogAnswer{std::move(*entries), CatalogSource::CacheAfterFailure, !copy->fresh};
    }
  }
  // Reports the failed exchange, not the reason the copy was of no use.
  return fail(network_err(body.error()));
}

}  // namespace lumvex::google_fonts

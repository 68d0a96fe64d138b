#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lumvex-core/error/core_error.h"
#include "lumvex-core/models/font.h"
#include "lumvex-core/scanner/discovery/discovery.h"
#include "lumvex-core/scanner/discovery/scan_types.h"
#include "lumvex-core/scanner/faces/face_reader.h"
#include "lumvex-core/util/paths.h"

namespace lumvex::scanner {

// Reads every face of one file; by default scanner::parse_font_file with the
// plan's FaceSystem.
using ParseFn = std::function<Result<std::vector<models::Font>>(const std::filesystem::path&, models::FontSource)>;

// One file to read, with the stamp taken before reading it.
struct ParseJob {
  std::filesystem::path path;
  models::FontSource source = models::FontSource::Local;
  FileStamp stamp;
};

// The memory the readers of one scan may hold at once (besides the records
// of the files they have finished): with each file held to its own limit
// (48 MiB), a folder of hostile files costs at most this plus one file's
// limit, however many workers read it; real fonts hold about 1 MiB each.
inline constexpr std::uint64_t kScanMemory = std::uint64_t{128} << 20;

// What the scan takes from the machine; tests replace them.
struct ScanOptions {
  ParseFn parse;                       // empty: scanner::parse_font_file
  std::optional<unsigned> processors;  // empty: the processors available to the process
  // The memory the default reader's workers share; empty: kScanMemory for
  // this scan.
  ScanMemory* memory = nullptr;
};

// The result of one scan: the files taken over from the previous cache, in
// discovery order, then the files read anew, in the order they were finished.
struct ScanOutput {
  std::vector<ScannedFile> scanned_files;
};

// What a rescan needs of a cached file to take it over unopened.
struct CachedStamp {
  FileStamp stamp;
  // The source of the file's faces; none when the reader found none.
  std::optional<models::FontSource> source;

  bool operator==(const CachedStamp&) const = default;
};

// Hashes keys of StampCache, looked up by string_view as well.
struct StampKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// The stamps of a file cache, keyed as it is: all a rescan compares, so
// that the cache's records need not be copied for it.
using StampCache = std::unordered_map<std::string, CachedStamp, StampKeyHash, std::equal_to<>>;

StampCache stamps_of(const FileCache& cache);

// The result of a scan against stamps: the files whose cached records still
// stand, by key, and the files read anew. The caller keeps the records.
struct ScanChanges {
  std::vector<std::string> unchanged;  // in discovery order
  std::vector<ScannedFile> read;       // in the order they were finished
};

// What one scan covers.
struct ScanPlan {
  std::vector<FontFolder> roots;                   // walked in this order
  std::vector<std::filesystem::path> extra_files;  // single files, found as Local
  std::vector<std::filesystem::path> google_dirs;  // files below these become GoogleFonts
  // Folders never walked, nor extra files below them taken (the activation
  // layer's own folder of links, whose files are found where they live).
  std::vector<std::filesystem::path> excluded_dirs;
  // The operating system's part: files below `system.fonts_dir` become
  // System, and the default reader is given it.
  FaceSystem system;

  // Every font file of the plan once, with its final source, in the order
  // the roots and then the extra files found them.
  std::vector<Candidate> discover() const;

  // Takes over each cached file (`previous` keyed by the path in the normal
  // form of paths::normalize, as the scan lists every file) whose stamp and
  // source are unchanged, without opening it; reads the rest in
  // parallel, the largest files first. Files without a stamp (gone, not a regular file) are left out.
  // Fails as a whole only when the parallel reading does. The first form
  // copies what it takes over; the second moves it out of the given cache.
  [[nodiscard]] Result<ScanOutput> scan(const FileCache& previous, const ScanOptions& options = {}) const;
  [[nodiscard]] Result<ScanOutput> scan(FileCache&& previous, const ScanOptions& options = {}) const;
  // The same comparison against stamps alone: files whose stamp and source
  // are unchanged are only named, the rest are read.
  [[nodiscard]] Result<ScanChanges> scan_changes(const StampCache& previous, const ScanOptions& options = {}) const;
};

namespace detail {
// A discovered file before it becomes a Candidate: its path in normal form,
// its final source, the stamp it had when discovery looked at it, and what
// the caller's check said of it.
struct FoundFile {
  std::string path;
  models::FontSource source = models::FontSource::Local;
  FileStamp stamp;
  bool unchanged = false;
};
// Whether a found file is unchanged since an earlier scan; called on
// discovery's workers, on several files at once.
using UnchangedFn = std::function<bool(const FoundFile&)>;
// The folders are listed on the calling thread; the files listed are
// stamped, tagged with their final source and checked with `unchanged`
// (when given) meanwhile, a batch at a time, on up to `processors` threads
// (empty: the processors available). Answers them in discovery order.
std::vector<FoundFile> discover(const ScanPlan& plan, std::optional<unsigned> processors = {},
                                const UnchangedFn& unchanged = {});
}  // namespace detail

// Discovery hands the files it listed to its workers this many at a time.
inline constexpr std::size_t kStampChunk = 64;
// The files one stamping worker takes on at least, so that a few files are
// not spread over threads that cost more to start than the stats they make.
inline constexpr std::size_t kStampFilesPerWorker = 256;

// The threads (the calling one included) that stamp `files` files: one per
// kStampFilesPerWorker of them begun, at least one, at most `processors` (4
// when unknown).
unsigned stamp_worker_count(std::size_t files, std::optional<unsigned> processors);

// Calls fn(begin, end) on consecutive ranges of at most `chunk` (at least 1)
// indexes that together cover [0, n) once, on `workers` threads: the calling
// thread and workers - 1 started ones, each taking the next range until none
// is left. A thread that cannot be started leaves its share to the others.
// When fn throws, no new range is begun, every thread is joined and the
// first exception is rethrown.
void for_each_chunk(std::size_t n, std::size_t chunk, unsigned workers,
                    const std::function<void(std::size_t begin, std::size_t end)>& fn);

// Reads the jobs on min(jobs, processors) worker threads (4 processors when
// the number is unknown) and answers one ScannedFile per job, in the order
// the workers finished them; a file the reader rejects gets no faces. When a
// worker cannot be started or a read throws, every worker is still joined and
// the whole call fails. Without `options.parse` each file is read with
// parse_font_file and `system`.
[[nodiscard]] Result<std::vector<ScannedFile>> parse_parallel(std::vector<ParseJob> jobs,
                                                              const ScanOptions& options = {},
                                                              const FaceSystem& system = {});

// The number of worker threads for `jobs` files.
unsigned worker_count(std::size_t jobs, std::optional<unsigned> processors);

// The processors this process may run on; nothing when that cannot be told.
std::optional<unsigned> available_processors();

// Nanoseconds since the epoch of a modification time: 0 before the epoch,
// the largest value for times too far ahead to hold.
std::int64_t modified_ns_from(std::int64_t seconds, std::int64_t nanoseconds);

}  // namespace lumvex::scanner

/*
 * Checks the scan's pieces one by one and then together: turning times into stamps, splitting work
 * over threads, reading in parallel, and taking over files whose stamp and source have not
 * changed. The scans run on real files in a temporary folder, mostly with a fake reader that
 * records its calls, so a test can tell a file taken over from one read again. Most follow one
 * pattern: a cold scan fills a cache, files or the plan change, the record of calls is cleared,
 * and a second scan is compared with what should have been read. Files read arrive in the order
 * the workers finish, so those are compared as sets or looked up by path, while files taken over
 * are compared in order.
 */
#include "lumvex-core/scanner/discovery/scan.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "lumvex-core/util/testing/temp_dir.h"

namespace lumvex::scanner {
namespace {

namespace fs = std::filesystem;
using lumvex::testkit::TempDir;
using models::Font;
using models::FontSource;

// The value that times too large for 64-bit nanoseconds are clamped to.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(ModifiedNs, ConvertsSecondsAndNanosecondsAndClampsBothEnds) {
  struct Case {
    std::int64_t seconds;
    std::int64_t nanos;
    std::int64_t expected;
  };
  // A 64-bit count ends at 9'223'372'036'854'775'807 ns, so second 9'223'372'036 fits only in
  // part: its product with 1e9 still fits, but adding 854'775'808 ns would overflow. One second
  // more overflows in the multiplication already, so the rows test both steps.
  const std::vector<Case> cases = {
      {0, 0, 0},
      {0, 7, 7},
      {1, 5, 1'000'000'005},
      {1'700'000'000, 123'456'789, 1'700'000'000'123'456'789},
      {-1, 500'000'000, 0},  // half a second before the epoch
      {-86'400, 0, 0},
      {9'223'372'036, 854'775'807, kMax},  // exactly the largest value
      {9'223'372'036, 854'775'808, kMax},  // one past it
      {9'223'372'037, 0, kMax},
      {kMax, 999'999'999, kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(modified_ns_from(c.seconds, c.nanos), c.expected) << c.seconds << "s " << c.nanos << "ns";
  }
}

TEST(FileStampOf, ReadsSizeAndTimeThroughLinks) {
  TempDir t;
  const fs::path f = t.write("a.ttf", "12345");
  testkit::set_mtime(f, 2, 500);
  // 2 s and 500 ns make 2'000'000'500 ns, and "12345" is 5 bytes long.
  EXPECT_EQ(FileStamp::of(f), (FileStamp{2'000'000'500, 5}));
  // A link has a size and time of its own; getting the target's values shows that the link was
  // followed.
  const fs::path link = t.link("alias.ttf", f);
  EXPECT_EQ(FileStamp::of(link), (FileStamp{2'000'000'500, 5}));

  // A time before the epoch becomes 0, but the file still has a stamp with its true size.
  testkit::set_mtime(f, -1000, 0);
  EXPECT_EQ(FileStamp::of(f), (FileStamp{0, 5}));

  EXPECT_EQ(FileStamp::of(t / "missing.ttf"), std::nullopt);
  // The part before a NUL byte is a file, but the path as given names none.
  EXPECT_EQ(FileStamp::of(fs::path(f.native() + std::string("\0/b.ttf", 7))), std::nullopt);
  // A link whose target is missing counts as a missing file, because the stamp is that of the
  // target.
  EXPECT_EQ(FileStamp::of(t.link("broken.ttf", t / "missing.ttf")), std::nullopt);

  // Any kind of file has a stamp; the scan itself lists regular files only.
  EXPECT_TRUE(FileStamp::of(t.fifo("pipe.ttf")).has_value());
}

TEST(FileStampOf, SaturatesTimesTooFarAhead) {
  TempDir t;
  const fs::path f = t.write("future.ttf");
  // 10^10 seconds are 10^19 ns, above the limit of about 9.22 * 10^18.
  const long long seconds = 10'000'000'000LL;  // the year 2286
  testkit::set_mtime(f, seconds, 0);
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  // The time is read back first, since a file system may store a different one, and the check
  // below would then test something else.
  if (st.st_mtim.tv_sec != seconds) GTEST_SKIP() << "this file system cannot hold the time";
  EXPECT_EQ(FileStamp::of(f)->modified_ns, kMax);
}

// A face reader that needs no font: one face named after the file, a
// rejection for names containing "bad", and a record of every call.
struct FakeReader {
  // Workers call the reader at the same time, so additions to calls are made under this lock.
  std::mutex lock;
  std::vector<std::pair<fs::path, FontSource>> calls;

  ParseFn fn() {
    // The returned function holds a pointer to this reader, which must therefore outlive the
    // options it is put in and stay where it is.
    return [this](const fs::path& path, FontSource source) -> Result<std::vector<Font>> {
      {
        const std::lock_guard hold(lock);
        calls.emplace_back(path, source);
      }
      // Looks at the file name alone, so a temporary folder that happens to have "bad" in its path
      // rejects nothing.
      if (path.filename().native().find("bad") != std::string::npos) {
        return fail(CoreError::font_parse(path, "Unsupported or corrupt font file"));
      }
      Font f;
      f.path = path;
      f.family = path.stem().native();
      // A rescan compares the source of a cached file's first face with the newly found one, so
      // the fake face has to carry it.
      f.source = source;
      return std::vector<Font>{f};
    };
  }
  // A set hides repeated reads of one path; tests that care about those check count() as well.
  std::set<fs::path> called_paths() {
    const std::lock_guard hold(lock);
    std::set<fs::path> out;
    for (const auto& c : calls) out.insert(c.first);
    return out;
  }
  std::size_t count() {
    const std::lock_guard hold(lock);
    return calls.size();
  }
  void clear() {
    const std::lock_guard hold(lock);
    calls.clear();
  }
};

// Turns one scan's output into the next scan's cache. The keys are the paths as the scan reported
// them, which is the form the next scan looks them up by.
FileCache cache_of(const ScanOutput& out) {
  FileCache cache;
  for (const ScannedFile& f : out.scanned_files) cache.emplace(f.path, f);
  return cache;
}

std::vector<fs::path> paths_of(const ScanOutput& out) {
  std::vector<fs::path> v;
  for (const ScannedFile& f : out.scanned_files) v.push_back(f.path);
  return v;
}

class ScanTest : public ::testing::Test {
 protected:
  ScanTest() {
    a = t.write("fonts/a.ttf", "aaaa");
    b = t.write("fonts/sub/b.otf", "bb");
    c = t.write("fonts/c.woff", "c");
    bad = t.write("fonts/bad.ttf", "not a font");
    // All files share one fixed time, so a test can change the time by a single nanosecond, or the
    // size alone, and know which of the two caused a new read.
    for (const fs::path& p : {a, b, c, bad}) testkit::set_mtime(p, 1'600'000'000, 42);
    plan.roots = {{t / "fonts", FontSource::Local}};
    options.parse = reader.fn();
    options.processors = 4;
  }

  // A failed scan is reported here and answered with an empty output, so the calling test goes on
  // to its own checks without touching a missing value.
  ScanOutput scan(const FileCache& cache) {
    auto out = plan.scan(cache, options);
    EXPECT_TRUE(out.has_value()) << (out ? "" : out.error().display());
    return out ? std::move(*out) : ScanOutput{};
  }

  TempDir t;
  fs::path a, b, c, bad;
  ScanPlan plan;
  FakeReader reader;
  ScanOptions options;
};

TEST_F(ScanTest, ReadsOnlyNewOrChangedFilesAndKeepsTakenOverFilesFirst) {
  const ScanOutput cold = scan({});
  EXPECT_EQ(reader.called_paths(), (std::set<fs::path>{a, b, c, bad}));
  EXPECT_EQ(reader.count(), 4u);
  ASSERT_EQ(cold.scanned_files.size(), 4u);
  for (const ScannedFile& f : cold.scanned_files) {
    EXPECT_EQ(f.stamp, FileStamp::of(f.path));
    if (f.path == bad) {
      // The rejected file stays in the output with its stamp and no faces; that record is what
      // spares it a second attempt in the next scan.
      EXPECT_TRUE(f.fonts.empty());
    } else {
      ASSERT_EQ(f.fonts.size(), 1u);
      EXPECT_EQ(f.fonts[0].family, f.path.stem().native());
    }
  }

  // Nothing changed: nothing is read, and the rejected file is not tried again.
  reader.clear();
  const FileCache cache = cache_of(cold);
  const ScanOutput warm = scan(cache);
  EXPECT_EQ(reader.count(), 0u);
  std::vector<fs::path> discovered;
  for (const Candidate& cand : plan.discover()) discovered.push_back(cand.path);
  // With nothing to read, the output consists of files taken over, so its order must be exactly
  // that of discovery.
  EXPECT_EQ(paths_of(warm), discovered);
  EXPECT_EQ(cache_of(warm), cache);

  // A new time (also on the rejected file) or a new size: read again, after
  // every file taken over.
  testkit::set_mtime(bad, 1'600'000'000, 43);
  {
    std::ofstream grow(b, std::ios::app);
    grow << "more";
  }
  // Appending changed the time too; setting it back leaves the size, now 6 bytes instead of 2, as
  // the sole difference.
  testkit::set_mtime(b, 1'600'000'000, 42);
  const fs::path d = t.write("fonts/d.ttf");
  reader.clear();
  const ScanOutput third = scan(cache);
  EXPECT_EQ(reader.called_paths(), (std::set<fs::path>{b, bad, d}));
  ASSERT_EQ(third.scanned_files.size(), 5u);
  // Of the five files, a.ttf and c.woff are unchanged and must come before the three read again.
  // Their order between themselves is left open here.
  std::set<fs::path> first_two = {third.scanned_files[0].path, third.scanned_files[1].path};
  EXPECT_EQ(first_two, (std::set<fs::path>{a, c}));
  for (const ScannedFile& f : third.scanned_files) EXPECT_EQ(f.stamp, FileStamp::of(f.path)) << f.path;
}

TEST_F(ScanTest, ReadsAFileAgainWhenItsSourceChanged) {
  const FileCache cache = cache_of(scan({}));
  reader.clear();
  // The stamp of b.otf stays the same, but its folder now makes it GoogleFonts while the cached
  // face says Local.
  plan.google_dirs = {t / "fonts/sub"};
  const ScanOutput out = scan(cache);
  // The calls can be looked at without the lock, because the scan has joined its workers before it
  // returns.
  ASSERT_EQ(reader.calls.size(), 1u);
  EXPECT_EQ(reader.calls[0], (std::pair<fs::path, FontSource>{b, FontSource::GoogleFonts}));
  // Files read anew follow those taken over, so the one file read is the last.
  ASSERT_EQ(out.scanned_files.back().path, b);
  EXPECT_EQ(out.scanned_files.back().fonts.at(0).source, FontSource::GoogleFonts);

  // A rejected file has no face to carry a source: it stays taken over.
  plan.google_dirs = {t / "fonts"};
  reader.clear();
  scan(cache_of(out));
  // All four files are now GoogleFonts. b.otf was cached as such in the scan before, and bad.ttf
  // has no face to compare, which leaves the two cached as Local.
  EXPECT_EQ(reader.called_paths(), (std::set<fs::path>{a, c}));
}

// Against stamps alone a scan takes over and reads the same files as against
// the whole cache; it only names what it takes over.
TEST_F(ScanTest, AgainstStampsItNamesWhatItTakesOverAndReadsTheSameFiles) {
  const FileCache cache = cache_of(scan({}));
  // Runs both kinds of scan on the present state of the folder. The rounds share the cache taken
  // at the start, so changes made between them add up.
  auto compare = [&](const char* what) {
    SCOPED_TRACE(what);
    reader.clear();
    const ScanOutput whole = scan(cache);
    const std::set<fs::path> read_whole = reader.called_paths();
    reader.clear();
    auto changes = plan.scan_changes(stamps_of(cache), options);
    ASSERT_TRUE(changes.has_value());
    EXPECT_EQ(reader.called_paths(), read_whole);
    std::vector<fs::path> taken_over;  // the whole scan lists them first, in discovery order
    // The names must match the front of the whole scan's output one by one; at() throws if there
    // are more names than files.
    for (std::size_t i = 0; i < changes->unchanged.size(); ++i) taken_over.push_back(whole.scanned_files.at(i).path);
    EXPECT_EQ(std::vector<fs::path>(changes->unchanged.begin(), changes->unchanged.end()), taken_over);
    std::set<fs::path> read;
    for (const ScannedFile& f : changes->read) {
      read.insert(f.path);
      // The two scans may finish their files in different orders, so the counterpart is found by
      // path.
      EXPECT_EQ(f, *std::ranges::find(whole.scanned_files, f.path, &ScannedFile::path)) << f.path;
    }
    EXPECT_EQ(read, read_whole);
    EXPECT_EQ(changes->unchanged.size() + changes->read.size(), whole.scanned_files.size());
  };
  compare("nothing changed");
  testkit::set_mtime(bad, 1'600'000'000, 43);
  {
    std::ofstream grow(b, std::ios::app);
    grow << "more";
  }
  testkit::set_mtime(b, 1'600'000'000, 42);
  t.write("fonts/d.ttf");
  compare("new time, new size, new file");
  plan.google_dirs = {t / "fonts"};
  compare("new source (the rejected file has none to change)");
}

TEST_F(ScanTest, LeavesOutFilesThatAreGoneOrNotRegularAndNeverOpensThem) {
  FileCache cache = cache_of(scan({}));
  // A cached path outside the plan. The scan goes through the files discovered and looks them up
  // in the cache, so such an entry does not reach the output.
  ScannedFile stale{t / "elsewhere/old.ttf", {}, FileStamp{1, 1}};
  cache.emplace(stale.path, stale);
  fs::remove(c);
  t.link("fonts/broken.ttf", t / "nothing.ttf");
  // Opening a FIFO to read normally blocks until something opens it for writing, so a scan that
  // tried it could hang. It is offered twice, by the walk and as an extra file.
  const fs::path pipe = t.fifo("fonts/pipe.ttf");
  plan.extra_files = {pipe, t / "fonts/missing.ttf"};
  reader.clear();

  const ScanOutput out = scan(cache);
  EXPECT_EQ(reader.count(), 0u);
  const auto got = paths_of(out);
  EXPECT_EQ(std::set<fs::path>(got.begin(), got.end()), (std::set<fs::path>{a, b, bad}));
}

TEST_F(ScanTest, TakesTheStampBeforeReading) {
  // Makes the file grow while it is being read, as another program might.
  options.parse = [](const fs::path& path, FontSource) -> Result<std::vector<Font>> {
    std::ofstream grow(path, std::ios::app);
    grow << "written while reading";
    return std::vector<Font>{};
  };
  const ScanOutput out = scan({});
  ASSERT_EQ(out.scanned_files.size(), 4u);
  for (const ScannedFile& f : out.scanned_files) {
    // The older stamp differs from the file's present one, so the next scan reads the file again.
    // A stamp taken after the read would match and hide the change.
    EXPECT_LT(f.stamp.size, FileStamp::of(f.path)->size) << f.path;
  }
}

TEST_F(ScanTest, AHandedOverCacheGivesTheSameOutputAndACopiedOneStaysIntact) {
  const FileCache cache = cache_of(scan({}));
  reader.clear();
  const FileCache before = cache;
  const ScanOutput copied = scan(cache);
  // A cache passed as const is copied from, so its records must still be whole afterwards.
  EXPECT_EQ(cache, before);

  FileCache handed = cache;
  // A second spelling of a cached path is still one file.
  plan.extra_files = {fs::path(t.path().native() + "//fonts/a.ttf")};
  // This form moves records out of the cache. Were a.ttf listed twice, its second lookup would
  // meet a record already moved from.
  auto moved = plan.scan(std::move(handed), options);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->scanned_files, copied.scanned_files);
  // The count was cleared before both warm scans, so neither of them read a file.
  EXPECT_EQ(reader.count(), 0u);
}

TEST_F(ScanTest, FailsAsAWholeWhenTheReaderThrows) {
  options.parse = [](const fs::path& path, FontSource) -> Result<std::vector<Font>> {
    if (path.filename() == "c.woff") throw std::runtime_error("boom");
    return std::vector<Font>{};
  };
  const auto out = plan.scan(FileCache{}, options);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().kind(), CoreError::Kind::FontParse);
  // The worker takes the path from the job it was on, which is still in place because the path is
  // moved out only after the reader returns.
  EXPECT_EQ(out.error().path(), c);
  EXPECT_NE(out.error().display().find("boom"), std::string::npos) << out.error().display();
}

// Discovery stamps and compares files on several threads: whatever the
// split, every file is reported exactly once, as unchanged or read, and the
// unchanged ones in discovery order, as on one thread.
TEST(ScanChangesInParallel, ReportsEveryFileOnceWhateverTheSplit) {
  // The sizes lie around the borders of a batch of 64. The last is 3 * 256 + 64 + 1 = 833 files,
  // for which stamp_worker_count gives (833 + 255) / 256 = 4 threads, as many as the options
  // allow.
  const std::vector<std::size_t> sizes = {
      0, 1, kStampChunk - 1, kStampChunk, kStampChunk + 1, 3 * kStampFilesPerWorker + kStampChunk + 1};
  for (const std::size_t n : sizes) {
    SCOPED_TRACE(std::to_string(n) + " walked files");
    TempDir t;
    std::vector<fs::path> walked;
    for (std::size_t i = 0; i < n; ++i) {
      walked.push_back(t.write("fonts/" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".ttf", "x"));
      testkit::set_mtime(walked.back(), 1'600'000'000, 42);
    }
    ScanPlan plan;
    plan.roots = {{t / "fonts", FontSource::Local}};
    // Extra files: two outside the roots, one of them gone before the
    // rescan, and every walked file named again.
    const fs::path extra = t.write("outside/e.ttf", "e");
    const fs::path extra_gone = t.write("outside/gone.ttf", "g");
    plan.extra_files = {extra, extra_gone};
    plan.extra_files.insert(plan.extra_files.end(), walked.begin(), walked.end());
    FakeReader reader;
    ScanOptions options{reader.fn(), 4};
    auto cold = plan.scan(FileCache{}, options);
    ASSERT_TRUE(cold.has_value());
    // The walked files are named again as extra files, yet add nothing: only the two outside the
    // root come on top of n.
    ASSERT_EQ(cold->scanned_files.size(), n + 2);
    const StampCache stamps = stamps_of(cache_of(*cold));

    std::set<fs::path> expect_unchanged = {extra}, expect_read;
    for (std::size_t i = 0; i < n; ++i) {
      // Removal is tested first, so an index that meets both conditions, such as 38 (38 % 11 = 5,
      // 38 % 7 = 3), is removed and expected in neither set.
      if (i % 11 == 5) {
        fs::remove(walked[i]);
      } else if (i % 7 == 3) {
        // The content grows from 1 byte to 7, so the stamp differs whatever the clock says.
        testkit::write_file(walked[i], "changed");
        expect_read.insert(walked[i]);
      } else {
        expect_unchanged.insert(walked[i]);
      }
    }
    fs::remove(extra_gone);
    expect_read.insert(t.write("fonts/new.ttf"));

    reader.clear();
    auto changes = plan.scan_changes(stamps, options);
    ASSERT_TRUE(changes.has_value());
    // A multiset keeps duplicates, so a file reported twice makes the comparison fail where a set
    // would hide it.
    const std::multiset<fs::path> unchanged(changes->unchanged.begin(), changes->unchanged.end());
    EXPECT_EQ(unchanged, std::multiset<fs::path>(expect_unchanged.begin(), expect_unchanged.end()));
    std::multiset<fs::path> read;
    for (const ScannedFile& f : changes->read) {
      read.insert(f.path);
      EXPECT_EQ(f.stamp, FileStamp::of(f.path)) << f.path;
    }
    EXPECT_EQ(read, std::multiset<fs::path>(expect_read.begin(), expect_read.end()));
    EXPECT_EQ(reader.called_paths(), expect_read);

    // One processor gives the serial result that the parallel order is held against.
    options.processors = 1;
    auto serial = plan.scan_changes(stamps, options);
    ASSERT_TRUE(serial.has_value());
    EXPECT_EQ(serial->unchanged, changes->unchanged);
    std::vector<std::string> discovered;
    for (const Candidate& c : plan.discover()) {
      // Leaves the changed and new files out of the discovery order, so that what remains can be
      // compared position by position.
      if (expect_unchanged.contains(c.path)) discovered.push_back(c.path.native());
    }
    EXPECT_EQ(changes->unchanged, discovered);
  }
}

TEST(ForEachChunk, CoversEveryIndexOnceInRangesOfAtMostOneChunk) {
  constexpr std::size_t kChunk = 8;
  // The last size is 50 * 8 + 3 = 403, which makes 51 ranges with 3 indexes in the last one. Size
  // 0 must make no call at all.
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, kChunk - 1, kChunk, kChunk + 1, 50 * kChunk + 3}) {
    for (const unsigned workers : {1u, 3u, 16u}) {
      SCOPED_TRACE(std::to_string(n) + " indexes, " + std::to_string(workers) + " workers");
      std::vector<std::atomic<int>> seen(n);
      std::mutex lock;
      std::set<std::thread::id> threads;
      std::vector<std::pair<std::size_t, std::size_t>> ranges;
      for_each_chunk(n, kChunk, workers, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) seen[i].fetch_add(1);
        const std::lock_guard hold(lock);
        threads.insert(std::this_thread::get_id());
        ranges.emplace_back(begin, end);
      });
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(seen[i].load(), 1) << i;
      // Ranges are noted in whatever order the threads get the lock; sorted by their start, they
      // must join without gap or overlap from 0 to n.
      std::ranges::sort(ranges);
      std::size_t next = 0;
      for (const auto& [begin, end] : ranges) {
        EXPECT_EQ(begin, next);
        EXPECT_GT(end, begin);
        EXPECT_LE(end - begin, kChunk);
        next = end;
      }
      EXPECT_EQ(next, n);
      // This is an upper bound only: a quick thread may take ranges that others would have taken,
      // and small sizes start fewer threads.
      EXPECT_LE(threads.size(), workers);
    }
  }
}

TEST(ForEachChunk, AThrowingRangeEndsTheCallAfterEveryThreadHasStopped) {
  // So many ranges of one index each that an early stop clearly differs from running to the end.
  constexpr std::size_t kRanges = 1'000'000;
  std::atomic<int> running{0};
  std::atomic<std::size_t> calls{0};
  auto run = [&] {
    for_each_chunk(kRanges, 1, 8, [&](std::size_t begin, std::size_t) {
      running.fetch_add(1);
      calls.fetch_add(1);
      // Counted down before the throw, so the throwing call does not itself leave the counter
      // above zero.
      running.fetch_sub(1);
      if (begin == 10) throw std::runtime_error("boom");
    });
  };
  EXPECT_THROW(run(), std::runtime_error);
  EXPECT_EQ(running.load(), 0);          // every thread had stopped
  // Other threads may begin more ranges until they see the failure, so the check allows a wide
  // margin instead of an exact count.
  EXPECT_LT(calls.load(), kRanges / 2);  // and none went on to the end
}

TEST(StampWorkerCount, OnePerShareOfFilesWithinTheProcessors) {
  struct Case {
    std::size_t files;
    std::optional<unsigned> processors;
    unsigned expected;
  };
  // The share is 256 files, rounded up: 256 files need (256 + 255) / 256 = 1 thread and 257 need
  // 2. A hundred shares are cut down to the processors, or to 4 when their number is unknown, and
  // no files still give 1.
  const std::vector<Case> cases = {
      {0, 8, 1},
      {1, 8, 1},
      {kStampFilesPerWorker, 8, 1},
      {kStampFilesPerWorker + 1, 8, 2},
      {100 * kStampFilesPerWorker, 8, 8},
      {100 * kStampFilesPerWorker, std::nullopt, 4},
      {100 * kStampFilesPerWorker, 1u, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stamp_worker_count(c.files, c.processors), c.expected) << c.files << " files";
  }
}

TEST(WorkerCount, IsTheSmallerOfJobsAndProcessorsWithFourForUnknown) {
  struct Case {
    std::size_t jobs;
    std::optional<unsigned> processors;
    unsigned expected;
  };
  // No jobs give no workers, unlike stamping, where the calling thread counts as one. A processor
  // count of 0 is treated like an unknown one, so 10 jobs then get 4.
  const std::vector<Case> cases = {
      {0, 8, 0}, {3, 8, 3}, {300, 8, 8}, {5, std::nullopt, 4}, {2, std::nullopt, 2}, {10, 0u, 4}, {10, 1u, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(worker_count(c.jobs, c.processors), c.expected) << c.jobs << " jobs";
  }
}

// The paths need not exist, as the readers used with these jobs do not open them. Stamps differ
// from job to job, job 3 having time 3 and size 30, so results mixed up between workers would
// show.
std::vector<ParseJob> make_jobs(std::size_t n) {
  std::vector<ParseJob> jobs;
  for (std::size_t i = 0; i < n; ++i) {
    jobs.push_back(ParseJob{"/fonts/" + std::to_string(i) + ".ttf", i % 2 ? FontSource::Local : FontSource::System,
                            FileStamp{static_cast<std::int64_t>(i), i * 10}});
  }
  return jobs;
}

TEST(ParseParallel, ReadsEveryJobExactlyOnceWithItsStampAndSource) {
  FakeReader reader;
  ScanOptions options{reader.fn(), 8};
  const auto jobs = make_jobs(300);
  // The jobs are passed as a copy, since the call takes its own list apart; the original stays for
  // the comparison below.
  const auto result = parse_parallel(jobs, options);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(reader.count(), 300u);
  ASSERT_EQ(result->size(), 300u);

  std::map<fs::path, const ScannedFile*> by_path;
  // The insertion fails for a path already there, which catches a job answered twice.
  for (const ScannedFile& f : *result) EXPECT_TRUE(by_path.emplace(f.path, &f).second) << f.path;
  for (const ParseJob& job : jobs) {
    ASSERT_TRUE(by_path.contains(job.path)) << job.path;
    const ScannedFile& f = *by_path[job.path];
    EXPECT_EQ(f.stamp, job.stamp);
    ASSERT_EQ(f.fonts.size(), 1u);
    EXPECT_EQ(f.fonts[0].source, job.source);
  }

  reader.clear();
  // An empty list is a success with an empty result, and the reader is not called.
  const auto none = parse_parallel({}, options);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(reader.count(), 0u);
}

// Counts readers running at once; `gate` readers wait for one another.
struct Concurrency {
  std::mutex lock;
  std::condition_variable cv;
  int running = 0;
  int peak = 0;
  int arrived = 0;
  // How many of the first readers are held back until that many have arrived; 0 holds none.
  int gate = 0;
  bool gate_timed_out = false;

  ParseFn fn() {
    return [this](const fs::path&, FontSource) -> Result<std::vector<Font>> {
      std::unique_lock hold(lock);
      ++running;
      peak = std::max(peak, running);
      // The first readers wait here together, so peak reaches the gate when enough workers run at
      // once. With fewer workers the wait runs out and gate_timed_out is set. Waiting releases the
      // lock, which lets the others in.
      if (arrived < gate) {
        ++arrived;
        cv.notify_all();
        // A guard against a hang, not a speed goal: the gate opens as soon as
        // every expected reader has arrived.
        if (!cv.wait_for(hold, std::chrono::seconds(20), [this] { return arrived >= gate; })) {
          gate_timed_out = true;
        }
      } else {
        // Later readers sleep without the lock, so they can overlap and a worker too many could
        // raise the peak.
        hold.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        hold.lock();
      }
      --running;
      return std::vector<Font>{};
    };
  }
};

TEST(ParseParallel, RunsOneWorkerPerProcessorButNoMoreThanJobs) {
  {
    // Three jobs on eight processors: all three are read at the same time.
    Concurrency seen;
    seen.gate = 3;
    ASSERT_TRUE(parse_parallel(make_jobs(3), ScanOptions{seen.fn(), 8}).has_value());
    EXPECT_FALSE(seen.gate_timed_out);
    EXPECT_EQ(seen.peak, 3);
  }
  {
    // Forty jobs on three processors: never more than three at once.
    Concurrency seen;
    seen.gate = 3;
    ASSERT_TRUE(parse_parallel(make_jobs(40), ScanOptions{seen.fn(), 3}).has_value());
    EXPECT_FALSE(seen.gate_timed_out);
    // The gate proves that three readers ran together; the other 37 jobs give a fourth the chance
    // to show up.
    EXPECT_EQ(seen.peak, 3);
  }
}

TEST(ParseParallel, AThrowingReaderFailsTheCallAfterEveryWorkerEnded) {
  std::atomic<int> running{0};
  ScanOptions options;
  options.processors = 8;
  options.parse = [&](const fs::path& path, FontSource) -> Result<std::vector<Font>> {
    ++running;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    // Counted down before the throw, so a value above zero after the call would mean a worker
    // still reading.
    --running;
    if (path == "/fonts/17.ttf") throw std::bad_alloc();
    return std::vector<Font>{};
  };
  const auto result = parse_parallel(make_jobs(200), options);
  // Checked right after the call, which must have joined its workers even though it failed.
  EXPECT_EQ(running.load(), 0);
  ASSERT_FALSE(result.has_value());
  // One job throws, so the error kept has to name that job's file, whichever worker had it.
  EXPECT_EQ(result.error().path(), fs::path("/fonts/17.ttf"));
}

}  // namespace
}  // namespace lumvex::scanner

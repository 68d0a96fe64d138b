/*
 * Runs the report writer on real temporary folders and checks the result together with what is
 * left on disk. The folder listing matters in each test, since it would reveal a temporary file
 * left behind. Failures that a disk does not give on demand come from replacing single members of
 * FileCalls while the others stay real.
 */
#include "vaq-engine/analytics/report_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "lumvex-core/util/testing/temp_dir.h"

namespace lumvex::analytics {
namespace {

using lumvex::testkit::read_file;
using lumvex::testkit::TempDir;
namespace fs = std::filesystem;

// Sorted because directory_iterator promises no order. Hidden names are listed too, so a leftover
// ".lumvex-report-" file would show.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().native());
  std::sort(names.begin(), names.end());
  return names;
}

// A success gives "(written)", which equals none of the expected texts, so an unexpected success
// fails the comparison without reading an error that is not there.
std::string failure_text(const Result<void>& r) {
  if (r) return "(written)";
  EXPECT_EQ(r.error().kind(), CoreError::Kind::Io);
  return r.error().io_error().message;
}

TEST(ReportFile, CreatesAMissingFileAndLeavesNothingElse) {
  TempDir dir("vaq-report");
  const fs::path path = dir / "fonts.csv";
  ASSERT_TRUE(write_report_file(path, "Family\n\"A\"\n").has_value());
  EXPECT_EQ(read_file(path), "Family\n\"A\"\n");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"fonts.csv"});

  // The path is used as given: no extension added.
  ASSERT_TRUE(write_report_file(dir / "report", "x").has_value());
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"fonts.csv", "report"}));
}

TEST(ReportFile, ReplacesAnExistingFileKeepingItsPermissions) {
  TempDir dir("vaq-report");
  // Longer than the new text, so that old bytes would remain visible if the file were overwritten
  // in place.
  const fs::path path = dir.write("fonts.csv", "an older and much longer report than the new one\n");
  // A new file opened with 0666 gets 0644 under the common umask 022, so finding 0600 afterwards
  // shows that the bits were carried over.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(write_report_file(path, "new\n").has_value());
  EXPECT_EQ(read_file(path), "new\n");
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"fonts.csv"});
}

// The path passes the checks, as lstat reports ENOENT just as for a new file; the failure comes
// from opening the temporary file in the absent folder.
TEST(ReportFile, AMissingFolderIsTheSystemsFailureAndNothingIsCreated) {
  TempDir dir("vaq-report");
  const auto r = write_report_file(dir / "no-such-folder" / "fonts.csv", "x");
  EXPECT_EQ(failure_text(r), "No such file or directory (os error 2)");
  EXPECT_TRUE(listing(dir.path()).empty());
}

TEST(ReportFile, RefusesPathsThatAreNotARegularFileToReplace) {
  TempDir dir("vaq-report");
  const fs::path folder = dir / "sub";
  fs::create_directory(folder);
  const fs::path target = dir.write("target.csv", "target\n");
  const fs::path link = dir / "link.csv";
  fs::create_symlink(target, link);
  const fs::path folder_link = dir / "folder-link";
  fs::create_directory_symlink(folder, folder_link);
  const fs::path pipe = dir / "pipe.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::vector<std::string> before = listing(dir.path());

  const auto q = [](const fs::path& p) { return quote_path(p.native()); };
  struct Case {
    fs::path path;
    std::string text;
  };
  // The form of a path is judged before the disk is looked at, so "new" with a trailing separator
  // is a folder although none exists. folder_link leads to a folder, but lstat sees the link
  // itself, hence the other text.
  const std::vector<Case> cases{
      {"fonts.csv", "The chosen path is not absolute: \"fonts.csv\""},
      {"", "The chosen path is not absolute: \"\""},
      {"./sub/fonts.csv", "The chosen path is not absolute: \"./sub/fonts.csv\""},
      {folder, "The chosen path is a folder: " + q(folder)},
      {dir / "new" / "", "The chosen path is a folder: " + q(dir / "new" / "")},
      {folder / ".", "The chosen path is a folder: " + q(folder / ".")},
      {folder / "..", "The chosen path is a folder: " + q(folder / "..")},
      {"/", "The chosen path is a folder: \"/\""},
      {link, "The chosen path is not a regular file: " + q(link)},
      {folder_link, "The chosen path is not a regular file: " + q(folder_link)},
      {pipe, "The chosen path is not a regular file: " + q(pipe)},
      {"/dev/null", "The chosen path is not a regular file: \"/dev/null\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.native());
    EXPECT_EQ(failure_text(write_report_file(c.path, "report\n")), c.text);
  }
  // Refusals come before the temporary file is made, so the listing must equal the one taken
  // earlier.
  EXPECT_EQ(listing(dir.path()), before);
  EXPECT_TRUE(listing(folder).empty());
  EXPECT_EQ(read_file(target), "target\n");
  EXPECT_TRUE(fs::is_symlink(link));
  // The relative path would have landed in the working directory.
  EXPECT_FALSE(fs::exists("fonts.csv"));
}

TEST(ReportFile, AFailingStepLeavesTheExistingFileByteIdentical) {
  const std::string old_report = "Family,Style,Weight,Variable,License\n\"Old\",\"Regular\",400,false,\"\"\n";
  struct Case {
    const char* label;
    // Changes the real calls into failing ones.
    void (*inject)(FileCalls& calls);
    std::string text;
  };
  const std::vector<Case> cases{
      {"the disk fills after a first short write",
       [](FileCalls& c) {
         // real keeps a copy of the genuine call. The first call writes 5 of the 65536 bytes, and
         // the writer's next call for the rest fails. The counter lives on in calls, so the second
         // report in the loop below fails at its first write.
         c.write = [real = c.write, calls = 0](int fd, const void* data, std::size_t size) mutable -> ssize_t {
           if (++calls == 1) return real(fd, data, std::min<std::size_t>(size, 5));
           errno = ENOSPC;
           return -1;
         };
       },
       "No space left on device (os error 28)"},
      {"a write that makes no progress",
       [](FileCalls& c) { c.write = [](int, const void*, std::size_t) -> ssize_t { return 0; }; },
       "Input/output error (os error 5)"},
      {"interrupted writes are retried, then the flush fails",
       [](FileCalls& c) {
         // Odd calls are interrupted and even ones write, so the report gets to disk only if EINTR
         // leads to another try. The flush then supplies the failure.
         c.write = [real = c.write, calls = 0](int fd, const void* data, std::size_t size) mutable -> ssize_t {
           if (++calls % 2 == 1) {
             errno = EINTR;
             return -1;
           }
           return real(fd, data, size);
         };
         c.fsync = [](int) {
           errno = EIO;
           return -1;
         };
       },
       "Input/output error (os error 5)"},
      {"the rename fails",
       [](FileCalls& c) {
         c.rename = [](const char*, const char*) {
           errno = EACCES;
           return -1;
         };
       },
       "Permission denied (os error 13)"},
      {"a failing call that leaves errno unset is still a failure",
       [](FileCalls& c) {
         // With errno at 0 the writer falls back to EIO, which is why error 5 is expected.
         c.fsync = [](int) {
           errno = 0;
           return -1;
         };
       },
       "Input/output error (os error 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir("vaq-report");
    const fs::path path = dir.write("fonts.csv", old_report);
    // Taken anew for each case, so one injected failure does not reach the next case.
    FileCalls calls = FileCalls::system();
    c.inject(calls);
    const std::string report(64 * 1024, 'n');
    EXPECT_EQ(failure_text(write_report_file(path, report, calls)), c.text);
    EXPECT_EQ(read_file(path), old_report);
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"fonts.csv"});

    // Without a file there before, a failure creates none.
    const fs::path fresh = dir / "fresh.csv";
    // The listing still holds the old file alone: neither fresh.csv nor a temporary file may
    // remain.
    EXPECT_EQ(failure_text(write_report_file(fresh, report, calls)), c.text);
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"fonts.csv"});
  }
}

}  // namespace
}  // namespace lumvex::analytics

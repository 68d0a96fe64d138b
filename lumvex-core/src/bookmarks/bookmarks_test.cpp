/*
 * Runs the bookmark functions against real folders in a fresh temporary directory per test, since
 * identity and renames exist only in a real file system. A typical test makes a bookmark, renames,
 * replaces or removes the folder, then resolves the same bytes and checks path, staleness and
 * handle. Inode numbers read through the handle and through the path show whether both reach one
 * folder. The last test follows a single descriptor number through moves of its owner and probes
 * whether it is still open.
 */
#include "lumvex-core/bookmarks/bookmarks.h"
#include "lumvex-core/util/testing/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace lumvex::bookmarks {
namespace {

namespace fs = std::filesystem;

using lumvex::testkit::TempDir;

// Reads the inode through the descriptor, so the answer does not depend on where the folder is
// named now. The device number is left out: the compared folders lie in one temporary tree.
ino_t inode_of_handle(int fd) {
  struct stat st {};
  EXPECT_EQ(fstat(fd, &st), 0);
  return st.st_ino;
}
ino_t inode_of_path(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0);
  return st.st_ino;
}
// F_GETFD fails on a number that is not open. It tells that the number is in use, not by whom, so
// a reused number also counts as open.
bool handle_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(BookmarksTest, ResolvesTheSameFolderWithItsAccessStarted) {
  TempDir tmp;
  // Each round adds 51 bytes, so the path ends between 1500 and 1550 bytes: too long for a
  // one-byte length, yet below Linux's 4096-byte path limit.
  std::string deep = tmp.path().native();
  while (deep.size() < 1500) deep += "/" + std::string(50, 'f');
  const std::vector<fs::path> folders = {tmp.path() / "Fonts & More <x>", fs::path(deep)};
  for (const auto& folder : folders) {
    SCOPED_TRACE(folder.native());
    fs::create_directories(folder);
    // The two added slashes must not come back: the resolved path is compared with the plain
    // folder.
    const auto bookmark = create(folder.native() + "//");
    ASSERT_TRUE(bookmark.has_value());
    auto resolved = resolve(*bookmark);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->path, folder);
    EXPECT_FALSE(resolved->stale);
    ASSERT_TRUE(resolved->access.held());
    EXPECT_EQ(inode_of_handle(resolved->access.handle()), inode_of_path(folder));
  }
}

TEST(BookmarksTest, CreateNeedsAnExistingFolder) {
  TempDir tmp;
  std::ofstream(tmp.path() / "file.ttf") << "x";
  fs::create_directory(tmp.path() / "real");
  fs::create_directory_symlink(tmp.path() / "real", tmp.path() / "link");
  EXPECT_EQ(create(tmp.path() / "missing"), std::nullopt);
  EXPECT_EQ(create(tmp.path() / "file.ttf"), std::nullopt);
  EXPECT_EQ(create("relative/folder"), std::nullopt);
  EXPECT_EQ(create(""), std::nullopt);
  // The explicit length of 7 keeps the NUL and the "/x" after it. Without it the string would end
  // at "/tmp" and name another path.
  EXPECT_EQ(create(fs::path(std::string("/tmp\0/x", 7))), std::nullopt);
  // A link to a folder names the folder it points to, under the link's path.
  const auto via_link = create(tmp.path() / "link");
  ASSERT_TRUE(via_link.has_value());
  auto resolved = resolve(*via_link);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(resolved->path, tmp.path() / "link");
  EXPECT_EQ(inode_of_handle(resolved->access.handle()), inode_of_path(tmp.path() / "real"));
}

TEST(BookmarksTest, FolderReplacedAtTheSamePathIsStale) {
  TempDir tmp;
  const fs::path folder = tmp.path() / "watched";
  fs::create_directory(folder);
  const auto bookmark = create(folder);
  ASSERT_TRUE(bookmark.has_value());
  fs::create_directory(tmp.path() / "keep-inode-busy");  // the new folder cannot reuse the old inode
  // The old folder stays alive under its new name, so its inode number remains taken and the
  // folder made next must get a different one.
  fs::rename(folder, tmp.path() / "keep-inode-busy" / "old");
  fs::create_directory(folder);

  auto resolved = resolve(*bookmark);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(resolved->path, folder);
  EXPECT_TRUE(resolved->stale);
  EXPECT_EQ(inode_of_handle(resolved->access.handle()), inode_of_path(folder));

  // The fresh bookmark of that path is not stale.
  const auto fresh = create(resolved->path);
  ASSERT_TRUE(fresh.has_value());
  EXPECT_NE(*fresh, *bookmark);
  EXPECT_FALSE(resolve(*fresh)->stale);
}

TEST(BookmarksTest, RenamedFolderIsFollowedWithinItsParentOnly) {
  TempDir tmp;
  const fs::path folder = tmp.path() / "before";
  fs::create_directory(folder);
  const auto bookmark = create(folder);
  ASSERT_TRUE(bookmark.has_value());

  fs::rename(folder, tmp.path() / "after");
  auto resolved = resolve(*bookmark);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(resolved->path, tmp.path() / "after");
  // Following a rename also counts as stale, because the bytes still record the old path.
  EXPECT_TRUE(resolved->stale);

  // Moved to another folder: it cannot be found.
  fs::create_directory(tmp.path() / "elsewhere");
  fs::rename(tmp.path() / "after", tmp.path() / "elsewhere" / "after");
  // The folder still exists with its recorded identity, but one level deeper than the parent that
  // is searched.
  EXPECT_EQ(resolve(*bookmark).has_value(), false);
  // Removed: nothing.
  fs::remove_all(tmp.path() / "elsewhere");
  EXPECT_EQ(resolve(*bookmark).has_value(), false);
}

TEST(BookmarksTest, AHeldAccessTellsWhereItsFolderWasMoved) {
  TempDir tmp;
  const fs::path folder = tmp.path() / "a" / "Fonts";
  fs::create_directories(folder);
  fs::create_directories(tmp.path() / "b" / "c");
  // Opened with a trailing slash, yet the path read back from the handle has none.
  const ScopedAccess access = open_access(folder.native() + "/");
  ASSERT_TRUE(access.held());
  EXPECT_EQ(current_path(access), folder);

  const fs::path moved = tmp.path() / "b" / "c" / "Moved Fonts";
  fs::rename(folder, moved);
  EXPECT_EQ(current_path(access), moved) << "followed into another parent folder";
  // Another folder put where it was does not confuse it.
  fs::create_directories(folder);
  EXPECT_EQ(current_path(access), moved);

  // The handle is still open after the removal, so held() alone does not tell that the folder
  // exists.
  fs::remove(moved);
  EXPECT_EQ(current_path(access), std::nullopt) << "deleted";
  EXPECT_EQ(current_path(ScopedAccess()), std::nullopt);
  EXPECT_FALSE(open_access(tmp.path() / "missing").held());
  EXPECT_FALSE(open_access("relative").held());
}

TEST(BookmarksTest, BytesThatAreNotABookmarkResolveToNothing) {
  TempDir tmp;
  const auto good = create(tmp.path());
  ASSERT_TRUE(good.has_value());
  // The layout these cases rely on: magic from byte 0, version at byte 4, path length in bytes 21
  // to 24, and the path from byte 25 to the end.
  const std::size_t path_at = 25;
  ASSERT_EQ(good->size(), path_at + tmp.path().native().size());

  std::vector<Bookmark> bad;
  // Takes each proper prefix, from no bytes at all to one byte short, so cuts fall inside the
  // header as well as inside the path.
  for (std::size_t n = 0; n < good->size(); ++n) bad.emplace_back(good->begin(), good->begin() + static_cast<long>(n));
  Bookmark longer = *good;
  // One byte more than the recorded length: trailing bytes are refused, not ignored.
  longer.push_back('/');
  bad.push_back(longer);
  // Changes a single byte in a copy, so a refusal can be put down to that byte and `good` stays
  // intact for the final check.
  auto mutate = [&](std::size_t at, std::uint8_t v) {
    Bookmark b = *good;
    b[at] = v;
    bad.push_back(b);
  };
  mutate(0, 'X');  // magic
  mutate(4, 2);    // version
  mutate(4, 0);
  mutate(24, 0xFF);        // length far past the end
  mutate(path_at, 'x');    // relative path
  mutate(path_at + 3, 0);  // NUL inside the path
  // A full header whose length agrees with the missing path. Without zeroing the length this would
  // repeat the 25-byte prefix from the loop above.
  Bookmark empty_path(good->begin(), good->begin() + static_cast<long>(path_at));
  empty_path[21] = empty_path[22] = empty_path[23] = empty_path[24] = 0;
  bad.push_back(empty_path);
  bad.push_back(Bookmark(4096, 0xFF));

  for (const auto& b : bad) {
    SCOPED_TRACE(b.size());
    EXPECT_FALSE(resolve(b).has_value());
  }
  EXPECT_TRUE(resolve(*good).has_value());
}

TEST(ScopedAccessTest, StopsExactlyOnceWhenTheLastOwnerDropsIt) {
  TempDir tmp;
  const auto bookmark = create(tmp.path());
  ASSERT_TRUE(bookmark.has_value());
  auto resolved = resolve(*bookmark);
  ASSERT_TRUE(resolved.has_value());
  const int fd = resolved->access.handle();
  ASSERT_TRUE(handle_open(fd));

  ScopedAccess held;
  EXPECT_FALSE(held.held());
  {
    ScopedAccess moved(std::move(resolved->access));
    EXPECT_FALSE(resolved->access.held());
    EXPECT_EQ(moved.handle(), fd);
    held = std::move(moved);
    ScopedAccess& alias = held;
    held = std::move(alias);  // moving onto itself keeps the access
  }
  // Destroys the moved-from access. Had it kept the number, this would close the descriptor `held`
  // now owns.
  resolved.reset();
  ASSERT_TRUE(handle_open(fd)) << "a moved-from owner must not stop the access";
  EXPECT_EQ(held.handle(), fd);

  // Replacing a held access stops the old one.
  auto second = resolve(*bookmark);
  ASSERT_TRUE(second.has_value());
  const int fd2 = second->access.handle();
  held = std::move(second->access);
  // The old descriptor closes during the assignment, not when `held` is destroyed.
  EXPECT_FALSE(handle_open(fd));
  EXPECT_TRUE(handle_open(fd2));

  // Dropping stops it; a descriptor opened afterwards may take the number and
  // must survive the moved-from objects going away.
  { ScopedAccess last(std::move(held)); }
  EXPECT_FALSE(handle_open(fd2));
  // open returns the lowest free number, so it can land on one just released. A moved-from object
  // still holding that number would then close this unrelated descriptor.
  const int reused = ::open(tmp.path().c_str(), O_PATH | O_CLOEXEC);
  ASSERT_GE(reused, 0);
  second.reset();
  { ScopedAccess empty; }
  EXPECT_TRUE(handle_open(reused));
  ::close(reused);
}

}  // namespace
}  // namespace lumvex::bookmarks

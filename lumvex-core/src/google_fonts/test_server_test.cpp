// The HTTPS test server, and what a test process that runs it leaves in the
// temporary folder: nothing.

#include "lumvex-core/google_fonts/testing/test_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "lumvex-core/util/testing/temp_dir.h"

extern char** environ;

namespace lumvex::google_fonts {
namespace {

using lumvex::testkit::read_file;
using lumvex::testkit::TempDir;
using lumvex::testkit::tree_listing;

// Runs this test program again with the given gtest filter, its temporary
// folder set to `tmpdir` and its output going to `log`; answers its exit
// status (-1 when it did not end normally).
int run_self(const std::string& filter, const std::filesystem::path& tmpdir, const std::filesystem::path& log) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) env_text.emplace_back(*e);
  }
  env_text.push_back("TMPDIR=" + tmpdir.native());
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string exe = "/proc/self/exe";
  std::string filter_arg = "--gtest_filter=" + filter;
  std::vector<char*> argv = {exe.data(), filter_arg.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Downloads through the server (its test CA made in the temporary folder)
// into temporary folders of their own, in a process of their own whose
// temporary folder is a private one: afterwards that folder is empty.
TEST(TestServerCleanup, AProcessThatRanTheServerLeavesTheTemporaryFolderClean) {
  TempDir tmpdir("lumvex-private-tmp");
  TempDir logs("lumvex-child-log");
  const auto log = logs / "out.txt";
  const int status = run_self(
      "DownloadTest.AskesForTheListByFamilyAndCreatesTheMissingRoot:DownloadTest."
      "BodiesAreWrittenToTheirFilesAsTheyArrive",
      tmpdir.path(), log);
  const std::string output = read_file(log);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 2 tests."), std::string::npos) << output;
  EXPECT_EQ(tree_listing(tmpdir.path()), "");
}

}  // namespace
}  // namespace lumvex::google_fonts

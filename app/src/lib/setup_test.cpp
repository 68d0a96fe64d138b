/*
 * Runs setup against temporary folders and checks both what it leaves on disk and what it
 * registers. Each failure case breaks a different step: the identity, the folder's location, the
 * folder itself, or the database file. Where setup fails before registering, the tests also check
 * that no AppState was left in the handle.
 */
#include "app/lib/setup.h"

#include <gtest/gtest.h>

#include "app/commands/app_state.h"
#include "lumvex-core/util/testing/temp_dir.h"
#include "shell/context/app_context.h"
#include "shell/testing/test_app.h"

namespace lumvex_app_lib {
namespace {

namespace shell = lumvex::shell;
using lumvex::testkit::TempDir;

SetupEnvironment env_for(const TempDir& dir) {
  SetupEnvironment env;
  // Both sources point into the temporary folder, so the lookup stays away from the real home of
  // whoever runs the tests.
  env.data_dir.xdg_data_home = (dir / "data").string();
  env.data_dir.home = (dir / "home").string();
  return env;
}

void register_identity(shell::AppHandle& app) {
  // ASSERT_TRUE needs a function returning void; a failure leaves only this helper, and the
  // calling test carries on.
  ASSERT_TRUE(app.manage(std::make_shared<shell::Identity>(
      shell::Identity{"Lumvex", "1.0.0", "com.kirnalab.lumvex.direct"})));
}

TEST(Setup, OpensTheLibraryInTheDataFolderAndRegistersTheStateOnce) {
  TempDir dir;
  shell::testkit::TestAppHandle app;
  register_identity(app);
  auto done = setup(app, env_for(dir));
  ASSERT_TRUE(done) << done.error();
  EXPECT_TRUE(std::filesystem::exists(dir / "data/com.kirnalab.lumvex.direct/library.sqlite"));
  auto state = app.state<lumvex::commands::AppState>();
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->lock().has_value());
  // A second run would replace the state every command holds: refused.
  auto again = setup(app, env_for(dir));
  ASSERT_FALSE(again);
  // Compares pointers: the handle must still hold the very object from the first run.
  EXPECT_EQ(app.state<lumvex::commands::AppState>(), state);
}

TEST(Setup, FailuresToOpenTheLibraryAnswerTheCoreText) {
  {
    SCOPED_TRACE("the data folder is a regular file");
    TempDir dir;
    std::filesystem::create_directories(dir / "data");
    // A regular file takes the name of the data folder, so the path cannot serve as a directory,
    // which is error 20 on Linux.
    dir.write("data/com.kirnalab.lumvex.direct", "not a folder");
    shell::testkit::TestAppHandle app;
    register_identity(app);
    auto done = setup(app, env_for(dir));
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "I/O error at \"" + (dir / "data/com.kirnalab.lumvex.direct").string() +
                                "\": Not a directory (os error 20)");
    EXPECT_EQ(app.state<lumvex::commands::AppState>(), nullptr);
  }
  {
    SCOPED_TRACE("the database cannot be opened");
    TempDir dir;
    // A directory takes the name of the database file: the data folder itself is fine, and only
    // opening the database fails.
    std::filesystem::create_directories(dir / "data/com.kirnalab.lumvex.direct/library.sqlite");
    shell::testkit::TestAppHandle app;
    register_identity(app);
    auto done = setup(app, env_for(dir));
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().starts_with("Database error: ")) << done.error();
    EXPECT_EQ(app.state<lumvex::commands::AppState>(), nullptr);
  }
}

TEST(Setup, NoDataFolderOrNoIdentity) {
  shell::testkit::TestAppHandle app;
  SetupEnvironment nowhere;  // no XDG_DATA_HOME, no home
  // Stops at the identity check, before the folder is looked for; the second call gets past it and
  // fails on the folder.
  EXPECT_FALSE(setup(app, nowhere));  // no identity yet
  register_identity(app);
  auto done = setup(app, nowhere);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), shell::kNoDataDir);
  EXPECT_EQ(app.state<lumvex::commands::AppState>(), nullptr);
}

}  // namespace
}  // namespace lumvex_app_lib

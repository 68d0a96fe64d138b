/*
 * Checks the choice of base through the overload that takes its sources as an argument, so the
 * results do not depend on the environment of the process running the tests.
 */
#include "shell/data_dir.h"

#include <gtest/gtest.h>

namespace lumvex::shell {
namespace {

struct Case {
  const char* name;
  DataDirSources sources;
  const char* expected;  // null: no folder
};

TEST(AppDataDir, Table) {
  // The password entry stays filled in where an earlier source should win, so a wrong order shows
  // up as a /home/pw path.
  const Case cases[] = {
      {"XDG_DATA_HOME wins", {"/x/data", "/home/u", "/home/pw"}, "/x/data/com.example.app"},
      {"HOME when XDG_DATA_HOME is unset", {std::nullopt, "/home/u", "/home/pw"},
       "/home/u/.local/share/com.example.app"},
      {"a relative XDG_DATA_HOME counts as unset", {"rel/data", "/home/u", std::nullopt},
       "/home/u/.local/share/com.example.app"},
      {"an empty XDG_DATA_HOME counts as unset", {"", "/home/u", std::nullopt},
       "/home/u/.local/share/com.example.app"},
      {"the password database when HOME is relative", {std::nullopt, "home", "/home/pw"},
       "/home/pw/.local/share/com.example.app"},
      {"the password database when HOME is unset", {std::nullopt, std::nullopt, "/home/pw"},
       "/home/pw/.local/share/com.example.app"},
      {"nothing usable", {std::nullopt, "", "relative"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = app_data_dir("com.example.app", c.sources);
    if (c.expected == nullptr) {
      ASSERT_FALSE(dir);
      EXPECT_EQ(dir.error().message, kNoDataDir);
    } else {
      // The streamed message is evaluated only when the assertion fails, which is when error() may
      // be read.
      ASSERT_TRUE(dir) << dir.error().message;
      EXPECT_EQ(dir->string(), c.expected);
    }
  }
}

}  // namespace
}  // namespace lumvex::shell

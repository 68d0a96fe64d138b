/*
 * Runs google_fonts_service_from_env over a table of made-up environments and compares the
 * settings that come back. The lookup passed in reads the case's own map, so variables set in the
 * real process have no influence on the result. Expected defaults come from a default-constructed
 * ServiceSettings, not from written-out values.
 */
#include "app/commands/google_service.h"

#include <gtest/gtest.h>

#include <map>

namespace lumvex::commands {
namespace {

TEST(GoogleFontsServiceFromEnv, OnlyTheTwoTestVariablesChangeTheDefaults) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    std::string base_url;
    std::string ca_file;
  };
  const google_fonts::ServiceSettings defaults;
  const std::vector<Case> cases = {
      {"nothing set: the real service, the system's trust store", {}, defaults.base_url, ""},
      {"empty values count as unset",
       {{"LUMVEX_TEST_GOOGLE_FONTS_URL", ""}, {"LUMVEX_TEST_GOOGLE_FONTS_CA", ""}},
       defaults.base_url,
       ""},
      {"a local server and its CA",
       {{"LUMVEX_TEST_GOOGLE_FONTS_URL", "https://127.0.0.1:4431"}, {"LUMVEX_TEST_GOOGLE_FONTS_CA", "/tmp/ca.pem"}},
       "https://127.0.0.1:4431",
       "/tmp/ca.pem"},
      {"trailing slashes dropped",
       {{"LUMVEX_TEST_GOOGLE_FONTS_URL", "https://127.0.0.1:4431//"}},
       "https://127.0.0.1:4431",
       ""},
      {"other names are not read", {{"GOOGLE_FONTS_URL", "https://example.test"}}, defaults.base_url, ""},
      {"a CA without a test server is not trusted for the real service",
       {{"LUMVEX_TEST_GOOGLE_FONTS_CA", "/tmp/ca.pem"}},
       defaults.base_url,
       ""},
  };
  for (const Case& c : cases) {
    // A missing name gives nullopt, while a name stored as "" gives an empty string. The first two
    // cases therefore reach the same defaults by different checks, !url and url->empty().
    const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
      auto it = c.env.find(std::string(name));
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    const google_fonts::ServiceSettings s = google_fonts_service_from_env(lookup);
    EXPECT_EQ(s.base_url, c.base_url) << c.name;
    EXPECT_EQ(s.ca_file, std::filesystem::path(c.ca_file)) << c.name;
    // No variable reaches the timeout, so it must keep its default in each case.
    EXPECT_EQ(s.timeout, defaults.timeout) << c.name;
  }
}

}  // namespace
}  // namespace lumvex::commands

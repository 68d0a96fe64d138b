#include "platform/linux/shell/wire.h"

#include <gtest/gtest.h>

namespace lumvex::linux_shell {
namespace {

TEST(Wire, PercentDecode) {
  EXPECT_EQ(percent_decode("plugin%3Awindow%7Cset_title"), "plugin:window|set_title");
  EXPECT_EQ(percent_decode("a%2fb%2F"), "a/b/");
  EXPECT_EQ(percent_decode("plain"), "plain");
  EXPECT_EQ(percent_decode(""), "");
  // An escape needs two hex digits: "%" has none, "%4" has one and "%zz" has two characters that
  // are not hex. One bad escape refuses the whole text.
  EXPECT_FALSE(percent_decode("%"));
  EXPECT_FALSE(percent_decode("%4"));
  EXPECT_FALSE(percent_decode("abc%zz"));
  EXPECT_FALSE(percent_decode("a%00b"));  // a decoded NUL would cut the name
}

// The origin must match as a whole, so a port or a host that merely begins with "localhost" is
// refused, while letter case in scheme and host does not count.
TEST(Wire, PackagedPathTable) {
  struct Case {
    const char* uri;
    const char* path;  // null: not the packaged origin
  } cases[] = {
      {"lumvex://localhost/index.html", "/index.html"},
      {"lumvex://localhost/index.html?window=settings", "/index.html"},
      {"lumvex://localhost/", "/"},
      {"lumvex://localhost", "/"},
      {"LUMVEX://LocalHost/assets/a.js#x", "/assets/a.js"},
      {"lumvex://localhost/ipc/plugin%3Aapp%7Cname", "/ipc/plugin%3Aapp%7Cname"},
      {"lumvex://localhost:8080/index.html", nullptr},
      {"lumvex://localhost.example/index.html", nullptr},
      {"lumvex://other/index.html", nullptr},
      {"https://localhost/index.html", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    const auto p = packaged_path(c.uri);
    if (c.path == nullptr) {
      EXPECT_FALSE(p);
    } else {
      // An empty optional compares unequal to the text, so a wrongly refused address fails here
      // without being dereferenced.
      EXPECT_EQ(p, c.path);
    }
  }
}

TEST(Wire, IpcKeyAndAssetKey) {
  EXPECT_EQ(ipc_key("/ipc/load_library"), "load_library");
  EXPECT_EQ(ipc_key("/ipc/plugin%3Awindow%7Cset_title"), "plugin:window|set_title");
  EXPECT_FALSE(ipc_key("/ipc/"));
  EXPECT_FALSE(ipc_key("/ipc"));
  EXPECT_FALSE(ipc_key("/index.html"));
  EXPECT_FALSE(ipc_key("/ipc/bad%zz"));
  EXPECT_EQ(asset_key("/"), "/index.html");
  EXPECT_EQ(asset_key("/assets/index-D_7mszQX.js"), "/assets/index-D_7mszQX.js");
  EXPECT_EQ(asset_key("/a%20b.css"), "/a b.css");
  EXPECT_FALSE(asset_key("/%zz"));
}

TEST(Wire, OriginOf) {
  EXPECT_EQ(origin_of("lumvex://localhost/index.html"), "lumvex://localhost");
  EXPECT_EQ(origin_of("HTTPS://Fonts.Google.com/specimen/Inter"), "https://fonts.google.com");
  // User information is dropped from the origin, but a port stays.
  EXPECT_EQ(origin_of("https://user@host:8080/x"), "https://host:8080");
  EXPECT_FALSE(origin_of("about:blank"));
  EXPECT_FALSE(origin_of("/relative"));
  EXPECT_FALSE(origin_of("file:///etc/passwd"));
  EXPECT_TRUE(is_packaged("lumvex://localhost/index.html?window=settings"));
  EXPECT_FALSE(is_packaged("lumvex://evil/index.html"));
  EXPECT_FALSE(is_packaged("https://example.org/"));
}

TEST(Wire, LabelsAndEventNames) {
  EXPECT_TRUE(valid_label("main"));
  EXPECT_TRUE(valid_label("settings"));
  EXPECT_TRUE(valid_label("a-b_c/d:e"));
  EXPECT_FALSE(valid_label(""));
  EXPECT_FALSE(valid_label("with space"));
  EXPECT_FALSE(valid_label("quote\""));
  EXPECT_FALSE(valid_label(std::string(65, 'a')));
  EXPECT_TRUE(valid_event_name("lumvex://library-changed"));
  EXPECT_TRUE(valid_event_name("a.b"));
  EXPECT_FALSE(valid_event_name(""));
  EXPECT_FALSE(valid_event_name("x'); alert(1); ('"));
}

TEST(Wire, PackagedPageUrlTable) {
  struct Case {
    const char* url;
    const char* out;
  } cases[] = {
      {"index.html?window=settings", "lumvex://localhost/index.html?window=settings"},
      {"/index.html", "lumvex://localhost/index.html"},
      {"lumvex://localhost/index.html", "lumvex://localhost/index.html"},
      {"lumvex://localhost?x=1", "lumvex://localhost/?x=1"},
      {"lumvex://localhost", "lumvex://localhost/"},
      {"https://example.org/", nullptr},
      {"//example.org/index.html", nullptr},
      {"lumvex://localhost.evil/", nullptr},
      {"lumvex://user@localhost/", nullptr},
      {"javascript:alert(1)", nullptr},
      {"index.html\\..", nullptr},
      {"index.html\n", nullptr},
      {"a b", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto u = packaged_page_url(c.url);
    if (c.out == nullptr) {
      // The message is evaluated only when the check fails, which is when u holds a value to
      // print.
      EXPECT_FALSE(u) << *u;
    } else {
      EXPECT_EQ(u, c.out);
    }
  }
}

}  // namespace
}  // namespace lumvex::linux_shell

namespace lumvex::linux_shell {
namespace {

TEST(Wire, DevelopmentOriginIsTrustedInADevelopmentBuildOnly) {
  const auto dev_url = shell::parse_http_url("http://localhost:5173/");
  ASSERT_TRUE(dev_url);
  const std::string dev = origin_of(*dev_url);
  EXPECT_EQ(dev, "http://localhost:5173");
  const struct {
    const char* url;
    bool packaged_build;     // no development origin
    bool development_build;  // the development server's origin too
  } cases[] = {
      {"lumvex://localhost/index.html", true, true},
      {"lumvex://localhost", true, true},  // an Origin header
      {"http://localhost:5173/index.html?window=settings", false, true},
      {"http://localhost:5173", false, true},
      {"HTTP://LOCALHOST:5173/", false, true},
      {"http://localhost:5174/", false, false},   // another port
      {"https://localhost:5173/", false, false},  // another scheme
      {"http://127.0.0.1:5173/", false, false},   // another host name
      {"http://localhost:5173@evil.example/", false, false},
      {"http://evil.example/?http://localhost:5173", false, false},
      {"lumvex://elsewhere/index.html", false, false},
      {"null", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(trusted_page(c.url, std::nullopt), c.packaged_build);
    EXPECT_EQ(trusted_page(c.url, dev), c.development_build);
  }
}

TEST(Wire, DevelopmentPageUrl) {
  const auto root = shell::parse_http_url("http://localhost:5173/");
  const auto below = shell::parse_http_url("https://dev.example:443/app");
  ASSERT_TRUE(root && below);
  EXPECT_EQ(origin_of(*below), "https://dev.example");
  EXPECT_EQ(development_page_url("index.html", *root), "http://localhost:5173/index.html");
  EXPECT_EQ(development_page_url("index.html?window=settings", *root),
            "http://localhost:5173/index.html?window=settings");
  EXPECT_EQ(development_page_url("lumvex://localhost/index.html", *below), "https://dev.example/app/index.html");
  EXPECT_FALSE(development_page_url("https://example.org/", *root));
}

}  // namespace
}  // namespace lumvex::linux_shell

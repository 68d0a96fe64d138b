/*
 * Checks the content type lookup, the asset table and the policy text, using small hand-made
 * streams as packaged files. The byte arrays are static constants because table entries only hold
 * spans over them. The policy is tested here too, since the digests a table carries are what its
 * script-src directive is built from.
 */
#include "shell/context/asset_table.h"

#include <gtest/gtest.h>

#include "shell/context/content_security_policy.h"

namespace lumvex::shell {
namespace {

TEST(MimeType, ByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  // Besides the plain extensions, the rows cover upper case, a double extension where only the
  // last part counts, a dot in a folder name, a longer extension that starts with a known one, and
  // paths without any.
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/a.htm", "text/html; charset=utf-8"},
      {"/assets/index-D_7mszQX.js", "text/javascript"},
      {"/assets/chunk.mjs", "text/javascript"},
      {"/assets/INDEX.JS", "text/javascript"},
      {"/assets/index-Duk8DJJC.css", "text/css"},
      {"/icons/32x32.png", "image/png"},
      {"/logo.svg", "image/svg+xml"},
      {"/fonts/inter.woff2", "font/woff2"},
      {"/fonts/inter.woff", "font/woff"},
      {"/fonts/inter.ttf", "font/ttf"},
      {"/fonts/inter.otf", "font/otf"},
      {"/data.json", "application/json"},
      {"/assets/index.js.map", "application/json"},
      {"/a.jpeg", "image/jpeg"},
      {"/favicon.ico", "image/x-icon"},
      {"/app.webmanifest", "application/manifest+json"},
      {"/robots.txt", "text/plain; charset=utf-8"},
      {"/LICENSE", "application/octet-stream"},
      {"/archive.tar.gz", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},  // the extension is the file name's
      {"/a.jsx", "application/octet-stream"},
      {"/", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(mime_type_for(c.path), c.type);
  }
}

TEST(AssetTable, EmptyTableAnswersNothing) {
  const AssetTable table;
  EXPECT_TRUE(table.empty());
  EXPECT_FALSE(table.get("/index.html").has_value());
  EXPECT_FALSE(table.contains("/index.html"));
  EXPECT_TRUE(table.paths().empty());
  EXPECT_TRUE(table.script_digests().empty());
  EXPECT_TRUE(table.page_digests().empty());
}

TEST(AssetTable, AStreamThatIsNotTheDescribedFileAnswersNothing) {
  // "abc" as one uncompressed meta-block, and bytes that are no stream.
  static constexpr std::uint8_t kAbc[] = {0x0b, 0x01, 0x80, 0x61, 0x62, 0x63, 0x03};
  static constexpr std::uint8_t kJunk[] = {0xff, 0xff, 0xff};
  // One three-byte stream is described with three sizes. Stated as 2, it fills the buffer of
  // three; stated as 4, it writes three of five bytes; in both cases the written size differs from
  // the stated one.
  const AssetTable table({{"/abc", kAbc, 3}, {"/short", kAbc, 2}, {"/long", kAbc, 4}, {"/junk", kJunk, 3}}, {});
  EXPECT_EQ(table.get("/abc"), std::optional(std::vector<std::uint8_t>{'a', 'b', 'c'}));
  EXPECT_FALSE(table.get("/short").has_value());
  EXPECT_FALSE(table.get("/long").has_value());
  EXPECT_FALSE(table.get("/junk").has_value());
  // contains compares paths only, so an entry that cannot be decoded still counts as present.
  EXPECT_TRUE(table.contains("/junk"));
}

TEST(AssetTable, PathsOrderedAndDuplicatesDropped) {
  static constexpr std::uint8_t kAbc[] = {0x0b, 0x01, 0x80, 0x61, 0x62, 0x63, 0x03};
  static constexpr std::uint8_t kJunk[] = {0xff};
  // The two /b entries have different bytes, so that get below can tell which of them stayed.
  const AssetTable table({{"/b", kAbc, 3}, {"/a", kAbc, 3}, {"/b", kJunk, 3}}, {"'sha256-x'"});
  EXPECT_EQ(table.paths(), (std::vector<std::string_view>{"/a", "/b"}));
  EXPECT_TRUE(table.get("/b").has_value());  // the first of two entries stays
  // This path is not in the table and has no digests of its own, yet the page-wide ones still
  // apply to it.
  EXPECT_EQ(table.digests_for("/index.html"), std::vector<std::string>{"'sha256-x'"});
}

TEST(ContentSecurityPolicy, OwnScriptsStylesFontsAndConnectionsOnly) {
  // Only the first two reach the policy. 'unsafe-inline' names no digest algorithm and the address
  // has no quotes. The last has a valid prefix, but its semicolon, spaces and asterisk are not
  // Base64; let through, they would end the directive early.
  const std::vector<std::string> digests = {"'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='",
                                            "'sha384-abc'", "'unsafe-inline'", "https://evil.example",
                                            "'sha256-a; script-src *'"};
  EXPECT_EQ(content_security_policy(digests),
            "default-src 'none'; "
            "script-src 'self' 'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=' 'sha384-abc'; "
            "style-src 'self' https://fonts.googleapis.com; "
            "font-src 'self' https://fonts.gstatic.com blob: data:; "
            "img-src 'self'; "
            "connect-src 'self'; "
            "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  // With no digests, the accepted origin is the last source after 'self', which the semicolon in
  // the searched texts confirms.
  const std::string with_origin = content_security_policy({}, "lumvex://localhost");
  EXPECT_NE(with_origin.find("script-src 'self' lumvex://localhost;"), std::string::npos) << with_origin;
  EXPECT_NE(with_origin.find("connect-src 'self' lumvex://localhost;"), std::string::npos) << with_origin;
  // In order, these fail on a slash after the host, a space, a missing separator, a semicolon and
  // an empty scheme. Each is dropped whole, giving the same policy as no origin.
  for (const char* bad : {"lumvex://localhost/x", "lumvex://a b", "*", "https://a;script-src *", "://x"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(content_security_policy({}, bad), content_security_policy({}));
  }
}

}  // namespace
}  // namespace lumvex::shell

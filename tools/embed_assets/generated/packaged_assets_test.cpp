// The compiled table of a front-end folder (LUMVEX_TEST_DIST) against the
// folder itself: the generated source, built and linked, must answer every
// file byte for byte under its path and nothing else.

#include "shell/context/packaged_assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "shell/context/content_security_policy.h"
#include "tools/embed_assets/embed.h"

namespace {
namespace fs = std::filesystem;

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PackagedAssets, MirrorTheFolderByteForByte) {
  const fs::path dist = LUMVEX_TEST_DIST;
  std::vector<std::string> expected_paths;
  std::vector<std::string> expected_digests;
  if (fs::is_directory(dist)) {
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
      if (entry.is_regular_file()) expected_paths.push_back("/" + entry.path().lexically_relative(dist).generic_string());
    }
  }
  std::ranges::sort(expected_paths);
  for (const auto& path : expected_paths) {
    if (lumvex::tools::is_script(path)) {
      expected_digests.push_back(lumvex::tools::csp_sha256(read_bytes(dist / path.substr(1))));
    }
  }

  const lumvex::shell::AssetTable table = lumvex::assets::packaged_asset_table();
  std::vector<std::string> paths;
  for (auto path : table.paths()) paths.emplace_back(path);
  EXPECT_EQ(paths, expected_paths);
  EXPECT_EQ(table.script_digests(), expected_digests);
  EXPECT_TRUE(table.page_digests().empty());
  for (const auto& path : expected_paths) {
    SCOPED_TRACE(path);
    const auto plain = table.get(path);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, read_bytes(dist / path.substr(1)));
  }
  // Referenced in place: two tables share the same constant bytes.
  const lumvex::shell::AssetTable again = lumvex::assets::packaged_asset_table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table.entries()[i].compressed.data(), again.entries()[i].compressed.data());
  }
}

}  // namespace

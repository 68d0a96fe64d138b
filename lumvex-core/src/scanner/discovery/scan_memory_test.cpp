#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumvex-core/scanner/discovery/scan.h"
#include "lumvex-core/scanner/faces/face_reader_internal.h"
#include "lumvex-core/scanner/faces/testing/font_builder.h"
#include "lumvex-core/util/testing/temp_dir.h"

namespace lumvex::scanner {
namespace {

namespace fs = std::filesystem;
namespace t = testkit;
using lumvex::testkit::TempDir;
using models::FontSource;

TEST(ScanMemory, AFolderOfLargeFilesIsReadWithinTheScansMemory) {
  // Six files whose character maps are 15 MiB each: read on six workers at
  // once they would hold 90 MiB. With 20 MiB for the scan, readers wait for
  // each other; every file still reads whole, as it does alone.
  TempDir dir;
  for (int i = 0; i < 6; ++i) {
    t::Bytes font = t::SfntBuilder()
                        .table("maxp", t::maxp_table(3))
                        .table("name", t::name_table({t::win_name(1, "Wide " + std::to_string(i))}))
                        .table("cmap", t::unicode_cmap(U"Aaz\u0391\u03C9"))
                        .build();
    const std::size_t rec = *t::table_record_at(font, "cmap");
    const std::uint32_t length = 15u << 20;
    t::patch_u32(font, rec + 12, length);
    const fs::path path = dir.write("wide" + std::to_string(i) + ".ttf", font);
    fs::resize_file(path, t::get_u32(font, rec + 8) + std::uint64_t{length});
  }
  ScanPlan plan;
  plan.roots.push_back({dir.path(), FontSource::Local});
  ScanMemory memory(20u << 20);
  ScanOptions options;
  options.processors = 6;
  options.memory = &memory;
  const auto out = plan.scan(FileCache{}, options);
  ASSERT_TRUE(out.has_value());
  ASSERT_EQ(out->scanned_files.size(), 6u);
  for (const ScannedFile& file : out->scanned_files) {
    const auto alone = parse_font_file(file.path, FontSource::Local, FaceSystem{});
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(file.fonts, *alone) << file.path;
    ASSERT_EQ(file.fonts.size(), 1u);
    EXPECT_EQ(file.fonts[0].scripts, (std::vector<std::string>{"latin", "greek"}));
  }
  EXPECT_GE(memory.peak(), 15u << 20);
  EXPECT_LE(memory.peak(), (20u << 20) + detail::kFileMemoryLimit);
}

}  // namespace
}  // namespace lumvex::scanner

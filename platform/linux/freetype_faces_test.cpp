// Face descriptions read with FreeType, from DejaVu files and from a font
// collection assembled byte by byte around DejaVu's tables.

#include "platform/linux/freetype_faces.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "lumvex-core/scanner/faces/testing/font_builder.h"
#include "lumvex-core/util/testing/temp_dir.h"
#include "platform/linux/testing/fontconfig_sandbox.h"

namespace lumvex::platform {
namespace {

namespace fs = std::filesystem;
namespace fonts = scanner::testkit;
using Bytes = fonts::Bytes;
using scanner::DescribedFace;

Bytes read_all(const fs::path& p) {
  const std::string text = lumvex::testkit::read_file(p);
  return Bytes(text.begin(), text.end());
}
void write_all(const fs::path& p, const Bytes& b) {
  lumvex::testkit::write_file(p, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// A real font end to end; the display name comes from the full name in its naming table.
TEST(DescribeFontFileTest, DejaVuFaces) {
  const auto faces = describe_with_freetype(testkit::dejavu_font("DejaVuSans-Bold.ttf"));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].family, "DejaVu Sans");
  EXPECT_EQ(faces[0].style, "Bold");
  EXPECT_EQ(faces[0].postscript_name, "DejaVuSans-Bold");
  EXPECT_EQ(faces[0].display_name, "DejaVu Sans Bold");
}

TEST(DescribeFontFileTest, CollectionNamesAndFacesWithoutFamily) {
  lumvex::testkit::TempDir tmp;
  const Bytes base = read_all(testkit::dejavu_font("DejaVuSans.ttf"));
  // A short read must stop the test here, before a collection is built from these bytes.
  ASSERT_GT(base.size(), 1000u);
  const std::uint16_t de = 0x407;
  // Name 16, the typographic family, must win over both entries of name 1. Its last character lies
  // outside the basic plane and so tests surrogate pairs. Name 4 exists only in Macintosh form,
  // which makes the reader use its lowest rank. There is no subfamily name, yet the expected style
  // is "Regular".
  const Bytes named = fonts::name_table({
      fonts::win_name(1, "Falsch", de), fonts::win_name(1, "Plain Family"),
      fonts::win_name(16, "Typo \u03A9\U0001D538"), fonts::win_name(6, "TypoOmega-Regular"),
      fonts::mac_name(4, "Caf\x8E"),  // Macintosh Roman: 0x8E is é
  });
  // This face has a style and a PostScript name but no family, so it must be left out. It sits
  // between two named faces, which shows that the reader goes on after it.
  const Bytes nameless = fonts::name_table({
      fonts::win_name(2, "Bold"),
      fonts::win_name(6, "NoFamily-Bold"),
  });
  const fs::path ttc = tmp.path() / "two.ttc";
  write_all(ttc, fonts::collection_sharing(base, "name", {named, nameless, named}));

  const DescribedFace expected{"Typo \u03A9\U0001D538", "Regular", "TypoOmega-Regular", "Caf\u00E9"};
  const auto faces = describe_with_freetype(ttc);
  EXPECT_EQ(faces, (std::vector<DescribedFace>{expected, expected}));

  // Scan workers call it at once.
  std::vector<std::thread> workers;
  // Sized before the threads start and not resized while they run: each worker writes its own
  // element, so no lock is needed.
  std::vector<std::vector<DescribedFace>> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // `i` is captured by value because the loop changes it while the workers run.
    workers.emplace_back([&, i] {
      for (int k = 0; k < 10; ++k) seen[i] = describe_with_freetype(ttc);
    });
  }
  for (auto& w : workers) w.join();
  for (const auto& s : seen) EXPECT_EQ(s, faces);
}

TEST(DescribeFontFileTest, EveryFailureGivesAnEmptyList) {
  lumvex::testkit::TempDir tmp;
  const Bytes base = read_all(testkit::dejavu_font("DejaVuSans.ttf"));
  // The first bytes are those of a real font, unlike in garbage.ttf, but most of the file is gone.
  Bytes truncated(base.begin(), base.begin() + 200);
  write_all(tmp.path() / "truncated.ttf", truncated);
  write_all(tmp.path() / "garbage.ttf", Bytes(5000, 0xAB));
  // The header claims far more faces than 2048 bytes could hold, so the reader must give up early
  // instead of trusting the count.
  Bytes huge_count = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  huge_count.resize(2048, 0);
  write_all(tmp.path() / "huge.ttc", huge_count);
  fs::create_directory(tmp.path() / "folder.ttf");
  ASSERT_EQ(mkfifo((tmp.path() / "fifo.ttf").c_str(), 0600), 0);  // must not block on it

  for (const char* name : {"missing.ttf", "truncated.ttf", "garbage.ttf", "huge.ttc", "folder.ttf", "fifo.ttf"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(describe_with_freetype(tmp.path() / name).empty());
  }
}

}  // namespace
}  // namespace lumvex::platform

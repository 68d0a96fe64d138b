// Face descriptions read with FreeType, from DejaVu files and from a font
// collection assembled byte by byte around DejaVu's tables.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "lumvex-core/activation/activator.h"
#include "platform/linux/testing/fontconfig_sandbox.h"

namespace lumvex::activation {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A file that can't be opened gives an empty vector and no error, so callers that need content
// have to check the size.
Bytes read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
void write_all(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
// Font files store numbers with the high byte first: 00 01 00 00 reads as 0x00010000. The caller
// keeps at + 3 inside the buffer.
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
std::uint16_t be16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]); }
// Writes only the low 16 bits; put32 relies on this by passing the high half first and then the
// low half.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}

struct NameRecord {
  std::uint16_t platform, encoding, language, name_id;
  Bytes text;  // already encoded
};

Bytes utf16be(const std::u32string& s) {
  Bytes out;
  for (char32_t c : s) {
    // Code points above U+FFFF need a surrogate pair. For U+1D538 the rest after subtracting
    // 0x10000 is 0xD538: its upper bits give 0xD835 and its low ten bits 0xDD38.
    if (c >= 0x10000) {
      put16(out, 0xD800 + ((c - 0x10000) >> 10));
      put16(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put16(out, c);
    }
  }
  return out;
}

// Builds a format 0 'name' table: a 6-byte header, 12 bytes per record, then the strings. With
// five records the strings start at 6 + 60 = 66, which is the third header field.
Bytes name_table(const std::vector<NameRecord>& records) {
  Bytes t;
  put16(t, 0);
  put16(t, static_cast<std::uint32_t>(records.size()));
  put16(t, static_cast<std::uint32_t>(6 + 12 * records.size()));
  Bytes strings;
  for (const auto& r : records) {
    put16(t, r.platform);
    put16(t, r.encoding);
    put16(t, r.language);
    put16(t, r.name_id);
    put16(t, static_cast<std::uint32_t>(r.text.size()));
    // The offset counts from the start of the string area, so it has to be taken before this
    // record's text is appended.
    put16(t, static_cast<std::uint32_t>(strings.size()));
    strings.insert(strings.end(), r.text.begin(), r.text.end());
  }
  t.insert(t.end(), strings.begin(), strings.end());
  return t;
}

// A TrueType collection whose faces share every table of `base` except
// 'name', which each face gets from `names`.
Bytes collection(const Bytes& base, const std::vector<Bytes>& names) {
  const std::uint16_t num_tables = be16(base, 4);
  // A face's directory is a 12-byte header followed by 16 bytes per table: tag, checksum, offset
  // and length.
  const std::size_t dir_size = 12 + 16u * num_tables;
  const std::size_t header = 12 + 4 * names.size();
  Bytes data;  // tables, placed after the header and every face's directory
  // Offsets in a collection count from the start of the whole file, so the place of the data must
  // be known before any directory is written. Three faces give a header of 12 + 12 = 24 bytes,
  // followed by three directories. The sum is a multiple of 4, so padding data alone keeps the
  // tables aligned in the file.
  const std::size_t data_at = header + dir_size * names.size();
  std::vector<std::uint32_t> shared_offset(num_tables);
  for (std::size_t i = 0; i < num_tables; ++i) {
    const std::size_t rec = 12 + 16 * i;
    const std::uint32_t off = be32(base, rec + 8), len = be32(base, rec + 12);
    // Recorded for the base's own 'name' table too, though no directory points to that copy later.
    shared_offset[i] = static_cast<std::uint32_t>(data_at + data.size());
    data.insert(data.end(), base.begin() + off, base.begin() + off + len);
    while (data.size() % 4) data.push_back(0);
  }
  std::vector<std::uint32_t> name_offset;
  for (const auto& n : names) {
    // One table per face, even when two faces get the same names; the padding after it is not part
    // of the recorded length.
    name_offset.push_back(static_cast<std::uint32_t>(data_at + data.size()));
    data.insert(data.end(), n.begin(), n.end());
    while (data.size() % 4) data.push_back(0);
  }

  Bytes out = {'t', 't', 'c', 'f'};
  put32(out, 0x00010000);
  put32(out, static_cast<std::uint32_t>(names.size()));
  // Directories have equal size and stand one after another, so face f starts at header + dir_size
  // * f.
  for (std::size_t f = 0; f < names.size(); ++f) put32(out, static_cast<std::uint32_t>(header + dir_size * f));
  for (std::size_t f = 0; f < names.size(); ++f) {
    out.insert(out.end(), base.begin(), base.begin() + 12);
    for (std::size_t i = 0; i < num_tables; ++i) {
      const std::size_t rec = 12 + 16 * i;
      const bool is_name = be32(base, rec) == 0x6E616D65;  // 'name'
      // Tag and checksum are copied as they are; just the offset and length are written anew, with
      // the length for 'name' taken from this face's table.
      out.insert(out.end(), base.begin() + rec, base.begin() + rec + 8);
      put32(out, is_name ? name_offset[f] : shared_offset[i]);
      put32(out, is_name ? static_cast<std::uint32_t>(names[f].size()) : be32(base, rec + 12));
    }
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

TEST(DescribeFontFileTest, DejaVuFaces) {
  const auto faces = describe_font_file(platform::testing::dejavu_font("DejaVuSans-Bold.ttf"));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].family, "DejaVu Sans");
  EXPECT_EQ(faces[0].style, "Bold");
  EXPECT_EQ(faces[0].postscript_name, "DejaVuSans-Bold");
  EXPECT_EQ(faces[0].display_name, "DejaVu Sans Bold");
}

TEST(DescribeFontFileTest, CollectionNamesAndFacesWithoutFamily) {
  platform::testing::TempDir tmp;
  const Bytes base = read_all(platform::testing::dejavu_font("DejaVuSans.ttf"));
  ASSERT_GT(base.size(), 1000u);
  const std::uint16_t win = 3, unicode_bmp = 1, en = 0x409, de = 0x407;
  // The name IDs are 1 for family, 2 for style, 4 for full name, 6 for PostScript name and 16 for
  // typographic family. The English ID 16 has to win over both ID 1 records, and the lack of ID 2
  // has to give "Regular".
  const Bytes named = name_table({
      {win, unicode_bmp, de, 1, utf16be(U"Falsch")},
      {win, unicode_bmp, en, 1, utf16be(U"Plain Family")},
      {win, unicode_bmp, en, 16, utf16be(U"Typo \u03A9\U0001D538")},
      {win, unicode_bmp, en, 6, utf16be(U"TypoOmega-Regular")},
      {1, 0, 0, 4, Bytes{'C', 'a', 'f', 0x8E}},  // Macintosh Roman: 0x8E is é
  });
  // Style and PostScript name without ID 1 or 16: the face has no family and must be left out.
  const Bytes nameless = name_table({
      {win, unicode_bmp, en, 2, utf16be(U"Bold")},
      {win, unicode_bmp, en, 6, utf16be(U"NoFamily-Bold")},
  });
  const fs::path ttc = tmp.path() / "two.ttc";
  // The nameless face stands in the middle, so the third face is found only if skipping one does
  // not end the reading.
  write_all(ttc, collection(base, {named, nameless, named}));

  const DescribedFace expected{"Typo \u03A9\U0001D538", "Regular", "TypoOmega-Regular", "Caf\u00E9"};
  const auto faces = describe_font_file(ttc);
  EXPECT_EQ(faces, (std::vector<DescribedFace>{expected, expected}));

  // Scan workers call it at once.
  std::vector<std::thread> workers;
  std::vector<std::vector<DescribedFace>> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value, and seen keeps its size while the threads run, so each
    // worker writes to its own element alone.
    workers.emplace_back([&, i] {
      for (int k = 0; k < 10; ++k) seen[i] = describe_font_file(ttc);
    });
  }
  // All workers must be joined before seen is read and before the vector of threads is destroyed.
  for (auto& w : workers) w.join();
  for (const auto& s : seen) EXPECT_EQ(s, faces);
}

TEST(DescribeFontFileTest, EveryFailureGivesAnEmptyList) {
  platform::testing::TempDir tmp;
  const Bytes base = read_all(platform::testing::dejavu_font("DejaVuSans.ttf"));
  // The table directory survives in part at least, but the file ends long before the font's data
  // does.
  Bytes truncated(base.begin(), base.begin() + 200);
  write_all(tmp.path() / "truncated.ttf", truncated);
  write_all(tmp.path() / "garbage.ttf", Bytes(5000, 0xAB));
  // A proper collection header that claims 0xFFFFFFFF faces in a file of 2048 bytes, so the count
  // can't be taken at its word.
  Bytes huge_count = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  huge_count.resize(2048, 0);
  write_all(tmp.path() / "huge.ttc", huge_count);
  fs::create_directory(tmp.path() / "folder.ttf");
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
  ASSERT_EQ(mkfifo((tmp.path() / "fifo.ttf").c_str(), 0600), 0);  // must not block on it

  // The file missing.ttf is never created; the other five names exist in the folder.
  for (const char* name : {"missing.ttf", "truncated.ttf", "garbage.ttf", "huge.ttc", "folder.ttf", "fifo.ttf"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(describe_font_file(tmp.path() / name).empty());
  }
}

}  // namespace
}  // namespace lumvex::activation

/*
 * Tests the extraction of one face from a font file into bytes that stand alone as a font.
 * Byte-level cases run against fonts and collections assembled in memory by the builder, and then
 * patched at known offsets to break one field at a time. Successful output is compared down to
 * padding and directory fields and then read back through read_faces, so extraction and reading
 * have to agree. The last case goes through the file system to cover opening errors.
 */
#include "lumvex-core/scanner/faces/face_extract.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "lumvex-core/scanner/faces/face_reader.h"
#include "lumvex-core/scanner/faces/testing/font_builder.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lumvex::scanner {
namespace {

namespace t = testkit;

// Names no real file: the in-memory entry point uses the path in its errors alone, and
// expect_reason compares against this same value.
const std::filesystem::path kPath = "/fonts/c.ttc";

Result<t::Bytes> extract(const t::Bytes& data, std::uint32_t index) {
  return extract_face_from_bytes(data, index, kPath);
}

// The ASSERT leaves just this helper, which keeps error() from being called on a result that holds
// a value.
void expect_reason(const Result<t::Bytes>& r, const char* reason) {
  ASSERT_FALSE(r.has_value()) << reason;
  EXPECT_EQ(r.error(), CoreError::font_parse(kPath, reason));
}

// The face index is ignored for input that is not a collection, so index 3 of a single font still
// succeeds. Three bytes are too few to hold the four-byte "ttcf" tag and pass through unchanged,
// as does empty input.
TEST(FaceExtraction, NonCollectionsAreAnsweredWhole) {
  const t::Bytes plain = t::basic_font();
  EXPECT_EQ(extract(plain, 3), plain);
  const t::Bytes three{'t', 't', 'c'};
  EXPECT_EQ(extract(three, 0), three);
  EXPECT_EQ(extract({}, 0), t::Bytes{});
}

TEST(FaceExtraction, RebuildsTheFaceWithPaddedTables) {
  const t::Bytes first = t::SfntBuilder()
                             .table("aaaa", t::Bytes{1, 2, 3, 4, 5})
                             .table("bbbb", t::Bytes{6, 6, 6, 6, 6, 6, 6, 6})
                             .table("cccc", t::Bytes{9})
                             .build();
  const t::Bytes second = t::basic_font({.family = "Second"});
  // The face under test is put second so that its tables sit at offsets that must be rewritten in
  // the output.
  const t::Bytes ttc = t::collection({second, first});
  const auto out = extract(ttc, 1);
  ASSERT_TRUE(out.has_value()) << out.error().display();
  // The 12-byte offset table and three 16-byte records give 60. The tables of 5, 8 and 1 bytes are
  // padded to multiples of four, 8 + 8 + 4 = 20, so the file has 80 bytes and the tables start at
  // 60, 68 and 76.
  const std::size_t h = 12 + 16 * 3;
  ASSERT_EQ(out->size(), h + 20);
  // Offset table copied byte for byte.
  const std::size_t face_at = t::get_u32(ttc, 16);
  EXPECT_TRUE(std::equal(out->begin(), out->begin() + 12, ttc.begin() + static_cast<std::ptrdiff_t>(face_at)));
  const std::uint32_t expected_offsets[] = {h, h + 8, h + 16};
  const std::uint32_t lengths[] = {5, 8, 1};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t rec = 12 + 16 * i;
    EXPECT_EQ(t::get_u32(*out, rec + 8), expected_offsets[i]);
    // The directory keeps the unpadded length, 5 rather than 8, so padding never counts as table
    // data.
    EXPECT_EQ(t::get_u32(*out, rec + 12), lengths[i]);
    // Tag and checksum as in the collection.
    const std::size_t src = face_at + 12 + 16 * i;
    EXPECT_EQ(t::get_u32(*out, rec), t::get_u32(ttc, src));
    EXPECT_EQ(t::get_u32(*out, rec + 4), t::get_u32(ttc, src + 4));
  }
  const t::Bytes data(out->begin() + static_cast<std::ptrdiff_t>(h), out->end());
  EXPECT_EQ(data, (t::Bytes{1, 2, 3, 4, 5, 0, 0, 0, 6, 6, 6, 6, 6, 6, 6, 6, 9, 0, 0, 0}));

  // A real face comes out as a font that reads as the same face.
  const auto face0 = extract(ttc, 0);
  ASSERT_TRUE(face0.has_value());
  const auto faces = read_faces(*face0, "/x.ttf", models::FontSource::Local, face0->size());
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].family, "Second");
  EXPECT_EQ(faces[0].scripts, std::vector<std::string>{"latin"});
}

TEST(FaceExtraction, EmptyFaceGivesItsOffsetTableAlone) {
  // A face with no tables is valid here and yields no directory records and no data.
  const t::Bytes ttc = t::collection({t::SfntBuilder().build()});
  const auto out = extract(ttc, 0);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->size(), 12u);
}

TEST(FaceExtraction, FailuresNameTheirReason) {
  const t::Bytes one = t::SfntBuilder().table("aaaa", t::Bytes{1, 2, 3, 4}).build();
  const t::Bytes ttc = t::collection({one, one});

  // One byte short of the 12-byte collection header.
  t::Bytes eleven = t::collection_header(1, {});
  eleven.resize(11);
  expect_reason(extract(eleven, 0), "truncated collection header");
  expect_reason(extract(ttc, 2), "face index out of range");
  // The header claims three faces but no offsets follow it. Index 1 passes the range check and
  // fails when its offset is read.
  expect_reason(extract(t::collection_header(3, {}), 1), "truncated collection header");

  // The face's offset table starts 8 bytes before the end.
  t::Bytes late = ttc;
  t::patch_u32(late, 12, static_cast<std::uint32_t>(late.size() - 8));
  expect_reason(extract(late, 0), "truncated face");
  t::Bytes later = ttc;
  // With 8 bytes left the table count at bytes 4 and 5 could still be read; with 5 left it could
  // not. Both must give the same reason.
  t::patch_u32(later, 12, static_cast<std::uint32_t>(later.size() - 5));
  expect_reason(extract(later, 0), "truncated face");

  // More records than the file holds.
  t::Bytes records = ttc;
  // The table count is at byte 4 of the face's offset table. Sixty records would need 960 bytes,
  // far more than this small file has.
  t::patch_u16(records, t::get_u32(ttc, 16) + 4, 60);
  expect_reason(extract(records, 1), "truncated table directory");

  // A table ending one byte past the end fails; ending exactly at the end is copied.
  const std::size_t rec = *t::table_record_at(ttc, "aaaa", t::get_u32(ttc, 16));
  t::Bytes edge = ttc;
  t::patch_u32(edge, rec + 8, static_cast<std::uint32_t>(edge.size() - 4));
  const auto exact = extract(edge, 1);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->size(), 12u + 16u + 4u);
  t::patch_u32(edge, rec + 8, static_cast<std::uint32_t>(edge.size() - 3));
  expect_reason(extract(edge, 1), "table outside file");
  t::patch_u32(edge, rec + 8, 0xFFFFFFF0u);  // offset + length overflows 32 bits
  expect_reason(extract(edge, 1), "table outside file");
}

TEST(FaceExtraction, RefusesFacesFarLargerThanTheFile) {
  // 4,000 records all pointing at one 4 KB table: 16 MB of output from a
  // file of about 70 KB.
  t::SfntBuilder b;
  b.table("big ", t::Bytes(4096, 7));
  t::Bytes face = b.build();
  const std::uint16_t n = 4000;
  // Builds the directory by hand because all records must share one table, then borrows the offset
  // table of a built font and corrects its count.
  t::Bytes many(12 + 16 * std::size_t{n}, 0);
  std::copy(face.begin(), face.begin() + 12, many.begin());
  t::patch_u16(many, 4, n);
  const std::uint32_t table_at = static_cast<std::uint32_t>(many.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The tag spells "big " in ASCII, the same as the table built above.
    t::patch_u32(many, 12 + 16 * i, 0x62696720);
    t::patch_u32(many, 12 + 16 * i + 8, table_at);
    t::patch_u32(many, 12 + 16 * i + 12, 4096);
  }
  many.insert(many.end(), 4096, 7);
  // The collection wrapper rebases the offsets by the header size.
  const t::Bytes ttc = t::collection({many});
  expect_reason(extract(ttc, 0), "face much larger than its collection file");
  // Each table once is fine, even when they overlap a little.
  t::Bytes few = many;
  // With the count cut to two, the output is 12 + 32 + 2 * 4096 = 8,236 bytes, well below the size
  // of the file. The other records stay in the file as unused bytes.
  t::patch_u16(few, 4, 2);
  EXPECT_TRUE(extract(t::collection({few}), 0).has_value());
}

TEST(FaceExtraction, ReadsFiles) {
  lumvex::testkit::TempDir dir;
  const t::Bytes ttc = t::collection({t::basic_font({.family = "On Disk"})});
  const auto path = dir.write("disk.ttc", ttc);
  const auto out = extract_face_bytes(path, 0);
  ASSERT_TRUE(out.has_value());
  // at(0) throws if no face was read, so an empty result fails the test instead of reading past
  // the end.
  EXPECT_EQ(read_faces(*out, path, models::FontSource::Local, 0).at(0).family, "On Disk");
  const auto missing = extract_face_bytes(dir.path() / "none.ttc", 0);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), CoreError::io_errno(dir.path() / "none.ttc", ENOENT));
  const auto fifo = dir.path() / "pipe.ttc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto piped = extract_face_bytes(fifo, 0);  // must not wait for a writer
  ASSERT_FALSE(piped.has_value());
  EXPECT_EQ(piped.error().kind(), CoreError::Kind::Io);
  const auto bad = extract_face_bytes(path, 1);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), CoreError::font_parse(path, "face index out of range"));
}

}  // namespace
}  // namespace lumvex::scanner

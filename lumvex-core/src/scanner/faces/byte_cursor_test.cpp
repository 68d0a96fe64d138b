/*
 * Checks the big-endian readers, the range tests and the cursor on tiny byte arrays, chiefly how
 * they behave when a read reaches past the data.
 */
#include "lumvex-core/scanner/faces/byte_cursor.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace lumvex::scanner::sfnt {
namespace {

TEST(ByteCursor, ReadsAreBigEndianAndFailSoftlyAtTheEdges) {
  const std::vector<std::uint8_t> bytes{0x12, 0x34, 0x56, 0x78, 0x9A};
  const Bytes data(bytes);
  std::uint16_t v16 = 7;
  std::uint32_t v32 = 7;
  EXPECT_TRUE(read_u16(data, 3, v16));
  EXPECT_EQ(v16, 0x789A);
  EXPECT_TRUE(read_u32(data, 0, v32));
  EXPECT_EQ(v32, 0x12345678u);
  std::int32_t i32 = 0;
  EXPECT_TRUE(read_i32(data, 1, i32));
  EXPECT_EQ(i32, static_cast<std::int32_t>(0x3456789Au));

  // Out of range: false, output untouched, also where offset + length
  // would wrap around 64 bits.
  v16 = 7;
  v32 = 7;
  EXPECT_FALSE(read_u16(data, 4, v16));
  EXPECT_FALSE(read_u32(data, 2, v32));
  // The offset is 2^64 - 2, so adding the four bytes of the read would wrap to 2 and look like a
  // valid end.
  EXPECT_FALSE(read_u32(data, std::numeric_limits<std::uint64_t>::max() - 1, v32));
  EXPECT_EQ(v16, 7);
  EXPECT_EQ(v32, 7u);
  // An empty range may start exactly at the end, here 5 of 5, but not beyond it.
  EXPECT_TRUE(fits(data, 5, 0));
  EXPECT_FALSE(fits(data, 6, 0));
  EXPECT_FALSE(fits(data, 1, std::numeric_limits<std::uint64_t>::max()));
  Bytes part;
  EXPECT_TRUE(slice(data, 1, 3, part));
  EXPECT_EQ(part.size(), 3u);
  EXPECT_EQ(part[0], 0x34);
  EXPECT_FALSE(slice(data, 3, 3, part));
  EXPECT_FALSE(read_u16(Bytes{}, 0, v16));
}

TEST(ByteCursor, AdvancesOnlyOnSuccess) {
  const std::vector<std::uint8_t> bytes{0, 1, 0, 0, 0, 2, 9};
  Cursor c{Bytes(bytes)};
  std::uint16_t a = 0;
  std::uint32_t b = 0;
  std::uint8_t d = 0;
  EXPECT_TRUE(c.u16(a));
  EXPECT_TRUE(c.u32(b));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2u);
  // Six of the seven bytes are consumed, so two cannot be read. The position has to stay at 6 for
  // the single-byte read to find the 9.
  EXPECT_FALSE(c.u16(a));
  EXPECT_EQ(c.position(), 6u);
  EXPECT_TRUE(c.u8(d));
  EXPECT_EQ(d, 9);
  EXPECT_EQ(c.remaining(), 0u);
  EXPECT_FALSE(c.skip(1));
  Cursor past{Bytes(bytes), 100};
  EXPECT_EQ(past.remaining(), 0u);
  EXPECT_FALSE(past.u8(d));
}

}  // namespace
}  // namespace lumvex::scanner::sfnt

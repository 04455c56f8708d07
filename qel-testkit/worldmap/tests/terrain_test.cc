/*
 * Checks how terrain is packed, from single words up to whole block files. The word tests pin the
 * bits of the cell and attribute fields. The others build marked_area, whose values follow from
 * their position, and work out independently what a block, sector or file should hold at a given
 * spot. A wrong index, quarter or wrap therefore shows up as a wrong value.
 */
#include "qel_testkit/worldmap/terrain.h"

#include <gtest/gtest.h>

#include <set>

namespace qel_testkit::worldmap {
namespace {

// Reads four bytes, lowest first; the top one is widened to unsigned so that the shift cannot run
// into a sign bit.
std::uint32_t word_at(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(TerrainWords, EachFieldLandsOnItsBits) {
  struct Case {
    const char* name;
    std::int8_t height;
    CellFields cell;
    std::uint32_t word;
  };
  const Case cases[] = {
      {"height -1", -1, {}, 0x000000FF},
      {"height 5", 5, {}, 0x00000005},
      {"texture page 7", 0, {.texture_page = 7}, 0x00000700},
      {"palette bank", 0, {.palette_bank = 1}, 0x00000800},
      {"water", 0, {.water = 1}, 0x00001000},
      {"texture flip 3", 0, {.texture_flip = 3}, 0x00006000},
      {"split", 0, {.split = 1}, 0x00008000},
      {"tile u 15", 0, {.tile_u = 15}, 0x000F0000},
      {"tile v 15", 0, {.tile_v = 15}, 0x00F00000},
      {"encounter set 15", 0, {.encounter_set = 15}, 0x3C000000},
      {"a field past its width is cut", 0, {.texture_flip = 5}, 0x00002000},
  };
  // Height -1 must fill the low byte alone, with no sign bits spilling into the fields above. A
  // flip of 5 is binary 101 and keeps its low two bits, 01, which gives 0x2000 and leaves the
  // split bit untouched.
  for (const Case& c : cases) EXPECT_EQ(cell_word(c.height, c.cell), c.word) << c.name;
  EXPECT_EQ(attribute_word({.shape = 15}), 0x000F);
  EXPECT_EQ(attribute_word({.front_layer = 7}), 0x0070);
  EXPECT_EQ(attribute_word({.back_layer = 7}), 0x0380);
  // Fields combine without overlap: 3 + (2 << 4) + (5 << 7) = 0x003 + 0x020 + 0x280 = 0x2A3.
  EXPECT_EQ(attribute_word({.shape = 3, .front_layer = 2, .back_layer = 5}), 0x02A3);
}

// An area of 3 x 2 blocks whose every corner and cell says where it is.
Terrain marked_area() {
  Terrain t = *Terrain::make(3, 2);
  for (std::int64_t z = 0; z < t.cells_z(); ++z) {
    for (std::int64_t x = 0; x < t.cells_x(); ++x) {
      // The sum passes 255 within the area, so it is wrapped before being moved into the signed
      // byte range. Corner (1, 0) gets 7 - 128 = -121.
      t.set_height(x, z, static_cast<std::int8_t>((x * 7 + z * 13) % 256 - 128));
      t.cell(x, z) = {.tile_u = static_cast<std::uint8_t>(x % 16),
                      .tile_v = static_cast<std::uint8_t>(z % 16),
                      .encounter_set = static_cast<std::uint8_t>((x / 16 + 3 * (z / 16)) % 16)};
      t.attribute(x, z) = {.shape = static_cast<std::uint8_t>((x * 3 + z) % 16),
                           .front_layer = static_cast<std::uint8_t>(x / 16),
                           .back_layer = static_cast<std::uint8_t>(z / 16)};
    }
  }
  return t;
}

// The word of the area's corner (x, z), wrapped, as the marked area makes it.
std::uint32_t marked_word(std::int64_t x, std::int64_t z) {
  // The area is 3 * 16 = 48 cells by 2 * 16 = 32, so corner 48 along x is corner 0 again. The
  // formulas below must stay in step with marked_area.
  x %= 48;
  z %= 32;
  // The unsigned cast keeps a negative height within the low byte: -121 becomes 0x87.
  const auto h = static_cast<std::uint8_t>((x * 7 + z * 13) % 256 - 128);
  return h | static_cast<std::uint32_t>(x % 16) << 16 | static_cast<std::uint32_t>(z % 16) << 20 |
         static_cast<std::uint32_t>((x / 16 + 3 * (z / 16)) % 16) << 26;
}

TEST(Terrain, ABlockHoldsFourQuartersOfCornersThenTheAttributeGrid) {
  const Terrain t = marked_area();
  struct Probe {
    const char* name;
    std::uint32_t block, quarter, row, column;
  };
  const Probe probes[] = {
      {"block 0's first corner", 0, 0, 0, 0},
      {"quarter 1 starts half a block along x", 0, 1, 0, 0},
      {"quarter 2 starts half a block along z", 0, 2, 3, 5},
      {"quarter 3's inner corner", 4, 3, 7, 7},
      {"the ninth column is the next quarter's first", 1, 0, 2, 8},
      {"the ninth row of the area's last row wraps to its first", 5, 2, 8, 4},
      {"the far corner of the area's last block wraps to the area's origin", 5, 3, 8, 8},
  };
  for (const Probe& p : probes) {
    const Bytes b = t.block(p.block);
    // Four quarters of 9 x 9 four-byte corners take 4 * 324 = 1296 bytes, and 16 x 16 two-byte
    // attributes take 512, which makes 1808.
    ASSERT_EQ(b.size(), 1808u);
    // Bit 0 of the quarter moves half a block along x and bit 1 half a block along z. Block 5,
    // quarter 3, row 8, column 8 gives x = 32 + 8 + 8 = 48 and z = 16 + 8 + 8 = 32, which both
    // wrap to 0.
    const std::int64_t x = 16 * (p.block % 3) + 8 * (p.quarter & 1) + p.column;
    const std::int64_t z = 16 * (p.block / 3) + 8 * (p.quarter >> 1) + p.row;
    EXPECT_EQ(word_at(b, 324 * p.quarter + 36 * p.row + 4 * p.column), marked_word(x, z)) << p.name;
  }
  // The attribute of cell (r, c) of block 4 (column 1, row 1) at 1296 + 32 r + 2 c.
  const Bytes b = t.block(4);
  for (const auto& [r, c] : {std::pair{0, 0}, {15, 15}, {3, 11}}) {
    const std::int64_t x = 16 + c, z = 16 + r;
    // For row 3, column 11 the cell is x = 27, z = 19: shape 100 % 16 = 4, front layer 1 and back
    // layer 1, so the halfword is 4 + 16 + 128 = 148.
    const std::uint16_t expected =
        static_cast<std::uint16_t>((x * 3 + z) % 16 | (x / 16) << 4 | (z / 16) << 7);
    EXPECT_EQ(b[1296 + 32 * r + 2 * c] | b[1297 + 32 * r + 2 * c] << 8, expected) << r << " " << c;
  }
}

TEST(Terrain, TheBlockFilesHoldEachBlockSectorInRowAndInColumnOrder) {
  const Terrain t = marked_area();
  const Bytes rows = t.row_file(), columns = t.column_file();
  ASSERT_EQ(rows.size(), 6u * 2048);
  ASSERT_EQ(columns.size(), 6u * 2048);
  // Column order: the area's columns one after the other, each from low z to high z.
  const std::uint32_t column_order[6] = {0, 3, 1, 4, 2, 5};
  std::set<Bytes> tails;
  for (std::uint32_t n = 0; n < 6; ++n) {
    const Bytes sector = t.block_sector(n);
    ASSERT_EQ(sector.size(), 2048u);
    EXPECT_EQ(Bytes(sector.begin(), sector.begin() + 1808), t.block(n)) << n;
    tails.insert(Bytes(sector.begin() + 1808, sector.end()));
    EXPECT_EQ(Bytes(rows.begin() + 2048 * n, rows.begin() + 2048 * (n + 1)), sector) << n;
    EXPECT_EQ(Bytes(columns.begin() + 2048 * n, columns.begin() + 2048 * (n + 1)),
              t.block_sector(column_order[n]))
        << n;
    // The inverse of the order above: block 3 is second in the column file, so its sector is 1.
    EXPECT_EQ(t.column_file_sector(column_order[n]), n);
  }
  EXPECT_EQ(tails.size(), 6u) << "each sector's unkept tail marks its block";
}

TEST(Terrain, AnAreaHoldsOneTo256Blocks) {
  struct Case {
    std::uint32_t x, z;
    bool made;
  };
  // The limit is on the product and not on a side: 256 x 1 is accepted, while 17 x 16 = 272 is
  // refused, as is a side of zero.
  const Case cases[] = {{1, 1, true},  {16, 16, true},  {256, 1, true}, {0, 4, false},
                        {4, 0, false}, {17, 16, false}, {257, 1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(Terrain::make(c.x, c.z).has_value(), c.made) << c.x << "x" << c.z;
}

}  // namespace
}  // namespace qel_testkit::worldmap

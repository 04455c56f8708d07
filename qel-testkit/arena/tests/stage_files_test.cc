// The kit's stage height file: cell (column, row) at word column + 128 row, its height in the
// low 16 bits (times 12 once loaded), its kind in bits 24-25.
#include "qel_testkit/arena/stage_files.h"

#include <gtest/gtest.h>

namespace qel_testkit::arena {
namespace {

std::uint32_t cell(const std::vector<std::uint8_t>& b, std::uint32_t c, std::uint32_t r) {
  const std::uint32_t at = 4 * (c + kGridSide * r);
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}

TEST(StageFiles, CellsHoldHeightAndKindInRowsByZ) {
  StageFloor f;
  // Column and row weigh differently, so swapping them shows: cell (5, 9) holds -13, while (9, 5)
  // would hold -1.
  f.height = [](std::uint32_t c, std::uint32_t r) {
    return static_cast<std::int16_t>(static_cast<int>(c) - 2 * static_cast<int>(r));
  };
  f.kind = [](std::uint32_t c, std::uint32_t r) { return static_cast<std::uint8_t>((c + r) % 4); };
  const auto file = stage_height_file(f), loaded = loaded_height_grid(f);
  // The cells take 128 * 128 * 4 = 65536 bytes, and 16 more follow them.
  ASSERT_EQ(file.size(), 65552u);
  EXPECT_EQ(cell(file, 5, 9), 2u << 24 | static_cast<std::uint16_t>(5 - 18));
  // The scaled height is -156; casting it to 16 bits in the expected value checks that its sign
  // bits stay out of the kind.
  EXPECT_EQ(cell(loaded, 5, 9), 2u << 24 | static_cast<std::uint16_t>(12 * (5 - 18)));
  EXPECT_EQ(cell(loaded, 127, 0), 3u << 24 | 12u * 127);
  // Kind 4 is the first value over the limit.
  f.kind = [](auto, auto) { return std::uint8_t{4}; };
  EXPECT_THROW(stage_height_file(f), std::invalid_argument);
}

TEST(StageFiles, ACellsLookFillsTheGroundBitsAroundItsKind) {
  StageFloor f;
  f.look = [](std::uint32_t c, std::uint32_t) {
    return GroundLook{3, 2, static_cast<std::uint8_t>(c % 16), 9};
  };
  f.kind = [](auto, auto) { return std::uint8_t{1}; };
  const auto file = stage_height_file(f);
  EXPECT_EQ(cell(file, 5, 0), 9u << 28 | 1u << 24 | 5u << 20 | 2u << 18 | 3u << 16);
  // Group 4 needs a third bit, which would fall into the texture field.
  f.look = [](auto, auto) { return GroundLook{4, 0, 0, 0}; };
  EXPECT_THROW(stage_height_file(f), std::invalid_argument);
}

TEST(StageFiles, TheDrawTablesWordsNameEachPageAndPalette) {
  const auto t = ground_draw_table();
  // Four groups of four halfword corners take 32 bytes, and four words take the other 16.
  ASSERT_EQ(t.size(), 48u);
  // Group 0 is the tile as it lies; group 2 a half turn.
  EXPECT_EQ(t[2] | t[3] << 8, 0x000F);
  // Group 2 starts at byte 16, and its first corner is the one diagonally opposite.
  EXPECT_EQ(t[16] | t[17] << 8, 0x0F0F);
  // Group 1's word lies at 32 + 4 = 36.
  const std::uint32_t w1 =
      static_cast<std::uint32_t>(t[36] | t[37] << 8 | t[38] << 16 | t[39] << 24);
  EXPECT_EQ(w1 & 0xFFFF, (kGroundPageX + 64) >> 6);
  EXPECT_EQ(w1 >> 16, (kGroundClutY + 1) << 6);
  // Row 64 is the centre, so its limits are 64 - 10 and 64 + 10; row 10 is 54 away and stays
  // empty.
  const RowLimits l = round_row_limits(10);
  EXPECT_EQ(l.left[64], 54);
  EXPECT_EQ(l.right[64], 74);
  EXPECT_EQ(l.left[10], 127);
  EXPECT_EQ(l.right[10], 0);
}

}  // namespace
}  // namespace qel_testkit::arena

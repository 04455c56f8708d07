/*
 * Checks the generated screen tables for the sizes and layout the game expects. The sheet test
 * decodes the packed image and compares it with the colour and texel functions, so packer and
 * functions must agree.
 */
#include "qel_testkit/field/screen_tables.h"

#include <gtest/gtest.h>

#include <set>

namespace qel_testkit::field {
namespace screen_tables_test {
namespace {

// Reads little-endian; at() throws past the end, so a short buffer fails the test.
std::uint16_t u16_at(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

TEST(ScreenTables, TheSheetIsAFourBitTimWithItsPaletteAndNoTransparentTexel) {
  const Bytes tim = status_panel_sheet();
  // Header, flags (4-bit with a palette), the palette block (12 + 32 bytes), the pixel block.
  ASSERT_EQ(tim.size(), 8u + 12 + 32 + 12 + 2u * kStatusPanelSheetWords * kStatusPanelSheetRows);
  EXPECT_EQ(u16_at(tim, 4), 0x8);
  // Skips the 8-byte header, the 12-byte block header and colour 0, which takes 2 bytes.
  EXPECT_EQ(u16_at(tim, 8 + 12 + 2), status_panel_colour(1));
  const std::size_t pixels = 8 + 12 + 32 + 12;
  EXPECT_EQ(u16_at(tim, pixels - 4), kStatusPanelSheetWords);
  for (std::size_t w = 0; w < kStatusPanelSheetWords * kStatusPanelSheetRows; ++w) {
    const std::uint16_t word = u16_at(tim, pixels + 2 * w);
    // Each word packs four texels, the leftmost in the low nibble.
    for (int n = 0; n < 4; ++n) ASSERT_NE((word >> (4 * n)) & 15, 0) << w;
  }
  EXPECT_EQ(u16_at(tim, pixels) & 15, status_panel_texel(0, 0));
  // One row down, the second nibble is the texel at x 1, y 1.
  EXPECT_EQ(u16_at(tim, pixels + 2 * kStatusPanelSheetWords) >> 4 & 15, status_panel_texel(1, 1));
}

TEST(ScreenTables, TheTablesHaveTheGameShapesAndThePiecesEveryFlipAndSelector) {
  EXPECT_EQ(status_panel_piece_bytes().size(), 8u * kStatusPanelPieceCount);
  EXPECT_EQ(status_panel_frame_bytes().size(), 8u * kStatusPanelFrameCount);
  EXPECT_EQ(distortion_strip_source_bytes().size(), 60u);
  std::set<std::uint16_t> flags;
  for (std::uint32_t i = 0; i < kStatusPanelPieceCount; ++i)
    flags.insert(status_panel_piece(i).flags);
  EXPECT_EQ(flags.size(), 12u);
  for (std::uint32_t k = 0; k < kStatusPanelFrameCount; ++k) {
    const PanelFrame f = status_panel_frame(k);
    // The right edge is exclusive, so a frame may end exactly at 256.
    EXPECT_LE(f.u + f.w, 256);
    EXPECT_LE(f.v + f.h, kStatusPanelSheetRows);
  }
  const auto tables = compass_table_bytes();
  ASSERT_EQ(tables.size(), 5u);
  // Stops before the last table, which has no successor to abut.
  for (std::size_t t = 0; t + 1 < tables.size(); ++t) {
    EXPECT_EQ(tables[t].first + tables[t].second.size(), tables[t + 1].first) << "tables abut";
  }
}

}  // namespace
}  // namespace screen_tables_test
}  // namespace qel_testkit::field

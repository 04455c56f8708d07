/*
 * Checks the pixels that subtitles::picture draws from rows of glyph bitmaps, and the half turn
 * that subtitles::turned gives one bitmap. The picture tests ink glyphs with full or by setting
 * row bytes, render them, and compare text areas through expect_text_in or single pixels through
 * is. The expected boxes rest on one layout: a one-pixel margin all round, glyph rows 11 pixels
 * high and 14 apart, and the widest row setting the width.
 */
#include "qel_core/text/subtitles/picture.h"

#include <gtest/gtest.h>

#include "synthetic.h"

namespace picture_test {
namespace {

namespace subtitles = qel_core::subtitles;
using subtitles::Glyph;
using subtitles::GlyphRow;
using subtitles::Picture;
using subtitles::testing::is;

// A glyph inked on every column of every row.
Glyph full(std::uint32_t width) {
  Glyph glyph{width, {}};
  // Columns past width are inked too, so drawing them by mistake would show as extra text.
  glyph.rows.fill(0xFF);
  return glyph;
}

struct Box {
  std::uint32_t left, top, right, bottom;  // inclusive
  bool holds(std::uint32_t x, std::uint32_t y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
};

// Every pixel inside the boxes is text and none outside is.
void expect_text_in(const Picture& picture, std::initializer_list<Box> boxes) {
  // Outline and ground count alike here as not text; tests that care which of them a pixel has ask
  // is directly.
  for (std::uint32_t y = 0; y < picture.height; y++) {
    for (std::uint32_t x = 0; x < picture.width; x++) {
      const bool inside =
          std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.holds(x, y); });
      EXPECT_EQ(is(picture, x, y, subtitles::kText), inside) << x << "," << y;
    }
  }
}

TEST(SubtitlePicture, OneRowOfThreeNarrowGlyphsKeepsAOnePixelMargin) {
  const std::vector<GlyphRow> rows{{full(8), full(8), full(8)}};
  const Picture picture = subtitles::picture(rows);
  EXPECT_EQ(picture.width, 26u);
  EXPECT_EQ(picture.height, 13u);
  EXPECT_EQ(picture.rgba.size(), 26u * 13u * 4u);
  expect_text_in(picture, {{1, 1, 24, 11}});
  for (std::uint32_t x = 0; x < 26; x++) {
    EXPECT_TRUE(is(picture, x, 0, subtitles::kOutline));
    EXPECT_TRUE(is(picture, x, 12, subtitles::kOutline));
  }
}

TEST(SubtitlePicture, RowsAreCentredFourteenPixelsApart) {
  const std::vector<GlyphRow> rows{{full(8), full(8), full(8)}, {full(12), full(12), full(12)}};
  const Picture picture = subtitles::picture(rows);
  EXPECT_EQ(picture.width, 38u);
  EXPECT_EQ(picture.height, 27u);
  // The rows are 24 and 36 wide, so the first starts at (36 - 24) / 2 + 1 = 7; the second starts
  // 14 lower, at 15.
  expect_text_in(picture, {{7, 1, 30, 11}, {1, 15, 36, 25}});
  // The gap row between them borders both rows; the first row's sides are ground.
  EXPECT_TRUE(is(picture, 10, 13, subtitles::kGround));
  EXPECT_TRUE(is(picture, 10, 12, subtitles::kOutline));
  EXPECT_TRUE(is(picture, 10, 14, subtitles::kOutline));
  EXPECT_TRUE(is(picture, 2, 5, subtitles::kGround));
  EXPECT_TRUE(is(picture, 6, 5, subtitles::kOutline));
}

TEST(SubtitlePicture, CentresEachRowByItsOwnWidth) {
  const std::vector<GlyphRow> rows{{full(12)}, {full(8), full(8), full(8)}};
  expect_text_in(subtitles::picture(rows), {{7, 1, 18, 11}, {1, 15, 24, 25}});
  const std::vector<GlyphRow> mixed{{full(8)}, {full(8), full(12)}, {full(12)}};
  // (20 - 8) / 2 + 1 = 7 and (20 - 12) / 2 + 1 = 5.
  expect_text_in(subtitles::picture(mixed), {{7, 1, 14, 11}, {1, 15, 20, 25}, {5, 29, 16, 39}});
}

TEST(SubtitlePicture, AnEmptyRowTakesItsFourteenPixels) {
  const std::vector<GlyphRow> rows{{full(8)}, {}};
  const Picture picture = subtitles::picture(rows);
  EXPECT_EQ(picture.width, 10u);
  EXPECT_EQ(picture.height, 27u);
  expect_text_in(picture, {{1, 1, 8, 11}});
  // Row 12 is left out because it holds the outline below the glyph.
  for (std::uint32_t y = 13; y < 27; y++) {
    for (std::uint32_t x = 0; x < 10; x++) EXPECT_TRUE(is(picture, x, y, subtitles::kGround));
  }
  EXPECT_EQ(subtitles::picture(std::vector<GlyphRow>{{}}).height, 13u);
}

TEST(SubtitlePicture, DrawsOnlyTwelveColumnsAndNoneBeyondTheWidth) {
  const std::vector<GlyphRow> rows{{full(8), full(12)}};
  // The narrow glyph's columns 8 to 11 and the wide one's 12 to 15 stay undrawn.
  expect_text_in(subtitles::picture(rows), {{1, 1, 20, 11}});
  Glyph sparse{12, {}};
  sparse.rows[0] = 0x00;
  // This byte is the right half of row 0. Of its inked columns only 11 is below 12, and the margin
  // moves it to x = 12.
  sparse.rows[1] = 0x1F;  // columns 11 to 15
  const std::vector<GlyphRow> one{{sparse}};
  expect_text_in(subtitles::picture(one), {{12, 1, 12, 1}});
}

TEST(SubtitlePicture, ALonePixelGetsEightOutlinePixelsInTheExactColours) {
  Glyph dot{8, {}};
  dot.rows[2 * 5] = 0x10;  // row 5, column 3
  const std::vector<GlyphRow> rows{{dot}};
  const Picture picture = subtitles::picture(rows);
  const std::uint32_t cx = 1 + 3, cy = 1 + 5;
  for (std::uint32_t y = 0; y < picture.height; y++) {
    for (std::uint32_t x = 0; x < picture.width; x++) {
      // The coordinates are unsigned, so the smaller is taken from the larger; x - cx would wrap
      // round at x = 0.
      const std::uint32_t dx = x > cx ? x - cx : cx - x, dy = y > cy ? y - cy : cy - y;
      const auto& wanted = dx == 0 && dy == 0   ? subtitles::kText
                           : dx <= 1 && dy <= 1 ? subtitles::kOutline
                                                : subtitles::kGround;
      EXPECT_TRUE(is(picture, x, y, wanted)) << x << "," << y;
    }
  }
  // The picture is 10 wide, so the dot at (4, 6) starts at byte 4 * (6 * 10 + 4) = 256.
  const std::size_t at = 4 * (std::size_t{cy} * picture.width + cx);
  EXPECT_EQ(std::vector<std::uint8_t>(picture.rgba.begin() + at, picture.rgba.begin() + at + 4),
            (std::vector<std::uint8_t>{239, 239, 239, 255}));
  EXPECT_EQ(std::vector<std::uint8_t>(picture.rgba.begin() + at - 4, picture.rgba.begin() + at),
            (std::vector<std::uint8_t>{49, 33, 132, 255}));
  EXPECT_EQ(std::vector<std::uint8_t>(picture.rgba.begin(), picture.rgba.begin() + 4),
            (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(SubtitleTurn, TurnsAGlyphUpsideDownWithinItsInkBox) {
  // Ink on rows 2 to 8 and columns 3 to 4: a foot at column 3 on row 2, a stem at column 4.
  qel_core::locale::GlyphRows rows{};
  rows[2] = 0x1000;
  for (std::size_t r = 3; r <= 8; r++) rows[r] = 0x0800;
  rows[5] |= 0x0008;  // column 12, never drawn: outside the box and cleared
  qel_core::locale::GlyphRows wanted{};
  // Within the box row r goes to 10 - r and column c to 7 - c, so the foot at row 2, column 3
  // lands on row 8, column 4. Column 0 is the top bit, which makes that 0x0800.
  for (std::size_t r = 2; r <= 7; r++) wanted[r] = 0x1000;
  wanted[8] = 0x0800;
  EXPECT_EQ(subtitles::turned(rows), wanted);
  EXPECT_EQ(
      subtitles::turned(wanted),
      (qel_core::locale::GlyphRows{0, 0, 0x1000, 0x0800, 0x0800, 0x0800, 0x0800, 0x0800, 0x0800}));
  // With no ink box to turn in, the rows come back unchanged: the undrawn bits are kept here, not
  // cleared as above.
  const qel_core::locale::GlyphRows undrawn{0, 0, 0x000F};
  EXPECT_EQ(subtitles::turned(undrawn), undrawn) << "no ink in the drawn columns";
}

}  // namespace
}  // namespace picture_test

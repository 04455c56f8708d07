// The glyph text: the character mapping, the quads a line queues and where, the 100-quad limit,
// the width scale, aligned lines and the highlight colours, against the kit's glyph table.
#include <random>

#include "arena_menus_fixture.h"

namespace arena_menus_test {
namespace {

using Text = Menus;

// Each glyph entry takes four bytes, so a found sign gives the table's address plus 4 times its
// index, and a missing one gives 0. The last two cases show that only the low byte is looked up,
// with its top bit kept: 0x141 finds 'A' (0x41), while 0xC1 finds nothing.
TEST_F(Text, FindsEveryGlyphOfTheMappingAndNothingElse) {
  const struct {
    u32 c;
    s32 index;
  } cases[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'Z', 35},  {'!', 36},  {':', 37},
               {'-', 38}, {'/', 39}, {'#', 40}, {' ', 41},  {'\'', 42}, {'a', -1},
               {'(', -1}, {'.', -1}, {0, -1},   {0xC1, -1}, {0x141, 10}};
  for (const auto& c : cases) {
    const u32 expected = c.index < 0 ? 0 : g::arena_text_glyphs + 4 * static_cast<u32>(c.index);
    EXPECT_EQ(call(kFindGlyph, {c.c}), expected) << c.c;
  }
}

TEST_F(Text, FiveCapitalsASpaceAndADigitQueueSevenQuadsAtTheirAdvances) {
  call(kMoveCursor, {40, 100});
  call(kDrawLine, {text("ABCDE 7")});
  ASSERT_EQ(quad_count(), 7u);
  EXPECT_EQ(quad_text(), "ABCDE 7");
  s32 x = 40;
  for (u32 n = 0; n < 7; ++n) {
    EXPECT_EQ(quad_x(n), x) << n;
    EXPECT_EQ(quad_y(n), 100) << n;
    // The tag's top byte counts the words after it, 9 in a 40-byte quad. Byte 7 holds 0x2C, the
    // PlayStation GPU's command for an opaque textured four-cornered polygon.
    EXPECT_EQ(word(quad(n)) >> 24, 9u);
    EXPECT_EQ(byte(quad(n) + 7), 0x2C);
    x += advance("ABCDE 7"[n]);
  }
  EXPECT_EQ(shalf(g::arena_text_cursor_x), 40);
  EXPECT_EQ(shalf(g::arena_text_cursor_y), 120);
}

TEST_F(Text, LowerCaseAndUnknownSignsAreLeftOutWithoutAdvance) {
  call(kMoveCursor, {10, 10});
  call(kDrawLine, {text("AbC.1")});
  EXPECT_EQ(quad_text(), "AC1");
  EXPECT_EQ(quad_x(1), 10 + advance('A'));
  EXPECT_EQ(quad_x(2), 10 + advance('A') + advance('C'));
  EXPECT_EQ(static_cast<s32>(call(kMeasure, {text("AbC.1")})), host_measure("AC1"));
}

TEST_F(Text, AQuadSpansTheGlyphWithItsWidthRoundedUpToFourAndOneRowMoreOfTexels) {
  const auto gl = kit::glyphs()[10];  // "A"
  call(kMoveCursor, {50, 60});
  call(kDrawChar, {'A'});
  const u32 q = quad(0);
  // Setting the two low bits takes the width to the end of its group of four: 8 gives 11 and 5
  // gives 7.
  const u8 w = gl.width | 3;
  // The corners lie 8 bytes apart from q + 8, each with x, y, u and v. The palette and the texture
  // page fill the spare halves of the first two.
  EXPECT_EQ(byte(q + 12), gl.u);
  EXPECT_EQ(byte(q + 13), gl.v);
  EXPECT_EQ(half(q + 14), kFontClut);
  EXPECT_EQ(shalf(q + 16), 50 + w);
  EXPECT_EQ(byte(q + 20), gl.u + w);
  EXPECT_EQ(half(q + 22), kFontTpage);
  EXPECT_EQ(shalf(q + 26), 60 + gl.height);
  EXPECT_EQ(byte(q + 29), gl.v + gl.height + 1);
  EXPECT_EQ(shalf(q + 32), 50 + w);
  EXPECT_EQ(byte(q + 36), gl.u + w);
  EXPECT_EQ(byte(q + 37), gl.v + gl.height + 1);
}

TEST_F(Text, AHundredAndFirstCharacterNeitherDrawsNorAdvances) {
  const std::string line(101, '0');
  call(kMoveCursor, {0, 0});
  call(kDrawChar, {'0'});
  for (u32 k = 1; k < 100; ++k) call(kDrawChar, {'0'});
  ASSERT_EQ(quad_count(), 100u);
  const s16 x = shalf(g::arena_text_cursor_x);
  call(kDrawChar, {'0'});
  EXPECT_EQ(quad_count(), 100u);
  EXPECT_EQ(shalf(g::arena_text_cursor_x), x);
  call(kDropQuads);
  call(kDrawLine, {text(line)});
  EXPECT_EQ(quad_count(), 100u);
  // A count outside the array, as a save state may hold it, writes nothing before it.
  set(g::arena_text_quad_count, 0xFFFFFFFF);
  // Taken as a signed index, 0xFFFFFFFF is -1, which would place the quad in the 40 bytes just
  // before the first one. Those bytes and the count must both stay as they were.
  const auto before = bytes(quads[0] - 40, 40);
  call(kDrawChar, {'0'});
  EXPECT_EQ(bytes(quads[0] - 40, 40), before);
  EXPECT_EQ(word(g::arena_text_quad_count), 0xFFFFFFFFu);
}

TEST_F(Text, WidthScale231NarrowsAdvanceAndQuad) {
  call(kSetScale, {231});
  call(kMoveCursor, {0, 0});
  call(kDrawChar, {'0'});  // width 8
  EXPECT_EQ(shalf(g::arena_text_cursor_x), 9);
  // At full width this quad would be 8 | 3 = 11 wide; the scale brings it to 9.
  EXPECT_EQ(shalf(quad(0) + 16) - shalf(quad(0) + 8), 9);
}

TEST_F(Text, RightAlignedAndCentredLinesReferToTheCursor) {
  const u32 s = text("00000A");
  // The line is 61 wide, so right alignment starts it at 300 - 61 = 239 and centring at 160 - 61 /
  // 2 = 130, the half rounded down to 30.
  ASSERT_EQ(call(kMeasure, {s}), 61u);
  call(kMoveCursor, {300, 50});
  call(kDrawRight, {s});
  EXPECT_EQ(quad_x(0), 239);
  EXPECT_EQ(shalf(g::arena_text_cursor_x), 300);
  EXPECT_EQ(shalf(g::arena_text_cursor_y), 70);
  call(kDropQuads);
  call(kMoveCursor, {160, 50});
  call(kDrawCentered, {s});
  EXPECT_EQ(quad_x(0), 130);
  call(kDrawCentered, {text("")});
  EXPECT_EQ(shalf(g::arena_text_cursor_y), 90);
}

TEST_F(Text, MeasureIsTheHostSumOfTheGlyphTablesAdvances) {
  const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!:-/# 'ab.(";
  for (const u32 seed : {1u, 29u, 4242u}) {
    std::mt19937 rng(seed);
    for (u32 k = 0; k < 20; ++k) {
      // Lengths run from 0 to 29 and scales from 128 to 383. The fixed seeds give the same strings
      // on each run, so a failure can be repeated.
      std::string s(rng() % 30, ' ');
      for (char& c : s) c = alphabet[rng() % alphabet.size()];
      const s32 scale = 128 + static_cast<s32>(rng() % 256);
      set(g::arena_text_width_scale, static_cast<u32>(scale));
      EXPECT_EQ(static_cast<s32>(call(kMeasure, {text(s)})), host_measure(s)) << s << " " << seed;
      next_string = kStrings;
    }
  }
}

TEST_F(Text, HighlightsFlashWithTheVerticalBlankCount) {
  set(g::pad_vblank_count, 7);
  call(kSetHighlight, {1});
  EXPECT_EQ(byte(g::arena_text_red), 140);
  EXPECT_EQ(byte(g::arena_text_green), 255);
  EXPECT_EQ(byte(g::arena_text_blue), 0);
  call(kSetBlue, {1});
  // -141 as a byte is 115, which is 255 - 140: the complement of the red that the highlight gives
  // at the same count.
  EXPECT_EQ(byte(g::arena_text_red), static_cast<u8>(-141));
  EXPECT_EQ(byte(g::arena_text_green), static_cast<u8>(-141));
  EXPECT_EQ(byte(g::arena_text_blue), 255);
  call(kSetHighlight, {0});
  EXPECT_EQ(byte(g::arena_text_red), 255);
  EXPECT_EQ(byte(g::arena_text_blue), 255);
  call(kMoveCursor, {0, 0});
  call(kSetHighlight, {1});
  call(kDrawChar, {'A'});
  // Read as little-endian bytes, the word holds red 0x8C (140), green 0xFF, blue 0 and the command
  // 0x2C, so setting the colour must leave the fourth byte alone.
  EXPECT_EQ(word(quad(0) + 4), 0x2C00FF8Cu);
}

}  // namespace
}  // namespace arena_menus_test

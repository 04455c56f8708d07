/*
 * Checks the path from the text of glyph files to the added letters and their pixels.
 * parse_glyphs() reads one file, glyphs() merges those of several languages into one list,
 * added_codes() gives that list its codes and widths, and compose() draws a letter from a base
 * glyph. Rows are 16-bit values with column 0 in the top bit, and row sets such as drop and clear
 * are bit masks with row 0 in the lowest bit.
 */
#include "qel_core/text/locale/glyphs.h"

#include <gtest/gtest.h>

namespace glyphs_test {
namespace {

namespace locale = qel_core::locale;
using locale::Glyph;
using locale::GlyphRows;

TEST(Glyphs, TheBuiltInFilesAddFiftyTwoLetters) {
  const auto merged = locale::glyphs();
  ASSERT_TRUE(merged) << merged.error();
  // Codes follow the order of the list from 0xFF20, so 52 letters end at 0xFF53, and subtracting
  // 0xFF20 from a code gives the index used below.
  ASSERT_EQ(merged->size(), 52u);
  const locale::Added added = locale::added_codes(*merged);
  EXPECT_EQ(added.wide, (std::set<std::uint16_t>{0xFF23, 0xFF24, 0xFF25}));
  const std::pair<char32_t, std::uint16_t> codes[] = {
      {U'ö', 0xFF20}, {U';', 0xFF21}, {U'—', 0xFF23}, {U'\uFB4F', 0xFF25}, {U'á', 0xFF26},
      {U'ç', 0xFF31}, {U'Á', 0xFF32}, {U'Ç', 0xFF3D}, {U'è', 0xFF3E},      {U'Ü', 0xFF4B},
      {U'ì', 0xFF4C}, {U'Ò', 0xFF4F}, {U'ñ', 0xFF50}, {U'¡', 0xFF52},      {U'¿', 0xFF53}};
  for (const auto& [character, code] : codes) EXPECT_EQ(added.codes.at(character), code);
  const Glyph& a = (*merged)[0xFF32 - 0xFF20];
  EXPECT_EQ(a.base, 0x20);
  EXPECT_EQ(a.drop, (1u << 2) | (1u << 4));
  // Column 3 is 0x8000 >> 3 = 0x1000.
  EXPECT_EQ(a.accent[0], 0x1000);               // "...#."
  EXPECT_EQ(a.accent[1], 0x2000);               // "..#.."
  const Glyph& i = (*merged)[0xFF2C - 0xFF20];  // í
  // Bits 0 to 2 are set, so the top three rows of the base are cleared before the accent is drawn.
  EXPECT_EQ(i.clear, 0b111);
  EXPECT_TRUE((*merged)[0xFF53 - 0xFF20].turn);
  EXPECT_EQ((*merged)[0xFF53 - 0xFF20].base, 0x60);
  // The el's row 3: "####..#...#.".
  EXPECT_EQ((*merged)[5].accent[3], 0xF220);
}

TEST(Glyphs, LettersAreReadWithTheirOptions) {
  // Two patterns for one row are combined: .#.#. is 0x5000 and #.... is 0x8000, which together
  // make 0xD000. Twelve columns fill the upper 12 bits, 0xFFF0. A row number may carry a plus
  // sign.
  const auto read = locale::parse_glyphs(
      "# comment\n\naccent dots 1=.#.#. 1=#.... 4=############\n"
      "x e dots drop=3,+7 wide turn clear=0\n"
      "accent dots 2=#\n"
      "y blank dots\n");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 2u);
  const Glyph& x = (*read)[0];
  EXPECT_EQ(x.character, U'x');
  EXPECT_EQ(x.base, 0x41);
  EXPECT_EQ(x.drop, (1u << 3) | (1u << 7));
  EXPECT_EQ(x.clear, 1u);
  EXPECT_TRUE(x.wide);
  EXPECT_TRUE(x.turn);
  EXPECT_EQ(x.accent[1], 0xD000);
  EXPECT_EQ(x.accent[4], 0xFFF0);
  // A name defined again replaces the accent for the lines after it.
  const Glyph& y = (*read)[1];
  // The base "blank" stands for the space, code 0x10, so the letter consists of its accent alone.
  EXPECT_EQ(y.base, 0x10);
  EXPECT_EQ(y.accent, (GlyphRows{0, 0, 0x8000}));
}

TEST(Glyphs, EveryMessageNamesTheFileAndLine) {
  // Lines count from 1, with empty ones included, as the last case shows. An accent has to be
  // defined above the letter that uses it. The full-width ０ has a code in the font but is refused
  // as a base because it is wide. An accent without rows is allowed.
  const std::pair<const char*, const char*> cases[] = {
      {"accent", "glyphs.txt:1: an accent needs a name"},
      {"accent a 1", "glyphs.txt:1: \"1\" is not <row>=<columns>"},
      {"accent a 11=#", "glyphs.txt:1: row \"11\" is not 0-10"},
      {"accent a x=#", "glyphs.txt:1: row \"x\" is not 0-10"},
      {"accent a 1=#############",
       "glyphs.txt:1: \"#############\" is not up to 12 columns of # and ."},
      {"accent a 1=#o", "glyphs.txt:1: \"#o\" is not up to 12 columns of # and ."},
      {"ab a none", "glyphs.txt:1: \"ab\" is not one character"},
      {"é é none", "glyphs.txt:1: the base is not a narrow glyph of the font"},
      {"é ０ none", "glyphs.txt:1: the base is not a narrow glyph of the font"},
      {"é", "glyphs.txt:1: the base is not a narrow glyph of the font"},
      {"é e none", "glyphs.txt:1: no such accent"},
      {"é e", "glyphs.txt:1: no such accent"},
      {"é e a\naccent a", "glyphs.txt:1: no such accent"},
      {"accent a\né e a drop=", "glyphs.txt:2: row \"\" is not 0-10"},
      {"accent a\né e a clear=1,,2", "glyphs.txt:2: row \"\" is not 0-10"},
      {"accent a\né e a clear=11", "glyphs.txt:2: row \"11\" is not 0-10"},
      {"accent a\n\né e a narrow", "glyphs.txt:3: \"narrow\" is not drop=, clear=, wide or turn"},
  };
  for (const auto& [text, message] : cases) {
    const auto read = locale::parse_glyphs(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), message);
  }
}

TEST(Glyphs, MergingKeepsFirstCodesAndRefusesDifferences) {
  locale::GlyphFiles files;
  files[0] = "accent a 0=#\né e a\nö o a";
  // é is repeated here with the same drawing, so it keeps its first place and adds nothing. Only ü
  // is new and becomes the third letter.
  files[3] = "accent a 0=#\nü u a\né e a";
  const auto merged = locale::glyphs(files);
  ASSERT_TRUE(merged) << merged.error();
  ASSERT_EQ(merged->size(), 3u);
  EXPECT_EQ((*merged)[2].character, U'ü');

  // The accent is the same as before; the one dropped row is enough to make the two é conflict.
  // The message starts with the language of the later file.
  files[3] = "accent a 0=#\né e a drop=1";
  const auto differs = locale::glyphs(files);
  ASSERT_FALSE(differs);
  EXPECT_EQ(differs.error(), "it: 'é' differs from another language's");

  files[3] = "accent";
  EXPECT_EQ(locale::glyphs(files).error(), "it: glyphs.txt:1: an accent needs a name");

  std::string many = "accent a\n";
  for (char32_t c = 0x100; c < 0x100 + 224; c++) {
    // quoted_character() puts a quote mark at each end, and substr() takes both off again.
    many += locale::quoted_character(c).substr(1, locale::quoted_character(c).size() - 2);
    many += " a a\n";
  }
  // Empties the earlier files, so that only the letters of this one are counted.
  files = {};
  files[4] = many;
  EXPECT_EQ(locale::glyphs(files).error(), "224 added glyphs, at most 223");
  // Removes the last line: the search starts before the final line break and finds the one ahead
  // of it. The 223 letters left would take the codes 0xFF20 to 0xFFFE.
  many.erase(many.rfind("\n", many.size() - 2) + 1);
  files[4] = many;
  ASSERT_TRUE(locale::glyphs(files));
}

TEST(Glyphs, ComposingDropsTurnsClearsAndDrawsTheAccent) {
  // Each row gets its own value, so the result shows which base row landed where.
  GlyphRows base{};
  for (std::size_t r = 0; r < locale::kGlyphRows; r++)
    base[r] = static_cast<std::uint16_t>(0x10 * (r + 1));
  Glyph dropped;
  dropped.drop = (1u << 2) | (1u << 4);
  const GlyphRows out = locale::compose(base, dropped);
  // Rows 2 and 4 vanish and what lies above each of them moves down. Rows 0 and 1 move by two, row
  // 3 by one, and the top two rows become blank.
  const GlyphRows wanted{0,       0,       base[0], base[1], base[3], base[5],
                         base[6], base[7], base[8], base[9], base[10]};
  EXPECT_EQ(out, wanted);

  // "!": a bar in column 5 on rows 1 to 6, a dot on row 8; turned, a dot above a bar.
  GlyphRows bang{};
  for (std::size_t r = 1; r <= 6; r++) bang[r] = 0x0400;
  bang[8] = 0x0400;
  Glyph turn;
  turn.turn = true;
  // The ink covers rows 1 to 8, so row r moves to 9 - r: the dot goes from 8 to 1 and the bar from
  // 1-6 to 3-8.
  GlyphRows turned{};
  turned[1] = 0x0400;
  for (std::size_t r = 3; r <= 8; r++) turned[r] = 0x0400;
  EXPECT_EQ(locale::compose(bang, turn), turned);
  // A glyph without ink has no box to turn in and must come back empty.
  EXPECT_EQ(locale::compose(GlyphRows{}, turn), GlyphRows{});

  // Turning mirrors columns within the ink box too.
  GlyphRows corner{};
  corner[2] = 0xC000;  // columns 0 and 1
  corner[4] = 0x2000;  // column 2
  // The box spans rows 2 to 4 and columns 0 to 2. Column 2 of row 4 goes to column 0 of row 2, and
  // columns 0 and 1 of row 2 go to columns 2 and 1 of row 4, which is 0x6000.
  GlyphRows mirrored{};
  mirrored[2] = 0x8000;
  mirrored[4] = 0x6000;
  EXPECT_EQ(locale::compose(corner, turn), mirrored);

  Glyph accented;
  accented.clear = 0b111;
  accented.accent[0] = 0x1000;
  accented.accent[2] = 0x0010;
  // Clearing comes before drawing. Row 2 of the base was 0x0030 and ends as the accent's 0x0010
  // alone, and rows 0 and 2 would be blank if the order were reversed.
  GlyphRows clear_wanted = base;
  clear_wanted[0] = 0x1000;
  clear_wanted[1] = 0;
  clear_wanted[2] = 0x0010;
  EXPECT_EQ(locale::compose(base, accented), clear_wanted);
}

}  // namespace
}  // namespace glyphs_test

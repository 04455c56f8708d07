/*
 * Checks that subtitles::draw turns a timing line and a language into a picture by walking the
 * encoded text through the fonts found in game memory. Drawing builds the subtitle set and places
 * both fonts in memory; the tests then draw and compare with a picture put together from glyphs by
 * subtitles::picture. The set is fixed when it is built, while game memory is read at each draw,
 * so a test can change a font word between two draws. Text that the fonts cannot draw gives no
 * picture at all, not a partial one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "qel_core/text/locale/package.h"
#include "qel_core/text/subtitles/picture.h"
#include "synthetic.h"

namespace draw_test {
namespace {

namespace subtitles = qel_core::subtitles;
namespace testing = subtitles::testing;
using qel_core::locale::Language;
using qel_core::locale::ONE_BYTE;
using subtitles::Glyph;
using subtitles::GlyphRow;
using subtitles::Line;

// Has to agree with the timing line "1.4.1 3 54" that Drawing builds from.
constexpr Line kLine{1, 4, 1, 3, 54};

// The character must have a one-byte code, because the result of find is dereferenced without a
// check.
Glyph game_glyph(char32_t character, std::uint32_t width = 8) {
  return {width, testing::glyph_rows(*ONE_BYTE.find(character), false)};
}
Glyph japanese_glyph(std::uint16_t code, std::uint32_t width) {
  return {width, testing::glyph_rows(code, true)};
}

// Joins each pair of bytes into one 16-bit row, high byte first: 0x50 and 0x00 give 0x5000.
// compose and turned work on rows in this form.
qel_core::locale::GlyphRows rows_of(const Glyph& glyph) {
  qel_core::locale::GlyphRows rows{};
  for (std::size_t k = 0; k < rows.size(); k++) {
    rows[k] = static_cast<std::uint16_t>(glyph.rows[2 * k] << 8 | glyph.rows[2 * k + 1]);
  }
  return rows;
}
// The reverse of rows_of. The width has to be passed in because the rows do not carry it.
Glyph glyph_of(const qel_core::locale::GlyphRows& rows, std::uint32_t width) {
  Glyph glyph{width, {}};
  for (std::size_t k = 0; k < rows.size(); k++) {
    glyph.rows[2 * k] = static_cast<std::uint8_t>(rows[k] >> 8);
    glyph.rows[2 * k + 1] = static_cast<std::uint8_t>(rows[k]);
  }
  return glyph;
}

// One timing line, its texts by language, three added letters and five Japanese codes.
struct Drawing {
  testing::SyntheticSet files;
  subtitles::Subtitles set;
  testing::ModuleMemory memory;

  explicit Drawing(std::string english, std::string japanese = "あい{n}漢字か") {
    files = testing::SyntheticSet::with_timings("1.4.1 3 54\n");
    // Texts are indexed by language, 0 for English, 3 for French and 6 for Japanese, and each line
    // repeats the number of its timing line.
    files.texts[0] = "1.4.1 " + english + "\n";
    files.texts[6] = "1.4.1 " + japanese + "\n";
    files.japanese_font =
        "あ 10\nい 70\n漢 F801\n字 F941\nか F850\nさ 05\nし F701\nす FA00\nせ 0100\nそ F9FF\n";
    // The added letters are given once, in one language's glyph file, yet English texts draw them
    // too. In order they are è with an accent, — wide, and ¡ as a ! that is turned.
    files.glyphs[2] =
        "accent grave 0=.#...\nè e grave\n— - grave wide\naccent none\n¡ ! none turn\n";
    auto built = subtitles::build(files.files());
    // A constructor cannot use ASSERT, which returns a value. After a failed build the set stays
    // empty, and the tests that use it fail in turn.
    EXPECT_TRUE(built) << built.error();
    if (built) set = std::move(*built);
    testing::put_game_font(memory);
    testing::put_japanese_font(memory);
  }
  std::optional<subtitles::Picture> draw(Language language = Language::English) {
    return subtitles::draw(set, memory.memory(), kLine, language);
  }
};

TEST(SubtitleDraw, WalksTheEncodedTextThroughTheGameFont) {
  Drawing d("Hi{n}\uFF10.");
  const std::vector<GlyphRow> rows{{game_glyph('H'), game_glyph('i')},
                                   {game_glyph(U'\uFF10', 12), game_glyph('.')}};
  EXPECT_EQ(d.draw(), subtitles::picture(rows));
  // Every language but Japanese draws from the game's font.
  d.files.texts[3] = "1.4.1 Hi{n}\uFF10.\n";
  // The set does not follow later changes to the files, so it is built again for the French text.
  d.set = *subtitles::build(d.files.files());
  EXPECT_EQ(d.draw(Language::French), subtitles::picture(rows));
}

TEST(SubtitleDraw, AClosingRowBreakAddsAnEmptyRow) {
  Drawing d("Hi{n}");
  const auto picture = d.draw();
  ASSERT_TRUE(picture);
  // The row after the closing {n} has no glyphs but still adds to the height.
  EXPECT_EQ(picture->height, 27u);
  EXPECT_EQ(*picture,
            subtitles::picture(std::vector<GlyphRow>{{game_glyph('H'), game_glyph('i')}, {}}));
}

TEST(SubtitleDraw, ComposesAddedLettersFromTheirBaseGlyphs) {
  Drawing d("\u00E8\u2014\u00A1");
  const auto& letters = d.set.glyphs;
  ASSERT_EQ(letters.size(), 3u);
  const Glyph e = game_glyph('e'), dash = game_glyph('-'), bang = game_glyph('!');
  // The letters follow the order of the glyph file. è and ¡ keep the width 8 of their base glyphs,
  // while — is wide and takes 12.
  const std::vector<GlyphRow> rows{{
      glyph_of(qel_core::locale::compose(rows_of(e), letters[0]), 8),
      glyph_of(qel_core::locale::compose(rows_of(dash), letters[1]), 12),
      glyph_of(subtitles::turned(rows_of(bang)), 8),
  }};
  EXPECT_EQ(d.draw(), subtitles::picture(rows));
  // If compose changed nothing, both sides above would still agree; this shows that the accent
  // adds ink.
  EXPECT_NE(rows[0][0], e) << "the accent is drawn in";
}

TEST(SubtitleDraw, GivesNoPictureForWhatTheFontCannotDraw) {
  using Change = std::function<void(testing::ModuleMemory&)>;
  // Returns a change that writes one 16-bit field of the font's header, at an offset from the
  // font's start.
  const auto header = [](std::uint32_t at, std::uint16_t value) {
    return [=](testing::ModuleMemory& m) { m.put_u16(testing::kGameFont + at, value); };
  };
  // Texts the font draws until game memory changes.
  const struct {
    std::string text;
    Change change;
  } changed[] = {
      {"Hi", [](testing::ModuleMemory& m) { m.put_u32(qel_core::locale::kTextFont, 0); }},
      {"Hi", [](testing::ModuleMemory& m) { m.put_u32(qel_core::locale::kTextFont, 0xFFFFFFF8); }},
      {"\uFF10", header(4, 0x61)},   // at the font's first code past its one-byte codes
      {"H I", header(12, 0x11)},     // the space, below the font's first code
      {"\u00E8", header(12, 0x42)},  // an added letter whose base is below the first code
  };
  for (const auto& c : changed) {
    Drawing d(c.text);
    // Draws once beforehand, so the missing picture below can only come from the change.
    ASSERT_TRUE(d.draw()) << c.text;
    c.change(d.memory);
    EXPECT_EQ(d.draw(), std::nullopt) << c.text;
  }
  // Paging, waiting and other control codes have no glyph. Added letters are numbered from 0x20,
  // so FF 23 would be a fourth one where only three exist.
  for (const std::string text : {"Hi{p}", "Hi{0F}", "Hi{wait 3}",
                                 "\u00E9",     // no glyph and no addition: the encoding fails
                                 "{FF10}",     // an added code below 0x20
                                 "{FF23}"}) {  // past the three additions
    Drawing d(text);
    EXPECT_EQ(d.draw(), std::nullopt) << text;
  }
  Drawing d("Hi");
  // Same number and first frame, but an end of 55 where the set has 54: the line must match in
  // full.
  EXPECT_EQ(subtitles::draw(d.set, d.memory.memory(), Line{1, 4, 1, 3, 55}, Language::English),
            std::nullopt);
}

TEST(SubtitleDraw, WalksJapaneseTextThroughTheJapaneseFont) {
  Drawing d("Hi");
  // Codes come from the Japanese font list: あ is 0x10 and 漢 is 0xF801. Widths differ by glyph, 8
  // or 12.
  const std::vector<GlyphRow> rows{
      {japanese_glyph(0x10, 8), japanese_glyph(0x70, 12)},
      {japanese_glyph(0xF801, 8), japanese_glyph(0xF941, 12), japanese_glyph(0xF850, 12)}};
  EXPECT_EQ(d.draw(Language::Japanese), subtitles::picture(rows));
  // The game's own font plays no part.
  d.memory.put_u32(qel_core::locale::kTextFont, 0);
  EXPECT_EQ(d.draw(Language::Japanese), subtitles::picture(rows));
}

TEST(SubtitleDraw, GivesNoJapanesePictureWithoutItsDataOrCode) {
  // Unlike the header helper above, this writes a 32-bit word at an absolute address.
  const auto block = [](std::uint32_t at, std::uint32_t value) {
    return [=](testing::ModuleMemory& m) { m.put_u32(at, value); };
  };
  // The first word at kJapaneseBlockAt must not be 0, and the word after it is the font's size in
  // bytes. One byte less and そ, whose glyph is the last, no longer fits.
  const struct {
    std::string text;
    std::function<void(testing::ModuleMemory&)> change;
  } cases[] = {
      {"あう", [](testing::ModuleMemory&) {}},  // う has no code
      {"あ", block(qel_core::locale::kJapaneseBlock, 0)},
      {"あ", block(qel_core::locale::kJapaneseBlock, 0xFFFFFFFE)},
      {"あ", block(testing::kJapaneseBlockAt, 0)},
      {"さ", [](testing::ModuleMemory&) {}},  // below the first one-byte code
      {"し", [](testing::ModuleMemory&) {}},  // below the first page
      {"せ", [](testing::ModuleMemory&) {}},
      {"す", [](testing::ModuleMemory&) {}},  // past the font's end
      {"そ", block(testing::kJapaneseBlockAt + 4, testing::kJapaneseFontBytes - 1)},
  };
  for (const auto& c : cases) {
    Drawing d("Hi", c.text);
    c.change(d.memory);
    EXPECT_EQ(d.draw(Language::Japanese), std::nullopt) << c.text;
  }
  // The same glyph with the size left alone, which shows that the limit is exact.
  Drawing last("Hi", "そ");
  EXPECT_EQ(last.draw(Language::Japanese),
            subtitles::picture(std::vector<GlyphRow>{{japanese_glyph(0xF9FF, 12)}}))
      << "the font's last glyph";
}

}  // namespace
}  // namespace draw_test

// The message windows' glyphs in the translated module: drawing against the host's pixel rule,
// the two planes, glyph widths, glyphs found in a font record, and the Japanese font of the
// language the host adds.
#include <random>
#include <set>

#include "dialogue/global_addresses.h"
#include "hooks_fixture.h"
#include "runtime/cells.h"
#include "tests/shared/host/glyph_reference.h"

namespace hooks_test {
namespace glyph_test {
namespace {

// Image sizes count in halfwords of four pixels, so a row of 62 halfwords spans 248 pixels and the
// whole image takes 2 * 62 * 13 = 1612 bytes.
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kStride = 62;
constexpr u32 kRows = 13;

// The fixed seed makes a failing glyph reproducible from one run to the next.
Bytes random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

class Glyphs : public HooksModule {
 protected:
  // The base set-up comes first because it attaches the imports and initialises the module's heap.
  // The glyph data holds 96 one-byte glyphs (codes 32 to 127) and two pages of 256, for leads 254
  // and 255, at 22 bytes a glyph.
  void SetUp() override {
    HooksModule::SetUp();
    // One-byte glyphs from code 32 (the first 40 narrow), two-byte pages from lead 254.
    game_font.first_one_byte = 32;
    game_font.narrow_one_byte = 40;
    game_font.first_lead = 254;
    game_font.narrow_two_byte_limit = 100;
    game_font.two_byte_offset = 96 * 22;
    game_font.glyphs = random_bytes(96 * 22 + 2 * 256 * 22, 105);
    game_record = install_game_font(game_font);
    image = stage(Bytes(2 * kStride * kRows, 0));
  }

  Glyph one_byte_glyph(u32 code) const { return glyph_at(22 * (code - 32)); }
  // A page is 256 * 22 = 5632 bytes, so lead 255 with code 3 starts at 2112 + 66 + 5632 = 7810 in
  // the glyph data.
  Glyph two_byte_glyph(u32 lead, u32 code) const {
    return glyph_at(game_font.two_byte_offset + 22 * code + 5632 * (lead - 254));
  }
  Glyph glyph_at(std::size_t offset) const {
    Glyph g;
    std::copy_n(game_font.glyphs.begin() + static_cast<long>(offset), 22, g.begin());
    return g;
  }
  // Module memory is little-endian, so the low byte of a halfword comes first; fill_image writes
  // in the same order.
  GlyphImage module_image() {
    GlyphImage out(kStride, kRows);
    const Bytes b = bytes(image, 2 * kStride * kRows);
    for (std::size_t i = 0; i < out.halfwords.size(); i++) {
      out.halfwords[i] = static_cast<std::uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
    }
    return out;
  }
  void fill_image(const GlyphImage& with) {
    Bytes b;
    for (const std::uint16_t h : with.halfwords) {
      b.push_back(static_cast<std::uint8_t>(h));
      b.push_back(static_cast<std::uint8_t>(h >> 8));
    }
    put(image, b);
  }
  // The column counts halfwords while the destination is a byte address, hence the doubling. Lead
  // 0 stands for a one-byte glyph.
  void draw(u32 lead, u32 code, u32 column, u32 plane) {
    call(kDrawGlyph, {lead, code, image + 2 * column, kStride, plane});
  }

  locale::Font game_font;
  u32 game_record = 0;
  u32 image = 0;
};

// Both images start from the same random halfwords and the drawings pile up, so the comparison
// also covers bits a glyph must leave alone.
TEST_F(Glyphs, DrawingFollowsThePixelRule) {
  std::mt19937 random(28);
  GlyphImage expected(kStride, kRows);
  for (auto& h : expected.halfwords) h = static_cast<std::uint16_t>(random());
  fill_image(expected);
  for (int k = 0; k < 40; k++) {
    // The widest glyph takes three halfwords, so the last column drawn at is 59, which ends
    // exactly at the row's edge (59 + 3 = 62).
    const u32 column = random() % (kStride - 2);
    const u32 plane = random() % 2;
    if (random() % 2) {
      const u32 code = 32 + random() % 96;
      draw(0, code, column, plane);
      draw_glyph_reference(one_byte_glyph(code), expected, column, static_cast<int>(plane));
    } else {
      const u32 lead = 254 + random() % 2;
      const u32 code = random() % 256;
      draw(lead, code, column, plane);
      draw_glyph_reference(two_byte_glyph(lead, code), expected, column, static_cast<int>(plane));
    }
    // An ASSERT rather than an EXPECT, since a wrong glyph stays in the image and would make every
    // later comparison fail too.
    ASSERT_EQ(module_image().halfwords, expected.halfwords) << "glyph " << k;
  }
}

// A pixel has four bits, two for each plane. Drawing the same glyph in both planes gives v + 4v,
// so a pixel of 2 in plane 0 becomes 10.
TEST_F(Glyphs, TheTwoPlanesShareOneImage) {
  draw(0, 40, 0, 0);
  const GlyphImage plane0 = module_image();
  std::set<unsigned> values;
  for (std::size_t y = 0; y < kRows; y++) {
    for (std::size_t x = 0; x < 12; x++) values.insert(plane0.pixel(x, y));
  }
  EXPECT_TRUE(values.count(1) && values.count(2)) << "body and outline in plane 0";
  // The set is ordered, so its last element is the largest pixel; above 3 it would have reached
  // into plane 1's bits.
  EXPECT_LE(*values.rbegin(), 3u);
  draw(0, 40, 0, 1);
  const GlyphImage both = module_image();
  for (std::size_t y = 0; y < kRows; y++) {
    for (std::size_t x = 0; x < 12; x++) {
      EXPECT_EQ(both.pixel(x, y), plane0.pixel(x, y) * 5) << x << "," << y;
    }
  }
}

// Lead 255 with code 255 draws the scratch glyph instead of a font glyph, which lets the test
// choose the rows. The image starts at all ones so that a cleared bit outside the cell shows.
TEST_F(Glyphs, AGlyphStaysInsideItsCell) {
  // Every pixel set: the outline would reach columns 12 and 13 and row 13.
  put(game_globals::dialogue_scratch_glyph, Bytes(22, 0xFF));
  GlyphImage expected(kStride, kRows);
  for (auto& h : expected.halfwords) h = 0xFFFF;
  fill_image(expected);
  draw(255, 255, 3, 1);
  Glyph full;
  full.fill(0xFF);
  draw_glyph_reference(full, expected, 3, 1);
  EXPECT_EQ(module_image().halfwords, expected.halfwords);
  // This checks the cell's right edge without relying on the reference: the glyph starts at
  // halfword 3 and is three wide, so halfword 6 must be untouched.
  EXPECT_EQ(module_image().halfwords[3 + 3], 0xFFFF) << "the halfword after the cell";
}

// A glyph's 22 bytes are 11 rows of two bytes, and the counter goes up once for each.
TEST_F(Glyphs, EachGlyphRowIsAPollPoint) {
  const u32 before = word(kPollCount);
  draw(0, 50, 0, 0);
  EXPECT_EQ(word(kPollCount), before + 11);
}

// Widths are in halfwords. Codes 32 to 71 are the 40 narrow ones, and code 20, below the first,
// counts as narrow too. The two-byte limit of 100 applies to lead 254 alone: lead 255 is wide even
// at code 10.
TEST_F(Glyphs, WidthsFollowTheGameFontsCopies) {
  struct Case {
    int lead, code, width;
  };
  const Case cases[] = {
      {0, 32, 2},   {0, 71, 2},    {0, 72, 3},   {0, 127, 3}, {0, 20, 2},
      {254, 99, 2}, {254, 100, 3}, {255, 10, 3}, {1, 10, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(kGlyphWidth, {static_cast<u32>(c.lead), static_cast<u32>(c.code)}),
              static_cast<u32>(c.width))
        << c.lead << "," << c.code;
  }
}

// The limit is an offset from the start of the record, and a glyph must end within it. Code 40 is
// glyph 8, at bytes 192 to 213, so a limit of 214 finds it and 213 gives 0. The 16 bytes of data
// are the record's header.
TEST_F(Glyphs, FontRowsFindAGlyphWithinTheLimit) {
  const u32 f = game_record;
  const u32 data = 16;
  const u32 two_byte = data + 96 * 22;
  struct Case {
    u32 limit, lead, code, found;
  };
  const Case cases[] = {
      {0xFFFFFFFF, 0, 32, f + data},
      {0xFFFFFFFF, 0, 40, f + data + 8 * 22},
      {0xFFFFFFFF, 0, 31, 0},
      {0xFFFFFFFF, 254, 3, f + two_byte + 3 * 22},
      {0xFFFFFFFF, 255, 3, f + two_byte + 5632 + 3 * 22},
      {0xFFFFFFFF, 253, 3, 0},
      {data + 9 * 22, 0, 40, f + data + 8 * 22},
      {data + 9 * 22 - 1, 0, 40, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(kFontRows, {f, c.limit, c.lead, c.code}), c.found) << c.lead << "," << c.code;
  }
}

// The added language (number 2) with a Japanese font: one-byte glyphs from code 48 (the first
// ten narrow), seven pages of two-byte glyphs from lead 16, the full-width ones under the first
// from code 80; the limit leaves out the last page's upper half.
class JapaneseGlyphs : public Glyphs {
 protected:
  // The limit comes to 38032, which is exactly the end of glyph 127 on the seventh page. One
  // built-in language precedes the added one, which makes the added one number 2.
  void SetUp() override {
    Glyphs::SetUp();
    japanese.first_one_byte = 48;
    japanese.narrow_one_byte = 10;
    japanese.first_lead = 16;
    japanese.narrow_two_byte_limit = 80;
    japanese.two_byte_offset = 64 * 22;
    japanese.glyphs = random_bytes(64 * 22 + 7 * 5632, 240);
    limit = 16 + 64 * 22 + 6 * 5632 + 128 * 22;
    locale::Package package{.active = 2, .built_in = {{}}};
    package.added = locale::AddedLanguage{.font = japanese, .limit = limit};
    installed = install(package);
    font = installed.font;
    width = stage(Bytes(4, 0xAA));
  }
  u32 glyph(u32 lead, u32 code) { return call(kJapaneseGlyph, {lead, code, width}); }

  locale::Font japanese;
  locale::Installed installed;
  u32 limit = 0;
  u32 font = 0;
  u32 width = 0;
};

// Lead 240 picks the added font's one-byte glyphs and 241 to 247 its seven pages, so text lead 243
// is font lead 18, page 2. Leads 248 and 254 reach the game's own font. The width is written even
// when no glyph is found.
TEST_F(JapaneseGlyphs, LeadsPickTheFontAndTheWidth) {
  const u32 pages = font + 16 + 64 * 22;
  struct Case {
    u32 lead, code, found, width;
  };
  const Case cases[] = {
      {240, 48, font + 16, 2},
      {240, 58, font + 16 + 10 * 22, 3},
      {240, 47, 0, 2},  // below the first code: no glyph, but a width
      {241, 79, pages + 79 * 22, 2},
      {241, 80, pages + 80 * 22, 3},
      {243, 5, pages + 2 * 5632 + 5 * 22, 3},
      {247, 127, pages + 6 * 5632 + 127 * 22, 3},
      {247, 128, 0, 3},  // past the limit
      {248, 40, game_record + 16 + 8 * 22, 2},
      {248, 90, game_record + 16 + 58 * 22, 3},
      {254, 7, game_record + 16 + 96 * 22 + 7 * 22, 2},
  };
  for (const Case& c : cases) {
    set(width, 0xAAAA);
    EXPECT_EQ(glyph(c.lead, c.code), c.found) << c.lead << "," << c.code;
    EXPECT_EQ(word(width), c.width) << c.lead << "," << c.code;
  }
}

// For these leads the result is 0 and the width cell keeps its filler, which tells the caller to
// measure and draw the glyph the usual way.
TEST_F(JapaneseGlyphs, OtherLeadsKeepTheGamesGlyph) {
  const std::pair<u32, u32> cases[] = {{0, 60}, {255, 255}, {249, 1}, {253, 1}};
  for (const auto& [lead, code] : cases) {
    set(width, 0xAAAA);
    EXPECT_EQ(glyph(lead, code), 0u) << lead;
    EXPECT_EQ(word(width), 0xAAAAu) << lead;
  }
  // The game font's two-byte glyphs answer only in the added language.
  set_language(1);
  EXPECT_EQ(glyph(254, 7), 0u);
  EXPECT_NE(glyph(248, 40), 0u);
}

// Each step takes away one thing and puts the earlier one back where it matters, so a zero has a
// single cause. Without the game's font, lead 248 fails while the added font still answers.
TEST_F(JapaneseGlyphs, NothingWithoutTheBlockOrTheGamesFont) {
  set(::text::kFont, 0);
  EXPECT_EQ(glyph(248, 40), 0u);
  EXPECT_NE(glyph(240, 48), 0u);
  set(0x20000014, 0);
  EXPECT_EQ(glyph(240, 48), 0u);
  set(0x20000014, installed.added_block);
  set(0x20000000, 0x31434C51);  // "QLC1"
  EXPECT_EQ(glyph(240, 48), 0u);
}

// Code 58 is glyph 10 of the added font and wide, so the line measures 3 halfwords, or 12 pixels.
// The glyph's rows pass through the scratch glyph, which other text may be using, so its old bytes
// must come back.
TEST_F(JapaneseGlyphs, AWindowDrawsASuppliedGlyphThroughTheScratchGlyph) {
  const Bytes scratch = bytes(kScratchGlyph, 22);
  const u32 text = stage(Bytes{240, 58, 0});
  EXPECT_EQ(call(kOriginalRenderTextLine, {text, image, 59, 0}), 12u);
  GlyphImage expected(kStride, kRows);
  Glyph g;
  std::copy_n(japanese.glyphs.begin() + 10 * 22, 22, g.begin());
  draw_glyph_reference(g, expected, 0, 0);
  EXPECT_EQ(module_image().halfwords, expected.halfwords);
  EXPECT_EQ(bytes(kScratchGlyph, 22), scratch) << "the scratch glyph is restored";
}

}  // namespace
}  // namespace glyph_test
}  // namespace hooks_test

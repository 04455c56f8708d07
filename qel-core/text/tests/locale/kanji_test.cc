/*
 * Checks the Kanji font that is put into the emulated PS1 memory, taken either from a BIOS image
 * or from a built-in substitute. check() decides whether an image has a usable font, glyph_index()
 * turns a Shift-JIS code into a place in it, and install_kanji_font() writes the chosen font to
 * memory and reports which kind it was. The tests read the memory back at kFontBase and compare it
 * with the source. Images are made by altering the one from good_image().
 */
#include "qel_core/text/bios/kanji.h"

#include <gtest/gtest.h>

#include <set>

#include "qel_core/json/json.h"
#include "qel_testkit/bios_image.h"
#include "qel_testkit/game_memory/module_memory.h"

namespace kanji_test {
namespace {

namespace bios = qel_core::bios;
using qel_testkit::game_memory::ModuleMemory;
using Bytes = std::vector<std::uint8_t>;

// The PS1 maps its BIOS at 0x1FC00000, and the font lies 0x66000 into it, the offset that the
// message below also names.
constexpr std::uint32_t kFontBase = 0x1FC66000;
constexpr const char* kNoFont =
    "this file has no Kanji font where a PS1 BIOS keeps it (offset 0x66000): ";

// Shift-JIS codes of the full-width digits, capitals and small letters: 10 + 26 + 26 = 62 codes.
// The runs have gaps between them, so one loop over the whole range would not do.
std::vector<std::uint16_t> title_letters() {
  std::vector<std::uint16_t> codes;
  for (std::uint16_t c = 0x824F; c <= 0x8258; c++) codes.push_back(c);
  for (std::uint16_t c = 0x8260; c <= 0x8279; c++) codes.push_back(c);
  for (std::uint16_t c = 0x8281; c <= 0x829A; c++) codes.push_back(c);
  return codes;
}

Bytes good_image() { return qel_testkit::good_bios_image(); }

// Fills a whole glyph with one byte value. The code must have a glyph, because the index is used
// without a test. For 0x8260 the index is 157, so the glyph starts 30 * 157 = 4710 bytes into the
// font.
void set_glyph(Bytes& image, std::uint16_t code, std::uint8_t value) {
  const std::size_t at = bios::kFontOffset + 30 * *bios::glyph_index(code);
  std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(at), 30, value);
}

TEST(Kanji, ImagesAreCheckedInOrder) {
  // One byte too short, and all zero as well. The message has to be about the length, which shows
  // that the size is checked before the font.
  Bytes short_image(524287);
  // In a zero image the space is blank as it should be, and the letters are both blank and alike.
  // Blankness is what must be reported.
  Bytes zeros(bios::kImageBytes);
  Bytes space = good_image();
  // The space is glyph 0, so this is its last byte. A check that stopped before the end of the
  // glyph would miss it.
  space[bios::kFontOffset + 29] = 1;
  Bytes blank_z = good_image();
  // 0x829A is the last of the small letters, so the check has to cover the run to its end.
  set_glyph(blank_z, 0x829A, 0);
  Bytes same = good_image();
  // Both letters have ink, so they pass the blank check and fail only because they are equal.
  set_glyph(same, 0x8260, 0x11);
  set_glyph(same, 0x8261, 0x11);
  const std::pair<const Bytes*, std::string> cases[] = {
      {&short_image, "a PS1 BIOS image is 512 KiB (524288 bytes), not 524287 bytes"},
      {&zeros, std::string(kNoFont) + "a full-width letter or digit is blank"},
      {&space, std::string(kNoFont) + "its full-width space is not blank"},
      {&blank_z, std::string(kNoFont) + "a full-width letter or digit is blank"},
      {&same, std::string(kNoFont) + "two full-width letters or digits are the same"},
  };
  for (const auto& [image, message] : cases) {
    const auto checked = bios::check(*image);
    ASSERT_FALSE(checked) << message;
    EXPECT_EQ(checked.error(), message);
  }
  EXPECT_TRUE(bios::check(good_image()));
}

TEST(Kanji, GlyphIndexesFollowTheRowsAndRuns) {
  // Indexes count existing glyphs only. In the first row 0x819E is 0x5E = 94 places after 0x8140,
  // but the trail byte 0x7F is not used, which leaves 93. A gap takes no index either: 0x81AC is
  // 107 and the next glyph, 0x81B8, is 108. The same holds between rows, where 0x88FC is 617 and
  // 0x8940 is 618. Codes in a gap, past the last glyph 0x9872 or outside the rows give nullopt.
  const std::pair<std::uint16_t, std::optional<std::uint16_t>> cases[] = {{0x8140, 0},
                                                                          {0x819E, 93},
                                                                          {0x819F, 94},
                                                                          {0x81AC, 107},
                                                                          {0x81AD, std::nullopt},
                                                                          {0x81B8, 108},
                                                                          {0x81FC, 146},
                                                                          {0x824F, 147},
                                                                          {0x8258, 156},
                                                                          {0x8260, 157},
                                                                          {0x8281, 183},
                                                                          {0x829A, 208},
                                                                          {0x8480, 474},
                                                                          {0x8491, 491},
                                                                          {0x8496, std::nullopt},
                                                                          {0x849F, 492},
                                                                          {0x84BE, 523},
                                                                          {0x84BF, std::nullopt},
                                                                          {0x889F, 524},
                                                                          {0x88FC, 617},
                                                                          {0x8940, 618},
                                                                          {0x9872, 3488},
                                                                          {0x9873, std::nullopt},
                                                                          {0x8240, std::nullopt},
                                                                          {0x857F, std::nullopt},
                                                                          {0x8540, std::nullopt},
                                                                          {0x817F, std::nullopt},
                                                                          {0xA040, std::nullopt},
                                                                          {0x80FF, std::nullopt},
                                                                          {0x813F, std::nullopt},
                                                                          {0x81FD, std::nullopt},
                                                                          {0x989F, std::nullopt},
                                                                          {0x0041, std::nullopt}};
  for (const auto& [code, index] : cases)
    EXPECT_EQ(bios::glyph_index(code), index) << std::hex << code;
}

TEST(Kanji, TheSubstituteDrawsOnlySaveTitleCharacters) {
  const auto& glyphs = bios::substitute_glyphs();
  // The 62 letters and digits plus the six codes listed below, of which 0x8140 is the space.
  ASSERT_EQ(glyphs.size(), 68u);
  std::set<std::uint16_t> codes{0x8140, 0x8144, 0x8149, 0x815E, 0x8166, 0x817C};
  for (std::uint16_t code : title_letters()) codes.insert(code);
  std::set<std::uint16_t> read;
  for (const auto& [code, glyph] : glyphs) {
    read.insert(code);
    // The first two bytes of a glyph stay empty in each substitute.
    EXPECT_EQ(glyph[0] | glyph[1], 0) << std::hex << code;
    const bool drawn = std::any_of(glyph.begin(), glyph.end(), [](std::uint8_t b) { return b; });
    // The space is in the list but must have no ink, since check() refuses a font whose space is
    // not blank.
    EXPECT_EQ(drawn, code != 0x8140) << std::hex << code;
  }
  // With the count of 68 above, equal sets also show that no code is listed twice.
  EXPECT_EQ(read, codes);

  ModuleMemory memory;
  // Without an image the substitute is installed, and that counts as success.
  const auto installed = bios::install_kanji_font(memory.memory(), std::nullopt);
  ASSERT_TRUE(installed);
  EXPECT_EQ(*installed, bios::KanjiFont::Substitute);
  Bytes font(bios::kFontBytes);
  ASSERT_TRUE(memory.memory().read(kFontBase, font));
  // Goes through the whole code range, so that glyphs the substitute does not draw are shown to be
  // blank in memory and not left with other data.
  for (std::uint32_t code = 0x8140; code <= 0x9FFC; code++) {
    const auto index = bios::glyph_index(static_cast<std::uint16_t>(code));
    // Codes without a glyph have no place in the font to look at.
    if (!index) continue;
    const auto glyph = bios::glyph(font, static_cast<std::uint16_t>(code));
    const bool drawn = std::any_of(glyph.begin(), glyph.end(), [](std::uint8_t b) { return b; });
    EXPECT_EQ(drawn, codes.contains(static_cast<std::uint16_t>(code)) && code != 0x8140)
        << std::hex << code;
  }
  // The substitute passes the check it would be held to as an image.
  Bytes as_image(bios::kImageBytes, 0);
  // Only the font part is filled in. The zeros around it do not matter, because check() passes the
  // image all the same.
  std::copy(font.begin(), font.end(), as_image.begin() + bios::kFontOffset);
  EXPECT_TRUE(bios::check(as_image));
}

TEST(Kanji, AGoodImageIsInstalledAndARefusedOneChangesNothing) {
  ModuleMemory memory;
  const Bytes image = good_image();
  // The good font goes in first, so that there is something to lose when the bad image is tried on
  // the same memory.
  const auto installed = bios::install_kanji_font(memory.memory(), std::span(image));
  ASSERT_TRUE(installed);
  EXPECT_EQ(*installed, bios::KanjiFont::Bios);
  Bytes font(bios::kFontBytes);
  ASSERT_TRUE(memory.memory().read(kFontBase, font));
  EXPECT_TRUE(std::equal(font.begin(), font.end(), image.begin() + bios::kFontOffset));

  Bytes zeros(bios::kImageBytes);
  // The image is long enough but has no font. The refusal carries the same message that check()
  // gives for it.
  const auto refused = bios::install_kanji_font(memory.memory(), std::span(zeros));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), std::string(kNoFont) + "a full-width letter or digit is blank");
  Bytes after(bios::kFontBytes);
  ASSERT_TRUE(memory.memory().read(kFontBase, after));
  // An equal font shows that the image was refused before anything was written over the installed
  // one.
  EXPECT_EQ(after, font);
}

TEST(Kanji, TheFontKindsJsonForm) {
  namespace json = qel_core::json;
  // The expected strings include the quote marks, because the kind is written as a JSON string.
  // Whoever reads this JSON depends on the lower-case spelling.
  EXPECT_EQ(json::write_compact(bios::kanji_font_json(bios::KanjiFont::Bios)), "\"bios\"");
  EXPECT_EQ(json::write_compact(bios::kanji_font_json(bios::KanjiFont::Substitute)),
            "\"substitute\"");
}

}  // namespace
}  // namespace kanji_test

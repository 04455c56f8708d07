/*
 * Builds the slice's font, a 16-byte header and 96 one-bit glyph cells, and the two palettes for
 * its text. Cells start zeroed, so a code given no shape stays blank.
 */
#include "qel_testkit/slice/font.h"

#include <array>
#include <string_view>

#include "qel_testkit/letter_glyphs.h"

namespace qel_testkit::slice {
namespace {

constexpr std::uint32_t kGlyphBytes = 22;
constexpr std::uint32_t kGlyphRows = 11;
constexpr std::uint32_t kGlyphOffset = 16;
constexpr std::uint32_t kFirstCode = 0x20, kCodes = 0x60;
constexpr std::uint32_t kTopRow = 2, kLeftColumn = 1;  // where a letter lies in its cell

// The code must lie from 0x20 to 0x7F, or the offset misses the cells. 'A' (65) is cell 33, at 16
// + 22 * 33 = 742, with its first drawn row at 746.
void put_glyph(std::vector<std::uint8_t>& font, std::uint32_t code, const GlyphRows& rows) {
  const std::size_t at = kGlyphOffset + kGlyphBytes * (code - kFirstCode);
  for (std::uint32_t r = 0; r < rows.size(); ++r) {
    std::uint16_t row = 0;
    for (std::uint32_t c = 0; c < 5; ++c) {
      // Columns run down from bit 15, so the shape's column 0 lands on bit 14.
      if (rows[r][c] == '#') row = static_cast<std::uint16_t>(row | 1u << (15 - (c + kLeftColumn)));
    }
    // Rows go high byte first, unlike the header's halves.
    font[at + 2 * (kTopRow + r)] = static_cast<std::uint8_t>(row >> 8);
    font[at + 2 * (kTopRow + r) + 1] = static_cast<std::uint8_t>(row);
  }
}

}  // namespace

std::vector<std::uint8_t> font() {
  std::vector<std::uint8_t> font(kGlyphOffset + kGlyphBytes * kCodes, 0);
  const auto half = [&](std::size_t at, std::uint16_t v) {
    font[at] = static_cast<std::uint8_t>(v);
    font[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  half(2, kGlyphOffset);
  half(4, 0xFF);    // no two-byte codes below it
  half(8, kCodes);  // every one-byte glyph narrow
  half(12, kFirstCode);
  for (const LetterGlyph& g : kLetterGlyphs) {
    put_glyph(font, static_cast<std::uint8_t>(g.code), g.rows);
    if (g.code >= 'A' && g.code <= 'Z')
      put_glyph(font, static_cast<std::uint8_t>(g.code - 'A' + 'a'), g.rows);
  }
  for (std::uint32_t d = 0; d < kDigitGlyphs.size(); ++d) put_glyph(font, '0' + d, kDigitGlyphs[d]);
  static_assert(kGlyphRows >= kTopRow + 7);
  return font;
}

std::optional<GlyphRows> glyph_rows(char c) { return qel_testkit::glyph_rows(c); }

std::vector<std::uint8_t> text_palettes() {
  std::vector<std::uint8_t> palettes;
  // Bit 0 wins over bit 1, so 3 gives the same colour as 1.
  const auto colour = [](std::uint32_t bits) -> std::uint16_t {
    return (bits & 1) != 0 ? 0x7FFF : (bits & 2) != 0 ? 0x0842 : 0;
  };
  for (std::uint32_t plane = 0; plane < 2; ++plane) {
    for (std::uint32_t v = 0; v < 16; ++v) {
      // Each palette shows one bit pair of the value and ignores the other: 6 (binary 0110) is
      // 0x0842 in the first and 0x7FFF in the second.
      const std::uint16_t c = colour(plane == 0 ? v & 3 : v >> 2);
      palettes.push_back(static_cast<std::uint8_t>(c));
      palettes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }
  return palettes;
}

}  // namespace qel_testkit::slice

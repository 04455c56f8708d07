// Glyph rows laid out into one picture, then coloured: text, its outline on the eight
// neighbours, and a transparent ground.
#include <algorithm>
#include <numeric>

#include "qel_core/subtitles/picture.h"

namespace qel_core::subtitles {

namespace {

constexpr std::uint32_t kGlyphColumns = 12;

// Uses the declared advance widths, even beyond the 12 columns that can hold ink.
std::uint32_t width_of(const GlyphRow& row) {
  return std::accumulate(row.begin(), row.end(), std::uint32_t{0},
                         [](std::uint32_t sum, const Glyph& g) { return sum + g.width; });
}

// A row is two bytes, high byte first, with the leftmost pixel in the top bit: 80 10 sets columns
// 0 and 11. The column limits are tested before the shift, so wider glyphs are blank past column
// 11.
bool ink(const Glyph& glyph, std::size_t k, std::uint32_t c) {
  const std::uint16_t bits = static_cast<std::uint16_t>(glyph.rows[2 * k] << 8 | glyph.rows[2 * k + 1]);
  return c < kGlyphColumns && c < glyph.width && (bits & (0x8000 >> c)) != 0;
}

// Marks the text pixels of one glyph whose top left lands at (x, y).
void place(const Glyph& glyph, std::uint32_t x, std::uint32_t y, std::uint32_t width,
           std::vector<std::uint8_t>& mask) {
  for (std::size_t k = 0; k < locale::kGlyphRows; k++) {
    for (std::uint32_t c = 0; c < std::min(glyph.width, kGlyphColumns); c++) {
      if (ink(glyph, k, c)) mask[(y + k) * width + x + c] = 1;
    }
  }
}

bool near_text(const std::vector<std::uint8_t>& mask, std::uint32_t width, std::uint32_t height,
               std::uint32_t x, std::uint32_t y) {
  // The 3 by 3 block is clipped at the picture's edges; testing y and x against zero keeps the
  // unsigned subtraction from wrapping. It includes the pixel itself, which the caller has already
  // found not to be text.
  for (std::uint32_t v = y > 0 ? y - 1 : 0; v <= std::min(y + 1, height - 1); v++) {
    for (std::uint32_t u = x > 0 ? x - 1 : 0; u <= std::min(x + 1, width - 1); u++) {
      if (mask[v * width + u]) return true;
    }
  }
  return false;
}

}  // namespace

Picture picture(std::span<const GlyphRow> rows) {
  std::uint32_t widest = 0;
  for (const GlyphRow& row : rows) widest = std::max(widest, width_of(row));
  // No rows still count as one, so empty input gives a picture 2 wide and 13 high, all ground.
  const auto count = static_cast<std::uint32_t>(std::max<std::size_t>(rows.size(), 1));
  Picture out;
  // One column on each side leaves room for the outline.
  out.width = widest + 2;
  out.height = kRowPitch * (count - 1) + 13;
  std::vector<std::uint8_t> mask(std::size_t{out.width} * out.height, 0);
  for (std::uint32_t i = 0; i < rows.size(); i++) {
    // Centres the row, with an odd pixel going to the right: for a widest row of 40, a row of 25
    // starts at 15 / 2 + 1 = 8.
    std::uint32_t x = (widest - width_of(rows[i])) / 2 + 1;
    for (const Glyph& glyph : rows[i]) {
      place(glyph, x, 1 + kRowPitch * i, out.width, mask);
      x += glyph.width;
    }
  }
  out.rgba.resize(mask.size() * 4);
  for (std::uint32_t y = 0; y < out.height; y++) {
    for (std::uint32_t x = 0; x < out.width; x++) {
      const std::size_t at = std::size_t{y} * out.width + x;
      // The outline is decided from the finished mask, not from pixels already coloured, so it
      // stays one pixel thick and never covers text, not even that of a neighbouring glyph.
      const auto& colour = mask[at] ? kText
                           : near_text(mask, out.width, out.height, x, y) ? kOutline
                                                                          : kGround;
      std::copy(colour.begin(), colour.end(), out.rgba.begin() + static_cast<std::ptrdiff_t>(4 * at));
    }
  }
  return out;
}

}  // namespace qel_core::subtitles

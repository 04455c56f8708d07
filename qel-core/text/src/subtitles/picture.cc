// Glyph rows laid out into one picture, then coloured: text, its outline on the eight
// neighbours, and a transparent ground.
#include "qel_core/text/subtitles/picture.h"

#include <algorithm>
#include <numeric>

namespace qel_core::subtitles {

namespace {

// A glyph row is stored in 16 bits, but only the top twelve are drawn.
constexpr std::uint32_t kGlyphColumns = 12;

std::uint32_t width_of(const GlyphRow& row) {
  return std::accumulate(row.begin(), row.end(), std::uint32_t{0},
                         [](std::uint32_t sum, const Glyph& g) { return sum + g.width; });
}

// The two bytes of row k are joined high byte first, and column 0 is the top bit. Bytes 0x80 0x10
// therefore ink columns 0 and 11. The tests on c come before the shift, and a glyph of width 8
// ignores its columns 8 to 11.
bool ink(const Glyph& glyph, std::size_t k, std::uint32_t c) {
  const std::uint16_t bits =
      static_cast<std::uint16_t>(glyph.rows[2 * k] << 8 | glyph.rows[2 * k + 1]);
  return c < kGlyphColumns && c < glyph.width && (bits & (0x8000 >> c)) != 0;
}

// Marks the text pixels of one glyph whose top left lands at (x, y).
void place(const Glyph& glyph, std::uint32_t x, std::uint32_t y, std::uint32_t width,
           std::vector<std::uint8_t>& mask) {
  // Nothing here checks against the mask's size, so the caller must pass a position where the
  // whole glyph fits. `width` is the picture's, used as the stride between rows.
  for (std::size_t k = 0; k < locale::kGlyphRows; k++) {
    for (std::uint32_t c = 0; c < std::min(glyph.width, kGlyphColumns); c++) {
      if (ink(glyph, k, c)) mask[(y + k) * width + x + c] = 1;
    }
  }
}

// The text mask grown by one pixel onto the eight neighbours, inside the picture: rows
// first, then columns.
std::vector<std::uint8_t> grown(const std::vector<std::uint8_t>& mask, std::uint32_t width,
                                std::uint32_t height) {
  // Each pass writes to its own buffer, since growing in place would spread a pixel further than
  // one step. A single pixel at (5, 5) becomes columns 4 to 6 of row 5 here, then the same columns
  // on rows 4 to 6 below, which brings in the diagonals.
  std::vector<std::uint8_t> across(mask.size(), 0);
  for (std::uint32_t y = 0; y < height; y++) {
    const std::uint8_t* row = &mask[std::size_t{y} * width];
    std::uint8_t* out = &across[std::size_t{y} * width];
    for (std::uint32_t x = 0; x < width; x++) {
      // The edge tests keep a pixel from spreading onto the end or start of an adjacent row in the
      // flat buffer.
      out[x] = row[x] | (x > 0 ? row[x - 1] : 0) | (x + 1 < width ? row[x + 1] : 0);
    }
  }
  std::vector<std::uint8_t> out(mask.size(), 0);
  for (std::uint32_t y = 0; y < height; y++) {
    for (std::uint32_t x = 0; x < width; x++) {
      const std::size_t at = std::size_t{y} * width + x;
      out[at] =
          across[at] | (y > 0 ? across[at - width] : 0) | (y + 1 < height ? across[at + width] : 0);
    }
  }
  return out;
}

}  // namespace

Picture picture(std::span<const GlyphRow> rows) {
  std::uint32_t widest = 0;
  for (const GlyphRow& row : rows) widest = std::max(widest, width_of(row));
  // No rows count as one, so `count - 1` below can't wrap. An empty span gives a blank picture 2
  // wide and 13 high.
  const auto count = static_cast<std::uint32_t>(std::max<std::size_t>(rows.size(), 1));
  Picture out;
  // One spare column on each side leaves room for the outline.
  out.width = widest + 2;
  out.height = kRowPitch * (count - 1) + 13;
  std::vector<std::uint8_t> mask(std::size_t{out.width} * out.height, 0);
  for (std::uint32_t i = 0; i < rows.size(); i++) {
    // Each row is centred on the widest, and an odd spare pixel goes to the right: with 40 as the
    // widest and a row of 25, x is 15 / 2 + 1 = 8.
    std::uint32_t x = (widest - width_of(rows[i])) / 2 + 1;
    for (const Glyph& glyph : rows[i]) {
      place(glyph, x, 1 + kRowPitch * i, out.width, mask);
      x += glyph.width;
    }
  }
  const std::vector<std::uint8_t> near = grown(mask, out.width, out.height);
  out.rgba.resize(mask.size() * 4);
  for (std::size_t at = 0; at < mask.size(); at++) {
    // The grown mask covers the text pixels too, so the text must be tested first or the outline
    // would replace it.
    const auto& colour = mask[at] ? kText : near[at] ? kOutline : kGround;
    std::copy(colour.begin(), colour.end(), out.rgba.begin() + static_cast<std::ptrdiff_t>(4 * at));
  }
  return out;
}

}  // namespace qel_core::subtitles

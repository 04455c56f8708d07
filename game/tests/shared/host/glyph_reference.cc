/*
 * Draws a 12-pixel-wide glyph as a body with a one-pixel outline, one pixel at a time. Bits are
 * read from the glyph and stamped as 3 by 3 squares through the image's 4-bit accessors. The two
 * planes use separate bits, so two drawings can share a cell.
 */
#include "glyph_reference.h"

namespace hooks_test {

namespace {

constexpr std::size_t kGlyphRows = 11;
constexpr std::size_t kCellPixels = 12;

bool glyph_pixel(const Glyph& glyph, std::size_t x, std::size_t y) {
  const std::uint8_t byte = glyph[2 * y + x / 8];
  return (byte >> (7 - x % 8) & 1) != 0;
}

}  // namespace

unsigned GlyphImage::pixel(std::size_t x, std::size_t y) const {
  return halfwords[y * stride + x / 4] >> (4 * (x % 4)) & 0xF;
}

void GlyphImage::set_pixel(std::size_t x, std::size_t y, unsigned value) {
  std::uint16_t& h = halfwords[y * stride + x / 4];
  const unsigned shift = 4 * (x % 4);
  h = static_cast<std::uint16_t>((h & ~(0xFu << shift)) | (value & 0xF) << shift);
}

void draw_glyph_reference(const Glyph& glyph, GlyphImage& image, std::size_t column, int plane) {
  const unsigned body = plane ? 4 : 1;
  const unsigned outline = plane ? 8 : 2;
  const std::size_t left = 4 * column;
  auto clear = [&](std::size_t y) {
    for (std::size_t x = 0; x < kCellPixels; x++) {
      image.set_pixel(left + x, y, image.pixel(left + x, y) & ~(body | outline));
    }
  };
  clear(0);
  clear(1);
  for (std::size_t y = 0; y < kGlyphRows; y++) {
    // A stamp reaches two rows down; rows y and y + 1 already hold earlier stamps, so only y + 2
    // is cleared.
    clear(y + 2);
    for (std::size_t x = 0; x < kCellPixels; x++) {
      if (!glyph_pixel(glyph, x, y)) continue;
      for (std::size_t dy = 0; dy < 3; dy++) {
        for (std::size_t dx = 0; dx < 3; dx++) {
          if (x + dx >= kCellPixels) continue;
          // Bits are ORed, so a pixel may carry body and outline both.
          const unsigned bit = dx == 1 && dy == 1 ? body : outline;
          image.set_pixel(left + x + dx, y + dy, image.pixel(left + x + dx, y + dy) | bit);
        }
      }
    }
  }
}

}  // namespace hooks_test

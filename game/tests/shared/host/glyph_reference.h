// The glyph drawing rule pixel by pixel, on the host: the reference the module's glyph routine
// is checked against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hooks_test {

using Glyph = std::array<std::uint8_t, 22>;

// A 4-bit image of `stride` halfwords a row.
struct GlyphImage {
  std::size_t stride = 0;
  std::vector<std::uint16_t> halfwords;

  GlyphImage(std::size_t stride_halfwords, std::size_t rows)
      : stride(stride_halfwords), halfwords(stride_halfwords * rows) {}
  unsigned pixel(std::size_t x, std::size_t y) const;
  void set_pixel(std::size_t x, std::size_t y, unsigned value);
};

// Draws a glyph into the cell whose first halfword is `column` of the image's top row.
void draw_glyph_reference(const Glyph& glyph, GlyphImage& image, std::size_t column, int plane);

}  // namespace hooks_test

#pragma once

// The slice's font, of the kit's own drawing: one-byte glyphs from the space on, 16 x 11 pixels
// a glyph (a row a big-endian halfword, pixel c at bit 15 - c), letters 5 x 7 in its upper
// left; lower case shares the capitals' glyphs.

#include <cstdint>
#include <vector>

namespace qel_testkit::slice {

std::vector<std::uint8_t> font();

}  // namespace qel_testkit::slice

#pragma once

// The slice's font, of the kit's own drawing: one-byte glyphs from the space on, 16 x 11 pixels
// a glyph (a row a big-endian halfword, pixel c at bit 15 - c), letters 5 x 7 in its upper
// left; lower case shares the capitals' glyphs.

#include <cstdint>
#include <optional>
#include <vector>

#include "qel_testkit/digit_glyphs.h"

namespace qel_testkit::slice {

std::vector<std::uint8_t> font();

// The message text's two palettes as the executable carries them (u16[2][16] at the game's
// `text_palette`): plane 0 reads a pixel's low two bits, plane 1 its high two (body white,
// outline dark, neither clear).
std::vector<std::uint8_t> text_palettes();

// A character's letter as the font draws it, five columns by seven rows, '#' set (the digits are
// the kits' digit glyphs); none for a character whose glyph is blank. Lower case gives its
// capital's.
std::optional<GlyphRows> glyph_rows(char c);

}  // namespace qel_testkit::slice

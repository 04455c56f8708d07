// The glyph of one character of a message: from the translation's added glyphs, the host's
// Japanese glyphs or the game's font, with its width; and its drawing into a line image.
#pragma once

#include "runtime/types.h"

namespace reveal {

struct Glyph {
  u8 first;  // 0 for a one-byte character
  u8 second;
  u32 length;    // bytes of text
  s32 width;     // 4-pixel units
  u32 added;     // AddedGlyph record, or 0
  u32 japanese;  // the host's 11 rows, or 0
};

Glyph glyph_at(u32 text);
void draw_glyph(const Glyph& glyph, u32 destination, s32 stride, s32 plane);

}  // namespace reveal

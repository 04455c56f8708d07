// The game font's globals as its loader leaves them, for a game suite that draws text with a font
// record it staged in the module's memory: the record, its glyph data and the copies of its head's
// fields that the glyph routines read. Addresses and layout come from the game's own header.
#pragma once

#include <cstdint>
#include <cstring>

#include "dialogue/dialogue.h"
#include "qel_testkit/console_memory.h"

namespace qel_testkit {

// `record` is where the font record already lies in `memory`.
inline void install_font_globals(std::uint8_t* memory, std::uint32_t record) {
  FontRecord font;
  std::memcpy(&font, memory + record, sizeof font);
  using console_memory::set_word;
  set_word(memory, ::text::kFont, record);
  set_word(memory, ::text::kFontGlyphs, record + font.glyphs);
  set_word(memory, ::text::kFontTwoByteThreshold, font.first_lead);
  set_word(memory, ::text::kFontTwoByteGlyphOffset, font.two_byte_offset);
  set_word(memory, ::text::kFontNarrowOneByteCount, font.narrow_one_byte_count);
  set_word(memory, ::text::kFontNarrowTwoByteLimit, font.narrow_two_byte_limit);
  set_word(memory, ::text::kFontFirstOneByteCode, font.first_one_byte);
}

}  // namespace qel_testkit

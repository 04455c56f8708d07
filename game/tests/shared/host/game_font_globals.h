// The game font's record and the copies of its fields, as the game's font loader leaves them,
// for the suites that read them (the kit's `install_font_globals` sets them).
#pragma once
#include "dialogue/global_addresses.h"

#include <cstdint>

namespace game_font_globals {

inline constexpr std::uint32_t kTextFont = game_globals::text_font;
inline constexpr std::uint32_t kFontGlyphs = game_globals::text_font_glyphs;
inline constexpr std::uint32_t kFontTwoByteThreshold = game_globals::text_font_two_byte_threshold;
inline constexpr std::uint32_t kFontTwoByteGlyphOffset =
    game_globals::text_font_two_byte_glyph_offset;
inline constexpr std::uint32_t kFontNarrowOneByteCount =
    game_globals::text_font_narrow_one_byte_count;
inline constexpr std::uint32_t kFontNarrowTwoByteLimit =
    game_globals::text_font_narrow_two_byte_limit;
inline constexpr std::uint32_t kFontFirstOneByteCode = game_globals::text_font_first_one_byte_code;

}  // namespace game_font_globals

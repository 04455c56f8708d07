// The game font's record and the copies of its fields, as the game's font loader leaves them;
// the suites that install a font set them.
#pragma once

#include <cstdint>

namespace game_font_globals {

inline constexpr std::uint32_t kTextFont = 0x8005936C;
inline constexpr std::uint32_t kFontGlyphs = 0x8005935C;
inline constexpr std::uint32_t kFontTwoByteThreshold = 0x8005934C;
inline constexpr std::uint32_t kFontTwoByteGlyphOffset = 0x80059350;
inline constexpr std::uint32_t kFontNarrowOneByteCount = 0x80059354;
inline constexpr std::uint32_t kFontNarrowTwoByteLimit = 0x80059358;
inline constexpr std::uint32_t kFontFirstOneByteCode = 0x80059364;

}  // namespace game_font_globals

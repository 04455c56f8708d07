// The dialogue subsystem's text resources: the game's LZSS unpacker and the decoding of 16-bit
// character codes into game text, with the globals they and their callers share.
#pragma once

#include "runtime/types.h"

namespace text {
constexpr u32 kSystemResources = 0x80059360;  // u8** text_system_resources
constexpr u32 kSystemData = 0x80059368;       // u8* text_system_data
// System text table 27 is the code table: a byte pair per character code.
constexpr u32 kCodeTable = 27;
}  // namespace text

namespace window {
constexpr u32 kColor = 0x800594D4;                 // u8[3] window_color: red, green, blue
constexpr u32 kSemiTransparencyMode = 0x800595A0;  // s32 window_semi_transparency_mode
}  // namespace window

extern "C" {
void text_unpack_lzss(u32 source, u32 destination);
void text_decode_codes(u32 codes, u32 destination, s32 count);
}

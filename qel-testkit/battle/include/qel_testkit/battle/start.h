#pragma once

// What a battle finds in memory before its first frame, as the boot and the battle mode leave
// it: the battle overlay image (`BattleOverlay`), both frame buffers (`put_frame_buffers`), the
// disc-mode word of normal play with the pointer to it, and the graphics library's state after
// its reset (the drawing limits and the word every cleared ordering table ends at); and a
// made-up pause picture where the executable keeps the game's.

#include <expected>
#include <string>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"
#include "qel_testkit/battle/records.h"

namespace qel_testkit::battle {

inline constexpr u32 kDiscModeWord = 0x80010000;  // -1 in normal play
inline constexpr u32 kDiscModePointer = game_globals::mode_disc_mode_pointer;
inline constexpr u32 kOtEnd = game_globals::gpu_ot_end;
inline constexpr u32 kOtTerminator = 0x00FFFFFF;
inline constexpr u32 kGpuMaxWidth = game_globals::gpu_max_width,
                     kGpuMaxHeight = game_globals::gpu_max_height;  // u16 each

std::expected<void, std::string> prepare_battle(qel_core::memory::GameMemory& memory,
                                                const Screen& screen);

// The pause picture: one 8 x 2 image of one colour in an image list, packed as the game keeps
// it; the game places the list at column 136 and row y, which puts the image at (140, y + 1).
inline constexpr u32 kPausePicture = game_globals::sprite_pause_image;
inline constexpr u32 kPausePictureColumn = 136;
inline constexpr u32 kPausePictureX = kPausePictureColumn + 4, kPausePictureDy = 1;
inline constexpr u32 kPausePictureWidth = 8, kPausePictureHeight = 2;
std::expected<void, std::string> put_pause_picture(qel_core::memory::GameMemory& memory,
                                                   u16 colour);

}  // namespace qel_testkit::battle

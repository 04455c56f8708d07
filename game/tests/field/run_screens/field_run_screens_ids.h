// What the screens scene's menu double and its host share: console RAM the program leaves alone,
// and the field overlay's table of the video-memory blocks saved across the menu.
#pragma once

#include "field/global_addresses.h"

namespace field_run_screens_test {

// The menu's calls: a count, then the last call's screen, the result code it found, the draw
// block and the vertical-blank count.
constexpr unsigned kMenuLog = 0x80003400;
// The result the menu leaves.
constexpr unsigned kMenuResult = 0x80003420;
// field_menu_vram_blocks: six x, y pairs, then field_menu_vram_save_places.
constexpr unsigned kVramBlocks = game_globals::field_vram_blocks;
constexpr unsigned kVramSavePlaces = game_globals::field_vram_save_places;

}  // namespace field_run_screens_test

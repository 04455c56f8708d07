// The main menu program (screens 0, 2 and 6 of the menu mode) and its top command loop: the
// set-up every screen shares, the field's main menu, the title load menu with its idle
// timeout, the save prompt, and one confirmed command run from its flow to its clean-up.
//
// The files: `menu_main` with the set-up every screen shares, the field's main menu, the title
// load menu with its idle timeout and the save prompt (main_menu.cc), and the top command loop
// with each command's clean-up, the file clean-up and the reset every command ends with
// (top_command.cc).
#pragma once

#include "menu/global_addresses.h"
#include "runtime/memory.h"
#include "runtime/types.h"

namespace menu::main {

// The globals the main menu and its commands keep (the screen program's).
constexpr u32 kSaveCommandStaysOpen = game_globals::menu_save_command_stays_open;
constexpr u32 kSaveForNextDisc = game_globals::menu_save_for_next_disc;
constexpr u32 kSavedCdSyncCallback = game_globals::menu_saved_cd_sync_callback;
constexpr u32 kSavedCdReadyCallback = game_globals::menu_saved_cd_ready_callback;
constexpr u32 kSavedCdReadCallback = game_globals::menu_saved_cd_read_callback;
constexpr u32 kCardBlocksUsed = game_globals::menu_card_blocks_used;
// The game variable that names the disc (0 or 1) a loaded game goes on from.
constexpr u32 kVarsDiscAfterLoad = 82;
// Disc data: the start labels' text ids, the main menu's and the title load menu's words.
constexpr u32 kCommandLabelIds = game_globals::menu_command_label_ids;
constexpr u32 kFieldCommandLabelXOffsets = game_globals::menu_field_command_label_x_offsets;
constexpr u32 kTitleLoadLabelIds = game_globals::menu_title_load_label_ids;
constexpr u32 kTitleLoadLabelXOffsets = game_globals::menu_title_load_label_x_offsets;

// The commands of the top command loop, by index (delta + `command_cursor`).
enum Command : u32 {
  kCommandNone = 0,
  kCommandSave = 1,
  kCommandGear = 2,
  kCommandArts = 3,
  kCommandItems = 4,
  kCommandEquipment = 5,
  kCommandStatus = 6,
  kCommandSoundMode = 7,
  kCommandLoad = 8,
  kCommandNewGame = 9,
};
// The title load menu's entries are commands 7 to 9.
constexpr s32 kTitleLoadDelta = 7;

// The title load menu's outcome in `mode_result_code`.
enum TitleLoadResult : u8 { kResultNewGame = 0, kResultIdle = 1, kResultLoaded = 2 };

// The highlight's widths: the main menu's and the title load menu's.
constexpr u8 kHighlightWidth = 64;
constexpr u8 kTitleLoadHighlightWidth = 76;

}  // namespace menu::main

extern "C" {
void menu_main();
// Runs command delta + `command_cursor`; 1 while the menu stays open, 0 when it must close.
s32 menu_top_command_run(s32 delta);
// The gear and status commands' release: their three blocks and data set 3.
void menu_gear_command_close();
}

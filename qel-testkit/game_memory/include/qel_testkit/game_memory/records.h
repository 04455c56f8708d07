#pragma once

// The game's globals and records as the host's readers find them, laid out by tests at their
// console addresses: the field's work and dialogue windows, its drawables with their actors'
// script slots and the event script, the menu's state blocks, the battle's turn state and UI,
// the party's inventory and the field's picture table. Each writer sets the global that points
// to its record; tests break a pointer afterwards with `put_u32` where they need to.

#include <cstdint>
#include <span>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/game_memory/module_memory.h"

namespace qel_testkit::game_memory {

// Game globals (console addresses).
namespace globals {
inline constexpr std::uint32_t kModeNextMode = game_globals::mode_next_mode;                // s32
inline constexpr std::uint32_t kModeFieldMapId = game_globals::mode_field_map_id;           // s32
inline constexpr std::uint32_t kPadButtonAssignment = game_globals::pad_button_assignment;  // u8[8]
inline constexpr std::uint32_t kMenuStateDebugStart = game_globals::menu_state_debug_start;  // u8
inline constexpr std::uint32_t kMenuStateScreen = game_globals::menu_state_screen;           // u8
inline constexpr std::uint32_t kSoundDriverFlags =
    game_globals::sound_driver_flags;  // s16, 0x40 paused
inline constexpr std::uint32_t kGameCurrentData = game_globals::game_current_data;    // GameData*
inline constexpr std::uint32_t kMenuStateCurrent = game_globals::menu_state_current;  // MenuState*
inline constexpr std::uint32_t kArenaMenuPaused = game_globals::arena_menu_paused;    // u8
inline constexpr std::uint32_t kArenaModeState = game_globals::arena_mode_state;      // s32
inline constexpr std::uint32_t kWorldmapMovementMode = game_globals::worldmap_movement_mode;  // s32
inline constexpr std::uint32_t kWorldmapModeIndex = game_globals::worldmap_mode_index;        // s32
inline constexpr std::uint32_t kWorldmapMenuRequested =
    game_globals::worldmap_menu_requested;  // s32
inline constexpr std::uint32_t kFieldMenuRequest =
    game_globals::field_menu_request;  // s32, 255 for none
inline constexpr std::uint32_t kFieldPlayerControlPolled =
    game_globals::field_player_control_polled;                                            // s32
inline constexpr std::uint32_t kFieldEventBytecode = game_globals::field_event_bytecode;  // u8*
inline constexpr std::uint32_t kFieldPictureTable = game_globals::field_picture_table;    // s32[81]
inline constexpr std::uint32_t kFieldDescriptorCount = game_globals::field_view + 652;    // u32
inline constexpr std::uint32_t kFieldDescriptors =
    game_globals::hooks_descriptors;                                   // FieldDescriptor*
inline constexpr std::uint32_t kFieldWork = game_globals::field_work;  // FieldWork
inline constexpr std::uint32_t kFieldOpenWindows = kFieldWork + 252;   // u16 of FieldWork
inline constexpr std::uint32_t kFieldDialogueWindows =
    game_globals::field_dialogue_windows;  // DialogueWindow[4]
inline constexpr std::uint32_t kBattleFrameMode = game_globals::battle_frame_mode;  // u8
inline constexpr std::uint32_t kBattleTurnState = game_globals::battle_turn_state;  // TurnState*
inline constexpr std::uint32_t kBattleUi = game_globals::battle_ui;                 // BattleUi*
}  // namespace globals

// A free address in console RAM, below the game's globals, for records a test places itself.
inline constexpr std::uint32_t kFreeRam = 0x80100000;

// The field sits in its own frame: no menu requested, no mode change pending, on this map.
void put_field(ModuleMemory& memory, std::uint32_t map = 0);

// --- Dialogue windows --------------------------------------------------------------------------

// What the readers take of one of the field's four dialogue windows (1,176 bytes each).
struct DialogueWindow {
  std::int16_t choice_status = 1;  // 0 while a choice waits for the player
  std::int16_t choice_count = 0;
  std::int16_t choice_index = 0;
  std::int16_t timer = 0;
  std::int16_t busy = 0;
  std::uint16_t age = 0;
  std::int16_t held = 0;         // the s16 at +1042
  std::int16_t owner = 0;        // the speaker's drawable index
  std::uint16_t text_flags = 0;  // bit 3 while the page waits for a button
  std::uint8_t wait_style = 0;
};
inline constexpr std::uint16_t kPageWaits = 0x0008;

// Writes window 0 to 3 and counts it among the open windows of the field's work. A window
// left zero-filled reads as one that shows a choice.
void put_dialogue_window(ModuleMemory& memory, std::uint32_t window, const DialogueWindow& shown);
// Writes the windows from window 0 on.
void put_dialogue_windows(ModuleMemory& memory, std::span<const DialogueWindow> windows);

// --- Field drawables, actors and the event script ----------------------------------------------

inline constexpr std::uint32_t kDescriptorSize = 92;
inline constexpr std::uint32_t kActorSize = 312;
// A script slot word whose priority bits (18 to 21) are all set: the slot is free.
inline constexpr std::uint32_t kFreeSlotWord = 0xFu << 18;

// What the readers take of a field actor: its running script slot.
struct FieldActor {
  std::uint8_t slot = 0;  // its low three bits name the running slot
  std::uint16_t resume_pc = 0;
  std::uint32_t slot_word = 0;
};

// Lays the field's drawables out from `at`: a descriptor per actor, then the actors; sets the
// descriptor count and pointer. Gives each actor's address.
std::vector<std::uint32_t> put_field_actors(ModuleMemory& memory, std::uint32_t at,
                                            std::span<const FieldActor> actors);
// Points drawable `index` of the descriptors at `descriptors` to `actor` (any value).
void put_descriptor_actor(ModuleMemory& memory, std::uint32_t descriptors, std::uint32_t index,
                          std::uint32_t actor);
// Writes script bytes from `offset` (wrapping at 16 bits) into the event script at `bytecode`,
// and points the field's event script there.
void put_event_script(ModuleMemory& memory, std::uint32_t bytecode, std::uint16_t offset,
                      std::span<const std::uint8_t> bytes);

// --- Menu --------------------------------------------------------------------------------------

// What the readers take of the menu's working state and its sub-blocks.
struct MenuState {
  std::uint8_t screen = 0;
  std::uint8_t cursor = 0;
  std::uint8_t choice = 0;
  std::uint8_t choices = 0;
  bool list_open = false;  // a choice list is open
  bool commands = false;   // the command list shows
  bool member_switch = false;
  bool quantity_entry = false;
  bool file_screen = false;        // the flag block's file-screen byte
  bool file_screen_shown = false;  // the file block's byte
};
// Where the blocks of a menu state lie: the state itself and the blocks it points to.
struct MenuBlocks {
  std::uint32_t state = 0;
  std::uint32_t flags = 0;  // +828
  std::uint32_t list = 0;   // +848
  std::uint32_t file = 0;   // +812
};
inline constexpr std::uint32_t kMenuStateFlags = 828;
inline constexpr std::uint32_t kMenuStateList = 848;
inline constexpr std::uint32_t kMenuStateFile = 812;

// Lays the state and its blocks out in the 28 KiB from `at`, sets the screen and the current
// state pointer, and leaves the debug-start byte 0.
MenuBlocks put_menu_state(ModuleMemory& memory, std::uint32_t at, const MenuState& state);

// --- Battle ------------------------------------------------------------------------------------

struct TurnState {
  std::uint8_t page = 0;  // the command page shown
  std::uint8_t ap = 0;
  std::uint8_t busy_731 = 0;  // either nonzero while the turn is busy
  std::uint8_t busy_737 = 0;
};
struct BattleUi {
  bool list_open = false;
  std::uint8_t target_choice = 0;  // 1 while a target is being chosen
  std::uint8_t message_176 = 0;
  std::uint8_t message_200 = 0;
  std::uint8_t message_201 = 0;
};

// Each writes its record at `at` and points its global there.
void put_turn_state(ModuleMemory& memory, std::uint32_t at, const TurnState& turn);
void put_battle_ui(ModuleMemory& memory, std::uint32_t at, const BattleUi& ui);

// --- Inventory and map pictures ----------------------------------------------------------------

struct Held {
  std::uint8_t item = 0;
  std::uint8_t count = 0;
};
// Writes the game data's inventory at `at` (from slot 0) and points the current data there.
void put_inventory(ModuleMemory& memory, std::uint32_t at, std::span<const Held> items);

struct MapPicture {
  std::uint32_t map = 0;
  std::uint32_t item = 0;
};
// Writes the field's picture table, ended by 0xFFFF unless all ten entries are used.
void put_picture_table(ModuleMemory& memory, std::span<const MapPicture> pictures);

}  // namespace qel_testkit::game_memory

#pragma once

// The game globals and record offsets that the context and dialogue readers take, at their
// console addresses, and the reads they make: each gives none where game memory refuses it,
// and a pointer counts only when it lies in console RAM.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "dialogue/field_dialogue.h"
#include "field/field.h"
#include "menu/menu.h"
#include "mode/mode.h"
#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"

namespace qel_core::context::game {

// Mode kernel.
inline constexpr std::uint32_t kModeNextMode =
    game_globals::mode_next_mode;  // s32, nonzero while pending
inline constexpr std::uint32_t kModeFieldMapId = game_globals::mode_field_map_id;   // s32
inline constexpr std::uint32_t kGameCurrentData = game_globals::game_current_data;  // GameData*
inline constexpr std::uint32_t kItemCounts = offsetof(GameData, itemCounts);        // u8[150]
inline constexpr std::uint32_t kItemIds = offsetof(GameData, itemIds);              // u8[150]
inline constexpr std::uint32_t kInventorySlots = std::size(GameData{}.itemIds);

// Field.
inline constexpr std::uint32_t kFieldMenuRequest =
    game_globals::field_menu_request;  // s32, 255 for none
inline constexpr std::uint32_t kFieldPlayerControlPolled =
    game_globals::field_player_control_polled;  // s32
inline constexpr std::uint32_t kFieldOpenWindows =
    game_globals::field_work + offsetof(FieldWork, open_windows);                       // u16
inline constexpr std::uint32_t kFieldPictureTable = game_globals::field_picture_table;  // s32[81]
inline constexpr std::uint32_t kPictureEntries = 10;
inline constexpr std::uint32_t kPictureEntrySize = 32;  // eight words: map, ..., item at word 4
inline constexpr std::uint32_t kPictureItem = 16;
inline constexpr std::uint32_t kPictureTableEnd = 0xFFFF;
inline constexpr std::uint32_t kNoMenuRequest = 255;

// The field's four dialogue windows and what is read of each.
inline constexpr std::uint32_t kFieldDialogueWindows = game_globals::field_dialogue_windows;
inline constexpr std::uint32_t kDialogueWindowSize = sizeof(DialogueWindow);
inline constexpr std::uint32_t kDialogueWindowCount = 4;
// u16 of the text record; bit 3 waits.
inline constexpr std::uint32_t kWindowFlags = offsetof(DialogueWindow, text.flags);
inline constexpr std::uint32_t kWindowStyle = offsetof(DialogueWindow, text.wait_kind);  // u8
// s16, 0 while a choice waits.
inline constexpr std::uint32_t kChoiceStatus = offsetof(DialogueWindow, choice.status);
inline constexpr std::uint32_t kChoiceCount = offsetof(DialogueWindow, choice.count);  // s16
inline constexpr std::uint32_t kChoiceIndex = offsetof(DialogueWindow, choice.index);  // s16
inline constexpr std::uint32_t kWindowTimer = offsetof(DialogueWindow, timer);         // s16
inline constexpr std::uint32_t kWindowBusy = offsetof(DialogueWindow, busy);           // s16
inline constexpr std::uint32_t kWindowAge = offsetof(DialogueWindow, age);             // u16
inline constexpr std::uint32_t kWindowHeld = offsetof(DialogueWindow, on_top);         // s16
// s16, the speaker's actor index.
inline constexpr std::uint32_t kWindowOwner = offsetof(DialogueWindow, owner);

constexpr std::uint32_t dialogue_window(std::uint32_t window) {
  return kFieldDialogueWindows + kDialogueWindowSize * window;
}

// The field's drawables, their actors and the event script.
inline constexpr std::uint32_t kFieldDescriptorCount =
    game_globals::field_view + offsetof(FieldView, components.descriptor_count);  // u32
inline constexpr std::uint32_t kFieldDescriptors =
    game_globals::hooks_descriptors;  // FieldDescriptor*
inline constexpr std::uint32_t kDescriptorSize = sizeof(FieldDescriptor);
inline constexpr std::uint32_t kDescriptorActor = offsetof(FieldDescriptor, actor);  // FieldActor*
inline constexpr std::uint32_t kMaxDescriptors = 256;
inline constexpr std::uint32_t kActorSlots = offsetof(FieldActor, slots);  // ScriptSlot[8]
inline constexpr std::uint32_t kScriptSlotSize = sizeof(ScriptSlot);
inline constexpr std::uint32_t kSlotWord =
    offsetof(ScriptSlot, word);  // bits 18 to 21 the priority
// u8; its low three bits the running slot.
inline constexpr std::uint32_t kActorSlot = offsetof(FieldActor, slot);
inline constexpr std::uint32_t kFieldEventBytecode = game_globals::field_event_bytecode;  // u8*

// Menu.
inline constexpr std::uint32_t kMenuStateDebugStart = game_globals::menu_state_debug_start;  // u8
inline constexpr std::uint32_t kMenuStateScreen = game_globals::menu_state_screen;           // u8
inline constexpr std::uint32_t kMenuStateCurrent = game_globals::menu_state_current;  // MenuState*
// MenuState's pointers to its blocks, its cursors, and its flag block's members.
inline constexpr std::uint32_t kMenuFileBlock = offsetof(MenuState, card_state);
inline constexpr std::uint32_t kMenuCursor = offsetof(MenuState, command_cursor);
inline constexpr std::uint32_t kMenuChoice = offsetof(MenuState, choice_cursor);
inline constexpr std::uint32_t kMenuChoices = offsetof(MenuState, choice_count);
inline constexpr std::uint32_t kMenuFlagBlock = offsetof(MenuState, flag_block);
inline constexpr std::uint32_t kMenuListBlock = offsetof(MenuState, screen_images);
inline constexpr std::uint32_t kFlagCommands = offsetof(MenuFlagBlock, highlight_sprite_shown);
inline constexpr std::uint32_t kFlagQuantityA = offsetof(MenuFlagBlock, list_cursor_shown);
inline constexpr std::uint32_t kFlagMemberSwitch = offsetof(MenuFlagBlock, member_marks_shown);
inline constexpr std::uint32_t kFlagQuantityB = offsetof(MenuFlagBlock, portraits_shown);
inline constexpr std::uint32_t kFlagFileScreen = offsetof(MenuFlagBlock, unk68);
inline constexpr std::uint32_t kListOpen = 4498;
inline constexpr std::uint32_t kFileScreenShown = 20454;

// Battle.
inline constexpr std::uint32_t kBattleTurnState = game_globals::battle_turn_state;  // TurnState*
inline constexpr std::uint32_t kBattleUi = game_globals::battle_ui;                 // BattleUi*
inline constexpr std::uint32_t kBattleFrameMode = game_globals::battle_frame_mode;  // u8
inline constexpr std::uint32_t kTurnAp = offsetof(TurnState, apLeft);
inline constexpr std::uint32_t kTurnBusyA = offsetof(TurnState, actionFinished);
inline constexpr std::uint32_t kTurnPage = offsetof(TurnState, menuState);
inline constexpr std::uint32_t kTurnBusyB = offsetof(TurnState, attackDone);
inline constexpr std::uint32_t kUiListOpen = offsetof(BattleUi, cursor_glyphs_shown);
inline constexpr std::uint32_t kUiMessageA = offsetof(BattleUi, window_shown);
inline constexpr std::uint32_t kUiTargetChoice = offsetof(BattleUi, arrows_shown);
inline constexpr std::uint32_t kUiMessageB = offsetof(BattleUi, other200);
inline constexpr std::uint32_t kUiMessageC = offsetof(BattleUi, other200) + 1;

// World map.
inline constexpr std::uint32_t kWorldmapMovementMode = game_globals::worldmap_movement_mode;  // s32
inline constexpr std::uint32_t kWorldmapMenuRequested =
    game_globals::worldmap_menu_requested;                                              // s32
inline constexpr std::uint32_t kWorldmapModeIndex = game_globals::worldmap_mode_index;  // s32

// Arena.
inline constexpr std::uint32_t kArenaModeState = game_globals::arena_mode_state;    // s32
inline constexpr std::uint32_t kArenaMenuPaused = game_globals::arena_menu_paused;  // u8

// Sound driver.
inline constexpr std::uint32_t kSoundDriverFlags = game_globals::sound_driver_flags;  // s16
inline constexpr std::uint16_t kSoundDriverPaused = 0x40;

// --- Reads -------------------------------------------------------------------------------------

using memory::in_ram;

inline std::optional<std::uint8_t> u8_at(memory::GameMemory& memory, std::uint32_t address) {
  const auto v = memory.read_u8(address);
  if (!v) return std::nullopt;
  return *v;
}

inline std::optional<std::uint16_t> u16_at(memory::GameMemory& memory, std::uint32_t address) {
  const auto v = memory.read_u16(address);
  if (!v) return std::nullopt;
  return *v;
}

inline std::optional<std::uint32_t> u32_at(memory::GameMemory& memory, std::uint32_t address) {
  const auto v = memory.read_u32(address);
  if (!v) return std::nullopt;
  return *v;
}

// A pointer that reads and lies in console RAM.
inline std::optional<std::uint32_t> pointer_at(memory::GameMemory& memory, std::uint32_t address) {
  const auto v = u32_at(memory, address);
  if (!v || !in_ram(*v)) return std::nullopt;
  return *v;
}

// A flag byte that reads as nonzero; a refused read counts as zero.
inline bool set_at(memory::GameMemory& memory, std::uint32_t address) {
  return u8_at(memory, address).value_or(0) != 0;
}

}  // namespace qel_core::context::game

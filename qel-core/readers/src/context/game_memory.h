#pragma once

// The game globals and record offsets that the context and dialogue readers take, at their
// console addresses, and the reads they make: each gives none where game memory refuses it,
// and a pointer counts only when it lies in console RAM.

#include <cstdint>
#include <optional>

#include "qel_core/memory/memory.h"

namespace qel_core::context::game {

// Mode kernel.
inline constexpr std::uint32_t kModeNextMode = 0x80018088;     // s32, nonzero while pending
inline constexpr std::uint32_t kModeFieldMapId = 0x8004F34C;   // s32
inline constexpr std::uint32_t kGameCurrentData = 0x8005A39C;  // GameData*
inline constexpr std::uint32_t kItemCounts = 8080;             // u8[150] in GameData
inline constexpr std::uint32_t kItemIds = 8230;                // u8[150] in GameData
inline constexpr std::uint32_t kInventorySlots = 150;

// Field.
inline constexpr std::uint32_t kFieldMenuRequest = 0x800ADB64;          // s32, 255 for none
inline constexpr std::uint32_t kFieldPlayerControlPolled = 0x800ADB68;  // s32
inline constexpr std::uint32_t kFieldOpenWindows = 0x800B2174;          // u16 of field_work
inline constexpr std::uint32_t kFieldPictureTable = 0x800AF47C;         // s32[81]
inline constexpr std::uint32_t kPictureEntries = 10;
inline constexpr std::uint32_t kPictureEntrySize = 32;  // eight words: map, ..., item at word 4
inline constexpr std::uint32_t kPictureItem = 16;
inline constexpr std::uint32_t kPictureTableEnd = 0xFFFF;
inline constexpr std::uint32_t kNoMenuRequest = 255;

// The field's four dialogue windows and what is read of each.
inline constexpr std::uint32_t kFieldDialogueWindows = 0x800C2698;
inline constexpr std::uint32_t kDialogueWindowSize = 1176;
inline constexpr std::uint32_t kDialogueWindowCount = 4;
inline constexpr std::uint32_t kWindowFlags = 40;    // u16 of the text record; bit 3 waits
inline constexpr std::uint32_t kWindowStyle = 131;   // u8 wait style of the text record
inline constexpr std::uint32_t kChoiceStatus = 892;  // s16, 0 while a choice waits
inline constexpr std::uint32_t kChoiceCount = 896;   // s16
inline constexpr std::uint32_t kChoiceIndex = 898;   // s16
inline constexpr std::uint32_t kWindowTimer = 1032;  // s16
inline constexpr std::uint32_t kWindowBusy = 1038;   // s16
inline constexpr std::uint32_t kWindowAge = 1040;    // u16
inline constexpr std::uint32_t kWindowHeld = 1042;   // s16
inline constexpr std::uint32_t kWindowOwner = 1046;  // s16, the speaker's actor index

constexpr std::uint32_t dialogue_window(std::uint32_t window) {
  return kFieldDialogueWindows + kDialogueWindowSize * window;
}

// The field's drawables, their actors and the event script.
inline constexpr std::uint32_t kFieldDescriptorCount = 0x800AFB0C;  // u32
inline constexpr std::uint32_t kFieldDescriptors = 0x800AFB10;      // FieldDescriptor*
inline constexpr std::uint32_t kDescriptorSize = 92;
inline constexpr std::uint32_t kDescriptorActor = 76;  // FieldActor*
inline constexpr std::uint32_t kMaxDescriptors = 256;
inline constexpr std::uint32_t kActorSlots = 140;  // eight ScriptSlot records of 8 bytes
inline constexpr std::uint32_t kScriptSlotSize = 8;
inline constexpr std::uint32_t kSlotWord = 4;     // u32; bits 18 to 21 the priority
inline constexpr std::uint32_t kActorSlot = 206;  // u8; its low three bits the running slot
inline constexpr std::uint32_t kFieldEventBytecode = 0x800ADC00;  // u8*

// Menu.
inline constexpr std::uint32_t kMenuStateDebugStart = 0x80059178;  // u8
inline constexpr std::uint32_t kMenuStateScreen = 0x80059460;      // u8
inline constexpr std::uint32_t kMenuStateCurrent = 0x800625A0;     // MenuState*
inline constexpr std::uint32_t kMenuFileBlock = 812;               // pointer in MenuState
inline constexpr std::uint32_t kMenuCursor = 822;
inline constexpr std::uint32_t kMenuChoice = 824;
inline constexpr std::uint32_t kMenuChoices = 826;
inline constexpr std::uint32_t kMenuFlagBlock = 828;  // pointer in MenuState
inline constexpr std::uint32_t kMenuListBlock = 848;  // pointer in MenuState
inline constexpr std::uint32_t kFlagCommands = 4;
inline constexpr std::uint32_t kFlagQuantityA = 80;
inline constexpr std::uint32_t kFlagMemberSwitch = 83;
inline constexpr std::uint32_t kFlagQuantityB = 90;
inline constexpr std::uint32_t kFlagFileScreen = 104;
inline constexpr std::uint32_t kListOpen = 4498;
inline constexpr std::uint32_t kFileScreenShown = 20454;

// Battle.
inline constexpr std::uint32_t kBattleTurnState = 0x800C3EAC;  // TurnState*
inline constexpr std::uint32_t kBattleUi = 0x800D2D28;         // BattleUi*
inline constexpr std::uint32_t kBattleFrameMode = 0x800C3E4C;  // u8
inline constexpr std::uint32_t kTurnAp = 724;
inline constexpr std::uint32_t kTurnBusyA = 731;
inline constexpr std::uint32_t kTurnPage = 733;
inline constexpr std::uint32_t kTurnBusyB = 737;
inline constexpr std::uint32_t kUiListOpen = 158;
inline constexpr std::uint32_t kUiMessageA = 176;
inline constexpr std::uint32_t kUiTargetChoice = 198;
inline constexpr std::uint32_t kUiMessageB = 200;
inline constexpr std::uint32_t kUiMessageC = 201;

// World map.
inline constexpr std::uint32_t kWorldmapMovementMode = 0x8009BE10;   // s32
inline constexpr std::uint32_t kWorldmapMenuRequested = 0x8009D804;  // s32
inline constexpr std::uint32_t kWorldmapModeIndex = 0x8009C5A8;      // s32

// Arena.
inline constexpr std::uint32_t kArenaModeState = 0x80092790;   // s32
inline constexpr std::uint32_t kArenaMenuPaused = 0x80092758;  // u8

// Sound driver.
inline constexpr std::uint32_t kSoundDriverFlags = 0x8005957C;  // s16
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

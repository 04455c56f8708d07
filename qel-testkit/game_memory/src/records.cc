/*
 * Writes field, menu, battle and inventory state into a ModuleMemory at the offsets where the
 * records are read. For a record reached through a pointer, the caller picks the address; the
 * function stores it in the matching global and fills in bytes relative to it. Dialogue windows
 * and the picture table lie at fixed addresses instead. Bytes that a function doesn't name keep
 * what they held, so repeated calls add up, and the caller must keep the chosen areas from
 * overlapping. put_field_actors and put_menu_state return the addresses they derive, for later
 * calls on the same records.
 */
#include "qel_testkit/game_memory/records.h"

#include <algorithm>
#include <array>

namespace qel_testkit::game_memory {

namespace {

using namespace globals;

// DialogueWindow: its text record at +24 (flags at +16, wait style at +107 of the record),
// its choice at +892, then the window's own words.
constexpr std::uint32_t kDialogueWindowSize = 1176;
constexpr std::uint32_t kTextFlags = 24 + 16;
constexpr std::uint32_t kWaitStyle = 24 + 107;
constexpr std::uint32_t kChoiceStatus = 892;
constexpr std::uint32_t kChoiceCount = 896;
constexpr std::uint32_t kChoiceIndex = 898;
constexpr std::uint32_t kTimer = 1032;
constexpr std::uint32_t kBusy = 1038;
constexpr std::uint32_t kAge = 1040;
constexpr std::uint32_t kHeld = 1042;
constexpr std::uint32_t kOwner = 1046;

constexpr std::uint32_t kDescriptorActor = 76;
// Eight slots of 8 bytes fill +140 to +203 of an actor, just below the slot number at +206.
constexpr std::uint32_t kActorSlots = 140;
constexpr std::uint32_t kActorSlot = 206;

constexpr std::uint32_t kMenuCursor = 822;
constexpr std::uint32_t kMenuChoice = 824;
constexpr std::uint32_t kMenuChoices = 826;
constexpr std::uint32_t kFlagBlockOffset = 0x400;
constexpr std::uint32_t kListBlockOffset = 0x800;
constexpr std::uint32_t kFileBlockOffset = 0x2000;

// Counts and ids are parallel byte arrays 150 bytes apart, so an inventory must stay within 150
// entries: the count of entry 150 would land on the id of entry 0.
constexpr std::uint32_t kItemCounts = 8080;
constexpr std::uint32_t kItemIds = 8230;
constexpr std::size_t kPictureEntries = 10;

// Keeps the 16-bit pattern of a signed value, so -1 is stored as 0xFFFF.
std::uint16_t bits(std::int16_t value) { return static_cast<std::uint16_t>(value); }

}  // namespace

void put_field(ModuleMemory& memory, std::uint32_t map) {
  memory.put_u32(kFieldMenuRequest, 255);
  memory.put_u32(kModeNextMode, 0);
  memory.put_u32(kModeFieldMapId, map);
}

void put_dialogue_window(ModuleMemory& memory, std::uint32_t window, const DialogueWindow& shown) {
  const std::uint32_t at = kFieldDialogueWindows + kDialogueWindowSize * window;
  memory.put_u16(at + kTextFlags, shown.text_flags);
  memory.put_u8(at + kWaitStyle, shown.wait_style);
  memory.put_u16(at + kChoiceStatus, bits(shown.choice_status));
  memory.put_u16(at + kChoiceCount, bits(shown.choice_count));
  memory.put_u16(at + kChoiceIndex, bits(shown.choice_index));
  memory.put_u16(at + kTimer, bits(shown.timer));
  memory.put_u16(at + kBusy, bits(shown.busy));
  memory.put_u16(at + kAge, shown.age);
  memory.put_u16(at + kHeld, bits(shown.held));
  memory.put_u16(at + kOwner, bits(shown.owner));
  // The open-window mask is read back and extended, so windows placed earlier stay open. Window 2
  // adds 0x0004; the mask has 16 bits, so a window number above 15 would leave no mark. No bit is
  // ever cleared here.
  const auto open = memory.memory().read_u16(kFieldOpenWindows).value_or(0);
  memory.put_u16(kFieldOpenWindows, static_cast<std::uint16_t>(open | 1u << window));
}

void put_dialogue_windows(ModuleMemory& memory, std::span<const DialogueWindow> windows) {
  for (std::uint32_t w = 0; w < windows.size(); w++) put_dialogue_window(memory, w, windows[w]);
}

// Lays out the descriptors from `at` and the actors directly behind the last descriptor, so the
// area needs count * (kDescriptorSize + kActorSize) bytes. The returned addresses are in the order
// of `actors`.
std::vector<std::uint32_t> put_field_actors(ModuleMemory& memory, std::uint32_t at,
                                            std::span<const FieldActor> actors) {
  const auto count = static_cast<std::uint32_t>(actors.size());
  memory.put_u32(kFieldDescriptorCount, count);
  memory.put_u32(kFieldDescriptors, at);
  std::vector<std::uint32_t> placed;
  const std::uint32_t first_actor = at + kDescriptorSize * count;
  for (std::uint32_t k = 0; k < count; k++) {
    const std::uint32_t actor = first_actor + kActorSize * k;
    put_descriptor_actor(memory, at, k, actor);
    memory.put_u8(actor + kActorSlot, actors[k].slot);
    // The slot number is stored whole, but its low three bits pick the slot to fill. Slot 2 puts
    // resume_pc at actor + 156 and slot_word at actor + 160.
    const std::uint32_t slot = actor + kActorSlots + 8 * (actors[k].slot & 7u);
    memory.put_u16(slot, actors[k].resume_pc);
    memory.put_u32(slot + 4, actors[k].slot_word);
    placed.push_back(actor);
  }
  return placed;
}

// Leaves the descriptor count and table address alone, so it can repoint a single descriptor after
// put_field_actors.
void put_descriptor_actor(ModuleMemory& memory, std::uint32_t descriptors, std::uint32_t index,
                          std::uint32_t actor) {
  memory.put_u32(descriptors + kDescriptorSize * index + kDescriptorActor, actor);
}

void put_event_script(ModuleMemory& memory, std::uint32_t bytecode, std::uint16_t offset,
                      std::span<const std::uint8_t> bytes) {
  memory.put_u32(kFieldEventBytecode, bytecode);
  for (std::size_t k = 0; k < bytes.size(); k++) {
    // The script position wraps at 16 bits: with offset 0xFFFF the second byte goes to bytecode +
    // 0, never past the 64 KiB behind `bytecode`.
    memory.put_u8(bytecode + static_cast<std::uint16_t>(offset + k), bytes[k]);
  }
}

MenuBlocks put_menu_state(ModuleMemory& memory, std::uint32_t at, const MenuState& state) {
  // One area holds the four blocks at fixed distances. The highest byte written below is file +
  // 20454, at + 28646, so the caller needs at least that much room.
  const MenuBlocks blocks{at, at + kFlagBlockOffset, at + kListBlockOffset, at + kFileBlockOffset};
  memory.put_u8(kMenuStateScreen, state.screen);
  memory.put_u8(kMenuStateDebugStart, 0);
  memory.put_u32(kMenuStateCurrent, at);
  memory.put_u32(at + kMenuStateFlags, blocks.flags);
  memory.put_u32(at + kMenuStateList, blocks.list);
  memory.put_u32(at + kMenuStateFile, blocks.file);
  memory.put_u8(at + kMenuCursor, state.cursor);
  memory.put_u8(at + kMenuChoice, state.choice);
  memory.put_u8(at + kMenuChoices, state.choices);
  memory.put_u8(blocks.list + 4498, state.list_open);
  memory.put_u8(blocks.flags + 4, state.commands);
  memory.put_u8(blocks.flags + 83, state.member_switch);
  // One value drives both bytes, +80 and +90, so they can't disagree in a state built here.
  memory.put_u8(blocks.flags + 80, state.quantity_entry);
  memory.put_u8(blocks.flags + 90, state.quantity_entry);
  memory.put_u8(blocks.flags + 104, state.file_screen);
  memory.put_u8(blocks.file + 20454, state.file_screen_shown);
  return blocks;
}

void put_turn_state(ModuleMemory& memory, std::uint32_t at, const TurnState& turn) {
  memory.put_u32(kBattleTurnState, at);
  memory.put_u8(at + 724, turn.ap);
  memory.put_u8(at + 731, turn.busy_731);
  memory.put_u8(at + 733, turn.page);
  memory.put_u8(at + 737, turn.busy_737);
}

void put_battle_ui(ModuleMemory& memory, std::uint32_t at, const BattleUi& ui) {
  memory.put_u32(kBattleUi, at);
  memory.put_u8(at + 158, ui.list_open);
  memory.put_u8(at + 176, ui.message_176);
  memory.put_u8(at + 198, ui.target_choice);
  memory.put_u8(at + 200, ui.message_200);
  memory.put_u8(at + 201, ui.message_201);
}

void put_inventory(ModuleMemory& memory, std::uint32_t at, std::span<const Held> items) {
  memory.put_u32(kGameCurrentData, at);
  for (std::uint32_t k = 0; k < items.size(); k++) {
    memory.put_u8(at + kItemIds + k, items[k].item);
    memory.put_u8(at + kItemCounts + k, items[k].count);
  }
}

// Entries are 32 bytes long, with the map at +0 and the item at +16. Pictures past the tenth are
// dropped.
void put_picture_table(ModuleMemory& memory, std::span<const MapPicture> pictures) {
  const std::size_t used = std::min(pictures.size(), kPictureEntries);
  for (std::uint32_t k = 0; k < used; k++) {
    memory.put_u32(kFieldPictureTable + 32 * k, pictures[k].map);
    memory.put_u32(kFieldPictureTable + 32 * k + 16, pictures[k].item);
  }
  // The end mark takes the map word of the first unused entry: three pictures put it at +96. A
  // full table has no room for one, and writing it would run past the tenth entry.
  if (used < kPictureEntries) memory.put_u32(kFieldPictureTable + 32 * used, 0xFFFF);
}

}  // namespace qel_testkit::game_memory

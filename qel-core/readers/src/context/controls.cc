// The flags the input layers ask for every frame: field controls, the script buttons of the
// current map, combo input, the pause and the file screen.
#include <array>

#include "context/game_memory.h"
#include "qel_core/readers/context.h"

namespace qel_core::context {

namespace {

using memory::GameMemory;
using namespace game;

// The field runs its own frame: no mode change is pending.
bool field_settled(GameMemory& memory, Mode mode) {
  // A refused read gives none, which does not equal zero, so an unreadable next mode counts as not
  // settled.
  return mode == kFieldMode && u32_at(memory, kModeNextMode) == 0u;
}

// The item that shows the map's picture, when the picture table lists the map.
std::optional<std::uint32_t> picture_item(GameMemory& memory, std::uint32_t map) {
  // The scan ends at the first match, at the end mark or at a refused read, and after ten entries
  // at the latest. Entry 2, for example, starts 64 bytes into the table and holds its item at byte
  // 80.
  for (std::uint32_t k = 0; k < kPictureEntries; k++) {
    const std::uint32_t entry = kFieldPictureTable + kPictureEntrySize * k;
    const auto listed = u32_at(memory, entry);
    if (!listed || *listed == kPictureTableEnd) return std::nullopt;
    if (*listed == map) return u32_at(memory, entry + kPictureItem);
  }
  return std::nullopt;
}

// Ids and counts are parallel arrays, so a slot counts only when its id matches and its count is
// nonzero; an id left behind with count 0 is not held. If either array is refused, the answer is
// false.
bool party_holds(GameMemory& memory, std::uint32_t item) {
  const auto data = pointer_at(memory, kGameCurrentData);
  if (!data) return false;
  std::array<std::uint8_t, kInventorySlots> ids{};
  std::array<std::uint8_t, kInventorySlots> counts{};
  if (!memory.read(*data + kItemIds, ids) || !memory.read(*data + kItemCounts, counts)) {
    return false;
  }
  for (std::uint32_t k = 0; k < kInventorySlots; k++) {
    if (ids[k] == item && counts[k] != 0) return true;
  }
  return false;
}

}  // namespace

FieldControls field_controls(GameMemory& memory, Mode mode) {
  FieldControls controls;
  if (mode != kFieldMode) return controls;
  controls.in_field = true;
  if (!field_settled(memory, mode)) return controls;
  const auto request = u32_at(memory, kFieldMenuRequest);
  // A pending request leaves walking unset, so the two flags are never both true.
  if (request && *request != kNoMenuRequest) {
    controls.menu_pending = true;
  } else {
    controls.walking = u32_at(memory, kFieldPlayerControlPolled) == 1u;
  }
  const auto map = u32_at(memory, kModeFieldMapId);
  // Only the low fourteen bits name the map here: 0x4005 looks up map 5.
  const auto item = map ? picture_item(memory, *map & 0x3FFF) : std::nullopt;
  controls.map_item = item && party_holds(memory, *item);
  return controls;
}

std::uint16_t field_script_buttons(GameMemory& memory, Mode mode) {
  if (!field_settled(memory, mode)) return 0;
  const auto map = u32_at(memory, kModeFieldMapId);
  // The low twelve bits pick the row: 0x1004 looks up map 4 and gives 0x00E0.
  return map ? script_buttons(*map & 0xFFF) : 0;
}

bool combo_input(GameMemory& memory, Mode mode) {
  if (mode != kBattleMode || u32_at(memory, kModeNextMode) != 0u) return false;
  const auto turn = battle(memory);
  return turn && turn->attack;
}

bool game_paused(GameMemory& memory, Mode mode) {
  // The sound driver's pause bit counts in every mode, while the arena's own flag is read only in
  // arena mode.
  if (u16_at(memory, kSoundDriverFlags).value_or(0) & kSoundDriverPaused) return true;
  return mode == kArenaMode && set_at(memory, kArenaMenuPaused);
}

bool file_screen(GameMemory& memory, Mode mode) {
  // Outside menu mode the byte must read as zero to go on; a refused read also ends here.
  if (mode != kMenuMode && u8_at(memory, kMenuStateDebugStart) != 0) return false;
  const auto state = pointer_at(memory, kMenuStateCurrent);
  if (!state) return false;
  const auto flags = pointer_at(memory, *state + kMenuFlagBlock);
  // Either flag is enough, and a flag block pointer that is refused or outside RAM still leaves
  // the file block to be tried.
  if (flags && set_at(memory, *flags + kFlagFileScreen)) return true;
  const auto file_block = pointer_at(memory, *state + kMenuFileBlock);
  return file_block && set_at(memory, *file_block + kFileScreenShown);
}

}  // namespace qel_core::context

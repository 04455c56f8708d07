// The context of each game mode: the field's dialogue, walk and event, the menu, the battle's
// turn, the world map and the arena.
#include "qel_core/readers/context.h"

#include <algorithm>
#include <array>

#include "context/game_memory.h"

namespace qel_core::context {

namespace {

using memory::GameMemory;
using namespace game;

// Works out from game memory what the player can act on now. read_context picks a reader by mode,
// and the field and world map readers pass on to menu_branch when a menu has been requested. menu
// and battle can also be called on their own and give nothing when a read they depend on fails.
// Most readers check in a fixed order, and the first state that applies hides the later ones.
constexpr std::array<std::uint8_t, 4> kAttackPages{5, 25, 100, 101};
constexpr std::array<std::uint8_t, 6> kListPages{2, 4, 8, 17, 19, 22};

template <std::size_t N>
bool among(const std::array<std::uint8_t, N>& pages, std::uint8_t page) {
  return std::find(pages.begin(), pages.end(), page) != pages.end();
}

// The choice of the last window that shows one: neither busy, nor aging, nor past its choice.
// None when a read is refused.
std::optional<Dialogue> dialogue(GameMemory& memory) {
  // Starts without a choice and is returned that way when no window offers one, which is a
  // different answer from the empty result of a failed read.
  Dialogue shown;
  for (std::uint32_t w = 0; w < kDialogueWindowCount; w++) {
    const std::uint32_t at = dialogue_window(w);
    const auto busy = u16_at(memory, at + kWindowBusy);
    if (!busy) return std::nullopt;
    if (*busy != 0) continue;
    const auto age = u16_at(memory, at + kWindowAge);
    if (!age) return std::nullopt;
    if (*age != 0) continue;
    const auto status = u16_at(memory, at + kChoiceStatus);
    if (!status) return std::nullopt;
    if (*status != 0) continue;
    const auto count = u16_at(memory, at + kChoiceCount);
    const auto index = u16_at(memory, at + kChoiceIndex);
    if (!count || !index) return std::nullopt;
    // Overwrites any earlier find, so the highest-numbered window wins.
    shown.choice = Choice{*count, *index};
  }
  return shown;
}

// A menu opened from the field or the world map: all zero while a debug request started it or
// while its state cannot be read.
Context menu_branch(GameMemory& memory) {
  const auto debug_start = u8_at(memory, kMenuStateDebugStart);
  // An unreadable debug flag gives None; the all-zero menu stands in only when menu itself fails.
  if (!debug_start) return None{};
  if (*debug_start != 0) return Menu{};
  return menu(memory).value_or(Menu{});
}

Context field(GameMemory& memory) {
  const auto request = u8_at(memory, kFieldMenuRequest);
  if (!request) return None{};
  // 0xFF means no menu is requested. A request comes before open windows, and windows come before
  // walking.
  if (*request != 0xFF) return menu_branch(memory);
  const auto open_windows = u16_at(memory, kFieldOpenWindows);
  if (!open_windows) return None{};
  if (*open_windows != 0) {
    auto shown = dialogue(memory);
    if (!shown) return None{};
    return *shown;
  }
  const auto polled = u32_at(memory, kFieldPlayerControlPolled);
  if (!polled) return None{};
  // Only exactly 1 counts as walking; any other value falls through to an event.
  if (*polled == 1) return Walk{};
  const auto map = u32_at(memory, kModeFieldMapId);
  if (!map) return None{};
  // Keeps the low 12 bits as the map number, so 0x5123 gives 0x123. The same number selects the
  // script's buttons.
  const auto number = static_cast<std::uint16_t>(*map & 0xFFF);
  return Event{number, script_buttons(number)};
}

Context world_map(GameMemory& memory) {
  // A failed read counts as 0 here, so the world map is still reported, unlike in field, where it
  // gives None.
  const std::uint32_t movement = u32_at(memory, kWorldmapMovementMode).value_or(0);
  // A menu request is heeded only in movement modes 1 to 3; in the others the map itself is
  // reported.
  if (movement >= 1 && movement <= 3 && u32_at(memory, kWorldmapMenuRequested).value_or(0) != 0) {
    return menu_branch(memory);
  }
  return WorldMap{movement, u32_at(memory, kWorldmapModeIndex).value_or(0)};
}

}  // namespace

Context read_context(GameMemory& memory, Mode mode) {
  if (!mode) return None{};
  switch (*mode) {
    case kFieldMode:
      return field(memory);
    case kBattleMode: {
      const auto turn = battle(memory);
      if (!turn) return None{};
      return *turn;
    }
    case kWorldMapMode:
      return world_map(memory);
    case kArenaMode:
      // An unreadable state is reported as 0, not as None.
      return Arena{u32_at(memory, kArenaModeState).value_or(0)};
    case kMenuMode: {
      const auto shown = menu(memory);
      if (!shown) return None{};
      return *shown;
    }
    default:
      return None{};
  }
}

std::optional<Menu> menu(GameMemory& memory) {
  const auto screen = u8_at(memory, kMenuStateScreen);
  // A failed screen read leaves state empty too, so the one check below covers both, and screen
  // can be dereferenced further down.
  const auto state = screen ? pointer_at(memory, kMenuStateCurrent) : std::nullopt;
  if (!state) return std::nullopt;
  const auto flags = pointer_at(memory, *state + kMenuFlagBlock);
  const auto list = pointer_at(memory, *state + kMenuListBlock);
  if (!flags || !list) return std::nullopt;
  const auto open = u8_at(memory, *list + kListOpen);
  const auto cursor = u8_at(memory, *state + kMenuCursor);
  const auto choice = u8_at(memory, *state + kMenuChoice);
  const auto choices = u8_at(memory, *state + kMenuChoices);
  if (!open || !cursor || !choice || !choices) return std::nullopt;
  Menu shown{*screen, *cursor, *choice, *choices};
  shown.open = *open != 0;
  // An open list takes the input, so the commands are offered only while it is closed.
  shown.commands = !shown.open && set_at(memory, *flags + kFlagCommands);
  shown.member_switch = set_at(memory, *flags + kFlagMemberSwitch);
  // The item and gear shops ask for a quantity.
  shown.quantities = (*screen == 4 || *screen == 5) && set_at(memory, *flags + kFlagQuantityB) &&
                     set_at(memory, *flags + kFlagQuantityA);
  return shown;
}

std::optional<Battle> battle(GameMemory& memory) {
  const auto turn = pointer_at(memory, kBattleTurnState);
  if (!turn) return std::nullopt;
  const auto page = u8_at(memory, *turn + kTurnPage);
  const auto busy_b = u8_at(memory, *turn + kTurnBusyB);
  if (!page || !busy_b) return std::nullopt;
  // The second busy flag is read only when the first is clear, so its failure matters only then.
  bool busy = *busy_b != 0;
  if (!busy) {
    const auto busy_a = u8_at(memory, *turn + kTurnBusyA);
    if (!busy_a) return std::nullopt;
    busy = *busy_a != 0;
  }
  const auto ui = pointer_at(memory, kBattleUi);
  // A missing UI pointer is not a failure: the turn is still reported, with no list, target choice
  // or message.
  const bool list_open = ui && set_at(memory, *ui + kUiListOpen);
  // Comparing the optional with 1 makes an unreadable byte count as not choosing.
  const bool choosing_target = ui && u8_at(memory, *ui + kUiTargetChoice) == 1;
  const auto frame_mode = u8_at(memory, kBattleFrameMode);
  const auto ap = u8_at(memory, *turn + kTurnAp);
  if (!frame_mode || !ap) return std::nullopt;
  Battle shown{*page};
  shown.ap = *ap;
  // Page 5 with nothing busy is an attack; the same page while busy gives neither attack, list nor
  // targeting.
  shown.attack = !busy && among(kAttackPages, *page);
  shown.list = !busy && list_open && among(kListPages, *page);
  // An open list rules out targeting even on a page outside kListPages, where list stays false as
  // well.
  shown.targeting = choosing_target && !shown.attack && !list_open && !busy;
  // Does not depend on busy, so a message can be reported while the turn is still playing out.
  shown.message = ui && *frame_mode == 2 &&
                  (set_at(memory, *ui + kUiMessageA) || set_at(memory, *ui + kUiMessageB) ||
                   set_at(memory, *ui + kUiMessageC));
  return shown;
}

}  // namespace qel_core::context

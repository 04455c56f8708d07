// Phase 2: the battle's item and gear-part lists from the inventory, the turn timers with the
// random turn order, first strikes and the timers' normalising, the event-script flag, every
// slot's command layouts, seals and first target, and the direction arrows' block.
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/system.h"

namespace {

using namespace battle;
using namespace battle::setup;

constexpr u32 kListEntries = 48;
constexpr u32 kInventoryEntries = 150;
constexpr u32 kWeaponEntries = 100;
constexpr u8 kCountCap = 99;
constexpr u8 kFirstItem = 1, kLastItem = 48;
constexpr u8 kFirstGearPart = 50, kLastGearPart = 72;
constexpr u32 kTurnStateMarkByte = 729;
constexpr u8 kTurnStateMark = 47;
constexpr u16 kFirstStrike = 0x0200;  // pilot.flags34
constexpr u32 kFirstEnemySlot = 3;
constexpr u32 kGearLayout = 16, kGearLayoutSecond = 17, kOwnGearLayout = 18;
constexpr u8 kCharacterOwnGear = 7;
constexpr u32 kSealedSeven = 7, kSealedEight = 8;
constexpr u32 kSeals = 16;
constexpr u32 kArrowBytes = 236;
constexpr u32 kLayoutBytes = 8, kGearLayoutBytes = 4;

GameData& game_data() { return at<GameData>(mode::kGameData); }

void build_item_lists() {
  libc_memset(kItemInventoryIds, kListEntries);
  libc_memset(kItemCounts, kListEntries);
  libc_memset(kItemIds, kListEntries);
  GameData& data = game_data();
  for (u32 i = 0; i < kInventoryEntries; ++i) {
    qel_loop_poll();
    if (data.itemCounts[i] >= 100) data.itemCounts[i] = kCountCap;
    // This changes the saved inventory itself and must come before the scan below, which tests
    // only ids: clearing the id of a used-up entry is what keeps it off the list.
    if (data.itemCounts[i] == 0) data.itemIds[i] = 0;
  }
  u32 n = 0;
  // The list is packed in inventory order and ends at 48 entries; further matching items are left
  // out.
  for (u32 i = 0; i < kInventoryEntries && n < kListEntries; ++i) {
    qel_loop_poll();
    const u8 id = data.itemIds[i];
    if (id < kFirstItem || id > kLastItem) continue;
    at<u8>(kItemIds + n) = id;
    at<u8>(kItemCounts + n) = data.itemCounts[i];
    at<u8>(kItemInventoryIds + n) = id;
    ++n;
  }
  folded<u8>(at<u32>(kTurnState) + kTurnStateMarkByte) = kTurnStateMark;
  n = 0;
  for (u32 i = 0; i < kWeaponEntries && n < kListEntries; ++i) {
    qel_loop_poll();
    const u8 id = data.weaponIds[i];
    if (id < kFirstGearPart || id > kLastGearPart) continue;
    at<u8>(kGearPartIds + n) = id;
    at<u8>(kGearPartCounts + n) = data.weaponCounts[i];
    ++n;
  }
  // Unlike the item lists, the gear-part lists are not cleared beforehand, so the entries after
  // the last part found are zeroed here.
  for (; n < kListEntries; ++n) {
    at<u8>(kGearPartIds + n) = 0;
    at<u8>(kGearPartCounts + n) = 0;
  }
}

// Draws until every slot number is placed: a number already taken only draws again.
void draw_turn_order() {
  bool taken[kSlotCount] = {};
  TurnQueue& queue = turn_queue();
  for (u32 placed = 0; placed < kSlotCount;) {
    qel_loop_poll();
    const u8 r = mode_get_random_byte_in_range(0, kSlotCount - 1);
    if (r >= kSlotCount || taken[r]) continue;
    taken[r] = true;
    queue.order[placed++] = r;
  }
  queue.cursor = 0;
}

// The steps build on each other: the reset gives the timers, first strikes overwrite some of them,
// and normalising comes last so that it sees the final values.
void start_timers() {
  work().commandIndex = 0;
  u8 flags[kSlotCount] = {};
  battle_reset_turn_timers(address_of(flags));
  draw_turn_order();
  TurnQueue& queue = turn_queue();
  for (u32 k = kFirstEnemySlot; k < kSlotCount; ++k) {
    if (queue.present[k] && (work().records[k].pilot.flags34 & kFirstStrike)) {
      queue.timers[1][k] = queue.timers[0][k] = 1;
    }
  }
  // Shifts the present slots' timers so that the soonest becomes 1 and the gaps stay: 40, 25 and
  // 60 become 16, 1 and 36. The start value is above any signed 16-bit timer, and with no slot
  // present nothing is changed.
  s32 soonest = 0xFFFF;
  for (u32 k = 0; k < kSlotCount; ++k) {
    if (queue.present[k] && queue.timers[1][k] < soonest) soonest = queue.timers[1][k];
  }
  for (u32 k = 0; k < kSlotCount; ++k) {
    if (queue.present[k]) queue.timers[1][k] = static_cast<s16>(queue.timers[1][k] - soonest + 1);
  }
  if (formation_active().flags & kEventScript) at<u8>(kUsesEventScript) = 1;
}

// A slot without a candidate stands at no lower x.
void choose_first_target(u32 k) {
  // The target's side is stored in the slot record, where the sprite set-up reads it to choose the
  // facing, so this must run before the sprites are built. kNoSlot is no slot number and is kept
  // out of the comparison.
  TurnSlot& entry = turn_state().slots[k];
  entry.targetSlot = battle_order_attack_candidates(static_cast<u8>(k));
  slot_record(k).targetCode =
      entry.targetSlot == kNoSlot
          ? 0
          : static_cast<u8>(battle_is_target_at_lower_x(static_cast<u8>(k), entry.targetSlot));
}

// The table holds one 32-bit address per layout, hence the step of four bytes.
u32 layout_of(u32 entry) { return folded<u32>(kCommandLayouts + 4 * entry); }

void copy_layout(u8* destination, u32 entry, u32 bytes) {
  const u32 layout = layout_of(entry);
  for (u32 b = 0; b < bytes; ++b) destination[b] = folded<u8>(layout + b);
}

// An empty party slot gets no layouts (255), no seals, no target and skill tier 0.
void fill_party_entry(u32 s) {
  TurnSlot& entry = turn_state().slots[s];
  const u8 c = at<u8>(kPartyCharacterIds + s);
  if (c == kEmptySlot) {
    slot_flags(s).unk2[2] = 0;
    for (u8& b : entry.layouts) b = kNoSlot;
    for (u16& seal : entry.commandMasks) seal = 0;
    entry.targetSlot = kNoSlot;
    slot_record(s).targetCode = 0;
    return;
  }
  CharacterRecord& p = work().records[s].pilot;
  const u16* seal_bits = &at<u16>(kCommandSealBits);
  slot_flags(s).unk2[2] = mode::character_skills(c).tier;
  // The sixteen layout bytes are filled in three parts: 0 to 7 by character, 8 to 11 from entry 18
  // for character 7 and entry 16 for the others, and 12 to 15 from entry 17.
  copy_layout(entry.layouts, p.characterId, kLayoutBytes);
  copy_layout(entry.layouts + kLayoutBytes, c == kCharacterOwnGear ? kOwnGearLayout : kGearLayout,
              kGearLayoutBytes);
  copy_layout(entry.layouts + kLayoutBytes + kGearLayoutBytes, kGearLayoutSecond, kGearLayoutBytes);
  choose_first_target(s);
  // A mask is non-zero when its seal bit is already set in the member's status.
  for (u32 j = 0; j < kSeals; ++j) entry.commandMasks[j] = seal_bits[j] & p.status7A;
  const u8 flags = formation_active().flags;
  // These forced seals come after the loop, which would overwrite their masks. They are also
  // written into the status word, so that the status and the masks agree.
  if (p.gearId == kNoGear || (flags & kSealSeven)) {
    entry.commandMasks[kSealedSeven] = seal_bits[kSealedSeven];
    p.status7A |= seal_bits[kSealedSeven];
  }
  if (flags & kSealEight) {
    entry.commandMasks[kSealedEight] = seal_bits[kSealedEight];
    p.status7A |= seal_bits[kSealedEight];
  }
}

}  // namespace

namespace battle::setup {

// Needs the slots, presence flags and enemy records from phase 1. The party's targets are chosen
// before the enemies', and the arrows' block is cleared before its address is published.
void prepare_inventories_and_turns() {
  build_item_lists();
  start_timers();
  for (u32 s = 0; s < kPartySlotCount; ++s) {
    qel_loop_poll();
    fill_party_entry(s);
  }
  for (u32 k = kFirstEnemySlot; k < kSlotCount; ++k) {
    qel_loop_poll();
    choose_first_target(k);
  }
  const u32 arrows = battle_heap_alloc(kArrowBytes, heap::kFirstFit);
  libc_memset(arrows, kArrowBytes);
  at<u32>(kDirectionArrows) = arrows;
}

}  // namespace battle::setup

// The actor's own status words through its turn: the timed statuses count down at the start of
// the turn, and the draining statuses take hit points, ether or fuel at its end, shown as popups
// over the actor's sprite.
#include "battle/hud/hud.h"
#include "battle/resolve/resolve.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"
#include "system/task.h"

namespace battle {
namespace {

// Offsets in a Combatant of the words the timers watch.
constexpr u16 kPilot0 = 122, kPilot1 = 124, kPilot3 = 128;
// Each names the first word of a pair; the second, two bytes on, holds the same bits for statuses
// that do not run out. 132 pairs with 134.
constexpr u16 kPair5 = 132, kPair7 = 136, kPair9 = 140;
constexpr u16 kGear0 = 288, kGear2 = 292;
constexpr u16 kNoWord = 0;
constexpr u32 kFirstTimer = 348;

// One timed status: its timer byte, the word and bits that make it active, the word whose same
// bits keep it on for good (0: none), and one more word and bit cleared with it.
struct TimedStatus {
  u16 timer;
  u16 word;
  u16 bits;
  u16 permanent;
  u16 extraWord;
  u16 extraBits;
};

// Shares timer bytes with the table for fighting on foot: 349 times one status here and another
// there. A row with several bits, such as 0xF000, has one timer for them all, and they end
// together.
constexpr TimedStatus kInGear[] = {
    {349, kGear0, 0x0200, kNoWord, kNoWord, 0}, {350, kGear0, 0x0100, kNoWord, kNoWord, 0},
    {351, kGear0, 0x0080, kNoWord, kNoWord, 0}, {352, kGear0, 0x0020, kNoWord, kPilot1, 0x1000},
    {353, kGear0, 0x0010, kNoWord, kNoWord, 0}, {355, kGear0, 0xF000, kNoWord, kNoWord, 0},
    {356, kGear0, 0x0F00, kNoWord, kNoWord, 0}, {358, kGear2, 0x1000, kNoWord, kNoWord, 0},
    {359, kGear2, 0x0040, kNoWord, kNoWord, 0}, {360, kGear2, 0x0020, kNoWord, kNoWord, 0},
};

constexpr TimedStatus kOnFoot[] = {
    {349, kPilot1, 0x1000, kNoWord, kNoWord, 0},      {350, kPilot3, 0x1000, kNoWord, kNoWord, 0},
    {351, kPilot3, 0x0800, kNoWord, kPilot0, 0x0020}, {352, kPair5, 0x8000, kPair5 + 2, kNoWord, 0},
    {353, kPair5, 0x4000, kPair5 + 2, kNoWord, 0},    {354, kPair5, 0x2000, kPair5 + 2, kNoWord, 0},
    {355, kPair5, 0x1000, kPair5 + 2, kNoWord, 0},    {356, kPair5, 0x0800, kPair5 + 2, kNoWord, 0},
    {357, kPair7, 0x8000, kPair7 + 2, kNoWord, 0},    {358, kPair7, 0x4000, kPair7 + 2, kNoWord, 0},
    {359, kPair7, 0x1000, kPair7 + 2, kNoWord, 0},    {360, kPair9, 0xF000, kPair9 + 2, kNoWord, 0},
    {361, kPair9, 0x0F00, kPair9 + 2, kNoWord, 0},
};

// Result codes the drain queues, and the popup kinds that show them.
constexpr u8 kHpDrainCode = 8, kEpDrainCode = 9, kFuelDrainCode = 10;
constexpr u32 kHpPopup = 0, kEpPopup = 1, kFuelPopup = 10;
constexpr s32 kDrainAnimation = 10;
constexpr u32 kAnimationByte = 175;

u32 record_address(u8 slot) { return kWork + sizeof(Combatant) * slot; }

// An inactive or permanent status is skipped before its timer is touched. The count drops before
// the test, so a timer of 1 ends the status on this very turn and a timer of 3 on the third. An
// active status whose timer is already 0 wraps to 255 and runs on.
template <u32 N>
void count_down(u32 record, const TimedStatus (&rows)[N]) {
  for (const TimedStatus& row : rows) {
    u16& word = at<u16>(record + row.word);
    if ((word & row.bits) == 0) continue;
    if (row.permanent != kNoWord && (at<u16>(record + row.permanent) & row.bits) != 0) continue;
    u8& timer = at<u8>(record + row.timer);
    timer = static_cast<u8>(timer - 1);
    if (timer != 0) continue;
    word = static_cast<u16>(word & ~row.bits);
    if (row.extraWord != kNoWord) {
      u16& extra = at<u16>(record + row.extraWord);
      extra = static_cast<u16>(extra & ~row.extraBits);
    }
  }
}

// A slot has room for one code per event, so hit points, ether and fuel go through event 0 one
// after another, each applied before the next call clears the results.
void apply_drain(u8 slot, u8 code, u16 amount) {
  if (amount == 0) return;
  turn_state().eventCursor = 0;
  battle_clear_event_results();
  BattleEvent& e = event(0);
  e.codes[slot] = code;
  e.amounts[slot] = amount;
  battle_apply_event_results(0);
}

s8 animation_of(u32 sprite) { return folded<s8>(sprite + kAnimationByte); }

}  // namespace

// The rows' timer bytes 349 to 361 are therefore entries 1 to 13 of statusTimers.
static_assert(kFirstTimer == __builtin_offsetof(Combatant, statusTimers));
// Puts the gear record at 164, so kGear2 is 128 bytes into it. A change to the record's layout
// stops the build here instead of shifting the offsets silently.
static_assert(kGear0 == __builtin_offsetof(Combatant, gear) + 124);

}  // namespace battle

using namespace battle;

extern "C" {

void battle_count_down_status_timers(u8 slot) {
  if (slot >= kSlotCount) return;
  const u32 record = record_address(slot);
  // Only one table runs per turn, so the statuses of the other one stand still while the combatant
  // is in or out of its gear.
  if ((combatant(slot).battleFlags & kInGearFlag) != 0) {
    count_down(record, kInGear);
  } else {
    count_down(record, kOnFoot);
  }
}

void battle_drain_statuses_at_turn_end(u8 slot) {
  if (slot >= kSlotCount || area().outcome != 0) return;
  const u32 record = record_address(slot);
  const Combatant& c = combatant(slot);
  if (static_cast<s16>(c.pilot.statusWords[1]) < 0) return;
  const u16 gear0 = at<u16>(record + kGear0);
  const u16 gear2 = at<u16>(record + kGear2);
  const u16 max_fuel = c.gear.maxFuel;
  u16 hp = 0, ep = 0, fuel = 0;
  bool due = false;
  if ((c.pilot.statusWords[1] & 0x0800) != 0) {
    // A twentieth, rounded down: 250 gives 12, and a maximum below 20 gives 0. due is set even
    // then, so the animation plays without a popup.
    hp = static_cast<u16>(c.pilot.maxHp / 20);
    due = true;
  }
  // Either word is enough, and both together still take a single twentieth.
  if ((c.pilot.statusWords[3] & 0x0200) != 0 || (gear0 & 0x0200) != 0) {
    ep = static_cast<u16>(c.pilot.maxEp / 20);
    due = true;
  }
  if ((gear0 & 0x0080) != 0) {
    fuel = static_cast<u16>(max_fuel / 50);
    due = true;
  }
  if ((gear2 & 0x8000) != 0) {
    // Unlike ether, the two fuel drains add up: with a maximum of 2500 each takes 50, and both
    // take 100.
    fuel = static_cast<u16>(fuel + max_fuel / 50);
    due = true;
  }
  if (!due) return;
  // The amounts are worked out before the first drain is applied, and the same figures are shown
  // in the popups afterwards.
  apply_drain(slot, kHpDrainCode, hp);
  apply_drain(slot, kEpDrainCode, ep);
  apply_drain(slot, kFuelDrainCode, fuel);

  at<s32>(task::kActiveMainCount) = 0;
  at<u8>(task::kNewTasksActive) = 1;
  // Set even when the slot has no sprite and undone after the block, so a return added in between
  // would leave these switches on.
  at<u8>(hud::kTotalSuppressed) = 1;
  if (const u32 sprite = area().sprites[slot]) {
    // Read before the drain animation replaces it, so the sprite can go back to the pose it held.
    const s8 remembered = animation_of(sprite);
    sprite_start_animation(sprite, kDrainAnimation);
    const u32 menu = at<u32>(kCurrentMenu);
    // Held at 1 only while the popups are created; the former value returns before any frame runs.
    at<u32>(kCurrentMenu) = 1;
    if (hp != 0) battle_damage_popup_show(sprite, hp, kHpPopup);
    if (ep != 0) battle_damage_popup_show(sprite, ep, kEpPopup);
    if (fuel != 0) battle_damage_popup_show(sprite, fuel, kFuelPopup);
    at<u32>(kCurrentMenu) = menu;
    while (battle_count_active_tasks() != 0) battle_run_frame();
    while (animation_of(sprite) == kDrainAnimation) battle_run_frame();
    sprite_start_animation(sprite, remembered);
  }
  at<u8>(hud::kTotalSuppressed) = 0;
  battle_total_popup_hide();
  at<s32>(task::kActiveMainCount) = 0;
  at<u8>(task::kNewTasksActive) = 0;
}

}  // extern "C"

// Turn timers and the turn queue: a slot's timer starts from its speed, the weight of its
// command and a random part, counts down once a tick while turns run, and marks the slot due at
// 0; the next turn goes to the lowest timer in turn order; the alive mask decides the outcome.
#include "battle/battle.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"

namespace {

using namespace battle;

constexpr u16 kKnockedOut = 0x4000;  // and above, in `status7C`
constexpr u16 kHpLost = 0x8000;
constexpr u16 kSlowed = 0x1000;
constexpr u16 kTimedStatus = 0x2000;
constexpr u16 kTimerStopped = 0x0080;
constexpr u16 kMark = 0x0002;
constexpr u16 kCannotAct = 0x1000;    // in `status80`; also stops the timer
constexpr u16 kDoubledStep = 0x8000;  // the sign bit of either half of `status84`
constexpr u8 kFightsInGear = 0x80;
constexpr u8 kOut = 255;
constexpr u8 kDue = 1;
constexpr s16 kAbsentTimer = 255;
constexpr s32 kSpeedFactor = 9;
constexpr u16 kCappedFrom = 166;  // 9d at or above this takes the shortest base
constexpr s32 kBaseOffset = -87;
constexpr s32 kShortestBase = -247;
constexpr s32 kHeavyCommandBase = -96;
constexpr u32 kRandomSpan = 7;  // the draw's low three bits come off the base
constexpr u32 kRowFull = 0, kRowRunning = 1, kRowSlowPhase = 2;
constexpr u32 kPartyMarks = 2;
constexpr u32 kNoSlot = 11;

Combatant& combatant(u32 slot) {
  return folded<Combatant>(at<u32>(kWorkPointer) + sizeof(Combatant) * slot);
}
BattleWork& work() { return folded<BattleWork>(at<u32>(kWorkPointer)); }
u16 slot_bit(u32 slot) { return static_cast<u16>(1u << slot); }

s32 base_for_margin(s32 d) {
  const u16 scaled = static_cast<u16>(kSpeedFactor * d);
  return scaled < kCappedFrom ? -kSpeedFactor * d + kBaseOffset : kShortestBase;
}

// A party member's speed (its gear's while it fights in the gear) against its command's weight.
s32 party_base(u32 slot, const Combatant& rec) {
  BattleWork& w = work();
  const u32 index = w.commandIndex;
  const bool in_gear = (rec.flags15A & kFightsInGear) != 0;
  const s32 speed = in_gear ? rec.gear.speed : rec.pilot.speed;
  const u32 command = in_gear ? address_of(&w.gearCommands[slot][index])
                              : address_of(&w.partyCommands[slot][index]);
  at<u32>(kCurrentCommand) = command;
  const s32 weight = folded<CommandDescriptor>(command).weight;
  return weight < speed ? base_for_margin(speed - weight) : kHeavyCommandBase;
}

// With exactly one member down and two marked, the marks go and the saved seals come back.
void apply_mark_rule() {
  u32 down = 0, marked = 0;
  for (u32 m = 0; m < kPartySlotCount; ++m) {
    const u16 st = combatant(m).pilot.status7C;
    down += st >= kKnockedOut;
    marked += (st & kMark) != 0;
  }
  if (down != 1 || marked != kPartyMarks) return;
  for (u32 m = 0; m < kPartySlotCount; ++m) {
    CharacterRecord& pilot = combatant(m).pilot;
    if ((pilot.status7C & kMark) == 0) continue;
    pilot.status7C &= static_cast<u16>(~kMark);
    pilot.status7A = at<u16>(kSavedCommandSeals + 2 * m);
  }
}

bool step_doubled(const CharacterRecord& pilot) {
  return ((pilot.status84.half.active | pilot.status84.half.permanent) & kDoubledStep) != 0;
}

// A timed status counts down instead of the turn timer; it ends when its count meets the step.
void count_down_timed_status(Combatant& rec, u8 step) {
  const u8 left = rec.statusTimers[0];
  rec.statusTimers[0] = static_cast<u8>(left - step);
  if (left != step) return;
  rec.pilot.status7C &= static_cast<u16>(~kTimedStatus);
  rec.statusTimers[0] = 0;
}

void count_down_slot(TurnQueue& q, u32 s) {
  Combatant& rec = combatant(s);
  const u16 st = rec.pilot.status7C;
  if (st & kSlowed) {
    s16& phase = q.timers[kRowSlowPhase][s];
    const s16 before = phase;
    phase = static_cast<s16>(before ^ 1);
    if (before == 0) return;
  }
  const u8 step = step_doubled(rec.pilot) ? 2 : 1;
  if (st & kTimedStatus) {
    count_down_timed_status(rec, step);
    return;
  }
  if ((st & kTimerStopped) || (rec.pilot.status80 & kCannotAct)) return;
  s16& timer = q.timers[kRowRunning][s];
  timer = static_cast<s16>(timer - step);
  if (timer <= 0) {
    q.ready[s] = kDue;
    timer = 0;
  }
}

// A party slot joins the mask while standing and shown; a fallen one is out for good.
u16 party_alive(TurnQueue& q) {
  u16 mask = 0;
  for (u32 s = 0; s < kPartySlotCount; ++s) {
    if (q.present[s] == 0) continue;
    CharacterRecord& pilot = combatant(s).pilot;
    if (pilot.status7C < kKnockedOut) {
      if (area().slots[s].hidden == 0) mask |= slot_bit(s);
      continue;
    }
    if (pilot.status7C & kHpLost) pilot.hp = 0;
    q.ready[s] = kOut;
  }
  return mask;
}

// An enemy counts by its gear's word while in the gear; a fallen one may still count.
u16 enemies_alive(TurnQueue& q) {
  u16 mask = 0;
  const u16 counting_while_down = at<u16>(kSlotsCountingWhileDown);
  for (u32 s = kPartySlotCount; s < kSlotCount; ++s) {
    if (q.present[s] == 0) continue;
    Combatant& rec = combatant(s);
    const bool in_gear = area().slots[s].gear != 0;
    const u16 st = in_gear ? rec.gear.status7C : rec.pilot.status7C;
    if (st < kKnockedOut) {
      const EnemyReaction& reaction =
          at<EnemyReaction>(kEnemyReactions + sizeof(EnemyReaction) * (s - kPartySlotCount));
      if (area().slots[s].hidden == 0 && reaction.unk3 == 0) mask |= slot_bit(s);
      continue;
    }
    if (counting_while_down & slot_bit(s)) {
      mask |= slot_bit(s);
      continue;
    }
    if (in_gear) {
      rec.gear.hp = 0;
    } else {
      rec.pilot.hp = 0;
    }
    q.ready[s] = kOut;
  }
  return mask;
}

// When every living slot is unable to act, the lowest one may again.
void let_one_act(u16 mask) {
  u32 lowest = kNoSlot;
  for (u32 s = 0; s < kSlotCount; ++s) {
    if ((mask & slot_bit(s)) == 0) continue;
    if ((combatant(s).pilot.status80 & kCannotAct) == 0) return;
    if (lowest == kNoSlot) lowest = s;
  }
  if (lowest != kNoSlot) combatant(lowest).pilot.status80 &= static_cast<u16>(~kCannotAct);
}

}  // namespace

namespace battle {

void count_down_turn_timers() {
  TurnQueue& q = turn_queue();
  for (u32 s = 0; s < kSlotCount; ++s) {
    if (q.present[s] != 0 && q.ready[s] == 0) count_down_slot(q, s);
    qel_loop_poll();
  }
}

}  // namespace battle

extern "C" {

u8 battle_compute_turn_timer(u8 slot) {
  Combatant& rec = combatant(slot);
  at<u32>(kAttackerRecord) = address_of(&rec);
  at<u32>(kAttackerGear) = address_of(&rec.gear);
  const s32 base =
      slot < kPartySlotCount ? party_base(slot, rec) : base_for_margin(rec.pilot.speed);
  const u32 r = static_cast<u32>(libc_rand());
  apply_mark_rule();
  return static_cast<u8>(base - static_cast<s32>(r & kRandomSpan));
}

void battle_reset_turn_timers(u32 flags) {
  TurnQueue& q = turn_queue();
  for (u32 s = 0; s < kSlotCount; ++s) {
    const s16 t = q.present[s] != 0 ? battle_compute_turn_timer(static_cast<u8>(s)) : kAbsentTimer;
    q.timers[kRowRunning][s] = t;
    q.timers[kRowFull][s] = t;
    q.ready[s] = 0;
    q.timers[kRowSlowPhase][s] = 0;
    folded<u8>(flags + s) = 0;
    qel_loop_poll();
  }
}

// One round of `order` from `cursor`, eleven entries whatever the cursor holds; the running
// minimum is kept as a byte, and ties keep the earlier entry.
u8 battle_find_next_turn_slot(u8 skip) {
  const TurnQueue& q = turn_queue();
  u8 best = 0;
  u8 best_timer = 255;
  u32 index = q.cursor;
  for (u32 n = 0; n < kSlotCount; ++n) {
    const u8 t = at<u8>(kTurnQueue + __builtin_offsetof(TurnQueue, order) + index);
    const s16 timer =
        at<s16>(kTurnQueue + __builtin_offsetof(TurnQueue, timers[kRowRunning]) + 2 * t);
    if (timer < best_timer && t != skip) {
      best = t;
      best_timer = static_cast<u8>(timer);
    }
    index = index + 1 > kSlotCount - 1 ? 0 : index + 1;
    qel_loop_poll();
  }
  return best;
}

u8 battle_find_first_slot_in_mask(u16 mask) {
  for (u32 s = 0; s < kSlotCount; ++s) {
    if (battle_is_slot_in_mask(mask, s) != 0) return static_cast<u8>(s);
  }
  return kNoSlot;
}

void battle_update_alive_mask() {
  TurnQueue& q = turn_queue();
  u16& alive = at<u16>(kAliveMask);
  alive = 0;
  alive = party_alive(q);
  alive |= enemies_alive(q);
  BattleArea& a = area();
  if ((alive & kEnemyBits) == 0) a.outcome = 1;
  if ((alive & kPartyBits) == 0) {
    a.outcome = 0x81;
    return;
  }
  if (a.outcome != 0) return;
  let_one_act(alive);
}

}  // extern "C"

// The result events: one action's amounts and codes cleared before it and gathered after it
// into the event at the turn's cursor with each slot's running total, then applied to the
// slots' hit points, ether and fuel with the knock-outs; the party's damage totals; and the
// one writer of the turn's event queue, which never writes past it.
#include "battle/resolve/resolve.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

using namespace battle;

namespace {

constexpr u32 kWorkEntries = 12;  // damage and resultCode; the twelfth is never used
constexpr u16 kGearDestroyed = 0x8000;

u8& running_code(u32 slot) { return at<u8>(kRunningResultCodes + slot); }
s16& running_amount(u32 slot) { return at<s16>(kRunningResultAmounts + 2 * slot); }

bool is_damage(u8 code) { return code == 0 || code == 5; }
constexpr u8 kRecovery = 2;
constexpr u8 kDamage = 0;

// Merges one amount into the slot's running total: same kind adds, the other kind takes away
// and the larger kind wins, anything else starts over.
void merge(u32 slot, s16 d, u8 c) {
  s16& r = running_amount(slot);
  u8& k = running_code(slot);
  const bool damage = is_damage(c);
  if (!damage && c != kRecovery) return;
  const bool same = damage ? is_damage(k) : k == kRecovery;
  const bool other = damage ? k == kRecovery : is_damage(k);
  if (same) {
    r = static_cast<s16>(r + d);
  } else if (other) {
    if (d < r) {
      r = static_cast<s16>(r - d);
    } else {
      r = static_cast<s16>(d - r);
      k = damage ? kDamage : kRecovery;
    }
  } else {
    r = d;
    k = damage ? c : kRecovery;
  }
}

void knock_out(u32 slot) {
  area().knockedOut =
      static_cast<u16>(area().knockedOut | battle_get_slot_bit(static_cast<u8>(slot)));
  combatant(slot).pilot.statusWords[1] |= kStatusKnockedOut;
  if (!is_party_slot(slot)) battle_leave_formation_group(static_cast<u8>(slot));
}

void take_hp(u32 slot, u16 a) {
  Combatant& c = combatant(slot);
  if (slot_record(slot).gear != 0) {
    const s32 left = static_cast<s32>(c.gear.hp - a);
    if (left > 0) {
      c.gear.hp = static_cast<u32>(left);
      return;
    }
    c.gear.hp = 0;
    c.gear.status7C |= kGearDestroyed;
    knock_out(slot);
    return;
  }
  if (static_cast<s16>(a) < static_cast<s16>(c.pilot.hp)) {
    c.pilot.hp = static_cast<u16>(c.pilot.hp - a);
    return;
  }
  c.pilot.hp = 0;
  knock_out(slot);
}

u16 lowered(u32 value, u16 most) { return value > most ? most : static_cast<u16>(value); }

// Applies one slot's result; true when the slot's values changed as the panel shows them.
bool apply(u32 slot, u8 code, u16 a) {
  Combatant& c = combatant(slot);
  CharacterRecord& p = c.pilot;
  const bool to_gear = slot_record(slot).gear != 0 && at<u8>(kResultsFromItem) == 0;
  switch (code) {
    case 1:
    case 9:
      p.ep = static_cast<s16>(a) < static_cast<s16>(p.ep) ? static_cast<u16>(p.ep - a) : 0;
      return false;
    case 2:
      if (to_gear) {
        c.gear.hp += a;
        if (c.gear.hp > c.gear.maxHp) c.gear.hp = c.gear.maxHp;
      } else {
        p.hp = lowered(static_cast<u16>(p.hp + a), p.maxHp);
      }
      return true;
    case 3:
      if (!to_gear) p.ep = lowered(static_cast<u16>(p.ep + a), p.maxEp);
      return false;
    case 10:
      c.gear.fuel = a < c.gear.fuel ? static_cast<u16>(c.gear.fuel - a) : 0;
      return true;
    case 11:
      c.gear.fuel = lowered(static_cast<u16>(c.gear.fuel + a), c.gear.maxFuel);
      return true;
    case 0:
    case 5:
    case 7:
    case 8:
      take_hp(slot, a);
      return true;
  }
  return false;
}

}  // namespace

extern "C" {

u8 battle_queue_event_at_cursor(u8 type, u8 actor, u16 target_mask) {
  TurnState& t = turn_state();
  u32 cursor = t.eventCursor;
  if (type != kEndEvent && cursor >= kLastEvent) return kNoSlot;
  if (cursor > kLastEvent) cursor = kLastEvent;
  BattleEvent& e = event(cursor);
  e.type = type;
  e.actor = actor;
  e.targetMask = target_mask;
  t.eventCursor = static_cast<u8>(cursor + 1);
  return static_cast<u8>(cursor);
}

void battle_clear_damage_and_results() {
  BattleWork& w = work();
  for (u32 k = kWorkEntries; k-- > 0;) {
    w.resultCode[k] = kNoResult;
    w.damage[k] = 0;
  }
}

// Past the queue's end there is no event to empty.
void battle_clear_event_results() {
  const u32 cursor = turn_state().eventCursor;
  if (cursor >= kEventCount) return;
  BattleEvent& e = event(cursor);
  for (u32 s = 0; s < kSlotCount; ++s) {
    e.amounts[s] = 0;
    e.codes[s] = kNoResult;
    e.accumulated[s] = 0;
    e.accumulatedCodes[s] = kNoResult;
  }
}

void battle_accumulate_and_apply_results(u32 index) {
  if (index >= kEventCount) return;
  BattleEvent& e = event(index);
  const BattleWork& w = work();
  for (u32 s = 0; s < kSlotCount; ++s) {
    const s16 d = static_cast<s16>(w.damage[s]);
    const u8 c = w.resultCode[s];
    e.amounts[s] = static_cast<u16>(d);
    e.codes[s] = c;
    merge(s, d, c);
    e.accumulated[s] = static_cast<u16>(running_amount(s));
    e.accumulatedCodes[s] = running_code(s);
    qel_loop_poll();
  }
  battle_apply_event_results(index);
  const u32 ui = at<u32>(kUi);
  if (ui != 0) folded<u8>(ui + kUiResultsAccumulated) = 0;
}

void battle_apply_event_results(u32 index) {
  if (index >= kEventCount) return;
  const BattleEvent& e = event(index);
  for (u32 s = 0; s < kSlotCount; ++s) {
    if (turn_queue().present[s] == 0) continue;
    if ((combatant(s).pilot.statusWords[1] & kStatusKnockedOut) != 0) {
      area().knockedOut =
          static_cast<u16>(area().knockedOut | battle_get_slot_bit(static_cast<u8>(s)));
    } else if (apply(s, e.codes[s], e.amounts[s])) {
      turn_state().changedSlots[s] = 1;
    }
    qel_loop_poll();
  }
}

void battle_add_to_party_damage_totals() {
  BattleWork& w = work();
  for (u32 k = 0; k < kPartySlotCount; ++k) {
    if (w.resultCode[k] != 0) continue;
    s32& total = (w.records[k].battleFlags & kInGearFlag) != 0 ? w.gearDamageTaken[k]
                                                               : w.characterDamageTaken[k];
    total += static_cast<s32>(w.damage[k]);
  }
}

void battle_reset_running_results() {
  for (u32 s = 0; s < kSlotCount; ++s) {
    running_code(s) = kNoResult;
    running_amount(s) = 0;
    qel_loop_poll();
  }
}

void battle_reset_events_for_target(s32 actor, s32 target) {
  const u16 mask = target >= 0 && static_cast<u32>(target) < kMaskBits
                       ? static_cast<u16>(battle_get_slot_bit(static_cast<u8>(target)))
                       : 0;
  for (u32 k = 0; k < kEventCount; ++k) {
    BattleEvent& e = event(k);
    e.actor = static_cast<u8>(actor);
    e.type = kNoEvent;
    e.targetMask = mask;
  }
}

}  // extern "C"

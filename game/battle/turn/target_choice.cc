// Target choice: who is on the field and may be attacked or targeted, the first slot of the
// selected mask, the default attack order (the attacker's own group first, then the weakest),
// the nearest candidate in a pad direction, and the interactive choice a frame at a time.
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace battle;

namespace {

// Keeps one shared choice in fixed memory: a candidate list, its bit mask, a count and the cursor
// slot. battle_choose_target fills them through the slot tests, narrows them by the flags, then
// loops a frame at a time until confirm or cancel, leaving the result in the mask and cursor. The
// direction search reads the list, so that has to be filled first. battle_order_attack_candidates
// rewrites the same list and count, but neither the mask nor the cursor.
constexpr u16 kCannotTarget = kStatusKnockedOut | kStatusDown | kStatusOutOfAction;
constexpr u16 kCannotBeAttacked = kStatusKnockedOut | kStatusDown | kStatusIncapacitated;
// As a ceiling this holds exactly when the two top bits, knocked out and down, are both clear:
// 0x0002 passes, 0x4000 does not.
constexpr u16 kHighestStanding = 0x3FFF;
constexpr u8 kUntouchableBit = 0x20;  // low byte of the pilot's status group 5
constexpr u32 kSelectableSlots = 13;  // bits 0 to 12 of the selected mask
constexpr s32 kFarthest = 0xFFFFFF;
constexpr u8 kNoLastKey = 0xFE;
constexpr u8 kKeyCancel = 5;
constexpr u16 kAllSlots = 0xFFFF;
constexpr u16 kEnemySlots = 0xFFF8;

u8* candidates() { return &at<u8>(kTargetCandidates); }
u16& candidate_mask() { return at<u16>(kTargetCandidateMask); }
u8& cursor_slot() { return at<u8>(kTargetCursorSlot); }
u8& candidate_count() { return at<u8>(kTargetCandidateCount); }

bool on_field(u32 slot) {
  return slot < kSlotCount && turn_queue().present[slot] != 0 && slot_record(slot).hidden == 0;
}
bool in_gear(u32 slot) { return slot_flags(slot).unk1 != 0; }
u16 pilot_status(u32 slot) { return combatant(slot).pilot.statusWords[1]; }
// The status word that stands for the slot: the gear's while it fights in its gear.
u16 standing_status(u32 slot) {
  return in_gear(slot) ? combatant(slot).gear.status7C : pilot_status(slot);
}
u16 slot_bit(u32 slot) { return static_cast<u16>(battle_get_slot_bit(static_cast<u8>(slot))); }
bool in_mask(u16 mask, u32 slot) { return battle_is_slot_in_mask(mask, slot) != 0; }

bool reach_blocked(u32 attacker, u32 target) {
  const u32 from = slot_record(attacker).group & (kGroups - 1);
  const u32 to = slot_record(target).group & (kGroups - 1);
  // The table has 64 bytes for each attacker group and 8 for each target group, so group 2 against
  // group 3 reads byte 152 of it; a nonzero byte blocks. The masks above keep both indices within
  // 0 to 7.
  return folded<u8>(at<u32>(kFormation) + kFormationReach + 64 * from + 8 * to) != 0;
}

// Whether the direction's window holds the angle (4096 units a turn, 0 along +x).
bool in_window(u32 direction, s32 angle) {
  // The four quarter-turn windows share no angle and leave none out: 511 is direction 0, 512 is
  // direction 3, -513 is direction 1. Direction 2 needs an or because its window straddles the
  // wrap at half a turn.
  switch (direction) {
    case 0:
      return angle >= -512 && angle <= 511;
    case 1:
      return angle >= -1536 && angle <= -513;
    case 2:
      return angle >= 1536 || angle <= -1537;
    case 3:
      return angle >= 512 && angle <= 1535;
  }
  return false;
}

void clear_candidates() {
  for (u32 k = 0; k < kTargetCandidateEntries; ++k) candidates()[k] = kNoSlot;
  candidate_count() = 0;
  candidate_mask() = 0;
}

void offer(u32 slot) {
  candidates()[candidate_count()] = static_cast<u8>(slot);
  candidate_count() = static_cast<u8>(candidate_count() + 1);
  candidate_mask() = static_cast<u16>(candidate_mask() | slot_bit(slot));
}

void offer_targetable(u32 first, u32 end, u32 any_status) {
  for (u32 s = first; s < end; ++s) {
    if (battle_can_target_slot(static_cast<u8>(s), any_status) != 0) offer(s);
    qel_loop_poll();
  }
}

// The scan by the flags: the sides in their order, or the slots the actor can attack.
void scan_candidates(u16 flags, u8 actor, u32 attack_mode) {
  clear_candidates();
  if (attack_mode != 0) {
    for (u32 s = kPartySlotCount; s < kSlotCount; ++s) {
      if (battle_can_attack_slot(actor, static_cast<u8>(s)) != 0) offer(s);
      qel_loop_poll();
    }
    return;
  }
  // Nonzero lifts the status test, since that test would turn away the very slots keep_knocked_out
  // is to keep.
  const u32 any = flags & kTargetKnockedOut;
  const bool enemies = (flags & kTargetEnemySide) != 0;
  // The order matters because the cursor starts on the first candidate: with both sides allowed,
  // the enemy flag only decides which side leads.
  if ((flags & kTargetBothSides) == 0) {
    offer_targetable(enemies ? kPartySlotCount : 0, enemies ? kSlotCount : kPartySlotCount, any);
  } else if (enemies) {
    offer_targetable(kPartySlotCount, kSlotCount, any);
    offer_targetable(0, kPartySlotCount, any);
  } else {
    offer_targetable(0, kPartySlotCount, any);
    offer_targetable(kPartySlotCount, kSlotCount, any);
  }
}

// Only the knocked-out slots of the mask stay offered; the cursor ends on the last of them.
void keep_knocked_out() {
  u8 cursor = kNoSlot;
  u32 written = 0;
  // Rebuilds the list in slot order over the old one. With slots 0, 1 and 2 in the mask and only 1
  // standing, the list becomes 0, 2, the mask loses slot 1 and the cursor ends on 2.
  for (u32 s = 0; s < kSlotCount; ++s) {
    if (!in_mask(candidate_mask(), s)) continue;
    if ((standing_status(s) & kStatusKnockedOut) != 0) {
      candidates()[written++] = static_cast<u8>(s);
      cursor = static_cast<u8>(s);
    } else {
      candidate_mask() = static_cast<u16>(candidate_mask() & ~slot_bit(s));
    }
    qel_loop_poll();
  }
  for (u32 k = written; k < kSlotCount; ++k) candidates()[k] = kNoSlot;
  cursor_slot() = cursor;
}

// Highlights and frames what the mode covers; mode 2 gives the set the confirm takes.
void highlight(u32 mode, u16& confirm) {
  const u8 cursor = cursor_slot();
  u16 shown = 0;
  if (mode == 0) {
    shown = slot_bit(cursor);
  } else if (mode == 1) {
    shown = candidate_mask();
  } else if (mode == 2) {
    const u8 group = slot_record(cursor < kSlotCount ? cursor : 0).group;
    for (u32 s = 0; s < kSlotCount; ++s) {
      if (in_mask(candidate_mask(), s) && slot_record(s).group == group) shown |= slot_bit(s);
    }
    // Modes 0 and 1 leave confirm at the full candidate mask; in mode 0 the slot picked is then
    // told by the cursor alone.
    confirm = shown;
  } else {
    return;
  }
  battle_highlight_slots(shown);
  battle_camera_start_move(shown);
}

void set_arrows() {
  const u32 arrows = at<u32>(kDirectionArrows);
  if (arrows == 0) return;
  const u8 cursor = cursor_slot();
  for (u32 d = 0; d < kDirections; ++d) {
    folded<u8>(arrows + kArrowFlags + d) = battle_find_candidate_in_direction(cursor, d) != cursor;
  }
}

}  // namespace

extern "C" {

// Judges the pilot's status even when the slot fights in its gear, unlike battle_can_target_slot.
// The flag lifts only the untouchable bit; a knocked-out, down or out-of-action pilot still gives
// 0.
u32 battle_is_slot_targetable(u8 slot, u32 flag) {
  if (!on_field(slot) || (pilot_status(slot) & kCannotTarget) != 0) return 0;
  const u8 group5 = static_cast<u8>(combatant(slot).pilot.statusWords[5]);
  return flag != 0 || (group5 & kUntouchableBit) == 0 ? 1 : 0;
}

u32 battle_is_slot_visible_and_alive(u8 slot) {
  return on_field(slot) && pilot_status(slot) <= kHighestStanding ? 1 : 0;
}

// A gear is reached wherever it stands; on foot the group reach table decides.
u32 battle_can_attack_slot(u8 attacker, u8 target) {
  if (!on_field(target) || attacker >= kSlotCount) return 0;
  if (in_gear(target)) return (combatant(target).gear.status7C & kCannotBeAttacked) == 0 ? 1 : 0;
  if (reach_blocked(attacker, target)) return 0;
  return (pilot_status(target) & kCannotBeAttacked) == 0 ? 1 : 0;
}

u32 battle_can_target_slot(u8 slot, u32 any_status) {
  if (!on_field(slot)) return 0;
  return any_status != 0 || (standing_status(slot) & kCannotBeAttacked) == 0 ? 1 : 0;
}

u32 battle_is_target_at_lower_x(u8 slot, u8 other) {
  if (slot >= kSlotCount || other >= kSlotCount) return 0;
  return static_cast<u16>(slot_record(other).x) < static_cast<u16>(slot_record(slot).x) ? 1 : 0;
}

// An empty mask gives 13, not kNoSlot, and bits 13 to 15 are ignored, so a caller has to check the
// result before using it as a slot.
u8 battle_get_first_selected_slot() {
  const u16 mask = at<u16>(kSelectedSlotMask);
  for (u32 n = 0; n < kSelectableSlots; ++n) {
    if ((mask >> n & 1) != 0) return static_cast<u8>(n);
    qel_loop_poll();
  }
  return kSelectableSlots;
}

u8 battle_order_attack_candidates(u8 attacker) {
  u8* out = candidates();
  u8 found[kTargetCandidateEntries];
  bool same_group[kTargetCandidateEntries];
  for (u32 k = 0; k < kTargetCandidateEntries; ++k) {
    out[k] = found[k] = kNoSlot;
    same_group[k] = false;
  }
  candidate_count() = 0;
  if (attacker >= kSlotCount) return kNoSlot;
  const u32 first = is_party_slot(attacker) ? kPartySlotCount : 0;
  const u32 end = is_party_slot(attacker) ? kSlotCount : kPartySlotCount;
  u32 count = 0;
  for (u32 s = first; s < end; ++s) {
    if (battle_can_attack_slot(attacker, static_cast<u8>(s)) != 0)
      found[count++] = static_cast<u8>(s);
    qel_loop_poll();
  }
  candidate_count() = static_cast<u8>(count);
  if (count == 0) return kNoSlot;
  const u8 group = slot_record(attacker).group;
  u32 placed = 0;
  for (u32 pass = 0; pass < 2; ++pass) {
    for (u32 k = 0; k < count; ++k) {
      const bool same = slot_record(found[k]).group == group;
      if (same != (pass == 0)) continue;
      same_group[placed] = same;
      out[placed++] = found[k];
      qel_loop_poll();
    }
  }
  // Brings only the weakest to the front by swaps and leaves the rest unsorted. When the front is
  // of the attacker's group, the others are passed over: with 80 and 50 HP in the group and 10
  // outside it, the 50 leads. The swaps never mix the two kinds, so same_group stays true to the
  // list.
  for (u32 k = 1; k < count; ++k) {
    if (same_group[0] && !same_group[k]) continue;
    if (combatant(out[k]).pilot.hp < combatant(out[0]).pilot.hp) {
      const u8 front = out[0];
      out[0] = out[k];
      out[k] = front;
    }
    qel_loop_poll();
  }
  return out[0];
}

// The twelfth entry is never read; ties keep the earlier entry.
u8 battle_find_candidate_in_direction(u8 current, u32 direction) {
  u8 best = current;
  if (current >= kSlotCount) return best;
  s32 best_distance = kFarthest;
  const BattleSlot& from = slot_record(current);
  for (u32 k = 0; k < kSlotCount; ++k) {
    const u8 c = candidates()[k];
    if (c == kNoSlot || c == current || c >= kSlotCount) continue;
    const BattleSlot& to = slot_record(c);
    const s32 dx = static_cast<s32>(static_cast<u16>(to.x)) - static_cast<u16>(from.x);
    const s32 dz = static_cast<s32>(static_cast<u16>(to.z)) - static_cast<u16>(from.z);
    if (in_window(direction, ratan2(dz, dx))) {
      // The squared distance is enough for comparing, so no root is taken. The starting best is
      // 0xFFFFFF, so a candidate 4096 units straight ahead, at 16777216, is not picked.
      const s32 distance = static_cast<s32>(static_cast<u32>(dx) * static_cast<u32>(dx) +
                                            static_cast<u32>(dz) * static_cast<u32>(dz));
      if (distance < best_distance) {
        best_distance = distance;
        best = c;
      }
    }
    qel_loop_poll();
  }
  return best;
}

// Returns 1 on confirm and 0 on cancel or when there is nobody to choose; a cancel leaves the mask
// and cursor as browsed.
u32 battle_choose_target(u16 flags, u8 actor, u32 attack_mode) {
  const u16 side = (flags & kTargetBothSides) != 0   ? kAllSlots
                   : (flags & kTargetEnemySide) != 0 ? kEnemySlots
                                                     : kPartyBits;
  scan_candidates(flags, actor, attack_mode);
  cursor_slot() = candidates()[0];
  candidate_mask() = static_cast<u16>(candidate_mask() & side);
  if ((flags & kTargetKnockedOut) != 0) {
    keep_knocked_out();
  } else if ((flags & kTargetActorOnly) != 0) {
    cursor_slot() = actor < kSlotCount ? actor : kNoSlot;
    candidate_mask() = actor < kSlotCount ? slot_bit(actor) : 0;
    // With the list blank the direction search returns the cursor itself, so the pad cannot move
    // it off the actor.
    for (u32 k = 0; k < kTargetCandidateEntries; ++k) candidates()[k] = kNoSlot;
  }
  if (cursor_slot() == kNoSlot) return 0;
  u16 confirm = candidate_mask();
  const u32 mode = flags & kTargetHighlightMode;
  u8 last_key = kNoLastKey;
  for (;;) {
    battle_wait_frame();
    highlight(mode, confirm);
    const u8 key = pressed_key();
    bool stop = false;
    u32 result = 0;
    if (key < kDirections) {
      const u8 found = battle_find_candidate_in_direction(cursor_slot(), key);
      // The list was not narrowed by the side as the mask was, so a slot found there still has to
      // pass the mask.
      if (in_mask(candidate_mask(), found)) cursor_slot() = found;
    } else if (key == kKeyConfirm) {
      // highlight worked this set out earlier in the same pass, and a pass handles one key, so it
      // fits the cursor still shown.
      candidate_mask() = confirm;
      result = 1;
      stop = true;
    } else if (key == kKeyCancel) {
      stop = true;
    }
    if (key != last_key) {
      set_arrows();
      last_key = key;
    }
    qel_loop_poll();
    if (stop) return result;
  }
}

}  // extern "C"

// Formation groups: leaving a group, joining the target's group at its first free member place,
// standing alone in the target's group of the gear bank, and a group of one's own on boarding.
// Only the standing point is written; the sprite walks there elsewhere.
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

using namespace battle;

namespace {

constexpr u8 kAllMembers = (1u << kGroupMembers) - 1;  // the bits of the four member places

// The slot's own bank: the enemies' above the party's, the gear banks above the foot banks.
u32 own_bank(u32 slot) {
  return (is_party_slot(slot) ? kPartyFootBank : kEnemyFootBank) +
         (slot_flags(slot).unk1 != 0 ? kPartyGearBank : 0);
}

void stand_at(u32 slot, u32 point) {
  const u32 formation = at<u32>(kFormation);
  BattleSlot& s = slot_record(slot);
  s.x = folded<s16>(formation + point);
  s.z = folded<s16>(formation + point + 2);
}

u32 lone_point(u32 group, bool party) { return kFormationLonePoints + 8 * group + (party ? 0 : 4); }

}  // namespace

extern "C" {

// No membership check: callers leave only the group the slot stands in.
void battle_leave_formation_group(u8 slot) {
  const BattleSlot& s = slot_record(slot);
  GroupEntry& g = group_entry(own_bank(slot) + (s.group & (kGroups - 1)));
  g.count = static_cast<u8>(g.count - 1);
  g.members = static_cast<u8>(g.members & ~battle_get_slot_bit(s.member & (kMaskBits - 1)));
}

void battle_join_target_group(u8 mover, u8 target) {
  const u8 group = slot_record(target).group;
  if (slot_record(mover).group == group) return;
  const u32 bank = !is_party_slot(mover) && is_party_slot(target) ? kEnemyFootBank : kPartyFootBank;
  GroupEntry& g = group_entry(bank + (group & (kGroups - 1)));
  // A count below the places its bits take is data at odds with itself: no place is free.
  if (g.count >= kGroupMembers || (g.members & kAllMembers) == kAllMembers) return;
  battle_leave_formation_group(mover);
  g.count = static_cast<u8>(g.count + 1);
  u32 member = 0;
  while (member < kGroupMembers &&
         (g.members & battle_get_slot_bit(static_cast<u8>(member))) != 0) {
    ++member;
    qel_loop_poll();
  }
  BattleSlot& s = slot_record(mover);
  s.member = static_cast<u8>(member);
  s.group = group;
  g.members = static_cast<u8>(g.members | battle_get_slot_bit(static_cast<u8>(member)));
  const u32 points = is_party_slot(mover) ? kFormationPartyPoints : kFormationEnemyPoints;
  stand_at(mover, kFormationGroupBytes * (group & (kGroups - 1)) + points + 4 * member);
}

void battle_join_empty_target_group(u8 mover, u8 target) {
  const u8 group = slot_record(target).group;
  if (slot_record(mover).group == group) return;
  const u32 bank = is_party_slot(target) && !is_party_slot(mover) ? kEnemyGearBank : kPartyGearBank;
  GroupEntry& g = group_entry(bank + (group & (kGroups - 1)));
  if (g.count != 0) return;
  battle_leave_formation_group(mover);
  BattleSlot& s = slot_record(mover);
  s.member = 0;
  s.group = group;
  g.count = 1;
  g.members = 1;
  stand_at(mover, lone_point(group & (kGroups - 1), is_party_slot(mover)));
}

// Does not leave the previous group; with all eight gear groups taken it crowds into group 0.
void battle_give_slot_own_group(u8 slot) {
  u32 group = slot_record(slot).group & (kGroups - 1);
  if (group_entry(kPartyGearBank + group).count != 0) {
    group = 0;
    for (u32 g = 0; g < kGroups; ++g) {
      if (group_entry(kPartyGearBank + g).count == 0) {
        group = g;
        break;
      }
      qel_loop_poll();
    }
  }
  BattleSlot& s = slot_record(slot);
  s.member = 0;
  s.group = static_cast<u8>(group);
  GroupEntry& g = group_entry(kPartyGearBank + group);
  g.count = 1;
  g.members = 1;
  stand_at(slot, lone_point(group, true));
}

}  // extern "C"

// Phase 1's first half: the eleven slots from the roster and the formation, the formation
// groups and the places on the battle ground, the enemies' records and AI blocks.
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/system.h"

namespace {

using namespace battle;
using namespace battle::setup;

constexpr u8 kGroupBits = 0x7F;
constexpr u8 kEnemyInGear = 0x80;
constexpr u8 kEnemyHidden = 0x80;
constexpr u8 kEnemyField5 = 0x01;
constexpr u32 kGroupEntries = 32;
constexpr u32 kEnemyPositions = 8;
constexpr u32 kFirstEnemySlot = 3;
constexpr u32 kEnemyNumbers = kEnemyNameTableWord / 2;  // the offset table's entries
constexpr u32 kAiHeaderBytes = 8;
constexpr u32 kFirstOptionalScript = 2;         // the reaction and turn scripts may be none
constexpr u32 kEnemyRefusedBreak = 0xEF5C0006;  // the debug log's line for a refused enemy

GameData& game_data() { return at<GameData>(mode::kGameData); }

void clear_end_state() {
  for (const u32 address : kEndStateBytes) at<u8>(address) = 0;
  at<u16>(mode::kBattleTurnCount) = 0;
  at<u8>(mode::kBattleReturnFade) = 0;
}

void fill_party_slots() {
  const bool fixed = at<u8>(kUsesFixedParty) != 0;
  for (u32 s = 0; s < kPartySlotCount; ++s) {
    const u8 c = at<u8>(kPartyCharacterIds + s);
    at<u8>(kModePartyIds + s) = c;
    slot_record(s).field2 = c;
  }
  for (u32 k = 0; k < kSlotCount; ++k) {
    slot_record(k).hidden = 0;
    slot_record(k).field5 = 0;
  }
  for (u32 s = 0; s < kPartySlotCount; ++s) {
    slot_record(s).gear = fixed ? 1 : game_data().inGear[s];
  }
  area().outcome = 0;
  at<u8>(kForcedNextTurn) = 0;
  u8& layout = at<u8>(kPartyPanelLayout);
  layout = 0;
  at<u32>(kFormation) = area().formation = at<u32>(kSceneFile);
  for (u32 s = 0; s < kPartySlotCount; ++s) {
    BattleSlot& slot = slot_record(s);
    const bool present = (slot.field2 & kGroupBits) != kEmptySlot;
    turn_queue().present[s] = present ? 1 : 0;
    if (present) layout = static_cast<u8>(layout + 1);
    slot.group = slot.gear ? static_cast<u8>(s) : formation_active().partyGroups[s] & kGroupBits;
  }
  layout = static_cast<u8>(layout - 1);
}

// The formation's enemy number comes from the disc: its offset, record and AI header must lie in
// the enemy data file, and so must each script and the data its header names.
bool in_enemy_file(u32 e) {
  const u32 file = at<u32>(kEnemyDataFile);
  const u32 size = static_cast<u32>(heap_get_block_size(file));
  if (e >= kEnemyNumbers || kEnemyRecords + sizeof(Combatant) * (e + 1) > size) return false;
  const u32 header = folded<u16>(file + 2 * e);
  if (header + kAiHeaderBytes > size) return false;
  for (u32 k = 0; k < kAiHeaderBytes / 2; ++k) {
    const u16 offset = folded<u16>(file + header + 2 * k);
    if (k >= kFirstOptionalScript && offset == kNoScript) continue;
    if (header + offset >= size) return false;
  }
  return true;
}

void fill_enemy_slots() {
  const BattleFormation& f = formation_active();
  for (u32 j = 0; j < kEnemyPositions; ++j) {
    BattleSlot& slot = slot_record(kFirstEnemySlot + j);
    u8& present = turn_queue().present[kFirstEnemySlot + j];
    u8 e = f.enemyIds[j] & kGroupBits;
    if (e != kEmptySlot && !in_enemy_file(e)) {
      qel_debug_break(kEnemyRefusedBreak);
      e = kEmptySlot;
    }
    if (e == kEmptySlot) {
      slot.gear = 0;
      slot.field2 = kEmptySlot;
      slot.hidden = 0;
      present = 0;
    } else {
      slot.field2 = e;
      slot.hidden = f.enemyFlags[j] & kEnemyHidden;
      slot.gear = f.enemyIds[j] & kEnemyInGear;
      slot.field5 = f.enemyFlags[j] & kEnemyField5;
      present = 1;
      slot.group = f.enemyGroups[j] & kGroupBits;
    }
    at<u8>(kEnemyNameIndices + j) = static_cast<u8>(slot.field2 + 1);
  }
}

// A gear stands alone in its group (a later gear naming the same group overwrites the entry);
// a member on foot takes the group's next index. A group number above 7 (the formation's byte
// allows 127) counts in its bank's entry of the low three bits, as the reach table reads it,
// rather than in another bank's or past the table.
void build_groups() {
  for (u32 g = 0; g < kGroupEntries; ++g) {
    group_entry(g).count = 0;
    group_entry(g).members = 0;
  }
  for (u32 k = 0; k < kSlotCount; ++k) {
    qel_loop_poll();
    BattleSlot& slot = slot_record(k);
    if (slot.field2 == kEmptySlot) continue;
    const u32 base = is_party_slot(k) ? kPartyFootBank : kEnemyFootBank;
    if (slot.gear) {
      slot.member = 0;
      GroupEntry& entry = group_entry(base + kPartyGearBank + (slot.group & (kGroups - 1)));
      entry.count = 1;
      entry.members = 1;
      continue;
    }
    GroupEntry& entry = group_entry(base + (slot.group & (kGroups - 1)));
    slot.member = entry.count;
    entry.members = static_cast<u8>(entry.members | battle_get_slot_bit(slot.member));
    entry.count = static_cast<u8>(entry.count + 1);
  }
}

void place_slots() {
  const u32 scene = at<u32>(kSceneFile);
  for (u32 k = 0; k < kSlotCount; ++k) {
    qel_loop_poll();
    BattleSlot& slot = slot_record(k);
    if (slot.field2 == kEmptySlot) continue;
    const bool party = is_party_slot(k);
    u32 place;
    if (slot.gear) {
      place = (party ? kPartyGearPlaces : kEnemyGearPlaces) + kGearPlaceBytes * slot.group;
    } else {
      place =
          (party ? kPartyPlaces : kEnemyPlaces) + kGroupBlockBytes * slot.group + 4 * slot.member;
    }
    slot.x = folded<s16>(scene + place);
    slot.z = folded<s16>(scene + place + 2);
  }
}

void fill_enemy_blocks() {
  area().knockedOut = 0;
  at<u16>(kJointActionSlots) = 0;
  const u32 file = at<u32>(kEnemyDataFile);
  at<u32>(kEnemyNameTable) = file + folded<u16>(file + kEnemyNameTableWord);
  for (u32 j = 0; j < kEnemyPositions; ++j) {
    qel_loop_poll();
    const u32 k = kFirstEnemySlot + j;
    EnemyReaction& reaction = enemy_reaction(j);
    reaction.unk3 = 0;
    const u8 e = slot_record(k).field2;
    if (e == kEmptySlot) {
      libc_memset(address_of(&work().records[k]), sizeof(Combatant));
      reaction.armed = 0;
      reaction.unk1[0] = 0;
      continue;
    }
    libc_memcpy(address_of(&work().records[k]), file + kEnemyRecords + sizeof(Combatant) * e,
                sizeof(Combatant));
    const u32 header = file + folded<u16>(file + 2 * e);
    EnemyAi& ai = enemy_ai(j);
    ai.script = header + folded<u16>(header);
    ai.unk4 = header + folded<u16>(header + 2);
    const u16 on_reaction = folded<u16>(header + 4);
    if (on_reaction != kNoScript) {
      ai.reaction = header + on_reaction;
      reaction.armed = 1;
    } else {
      reaction.armed = 0;
    }
    const u16 on_turn = folded<u16>(header + 6);
    if (on_turn != kNoScript) {
      ai.turnScript = header + on_turn;
      reaction.unk1[0] = 1;
    } else {
      reaction.unk1[0] = 0;
    }
    libc_memset(address_of(ai.longs), sizeof ai.longs + sizeof ai.vars + sizeof ai.bytes);
  }
}

}  // namespace

namespace battle::setup {

void place_slots_and_enemies() {
  clear_end_state();
  fill_party_slots();
  fill_enemy_slots();
  build_groups();
  place_slots();
  fill_enemy_blocks();
}

}  // namespace battle::setup

// Phase 1's second half: each party member's battle values from its records (the values the
// results compare against, equipment, bonuses and caps, the gear's values, command costs and the
// rules of a few characters, gears and story states), the member count, the fixed party's
// values and the slot states.
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

namespace {

using namespace battle;
using namespace battle::setup;

constexpr u8 kSpeedCap = 16;
constexpr u16 kHpCap = 999, kEpCap = 99;
constexpr u16 kBonusDivisor = 20;
constexpr u16 kSharpened = 0x0100;       // flags32: hit and evasion gain a quarter
constexpr u16 kHalvedCosts = 0x4000;     // flags32
constexpr u32 kDoubledCosts = 1u << 29;  // status88
constexpr u8 kCharacterOwnGear = 7;      // fights as its own gear
constexpr u8 kCharacterNine = 9, kCharacterTen = 10;
constexpr u8 kCharacterFour = 4;  // its attack is its fourth entry's
constexpr u8 kGearFifteen = 15, kGearEighteen = 18;
constexpr u32 kFuelHudCommand = 37;
constexpr u8 kLevelUnlock = 49;
constexpr u16 kStoryVar = 230;
constexpr u8 kStoryDone = 0x80;
// The panel kind byte of each member's panel block in the graphics block.
constexpr u32 kMemberPanels = 33628, kMemberPanelBytes = 484, kPanelModeByte = 481;
constexpr u8 kPanelEmpty = 0, kPanelPoints = 1, kPanelFuel = 2;
constexpr u32 kFirstEnemySlot = 3;

GameData& game_data() { return at<GameData>(mode::kGameData); }
// Member 1's byte lies at 33628 + 484 + 481 = 34593 in the graphics block.
u8& panel_mode(u32 s) {
  return folded<u8>(at<u32>(kGraphics) + kMemberPanels + kMemberPanelBytes * s + kPanelModeByte);
}

// This has to run before equipment and bonuses are added, since both change the record in place
// and the results need the values from before the battle.
void save_pre_battle_values(u32 s, u8 c, const CharacterRecord& p) {
  u8* saved = work().savedStats[s];
  saved[0] = c == kCharacterFour ? static_cast<u8>(p.entries[3].value4 + p.entries[0].value4)
                                 : static_cast<u8>(p.entries[0].value4 + p.attack);
  saved[1] = p.field5E;
  saved[2] = static_cast<u8>(p.bodyDefense + p.defense);
  saved[3] = p.field5F;
  saved[4] = p.ether;
  saved[5] = p.etherDefense;
  saved[6] = p.speed;
  work().expTotals[s][0] = p.expTotalA;
  work().expTotals[s][1] = p.expTotalB;
  work().savedMax[s][0] = p.maxHp;
  work().savedMax[s][1] = p.maxEp;
}

void add_equipment(CharacterRecord& p) {
  p.attack = static_cast<u8>(p.attack + p.equipAttack);
  p.flags34 = 0;
  p.defense = static_cast<u8>(p.defense + p.equipDefense);
  p.speed = static_cast<u8>(p.speed + p.equipSpeed);
  p.ether = static_cast<u8>(p.ether + p.equipEther);
  p.etherDefense = static_cast<u8>(p.etherDefense + p.equipEtherDefense);
  p.field5E = static_cast<u8>(p.field5E + p.equip5E);
  p.field5F = static_cast<u8>(p.field5F + p.equip5F);
  // The cap applies to the sum with equipment: 14 + 5 gives 16.
  if (p.speed > kSpeedCap) p.speed = kSpeedCap;
  if (p.flags32 & kSharpened) {
    // The quarter is rounded down and includes the equipment: 50 becomes 62.
    p.field5E = static_cast<u8>(p.field5E + p.field5E / 4);
    p.field5F = static_cast<u8>(p.field5F + p.field5F / 4);
  }
}

// 16-bit sums of unsigned quotients (hit points first, so the maximum's gain is on the old
// maximum), then the caps.
void add_bonuses(CharacterRecord& p) {
  // With a bonus of 4 and a maximum of 300 the gain is 4 x 300 / 20 = 60, so 250 hit points become
  // 310 and the maximum 360.
  p.hp = static_cast<u16>(p.hp + u32{p.hpBonus} * p.maxHp / kBonusDivisor);
  p.ep = static_cast<u16>(p.ep + u32{p.epBonus} * p.maxEp / kBonusDivisor);
  p.maxHp = static_cast<u16>(p.maxHp + u32{p.maxHp} * p.hpBonus / kBonusDivisor);
  p.maxEp = static_cast<u16>(p.maxEp + u32{p.maxEp} * p.epBonus / kBonusDivisor);
  if (p.hp > kHpCap) p.hp = kHpCap;
  if (p.maxHp > kHpCap) p.maxHp = kHpCap;
  if (p.ep > kEpCap) p.ep = kEpCap;
  if (p.maxEp > kEpCap) p.maxEp = kEpCap;
}

void add_gear_values(u32 s, const CharacterRecord& p, GearRecord& g) {
  g.bodyDefense = static_cast<u16>(g.bodyDefense + g.equipBodyDefense);
  g.armor = static_cast<u16>(g.armor + g.equipArmor);
  g.field68 = static_cast<u16>(g.field68 + g.equip68b + g.equip68a);
  g.guard = static_cast<u8>(g.guard + g.equipGuard);
  g.hitBonus = static_cast<s8>(g.hitBonus + g.equipHitBonus);
  g.speed = static_cast<u8>(g.speed + g.equipSpeed - g.speedPenalty);
  g.frameFactor = static_cast<u8>(g.frameFactor + g.equipFrameFactor);
  if (g.field4F != 0 && p.gearId != kGearEighteen) {
    // The result is cut down to a multiple of ten: with field4F at 1 and a maximum of 3000, 300 x
    // 2 / 9 is 66, stored as 60.
    const u32 v = static_cast<u16>(g.field4F * (g.maxHp / 10) * 2 / 9);
    work().gearCommands[s][kFuelHudCommand].hudState = static_cast<u16>(v - v % 10);
  }
}

void set_attack_tier(Combatant& r, u8 c) {
  r.field149 = 0;
  const u16 unlocks = mode::character_skills(c).unlocksA;
  // The tests run from the lowest tier to the highest, so the last group with a bit set decides.
  // Reordering them would give a lower tier to a character who has several.
  if (unlocks & 0x1C00) r.field149 = 1;
  if (unlocks & 0x0380) r.field149 = 2;
  if (unlocks & 0x0070) r.field149 = 3;
}

void adjust_costs(u32 s, const CharacterRecord& p) {
  const bool doubled = (p.status88.word & kDoubledCosts) != 0;
  const bool halved = (p.flags32 & kHalvedCosts) != 0;
  CommandDescriptor* tables[] = {work().partyCommands[s], work().gearCommands[s]};
  const u32 counts[] = {38, 42};
  for (u32 t = 0; t < 2; ++t) {
    for (u32 k = 0; k < counts[t]; ++k) {
      qel_loop_poll();
      u8& cost = tables[t][k].cost;
      // Doubling comes before halving, so with both set a cost of 5 goes to 10 and back to 5.
      // Halving alone rounds up: 5 becomes 3, and 1 stays 1 instead of becoming free.
      if (doubled) cost = static_cast<u8>(cost * 2);
      if (halved) cost = static_cast<u8>((cost + 1) / 2);
    }
  }
}

// This runs last for each member, because it overwrites results of the earlier steps, and the
// values it reads from the pilot must already include equipment and bonuses.
void apply_special_rules(u8 c, CharacterRecord& p, GearRecord& g, Combatant& r) {
  if (p.level > kLevelUnlock) mode::character_skills(c).unlocksA |= 8;
  if (c == kCharacterOwnGear) {
    const u16 before = g.field7E;
    // The gear's values are derived from the pilot's: 200 hit points become 10000.
    g.hp = p.hp * 50u;
    g.maxHp = p.maxHp * 50u;
    g.attack = p.attack;
    g.bodyDefense = static_cast<u16>(p.defense * 12);
    g.armor = static_cast<u16>(p.etherDefense * 6);
    g.speed = p.speed;
    g.field7E = static_cast<u16>(g.field7E | 0x3C4);
    // 0x13C4 is 0x03C4 with bit 0x1000 added, so this status only adds that one bit.
    if (p.status82 & 0x2000) g.field7E = static_cast<u16>(before | 0x13C4);
  }
  // The mask clears bits 12 to 14 and keeps the rest.
  if (p.gearId == kGearFifteen) mode::character_skills(c).flags1A &= 0x8FFF;
  if (p.gearId == kGearEighteen) {
    p.status7A = 568;
    g.fuel = 9900;
    g.maxFuel = 9900;
    // This takes back the tier that set_attack_tier gave just before. The next write goes to
    // character 3's skills, whichever character c is.
    r.field149 = 0;
    mode::character_skills(3).flags1A = 0x8000;
  }
  GameData& data = game_data();
  // The flag set in this block makes the change happen once; without it a later battle would put
  // the weapon and value back to these numbers.
  if (data.vars[0] > kStoryVar && (data.flags2355 & kStoryDone) == 0) {
    data.characters[kCharacterNine].weapons[0] = 39;
    data.characters[kCharacterNine].entries[0].value4 = 30;
    data.flags2355 |= kStoryDone;
  }
}

void prepare_member(u32 s, u8 c) {
  Combatant& r = work().records[s];
  CharacterRecord& p = r.pilot;
  GearRecord& g = r.gear;
  // The two globals follow the member being prepared, and stay on the last one when the loop ends.
  at<u32>(kAttackerRecord) = address_of(&r);
  at<u32>(kAttackerGear) = address_of(&g);
  if (c == kCharacterNine || c == kCharacterTen) {
    mode::character_record(c).characterId = c;
    p.characterId = c;
  }
  save_pre_battle_values(s, c, p);
  add_equipment(p);
  add_bonuses(p);
  r.expWeightA = 5;
  r.expWeightB = 5;
  r.field148 = 0;
  add_gear_values(s, p, g);
  set_attack_tier(r, c);
  // Both values start again from field74 before the equipment is added, so repeated preparation
  // does not add it twice.
  g.attackScale = g.field3E = g.field74;
  g.attackScale = static_cast<u8>(g.attackScale + g.equipAttackScale);
  g.field3E = static_cast<u8>(g.field3E + g.equipAttackScale);
  adjust_costs(s, p);
  apply_special_rules(c, p, g, r);
}

void set_slot_states() {
  const u8* ids = &at<u8>(kPartyCharacterIds);
  for (u32 s = 0; s < kPartySlotCount; ++s) {
    Combatant& r = work().records[s];
    SlotFlags& flags = slot_flags(s);
    if (ids[s] == kEmptySlot) {
      flags.unk1 = 0;
      r.flags15A &= 0x7F;
      panel_mode(s) = kPanelEmpty;
      continue;
    }
    panel_mode(s) = kPanelPoints;
    if (slot_record(s).gear) {
      flags.unk1 = 1;
      r.flags15A |= kInGearFlag;
      // Character 7 keeps the points panel even in its gear, whose hit points are taken from its
      // own.
      if (ids[s] != kCharacterOwnGear) panel_mode(s) = kPanelFuel;
    } else {
      flags.unk1 = 0;
      r.flags15A &= 0x7F;
    }
  }
  for (u32 k = kFirstEnemySlot; k < kSlotCount; ++k) {
    const BattleSlot& slot = slot_record(k);
    slot_flags(k).unk1 = slot.field2 != kEmptySlot && slot.gear ? 1 : 0;
  }
  // The levels are copied for all three party slots, empty ones included, and come from the battle
  // records, so the members must be prepared first.
  for (u32 s = 0; s < kPartySlotCount; ++s) {
    slot_flags(s).unk2[3] = work().records[s].pilot.level;
    slot_flags(s).unk2[4] = work().records[s].pilot.level2;
  }
}

}  // namespace

namespace battle::setup {

void prepare_member_statistics() {
  const u8* ids = &at<u8>(kPartyCharacterIds);
  for (u32 s = 0; s < kPartySlotCount; ++s) {
    qel_loop_poll();
    if (ids[s] != kEmptySlot) prepare_member(s, ids[s]);
  }
  // An empty first slot is counted off here, the other two below: with only slot 1 empty, 3
  // becomes 2.
  u8 count = ids[0] != kEmptySlot ? 3 : 2;
  if (ids[1] == kEmptySlot) --count;
  if (ids[2] == kEmptySlot) --count;
  at<u8>(kPartyMemberCount) = count;
  for (u32 s = 0; s < kPartySlotCount; ++s) {
    work().field5F54[s] = 0;
    work().field5F60[s] = 0;
  }
  if (at<u8>(kUsesFixedParty)) {
    // Slot 0 keeps its own values. The other two are overwritten after the preparation, which
    // would otherwise add equipment and bonuses to these fixed numbers.
    for (u32 s = 1; s < kPartySlotCount; ++s) {
      CharacterRecord& p = work().records[s].pilot;
      p.hp = 100;
      p.maxHp = 100;
      p.field5E = 20;
      p.field5F = 15;
      p.status7A = 8127;
      work().records[s].field149 = 0;
    }
  }
  set_slot_states();
}

}  // namespace battle::setup

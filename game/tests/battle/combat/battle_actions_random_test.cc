// Whole actions against the host model of the resolution: 200,000 random actions of one to
// eleven targets, on foot and in gears, each compared with the model on every byte of the
// battle work record (combatants, commands, amounts, codes, caption, attributes, totals,
// message), the ammunition counts, the resolution's globals and the generator's seed.
#include <memory>
#include <string>

#include "battle/global_addresses.h"
#include "battle_combat_fixture.h"
#include "battle_combat_random.h"
#include "tests/battle/shared/host/battle_actions_model.h"

namespace battle_combat_test {
namespace battle_actions_random_test {
namespace {

constexpr u32 kSavedSeals = game_globals::battle_saved_command_seals;
constexpr u32 kAttackerLevel = game_globals::battle_attacker_attack_level,
              kTargetLevel = game_globals::battle_target_attack_level;
constexpr u32 kResolveStatus = game_globals::battle_resolve_status;
// The level globals hold the address of a combatant's level byte, not of the record, so this
// offset is added to the record's address.
constexpr u32 kLevelOffset = offsetof(kit::Combatant, attackLevel);
constexpr u32 kActions = 200000;
// Actions 0, 16, 32 and so on start from fresh bytes. The ones between redraw only the shaped
// fields and keep the rest.
constexpr u32 kScrambleEvery = 16;

// A gear's fields that only the gear action reads, in the ranges its rules test.
void shape_gear(Random& r, kit::Combatant& c) {
  auto& g = c.gear;
  // Two resistances in three are zero and the others come from the list. Plain random bytes would
  // seldom hit such small values.
  for (auto& v : g.resistances) v = r.below(3) ? 0 : r.pick<u8>({1, 5, 10, 19, 20, 40});
  g.defense = static_cast<u8>(r.below(2) ? 0 : r.below(101));
  g.guard = static_cast<u8>(r.below(14));
  g.frameFactor = static_cast<u8>(r.below(8));
  // From -20 to 20, so the bonus both helps and hinders.
  g.hitBonus = static_cast<s8>(r.below(41)) - 20;
  g.armor = static_cast<u16>(r.below(400));
  g.maxFuel = static_cast<u16>(r.next());
  g.field4F = static_cast<u8>(r.next());
  g.status7C = r.sparse(), g.field7E = r.sparse();
  // Half the time exactly one bit is set, so that each of the sixteen is met alone as well as in
  // mixtures.
  g.entries[0].field0 = r.below(2) ? r.sparse() : static_cast<u16>(1u << r.below(16));
  g.entries[0].value10 = static_cast<u8>(r.next());
  g.entries[0].value11 = r.pick<u8>({0, 1, 3, 10, 11, 12, 13, 14, 15, 16, 2});
  // Items 50 to 57 are the ones whose ammunition shape() fills, so a part item always points at a
  // count that was shaped.
  g.partItems[0] = static_cast<u8>(50 + r.below(8));
  g.partItems[3] = static_cast<u8>(50 + r.below(8));
}

// The fields the walk and the bookkeeping read.
void shape_member(Random& r, kit::Combatant& c) {
  auto& p = c.pilot;
  p.flags36 = r.sparse();
  // Flags are added on top of the sparse word and never cleared, so several of them can meet in
  // one combatant.
  if (r.below(6) == 0) p.flags36 |= r.pick<u16>({0x8000, 0x4000, 0x2000});
  if (r.below(6) == 0) p.traitFlags |= r.pick<u16>({0x0080, 0x0020});
  if (r.below(4) == 0) p.statusWords[G7] |= 0x1000;  // counter stance
  if (r.below(8) == 0) p.statusWords[G1] |= 0x0002;  // out of action
  // One draw in three starts at 64999, 65000 or 65535, to try the tally just below, at and far
  // above 65000. Random halfwords would almost never land there.
  p.finishCount = r.below(3) ? static_cast<u16>(r.next()) : r.pick<u16>({64999, 65000, 65535});
  for (auto& u : p.useCounts)
    u = r.below(3) ? static_cast<u16>(r.next()) : r.pick<u16>({64999, 65000});
  p.useGain = static_cast<u8>(r.next()), p.useGainBonus = static_cast<u8>(r.next());
  p.entries[0].value2 = static_cast<u8>(r.next());
  p.entries[0].value3 = r.pick<u8>({0, 2, 5, 7, 9, 3});
  p.entries[0].field0 = r.below(2) ? r.sparse() : static_cast<u16>(1u << r.below(16));
  p.entryItems[0] = static_cast<u8>(50 + r.below(8));
  p.entryItems[3] = static_cast<u8>(50 + r.below(8));
  p.gearId = r.pick<u8>({5, 13, 1, 255});
  p.hitRate = static_cast<u8>(r.next()), p.evasionRate = static_cast<u8>(r.next());
  c.attackLevel = static_cast<u8>(r.below(6)), c.field149 = static_cast<u8>(r.below(6));
  // An exact hit now and then, for the finishing tally and the release of the forced target.
  if (r.below(4) == 0) p.hp = static_cast<u16>(r.below(3) ? r.below(40) : r.next());
  // The gear is shaped for every combatant, on foot or not, so whichever one the action turns to
  // has usable fields.
  shape_gear(r, c);
}

void shape_action_command(Random& r, kit::CommandDescriptor& c, bool gear) {
  // Formula 0 is listed more than once to weight it: three draws in fourteen for a gear, two in
  // ten on foot. Only a gear command gets formulas 9 to 11.
  const u32 formula = gear ? r.pick<u32>({0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
                           : r.pick<u32>({0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
  // This has to come first, as the lines below overwrite some of the command's fields with the
  // ranges a whole action needs.
  shape_command(r, c, formula);
  c.formula = static_cast<u8>(formula);
  c.name = static_cast<u16>(r.next());
  c.accuracy = static_cast<u8>(r.below(120));
  c.hitBonus = static_cast<s8>(r.below(61)) - 30;
  c.elements = r.sparse();
  if (r.below(4) == 0) c.flagsA |= r.pick<u16>({0x0010, 0x0800, 0x4000, 0x0004, 0x0100, 0x0001});
  if (c.flagsA & 0x0004 && r.below(2)) c.statusGroup = 110;
  // Being after the line above, this can replace its 110, so a gear command with flag 0x0004 does
  // not always keep that group.
  if (gear && r.below(2)) c.statusGroup = r.pick<u8>({0, 1, 3, 10, 11, 12, 13, 14, 15, 16});
}

class RandomActions : public BattleCombat {
 protected:
  // The state into the module: the work record, ammunition, seals, the globals.
  void put(const ActionState& s) {
    // The whole record is written for each action, so a difference left by one action cannot carry
    // over into the next.
    std::memcpy(memory + kWork, &s.work, sizeof(s.work));
    std::memcpy(memory + kAmmunition, s.ammo, sizeof(s.ammo));
    for (u32 k = 0; k < 3; ++k) set_half(kSavedSeals + 2 * k, s.saved_seals[k]);
    memory[kPartyCount] = s.party_count;
    set(kRandSeed, s.seed);
    globals_into(s, memory);
  }
  // The model keeps slot numbers where the module keeps addresses, and this turns one into the
  // other. The target's record has a slot number of its own, apart from the target slot, because
  // the two globals need not name the same combatant.
  static void globals_into(const ActionState& s, u8* m) {
    auto set_word = [m](u32 a, u32 v) { console_memory::set_word(m, a, v); };
    m[kAttackerSlot] = s.attacker_slot;
    m[kTargetSlot] = s.target_slot;
    set_word(kAttackerRecord, record(s.attacker_slot));
    set_word(kTargetRecord, record(s.target_record));
    set_word(kAttackerGear, record(s.attacker_gear) + kGearOffset);
    set_word(kTargetGear, record(s.target_gear) + kGearOffset);
    set_word(kAttackerLevel, record(s.attacker_level) + kLevelOffset);
    set_word(kTargetLevel, record(s.target_level) + kLevelOffset);
    // The model holds the command as a byte offset into the work record, so the record's base
    // gives the address.
    set_word(kCurrentCommand, kWork + s.command_at);
    m[kEtherFailed] = s.ether_failed;
    m[kItemBroken] = s.item_broken;
    m[kResolveStatus] = s.resolve_status;
  }

  // The first difference between the module's memory and the model's state, or "".
  std::string difference(const ActionState& want) const {
    const auto* got = memory + kWork;
    const auto* w = reinterpret_cast<const u8*>(&want.work);
    // The first differing byte ends the search; later ones are often only its consequences.
    for (u32 i = 0; i < sizeof(want.work); ++i) {
      if (got[i] != w[i])
        return "work byte " + describe(i) + ": " + std::to_string(got[i]) + " against " +
               std::to_string(w[i]);
    }
    for (u32 i = 0; i < sizeof(want.ammo); ++i) {
      if (memory[kAmmunition + i] != want.ammo[i]) {
        return "ammunition " + std::to_string(i) + ": " + std::to_string(memory[kAmmunition + i]) +
               " against " + std::to_string(want.ammo[i]);
      }
    }
    // An equal seed means both sides drew equally often. It catches a draw too many or too few
    // even where the outcome happens to agree.
    if (word(kRandSeed) != want.seed) return "seed";
    struct Global {
      const char* name;
      u32 address, want;
      // True for a global of one byte, false for a full word. Reading a byte global as a word
      // would bring in its neighbours.
      bool byte;
    };
    const Global globals[] = {
        {"attacker slot", kAttackerSlot, want.attacker_slot, true},
        {"target slot", kTargetSlot, want.target_slot, true},
        {"ether check", kEtherFailed, want.ether_failed, true},
        {"ammunition flag", kItemBroken, want.item_broken, true},
        {"resolve status", kResolveStatus, want.resolve_status, true},
        {"party count", kPartyCount, want.party_count, true},
        {"attacker record", kAttackerRecord, record(want.attacker_slot), false},
        {"target record", kTargetRecord, record(want.target_record), false},
        {"attacker gear", kAttackerGear, record(want.attacker_gear) + kGearOffset, false},
        {"target gear", kTargetGear, record(want.target_gear) + kGearOffset, false},
        {"attacker level", kAttackerLevel, record(want.attacker_level) + kLevelOffset, false},
        {"target level", kTargetLevel, record(want.target_level) + kLevelOffset, false},
        {"current command", kCurrentCommand, kWork + want.command_at, false},
    };
    for (const Global& g : globals) {
      const u32 got_value = g.byte ? memory[g.address] : word(g.address);
      if (got_value != g.want) {
        return std::string(g.name) + ": " + std::to_string(got_value) + " against " +
               std::to_string(g.want);
      }
    }
    for (u32 k = 0; k < 3; ++k) {
      if (half(kSavedSeals + 2 * k) != want.saved_seals[k]) return "saved seals";
    }
    return "";
  }
  static std::string describe(u32 offset) {
    // The eleven combatants come first in the record, so an offset below their total size splits
    // into slot and field: one record's size plus 5 reads "slot 1 +5". Anything later is given as
    // the plain offset.
    const u32 records = sizeof(kit::Combatant) * 11;
    if (offset < records) {
      return "slot " + std::to_string(offset / sizeof(kit::Combatant)) + " +" +
             std::to_string(offset % sizeof(kit::Combatant));
    }
    return std::to_string(offset);
  }
};

// Every byte of the work record random (a stray write shows), the ammunition and seals too.
void scramble(Random& r, ActionState& s) {
  fill(r, s.work);
  fill(r, s.ammo);
  fill(r, s.saved_seals);
}

// An offset from the start of the work record, not an address, so it serves the host's copy and
// the module's alike.
u32 descriptor(u32 base, u32 index) { return base + index * kDescriptorBytes; }

void put_command(Random& r, ActionState& s, u32 at, bool gear) {
  kit::CommandDescriptor c;
  // The descriptor is copied out, shaped and copied back, so the fields the shaping leaves alone
  // keep their scrambled bytes and the offset need not be aligned for the struct.
  std::memcpy(&c, reinterpret_cast<u8*>(&s.work) + at, sizeof(c));
  shape_action_command(r, c, gear);
  std::memcpy(reinterpret_cast<u8*>(&s.work) + at, &c, sizeof(c));
}

void shape(Random& r, ActionState& s) {
  for (auto& c : s.work.records) {
    shape_combatant(r, c);
    shape_member(r, c);
  }
  const u8 a = static_cast<u8>(r.below(11));
  // Read after the records are shaped, since the shaping above may change the battle flags. Bit
  // 0x80 means the attacker rides a gear.
  const bool riding = (s.work.records[a].battleFlags & 0x80) != 0;
  // Three draws in four stay in commands 0 to 20. The rest span the attacker's whole table: 38
  // commands on foot, 42 in a gear, 199 for an enemy.
  u32 ci = r.below(4) ? r.below(21) : r.below(a < 3 ? (riding ? 42 : 38) : 199);
  s.work.attackerIndex = a;
  s.work.commandIndex = static_cast<u8>(ci);
  // The commands the action can reach: its own on foot and in the gear, every step of the
  // gear's moves to on-foot variants, and the party's counter commands.
  const u32 foot =
      a < 3 ? descriptor(kPartyCommandsAt, 38 * a + ci) : descriptor(kEnemyCommandsAt, ci);
  // Slots 0 to 2 have a block each, and the enemies share one table. For slot 2 and command 5 the
  // indices are 38 x 2 + 5 = 81 on foot and 42 x 2 + 5 = 89 in the gear.
  const u32 gear =
      a < 3 ? descriptor(kGearCommandsAt, 42 * a + ci) : descriptor(kEnemyCommandsAt, ci);
  // Commands 38 to 41 exist only in a gear. On foot they would run into the next member's block,
  // so they are left out here.
  if (ci < 38 || a >= 3) put_command(r, s, foot, riding);
  put_command(r, s, gear, true);
  // Commands 0 to 2 have their later steps 15 apart and commands 12 to 14 have them 3 apart:
  // command 1 leads to 16, 31, 46 and command 13 to 16, 19, 22. Other commands have no steps to
  // shape.
  const u32 step = ci <= 2 ? 15 : (ci >= 12 && ci <= 14) ? 3 : 0;
  for (u32 k = 1; step != 0 && k <= 11; ++k)
    put_command(r, s, gear + k * step * kDescriptorBytes, true);
  // Descriptor 20 of each member, which is 20, 58 and 96 in the party's table.
  for (u32 m = 0; m < 3; ++m) put_command(r, s, descriptor(kPartyCommandsAt, 38 * m + 20), false);
  // One to eleven targets mostly; now and then none, or bits past the last slot.
  u16 mask;
  // One draw in eight is a single target, one is any mix of the three party slots, one is mostly
  // empty, and the other five are any mix of all eleven. Cases 1 and 2 supply the empty masks.
  switch (r.below(8)) {
    case 0:
      mask = static_cast<u16>(1u << r.below(11));
      break;
    case 1:
      mask = static_cast<u16>(r.below(8));
      break;
    case 2:
      // A quarter of this case keeps all sixteen bits, so bits 11 to 15 are set at times and must
      // be ignored in the same way by both sides.
      mask = r.below(4) ? 0 : static_cast<u16>(r.next());
      break;
    default:
      mask = static_cast<u16>(r.next() & 0x7FF);
      break;
  }
  s.work.targetMask = mask;
  if (r.below(4) == 0) s.work.records[a].pilot.statusWords[G3] |= 0x0020;  // forced target
  // Each item has two counts, the second 48 places on, so entries 50 to 57 and 98 to 105 are
  // filled. A third are zero outright and a quarter of the rest draw zero, so half the counts are
  // empty.
  for (u32 id = 50; id < 58; ++id) {
    s.ammo[id] = static_cast<u8>(r.below(3) ? r.below(4) : 0);
    s.ammo[48 + id] = static_cast<u8>(r.below(3) ? r.below(4) : 0);
  }
  reinterpret_cast<u8*>(&s.work)[kGearHudLevelAt] = static_cast<u8>(r.below(8));
  s.party_count = r.pick<u8>({3, 3, 2, 1});
  s.seed = static_cast<u32>(r.next64());
  // These globals start with leftovers of no relation to the action, so one that the resolution
  // wrongly sets, or forgets to set, differs from the model.
  s.attacker_slot = static_cast<u8>(r.below(11)), s.target_slot = static_cast<u8>(r.below(11));
  s.target_record = static_cast<u8>(r.below(11));
  s.attacker_gear = static_cast<u8>(r.below(11)), s.target_gear = static_cast<u8>(r.below(11));
  s.attacker_level = static_cast<u8>(r.below(11)), s.target_level = static_cast<u8>(r.below(11));
  // Any of the 114 on-foot party descriptors, three members with 38 each.
  s.command_at = descriptor(kPartyCommandsAt, r.below(114));
  s.ether_failed = static_cast<u8>(r.below(2)), s.item_broken = static_cast<u8>(r.below(2));
  s.resolve_status = static_cast<u8>(r.next());
}

TEST_F(RandomActions, AgreeWithTheModel) {
  // The fixed seed repeats the same actions on each run, so the action number in a failure is
  // enough to find it again.
  Random r{0x2545F4914F6CDD1Dull};
  auto before = std::make_unique<ActionState>();
  auto after = std::make_unique<ActionState>();
  u32 mismatches = 0, in_gear = 0, countered = 0, targets = 0;
  // Five mismatches end the run. The totals checked at the end then fall short too, so those
  // checks may fail as a mere result.
  for (u32 n = 0; n < kActions && mismatches < 5; ++n) {
    if (n % kScrambleEvery == 0) scramble(r, *before);
    shape(r, *before);
    put(*before);
    const auto run = qel_testkit::call_test(module, kResolveAction);
    ASSERT_TRUE(run) << "action " << n << ": " << run.error().message();
    *after = *before;
    // The model works on a copy, leaving the starting state for the failure message and the counts
    // below.
    ActionModel{*after}.resolve();
    const std::string d = difference(*after);
    if (!d.empty()) {
      ++mismatches;
      ADD_FAILURE() << "action " << n << " (attacker " << int(before->work.attackerIndex)
                    << ", command " << int(before->work.commandIndex) << ", mask "
                    << before->work.targetMask << "): " << d;
    }
    in_gear += (before->work.records[before->work.attackerIndex].battleFlags & 0x80) ? 1 : 0;
    countered += after->work.message == 52 ? 1 : 0;
    // Only the eleven real slots are counted; mask bits past them are no targets.
    for (u32 k = 0; k < 11; ++k) targets += (before->work.targetMask >> k) & 1;
  }
  // The shaping reaches the paths it is for.
  EXPECT_GT(in_gear, kActions / 5);
  EXPECT_GT(countered, kActions / 200);
  // More than three targets an action on average. The mask shares in shape() come to about 3.9, so
  // the bound has room but fails if the wide masks go missing.
  EXPECT_GT(targets, kActions * 3);
}

}  // namespace
}  // namespace battle_actions_random_test
}  // namespace battle_combat_test

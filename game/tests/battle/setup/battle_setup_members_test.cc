// Phase 1's member statistics against a host model written from the rules, on 10,000 random
// members (random records, equipment, bonuses, flags, command tables and game data), and the
// edge cases the rules name; and phase 2's turn order against a host model of the random
// generator on 10,000 seeds.
#include <algorithm>
#include <random>

#include "battle_setup_fixture.h"

namespace battle_setup_test {
namespace battle_setup_members_test {
namespace {

using kit::CharacterRecord;
using kit::Combatant;
using kit::GearRecord;

constexpr u32 kGameData = qel_testkit::menu::kGameDataAddress;
constexpr u32 kCharacters = 0x026C, kSkills = 0x16C0, kVars = 0x1930, kInGear = 0x22B1,
              kFlags2355 = 0x2355;
constexpr u32 kRecordsBytes = 3 * sizeof(Combatant);
constexpr u32 kSavedFrom = 4048, kSavedBytes = 136;         // expTotals to resultStats
// 3 x (38 + 42) = 240 descriptors fill the 9600 bytes, 40 bytes each. The saved range above ends
// exactly where they begin: 4048 + 136 = 4184.
constexpr u32 kCommandsFrom = 4184, kCommandsBytes = 9600;  // party then gear commands
constexpr u32 kDamageFrom = 24404, kDamageBytes = 24;
constexpr u32 kPanels = 33628, kPanelBytes = 3 * 484;

// One batch of the state phase 1 reads and writes for the party, in the regions' order.
struct MemberState {
  Combatant records[3];
  kit::CharacterRecord characters[11];
  qel_testkit::menu::CharacterSkills skills[11];
  kit::CommandDescriptor party[3][38];
  kit::CommandDescriptor gear[3][42];
  // Three tables at offsets from 4048: experience totals at 8 x s, saved maxima at 48 + 4 x s,
  // saved statistics at 88 + 8 x s.
  u8 saved[kSavedBytes];
  std::int32_t damage[6];
  u8 panels[kPanelBytes];
  kit::SlotFlags flags[3];
  u16 var0;
  u8 in_gear[3];
  u8 flags2355;
  u8 ids[3];
  u8 fixed;
  u8 member_count;
  u8 spare;  // a byte no phase touches, so that the regions fill the record
};

// The regions, in MemberState's order, by their addresses in game memory.
std::vector<std::pair<u32, u32>> member_regions(u32 graphics) {
  // The entries are laid end to end over a MemberState, so their order and sizes must follow its
  // fields. The party and gear commands share one entry because they adjoin in both places. The
  // last entry backs the spare byte.
  return {{kit::kWork, kRecordsBytes},
          {kGameData + kCharacters, sizeof(MemberState::characters)},
          {kGameData + kSkills, sizeof(MemberState::skills)},
          {kit::kWork + kCommandsFrom, kCommandsBytes},
          {kit::kWork + kSavedFrom, kSavedBytes},
          {kit::kWork + kDamageFrom, kDamageBytes},
          {graphics + kPanels, kPanelBytes},
          {kit::kSlotFlags, 3 * sizeof(kit::SlotFlags)},
          {kGameData + kVars, 2},
          {kGameData + kInGear, 3},
          {kGameData + kFlags2355, 1},
          {kit::kPartyCharacterIds, 3},
          {kit::kUsesFixedParty, 1},
          {kit::kPartyMemberCount, 1},
          {kArgs + 31, 1}};
}

// Keeps the low byte, so sums wrap as byte fields do: 400 becomes 144, and -3 becomes 253.
u8 u8of(int v) { return static_cast<u8>(v); }
u16 u16of(u32 v) { return static_cast<u16>(v); }

// The rules, step by step, on the host's copy.
void model_member(MemberState& m, u32 s) {
  // model_phase skips the empty id 127 before calling, so c is 0 to 10 here and can index the
  // eleven characters and skills.
  const u8 c = m.ids[s];
  Combatant& r = m.records[s];
  CharacterRecord& p = r.pilot;
  GearRecord& g = r.gear;
  u8* saved = m.saved + 88 + 8 * s;  // savedStats within the copied range
  if (c == 9 || c == 10) {
    m.characters[c].characterId = c;
    p.characterId = c;
  }
  // The saved statistics are taken before equipment is added below; moving them later would save
  // the boosted values. Character 4 takes its first value from entry 3 in place of attack. Byte 7
  // of the eight stays as it was.
  saved[0] = c == 4 ? u8of(p.entries[3].value4 + p.entries[0].value4)
                    : u8of(p.entries[0].value4 + p.attack);
  saved[1] = p.hitRate;
  saved[2] = u8of(p.bodyDefense + p.defense);
  saved[3] = p.evasionRate;
  saved[4] = p.ether;
  saved[5] = p.etherDefense;
  saved[6] = p.speed;
  std::memcpy(m.saved + 8 * s, &p.expTotalA, 4);  // expTotals at 4048
  std::memcpy(m.saved + 8 * s + 4, &p.expTotalB, 4);
  std::memcpy(m.saved + 48 + 4 * s, &p.maxHp, 2);  // savedMax at 4096
  std::memcpy(m.saved + 48 + 4 * s + 2, &p.maxEp, 2);
  p.attack = u8of(p.attack + p.equipAttack);
  p.protectionFlags = 0;
  p.defense = u8of(p.defense + p.equipDefense);
  p.speed = u8of(p.speed + p.equipSpeed);
  p.ether = u8of(p.ether + p.equipEther);
  p.etherDefense = u8of(p.etherDefense + p.equipEtherDefense);
  p.hitRate = u8of(p.hitRate + p.equip5E);
  p.evasionRate = u8of(p.evasionRate + p.equip5F);
  // The cap applies to the wrapped byte: 14 + 6 = 20 becomes 16, but 250 + 10 has already wrapped
  // to 4 and stays 4.
  p.speed = std::min<u8>(p.speed, 16);
  // The quarter is taken after equipment is added and rounds down: a hit rate of 50 gains 12 and
  // becomes 62.
  if (p.traitFlags & 0x100) {
    p.hitRate = u8of(p.hitRate + p.hitRate / 4);
    p.evasionRate = u8of(p.evasionRate + p.evasionRate / 4);
  }
  // Both the current and the maximum values grow by a share of the old maximum, so it is read
  // before either changes. One bonus point is a twentieth: 950 with bonus 2 gives 95, taking hp
  // 900 to 995 and the maximum to 1045 before the caps.
  const u32 max_hp = p.maxHp, max_ep = p.maxEp;
  p.hp = u16of(p.hp + p.hpBonus * max_hp / 20);
  p.ep = u16of(p.ep + p.epBonus * max_ep / 20);
  p.maxHp = u16of(max_hp + max_hp * p.hpBonus / 20);
  p.maxEp = u16of(max_ep + max_ep * p.epBonus / 20);
  // The caps are fixed numbers; hp is not held to maxHp, so a record that starts with more hp than
  // its maximum can keep it.
  p.hp = std::min<u16>(p.hp, 999);
  p.maxHp = std::min<u16>(p.maxHp, 999);
  p.ep = std::min<u16>(p.ep, 99);
  p.maxEp = std::min<u16>(p.maxEp, 99);
  r.expWeightA = r.expWeightB = 5;
  r.attackLevel = 0;
  g.bodyDefense = u16of(g.bodyDefense + g.equipBodyDefense);
  g.armor = u16of(g.armor + g.equipArmor);
  g.field68 = u16of(g.field68 + g.equip68b + g.equip68a);
  g.guard = u8of(g.guard + g.equipGuard);
  // The sum is cut to a byte and then read as signed: 100 + 100 = 200 becomes -56.
  g.hitBonus = static_cast<std::int8_t>(u8of(g.hitBonus + g.equipHitBonus));
  g.speed = u8of(g.speed + g.equipSpeed - g.speedPenalty);
  g.frameFactor = u8of(g.frameFactor + g.equipFrameFactor);
  // Uses the gear's maxHp before character 7's block below replaces it. The divisions round down
  // in turn: field4F 9 and maxHp 1234 give 9 x 123 x 2 / 9 = 246, stored as 240.
  if (g.field4F != 0 && p.gearId != 18) {
    const u16 v = u16of(u32{g.field4F} * (g.maxHp / 10) * 2 / 9);
    m.gear[s][37].hudState = u16of(v / 10 * 10);
  }
  r.field149 = 0;
  const u16 unlocks = m.skills[c].unlocksA;
  // The tests overwrite one another, so the lowest group of bits wins: with bits 10 and 4 both set
  // the result is 3, not 1.
  if (unlocks & (7 << 10)) r.field149 = 1;
  if (unlocks & (7 << 7)) r.field149 = 2;
  if (unlocks & (7 << 4)) r.field149 = 3;
  // Both fields are computed from field74 rather than from their own old values, so what they held
  // before is lost.
  g.attackScale = u8of(g.field74 + g.equipAttackScale);
  g.field3E = u8of(g.field74 + g.equipAttackScale);
  const bool doubled = (p.statusWords[8] >> 13 & 1) != 0;  // bit 29 of the word at 136
  const bool halved = (p.traitFlags >> 14 & 1) != 0;
  for (auto* cmd : {&m.party[s][0], &m.gear[s][0]}) {
    const u32 n = cmd == &m.party[s][0] ? 38 : 42;
    for (u32 k = 0; k < n; ++k) {
      // Doubling comes first and wraps before the halving sees it: with both flags a cost of 200
      // goes to 144 and then 72, not back to 200. Halving rounds up, so a cost of 1 stays 1.
      if (doubled) cmd[k].cost = u8of(cmd[k].cost * 2);
      if (halved) cmd[k].cost = u8of((cmd[k].cost + 1) / 2);
    }
  }
  if (p.level > 49) m.skills[c].unlocksA |= 8;
  // Character 7's gear takes its values from the pilot, so this must follow the pilot's equipment,
  // bonuses and caps. It replaces the gear sums made above for these fields; 3 hp, for example,
  // gives the gear 150.
  if (c == 7) {
    const u16 before = g.field7E;
    g.hp = p.hp * 50u;
    g.maxHp = p.maxHp * 50u;
    g.attack = p.attack;
    g.bodyDefense = u16of(p.defense * 12u);
    g.armor = u16of(p.etherDefense * 6u);
    g.speed = p.speed;
    g.field7E |= 0x3C4;
    // 0x13C4 is 0x3C4 with bit 12 added, so the status bit only adds that one flag.
    if (p.statusWords[4] & 0x2000) g.field7E = before | 0x13C4;
  }
  // Clears bits 12 to 14 and keeps bit 15.
  if (p.gearId == 15) m.skills[c].flags1A &= 0x8FFF;
  // Comes after the unlock tests because it sets field149 back to 0 whatever they chose. The skill
  // flags written are character 3's, whichever character c is.
  if (p.gearId == 18) {
    p.statusWords[0] = 568;
    g.fuel = g.maxFuel = 9900;
    r.field149 = 0;
    m.skills[3].flags1A = 0x8000;
  }
  // This runs inside the member step, so a party of three empty slots would never reach it. The
  // 0x80 bit lets only the first member that gets here make the change.
  if (m.var0 > 230 && (m.flags2355 & 0x80) == 0) {
    m.characters[9].weapons[0] = 39;
    m.characters[9].entries[0].value4 = 30;
    m.flags2355 |= 0x80;
  }
}

void model_phase(MemberState& m) {
  for (u32 s = 0; s < 3; ++s) {
    if (m.ids[s] != 127) model_member(m, s);
  }
  // Counts the occupied slots: ids 127, 5 and 127 give 2 - 0 - 1 = 1.
  m.member_count = u8of((m.ids[0] != 127 ? 3 : 2) - (m.ids[1] == 127) - (m.ids[2] == 127));
  std::fill(std::begin(m.damage), std::end(m.damage), 0);
  // Must follow the member step, whose results it overwrites for slots 1 and 2. Slot 0 keeps its
  // own values.
  if (m.fixed) {
    for (u32 s = 1; s < 3; ++s) {
      CharacterRecord& p = m.records[s].pilot;
      p.hp = p.maxHp = 100;
      p.hitRate = 20;
      p.evasionRate = 15;
      p.statusWords[0] = 8127;
      m.records[s].field149 = 0;
    }
  }
  for (u32 s = 0; s < 3; ++s) {
    Combatant& r = m.records[s];
    u8& panel = m.panels[484 * s + 481];
    // A fixed party counts as in gears in all three slots, whatever in_gear holds.
    const bool gear = m.fixed || m.in_gear[s] != 0;
    if (m.ids[s] == 127) {
      m.flags[s].unk1 = 0;
      r.battleFlags &= 0x7F;
      panel = 0;
    } else {
      // Panel mode 1 is a member without a gear, or character 7 in one; other members in a gear
      // get 2, and an empty slot 0.
      panel = 1;
      m.flags[s].unk1 = gear ? 1 : 0;
      if (gear) {
        r.battleFlags |= 0x80;
        if (m.ids[s] != 7) panel = 2;
      } else {
        r.battleFlags &= 0x7F;
      }
    }
    // Written for empty slots too, from whatever their records hold.
    m.flags[s].unk2[3] = r.pilot.level;
    m.flags[s].unk2[4] = r.pilot.level2;
  }
}

template <class T>
void randomise(T& value, std::mt19937& rng) {
  auto* b = reinterpret_cast<u8*>(&value);
  for (std::size_t k = 0; k < sizeof(T); ++k) b[k] = static_cast<u8>(rng());
}

MemberState random_state(std::mt19937& rng) {
  MemberState m;
  // Random bytes go everywhere first; the lines below then narrow the fields that index arrays or
  // should fall near a rule's limit.
  randomise(m, rng);
  m.fixed = rng() % 8 == 0 ? 1 : 0;
  for (u32 s = 0; s < 3; ++s) {
    m.ids[s] = rng() % 6 == 0 ? 127 : static_cast<u8>(rng() % 11);
    m.in_gear[s] = rng() % 2 ? static_cast<u8>(1 + rng() % 255) : 0;
    CharacterRecord& p = m.records[s].pilot;
    const u8 gears[] = {0, 5, 15, 18, 255};
    p.gearId = gears[rng() % 5];
    // Levels 40 to 59 fall on both sides of the step at 50; speeds up to 23 plus 7 cross the cap
    // of 16.
    p.level = static_cast<u8>(40 + rng() % 20);
    p.speed = static_cast<u8>(rng() % 24);
    p.equipSpeed = static_cast<u8>(rng() % 8);
    p.maxHp = static_cast<u16>(rng() % 1000);
    p.hp = static_cast<u16>(rng() % 1000);
  }
  // Overrides the ids drawn above, so a fixed party has no empty slot 1 or 2.
  if (m.fixed) m.ids[1] = m.ids[2] = 10;
  // Gives 228 to 232, on both sides of the 230 limit.
  m.var0 = static_cast<u16>(228 + rng() % 5);
  return m;
}

class BattleSetupMembers : public BattleSetup {
 protected:
  void SetUp() override {
    boot_battle(sample_battle());
    // A fatal failure inside boot_battle returns only from that function, so without this check
    // the phase would run on a battle that did not start.
    if (HasFatalFailure()) return;
    phase(0);
    command(entry(kSyncReads));
    command(entry(kLoadStage));
  }
  void put_regions(const std::vector<std::pair<u32, u32>>& regions) {
    set(kRegions, static_cast<u32>(regions.size()));
    for (u32 r = 0; r < regions.size(); ++r) {
      set(kRegions + 4 + 8 * r, regions[r].first);
      set(kRegions + 8 + 8 * r, regions[r].second);
    }
  }
  // Each state through the phase in the module; the states as it left them.
  template <class State>
  std::vector<State> through_phase(int n, const std::vector<State>& states) {
    // The states travel as raw bytes, so State must be trivially copyable and match the regions
    // last given to put_regions.
    Bytes in(sizeof(State) * states.size());
    std::memcpy(in.data(), states.data(), in.size());
    put(kBatchesIn, in);
    EXPECT_EQ(
        command(entry(kRunBatches), {static_cast<u32>(n), static_cast<u32>(states.size())}, 20000),
        states.size());
    const Bytes out = bytes(kBatchesOut, in.size());
    std::vector<State> result(states.size());
    std::memcpy(result.data(), out.data(), out.size());
    return result;
  }
  // Catches padding or a changed field size, which would shift the later regions. It checks only
  // the total, so two swapped fields of equal size would pass.
  static_assert(sizeof(MemberState) == kRecordsBytes + 1804 + 352 + kCommandsBytes + kSavedBytes +
                                           kDamageBytes + kPanelBytes + 24 + 2 + 3 + 1 + 3 + 1 + 1 +
                                           1);
};

TEST_F(BattleSetupMembers, TenThousandRandomMembersGetTheModelsValues) {
  put_regions(member_regions(word(kGraphicsPointer)));
  std::mt19937 rng(226);
  std::vector<MemberState> states;
  // 3334 batches of three slots make 10,002, of which some are empty. The fixed seed gives the
  // same states on each run.
  for (u32 b = 0; b < 3334; ++b) states.push_back(random_state(rng));
  const std::vector<MemberState> got = through_phase(1, states);
  u32 failures = 0;
  for (std::size_t b = 0; b < states.size() && failures < 5; ++b) {
    MemberState expected = states[b];
    model_phase(expected);
    if (std::memcmp(&expected, &got[b], sizeof expected) == 0) continue;
    ++failures;
    const auto* e = reinterpret_cast<const u8*>(&expected);
    const auto* g = reinterpret_cast<const u8*>(&got[b]);
    std::size_t at = 0;
    while (e[at] == g[at]) ++at;
    ADD_FAILURE() << "batch " << b << " differs first at byte " << at << ": " << int(e[at])
                  << " expected, " << int(g[at]) << " got";
  }
}

struct EdgeCase {
  const char* name;
  void (*arrange)(MemberState&);
  bool (*holds)(const MemberState&);
};

MemberState plain_state() {
  MemberState m{};
  // Character 1 has no rule of its own in the model, so a case sees only what it arranges.
  m.ids[0] = 1;
  m.ids[1] = m.ids[2] = 127;
  m.records[0].pilot.gearId = 0;
  m.var0 = 0;
  return m;
}

TEST_F(BattleSetupMembers, TheEdgeCasesOfTheRules) {
  const EdgeCase cases[] = {
      {"maxHp 950 with bonus 2 is capped at 999; hp gains 95 before its cap",
       [](MemberState& m) {
         m.records[0].pilot.maxHp = 950;
         m.records[0].pilot.hp = 900;
         m.records[0].pilot.hpBonus = 2;
       },
       [](const MemberState& m) {
         return m.records[0].pilot.maxHp == 999 && m.records[0].pilot.hp == 995;
       }},
      {"speed 20 after equipment is 16; the saved value is the one before",
       [](MemberState& m) {
         m.records[0].pilot.speed = 14;
         m.records[0].pilot.equipSpeed = 6;
       },
       [](const MemberState& m) {
         return m.records[0].pilot.speed == 16 && m.saved[88 + 6] == 14;
       }},
      {"cost 200 doubled wraps to 144",
       [](MemberState& m) {
         m.party[0][3].cost = 200;
         m.records[0].pilot.statusWords[8] = 0x2000;
       },
       [](const MemberState& m) { return m.party[0][3].cost == 144; }},
      {"cost 7 halved is 4",
       [](MemberState& m) {
         // Entry 41 is the last gear command, so this also shows that the loop reaches the end of
         // the longer table.
         m.gear[0][41].cost = 7;
         m.records[0].pilot.traitFlags = 0x4000;
       },
       [](const MemberState& m) { return m.gear[0][41].cost == 4; }},
      {"vars[0] of 230 leaves the story alone", [](MemberState& m) { m.var0 = 230; },
       [](const MemberState& m) {
         return m.characters[9].weapons[0] == 0 && (m.flags2355 & 0x80) == 0;
       }},
      {"vars[0] of 231 upgrades once", [](MemberState& m) { m.var0 = 231; },
       [](const MemberState& m) {
         return m.characters[9].weapons[0] == 39 && m.characters[9].entries[0].value4 == 30 &&
                (m.flags2355 & 0x80) != 0;
       }},
      {"a fixed party ends at 100 of 100",
       [](MemberState& m) {
         m.fixed = 1;
         m.ids[1] = m.ids[2] = 10;
         m.records[1].pilot.maxHp = 500;
         m.records[2].pilot.hp = 7;
       },
       [](const MemberState& m) {
         return m.records[1].pilot.hp == 100 && m.records[1].pilot.maxHp == 100 &&
                m.records[2].pilot.hp == 100 && m.member_count == 3 && m.panels[484 + 481] == 2;
       }},
      {"character 7 in a gear has panel mode 1 and slot state 1",
       [](MemberState& m) {
         m.ids[0] = 7;
         m.in_gear[0] = 1;
         m.records[0].pilot.hp = 3;
       },
       [](const MemberState& m) {
         return m.panels[481] == 1 && m.flags[0].unk1 == 1 && m.records[0].gear.hp == 150 &&
                (m.records[0].battleFlags & 0x80) != 0;
       }},
  };
  put_regions(member_regions(word(kGraphicsPointer)));
  std::vector<MemberState> states;
  for (const EdgeCase& c : cases) {
    states.push_back(plain_state());
    c.arrange(states.back());
  }
  const std::vector<MemberState> got = through_phase(1, states);
  for (std::size_t k = 0; k < states.size(); ++k)
    EXPECT_TRUE(cases[k].holds(got[k])) << cases[k].name;
  // The story upgrade happens once: a second run with 231 finds it done.
  std::vector<MemberState> again = {got[5]};
  // got[5] is the 231 case, so it depends on the order of the cases above. Weapon 1 is a marker: a
  // second upgrade would turn it back into 39.
  again[0].characters[9].weapons[0] = 1;
  EXPECT_EQ(through_phase(1, again)[0].characters[9].weapons[0], 1);
}

// Phase 2's random numbers: the seed and the queue.
struct OrderState {
  u32 seed;
  kit::TurnQueue queue;
  // Fills the record to match the two-byte region at kArgs + 30.
  u8 pad[2];
};

// The generator: seed × 1103515245 + 12345, the result's bits 16 to 30.
u32 next_rand(u32& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 16 & 0x7FFF;
}

TEST_F(BattleSetupMembers, TheTurnOrderIsThePermutationTheGeneratorPredicts) {
  phase(1);
  const kit::TurnQueue start = queue();
  u32 present = 0;
  for (u32 k = 0; k < 11; ++k) present += start.present[k];
  ASSERT_EQ(present, 8u);
  put_regions({{kit::kRandSeed, 4}, {kit::kTurnQueue, sizeof(kit::TurnQueue)}, {kArgs + 30, 2}});
  std::vector<OrderState> states(10000);
  std::mt19937 rng(1226);
  for (OrderState& s : states) {
    s.seed = static_cast<u32>(rng());
    s.queue = start;
  }
  const std::vector<OrderState> got = through_phase(2, states);
  for (std::size_t k = 0; k < states.size(); ++k) {
    u32 seed = states[k].seed;
    // The timers draw before the order does, so these results are dropped just to bring the seed
    // to the right place.
    for (u32 p = 0; p < present; ++p) next_rand(seed);  // one draw per present slot's timer
    bool taken[11] = {};
    u8 order[11];
    for (u32 placed = 0; placed < 11;) {
      // Only the low byte counts: a draw of 300 gives 44, and 44 % 11 = 0.
      const u32 r = (next_rand(seed) & 0xFF) % 11;
      // A repeated slot uses up a draw but places nothing, so the number of draws varies by seed.
      // Absent slots are placed too.
      if (taken[r]) continue;
      taken[r] = true;
      order[placed++] = static_cast<u8>(r);
    }
    ASSERT_EQ(Bytes(got[k].queue.order, got[k].queue.order + 11), Bytes(order, order + 11)) << k;
    // The final seed shows that the module made the same number of draws, repeats included.
    ASSERT_EQ(got[k].seed, seed) << k;
  }
}

// Three present enemies whose timers come out 5, 9 and 7 (an enemy's timer is the byte of
// -9 x speed - 87 less the draw's low three bits): after the normalising they stand at 1, 5, 3.
struct TimerState {
  u32 seed;
  kit::TurnQueue queue;
  u8 pad[2];
  Combatant records[3];
};

TEST_F(BattleSetupMembers, TimersOfFiveNineAndSevenStandAtOneFiveAndThree) {
  phase(1);
  kit::TurnQueue start = queue();
  std::fill(std::begin(start.present), std::end(start.present), u8{0});
  start.present[3] = start.present[4] = start.present[5] = 1;
  // Speeds 18, 17 and 18 with low bits 2, 7 and 0 give 5, 9 and 7.
  const u8 speeds[3] = {18, 17, 18};
  // For speed 18, -162 - 87 = -249 is byte 7, and less 2 is 5. For speed 17, -153 - 87 = -240 is
  // byte 16, and less 7 is 9. The last is 7 less 0.
  const u32 bits[3] = {2, 7, 0};
  u32 seed = 0;
  // Looks for a seed whose first three draws end in these bits, about one in 512. Zero means none
  // found, so the search starts at 1.
  for (u32 candidate = 1; candidate < 1u << 20 && seed == 0; ++candidate) {
    u32 s = candidate;
    bool fits = true;
    for (u32 k = 0; k < 3 && fits; ++k) fits = (next_rand(s) & 7) == bits[k];
    if (fits) seed = candidate;
  }
  ASSERT_NE(seed, 0u);
  TimerState state{};
  state.seed = seed;
  state.queue = start;
  for (u32 k = 0; k < 3; ++k) {
    state.records[k] = record(3 + k);
    state.records[k].pilot.speed = speeds[k];
    state.records[k].pilot.protectionFlags = 0;
  }
  put_regions({{kit::kRandSeed, 4},
               {kit::kTurnQueue, sizeof(kit::TurnQueue)},
               {kArgs + 30, 2},
               {kit::combatant_address(3), 3 * sizeof(Combatant)}});
  const TimerState after = through_phase(2, std::vector<TimerState>{state})[0];
  const kit::TurnQueue q = after.queue;
  EXPECT_EQ((std::vector<int>{q.timers[0][3], q.timers[0][4], q.timers[0][5]}),
            (std::vector<int>{5, 9, 7}));
  // The smallest timer is brought to 1 and the others move by the same amount, here 4: 9 becomes 5
  // and 7 becomes 3.
  EXPECT_EQ((std::vector<int>{q.timers[1][3], q.timers[1][4], q.timers[1][5]}),
            (std::vector<int>{1, 5, 3}));
}

}  // namespace
}  // namespace battle_setup_members_test
}  // namespace battle_setup_test

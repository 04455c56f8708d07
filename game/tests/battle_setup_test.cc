// The set-up phases on the kit's sample battle, through the real CD drive and GPU device: phase
// 0's roster, records, tables and reads; phases outside 0 to 3; phase 1's slots, groups, places
// and enemy blocks; phase 2's lists, turn order, seals and targets; phase 3's panel; and the
// loading transitions' order, one step per frame without a pending read.
#include <algorithm>
#include <numeric>

#include "tests/battle_setup_fixture.h"

namespace battle_setup_test {
namespace {

Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

struct RosterCase {
  const char* name;
  u8 party[3];
  u16 usable;
  u8 flags;
  u8 ids[3];
  u8 gears[3];  // the gear each slot's records and commands come from
};

TEST_F(BattleSetup, PhaseZeroTakesTheRosterWithItsRecordsAndCommands) {
  const RosterCase cases[] = {
      {"all usable", {1, 2, 4}, 0x7FF, 0, {1, 2, 4}, {0, 5, 0}},
      // The second member is not usable: the third moves up.
      {"second not usable", {1, 2, 4}, 0x7FB, 0, {1, 4, 127}, {0, 0, 0}},
      // Numbers above 15 count as absent; bit 7 is dropped.
      {"bit seven dropped", {0x81, 0x90, 3}, 0x7FF, 0, {1, 3, 127}, {0, 0, 0}},
      // A fixed party: the first member, then character 10 twice in gear 17.
      {"fixed party", {0x82, 4, 5}, 0, kit::kFixedParty, {2, 10, 10}, {5, 17, 17}},
  };
  kit::SetupBattle b = sample_battle();
  const auto entries = b.archive.entries();
  ASSERT_TRUE(entries);
  boot_battle(b);
  for (const RosterCase& c : cases) {
    SCOPED_TRACE(c.name);
    b.data.party[0] = c.party[0];
    b.data.party[1] = c.party[1];
    b.data.party[2] = c.party[2];
    b.data.joined = c.usable;
    b.data.available = 0xFFFF;
    b.formation.flags = c.flags;
    ASSERT_TRUE(b.put_state(memory()));
    archive = command(entry(kPrepare));
    phase(0);
    command(entry(kSyncReads));
    EXPECT_EQ(bytes(kit::kPartyCharacterIds, 3), Bytes(c.ids, c.ids + 3));
    EXPECT_EQ(byte(kit::kUsesFixedParty), c.flags ? 1 : 0);
    const kit::BattleWork w = work();
    for (u32 s = 0; s < 3; ++s) {
      if (c.ids[s] == 127) continue;
      const u8 id = c.ids[s];
      kit::CharacterRecord pilot = b.data.characters[id];
      if (c.flags && s != 0) pilot.gearId = 17;
      EXPECT_EQ(std::memcmp(&w.records[s].pilot, &pilot, sizeof pilot), 0) << s;
      EXPECT_EQ(std::memcmp(&w.records[s].gear, &b.data.gears[c.gears[s]], sizeof(kit::GearRecord)),
                0)
          << s;
      EXPECT_EQ(std::memcmp(w.partyCommands[s], (*entries)[4 + id].data(), 1520), 0) << s;
      EXPECT_EQ(std::memcmp(w.gearCommands[s], (*entries)[16 + c.gears[s]].data(), 1680), 0) << s;
    }
  }
}

TEST_F(BattleSetup, PhaseZeroPlacesTheSharedTablesFreesTheArchiveAndQueuesTheEnemyFiles) {
  kit::SetupBattle b = sample_battle();
  const auto entries = b.archive.entries();
  const auto files = b.files();
  ASSERT_TRUE(entries && files);
  boot_battle(b);
  // The archive freed: three kept tables and the two enemy files are the only new blocks.
  ASSERT_FALSE(block_free(archive));
  const std::size_t used = used_blocks();
  phase(0);
  EXPECT_EQ(used_blocks(), used + 4);
  // The enemy commands run 40 bytes past the 199 descriptors, up to the item effects, which the
  // second table follows, taken from byte 800 of entry 37.
  EXPECT_EQ(bytes(kit::enemy_command_address(0), 8000), (*entries)[3]);
  EXPECT_EQ(bytes(kit::kItemEffects, 768), (*entries)[2]);
  EXPECT_EQ(bytes(kit::kItemEffects + 768, 768), slice((*entries)[36], 800, 768));
  const std::pair<u32, u32> kept[] = {{kit::kGlyphTable, 0}, {kit::kItemNameTable, 15},
                                      {kit::kMessageTable, 37}};
  for (const auto& [pointer, index] : kept) {
    const Bytes& expected = (*entries)[index];
    EXPECT_EQ(bytes(word(pointer), expected.size()), expected) << index;
    EXPECT_FALSE(block_free(word(pointer))) << index;
  }
  // The image list in video memory at its place.
  const auto vram = gpu().vram();
  EXPECT_EQ(vram[400 * 1024 + 960], 0x7C1F);
  EXPECT_EQ(vram[401 * 1024 + 963], 0x7000);
  // The read list: battle 5's files 12 and 13, then the end mark; the reads run on.
  const u32 data_block = word(kit::kEnemyDataFile), set_block = word(kit::kEnemySetFile);
  EXPECT_EQ(half(kit::kEnemyReadList), 12);
  EXPECT_EQ(word(kit::kEnemyReadList + 4), data_block);
  EXPECT_EQ(half(kit::kEnemyReadList + 8), 13);
  EXPECT_EQ(word(kit::kEnemyReadList + 12), set_block);
  EXPECT_EQ(half(kit::kEnemyReadList + 16), 0);
  EXPECT_EQ(word(kit::kEnemyReadList + 20), 0u);
  EXPECT_NE(command(entry(kPendingReads)), 0u);
  command(entry(kSyncReads));
  const kit::EnemyFiles& enemy = files->battles.at(5);
  EXPECT_EQ(bytes(data_block, enemy.data.size()), enemy.data);
  EXPECT_EQ(bytes(set_block, enemy.set.size()), enemy.set);
  EXPECT_EQ(tag_of(data_block), 2u);
  EXPECT_EQ(command(entry(kBlockSize), {data_block}) >= enemy.data.size(), true);
}

TEST_F(BattleSetup, APhaseOutsideZeroToThreeChangesNothing) {
  boot_battle(sample_battle());
  const u32 from = 0x800C2000, to = 0x800D4000;
  const Bytes before = bytes(from, to - from);
  const Bytes heap = bytes(0x800E0000, 0x10000);
  for (const int n : {4, -1}) {
    phase(n);
    EXPECT_EQ(bytes(from, to - from), before) << n;
    EXPECT_EQ(bytes(0x800E0000, 0x10000), heap) << n;
  }
}

TEST_F(BattleSetup, PhaseOneFillsTheSlotsGroupsPlacesAndEnemyBlocks) {
  const kit::SetupBattle b = sample_battle();
  boot_battle(b);
  phase(0);
  command(entry(kSyncReads));
  command(entry(kLoadStage));
  phase(1);
  const u32 scene = word(kit::kSceneFilePointer);
  // Party: 1 and 4 on foot in groups 1 and 2, 2 in its gear (group 1, its slot).
  struct Expected {
    u8 field2, group, member, gear;
    s16 x, z;
  };
  const Expected expected[] = {
      {1, 1, 0, 0, -110, 1},   {2, 1, 0, 1, -501, 7},    {4, 2, 0, 0, -120, 2},
      {0, 1, 0, 0, 110, -1},   {1, 1, 1, 0, 111, -1},    {1, 2, 0, 0, 120, -2},
      {2, 2, 1, 0, 121, -2}, {3, 0, 0, 0x80, 500, -7},
  };
  for (u32 k = 0; k < 8; ++k) {
    const kit::BattleSlot s = slot(k);
    const Expected& e = expected[k];
    EXPECT_EQ(s.field2, e.field2) << k;
    EXPECT_EQ(s.group, e.group) << k;
    EXPECT_EQ(s.member, e.member) << k;
    EXPECT_EQ(s.gear, e.gear) << k;
    EXPECT_EQ(s.x, e.x) << k;
    EXPECT_EQ(s.z, e.z) << k;
    EXPECT_EQ(queue().present[k], 1) << k;
  }
  EXPECT_EQ(slot(6).hidden, 0x80);
  EXPECT_EQ(slot(6).field5, 1);
  EXPECT_EQ(slot(7).gear, 0x80);
  for (u32 k = 8; k < 11; ++k) {
    EXPECT_EQ(slot(k).field2, 127) << k;
    EXPECT_EQ(queue().present[k], 0) << k;
  }
  EXPECT_EQ(byte(kit::kPartyPanelLayout), 2);
  EXPECT_EQ(bytes(kit::kModePartyIds, 3), (Bytes{1, 2, 4}));
  EXPECT_EQ(word(0x800D3364), scene);  // battle_formation
  EXPECT_EQ(word(kit::kArea), scene);
  // Groups: party 1 holds members 0 (slot 0), party gear group 17 slot 1, enemies 9 and 10.
  const u32 bit0 = half(kit::kSlotBits), bit1 = half(kit::kSlotBits + 2);
  EXPECT_EQ(group(1).count, 1);
  EXPECT_EQ(group(2).count, 1);
  EXPECT_EQ(group(17).count, 1);
  EXPECT_EQ(group(17).members, 1);
  EXPECT_EQ(group(9).count, 2);
  EXPECT_EQ(group(9).members, bit0 | bit1);
  EXPECT_EQ(group(10).count, 2);
  EXPECT_EQ(group(24).count, 1);
  // Names and enemy blocks.
  EXPECT_EQ(bytes(kit::kEnemyNameIndices, 8), (Bytes{1, 2, 2, 3, 4, 128, 128, 128}));
  const u32 file = word(kit::kEnemyDataFile);
  EXPECT_EQ(word(kit::kEnemyNameTable), file + half(file + 48));
  for (u32 j = 0; j < 5; ++j) {
    const u32 e = expected[3 + j].field2;
    const kit::Combatant r = record(3 + j);
    EXPECT_EQ(std::memcmp(&r, &b.enemies[e].record, sizeof r), 0) << j;
    const u32 h = file + half(file + 2 * e);
    const kit::EnemyAi a = ai(j);
    EXPECT_EQ(byte(a.script), 0xA0 + e) << j;
    EXPECT_EQ(byte(a.unk4), 0xD0 + e) << j;
    const auto reaction = read<kit::EnemyReaction>(kit::kEnemyReactions + 4 * j);
    EXPECT_EQ(reaction.armed, e != 1 ? 1 : 0) << j;
    if (e != 1) EXPECT_EQ(byte(a.reaction), 0xB0 + e) << j;
    EXPECT_EQ(reaction.unk1[0], e == 2 ? 1 : 0) << j;
    if (e == 2) EXPECT_EQ(a.turnScript, h + half(h + 6)) << j;
  }
  // An empty position: a cleared record.
  const kit::Combatant empty = record(9);
  const kit::Combatant zero{};
  EXPECT_EQ(std::memcmp(&empty, &zero, sizeof zero), 0);
}

struct PartyCase {
  const char* name;
  u8 party[3];
  u8 in_gear[3];
  u8 flags;
  u8 layout;
  u8 present[3];
  u8 count;
};

TEST_F(BattleSetup, PhaseOneCountsThePartyAndPutsGearsAloneInTheirGroups) {
  const PartyCase cases[] = {
      {"party of two", {1, 4, 255}, {0, 0, 0}, 0, 1, {1, 1, 0}, 2},
      {"fixed party", {3, 0, 0}, {0, 0, 0}, kit::kFixedParty, 2, {1, 1, 1}, 3},
      {"party of one", {6, 255, 255}, {1, 0, 0}, 0, 0, {1, 0, 0}, 1},
  };
  kit::SetupBattle b = sample_battle();
  boot_battle(b);
  for (const PartyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::copy(c.party, c.party + 3, b.data.party);
    std::copy(c.in_gear, c.in_gear + 3, b.data.inGear);
    b.formation.flags = c.flags;
    ASSERT_TRUE(b.put_state(memory()));
    command(entry(kPrepare));
    phase(0);
    command(entry(kSyncReads));
    command(entry(kLoadStage));
    s16 before[3];
    for (u32 s = 0; s < 3; ++s) before[s] = slot(s).x;
    phase(1);
    EXPECT_EQ(byte(kit::kPartyPanelLayout), c.layout);
    EXPECT_EQ(byte(kit::kPartyMemberCount), c.count);
    for (u32 s = 0; s < 3; ++s) EXPECT_EQ(queue().present[s], c.present[s]) << s;
    if (c.flags) {
      for (u32 s = 0; s < 3; ++s) {
        EXPECT_EQ(slot(s).gear, 1) << s;
        EXPECT_EQ(slot(s).group, s) << s;
        EXPECT_EQ(group(16 + s).count, 1) << s;
        EXPECT_EQ(slot(s).x, -500 - static_cast<int>(s)) << s;
      }
      for (u32 s = 1; s < 3; ++s) {
        EXPECT_EQ(record(s).pilot.hp, 100) << s;
        EXPECT_EQ(record(s).pilot.maxHp, 100) << s;
        EXPECT_EQ(record(s).pilot.statusWords[0], 8127) << s;
      }
    }
    // An empty slot gets no group entry and no place.
    for (u32 s = 0; s < 3; ++s) {
      if (c.present[s]) continue;
      EXPECT_EQ(slot(s).field2, 127) << s;
      EXPECT_EQ(slot(s).x, before[s]) << s;
      EXPECT_EQ(slot_flags(s).unk1, 0) << s;
    }
    u32 members = 0;
    for (u32 g = 0; g < 32; ++g) members += g < 8 || (g >= 16 && g < 24) ? group(g).count : 0;
    EXPECT_EQ(members, c.count);
  }
}

TEST_F(BattleSetup, PhaseTwoBuildsTheListsOrderTimersSealsAndTargets) {
  kit::SetupBattle b = sample_battle();
  // The inventory: a count-0 entry, item 49, fifty usable entries of which 48 are taken.
  for (u32 i = 0; i < 150; ++i) {
    b.data.itemIds[i] = 0;
    b.data.itemCounts[i] = 0;
  }
  b.data.itemIds[0] = 200;  // count 0: loses its number though not usable in battle
  b.data.itemIds[1] = 49;
  b.data.itemCounts[1] = 3;
  for (u32 i = 0; i < 50; ++i) {
    b.data.itemIds[2 + i] = static_cast<u8>(1 + i % 48);
    b.data.itemCounts[2 + i] = static_cast<u8>(i == 0 ? 150 : i);
  }
  const u8 weapons[] = {49, 50, 73, 72, 61};
  for (u32 i = 0; i < 5; ++i) {
    b.data.weaponIds[i] = weapons[i];
    b.data.weaponCounts[i] = static_cast<u8>(10 + i);
  }
  b.formation.flags = kit::kSealSeven;
  b.data.characters[1].statusWords[0] = 0x0005;
  b.data.skills[1].tier = 3;
  b.data.skills[2].tier = 4;
  b.enemies[3].record.pilot.protectionFlags = 0x0200;  // the gear enemy strikes first
  boot_battle(b);
  through_phase_2();
  const kit::GameData d = game_data();
  EXPECT_EQ(d.itemIds[0], 0);
  EXPECT_EQ(d.itemCounts[2], 99);
  const Bytes ids = bytes(kit::kItemIds, 48), counts = bytes(kit::kItemCounts, 48);
  for (u32 n = 0; n < 48; ++n) {
    EXPECT_EQ(ids[n], 1 + n % 48) << n;
    EXPECT_EQ(counts[n], n == 0 ? 99 : n) << n;
  }
  EXPECT_EQ(bytes(kit::kItemInventoryIds, 48), ids);
  EXPECT_EQ(d.itemIds[50], 1);  // the 49th and 50th usable entries stay in the inventory
  EXPECT_EQ(bytes(kit::kGearPartIds, 4), (Bytes{50, 72, 61, 0}));
  EXPECT_EQ(bytes(kit::kGearPartCounts, 4), (Bytes{11, 13, 14, 0}));
  EXPECT_EQ(byte(word(kTurnStatePointer) + 729), 47);

  // The order is a permutation; first strike; the soonest present slot stands at 1.
  const kit::TurnQueue q = queue();
  std::vector<u8> order(q.order, q.order + 11);
  std::sort(order.begin(), order.end());
  std::vector<u8> all(11);
  std::iota(all.begin(), all.end(), u8{0});
  EXPECT_EQ(order, all);
  EXPECT_EQ(q.cursor, 0);
  EXPECT_EQ(q.timers[0][7], 1);
  int soonest = 0xFFFF;
  for (u32 k = 0; k < 8; ++k) soonest = std::min<int>(soonest, q.timers[0][k]);
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(q.timers[1][k], q.timers[0][k] - soonest + 1) << k;

  // Layouts, seals (command 7 sealed for all by the formation, also the member in a gear).
  const kit::TurnState t = turn_state();
  const u8 characters[3] = {1, 2, 4};
  for (u32 s = 0; s < 3; ++s) {
    const kit::TurnSlot& e = t.slots[s];
    EXPECT_EQ(Bytes(e.layouts, e.layouts + 8), Bytes(b.tables.layouts[characters[s]].begin(),
                                                      b.tables.layouts[characters[s]].end()))
        << s;
    EXPECT_EQ(Bytes(e.layouts + 8, e.layouts + 12),
              Bytes(b.tables.layouts[16].begin(), b.tables.layouts[16].begin() + 4))
        << s;
    EXPECT_EQ(Bytes(e.layouts + 12, e.layouts + 16),
              Bytes(b.tables.layouts[17].begin(), b.tables.layouts[17].begin() + 4))
        << s;
    EXPECT_EQ(e.commandMasks[7], 0x80) << s;
    EXPECT_EQ(record(s).pilot.statusWords[0] & 0x80, 0x80) << s;
    EXPECT_EQ(e.commandMasks[8], 0) << s;
  }
  EXPECT_EQ(t.slots[0].commandMasks[0], 1);
  EXPECT_EQ(t.slots[0].commandMasks[2], 4);
  EXPECT_EQ(t.slots[0].commandMasks[1], 0);
  EXPECT_EQ(read<kit::SlotFlags>(kit::kSlotFlags).unk2[2], 3);
  EXPECT_EQ(read<kit::SlotFlags>(kit::kSlotFlags + 8).unk2[2], 4);
  // Every party slot's first target is an enemy; an enemy's a party slot.
  for (u32 k = 0; k < 8; ++k) {
    const u8 target = t.slots[k].targetSlot;
    ASSERT_LT(target, 11) << k;
    EXPECT_EQ(target < 3, k >= 3) << k;
    EXPECT_EQ(slot(k).targetCode, static_cast<u16>(slot(target).x) < static_cast<u16>(slot(k).x))
        << k;
  }
  const u32 arrows = word(kit::kDirectionArrows);
  EXPECT_EQ(bytes(arrows, 236), Bytes(236, 0));
  EXPECT_EQ(tag_of(arrows), 2u);
}

TEST_F(BattleSetup, AnEmptyPartySlotGetsNoLayoutsSealsOrTarget) {
  kit::SetupBattle b = sample_battle();
  b.data.party[2] = 255;
  b.formation.flags = kit::kSealEight;
  boot_battle(b);
  through_phase_2();
  const kit::TurnState t = turn_state();
  EXPECT_EQ(Bytes(t.slots[2].layouts, t.slots[2].layouts + 16), Bytes(16, 255));
  for (u32 j = 0; j < 16; ++j) EXPECT_EQ(t.slots[2].commandMasks[j], 0) << j;
  EXPECT_EQ(t.slots[2].targetSlot, 255);
  EXPECT_EQ(slot(2).targetCode, 0);
  EXPECT_EQ(read<kit::SlotFlags>(kit::kSlotFlags + 16).unk2[2], 0);
  // Command 8 sealed by the formation; command 7 by the missing gear of member 0 only.
  EXPECT_EQ(t.slots[0].commandMasks[8], 0x100);
  EXPECT_EQ(t.slots[0].commandMasks[7], 0x80);
  EXPECT_EQ(t.slots[1].commandMasks[7], 0);
}

}  // namespace
}  // namespace battle_setup_test

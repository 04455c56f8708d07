// The set-up phases on the kit's sample battle, through the real CD drive and GPU device: phase
// 0's roster, records, tables and reads; phases outside 0 to 3; phase 1's slots, groups, places
// and enemy blocks; phase 2's lists, turn order, seals and targets; phase 3's panel; and the
// loading transitions' order, one step per frame without a pending read.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <set>
#include <sstream>

#include "battle/global_addresses.h"
#include "battle_setup_fixture.h"
#include "qel_testkit/battle/hud.h"
#include "qel_testkit/battle/state_dump.h"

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
  const std::pair<u32, u32> kept[] = {
      {kit::kGlyphTable, 0}, {kit::kItemNameTable, 15}, {kit::kMessageTable, 37}};
  for (const auto& [pointer, index] : kept) {
    const Bytes& expected = (*entries)[index];
    EXPECT_EQ(bytes(word(pointer), expected.size()), expected) << index;
    EXPECT_FALSE(block_free(word(pointer))) << index;
  }
  // The image list in video memory at its place.
  const auto vram = gpu().vram();
  EXPECT_EQ(vram[400 * 1024 + 960], 0x7C1F);
  EXPECT_EQ(vram[401 * 1024 + 963], 0x7000);
  // The portraits: every cell of the kit's sheet names palette place (32, 490), so the last
  // member's (character 4) is the one left there.
  const std::vector<u16> palette = kit::portrait_palette(4);
  for (u32 i = 0; i < palette.size(); ++i) EXPECT_EQ(vram[490 * 1024 + 32 + i], palette[i]) << i;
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

// Each slot's status-panel glyph places lie in its own 96-pixel column from the layout's origin:
// the hit points from 8, the separator, the maximum, the gear's digits from 8 again.
TEST_F(BattleSetup, PhaseZeroPlacesEachSlotsPanelGlyphsInItsOwnColumn) {
  constexpr u32 kGlyphXPointer = game_globals::battle_panel_glyph_x_table, kPlacesPerSlot = 24;
  struct Case {
    u32 slot, place;
    s16 x;
  };
  const Case cases[] = {
      {0, 0, 8},        {0, 3, 26},      {0, 6, 44},        {0, 7, 8},       {0, 11, 32},
      {1, 0, 96 + 8},   {1, 3, 96 + 26}, {1, 7, 96 + 8},    {2, 0, 192 + 8}, {2, 2, 192 + 20},
      {2, 6, 192 + 44}, {2, 7, 192 + 8}, {2, 11, 192 + 32}, {1, 12, 0},      {2, 23, 0},
  };
  boot_battle(sample_battle());
  phase(0);
  const u32 table = word(kGlyphXPointer);
  ASSERT_NE(table, 0u);
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<s16>(half(table + 2 * (kPlacesPerSlot * c.slot + c.place))), c.x)
        << "slot " << c.slot << " place " << c.place;
  }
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
  // What an earlier battle left: reactions armed, old reaction scripts, AI scratch values.
  put(kit::kEnemyReactions, Bytes(32, 0xFF));
  for (u32 j = 0; j < 8; ++j) {
    set(kit::kEnemyAiBlocks + 64 * j + 8, 0x80123450 + j);
    put(kit::kEnemyAiBlocks + 64 * j + 16, Bytes(48, 0x77));
  }
  phase(1);
  const u32 scene = word(kit::kSceneFilePointer);
  // Party: 1 and 4 on foot in groups 1 and 2, 2 in its gear (group 1, its slot).
  struct Expected {
    u8 field2, group, member, gear;
    s16 x, z;
  };
  const Expected expected[] = {
      {1, 1, 0, 0, -110, 1}, {2, 1, 0, 1, -501, 7}, {4, 2, 0, 0, -120, 2}, {0, 1, 0, 0, 110, -1},
      {1, 1, 1, 0, 111, -1}, {1, 2, 0, 0, 120, -2}, {2, 2, 1, 0, 121, -2}, {3, 0, 0, 0x80, 500, -7},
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
  EXPECT_EQ(word(game_globals::battle_formation), scene);  // battle_formation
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
    if (e != 1) {
      EXPECT_EQ(byte(a.reaction), 0xB0 + e) << j;
    }
    EXPECT_EQ(reaction.unk1[0], e == 2 ? 1 : 0) << j;
    EXPECT_EQ(reaction.unk3, 0) << j;
    if (e == 1) {
      EXPECT_EQ(a.reaction, 0x80123450 + j) << j;
    }  // no reaction script: kept
    EXPECT_EQ(bytes(kit::kEnemyAiBlocks + 64 * j + 16, 48), Bytes(48, 0)) << j;
    if (e == 2) {
      EXPECT_EQ(a.turnScript, h + half(h + 6)) << j;
    }
  }
  // An empty position: a cleared record, disarmed, its AI block as it was.
  const kit::Combatant empty = record(9);
  const kit::Combatant zero{};
  EXPECT_EQ(std::memcmp(&empty, &zero, sizeof zero), 0);
  const auto disarmed = read<kit::EnemyReaction>(kit::kEnemyReactions + 4 * 6);
  EXPECT_EQ(disarmed.armed, 0);
  EXPECT_EQ(disarmed.unk1[0], 0);
  EXPECT_EQ(disarmed.unk1[1], 0xFF);
  EXPECT_EQ(disarmed.unk3, 0);
  EXPECT_EQ(bytes(kit::kEnemyAiBlocks + 64 * 6 + 16, 48), Bytes(48, 0x77));
}

// The formation's second enemy names a number the four-enemy file has no record for: past the
// offset table, past the records, and one past the last; or the number one past the offset
// table in a file long enough to hold its record. That position is empty, with a line in the
// debug log; the others fight on as they were.
TEST_F(BattleSetup, AnEnemyNumberPastTheEnemyFileLeavesItsPositionEmpty) {
  struct Case {
    u8 number;
    bool long_file;  // the unused last enemy's data as long as 25 records
  };
  for (const Case c : {Case{126, false}, Case{24, false}, Case{24, true}, Case{4, false}}) {
    SCOPED_TRACE(testing::Message() << int(c.number) << (c.long_file ? " in a long file" : ""));
    kit::SetupBattle b = sample_battle();
    b.formation.enemyIds[1] = c.number;
    if (c.long_file) b.enemies.back().ai.data.resize(25 * sizeof(kit::Combatant));
    boot_battle(b);
    phase(0);
    command(entry(kSyncReads));
    command(entry(kLoadStage));
    const std::size_t lines = runtime().services().debug_log.size();
    phase(1);
    EXPECT_EQ(runtime().services().debug_log.size(), lines + 1);
    EXPECT_EQ(slot(4).field2, 127);
    EXPECT_EQ(queue().present[4], 0);
    const kit::Combatant zero{};
    const kit::Combatant refused = record(4);
    EXPECT_EQ(std::memcmp(&refused, &zero, sizeof zero), 0);
    EXPECT_EQ(read<kit::EnemyReaction>(kit::kEnemyReactions + 4).armed, 0);
    EXPECT_EQ(bytes(kit::kEnemyNameIndices, 3), (Bytes{1, 128, 2}));
    EXPECT_EQ(group(9).count, 1) << "the empty position is no member";
    for (const auto& [k, number] : {std::pair{3u, 0u}, std::pair{5u, 1u}, std::pair{6u, 2u}}) {
      EXPECT_EQ(slot(k).field2, number) << k;
      EXPECT_EQ(queue().present[k], 1) << k;
      const kit::Combatant r = record(k);
      EXPECT_EQ(std::memcmp(&r, &b.enemies[number].record, sizeof r), 0) << k;
    }
  }
}

// The file itself names what lies past its end: enemy 2's AI header, one of the scripts its
// header names, or a header that begins 12 bytes before the block's end, its last two offsets
// past it (the block is made 8 bytes shorter for the phase, so that what lies past it is the
// test's own: two offsets of none, which a header read on past the block would take). Its one
// position (slot 6) is empty, with a line in the debug log; the formation's others fight on as
// they were.
TEST_F(BattleSetup, AnEnemyWhoseAiLiesPastTheEnemyFileLeavesItsPositionEmpty) {
  constexpr u32 kEnemy = 2, kSlot = 6, kRunsPast = 4;
  constexpr u16 kFar = 0xFFFE, kNone = 0xFFFF;
  struct Case {
    const char* name;
    int field;  // -1: the header's offset in the table; 0 to 3: the header's offset k
  };
  const Case cases[] = {{"the AI header", -1},  {"the main script", 0},
                        {"the data", 1},        {"the reaction rules", 2},
                        {"the turn script", 3}, {"an AI header running past the block", kRunsPast}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::SetupBattle b = sample_battle();
    boot_battle(b);
    phase(0);
    command(entry(kSyncReads));
    command(entry(kLoadStage));
    const u32 file = word(kit::kEnemyDataFile);
    const u32 next = word(file - 8);
    if (c.field == kRunsPast) {
      const u32 shorter = command(entry(kBlockSize), {file}) - 8, header = shorter - 4;
      ASSERT_TRUE(memory().write_u32(file - 8, file + shorter + 8));
      ASSERT_TRUE(memory().write_u16(file + 2 * kEnemy, static_cast<u16>(header)));
      for (u32 k = 0; k < 4; ++k) {
        ASSERT_TRUE(memory().write_u16(file + header + 2 * k, k < 2 ? 0 : kNone));
      }
    } else {
      const u32 header = file + (word(file + 2 * kEnemy) & 0xFFFF);
      const u32 at = c.field < 0 ? file + 2 * kEnemy : header + 2 * static_cast<u32>(c.field);
      ASSERT_TRUE(memory().write_u16(at, kFar));
    }
    const std::size_t lines = runtime().services().debug_log.size();
    phase(1);
    ASSERT_TRUE(memory().write_u32(file - 8, next));
    EXPECT_EQ(runtime().services().debug_log.size(), lines + 1);
    EXPECT_EQ(slot(kSlot).field2, 127);
    EXPECT_EQ(queue().present[kSlot], 0);
    EXPECT_EQ(read<kit::EnemyReaction>(kit::kEnemyReactions + 4 * (kSlot - 3)).armed, 0);
    for (const auto& [k, number] : {std::pair{3u, 0u}, std::pair{4u, 1u}, std::pair{5u, 1u}}) {
      EXPECT_EQ(slot(k).field2, number) << k;
      EXPECT_EQ(queue().present[k], 1) << k;
      const kit::Combatant r = record(k);
      EXPECT_EQ(std::memcmp(&r, &b.enemies[number].record, sizeof r), 0) << k;
    }
  }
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

// The formation's group bytes allow 127; such a group counts in its own bank's entries.
TEST_F(BattleSetup, AGroupNumberAboveSevenStaysInItsBank) {
  kit::SetupBattle b = sample_battle();
  b.formation.enemyGroups[2] = 9;     // on foot: entry 8 + 1, beside two of group 1
  b.formation.enemyGroups[4] = 0x7F;  // the gear enemy: entry 24 + 7
  boot_battle(b);
  phase(0);
  command(entry(kSyncReads));
  command(entry(kLoadStage));
  phase(1);
  EXPECT_EQ(group(9).count, 3);
  EXPECT_EQ(group(10).count, 1);
  EXPECT_EQ(slot(5).member, 2);
  EXPECT_EQ(group(31).count, 1);
  u32 party = 0;
  for (u32 g = 0; g < 8; ++g) party += group(g).count + group(16 + g).count;
  EXPECT_EQ(party, 3u);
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
    EXPECT_EQ(Bytes(e.layouts, e.layouts + 8),
              Bytes(b.tables.layouts[characters[s]].begin(), b.tables.layouts[characters[s]].end()))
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

namespace battle_setup_test {
namespace {

u16 clut(int x, int y) { return static_cast<u16>(y << 6 | ((x >> 4) & 0x3F)); }
u16 tpage(int mode, int abr, int x, int y) {
  return static_cast<u16>((mode & 3) << 7 | (abr & 3) << 5 | (y & 0x100) >> 4 | (x & 0x3FF) >> 6 |
                          (y & 0x200) << 2);
}

class BattleSetupPanel : public BattleSetup {
 protected:
  u32 g(u32 offset) { return word(kGraphicsPointer) + offset; }
  u8 ui(u32 offset) { return byte(word(kUiPointer) + offset); }
  std::int32_t sheet(u32 k) { return static_cast<std::int32_t>(word(g(41524 + 4 * k))); }
  // A glyph cell's quad for a buffer is set when its code byte is.
  bool quad_set(u32 cell, u32 buffer) { return byte(cell + 40 * buffer + 7) != 0; }
  s16 quad_x(u32 cell, u32 buffer) { return static_cast<s16>(half(cell + 40 * buffer + 8)); }
  s16 quad_y(u32 cell, u32 buffer) { return static_cast<s16>(half(cell + 40 * buffer + 10)); }
};

TEST_F(BattleSetupPanel, PhaseThreeBuildsThePanelsStaticPrimitives) {
  const kit::SetupBattle b = sample_battle();
  boot_battle(b);
  through_phase_2();
  phase(3);
  const u32 buffer = word(kit::area_field(offsetof(kit::BattleArea, buffer))) & 1;
  for (u32 m = 0; m < 3; ++m) EXPECT_EQ(ui(124 + m), 1) << m;
  // Glyph 92's texture values and the four palettes in the order y - 1, y, y - 3, y - 2.
  EXPECT_EQ(sheet(2), 32);
  EXPECT_EQ(sheet(3), 490);
  const u16 cluts[4] = {clut(32, 489), clut(32, 490), clut(32, 487), clut(32, 488)};
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(half(g(41644 + 2 * k)), cluts[k]) << k;
  const u16 page = tpage(sheet(1), 0, sheet(4), sheet(5));
  for (u32 k = 0; k < 8; ++k) {
    const u32 q = g(1440 + 52 * k);
    EXPECT_EQ(byte(q + 3), 12) << k;
    EXPECT_EQ(byte(q + 7), 0x3C) << k;
    EXPECT_EQ(bytes(q + 4, 3), Bytes(3, 128)) << k;
    EXPECT_EQ(bytes(q + 16, 3), Bytes(3, 128)) << k;
    EXPECT_EQ(bytes(q + 28, 3), Bytes(3, 0)) << k;
    EXPECT_EQ(bytes(q + 40, 3), Bytes(3, 0)) << k;
    EXPECT_EQ(half(q + 26), page) << k;
  }
  for (u32 k = 0; k < 6; ++k) {
    const u32 f = g(1856 + 36 * k);
    EXPECT_EQ(byte(f + 7), 0x38) << k;
    EXPECT_EQ(bytes(f + 4, 3), Bytes(3, 0)) << k;
    EXPECT_EQ(bytes(f + 20, 3), Bytes(3, 79)) << k;
    EXPECT_EQ(bytes(f + 28, 3), Bytes(3, 79)) << k;
  }
  for (u32 k = 0; k < 12; ++k) {
    EXPECT_EQ(byte(g(2312 + 16 * k) + 7), 0x40) << k;
    EXPECT_EQ(bytes(g(2312 + 16 * k) + 4, 3), Bytes(3, 255)) << k;
  }
  // Each member's cells at its column: x = panel_x[2 x 3 + m] + 96 m.
  for (u32 m = 0; m < 3; ++m) {
    SCOPED_TRACE(m);
    const int x = b.tables.panel_x[6 + m] + 96 * static_cast<int>(m);
    EXPECT_EQ(ui(120 + m), 2);
    const u32 cells = g(480 * m);
    for (u32 c = 0; c < 2; ++c) {
      EXPECT_TRUE(quad_set(cells + 80 * c, buffer)) << c;
      EXPECT_FALSE(quad_set(cells + 80 * c, buffer ^ 1)) << c;
      EXPECT_EQ(quad_x(cells + 80 * c, buffer), x + 68) << c;
      EXPECT_EQ(quad_y(cells + 80 * c, buffer), 36) << c;
    }
    EXPECT_EQ(byte(cells + 7) & 2, 0);                     // glyph 82 as it is
    EXPECT_EQ(byte(cells + 80 + 40 * buffer + 7) & 2, 2);  // glyph 83 subtracted at half
    EXPECT_EQ(bytes(cells + 80 + 40 * buffer + 4, 3), Bytes(3, 64));
    const u32 portrait = g(2072 + 80 * m);
    EXPECT_TRUE(quad_set(portrait, buffer));
    EXPECT_EQ(quad_x(portrait, buffer), x + 28);
    EXPECT_EQ(quad_y(portrait, buffer), 20);
    const u32 panel = g(33628 + 484 * m);
    EXPECT_EQ(byte(panel + 482), 1);
    EXPECT_EQ(byte(panel + 483), 1);
    EXPECT_EQ(byte(panel + 480), buffer);
    EXPECT_EQ(quad_x(panel, buffer), x + 56);
    EXPECT_EQ(quad_x(panel + 160, buffer), x + 60);
    EXPECT_EQ(quad_y(panel + 160, buffer), 39);
  }
  EXPECT_EQ(ui(162), buffer);
  EXPECT_EQ(ui(131), buffer);
  const u16 dark_page = tpage(0, 2, sheet(4), sheet(5));
  for (u32 k = 0; k < 2; ++k) {
    const u32 q = g(25544 + 24 * k);
    EXPECT_EQ(byte(q + 7), 0x2A) << k;
    EXPECT_EQ(bytes(q + 4, 3), Bytes(3, 255)) << k;
    const u32 mode = g(25592 + 12 * k);
    EXPECT_EQ(word(mode + 4), 0xE1000000u | (dark_page & 0x9FF)) << k;
    EXPECT_EQ(word(mode + 8), 0xE2000000u) << k;
  }
  EXPECT_EQ(word(g(25616)), 255u);
  EXPECT_EQ(byte(g(25621)), 0);
  EXPECT_EQ(byte(g(25622)), 0);
  std::set<u32> images;
  for (u32 d = 0; d < 10; ++d) {
    const u32 image = word(kit::kDigitTextImages + 4 * d);
    images.insert(image);
    EXPECT_GE(command(entry(kBlockSize), {image}), 182u) << d;
    EXPECT_EQ(tag_of(image), 2u) << d;
  }
  EXPECT_EQ(images.size(), 10u);
}

// A party of one: only member 0's cells, its portrait over fade quads 6 and 7.
TEST_F(BattleSetupPanel, APartyOfOneBuildsOnlyTheFirstMembersCells) {
  kit::SetupBattle b = sample_battle();
  b.data.party[1] = b.data.party[2] = 255;
  boot_battle(b);
  through_phase_2();
  const Bytes fade_5_before = bytes(g(1856 + 36 * 5), 36);
  phase(3);
  const u32 buffer = word(kit::area_field(offsetof(kit::BattleArea, buffer))) & 1;
  EXPECT_EQ(ui(120), 2);
  EXPECT_EQ(ui(121), 0);
  EXPECT_EQ(ui(122), 0);
  const int x = b.tables.panel_x[0];
  EXPECT_EQ(quad_x(g(2072), buffer), x + 28);
  EXPECT_NE(byte(g(1856 + 36 * 6) + 7), 0x38);  // fade quad 6 holds the portrait now
  EXPECT_EQ(byte(g(1856 + 36 * 5) + 7), 0x38);
  EXPECT_NE(bytes(g(1856 + 36 * 5), 36), fade_5_before);
  EXPECT_EQ(bytes(g(2152), 160), Bytes(160, 0));
  EXPECT_EQ(bytes(g(480), 960), Bytes(960, 0));
  EXPECT_EQ(bytes(g(33628 + 484), 484 - 4), Bytes(480, 0));
}

// A hostile glyph sheet: a glyph with more parts than its region has cells is not built (the
// panel glyph and its shadow share six cells, a portrait has one, the number glyphs two and
// four); one that fits exactly is; nothing past a region is written.
struct SheetCase {
  const char* name;
  s16 panel, shadow, portrait, glyph144, glyph145;
  u8 cells, count144, count145;
  bool portrait_built;
};
TEST_F(BattleSetupPanel, AGlyphWithMorePartsThanItsRoomIsNotBuilt) {
  const SheetCase cases[] = {
      {"a panel glyph past the six cells", 7, 1, 1, 2, 4, 1, 2, 4, true},
      {"a shadow past what is left", 4, 3, 2, 3, 5, 4, 0, 0, false},
      {"every glyph exactly its room", 4, 2, 1, 2, 4, 6, 2, 4, true},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    kit::GlyphCells cells;
    const auto parts = [](s16 n) {
      std::vector<kit::GlyphPart> v;
      for (s16 k = 0; k < n; ++k) {
        v.push_back({.u = static_cast<u16>(8 * k),
                     .v = 0,
                     .w = 8,
                     .h = 8,
                     .x = static_cast<s16>(8 * k),
                     .clut_y = 480,
                     .page_x = 768});
      }
      return v;
    };
    cells[82] = parts(c.panel);
    cells[83] = parts(c.shadow);
    cells[92] = parts(1);
    for (u32 m = 0; m < 3; ++m) cells[97 + m] = parts(c.portrait);
    cells[144] = parts(c.glyph144);
    cells[145] = parts(c.glyph145);
    const u32 buffer = panel_with_sheet(cells);
    for (u32 m = 0; m < 3; ++m) {
      SCOPED_TRACE(m);
      EXPECT_EQ(ui(120 + m), c.cells);
      for (u32 k = c.cells; k < 6; ++k)
        EXPECT_EQ(bytes(g(480 * m + 80 * k), 80), Bytes(80, 0)) << k;
      // Member 0's portrait cell not built still holds gauge quad 6.
      if (m == 0 && !c.portrait_built) {
        EXPECT_EQ(byte(g(2072) + 7), 0x38);
      } else {
        EXPECT_EQ(quad_set(g(2072 + 80 * m), buffer), c.portrait_built);
      }
      const u32 panel = g(33628 + 484 * m);
      EXPECT_EQ(byte(panel + 480), buffer);
      EXPECT_EQ(byte(panel + 481), m == 1 ? 2 : 1);
      EXPECT_EQ(byte(panel + 482), c.count144);
      EXPECT_EQ(byte(panel + 483), c.count145);
      for (u32 k = c.count144; k < 2; ++k) EXPECT_FALSE(quad_set(panel + 80 * k, buffer)) << k;
      for (u32 k = c.count145; k < 4; ++k)
        EXPECT_FALSE(quad_set(panel + 160 + 80 * k, buffer)) << k;
    }
    // The regions after the last member's: the shaded quads and the lines stay whole.
    for (u32 k = 0; k < 8; ++k) EXPECT_EQ(byte(g(1440 + 52 * k) + 7), 0x3C) << k;
    for (u32 k = 0; k < 12; ++k) EXPECT_EQ(byte(g(2312 + 16 * k) + 7), 0x40) << k;
    booted.reset();
    disc.reset();
  }
}

// The state against the golden dump, field by field; the golden's digest file holds its SHA-256
// (the two written together with QEL_UPDATE_GOLDEN set, never by hand).
void expect_golden_state(qel_core::memory::GameMemory& memory) {
  const auto state = kit::dump_set_up_state(memory);
  ASSERT_TRUE(state) << state.error();
  const std::string golden = std::string(QEL_BATTLE_SETUP_GOLDEN_DIR) + "/battle_setup_state.json";
  if (std::getenv("QEL_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << *state;
    std::ofstream(golden + ".sha256", std::ios::binary) << kit::digest_of(*state) << "\n";
  }
  std::stringstream text, digest;
  text << std::ifstream(golden, std::ios::binary).rdbuf();
  digest << std::ifstream(golden + ".sha256", std::ios::binary).rdbuf();
  ASSERT_FALSE(text.str().empty()) << golden;
  EXPECT_EQ(digest.str(), kit::digest_of(text.str()) + "\n") << "the golden was edited by hand";
  const auto fields = kit::differing_fields(*state, text.str());
  std::string listed;
  for (std::size_t k = 0; k < fields.size() && k < 20; ++k) listed += fields[k] + " ";
  EXPECT_TRUE(fields.empty()) << fields.size() << " fields differ: " << listed;
}

// The loading transition's order over frames: one step per frame without a pending read, phase
// 0's reads running over the next frames, and the same state as the phases run one by one.
TEST_F(BattleSetup, TheTransitionsOrderGivesTheStateOfThePhasesRunInTurn) {
  const kit::SetupBattle b = described_battle();
  const auto snapshot = [&] {
    Bytes s = bytes(kit::kArea, sizeof(kit::BattleArea));
    for (const auto& [at, n] : std::initializer_list<std::pair<u32, u32>>{
             {kit::kTurnQueue, sizeof(kit::TurnQueue)},
             {word(kTurnStatePointer), sizeof(kit::TurnState)},
             {kit::kEnemyAiBlocks, 8 * 64},
             {word(kGraphicsPointer), 41652},
             {word(kUiPointer), 268}}) {
      const Bytes part = bytes(at, n);
      s.insert(s.end(), part.begin(), part.end());
    }
    return s;
  };
  boot_battle(b);
  command(entry(kRunSetUp), {}, 2000);
  std::vector<u32> at(kSteps);
  for (u32 k = 0; k < kSteps; ++k) at[k] = word(kStepFrames + 4 * k);
  EXPECT_EQ(at[0], 0u);
  EXPECT_GT(at[1], at[0] + 1);  // the enemy files' reads ran over frames of their own
  EXPECT_EQ(at[2], at[1] + 1);
  EXPECT_EQ(at[3], at[2] + 1);
  EXPECT_EQ(at[4], at[3] + 1);
  const Bytes by_transition = snapshot();
  expect_golden_state(memory());
  // The described battle: three members, one in its gear; five enemies, one in its gear.
  EXPECT_EQ(byte(kit::kPartyMemberCount), 3);
  EXPECT_EQ(slot(1).gear, 1);
  EXPECT_EQ(slot(1).x, -501);
  EXPECT_EQ(slot(7).gear, 0x80);
  EXPECT_EQ(slot(7).x, 500);
  EXPECT_EQ(group(9).count, 2);
  EXPECT_EQ(group(10).count, 2);

  booted.reset();
  disc.reset();
  boot_battle(b);
  through_phase_2();
  command(entry(kSyncReads));
  phase(3);
  const Bytes in_turn = snapshot();
  ASSERT_EQ(by_transition.size(), in_turn.size());
  std::size_t first = 0;
  while (first < in_turn.size() && by_transition[first] == in_turn[first]) ++first;
  EXPECT_EQ(first, in_turn.size()) << "the states differ from byte " << first;
}

}  // namespace
}  // namespace battle_setup_test

/*
 * Checks how a JSON battle description becomes the data a battle is set up from. Each test reads a
 * text and looks for its values in the formation, game data, enemies, command tables or growth
 * records. What the text leaves out is compared with the standard data or archive, so a value that
 * spills into a neighbouring entry is caught too. The last test feeds texts that break a bound and
 * expects the error to name the offending key.
 */
#include "qel_testkit/battle/battle_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "qel_testkit/files.h"

namespace qel_testkit::battle {
namespace {

TEST(BattleDescription, TheSampleGivesItsPartyFormationEnemiesAndPlaces) {
  // The sample is read with a limit of 1 MiB, and a failed read ends the test with its error.
  const auto text = read_bounded_text(QEL_SAMPLE_BATTLE, 1u << 20);
  ASSERT_TRUE(text) << text.error();
  const auto b = read_battle_description(*text);
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(b->formation.battle, 5);
  EXPECT_EQ(b->data.party[0], 1);
  EXPECT_EQ(b->data.party[1], 2);
  EXPECT_EQ(b->data.inGear[1], 1);
  EXPECT_EQ(b->data.characters[2].gearId, 5);
  EXPECT_EQ(b->formation.partyGroups[2], 2);
  ASSERT_EQ(b->enemies.size(), 4u);
  // The second enemy has no reaction at all, which is held apart from one that has bytes.
  EXPECT_FALSE(b->enemies[1].ai.reaction);
  EXPECT_EQ(b->enemies[2].ai.turn, Bytes{0xE2});
  EXPECT_EQ(b->enemies[3].record.gear.maxHp, 1003u);
  const u8 ids[8] = {0, 1, 1, 2, 0x83, 127, 127, 127};
  for (u32 p = 0; p < 8; ++p) EXPECT_EQ(b->formation.enemyIds[p], ids[p]) << p;
  EXPECT_EQ(b->formation.enemyFlags[3], 0x81);
  EXPECT_EQ(b->scene.party_gears[1].x, -501);
  EXPECT_EQ(b->scene.enemies_on_foot[2][1].x, 121);
  EXPECT_EQ(b->data.itemIds[1], 49);
  const auto files = b->files();
  ASSERT_TRUE(files) << files.error();
  // The battle is filed under its own number, the 5 checked in the formation above.
  EXPECT_EQ(files->battles.count(5), 1u);
}

// A character's action points are its skills' tier; the standard game data's is kept.
TEST(BattleDescription, ACharactersActionPointsAreItsSkillTier) {
  const auto ap = read_battle_description(R"({"characters": [{"number": 4, "ap": 7}]})");
  ASSERT_TRUE(ap) << ap.error();
  // Skills are indexed by character number, so number 4 lands at index 4 and its neighbour must
  // still match the standard data.
  EXPECT_EQ(ap->data.skills[4].tier, 7);
  EXPECT_EQ(ap->data.skills[3].tier, standard_game_data().skills[3].tier);
}

// A character's own commands replace the standard table's first descriptors, each from zeros;
// the rest stay the standard's.
TEST(BattleDescription, ACharactersCommandsReplaceTheFirstDescriptors) {
  const auto b = read_battle_description(
      R"({"characters": [{"number": 2, "commands": [{"power": 12, "accuracy": 90, "cost": 1},
                                                    {"formula": 4, "weight": -3, "name": 7}]}]})");
  ASSERT_TRUE(b) << b.error();
  const Bytes& table = b->archive.party_commands[2];
  // The archive is held in a local so that the reference into it stays valid to the end of the
  // test.
  const SetupArchive archive = standard_archive();
  const Bytes& standard = archive.party_commands[2];
  // Equal sizes show that the table was overwritten in place, not cut to the two given commands,
  // and keep the std::equal below from running past the standard table.
  ASSERT_EQ(table.size(), standard.size());
  CommandDescriptor d[3];
  // The table is plain bytes, so descriptors are copied out before their fields are read.
  std::memcpy(d, table.data(), sizeof d);
  EXPECT_EQ(d[0].power, 12);
  EXPECT_EQ(d[0].accuracy, 90);
  EXPECT_EQ(d[0].cost, 1);
  EXPECT_EQ(d[0].flagsA, 0);
  EXPECT_EQ(d[0].formula, 0);
  EXPECT_EQ(d[1].formula, 4);
  EXPECT_EQ(d[1].weight, -3);
  EXPECT_EQ(d[1].name, 7);
  EXPECT_EQ(d[1].power, 0);
  // Fields no key names are zero, not the standard descriptor's.
  for (const CommandDescriptor& e : {d[0], d[1]}) {
    EXPECT_EQ(e.elements, 0);
    EXPECT_EQ(e.statusBits, 0);
    EXPECT_EQ(e.hudState, 0);
  }
  // Two commands were given, so from the third descriptor on the bytes must be the standard's.
  EXPECT_TRUE(std::equal(table.begin() + 2 * sizeof(CommandDescriptor), table.end(),
                         standard.begin() + 2 * sizeof(CommandDescriptor)));
  // A character the text does not mention keeps the standard table.
  EXPECT_EQ(b->archive.party_commands[1], standard_archive().party_commands[1]);
}

// The fighters' statistics the formulas read go into the character's record and the enemy's
// pilot; the enemies' commands replace the shared table's entries at their indices; the growth
// records keep their order.
TEST(BattleDescription, StatisticsEnemyCommandsAndGrowthGoWhereTheBattleReadsThem) {
  const auto b = read_battle_description(R"({
      "characters": [{"number": 3, "attack": 31, "defense": 7, "hit_rate": 22, "evasion": 4,
                      "status_words": [256, 0, 0, 8192], "exp_next": 25, "exp_next_b": 40}],
      "enemies": [{"attack": 18, "defense": 9, "hit_rate": 12, "evasion": 3}],
      "enemy_commands": [{"index": 3, "power": 16, "accuracy": 100, "hit_bonus": -5,
                          "defense_kind": 2},
                         {"index": 198, "formula": 4, "amount_kind": 1}],
      "growth": [{"step_a": 90, "targets_a": [40, 30, 20, 10, 5], "targets_b": [9, 8]},
                 {"step_b": 7}]})");
  ASSERT_TRUE(b) << b.error();
  const CharacterRecord& c = b->data.characters[3];
  const CharacterRecord& standard = standard_game_data().characters[3];
  EXPECT_EQ(c.attack, 31);
  EXPECT_EQ(c.defense, 7);
  EXPECT_EQ(c.hitRate, 22);
  EXPECT_EQ(c.evasionRate, 4);
  EXPECT_EQ(c.statusWords[0], 256);
  EXPECT_EQ(c.statusWords[3], 8192);
  // The text gives four status words, so the fifth is the first that must keep the standard value.
  // Given fields overlay the character's record instead of starting it from zeros, unlike
  // commands.
  EXPECT_EQ(c.statusWords[4], standard.statusWords[4]);
  EXPECT_EQ(c.expNextA, 25u);
  EXPECT_EQ(c.expNextB, 40u);
  EXPECT_EQ(b->data.characters[2].attack, standard_game_data().characters[2].attack);
  ASSERT_EQ(b->enemies.size(), 1u);
  const CharacterRecord& e = b->enemies[0].record.pilot;
  EXPECT_EQ(e.attack, 18);
  EXPECT_EQ(e.defense, 9);
  EXPECT_EQ(e.hitRate, 12);
  EXPECT_EQ(e.evasionRate, 3);

  const Bytes& table = b->archive.enemy_commands;
  const SetupArchive standard_table = standard_archive();
  const Bytes& kept = standard_table.enemy_commands;
  ASSERT_EQ(table.size(), kept.size());
  constexpr std::size_t kOne = sizeof(CommandDescriptor);
  CommandDescriptor third, last;
  // An entry's byte offset is its index times the descriptor size. Index 198 is the last one
  // accepted; the bounds test below shows 199 refused.
  std::memcpy(&third, table.data() + 3 * kOne, kOne);
  std::memcpy(&last, table.data() + 198 * kOne, kOne);
  EXPECT_EQ(third.power, 16);
  EXPECT_EQ(third.accuracy, 100);
  EXPECT_EQ(third.hitBonus, -5);
  EXPECT_EQ(third.defenseKind, 2);
  // A replaced entry starts from zeros here as well, so keys left out read 0.
  EXPECT_EQ(third.formula, 0);
  EXPECT_EQ(third.flagsA, 0);
  EXPECT_EQ(last.formula, 4);
  EXPECT_EQ(last.amountKind, 1);
  // Every other entry is the standard table's.
  for (std::size_t k = 0; k < table.size() / kOne; ++k) {
    if (k == 3 || k == 198) continue;
    EXPECT_TRUE(std::equal(table.begin() + k * kOne, table.begin() + (k + 1) * kOne,
                           kept.begin() + k * kOne))
        << k;
  }

  // The second record names only step_b, so its step_a must be 0 and not carried over from the
  // first.
  ASSERT_EQ(b->growth.size(), 2u);
  EXPECT_EQ(b->growth[0].step_a, 90u);
  EXPECT_EQ(b->growth[0].targets_a, (std::array<u8, 5>{40, 30, 20, 10, 5}));
  EXPECT_EQ(b->growth[0].targets_b, (std::array<u8, 2>{9, 8}));
  EXPECT_EQ(b->growth[1].step_a, 0u);
  EXPECT_EQ(b->growth[1].step_b, 7u);
  EXPECT_TRUE(read_battle_description("{}")->growth.empty());
}

TEST(BattleDescription, ADescriptionBreakingABoundIsRefusedByName) {
  struct Case {
    const char* text;
    const char* named;
  };
  // Many cases sit just past a bound: ap 8 where 7 is accepted above, command index 199 after 198,
  // six targets where a record holds five. The formation case fails because enemy 0 is used while
  // no enemies are given. "ABC" has an odd number of hex digits, and "zz" has none.
  const Case cases[] = {
      {"[]", "JSON object"},
      {R"({"battle": 256})", "\"battle\""},
      {R"({"party": [{}, {}, {}, {}]})", "\"party\""},
      {R"({"party": [{"group": 8}]})", "\"group\""},
      {R"({"characters": [{"number": 11}]})", "\"number\""},
      {R"({"characters": [{"number": 1, "ap": 8}]})", "\"ap\""},
      {R"({"formation": [{"enemy": 0}]})", "not described"},
      {R"({"enemies": [{"script": "ABC"}]})", "\"script\""},
      {R"({"enemies": [{"script": "zz"}]})", "\"script\""},
      {R"({"enemy_set": [{"image_ref": 8}]})", "\"image_ref\""},
      {R"({"stage": {"places": [{"member": 4}]}})", "\"member\""},
      {R"({"party": [{"in_gear": 1}]})", "\"in_gear\""},
      {R"({"enemy_commands": [{"index": 199}]})", "\"index\""},
      {R"({"enemies": [{"attack": 256}]})", "\"attack\""},
      {R"({"characters": [{"status_words": [0,0,0,0,0,0,0,0,0,0,0,0]}]})", "\"status_words\""},
      {R"({"characters": [{"status_words": [65536]}]})", "\"status_words\""},
      {R"({"characters": [{"exp_next": 10000000}]})", "\"exp_next\""},
      {R"({"growth": [{"targets_a": [1, 2, 3, 4, 5, 6]}]})", "\"targets_a\""},
  };
  for (const Case& c : cases) {
    const auto b = read_battle_description(c.text);
    ASSERT_FALSE(b) << c.text;
    // Only the key or a short phrase is looked for, so the rest of the message may change freely.
    EXPECT_NE(b.error().find(c.named), std::string::npos) << c.text << ": " << b.error();
  }
  // Lists are refused by length too. The inner loop runs up to and including the limit, so it
  // writes one element too many: 25 enemies for a limit of 24.
  for (const auto& [key, limit] :
       {std::pair<std::string, int>{"enemies", 24}, {"growth", 32}, {"enemy_commands", 199}}) {
    std::string many = "{\"" + key + "\": [";
    // The comma goes before every element but the first, which keeps the text valid JSON, so the
    // refusal comes from the count and not from parsing.
    for (int k = 0; k <= limit; ++k) many += k ? ",{}" : "{}";
    many += "]}";
    const auto refused = read_battle_description(many);
    ASSERT_FALSE(refused) << key;
    EXPECT_NE(refused.error().find("\"" + key + "\""), std::string::npos) << refused.error();
  }
}

}  // namespace
}  // namespace qel_testkit::battle

#include "qel_testkit/battle/battle_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "qel_testkit/files.h"

namespace qel_testkit::battle {
namespace {

TEST(BattleDescription, TheSampleGivesItsPartyFormationEnemiesAndPlaces) {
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
  EXPECT_EQ(files->battles.count(5), 1u);
}

// A character's action points are its skills' tier; the standard game data's is kept.
TEST(BattleDescription, ACharactersActionPointsAreItsSkillTier) {
  const auto ap = read_battle_description(R"({"characters": [{"number": 4, "ap": 7}]})");
  ASSERT_TRUE(ap) << ap.error();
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
  const Bytes& standard = standard_archive().party_commands[2];
  ASSERT_EQ(table.size(), standard.size());
  CommandDescriptor d[3];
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
  EXPECT_TRUE(std::equal(table.begin() + 2 * sizeof(CommandDescriptor), table.end(),
                         standard.begin() + 2 * sizeof(CommandDescriptor)));
  EXPECT_EQ(b->archive.party_commands[1], standard_archive().party_commands[1]);
}

TEST(BattleDescription, ADescriptionBreakingABoundIsRefusedByName) {
  struct Case {
    const char* text;
    const char* named;
  };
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
  };
  for (const Case& c : cases) {
    const auto b = read_battle_description(c.text);
    ASSERT_FALSE(b) << c.text;
    EXPECT_NE(b.error().find(c.named), std::string::npos) << c.text << ": " << b.error();
  }
  std::string many = R"({"enemies": [)";
  for (int k = 0; k < 25; ++k) many += k ? ",{}" : "{}";
  many += "]}";
  EXPECT_FALSE(read_battle_description(many));
}

}  // namespace
}  // namespace qel_testkit::battle

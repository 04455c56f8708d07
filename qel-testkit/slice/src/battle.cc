#include "battle.h"

#include "qel_testkit/battle/battle_description.h"
#include "qel_testkit/battle/battle_disc.h"

namespace qel_testkit::slice {
namespace {

namespace bk = qel_testkit::battle;

// The party of three on foot against one wisp, whose script strikes the weakest member (and, in
// the variant that strikes back, answers each strike so too); the wisp falls to the first strike
// of the leader's attack. The battle's camera looks along z, so the members stand apart in x,
// side by side on the screen; places apart only in z would stand them one behind another.
std::string description(const SliceVariant& variant) {
  const std::string script = R"(["pick_party_weakest 4 0", "set_field_half 6 4", "set_field 1 3",
                "set_field 0 1", "always", "end"])";
  const bool back = variant.wisp_strikes_back;
  const std::string answer =
      back ? R"(, "attack": 20, "hit_rate": 10, "reaction": )" + script : std::string();
  const std::string commands = back ? R"(
  "enemy_commands": [{"index": 3, "power": 20, "accuracy": 100}],)"
                                    : "";
  return R"({
  "battle": 0,
  "party": [
    {"character": 0, "group": 0}, {"character": 1, "group": 0}, {"character": 2, "group": 0}
  ],
  "characters": [
    {"number": 0, "ap": 3,
     "commands": [{"power": 12, "accuracy": 100}, {"power": 20, "accuracy": 100},
                  {"power": 30, "accuracy": 100}]},
    {"number": 1, "ap": 3,
     "commands": [{"power": 10, "accuracy": 100}, {"power": 18, "accuracy": 100},
                  {"power": 26, "accuracy": 100}]},
    {"number": 2, "ap": 3,
     "commands": [{"power": 10, "accuracy": 100}, {"power": 18, "accuracy": 100},
                  {"power": 26, "accuracy": 100}]}
  ],
  "enemies": [
    {"name": "Wisp", "max_hp": 40, "speed": 4, "exp": )" +
         std::to_string(kWispExperience) + R"(, "gold": )" + std::to_string(kWispGold) + R"(,
     "script": )" +
         script + answer + R"(}
  ],)" + commands +
         R"(
  "formation": [{"enemy": 0, "group": 0}],
  "enemy_set": [{"data": "01020304"}],
  "stage": {
    "places": [
      {"party": true, "group": 0, "member": 0, "x": -170, "z": 0},
      {"party": true, "group": 0, "member": 1, "x": -95, "z": 0},
      {"party": true, "group": 0, "member": 2, "x": -20, "z": 0},
      {"group": 0, "member": 0, "x": 110, "z": 0}
    ],
    "ambient": [64, 64, 72]
  }
})";
}

}  // namespace

std::expected<bk::SetupBattle, std::string> slice_battle(const SliceVariant& variant) {
  return bk::read_battle_description(description(variant));
}

std::expected<std::vector<std::uint8_t>, std::string> encounter_set(const bk::SetupBattle& battle) {
  return bk::encounter_set(battle.formation, 0);
}

std::expected<void, std::string> add_battle(disc::TessaluneDisc& disc, bk::SetupBattle& battle) {
  auto whole = bk::kit_battle_disc(battle);
  if (!whole) return std::unexpected(whole.error());
  return bk::add_battle(disc, *whole, kBattleOverlayFile);
}

}  // namespace qel_testkit::slice

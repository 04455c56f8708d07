/*
 * Joins a battle setup to a field map: field_battle() makes the encounter set and battle disc, and
 * field_battle_disc() puts them on a field disc. The first step that fails ends the work with its
 * own error.
 */
#include "qel_testkit/battle/field_battle.h"

#include <utility>

namespace qel_testkit::battle {

std::expected<FieldBattle, std::string> field_battle(SetupBattle& battle, u32 slot) {
  auto set = encounter_set(battle.formation, slot);
  if (!set) return std::unexpected(set.error());
  auto disc = kit_battle_disc(battle);
  if (!disc) return std::unexpected(disc.error());
  return FieldBattle{std::move(*set), std::move(*disc)};
}

std::expected<disc::TessaluneDisc, std::string> field_battle_disc(field::MapDescription map,
                                                                  SetupBattle& battle, u32 slot,
                                                                  u32 overlay_file) {
  auto fight = field_battle(battle, slot);
  if (!fight) return std::unexpected(fight.error());
  // Must come before field_disc(), which builds the disc from the map. The map was taken by value,
  // so the caller's stays unchanged.
  fight->describe(map);
  auto disc = field::field_disc(map, disc::TessaluneDisc::Tables::kInExecutable);
  if (!disc) return std::unexpected(disc.error());
  if (auto added = fight->add(*disc, overlay_file); !added) return std::unexpected(added.error());
  return disc;
}

}  // namespace qel_testkit::battle

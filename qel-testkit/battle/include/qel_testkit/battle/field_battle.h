#pragma once

// A battle the field starts: the kit formation as a slot of a field map's encounter set, and the
// battle's disc beside the map's directory, so that the map's encounter enters mode 2.

#include <expected>
#include <string>

#include "qel_testkit/battle/battle_disc.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/field/map_description.h"

namespace qel_testkit::battle {

struct FieldBattle {
  Bytes encounter_set;  // the formation in its slot, the other slots empty
  BattleDisc disc;

  // The map's encounter set becomes the battle's (the map's own is replaced).
  void describe(field::MapDescription& map) const { map.contents.encounter_set = encounter_set; }
  // The battle beside the modes already on `target`, its overlay as resident file `overlay_file`.
  std::expected<void, std::string> add(disc::TessaluneDisc& target, u32 overlay_file) const {
    return add_battle(target, disc, overlay_file);
  }
};

// The kit battle of `battle` (which keeps the kit's changes, as `kit_battle_disc` makes them)
// with its formation in slot `slot` of the encounter set.
std::expected<FieldBattle, std::string> field_battle(SetupBattle& battle, u32 slot);

// The disc of a field map whose encounter starts the battle: the map's directory 4 as the field
// kit writes it, with the battle's encounter set, the file tables in the executable, and the
// battle with its overlay as resident file `overlay_file`.
std::expected<disc::TessaluneDisc, std::string> field_battle_disc(field::MapDescription map,
                                                                  SetupBattle& battle, u32 slot,
                                                                  u32 overlay_file);

}  // namespace qel_testkit::battle

#pragma once

// The slice's battle: map 2's keeper calls up a wisp once the party has helped the square. The
// battle kit's description of it (the party of three, the wisp with its AI script, the stage),
// its formation as map 2's encounter set, and its files and executable rows on the slice's disc.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "qel_testkit/battle/setup.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/slice/slice_disc.h"

namespace qel_testkit::slice {

std::expected<battle::SetupBattle, std::string> slice_battle(const SliceVariant& variant = {});

// The map's encounter set: the battle's formation as entry 0, the rest nought.
std::expected<std::vector<std::uint8_t>, std::string> encounter_set(
    const battle::SetupBattle& battle);

// The battle's directories, its packed overlay and mode 2's rows on `disc` (refused as the battle
// kit's `add_battle` refuses).
std::expected<void, std::string> add_battle(disc::TessaluneDisc& disc, battle::SetupBattle& battle);

}  // namespace qel_testkit::slice

#pragma once

// A battle's set-up from a small JSON description: the party with its characters and gears, the
// formation, the enemies with their records and AI scripts, the enemy set, the stage's places,
// the inventory and the overlay's tables. What the description leaves out comes from the kit's
// standard set-up archive and values; every count and size is bounded, and a description that
// breaks a bound is refused with a message that names the field.

#include <expected>
#include <string>

#include "qel_testkit/battle/setup.h"

namespace qel_testkit::battle {

// The set-up archive every described battle shares: a glyph sheet with the status panel's
// cells, a one-image list, command tables whose descriptor k of character (or gear) t costs
// t + k and weighs 0, portraits, and the other tables as patterns.
SetupArchive standard_archive();
// The game data a described battle starts from: every character and gear usable, character c
// with 200 + c hit points, 20 ether points, speed 5 + c, level 10 + c and no gear; gear g with
// 5,000 + g hit points and speed 3 + g mod 5.
GameData standard_game_data();

std::expected<SetupBattle, std::string> read_battle_description(const std::string& text);

}  // namespace qel_testkit::battle

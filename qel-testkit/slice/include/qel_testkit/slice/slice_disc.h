#pragma once

// The game's first playable slice on one synthetic disc, all of the project's own making: the
// standard disc with the movie mode and its opening movie, the field mode (its packed overlay
// with the handler tables, the tables the field reads and made-up code at every row the dispatch
// checks, mode 1's table entry and overlay-file entry naming it), the new game's data (map 1,
// the party of three), two field maps with their files, the party's sprites, the music
// directory's wave bank and songs, and the main menu's set. Built from the kits' tables.

#include <cstdint>
#include <expected>
#include <string>

#include "qel_testkit/disc/tessalune_disc.h"

namespace qel_testkit::slice {

inline constexpr std::uint32_t kFieldMode = 1;
inline constexpr std::uint32_t kFirstMap = 1, kSecondMap = 2;
// The field overlay is this file of directory 1, after the movie mode's.
inline constexpr std::uint32_t kFieldOverlayFile = 9;

std::expected<disc::TessaluneDisc, std::string> slice_disc();

}  // namespace qel_testkit::slice

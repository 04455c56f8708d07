#pragma once

// The loading transitions' set-up overlay data, synthetic: the four template triangles (three
// corners each, relative to the triangle's centre) of the burst's 16-pixel cells and the
// shatter's 32-pixel cells, the upper-left triangle of a cell and then the lower-right one, as
// the cell's own corners seen from the centre the transitions place each triangle at; and the
// picture the transitions grab, to stand on screen before them.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"

namespace qel_testkit::battle {

struct Corner {
  std::int16_t x, y, z;
};
using Triangle = std::array<Corner, 3>;
struct TransitionTriangles {
  Triangle burst_upper_left, burst_lower_right, shatter_upper_left, shatter_lower_right;
};

inline constexpr std::uint32_t kBurstUpperLeftTriangle =
    game_globals::battle_setup_burst_upper_left_triangle;
inline constexpr std::uint32_t kBurstVariant = game_globals::battle_setup_burst_variant,
                               kShatterInPlace = game_globals::battle_setup_shatter_in_place;

TransitionTriangles standard_transition_triangles();
// Writes the four as SVECTORs (pad 0) where the set-up overlay keeps them.
std::expected<void, std::string> put_transition_triangles(qel_core::memory::GameMemory& memory,
                                                          const TransitionTriangles& t);

// A 320 x 224 picture of 15-bit pixels without the semi-transparency bit: colour bands that
// change within every 16-pixel cell, so each piece of either transition shows its own texels.
std::vector<std::uint16_t> transition_picture();

}  // namespace qel_testkit::battle

#pragma once

// Fields for the navigation tests: synthetic fields read back through `Field::read`, edits of
// the read layers where a test needs values the game's integers cannot hold, and corridors of
// square cells along x for the slide tests.

#include <functional>
#include <map>
#include <vector>

#include "field_fixture.h"
#include "qel_core/readers/field/graph.h"

namespace qel_core::field::testing {

// The snapshot of a synthetic field.
inline Field snapshot(SyntheticField& built) {
  ModuleMemory m;
  place(m, built);
  return read(m.memory());
}

// The snapshot with its layers changed by `edit` (a new layer list; the read one stays).
inline Field edited(Field field, const std::function<void(std::vector<Layer>&)>& edit) {
  auto layers = *field.layers;
  edit(layers);
  field.layers = std::make_shared<const std::vector<Layer>>(std::move(layers));
  return field;
}

// The first actor of a snapshot.
inline const Actor& first_actor(const Field& field) {
  static const Actor none;
  if (field.actors.empty() || !field.actors[0]) {
    ADD_FAILURE() << "the field has no first actor";
    return none;
  }
  return *field.actors[0];
}

// The side of triangle `from` whose neighbour is `to`.
inline std::uint32_t side_to(const Layer& layer, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t k = 0; k < 3; ++k) {
    if (layer.triangles[from].neighbours[k] == static_cast<std::int32_t>(to)) return k;
  }
  ADD_FAILURE() << "triangle " << from << " has no side to " << to;
  return 0;
}

// A corridor of `cells.size()` square cells of `cell` units along x from x = 0, one row deep
// (z from 0 to `cell`); cell k is triangles 2k and 2k + 1 and its word is cells[k]. Grid point
// column c stands at height heights(c) (0 without a function).
struct Corridor {
  std::vector<std::uint32_t> cells;
  std::int16_t cell = 10;
  std::function<std::int16_t(std::uint32_t column)> heights;
  std::int8_t thickness = 0;
};

inline CellGrid cell_grid(const Corridor& c) {
  CellGrid g{.x0 = 0,
             .z0 = 0,
             .cell = c.cell,
             .columns = static_cast<std::uint32_t>(c.cells.size()),
             .rows = 1,
             .thickness = c.thickness};
  if (c.heights)
    g.height = [h = c.heights](std::uint32_t column, std::uint32_t) { return h(column); };
  for (std::uint32_t k = 0; k < c.cells.size(); ++k) {
    if (c.cells[k] != 0) g.attributes[static_cast<std::uint32_t>(k)] = c.cells[k];
  }
  return g;
}

// Three rows of three 10-unit cells with the actor in the middle of the left column, and walls
// between the left and middle columns in the given rows. Every variant has the same counts,
// addresses and attribute words; only neighbour links differ.
inline Field walled_square(std::initializer_list<std::uint32_t> walled_rows,
                           std::uint32_t layer_flags = 0) {
  SyntheticField built;
  built.grid(0, {.x0 = 0, .z0 = 0, .cell = 10, .columns = 3, .rows = 3});
  for (const std::uint32_t row : walled_rows) {
    // Cell k's second triangle holds its right side, cell k + 1's first its left side.
    const std::uint32_t k = row * 3;
    if (auto parted = built.mesh().wall_between(0, 2 * k + 1, 2 * k + 2); !parted)
      ADD_FAILURE() << parted.error();
  }
  built.drawable({.x = 5, .z = 15, .flags = 0x100, .layer_flags = layer_flags, .radius = 4});
  return snapshot(built);
}

}  // namespace qel_core::field::testing

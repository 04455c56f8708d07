#pragma once

// Fields and cameras for the picking tests: a camera looking straight down from 200 units above
// the ground at y = 0, so that a ground point (x, 0, z) is on screen at (x, z) and a point's depth
// is its y + 200, and hand-made fields of separate triangles.

#include <memory>
#include <vector>

#include "navigation_fixture.h"
#include "qel_core/readers/field/pick.h"

namespace qel_core::field::testing {

inline Camera top_down() {
  return {.rotation = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
          .translation = {-160, -112, 200},
          .projection = 200};
}

// A square of two triangles over x in [x0, x0 + side] and z in [z0, z0 + side] at height y.
inline std::array<std::array<V3, 3>, 2> square(float y, float x0 = 0, float z0 = 0,
                                               float side = 320) {
  const float x1 = x0 + side, z1 = z0 + side;
  return {{{V3{x0, y, z0}, V3{x1, y, z0}, V3{x0, y, z1}},
           {V3{x1, y, z0}, V3{x1, y, z1}, V3{x0, y, z1}}}};
}

// A layer of separate triangles with a RAM address, so that picks keep its grids.
inline Layer layer_from(const std::vector<std::array<V3, 3>>& triangles,
                        std::uint32_t address = 0x80100000) {
  Layer layer = layer_of(triangles);
  layer.address = address;
  return layer;
}

// A field of the given layers seen by the top-down camera, its controlled actor in slot 0.
inline Field hand_field(std::vector<Layer> layers, Actor controlled) {
  Field field;
  field.layers = std::make_shared<const std::vector<Layer>>(std::move(layers));
  field.actors.push_back(controlled);
  field.controlled = 0;
  field.camera = top_down();
  return field;
}

}  // namespace qel_core::field::testing

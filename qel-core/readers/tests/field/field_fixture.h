#pragma once

// Fields for the snapshot's tests: synthetic fields placed in a whole module memory, read back
// through the readers under test.

#include <gtest/gtest.h>

#include <span>

#include "qel_core/readers/field/field.h"
#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"

namespace qel_core::field::testing {

using qel_testkit::field::CellGrid;
using qel_testkit::field::DrawableSpec;
using qel_testkit::field::PlacedField;
using qel_testkit::field::SyntheticField;
using qel_testkit::game_memory::ModuleMemory;

inline constexpr std::uint32_t kFieldAt = qel_testkit::game_memory::kFreeRam;

// The components record's members, at their console addresses.
inline constexpr std::uint32_t kComponents = 0x800AFB0C;
inline constexpr std::uint32_t kAttributePointer = kComponents + 20;
inline constexpr std::uint32_t kDescriptorPointer = kComponents + 4;
inline constexpr std::uint32_t kTrianglePointers = kComponents + 24;
inline constexpr std::uint32_t kVertexPointers = kComponents + 40;
inline constexpr std::uint32_t kTriangleCounts = kComponents + 56;
inline constexpr std::uint32_t kLayerCount = kComponents + 72;

// Two cells of 64 units on layer 0 (triangles 0 to 3), a climb-point word on cell 1, and
// three drawables: an actor, one without an actor, and an actor on layer 2.
inline SyntheticField small_field() {
  SyntheticField field;
  field.grid(
      0,
      {.x0 = -64, .z0 = 0, .cell = 64, .columns = 2, .rows = 1, .y = -8, .attributes = {{1, 0x4}}});
  field.drawable({.x = -32,
                  .y = -8,
                  .z = 20,
                  .flags = 0x100,
                  .layer_flags = 0x10,
                  .radius = 24,
                  .height = 80,
                  .triangles = {0, -1, 5, 7},
                  .heading = 1024,
                  .heading_goal = -2048});
  field.drawable({.x = 40, .has_actor = false});
  field.drawable({.x = 10, .z = 30, .layer = 2});
  field.work.controlled = 0;
  return field;
}

// A layer of separate triangles given by their corners.
inline Layer layer_of(std::span<const std::array<V3, 3>> triangles) {
  Layer layer;
  for (const auto& corners : triangles) {
    Triangle t;
    for (std::uint32_t k = 0; k < 3; ++k) {
      t.vertices[k] = static_cast<std::uint32_t>(layer.vertices.size());
      layer.vertices.push_back(corners[k]);
    }
    layer.triangles.push_back(t);
  }
  return layer;
}

inline Layer layer_of(std::initializer_list<std::array<V3, 3>> triangles) {
  return layer_of(std::span(triangles.begin(), triangles.size()));
}

inline PlacedField place(ModuleMemory& memory, SyntheticField& field) {
  auto placed = field.place(memory.memory(), kFieldAt);
  if (!placed) ADD_FAILURE() << placed.error();
  return placed.value_or(PlacedField{});
}

inline Field read(memory::GameMemory& memory) {
  auto field = Field::read(memory);
  if (!field) ADD_FAILURE() << "the field did not read";
  if (!field) return Field{.layers = std::make_shared<const std::vector<Layer>>()};
  return *field;
}

}  // namespace qel_core::field::testing

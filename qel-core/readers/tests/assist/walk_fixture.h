#pragma once

// The assist tests' fixtures: an open floor, its snapshot, walk intents and started assists,
// and frames in failure messages.

#include <gtest/gtest.h>

#include <ostream>

#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"
#include "walker.h"

namespace qel_core::assist {

// A frame in failure messages: its actions' numbers and its outcome's.
inline void PrintTo(const Frame& frame, std::ostream* out) {
  *out << "{";
  for (const GameAction a : frame.actions) *out << " " << static_cast<int>(a);
  *out << " }";
  if (frame.outcome) *out << " ends " << static_cast<int>(*frame.outcome);
}

}  // namespace qel_core::assist

namespace qel_core::assist::testing {

using qel_testkit::field::DrawableSpec;
using qel_testkit::field::SyntheticField;
using qel_testkit::game_memory::ModuleMemory;

// An open floor of 8 x 8 cells of 64 units round the origin, the player (drawable 0) at `at`.
inline SyntheticField open_floor(DrawableSpec player = {}) {
  SyntheticField built;
  built.grid(0, {.x0 = -256, .z0 = -256, .cell = 64, .columns = 8, .rows = 8});
  built.drawable(player);
  built.work.controlled = 0;
  built.work.map = kMap;
  return built;
}

inline Field snapshot(SyntheticField& built) {
  ModuleMemory m;
  auto placed = built.place(m.memory(), qel_testkit::game_memory::kFreeRam);
  if (!placed) ADD_FAILURE() << placed.error();
  auto field = Field::read(m.memory());
  if (!field) ADD_FAILURE() << "the field did not read";
  return field.value_or(Field{});
}

inline Walk walk_to(const Field& field, float x, float z, std::optional<V3> beyond = {}) {
  const auto triangle = (*field.layers)[0].locate(x, z);
  EXPECT_TRUE(triangle);
  return Walk{.to = {x, 0, z}, .triangle = triangle.value_or(0), .layer = 0, .beyond = beyond};
}

inline Assist started(Intent intent, bool ledge_brake = false) {
  return Assist{.intent = std::move(intent), .map = kMap, .ledge_brake = ledge_brake};
}

}  // namespace qel_core::assist::testing

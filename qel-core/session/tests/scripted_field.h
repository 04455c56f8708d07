#pragma once

// A scripted assist engine and synthetic fields in game memory for the session's assist tests,
// read by the landed walk mesh.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "qel_core/commands/assistance.h"
#include "qel_testkit/field/synthetic_field.h"

namespace qel_core::session_testing {

using action::GameAction;

// Holds the same actions every frame and ends the task at frame `ends_at` (from 1) with the
// outcome. It counts in the task itself, so a replayed task presses as the recorded one did.
struct ScriptedEngine {
  std::vector<GameAction> held;
  std::uint32_t ends_at = std::numeric_limits<std::uint32_t>::max();
  assist::Outcome outcome = assist::Outcome::Arrived;

  assist::Frame operator()(assist::Assist& task, memory::GameMemory&, const context::Context&,
                           const action::Assignment&) const {
    task.frames += 1;
    if (task.frames >= ends_at) return {{}, outcome};
    return {held, std::nullopt};
  }
};

// The top-down view: a ground point (x, 0, z) is on screen at (x, z).
inline qel_testkit::field::CameraSpec top_down_camera() {
  qel_testkit::field::CameraSpec camera;
  camera.scaled_world.m[0][0] = 4096;
  camera.scaled_world.m[1][1] = 0;
  camera.scaled_world.m[1][2] = 4096;
  camera.scaled_world.m[2][2] = 0;
  camera.scaled_world.m[2][1] = 4096;
  camera.scaled_world.t[0] = -160;
  camera.scaled_world.t[1] = -112;
  camera.scaled_world.t[2] = 200;
  camera.projection = 200;
  camera.angle = 0;
  return camera;
}

inline constexpr std::uint32_t kFieldAt = 0x80140000;
inline constexpr std::int32_t kFieldMap = 0x0123;

// `layers` layers of 4 x 4 cells of 64 units from the origin, the player (drawable 0) standing
// at (32, 0, 32) on layer 0, and a second actor at (160, 0, 160).
inline qel_testkit::field::SyntheticField floor_field(std::uint32_t layers = 2) {
  qel_testkit::field::SyntheticField built(layers);
  for (std::uint32_t k = 0; k < layers; k++) {
    built.grid(k, {.x0 = 0, .z0 = 0, .cell = 64, .columns = 4, .rows = 4});
  }
  built.drawable({.x = 32, .z = 32});
  built.drawable({.x = 160, .z = 160});
  built.camera = top_down_camera();
  built.work.controlled = 0;
  built.work.map = kFieldMap;
  return built;
}

inline void place(qel_testkit::field::SyntheticField& built, memory::GameMemory& memory) {
  const auto placed = built.place(memory, kFieldAt);
  ASSERT_TRUE(placed) << placed.error();
}

}  // namespace qel_core::session_testing

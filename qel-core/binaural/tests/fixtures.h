#pragma once

// Synthetic game memories for the presenter's tests: fields built by the test kit's synthetic
// field, the sound driver's records and the scene's sources at their console addresses.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "qel_core/binaural/presenter.h"
#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"
#include "qel_testkit/game_memory/scene_sources.h"
#include "qel_testkit/game_memory/sound_driver.h"

namespace qel_core::binaural::testing {

using qel_testkit::game_memory::kFreeRam;
using qel_testkit::game_memory::ModuleMemory;
using qel_testkit::game_memory::scene_sources::Matrix;
namespace scene_sources = qel_testkit::game_memory::scene_sources;
namespace driver = qel_testkit::game_memory::sound_driver;

inline constexpr std::uint32_t kFieldAt = kFreeRam;
inline constexpr std::uint32_t kEffectsAt = kFreeRam + 0x40000;  // the effect channel record
inline constexpr std::uint32_t kSequencesAt = kFreeRam + 0x50000;
inline constexpr std::uint32_t kSpritesAt = kFreeRam + 0x70000;
// A quarter turn about the vertical axis: what lies ahead (+z) is seen to the right (+x).
inline constexpr Matrix kQuarterTurn{0, 0, 4096, 0, 4096, 0, -4096, 0, 0};

using Position = std::array<std::int32_t, 3>;

// A field of drawables without actors at these positions (whole units), the camera's rotation
// `camera`, the actor `controlled` under the player's control.
inline void put_field(ModuleMemory& memory, std::span<const Position> drawables,
                      std::int32_t controlled, const Matrix& camera = scene_sources::kIdentity) {
  qel_testkit::field::SyntheticField field;
  field.grid(0, {.x0 = 0, .z0 = 0, .cell = 64, .columns = 1, .rows = 1});
  for (const Position& p : drawables) {
    field.drawable({.x = p[0], .y = p[1], .z = p[2], .has_actor = false});
  }
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) field.camera.scaled_world.m[r][c] = camera[3 * r + c];
  }
  field.work.controlled = controlled;
  const auto placed = field.place(memory.memory(), kFieldAt);
  ASSERT_TRUE(placed) << placed.error();
  // No emitter until a test places one.
  for (std::uint32_t k = 0; k < 3; ++k) {
    scene_sources::put_field_emitter(memory, k, 0, scene_sources::kNoSound);
  }
}

inline void put_field(ModuleMemory& memory, std::initializer_list<Position> drawables,
                      std::int32_t controlled, const Matrix& camera = scene_sources::kIdentity) {
  put_field(memory, std::span(drawables.begin(), drawables.size()), controlled, camera);
}

// A sequence record of `channels` channels without data, the only one playing.
inline void put_playing_sequence(ModuleMemory& m, std::uint32_t at, std::size_t channels) {
  driver::SequenceRecord record;
  record.channels.resize(channels);
  driver::put_sequence(m, at, record);
  const std::uint32_t list[] = {at};
  driver::put_playing_sequences(m, list);
}

inline tag::Effect effect_tag(std::uint8_t channel, std::uint32_t id,
                              std::optional<std::uint32_t> emitter = std::nullopt,
                              std::uint32_t source = 0) {
  return {.emitter = emitter, .id = id, .stamp = 7, .source = source, .channel = channel};
}

inline float azimuth_of(const Vec3& d) { return std::atan2(d[0], d[2]) * 57.29578f; }

inline Config enabled() { return Config{.enabled = true}; }

}  // namespace qel_core::binaural::testing

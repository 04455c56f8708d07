// The presenter end to end without the sound device: a synthetic field, the sound driver's
// records and the game's effect report lead a keyed voice to a renderer source heard from the
// emitter's side, and the camera turns it.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "fixtures.h"

namespace qel_core::binaural {
namespace end_to_end_test {
namespace {

using namespace testing;
using qel_binaural::render::SourceStatus;

constexpr std::uint32_t kFieldCamera = 0x800AFA64;  // `scaled_world` of `field_view`
constexpr std::size_t kVoice = 5;
constexpr std::uint8_t kChannel = 8;  // emitter slot 0's
constexpr std::uint16_t kSound = 0x42;

// Frames of the emitter's voice sounding at a steady level, the others silent.
std::vector<qel_spu::TapFrame> sounding(std::size_t n) {
  std::vector<qel_spu::TapFrame> frames(n);
  for (std::size_t i = 0; i < n; ++i) {
    qel_spu::TapFrame& f = frames[i];
    f.voices[kVoice] = static_cast<std::int16_t>(8000 * std::sin(0.05 * static_cast<double>(i)));
    f.voice_volumes[kVoice] = {0x3FFF, 0x3FFF};
    f.main_volume = {0x3FFF, 0x3FFF};
  }
  return frames;
}

SourceStatus status_of(const Presenter& p) {
  const auto id = p.renderer.requested()[kVoice];
  EXPECT_TRUE(id);
  for (const SourceStatus& s : p.renderer.sources()) {
    if (id && s.id == *id) return s;
  }
  ADD_FAILURE() << "no source for the voice";
  return {};
}

// The angle between two azimuths, in degrees, the short way round.
float apart(float a, float b) { return std::abs(std::remainder(a - b, 360.0f)); }

TEST(PresenterEndToEnd, AnEmitterToTheRightIsHeardThereAndTurnsWithTheCamera) {
  ModuleMemory m;
  put_field(m, {{0, 0, 0}, {100, 0, 0}}, 0);
  scene_sources::put_field_emitter(m, 0, 1, kSound);
  driver::SequenceRecord effects;
  effects.channels.resize(24);
  effects.channels[kChannel] = {.effect = kSound, .stamp = 3};
  driver::put_effect_channels(m, kEffectsAt, effects, 24);
  driver::put_channels_per_effect(m, 2);
  driver::put_voice_owner(m, kVoice, driver::channel_state(kEffectsAt, kChannel));

  Presenter p(enabled());
  p.update_scene(m.memory(), kModeField, false);
  p.effect_started(m.memory(), kChannel, kSound, 0);
  p.key_on(m.memory(), 1u << kVoice);
  ASSERT_TRUE(p.tags[kVoice]);
  EXPECT_EQ(std::get<tag::Effect>(*p.tags[kVoice]).emitter, 1u);

  SourceStatus s = status_of(p);
  ASSERT_TRUE(s.target);
  EXPECT_LT(apart(s.target->azimuth, 90), 1.0f);
  EXPECT_NEAR(s.target->elevation, 0, 1.0f);

  std::deque<std::int16_t> out;
  const auto frames = sounding(100 * 128);
  p.render(frames, out);
  EXPECT_EQ(out.size(), 2 * frames.size());
  s = status_of(p);
  EXPECT_LT(apart(s.azimuth, 90), 1.0f);
  EXPECT_EQ(s.voices, 1u);
  EXPECT_EQ(s.placed, 1.0f);
  EXPECT_TRUE(s.level_db);

  // A quarter turn of the camera: what lies to the right in the world is now behind.
  scene_sources::put_matrix(m, kFieldCamera, kQuarterTurn);
  p.update_scene(m.memory(), kModeField, false);
  s = status_of(p);
  ASSERT_TRUE(s.target);
  EXPECT_LT(apart(s.target->azimuth, 180), 1.0f);
  p.render(frames, out);
  s = status_of(p);
  EXPECT_LT(apart(s.azimuth, 180), 1.0f);
  EXPECT_EQ(s.voices, 1u);

  // Turned the other way, it is ahead.
  scene_sources::put_matrix(m, kFieldCamera, {0, 0, -4096, 0, 4096, 0, 4096, 0, 0});
  p.update_scene(m.memory(), kModeField, false);
  s = status_of(p);
  ASSERT_TRUE(s.target);
  EXPECT_LT(apart(s.target->azimuth, 0), 1.0f);
}

}  // namespace
}  // namespace end_to_end_test
}  // namespace qel_core::binaural

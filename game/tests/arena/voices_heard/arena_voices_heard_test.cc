// The arena's positional voices through the real sound driver into the sound device: the voice
// volume registers the view's update leaves equal those of the driver asked directly for the
// volume and pan the host computes from the point's depth and screen x; the captured sound leans
// to the side the point is on; a tag stop releases the voice to silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "arena/arena.h"
#include "arena/global_addresses.h"
#include "arena_voices_heard_entries.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/effect_bank.h"
#include "tests/sound/sound/sound_heard.h"
#include "tests/sound/sound/sound_tick_entries.h"

namespace arena_voices_heard {
namespace {

namespace kit = qel_testkit::sound;
using kit::operator+;
using sound_heard::Booted;
using u8 = std::uint8_t;
using u32 = std::uint32_t;

constexpr u32 kEffectBank = 0x80140000;
constexpr u32 kVoices = game_globals::arena_sound_voices;
constexpr u32 kReference = 2;  // the driver channel the direct plays use: the second voice's pair
constexpr u32 kSettle = sound_heard::kDriverTicksPerSecond / 10;
constexpr int kQuiet = 40;
constexpr std::uint16_t kSongWaveBank = 3;  // the key of the wave bank the boot loads

// The host's view of the formulas: depth sz and screen x sx of a point straight ahead of an
// unrotated camera at the origin, then volume and pan.
struct Heard {
  int volume, pan;
};
Heard expected(int x, int z) {
  const int sz = z;
  const int sx = kOffsetX + kDistance * x / z;
  const int q = (12288 - sz) * 127;
  const int volume = q < 503808 ? 40 : (q > 1560575 ? 127 : q / 12288);
  const int pan = sx < 1 ? 0 : (sx > 319 ? 127 : sx * 127 / 320);
  return {volume, pan};
}

std::vector<u8> le32(u32 v) {
  return {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16),
          static_cast<u8>(v >> 24)};
}

struct Levels {
  int left = 0, right = 0;
};
Levels levels(const std::vector<std::int16_t>& s) {
  Levels out;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    out.left = std::max(out.left, std::abs(static_cast<int>(s[i])));
    out.right = std::max(out.right, std::abs(static_cast<int>(s[i + 1])));
  }
  return out;
}

class VoicesHeard : public ::testing::Test {
 protected:
  void SetUp() override {
    // Arena effect 1 holds one note on the first channel of its pair.
    kit::Bytes held;
    for (int k = 0; k < 8; ++k) held = held + kit::note(0, 240);
    held.push_back(kit::op::kEnd);
    const auto bank =
        kit::write_effect_bank({.id = kArenaBankId,
                                .wave_bank = kSongWaveBank,
                                .effects = {kit::Effect{}, {.channels = {held, {}}}}});
    ASSERT_TRUE(game.write(kEffectBank, bank.bytes));
    ASSERT_TRUE(game.write(sound_tick_test::kBootEffectBank, le32(kEffectBank)));
    std::vector<u8> view(32, 0);
    for (u32 k : {0u, 8u, 16u}) view[k + 1] = 0x10;  // 4096 on the diagonal
    ASSERT_TRUE(game.write(kView, view));
    const kit::Music silence{.channels = {{}, kit::Bytes{kit::op::kRest, 48, kit::op::kEnd}}};
    auto started = game.start(silence);
    ASSERT_TRUE(started) << started.error();
  }

  // The sound since the last take.
  Levels heard() {
    const Levels out = levels(game.take_capture());
    EXPECT_TRUE(game.restart_capture());
    return out;
  }

  // The sound of the next tenth of a second.
  Levels listen() {
    heard();
    EXPECT_TRUE(game.play_for(kSettle));
    return heard();
  }

  void point(int x, int z) {
    std::vector<u8> p;
    for (int v : {x, 0, z, 0}) {
      const auto w = le32(static_cast<u32>(v));
      p.insert(p.end(), w.begin(), w.end());
    }
    ASSERT_TRUE(game.write(kPoint, p));
  }
  // Runs one step at the next vertical blank, then lets the driver flush it.
  void step(Step s, std::array<int, 3> args = {}) {
    std::vector<u8> a;
    for (int v : args) {
      const auto w = le32(static_cast<u32>(v));
      a.insert(a.end(), w.begin(), w.end());
    }
    const u32 before = game.word(kStepsRun);
    ASSERT_TRUE(game.write(kArgs, a));
    ASSERT_TRUE(game.write(kStep, le32(s)));
    ASSERT_TRUE(game.play_for(kSettle));
    ASSERT_EQ(game.word(kStepsRun), before + 1);
  }
  // The device's voices keyed on and not yet released.
  std::vector<u32> sounding() {
    std::vector<u32> out;
    for (u32 v = 0; v < qel_spu::kVoiceCount; ++v) {
      const auto phase = game.spu().voices[v].phase;
      if (phase != qel_spu::Phase::Off && phase != qel_spu::Phase::Release) out.push_back(v);
    }
    return out;
  }
  // The volume registers of the one voice sounding.
  std::pair<std::uint16_t, std::uint16_t> volume_registers() {
    const std::vector<u32> v = sounding();
    EXPECT_EQ(v.size(), 1u);
    if (v.size() != 1) return {};
    return {game.spu().reg(16 * v[0]), game.spu().reg(16 * v[0] + 2)};
  }
  u8 active(u32 arena_voice) {
    const u32 at =
        kVoices + sizeof(arena::SoundVoice) * arena_voice + offsetof(arena::SoundVoice, active);
    return static_cast<u8>(game.word(at & ~3u) >> (8 * (at & 3)));
  }

  Booted game;
};

TEST_F(VoicesHeard, VolumeRegistersFollowDepthAndScreenXAndTheSoundLeansToThePoint) {
  struct Case {
    int x, z;
  };
  for (const Case c : {Case{0, 9000}, Case{0, 8322}, Case{0, 8321}, Case{0, 4096}, Case{0, 256},
                       Case{-160, 256}, Case{160, 256}, Case{80, 512}, Case{-64, 1024}}) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " z " << c.z);
    const Heard h = expected(c.x, c.z);
    point(c.x, c.z);
    step(kStartAt, {1});
    const auto arena_registers = volume_registers();
    const Levels arena = listen();
    step(kStopTag);
    step(kDirect, {static_cast<int>(kReference), h.volume, h.pan});
    const auto direct_registers = volume_registers();
    step(kDirectStop, {static_cast<int>(kReference)});
    EXPECT_EQ(arena_registers, direct_registers) << "volume " << h.volume << " pan " << h.pan;
    EXPECT_NE(arena_registers.first + arena_registers.second, 0);
    EXPECT_GT(std::max(arena.left, arena.right), 500);
    if (h.pan == 0) {
      EXPECT_LT(arena.right * 4, arena.left);
    }
    if (h.pan == 127) {
      EXPECT_LT(arena.left * 4, arena.right);
    }
    if (h.pan == 63) {
      EXPECT_NEAR(arena.left, arena.right, arena.left / 8 + 8);
    }
  }
}

TEST_F(VoicesHeard, AFollowedPointSteersThePlayingVoiceAndATagStopReleasesIt) {
  const Heard first = expected(-160, 256), moved = expected(320, 512);
  point(-160, 256);
  step(kStartAt, {2});
  point(320, 512);
  step(kUpdate);
  const auto arena_registers = volume_registers();
  const Levels steered = listen();
  EXPECT_LT(steered.left * 4, steered.right);
  EXPECT_EQ(active(0), 1);

  step(kStopTag);
  EXPECT_EQ(active(0), 0);
  EXPECT_TRUE(sounding().empty());
  ASSERT_TRUE(game.play_for(sound_heard::kDriverTicksPerSecond / 2));
  const Levels released = listen();
  EXPECT_LT(std::max(released.left, released.right), kQuiet);

  step(kDirect, {static_cast<int>(kReference), first.volume, first.pan});
  step(kDirectSteer, {static_cast<int>(kReference), moved.volume, moved.pan});
  EXPECT_EQ(arena_registers, volume_registers());
  step(kDirectStop, {static_cast<int>(kReference)});
}

}  // namespace
}  // namespace arena_voices_heard

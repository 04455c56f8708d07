// End to end with the real runtime and sound device: an effect from a synthetic bank plays on
// its pair at the tables' pitch; with reverb on, the energy after the key-off exceeds the dry
// render's, and the work area reads zero once its clearing is done; an error signal sounds the
// error effect exactly once.
#include <gtest/gtest.h>

#include <cmath>

#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/effect_bank.h"
#include "sound/global_addresses.h"
#include "sound_heard.h"
#include "sound_tick_entries.h"
#include "system/global_addresses.h"

namespace sound_heard {
namespace {

namespace kit = qel_testkit::sound;
namespace op = qel_testkit::sound::op;
using kit::Bytes;
using kit::operator+;

constexpr u32 kEffectBank = 0x80140000;
constexpr u32 kBankId = 0x0021;
constexpr u32 kEffect = kBankId << 16 | 0;
constexpr u32 kReverbType = 5;
constexpr u32 kReverbDepth = 0x6000;
constexpr u32 kReverbPresets = game_globals::system_reverb_presets;
constexpr u32 kPresetSize = 68;
constexpr u32 kEffectChannels = game_globals::sound_effect_channels;
constexpr u32 kLastError = game_globals::sound_unread_last_error;
constexpr u32 kDriverFlags = game_globals::sound_driver_flags;
constexpr int kLoud = 2000;

// A silent song: the boot needs music to play. Music carries its reverb, so with reverb on its
// header names the type the boot set.
kit::Music silence(bool reverb) {
  return {.reverb_type = static_cast<std::uint8_t>(reverb ? kReverbType : 0),
          .reverb_depth = static_cast<std::uint8_t>(kReverbDepth >> 8),
          .channels = {{}, Bytes{op::kRest, 48, op::kEnd}}};
}

// One echo: each side writes its input plus half its own past 1,024 samples back, and the first
// comb reads that back out, through all-pass stages that only delay it.
Bytes echo_preset() {
  std::uint16_t r[32] = {};
  r[0] = r[1] = 1;  // all-pass offsets
  r[2] = 0x7FFF;    // IIR
  r[3] = 0x7FFF;    // comb 1
  r[7] = 0x4000;    // wall: the echo's feedback
  r[10] = 0x300;    // same side, left and right
  r[11] = 0x380;
  r[12] = 0x300;  // comb 1 reads it
  r[13] = 0x380;
  r[16] = 0x200;  // the same side's source, 0x100 units earlier
  r[17] = 0x280;
  r[18] = 0x500;  // the other side
  r[19] = 0x580;
  r[24] = 0x400;
  r[25] = 0x480;
  r[26] = 0x700;  // all-pass stages
  r[27] = 0x780;
  r[28] = 0x800;
  r[29] = 0x880;
  r[30] = r[31] = 0x7FFF;  // input volumes
  Bytes out(kPresetSize, 0);
  for (u32 i = 0; i < 32; ++i) {
    out[4 + 2 * i] = static_cast<std::uint8_t>(r[i]);
    out[5 + 2 * i] = static_cast<std::uint8_t>(r[i] >> 8);
  }
  return out;
}

Bytes le32(u32 v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

struct Render {
  std::vector<int> left;
  u32 effect_channels = 0;
  u32 last_error = 0;
  u32 driver_flags = 0;
};

// Boots with the cells set, plays `seconds` and returns the left side.
std::expected<Render, std::string> render(bool effect, bool reverb, u32 error, double seconds,
                                          std::vector<std::uint8_t>* area_after_boot = nullptr) {
  Booted game;
  const auto sizes = kit::reverb_work_area_sizes();
  const u32 area = 0x80000 - sizes[kReverbType];
  if (effect) {
    kit::Effect e{.channels = {Bytes{op::kReverbOn} + kit::note(0, 96) + Bytes{op::kEnd}, {}}};
    const auto bank = kit::write_effect_bank({.id = kBankId, .wave_bank = 3, .effects = {e}});
    if (!game.write(kEffectBank, bank.bytes) ||
        !game.write(sound_tick_test::kBootEffectBank, le32(kEffectBank)) ||
        !game.write(sound_tick_test::kBootEffect, le32(kEffect))) {
      return std::unexpected("the effect did not fit");
    }
  }
  if (reverb) {
    // Garbage where the work area goes, so its clearing shows.
    std::fill(game.sound_ram().begin() + area, game.sound_ram().begin() + 0x80000, 0x5A);
    if (!game.write(kReverbPresets + kPresetSize * kReverbType, echo_preset()) ||
        !game.write(sound_tick_test::kBootReverbType, le32(kReverbType)) ||
        !game.write(sound_tick_test::kBootReverbDepth, le32(kReverbDepth))) {
      return std::unexpected("the reverb did not fit");
    }
  }
  if (error != 0 && !game.write(sound_tick_test::kBootError, le32(error))) {
    return std::unexpected("the error did not fit");
  }
  if (auto started = game.start(silence(reverb)); !started) return std::unexpected(started.error());
  if (area_after_boot) {
    area_after_boot->assign(game.sound_ram().begin() + area, game.sound_ram().begin() + 0x80000);
  }
  if (auto played = game.play_for(static_cast<u32>(seconds * kDriverTicksPerSecond)); !played) {
    return std::unexpected(played.error());
  }
  Render out;
  const std::vector<std::int16_t> samples = game.take_capture();
  for (std::size_t i = 0; i < samples.size(); i += 2) out.left.push_back(samples[i]);
  const u32 seq = game.word(kEffectChannels);
  out.effect_channels = seq;
  out.last_error = game.word(kLastError) & 0xFFFF;
  out.driver_flags = game.word(kDriverFlags) & 0xFFFF;
  return out;
}

std::size_t first_loud(const std::vector<int>& x, std::size_t from = 0) {
  for (std::size_t i = from; i < x.size(); ++i) {
    if (std::abs(x[i]) > kLoud) return i;
  }
  return x.size();
}

// The last loud sample: where the dry note has ended.
std::size_t last_loud(const std::vector<int>& x) {
  for (std::size_t i = x.size(); i-- > 0;) {
    if (std::abs(x[i]) > kLoud) return i;
  }
  return 0;
}

double energy(const std::vector<int>& x, std::size_t from, std::size_t to) {
  double e = 0;
  for (std::size_t i = from; i < std::min(to, x.size()); ++i) e += static_cast<double>(x[i]) * x[i];
  return e;
}

double seconds(std::size_t sample) { return static_cast<double>(sample) / kSampleRate; }

// The number of separate sounds: loud runs more than 50 ms apart.
u32 sounds(const std::vector<int>& x) {
  u32 n = 0;
  std::size_t last = 0;
  bool any = false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::abs(x[i]) <= kLoud) continue;
    if (!any || i - last > kSampleRate / 20) ++n;
    any = true;
    last = i;
  }
  return n;
}

TEST(EffectHeard, AnEffectPlaysAtTheTablesPitch) {
  const auto dry = render(true, false, 0, 2.0);
  ASSERT_TRUE(dry) << dry.error();
  const std::size_t onset = first_loud(dry->left);
  ASSERT_LT(onset, dry->left.size()) << "the effect was not heard";
  const std::size_t end = last_loud(dry->left);
  ASSERT_GT(end, onset + kSampleRate / 10);
  const double f = frequency(dry->left, seconds(onset) + 0.02, seconds(end) - 0.02);
  EXPECT_NEAR(f, sine_frequency(60), 0.005 * sine_frequency(60));
  EXPECT_EQ(sounds(dry->left), 1u);
}

TEST(EffectHeard, WithReverbTheSoundOutlastsTheDryRenderAndTheAreaWasCleared) {
  const auto dry = render(true, false, 0, 2.0);
  ASSERT_TRUE(dry) << dry.error();
  std::vector<std::uint8_t> area;
  const auto wet = render(true, true, 0, 2.0, &area);
  ASSERT_TRUE(wet) << wet.error();
  const std::size_t end = last_loud(dry->left);
  ASSERT_GT(end, 0u);
  const std::size_t tail = kSampleRate / 5;
  const double dry_tail = energy(dry->left, end + kSampleRate / 100, end + tail);
  const double wet_tail = energy(wet->left, end + kSampleRate / 100, end + tail);
  EXPECT_GT(wet_tail, 100 * (dry_tail + 1.0)) << dry_tail << " " << wet_tail;
  EXPECT_TRUE(std::all_of(area.begin(), area.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(EffectHeard, AnErrorSignalPlaysTheErrorEffectOnce) {
  const auto signalled = render(false, false, 30, 3.0);
  ASSERT_TRUE(signalled) << signalled.error();
  EXPECT_EQ(signalled->last_error, 30u);
  EXPECT_NE(signalled->driver_flags & 0x0008, 0u);
  EXPECT_EQ(sounds(signalled->left), 1u);
  const std::size_t onset = first_loud(signalled->left);
  ASSERT_LT(onset, signalled->left.size());
  const double f = frequency(signalled->left, seconds(onset) + 0.02, seconds(onset) + 0.125);
  EXPECT_NEAR(f, sine_frequency(60), 0.005 * sine_frequency(60));
  const auto quiet = render(false, false, 0, 3.0);
  ASSERT_TRUE(quiet) << quiet.error();
  EXPECT_EQ(sounds(quiet->left), 0u);
}

}  // namespace
}  // namespace sound_heard

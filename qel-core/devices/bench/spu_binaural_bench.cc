// The sound device rendering one audio second of 24 looping voices, with binaural presentation
// and without, side by side: twelve stereo effects around the listener in the arena, each
// placed from its sprite.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <vector>

#include "qel_core/devices/spu.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"
#include "qel_testkit/game_memory/scene_sources.h"
#include "qel_testkit/game_memory/sound_driver.h"
#include "qel_testkit/sound/adpcm.h"

namespace {

using qel_core::devices::Interrupt;
using qel_core::devices::spu::Spu;
using qel_testkit::game_memory::kFreeRam;
using qel_testkit::game_memory::ModuleMemory;
namespace scene_sources = qel_testkit::game_memory::scene_sources;
namespace driver = qel_testkit::game_memory::sound_driver;

// The three areas in free RAM must not overlap. The twelve sprites, 0x100 bytes apart, take 0xC00
// bytes from kSpritesAt.
constexpr std::uint32_t kEffectsAt = kFreeRam + 0x40000;
constexpr std::uint32_t kSpritesAt = kFreeRam + 0x70000;
constexpr std::uint32_t kSampleRam = kFreeRam + 0x60000;
constexpr std::uint32_t kSampleAt = 0x1000;
constexpr std::uint32_t kVoices = 24;
constexpr std::uint64_t kSecond = 44100;

// Builds the same memory, voices and effects with or without binaural presentation, so that the
// setting alone accounts for a difference in time. The constructor also renders one second, which
// keeps first-use work out of the timed loops.
class SoundingArena {
 public:
  explicit SoundingArena(bool binaural) {
    spu_.set_output(true);
    // Configured before power-on, whose reset puts the mix at full gain at once.
    if (binaural) spu_.configure_binaural({.enabled = true});
    if (!spu_.power_on(m_.memory())) std::abort();
    reg(qel_spu::kControl, 0xC000);
    reg(qel_spu::kMainVolumeLeft, 0x3FFF);
    reg(qel_spu::kMainVolumeRight, 0x3FFF);
    reg(qel_spu::kTransferControl, 4);
    const auto adpcm =
        qel_testkit::sound::encode_adpcm(qel_testkit::sound::noise_burst(28 * 64, 3, 9000), 0);
    m_.put(kSampleRam, adpcm);
    call("transfer", {kSampleAt, kSampleRam, static_cast<std::uint32_t>(adpcm.size())});
    put_effects();
    // Has to follow put_effects(), which writes the listener, sprites and channels into the memory
    // passed here.
    spu_.update_binaural_scene(m_.memory(), 4, false);
    for (std::uint32_t v = 0; v < kVoices; ++v) {
      reg(16 * v + 0, 0x1800);
      reg(16 * v + 2, static_cast<std::uint16_t>(0x800 + 0x100 * v));
      reg(16 * v + 4, static_cast<std::uint16_t>(0x800 + 0x60 * v));
      // The start address is held in units of 8 bytes, so 0x1000 is written as 0x200.
      reg(16 * v + 6, kSampleAt >> 3);
      reg(16 * v + 8, 0x00FF);
      reg(16 * v + 10, 0x1FCE);
    }
    // One bit per voice: 16 in the low register and 8 in the high one make 24. Written last,
    // because a voice starts from the settings it has at key-on.
    reg(qel_spu::kKeyOnLow, 0xFFFF);
    reg(qel_spu::kKeyOnHigh, 0x00FF);
    call("sync", {});
    // Twelve effects must give twelve sources. Without this check a scene that was not recognised
    // would be timed as if it were binaural.
    if (binaural && spu_.presenter()->renderer.sources().size() != kVoices / 2) std::abort();
    second();  // every source has its filter
  }

  // Moves the clock on by 44,100 samples and renders up to it. The clock is kept between calls, so
  // each call produces the next second of the looping voices.
  void second() {
    now_ += kSecond * qel_spu::kCyclesPerSample;
    spu_.advance_to(now_, pending_);
    // One take is not enough: a second of stereo is 88,200 values and the buffer holds 16,384.
    // Emptying the device each time keeps audio from piling up across iterations.
    while (spu_.take_audio(drained_) != 0) {
    }
    pending_.clear();
  }

 private:
  // Only stores the value in the register window in memory; the device itself is not called here.
  void reg(std::uint32_t offset, std::uint16_t value) {
    m_.put_u16(qel_core::memory::kSoundRegisterWindow + offset, value);
  }
  void call(std::string_view name, std::vector<std::uint32_t> args) {
    qel_core::devices::DeviceContext context{m_.memory(), pending_, error_, now_};
    if (!spu_.import(name, args, context)) std::abort();
  }
  // The listener at the origin; effect k on channels 2k and 2k + 1 comes from sprite k, on a
  // circle around it.
  void put_effects() {
    scene_sources::put_arena_listener(m_, {0, 0, 0});
    scene_sources::put_sprite_view(m_, scene_sources::kIdentity);
    driver::SequenceRecord effects;
    effects.channels.resize(kVoices);
    // Channels go in pairs: 0 and 1 carry effect 0x300, 22 and 23 carry 0x30B. The ids must match
    // those passed to effect_started below.
    for (std::uint32_t c = 0; c < kVoices; ++c) effects.channels[c] = {.effect = 0x300 + c / 2};
    driver::put_effect_channels(m_, kEffectsAt, effects, kVoices);
    driver::put_channels_per_effect(m_, 2);
    for (std::uint32_t k = 0; k < kVoices / 2; ++k) {
      // Steps of 30 degrees. Coordinates are shifted left by 16 bits, so sprite 3, at 90 degrees,
      // lies at x = 100 << 16 and z = 0.
      const double angle = 2 * std::numbers::pi * k / (kVoices / 2);
      const std::uint32_t sprite = kSpritesAt + 0x100 * k;
      scene_sources::put_sprite(m_, sprite,
                                {{static_cast<std::int32_t>(100 * std::sin(angle)) << 16, 0,
                                  static_cast<std::int32_t>(100 * std::cos(angle)) << 16},
                                 {k + 1, 0, 0, 0}});
      // effect_started names no sprite, so this call has to come directly before it to tie effect
      // k to sprite k.
      call("sound_source", {sprite});
      call("effect_started", {2 * k, 0x300 + k});
    }
    for (std::uint32_t v = 0; v < kVoices; ++v) {
      // Voice v belongs to channel v, so voices 2k and 2k + 1 both play effect k.
      driver::put_voice_owner(m_, v, driver::channel_state(kEffectsAt, v));
    }
  }

  ModuleMemory m_;
  std::vector<Interrupt> pending_;
  std::optional<std::string> error_;
  Spu spu_;
  std::uint64_t now_ = 0;
  std::vector<std::int16_t> drained_ = std::vector<std::int16_t>(16384);
};

void BM_AudioSecondPlain(benchmark::State& state) {
  SoundingArena arena(false);
  for (auto _ : state) arena.second();
}
BENCHMARK(BM_AudioSecondPlain)->Unit(benchmark::kMillisecond);

void BM_AudioSecondBinaural(benchmark::State& state) {
  SoundingArena arena(true);
  for (auto _ : state) arena.second();
}
BENCHMARK(BM_AudioSecondBinaural)->Unit(benchmark::kMillisecond);

// Both in turn in each iteration: the ratio of their times and the milliseconds binaural
// presentation adds to an audio second (the aim is at most 10).
void BM_AudioSecondBinauralAgainstPlain(benchmark::State& state) {
  // Both arenas live through the whole run and take turns, so a slow spell of the host tends to
  // affect both sums rather than one.
  SoundingArena plain(false);
  SoundingArena binaural(true);
  using Clock = std::chrono::steady_clock;
  Clock::duration plain_time{};
  Clock::duration binaural_time{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    plain.second();
    const auto t1 = Clock::now();
    binaural.second();
    binaural_time += Clock::now() - t1;
    plain_time += t1 - t0;
  }
  const double off = std::chrono::duration<double, std::milli>(plain_time).count();
  const double on = std::chrono::duration<double, std::milli>(binaural_time).count();
  // With totals of 20 ms plain and 50 ms binaural over 5 iterations, the ratio is 2.5 and the
  // added time 6 ms per audio second. The time the benchmark itself reports covers both arenas
  // together.
  state.counters["ratio"] = on / off;
  state.counters["added_ms"] = (on - off) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AudioSecondBinauralAgainstPlain)->Unit(benchmark::kMillisecond);

}  // namespace

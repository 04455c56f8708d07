// The binaural presenter's per-frame scene update in a full field, and its key-on of every
// voice of a 32-part song, new and known.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "qel_core/binaural/presenter.h"
#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"
#include "qel_testkit/game_memory/scene_sources.h"
#include "qel_testkit/game_memory/sound_driver.h"

namespace {

using namespace qel_core::binaural;
using qel_testkit::game_memory::kFreeRam;
using qel_testkit::game_memory::ModuleMemory;
namespace scene_sources = qel_testkit::game_memory::scene_sources;
namespace driver = qel_testkit::game_memory::sound_driver;

constexpr std::uint32_t kEffectsAt = kFreeRam + 0x40000;
constexpr std::uint32_t kSequenceAt = kFreeRam + 0x50000;
constexpr std::uint32_t kDataAt = kFreeRam + 0x60000;
constexpr std::uint32_t kInstrumentsAt = kFreeRam + 0x78000;
constexpr std::uint32_t kAllVoices = (1u << 24) - 1;

// 256 drawables in a ring, the player at its centre, three of them sounding; every voice plays
// one of the 24 effect channels, those of the three slots among them.
void put_sounding_field(ModuleMemory& m) {
  qel_testkit::field::SyntheticField field;
  field.grid(0, {.x0 = 0, .z0 = 0, .cell = 64, .columns = 1, .rows = 1});
  field.drawable({.x = 0, .y = 0, .z = 0, .has_actor = false});
  for (std::int32_t i = 1; i < 256; ++i) {
    field.drawable({.x = 3 * i - 384, .y = 0, .z = 400 - 2 * i, .has_actor = false});
  }
  field.work.controlled = 0;
  if (!field.place(m.memory(), kFreeRam)) std::abort();
  for (std::uint32_t k = 0; k < 3; ++k) {
    scene_sources::put_field_emitter(m, k, static_cast<std::uint16_t>(10 + 40 * k),
                                     static_cast<std::uint16_t>(0x100 + k));
  }
  driver::SequenceRecord effects;
  for (std::uint32_t c = 0; c < 24; ++c) {
    effects.channels.push_back({.effect = c >= 8 && c < 14 ? 0x100 + (c - 8) / 2 : 0x200 + c});
  }
  driver::put_effect_channels(m, kEffectsAt, effects, 24);
  for (std::uint32_t v = 0; v < 24; ++v) {
    driver::put_voice_owner(m, v, driver::channel_state(kEffectsAt, v));
  }
}

void BM_UpdateSceneInAFullField(benchmark::State& state) {
  ModuleMemory m;
  put_sounding_field(m);
  Presenter p(Config{.enabled = true});
  p.update_scene(m.memory(), kModeField, false);
  p.key_on(m.memory(), kAllVoices);
  for (auto _ : state) {
    p.update_scene(m.memory(), kModeField, false);
    benchmark::DoNotOptimize(p.scene);
  }
  // Time per update over the aim, a 500th of a console frame (1/60 s).
  state.counters["of_aim"] =
      benchmark::Counter(1.0 / (60 * 500), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateSceneInAFullField);

// A song of 32 parts, each a few hundred notes and commands long, ended.
void put_song(ModuleMemory& m) {
  qel_testkit::sound::Music music;
  for (std::uint32_t part = 0; part < 32; ++part) {
    qel_testkit::sound::Bytes bytes = {0xE8, static_cast<std::uint8_t>(8 * part), 0xAC, 1, 0x94, 4};
    for (std::uint32_t n = 0; n < 300; ++n) {
      bytes.insert(bytes.end(), {0x60, static_cast<std::uint8_t>((n * 19 + part) % 228)});
      if (n % 50 == 0) bytes.insert(bytes.end(), {0x95});
    }
    bytes.push_back(0x90);
    music.channels.push_back(std::move(bytes));
  }
  driver::put_sequence_data(m, kDataAt, music);
  const std::int16_t notes[] = {0, 12 * 256, -7 * 256};
  driver::put_instrument_table(m, kInstrumentsAt, notes);
  driver::SequenceRecord record{.header = kDataAt};
  for (std::uint32_t c = 0; c < 32; ++c) record.channels.push_back({.instruments = kInstrumentsAt});
  driver::put_sequence(m, kSequenceAt, record);
  const std::uint32_t playing[] = {kSequenceAt};
  driver::put_playing_sequences(m, playing);
  for (std::uint32_t v = 0; v < 24; ++v) {
    driver::put_voice_owner(m, v, driver::channel_state(kSequenceAt, v));
  }
}

void BM_KeyOnANewSong(benchmark::State& state) {
  ModuleMemory m;
  put_song(m);
  Presenter p(Config{.enabled = true});
  for (auto _ : state) {
    p.songs.clear();
    p.key_on(m.memory(), kAllVoices);
  }
}
BENCHMARK(BM_KeyOnANewSong);

void BM_KeyOnAKnownSong(benchmark::State& state) {
  ModuleMemory m;
  put_song(m);
  Presenter p(Config{.enabled = true});
  p.key_on(m.memory(), kAllVoices);
  for (auto _ : state) p.key_on(m.memory(), kAllVoices);
  // Time per key-on over the aim, 20 µs.
  state.counters["of_aim"] = benchmark::Counter(
      20e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KeyOnAKnownSong);

}  // namespace

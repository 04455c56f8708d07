// The driver tick in the translated module, side by side in one run: a 16-channel and an
// 8-channel sequence playing together, every channel with a vibrato, where `of_240Hz` is the
// ticks a second over the 240 the console needs; the same with the driver started whole and all
// 16 effect channels busy; one effect start with its pair search over busy pairs; sequence commands
// a second on 16 channels that read 17 commands before every one-tick note; and a minute of the
// 16-channel music rendered through the real runtime and sound device, where `of_real_time` is
// console seconds a second.
#include <benchmark/benchmark.h>

#include "qel_game/native.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/effect_bank.h"
#include "qel_testkit/sound/music.h"
#include "qel_testkit/sound/wave_bank.h"
#include "qel_testkit/test_entry.h"
#include "sound/global_addresses.h"
#include "sound_heard.h"
#include "sound_tick_entries.h"

namespace {

namespace kit = qel_testkit::sound;
namespace op = qel_testkit::sound::op;
using kit::Bytes;
using u32 = std::uint32_t;

constexpr u32 kData16 = 0x80100000;
constexpr u32 kData8 = 0x80108000;
constexpr u32 kTickStep = 84;
constexpr u32 kTicksPerCall = 240;
constexpr u32 kCommandsPerNote = 17;  // 16 detunes and the end that loops back

using kit::note;
using kit::operator+;

// Every channel with a vibrato and a looped phrase; `first_voice` moves the channels' voices.
kit::Music with_modulators(u32 channels, u32 first_voice) {
  kit::Music m;
  for (u32 k = 0; k < channels; ++k) {
    const auto s = static_cast<std::uint8_t>(k % 12);
    m.channels.push_back(Bytes{op::kVoice, static_cast<std::uint8_t>(first_voice + k), op::kPan,
                               static_cast<std::uint8_t>(8 * k), op::kVibrato, 20, 3, 0,
                               op::kLoopPoint} +
                         note(s, 4) + note(static_cast<std::uint8_t>((s + 4) % 12), 4) +
                         note(static_cast<std::uint8_t>((s + 7) % 12), 8) + Bytes{op::kEnd});
  }
  return m;
}

kit::Music command_dense() {
  kit::Music m;
  for (u32 k = 0; k < 16; ++k) {
    Bytes commands = {op::kLoopPoint};
    for (u32 i = 0; i + 1 < kCommandsPerNote; ++i) {
      commands.insert(commands.end(),
                      {op::kDetuneAddFine, static_cast<std::uint8_t>(i & 1 ? 1 : 0xFF)});
    }
    m.channels.push_back(commands + note(static_cast<std::uint8_t>(k % 12), 1) + Bytes{op::kEnd});
  }
  return m;
}

struct Module {
  // `booted`: the driver's whole start-up instead of its queue and tick alone.
  explicit Module(bool booted = false) {
    module.set_handler(&imports);
    imports.answer("sound_mode_change", 0xFFFFFFFF);
    auto memory = module.memory();
    (void)memory.write(kit::kModulatorWavesAddress, kit::modulator_wave_bytes());
    for (const auto& [address, bytes] : kit::driver_tables()) (void)memory.write(address, bytes);
    for (const auto& [address, bytes] : kit::error_banks()) (void)memory.write(address, bytes);
    call(booted ? sound_tick_test::kBootDriver : sound_tick_test::kStartDriver);
  }
  // A poll that yields is resumed at once, as the host's next frame would.
  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    const auto result = qel_testkit::call_test_resumed(module, entry, a, b, c, 64, [] {});
    if (!result) failure = result.error().text;
    return result.value_or(0);
  }
  u32 play(const kit::Music& music, u32 address) {
    (void)module.memory().write(address, kit::write_music(music).bytes);
    const u32 seq = call(sound_tick_test::kCreateSeq, address);
    call(sound_tick_test::kPlaySeq, seq, 127);
    return seq;
  }
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  std::string failure;
};

void BM_DriverTicks(benchmark::State& state) {
  Module m;
  m.play(with_modulators(16, 0), kData16);
  m.play(with_modulators(8, 15), kData8);
  for (auto _ : state) m.call(sound_tick_test::kRunTicks, kTicksPerCall);
  if (!m.failure.empty()) state.SkipWithError(m.failure.c_str());
  const double ticks = static_cast<double>(state.iterations()) * kTicksPerCall;
  state.counters["ticks"] = benchmark::Counter(ticks, benchmark::Counter::kIsRate);
  state.counters["of_240Hz"] = benchmark::Counter(ticks / 240, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DriverTicks)->Unit(benchmark::kMillisecond);

constexpr u32 kEffectBank = 0x80120000;
constexpr u32 kWaveBankFile = 0x80130000;
constexpr u32 kEffectId = 0x00070000;

// The driver as the boot starts it, a wave bank and an effect bank of looping effects listed.
struct BootedModule : Module {
  BootedModule() : Module(true) {
    auto memory = module.memory();
    complete_transfers();
    const auto bank = kit::write_wave_bank({.key = 1, .instruments = {kit::sine_instrument()}});
    (void)memory.write(kWaveBankFile, bank.bytes);
    call(sound_tick_test::kLoadWaveBank, kWaveBankFile);
    complete_transfers();
    const Bytes looped =
        Bytes{op::kLoopPoint, op::kVibrato, 20, 3, 0} + note(0, 4) + note(4, 4) + Bytes{op::kEnd};
    const kit::Effect effect{.channels = {looped, looped}};
    const auto effects = kit::write_effect_bank({.id = static_cast<std::uint16_t>(kEffectId >> 16),
                                                 .wave_bank = 1,
                                                 .effects = {effect, effect}});
    (void)memory.write(kEffectBank, effects.bytes);
    call(sound_tick_test::kAddEffectBank, kEffectBank);
  }
  void complete_transfers() {
    for (u32 n = 0;
         n < 64 && (module.memory().read_u16(game_globals::sound_driver_flags).value_or(0) & 0x10);
         ++n) {
      call(sound_tick_test::kTransferDone);
    }
  }
  // All 16 effect channels: the pairs the caller numbers 0 to 14 address.
  void fill_effect_channels() {
    for (u32 n = 0; n < 16; n += 2) call(sound_tick_test::kPlayEffectOnChannel, kEffectId, n);
  }
};

void BM_DriverTicksWithEffects(benchmark::State& state) {
  BootedModule m;
  m.play(with_modulators(16, 0), kData16);
  m.play(with_modulators(8, 15), kData8);
  m.fill_effect_channels();
  for (auto _ : state) m.call(sound_tick_test::kRunTicks, kTicksPerCall);
  if (m.call(sound_tick_test::kActiveEffectMask, 0xFFFFFFFF) != 0xFFFF) {
    state.SkipWithError("the effect channels did not stay busy");
  }
  if (!m.failure.empty()) state.SkipWithError(m.failure.c_str());
  const double ticks = static_cast<double>(state.iterations()) * kTicksPerCall;
  state.counters["ticks"] = benchmark::Counter(ticks, benchmark::Counter::kIsRate);
  state.counters["of_240Hz"] = benchmark::Counter(ticks / 240, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DriverTicksWithEffects)->Unit(benchmark::kMillisecond);

// Every pair busy: each start stops nothing of its own and replaces the oldest pair.
void BM_EffectStartWithPairSearch(benchmark::State& state) {
  BootedModule m;
  m.fill_effect_channels();
  u32 effect = 0;
  for (auto _ : state) m.call(sound_tick_test::kPlayEffect, kEffectId | (++effect & 1));
  if (!m.failure.empty()) state.SkipWithError(m.failure.c_str());
  state.counters["starts"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EffectStartWithPairSearch);

void BM_SequenceCommands(benchmark::State& state) {
  Module m;
  const u32 seq = m.play(command_dense(), kData16);
  (void)m.module.memory().write_u32(seq + kTickStep, 0x10000);  // one sequence tick a tick
  for (auto _ : state) m.call(sound_tick_test::kRunTicks, kTicksPerCall);
  if (!m.failure.empty()) state.SkipWithError(m.failure.c_str());
  const double commands =
      static_cast<double>(state.iterations()) * kTicksPerCall * 16 * kCommandsPerNote;
  state.counters["commands"] = benchmark::Counter(commands, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SequenceCommands)->Unit(benchmark::kMillisecond);

void BM_MinuteThroughTheSoundDevice(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    sound_heard::Booted game;
    if (!game.start(with_modulators(16, 0))) state.SkipWithError("the music did not start");
    state.ResumeTiming();
    if (!game.play_for(60 * sound_heard::kDriverTicksPerSecond)) state.SkipWithError("stopped");
  }
  state.counters["of_real_time"] = benchmark::Counter(
      60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MinuteThroughTheSoundDevice)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The frame's effect stage inside the translated module with every one of the 64 slots running
// eight templates of four endless particles (2,048 particles, all flying and drawn), beside an
// empty call into the module. The figure is each call's time as a share of a console frame
// (16.7 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "field/global_addresses.h"
#include "field_effects_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "runtime/cells.h"

namespace {

using namespace field_effects_test;
namespace field = qel_testkit::field;
namespace L = qel_testkit::field::layout;
using u32 = std::uint32_t;

constexpr double kConsoleFrame = 16.7e-3;
constexpr u32 kSlots = 64, kTemplates = 8, kParticlesPerTemplate = 4;
constexpr u32 kTemplateTable = game_globals::field_templates, kTemplateBytes = 120;
constexpr u32 kDrawBlock = 0x80030000, kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kSlotOwners = game_globals::field_effect_slot_owners;
constexpr u32 kViewScaledWorld = game_globals::field_view + 0x1E4;
constexpr u32 kParticleSprites = game_globals::field_particle_sprites;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kWarmUpFrames = 40;

// A module brought to the state the benchmarks time. The constructor returns at the first checked
// step that fails and leaves ready false, so run can skip with an error instead of timing a
// half-built field.
struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ready = false;

  bool call(Entry entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    // Arguments fill the block from its first word, and words past the last argument keep what an
    // earlier call left. The block holds eight words.
    for (const u32 a : args) (void)module.memory().write_u32(kArguments + 4 * i++, a);
    (void)module.memory().write_u32(kPollCount, 0);  // no yield to the host
    return qel_testkit::call_test(module, entry).has_value();
  }

  World() {
    module.set_handler(&imports);
    auto memory = module.memory();
    if (!qel_testkit::geometry_tables::install(memory)) return;
    // This has to come before the starts: the heap's first block covers the field's globals, which
    // keeps the effects' blocks off the tables filled in below.
    if (!call(kHeapInit)) return;
    const field::FieldActors actors(0x80020000, 4);
    if (!actors.place(memory)) return;
    (void)memory.write_u32(L::kMonitorAbsent, 1);
    (void)memory.write_u32(kCurrentDrawBlock, kDrawBlock);
    for (u32 s = 0; s < kSlots; ++s) (void)memory.write_u16(kSlotOwners + 2 * s, 0xFFFF);
    const std::uint16_t picture[12] = {4, 3, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (u32 k = 0; k < 21; ++k) {
      (void)memory.write(kParticleSprites + 24 * k,
                         std::span(reinterpret_cast<const std::uint8_t*>(picture), 24));
    }
    // The world unturned 2,000 units ahead.
    const field::DescriptorRecord::Matrix view;
    (void)memory.write(kViewScaledWorld,
                       std::span(reinterpret_cast<const std::uint8_t*>(&view), 32));
    (void)memory.write_u32(kViewScaledWorld + 28, 2000);
    // The reset has to precede the template writes because it clears the counts, and the starts
    // have to follow them.
    if (!call(kSetGeometry, {256}) || !call(kResetTemplates, {1})) return;
    // Radii run from 40 to 110, and the flags go through 1, 3, 5, 7 twice.
    for (u32 k = 0; k < kTemplates; ++k) {
      const u32 t = kTemplateTable + kTemplateBytes * k;
      (void)memory.write_u16(t + 4, 0x7FFF);                 // endless
      (void)memory.write_u16(t + 6, kParticlesPerTemplate);  // count
      (void)memory.write_u16(t + 0x26, 40 + 10 * k);         // spawn radius
      (void)memory.write_u16(t + 0x2A,
                             static_cast<std::uint16_t>((k % 4) << 1 | 1));  // depth, angle
    }
    // Sixty-four starts over owners 0 to 3, sixteen effects apiece.
    for (u32 s = 0; s < kSlots; ++s) {
      if (!call(kStart, {s % 4})) return;
    }
    // Untimed frames, so that the particles are out and flying before the clock starts.
    for (u32 f = 0; f < kWarmUpFrames; ++f) {
      if (!call(kStage)) return;
    }
    ready = true;
  }
};

// Builds the world before the clock starts, which keeps the set-up out of the figures. The library
// may call this several times with different iteration counts, each with a world of its own.
void run(benchmark::State& state, Entry entry) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the effects did not set up");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    (void)world.module.memory().write_u32(kPollCount, 0);
    benchmark::DoNotOptimize(qel_testkit::bench_call(world.module, entry));
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // Seconds per call, with the poll count write and the loop included; the empty call carries the
  // same overhead. A call of 334 us gives 334e-6 / 16.7e-3 = 0.02 of a frame.
  const double each = took.count() / double(state.iterations());
  state.counters["us"] = each * 1e6;
  state.counters["share_of_console_frame"] = each / kConsoleFrame;
}

void BM_EmptyCall(benchmark::State& s) { run(s, kNothing); }
void BM_EffectStage64Slots(benchmark::State& s) { run(s, kStage); }

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_EffectStage64Slots);

}  // namespace

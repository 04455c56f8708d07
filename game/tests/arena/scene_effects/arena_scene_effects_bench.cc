// A bout frame of effects on the kit's tables: 60 sparkles (falling, trail and line), 100
// latched lines, 96 live hit sparks and 251 ground particles advanced and drawn as the bout and
// the view run them (aim: 5% of a console frame, 833 us), timed with the restore of the frame's
// starting state it needs to repeat, beside that restore alone; and one glow step on a field in
// motion (aim: 1%, 167 us), beside an empty entry.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "arena_scene_effects_fixture.h"
#include "qel_testkit/bench_call.h"

namespace arena_scene_effects_test {
namespace {

struct Saved {
  u32 address, bytes;
  std::vector<u8> kept;
};

struct Frame : SceneEffectsWorld {
  Frame() {
    if (!lay_world()) std::abort();
    set_view({4096, 0, 0, 0, 3849, -1401, 0, 1401, 3849}, {0, 60, 1400});
    put_vector(g::arena_view_origin, 16256, -300, 16256);
    // The hit sparks: the mode task's emitter, every spark in flight.
    emitter = call(kCreateEmitter, {kit::kHitSparkShape});
    call(kAllocPool, {emitter, 96});
    set_half(emitter + emitter::kGravity, 4);
    set_half(emitter + emitter::kLife, 32);
    set(g::arena_effect_hit_spark_emitter, emitter);
    for (u32 k = 0; k < 8; ++k) set(g::arena_identity_matrix + 4 * k, 0);
    for (u32 k = 0; k < 3; ++k) set_half(g::arena_identity_matrix + 8 * k, 4096);
    const u32 sparks = word(emitter + emitter::kSparks);
    for (u32 i = 0; i < 96; ++i) {
      const u32 s = sparks + 80 * i;
      const s16 v[7] = {
          s16(16000 + 5 * i), s16(-600 - 3 * i), s16(16100 + 4 * i), 30, s16(i % 7 - 3), -6,
          s16(i % 5 - 2)};
      for (u32 k = 0; k < 7; ++k) set_half(s + 2 * k, static_cast<u16>(v[k]));
      for (u32 k = 0; k < 3; ++k)
        for (u32 w = 0; w < 4; ++w) set_half(s + 16 + 8 * k + 2 * w, static_cast<u16>(v[w]));
    }
    set(g::arena_effect_hit_spark_count, 0);
    // 20 falling sparkles, 20 trail and 20 line sparkles in chains of five.
    for (u32 i = 0; i < 60; ++i) {
      const u32 s = sparkle_at(i);
      set_byte(s + sparkle::kActive, 1);
      set_byte(s + sparkle::kFrame, 1 + i % 5);
      set_byte(s + sparkle::kFrameCount, 200);
      set_byte(s + sparkle::kType, static_cast<u8>(i / 20));
      set_half(s + sparkle::kX, static_cast<u16>(16000 + 20 * i));
      set_half(s + sparkle::kY, static_cast<u16>(-400 - 5 * i));
      set_half(s + sparkle::kZ, static_cast<u16>(16200 + 7 * i));
      if (i < 20) set(s + sparkle::kKind, g::arena_effect_sparkle_kinds + 20 * (i % 5));
      if (i >= 20 && i < 40) {
        set(s + sparkle::kTrailPrev, i % 5 == 0 ? 0 : sparkle_at(i - 1));
        set(s + sparkle::kTrailSize, 12);
      }
      if (i >= 40) {
        set(s + sparkle::kLinePrev, i % 5 == 0 ? 0 : sparkle_at(i - 1));
        set_half(s + 100, static_cast<u16>(16050 + 20 * i));
        set_half(s + 102, static_cast<u16>(-500));
        set_half(s + 104, static_cast<u16>(16250));
      }
    }
    // 100 lines queued for the advance to latch.
    for (u32 i = 0; i < 100; ++i) {
      put_vector(kPoint, 15800 + 9 * s32(i), -900, 16000);
      put_vector(kPoint2, 15850 + 9 * s32(i), -200, 16400);
      set(kColour, 0x00FF8040);
      call(kQueueLine, {kPoint, kPoint2, kColour});
    }
    // 251 ground particles in flight, their tiles for both buffers.
    particles = call(kHeapAlloc, {255 * 10, 0});
    set(g::arena_effect_ground_particles, particles);
    for (u32 i = 0; i < 255; ++i) {
      const u32 p = particles + 10 * i;
      set_half(p, static_cast<u16>(16000 + 3 * i));
      set_half(p + 2, static_cast<u16>(-20 - i % 13));
      set_half(p + 4, static_cast<u16>(16300 - 2 * i));
      set_byte(p + 6, i < 251 ? 20 : 0);
      set_byte(p + 7, static_cast<u8>(-15));
      set_half(p + 8, 0);
    }
    const u32 cells = call(kHeapAlloc, {540 * 12, 0});
    for (u32 k = 0; k < 6480; k += 4) set(cells + k, 0);
    set(g::arena_effect_thrown_cells, cells);
    for (u32 b = 0; b < 2; ++b) {
      set(g::arena_effect_ground_particle_tiles + 4 * b, call(kHeapAlloc, {255 * 12, 0}));
      set(g::arena_effect_thrown_cell_tiles + 4 * b, call(kHeapAlloc, {540 * 16, 0}));
    }
    for (const auto& [a, n] :
         {std::pair{g::arena_effect_sparkles, 60u * 124}, std::pair{g::arena_effect_lines, 3200u},
          std::pair{sparks, 96u * 80}, std::pair{particles, 2550u},
          std::pair{g::arena_effect_queued_line_count, 8u}})
      saved.push_back({a, n, bytes(a, n)});
  }
  void restore() {
    for (const Saved& s : saved) std::memcpy(memory + s.address, s.kept.data(), s.bytes);
    for (u32 k = 0; k < kOtEntries; ++k) set(kOt + 4 * k, kTerminator);
  }
  u32 run(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
  u32 emitter = 0, particles = 0;
  std::vector<Saved> saved;
};

void BM_EffectsFrame(benchmark::State& state) {
  Frame f;
  for (auto _ : state) {
    f.restore();
    f.run(kBenchFrame, {kView, kOt});
  }
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMicrosecond);

void BM_EffectsFrameRestoreOnly(benchmark::State& state) {
  Frame f;
  for (auto _ : state) {
    f.restore();
    benchmark::DoNotOptimize(f.memory[kOt]);
  }
}
BENCHMARK(BM_EffectsFrameRestoreOnly)->Unit(benchmark::kMicrosecond);

void BM_GlowStep(benchmark::State& state) {
  Frame f;
  const u32 image = f.run(kHeapAlloc, {48 * 112, 0});
  for (const u32 global : {g::arena_glow_old_field, g::arena_glow_new_field}) {
    const u32 field = f.run(kHeapAlloc, {50 * 112 * 2, 0});
    for (u32 k = 0; k < 50 * 112 * 2; k += 4) f.set(field + k, 0);
    f.set(global, field);
  }
  f.set(g::arena_glow_image, image);
  for (int k = 0; k < 60; ++k) f.run(kGlowStep);  // a field in motion
  for (auto _ : state) f.run(kGlowStep);
}
BENCHMARK(BM_GlowStep)->Unit(benchmark::kMicrosecond);

void BM_EmptyEntry(benchmark::State& state) {
  Frame f;
  for (auto _ : state) f.run(kRand);
}
BENCHMARK(BM_EmptyEntry)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace arena_scene_effects_test

BENCHMARK_MAIN();

// One call of the animator's frame inside the translated module: eight actors of twelve nodes
// (eleven parts and a shadow each), two of them with a 40-vertex cloth surface and two with a
// trail (aim: 500 µs, 3% of the console's 16.7 ms frame); beside the same eight actors without
// surfaces and trails, and a frame with no actors at all.
#include <benchmark/benchmark.h>

#include <cmath>

#include "field/global_addresses.h"
#include "gear_model/global_addresses.h"
#include "gear_model_bench_module.h"
#include "gear_model_cloth_layout.h"
#include "models/global_addresses.h"
#include "qel_testkit/console_memory.h"

namespace {

using namespace gear_model_test;
namespace kit = qel_testkit::gear_model;

constexpr u32 kView = 0x80010100, kLight = 0x80010140, kColors = 0x80010180, kOt = 0x80011000;
constexpr u32 kOtEntries = 256;
constexpr u32 kGteControl = 0x100C12B8, kColorMatrixWord = game_globals::gear_model_color_matrix,
              kDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kScreenXLimit = game_globals::model_screen_x_limit,
              kScreenYLimit = game_globals::model_screen_y_limit;
constexpr u32 kActors = game_globals::gear_model_actors,
              kParticlePool = game_globals::gear_model_particle_pool;
constexpr u32 kNodes = 4, kAttached = 54, kSurfaceCount = 269, kTrails = 272, kSurfaces = 276;
constexpr u32 kNodeBytes = 124, kTranslation = 92, kAngles = 84, kAnglesDirty = 5;
constexpr u32 kActorCount = 8, kNodeCount = 12;

struct Frame : BenchModule {
  bool ready = false;

  // The heap placement and writes the cloth layout asks for.
  u32 place(const Bytes& b) { return BenchModule::place(b).value_or(0); }
  void set(u32 a, u32 v) { (void)module.memory().write_u32(a, v); }
  void set_half(u32 a, u16 v) { (void)module.memory().write_u16(a, v); }
  void set_byte(u32 a, u8 v) { (void)module.memory().write_u8(a, v); }
  u32 word(u32 a) { return console_memory::word(module.memory(), a); }

  Frame(bool extras, u32 actors) {
    if (!start()) return;
    set(kGteControl + 4 * 24, 160u << 16);
    set(kGteControl + 4 * 25, 120u << 16);
    set(kGteControl + 4 * 26, 256);
    set(kGteControl + 4 * 29, 0x155);
    set(kScreenXLimit, 320);
    set(kScreenYLimit, 240u << 16);
    set(kDepthShift, 6);
    for (const u32 m : {kView, kLight, kColors}) {
      for (u32 i = 0; i < 8; ++i) set(m + 4 * i, 0);
      set_half(m, 4096), set_half(m + 8, 4096), set_half(m + 16, 4096);
    }
    set(kView + 28, 2500);
    set(kColorMatrixWord, kColors);
    for (u32 slot = 0; slot < actors; ++slot) {
      if (!make_actor(slot, extras && slot < 2)) return;
    }
    ready = true;
  }

  // Eleven triangle parts in a chain under a joint, a shadow; a surface and a trail for some.
  bool make_actor(u32 slot, bool extras) {
    kit::ModelFile m;
    m.models = {bench_triangle()};
    m.nodes.push_back({kit::kNone, kit::kNone});
    for (u32 k = 1; k < kNodeCount; ++k) m.nodes.push_back({0, static_cast<u16>(k - 1)});
    m.header.shadow_half_x = m.header.shadow_half_z = 40;
    m.header.trail_count = extras ? 1 : 0;
    const kit::Bytes script =
        kit::build_script_file({{kit::Bytes(4, 0)}, {kit::Bytes{0, 0}}, {}}).bytes;
    const u32 s = place(script), f = place(kit::build_model_file(m).bytes);
    if (s == 0 || f == 0 || !call(kCreate, {slot, s, f, 576, 256, 252, 0}) || !call(kHeapFree, {f}))
      return false;
    const u32 a = word(kActors + 4 * slot), nodes = word(a + kNodes);
    set_byte(a + kAttached, 1);
    set(nodes + kTranslation, static_cast<u32>(200 * static_cast<s32>(slot) - 700));
    for (u32 k = 1; k <= kNodeCount; ++k) {
      set(nodes + kNodeBytes * k + kTranslation + 4, static_cast<u32>(-30));
      set_half(nodes + kNodeBytes * k + kAngles + 4, static_cast<u16>(100 * k));
    }
    if (!extras) return true;
    const u32 block = place(Bytes(36, 0));
    lay_out_cloth(*this, cloth_grid(4, 10, 30, 20, 2), block);
    set(a + kSurfaces, block);
    set_byte(a + kSurfaceCount, 1);
    const u32 t = word(a + kTrails);
    set_half(t, 5);
    set_byte(t + 2, 1);
    set(t + 4, kParticlePool);
    set_half(t + 22, static_cast<u16>(-60));
    set_half(t + 96, 1);
    set_half(t + 98, 8);
    return true;
  }

  // A frame of motion: each actor's root turns and its chain sways.
  void step(u32 n) {
    for (u32 slot = 0; slot < kActorCount; ++slot) {
      const u32 a = word(kActors + 4 * slot);
      if (a == 0) continue;
      const u32 nodes = word(a + kNodes);
      set_half(nodes + kAngles + 2, static_cast<u16>(17 * n + 300 * slot));
      set_byte(nodes + kAnglesDirty, 1);
    }
    (void)call(kClearOt, {kOt, kOtEntries});
    benchmark::DoNotOptimize(call(kStepAndDraw, {kView, kLight, kOt, n & 1, 1}));
  }
};

void run_frame(benchmark::State& state, bool extras, u32 actors) {
  Frame frame(extras, actors);
  if (!frame.ready) return state.SkipWithError("the actors did not set up");
  u32 n = 0;
  for (auto _ : state) frame.step(n++);
}

void bench_eight_actors_surfaces_and_trails(benchmark::State& state) {
  run_frame(state, true, kActorCount);
}
void bench_eight_actors_parts_only(benchmark::State& state) {
  run_frame(state, false, kActorCount);
}
void bench_no_actors(benchmark::State& state) { run_frame(state, false, 0); }

}  // namespace

BENCHMARK(bench_eight_actors_surfaces_and_trails)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_eight_actors_parts_only)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_no_actors)->Unit(benchmark::kMicrosecond);

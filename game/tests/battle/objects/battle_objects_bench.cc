// The battle objects inside the translated module, beside an empty call into it: one frame's
// tween step and plain posing of 11 objects of 20 parts with three entries each (aim: 333 us,
// 2% of the console's 16.7 ms frame), a lit TMD of 500 primitives drawn (aim: 167 us, 1%), a
// surface of 60 nodes built and freed, 11 objects and 24 points put on the ground of a
// 2,000-triangle scene (aim: 83 us, 0.5%), 256 live effect sprites drawn (aim: 167 us, 1%), and
// one darken step of a 64 x 64 image animation.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <random>

#include "battle/global_addresses.h"
#include "battle_objects_ids.h"
#include "field/global_addresses.h"
#include "gte/gte.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/ground.h"
#include "qel_testkit/battle/objects.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/scripted_imports.h"

namespace {

using namespace battle_objects_test;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
namespace bkit = qel_testkit::battle;

constexpr u32 kGteControl = gte::kControl;
// Fixed places in module memory, shared by the benchmarks. Each benchmark builds its own World, so
// they may reuse an address, but the areas used within one must not overlap.
constexpr u32 kPool = 0x80010000, kList = 0x80010040, kObject = 0x80010080;
// One hierarchy is 21 elements of 124 bytes, 2,604 in all, and fits the stride of 4,096.
constexpr u32 kFirstHierarchy = 0x80020000, kStride = 0x1000;
constexpr u32 kObjects = 11, kElements = 21;
constexpr u32 kTmd = 0x80040000, kPackets = 0x80060000, kOt = 0x80080000, kOtEntries = 4096;
constexpr u32 kLights = 0x80010100, kSurface = 0x80010200, kSource = 0x80010300;

// A fresh module with its imports, geometry tables and heap. The set-up stops at the first failure
// and leaves ready false, which the benchmarks that need it check before timing anything.
struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ready = false;

  World() {
    // The handler goes in before the first call into the module, which is the heap's start a few
    // lines down.
    module.set_handler(&imports);
    auto memory = module.memory();
    ready = qel_testkit::geometry_tables::install(memory).has_value() &&
            qel_testkit::models::install_primitive_types(memory).has_value() &&
            call(kHeapInit, {}).has_value();
  }
  // Arguments are written as words from kArgs on, where the entry reads them, and an empty result
  // means that the call failed. These writes are part of the timed cost, which is why the empty
  // call is measured through the same function.
  std::optional<u32> call(u32 entry, std::initializer_list<u32> args) {
    auto memory = module.memory();
    u32 i = 0;
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
  void write16(u32 a, u16 v) { (void)module.memory().write_u16(a, v); }
  void write32(u32 a, u32 v) { (void)module.memory().write_u32(a, v); }
  // Puts the end mark of a primitive list in each entry, so the table holds no packets. The draws
  // link the same packets again on each iteration and would otherwise meet the links of the last
  // one. It writes through the raw base pointer to keep the pause short.
  void clear_ot() {
    std::uint8_t* base = module.memory().base() + kOt;
    const u32 terminator = 0x00FFFFFF;
    for (u32 i = 0; i < kOtEntries; ++i) std::memcpy(base + 4 * i, &terminator, 4);
  }
};

// No pool is created, so the time is that of passing an argument and crossing into the module: the
// amount to subtract from the other figures.
void bench_empty_call(benchmark::State& state) {
  World world;
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kAllocEntry, {kPool}));
}

// Eleven hierarchies of 20 parts in chains of four, every element with a repeating rotation,
// position and scale tween: each frame steps 693 entries and poses every part.
void bench_tween_step_and_pose(benchmark::State& state) {
  World world;
  // The pool has exactly 11 * 21 * 3 = 693 entries, one for each tween started below. Raising any
  // of the three counts without this product would leave values without a tween.
  if (!world.ready || !world.call(kCreatePool, {kPool, kObjects * kElements * 3}))
    return state.SkipWithError("the world did not set up");
  for (u32 o = 0; o < kObjects; o++) {
    const u32 h = kFirstHierarchy + kStride * o;
    for (u32 k = 0; k < kElements; k++) {
      const u32 e = h + 124 * k;
      for (u32 i = 0; i < 124; i += 4) world.write32(e + i, 0);
      for (u32 i = 0; i < 3; i++) world.write16(e + 76 + 2 * i, 4096);
      world.write16(e + 10, static_cast<u16>(k == 0 ? kElements : k));
      // Each part hangs from the element before it unless it starts a chain. Parts 1, 5, 9, 13 and
      // 17 start one, so 2, 3 and 4 follow 1, and 6 follows 5.
      if (k > 1 && k % 4 != 1) world.write32(e, e - 124);
    }
    world.write32(kList + 4 * o, h);
    // The one object is pointed at each hierarchy in turn, because the tween starts below take an
    // object. The step itself works from the list.
    world.write32(kObject + 4, h);
    for (u32 k = 0; k < kElements; k++) {
      const u32 e = h + 124 * k;
      world.call(kStartTween, {kObject, kPool, e, 0, 0, 1, 1, 0, 0, 0, 1024, 2048, 512, 30});
      world.call(kStartTween, {kObject, kPool, e, 1, 1, 1, 1, 0, 0, 0, 100, 200, 300, 20});
      world.call(kStartTween,
                 {kObject, kPool, e, 2, 0, 1, 1, 4096, 4096, 4096, 6000, 3000, 5000, 25});
    }
  }
  // The state carries over between iterations. Since the tweens repeat, none ends and each frame
  // does the same amount of work.
  for (auto _ : state) world.call(kStepFrames, {kPool, kList, kObjects, 1, 1, 0});
}

// 500 lit primitives of the kinds that light, on a grid before the eye, half facing away.
void bench_lit_tmd(benchmark::State& state) {
  World world;
  if (!world.ready) return state.SkipWithError("the world did not set up");
  std::vector<bkit::TmdVector> vertices,
      normals = {{0, 0, -4096}, {2896, 0, -2896}, {0, 2896, -2896}};
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 30; x++)
      vertices.push_back({static_cast<s16>(x * 12 - 180), static_cast<s16>(y * 9 - 135),
                          static_cast<s16>((x * 7 + y * 3) % 40)});
  std::vector<bkit::TmdPrimitive> primitives;
  // The fixed seed gives the same primitives on each run, so timings can be compared.
  std::mt19937 random(500);
  const bkit::TmdKind kinds[] = {{true, false, false, false},
                                 {true, true, false, true},
                                 {true, false, true, false},
                                 {true, false, false, true}};
  for (u32 k = 0; k < 500; k++) {
    bkit::TmdPrimitive p;
    p.kind = kinds[k % 4];
    // The first corner is at most 868, so the furthest one, 31 later, is at most 899, the last of
    // the 900 vertices.
    const u16 at = static_cast<u16>(random() % (29 * 30 - 1));
    // Swapping the second and third corners reverses the winding, which turns every other
    // primitive away from the eye.
    const bool away = k % 2;
    p.vertices = {at, static_cast<u16>(at + (away ? 30 : 1)),
                  static_cast<u16>(at + (away ? 1 : 30)), static_cast<u16>(at + 31)};
    p.normals = {static_cast<u16>(k % 3), static_cast<u16>((k + 1) % 3),
                 static_cast<u16>((k + 2) % 3)};
    primitives.push_back(p);
  }
  const auto blob = bkit::build_tmd(vertices, normals, primitives);
  if (!world.module.memory().write(kTmd, blob)) return state.SkipWithError("no room");
  // Skips the 12-byte TMD header, so the calls get the first object's own record.
  const u32 object = kTmd + 12;
  // The packets are prepared once, outside the timing; the loop then measures drawing into packets
  // that already exist.
  world.call(kTmdBuildPackets, {object, kPackets, 0, 0});
  for (u32 i = 0; i < 9; i++) {
    world.write16(kLights + 2 * i, i % 4 == 0 ? 4096 : 0);
    world.write16(kLights + 32 + 2 * i, i % 4 == 0 ? 4096 : 0);
  }
  world.call(kInitGeom, {});
  world.call(kLoadLights, {kLights, kLights + 32, 400, 400, 400});
  // The GTE packs its rotation into the first five control words, so 4096 in words 0, 2 and 4 is
  // the identity. Words 5 to 7 are the translation, which puts the model 600 units ahead.
  const u32 control[] = {4096, 0, 4096, 0, 4096, 0, 0, 600};
  for (u32 r = 0; r < 8; ++r) world.write32(kGteControl + 4 * r, control[r]);
  // The screen centre is held with 16 fraction bits, hence the shift; register 26 is the
  // projection distance. These follow the kInitGeom call so that its own settings do not replace
  // them.
  world.write32(kGteControl + 4 * 24, 160u << 16);
  world.write32(kGteControl + 4 * 25, 120u << 16);
  world.write32(kGteControl + 4 * 26, 400);
  world.write32(game_globals::field_model_ot_depth_shift, 2);
  for (auto _ : state) {
    state.PauseTiming();
    world.clear_ot();
    state.ResumeTiming();
    world.call(kTmdDrawObject, {object, kPackets, kOt, 0, 0});
  }
}

// Five strands of twelve nodes: 60 nodes, 48 rows of two triangles.
void bench_surface(benchmark::State& state) {
  World world;
  if (!world.ready) return state.SkipWithError("the world did not set up");
  std::vector<bkit::SurfaceStrand> strands(5);
  for (u32 i = 0; i < 5; i++) {
    strands[i].root = {static_cast<u16>(10 * i), 0, 0};
    strands[i].rest.assign(12, 30);
    strands[i].values.assign(12, 1);
  }
  if (!world.module.memory().write(kSource, bkit::surface_source(strands, 48)))
    return state.SkipWithError("no room");
  // The surface is freed in the iteration that built it. Timing the build alone would fill the
  // heap as the run goes on.
  for (auto _ : state) {
    world.call(kBuildSurface, {kSurface, kSource, 0, 4096, 0, 0, 0, 2, 640, 256,
                               60,       90,      0, 480,  0, 0, 0, 0, 0,   0});
    world.call(kFreeSurface, {kSurface});
  }
}

// A grid of 40 x 25 cells of 64 units (2,000 triangles) under 11 objects and 24 points that
// move 24 units to and fro on both axes each frame, as walkers do.
void bench_ground(benchmark::State& state) {
  World world;
  if (!world.ready) return state.SkipWithError("the world did not set up");
  // The grid spans x from -1280 to 1280 and z from -800 to 800. The walkers below stay inside it,
  // so no lookup leaves the ground.
  const auto ground =
      bkit::Ground::grid(40, 25, 64, -1280, -800, [](int x, int z) { return (x + z) / 8; });
  constexpr u32 kPoints = 0x80030000, kTriangles = 0x80038000, kRoots = 0x80012000;
  constexpr u32 kObjectList = 0x80011000, kMoving = 0x80011100, kLast = 0x80011400;
  if (!world.module.memory().write(kPoints, ground.point_bytes()) ||
      !world.module.memory().write(kTriangles, ground.triangle_bytes()))
    return state.SkipWithError("no room");
  world.write32(game_globals::battle_scene_points, kPoints);
  world.write32(game_globals::battle_scene_triangles, kTriangles);
  world.write32(game_globals::battle_scene_triangle_count,
                static_cast<u32>(ground.triangles.size()));
  (void)world.module.memory().write_u8(game_globals::battle_triangle_visit_stamp, 1);
  for (u32 o = 0; o < 11; o++) {
    const u32 object = 0x80013000 + 0x120 * o, root = kRoots + 0x80 * o;
    for (u32 i = 0; i < 284; i += 4) world.write32(object + i, 0);
    for (u32 i = 0; i < 124; i += 4) world.write32(root + i, 0);
    world.write32(object + 4, root);
    world.write16(object + 30, 0xFFFF);
    world.write32(kObjectList + 4 * o, object);
  }
  // These words are set once, before the loop, so each frame goes on from what the previous one
  // left there, as in play.
  for (u32 p = 0; p < 24; p++) world.write32(kLast + 4 * p, 0xFFFFFFFF);
  u32 frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Alternates between -12 and 12, which makes the 24-unit move. The points take it with
    // opposite signs on their two axes, the objects with the same sign.
    const s32 sway = (frame++ & 1) ? 12 : -12;
    for (u32 o = 0; o < 11; o++) {
      const u32 root = kRoots + 0x80 * o;
      world.write32(root + 92, static_cast<u32>(-1100 + 200 * static_cast<s32>(o) + sway));
      world.write32(root + 100, static_cast<u32>(-600 + 100 * static_cast<s32>(o % 5) + sway));
    }
    for (u32 p = 0; p < 24; p++) {
      world.write16(kMoving + 8 * p, static_cast<u16>(-1200 + 100 * static_cast<s32>(p) + sway));
      world.write16(kMoving + 8 * p + 4,
                    static_cast<u16>(-700 + 50 * static_cast<s32>(p % 20) - sway));
    }
    state.ResumeTiming();
    world.call(kGroundFrame, {kObjectList, 11, kMoving, kLast, 24});
  }
}

// 256 live projected effect sprites in front of the view, drawn at step 0 so none ends.
void bench_effect_sprites(benchmark::State& state) {
  World world;
  if (!world.ready) return state.SkipWithError("the world did not set up");
  constexpr u32 kSpritePool = 0x80010400, kView = 0x80010440, kRecords = 0x80090000;
  world.write32(kSpritePool, kRecords);
  world.write16(kSpritePool + 4, 256);
  world.write16(kSpritePool + 6, 256);
  // One record more than the 256 sprites: the extra one gets 0xFFFF at offset 22, where the live
  // ones have 0.
  for (u32 k = 0; k <= 256; k++) {
    const u32 r = kRecords + 124 * k;
    for (u32 i = 0; i < 124; i += 4) world.write32(r + i, 0);
    const s16 x = static_cast<s16>(static_cast<s32>(k % 16) * 20 - 160),
              y = static_cast<s16>(static_cast<s32>(k / 16) * 15 - 120);
    // The corners are 8 bytes apart. Bit 0 of c moves right and bit 1 down, which makes a square
    // of 12 units.
    for (u32 c = 0; c < 4; c++) {
      world.write16(r + 8 * c, static_cast<u16>(x + (c & 1) * 12));
      world.write16(r + 8 * c + 2, static_cast<u16>(y + (c >> 1) * 12));
      world.write16(r + 8 * c + 4, static_cast<u16>(static_cast<s32>(k % 7) * 10));
    }
    world.write16(r + 14, 1);
    world.write16(r + 22, k < 256 ? 0 : 0xFFFF);
    world.write16(r + 30, 0x7FFF);
    for (u32 c = 0; c < 3; c++) world.write16(r + 32 + 2 * c, 0x3FC0);
  }
  for (u32 i = 0; i < 32; i += 4) world.write32(kView + i, 0);
  for (u32 d = 0; d < 3; d++) world.write16(kView + 8 * d, 4096);
  // Offset 28 is the z of the view's translation, so the sprites lie 800 units ahead and inside
  // the view.
  world.write32(kView + 28, 800);
  world.call(kInitGeom, {});
  world.call(kSetGeomOffset, {160, 120});
  world.call(kSetGeomScreen, {400});
  world.write32(game_globals::field_model_ot_depth_shift, 2);
  for (auto _ : state) {
    state.PauseTiming();
    world.clear_ot();
    state.ResumeTiming();
    world.call(kDrawSpritePool, {kSpritePool, kView, 0, kOt, 0});
  }
}

// A 64 x 64 darken whose level changes every step (the cosine at a fast clock), its results fed
// to an inactive target so that the step is the pixel work alone.
void bench_darken_step(benchmark::State& state) {
  World world;
  if (!world.ready) return state.SkipWithError("the world did not set up");
  // The overlay's curves lie in the test heap's range: held out of it.
  if (!world.call(kHeapAlloc, {0x800B0000 - 0x8006FB00})) return state.SkipWithError("no room");
  const auto overlay = bkit::BattleOverlay::load();
  auto memory = world.module.memory();
  // Both failures end the benchmark with an error, so a missing overlay does not show up as a very
  // fast step.
  if (!overlay || !overlay->install(memory)) return state.SkipWithError("no overlay");
  constexpr u32 kAnim = 0x80010500, kInactive = 0x80010540;
  // Clears both structs, 64 bytes each. The target at kInactive is never started, so it stays
  // zero.
  for (u32 i = 0; i < 0x80; i += 4) world.write32(kAnim + i, 0);
  world.call(kStartImageAnim, {kAnim, kInactive, 0, 0x500 | 0x02, 0, 21, 13, 30, 0, 0, 0, 0, 256,
                               64, 64, 96, 256, 0, 0x800A3490});
  for (auto _ : state) world.call(kStepImageAnim, {kAnim, 0});
}

// The empty call reports in the library's default nanoseconds and the others in microseconds, so
// convert before subtracting it.
BENCHMARK(bench_empty_call);
BENCHMARK(bench_tween_step_and_pose)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_lit_tmd)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_surface)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_ground)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_effect_sprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_darken_step)->Unit(benchmark::kMicrosecond);

}  // namespace

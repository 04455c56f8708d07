// The frame's actor motion step inside the translated module: 32 walking actors on a hilly
// 2,000-triangle layer, beside an empty call into the module. The console's frame is 33.4 ms;
// the aim is 1/50 of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "field_actors_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/walk_mesh.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"

namespace {

using namespace field_actors_test;
namespace field = qel_testkit::field;
namespace L = qel_testkit::field::layout;

constexpr std::uint32_t kActors = 32;
constexpr std::uint32_t kColumns = 40, kRows = 25;  // 2,000 triangles
constexpr std::int16_t kCell = 32;
// In seconds: 0.0334 / 50 is 0.000668, so one step may take 0.668 ms before share_of_aim passes 1.
constexpr double kFrameAim = 33.4e-3 / 50;

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ready = false;

  // Setup stops at the first step that fails and leaves ready false, so a half-built field is
  // never timed. The module gets a pointer to the imports member, so a World is built in place and
  // not copied about.
  World() {
    module.set_handler(&imports);
    auto memory = module.memory();
    if (!qel_testkit::geometry_tables::install(memory)) return;
    if (!qel_testkit::call_test(module, kHeapInit)) return;
    // The fixed seed gives the same hills and headings on every run, which keeps timings
    // comparable.
    std::mt19937 rng(50);
    std::uniform_int_distribution<int> jitter(-8, 8), hill(-12, 12), heading(0, 4095);
    field::WalkMesh mesh;
    mesh.grid(0, kColumns, kRows, [&](std::uint32_t c, std::uint32_t r) {
      // Border vertices keep their exact x and z, so the outline stays a 1280 by 800 rectangle.
      // Inner ones move by at most 8, so neighbours 32 apart stay at least 16 apart and no cell
      // folds over.
      const bool edge = c == 0 || r == 0 || c == kColumns || r == kRows;
      return field::MeshVertex{static_cast<std::int16_t>(kCell * c + (edge ? 0 : jitter(rng))),
                               static_cast<std::int16_t>(hill(rng)),
                               static_cast<std::int16_t>(kCell * r + (edge ? 0 : jitter(rng)))};
    });
    if (!mesh.place(memory, 0x80028000)) return;
    const field::FieldActors actors(0x80020000, kActors);
    if (!actors.place(memory)) return;
    for (std::uint32_t i = 0; i < kActors; ++i) {
      auto a = field::ActorRecord::after_reset();
      // Eight actors to a row, 144 apart, with rows 150 apart: the last one, i = 31, stands at
      // (1108, 550), well inside the mesh.
      const std::int32_t x = 100 + 36 * (i % 8) * 4, z = 100 + 150 * (i / 8);
      a.place(x, 0, z);
      a.heading = static_cast<std::int16_t>(heading(rng));
      a.triangle[0] = static_cast<std::int16_t>(floor_triangle(memory, x, z));
      if (!field::write_record(memory, actors.actor(i), a)) return;
    }
    (void)memory.write_u32(L::kMonitorAbsent, 1);
    (void)memory.write_u32(L::kUpdateRan, 1);
    (void)memory.write_u32(L::kWorkControlled, 200);
    (void)memory.write_u16(L::kWorkScale, 4096);
    ready = true;
  }

  // Asks the module itself for the triangle on layer 0, so the mesh must be in place first. The
  // point and normal go to scratch cells nobody reads here.
  std::int32_t floor_triangle(qel_core::memory::GameMemory& memory, std::int32_t x,
                              std::int32_t z) {
    const std::uint32_t args[5] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(z), 0,
                                   0x80043000, 0x80043010};
    for (std::uint32_t i = 0; i < 5; ++i) (void)memory.write_u32(kArguments + 4 * i, args[i]);
    return static_cast<std::int32_t>(
        qel_testkit::call_test(module, kFindFloorTriangle).value_or(0));
  }
};

void run(benchmark::State& state, Entry entry) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the field did not set up");
    return;
  }
  // Taken after the World is built, so setup stays out of the counter. Iterations share one World,
  // each going on from the state the last one left.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    (void)world.module.memory().write_u32(0x10000FC8, 0);  // no yield to the host
    benchmark::DoNotOptimize(qel_testkit::bench_call(world.module, entry));
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // The call's time as a share of the aim (1 = the whole 1/50 of a frame).
  state.counters["share_of_aim"] = took.count() / double(state.iterations()) / kFrameAim;
}

// The cost of entering the module alone, to be set against the motion step's time.
void BM_EmptyCall(benchmark::State& s) { run(s, kNothing); }
void BM_MotionStep32Actors(benchmark::State& s) { run(s, kMotionStep); }

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_MotionStep32Actors);

}  // namespace

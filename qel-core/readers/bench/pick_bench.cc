// Picking on big synthetic fields. Aims: `Field::pick` on four layers of 8,192 triangles under
// 50 us, beside a scan that intersects every navigation triangle; the `pick_walkable` fallback
// over 4,096 reachable triangles under 2 ms; `actor_at` among 64 actors under 5 us.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "qel_core/readers/field/graph.h"
#include "qel_core/readers/field/pick.h"
#include "qel_core/readers/field/route.h"
#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"

namespace {

using namespace qel_core::field;
namespace kit = qel_testkit::field;

// Looking down at 45 degrees from `eye` (y grows downward).
Camera oblique(V3 eye) {
  const float c = std::sqrt(0.5f);
  Camera camera{.rotation = {{{1, 0, 0}, {0, c, -c}, {0, c, c}}}, .projection = 200};
  for (std::uint32_t i = 0; i < 3; ++i) {
    const auto& r = camera.rotation[i];
    camera.translation[i] = -(r[0] * eye.x + r[1] * eye.y + r[2] * eye.z);
  }
  return camera;
}

Field read_field(kit::SyntheticField& built, qel_testkit::game_memory::ModuleMemory& memory) {
  if (!built.place(memory.memory(), qel_testkit::game_memory::kFreeRam)) std::abort();
  const auto field = Field::read(memory.memory());
  if (!field) std::abort();
  return *field;
}

// Four layers of 64 x 64 cells of 16 units, 100 units apart, the actor on layer 0.
struct Floors {
  Floors() {
    kit::SyntheticField built(4);
    for (std::uint32_t l = 0; l < 4; ++l) {
      built.grid(l, {.x0 = 0,
                     .z0 = 0,
                     .cell = 16,
                     .columns = 64,
                     .rows = 64,
                     .y = static_cast<std::int16_t>(-100 * static_cast<int>(l))});
    }
    built.drawable({.x = 500, .z = 500});
    built.work.controlled = 0;
    field = read_field(built, memory);
    field.camera = oblique({512, -700, -300});
    // The game keeps each actor's triangle; without it every reach question scans the layer.
    field.actors[0]->triangle_hints[0] =
        static_cast<std::int16_t>(*(*field.layers)[0].locate(500, 500));
  }
  qel_testkit::game_memory::ModuleMemory memory;
  Field field;
};

Floors& floors() {
  static Floors f;
  return f;
}

// Sixteen screen points over the floors; their reach answers are kept after the first round.
ScreenPoint pointer(std::uint32_t n) {
  return {100 + 8.0f * static_cast<float>(n % 16), 60 + 6.0f * static_cast<float>(n % 16)};
}

void BM_Pick(benchmark::State& state) {
  const Field& field = floors().field;
  std::uint32_t n = 0, hits = 0;
  for (auto _ : state) {
    const auto hit = field.pick(pointer(n++));
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  if (hits != n) state.SkipWithError("a pointer missed the floors");
}
BENCHMARK(BM_Pick)->Unit(benchmark::kMicrosecond);

// The same question answered by intersecting every triangle of the navigation layers.
void BM_PickByScan(benchmark::State& state) {
  const Field& field = floors().field;
  const auto& layers = *field.layers;
  std::uint32_t n = 0;
  for (auto _ : state) {
    const auto ray = field.camera.ray(pointer(n++));
    float nearest = INFINITY;
    for (std::uint32_t l = 0; l < navigation_layers(layers); ++l) {
      for (std::uint32_t t = 0; t < layers[l].triangles.size(); ++t) {
        const auto [a, b, c] = layers[l].corners(t);
        if (const auto hit = intersect(ray->origin, ray->direction, a, b, c))
          nearest = std::fmin(nearest, *hit);
      }
    }
    benchmark::DoNotOptimize(nearest);
  }
}
BENCHMARK(BM_PickByScan)->Unit(benchmark::kMicrosecond);

// 64 x 34 cells of 16 units whose last two rows are walls: 4,096 reachable triangles, seen from
// straight above; the pointer rests on the walls.
struct Walled {
  Walled() {
    kit::SyntheticField built;
    kit::CellGrid ground{.x0 = 0, .z0 = 0, .cell = 16, .columns = 64, .rows = 34};
    for (std::uint32_t cell = 64 * 32; cell < 64 * 34; ++cell) ground.holes.push_back(cell);
    built.grid(0, ground);
    built.drawable({.x = 8, .z = 8});
    built.work.controlled = 0;
    field = read_field(built, memory);
    field.camera = {.rotation = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
                    .translation = {-512, -272, 640},
                    .projection = 200};
  }
  qel_testkit::game_memory::ModuleMemory memory;
  Field field;
};

void BM_PickWalkableFallback(benchmark::State& state) {
  static Walled walled;
  const Field& field = walled.field;
  const ScreenPoint over_the_wall{160, 112 + (528 - 272) * 200.0f / 640};
  const auto direct = field.pick(over_the_wall);
  if (!direct || direct->reach != Reach::Invalid) {
    state.SkipWithError("the pointer is not over the wall");
    return;
  }
  for (auto _ : state) {
    const auto pick = field.pick_walkable(over_the_wall, 48);
    if (!pick) state.SkipWithError("no walkable point");
    benchmark::DoNotOptimize(pick);
  }
}
BENCHMARK(BM_PickWalkableFallback)->Unit(benchmark::kMicrosecond);

// 64 actors in a ring about the controlled one.
void BM_ActorAt(benchmark::State& state) {
  Field field;
  field.camera = oblique({0, -300, -300});
  field.actors.push_back(Actor{});
  for (int k = 0; k < 64; ++k) {
    const float a = static_cast<float>(k) * 0.098f;
    field.actors.push_back(
        Actor{.position = {200 * std::cos(a), 0, 200 * std::sin(a)}, .height = 96});
  }
  field.controlled = 0;
  const auto target = field.camera.project(field.actors[20]->position);
  for (auto _ : state) {
    const auto slot = field.actor_at(*target, 18);
    if (slot != 20u) state.SkipWithError("the pointed actor was not found");
    benchmark::DoNotOptimize(slot);
  }
}
BENCHMARK(BM_ActorAt)->Unit(benchmark::kNanosecond);

}  // namespace

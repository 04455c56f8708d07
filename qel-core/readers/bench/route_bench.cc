// Routes on a field whose navigation layers hold 4,096 triangles each (64 x 32 cells of 16 units),
// the first crossed by two raised slides only a leap passes, with six other actors about. Aims: a
// cold route across the field under 1/8 of a console frame (2 ms), a memo hit while walking that
// route under 20 us, a reach cache hit under 1 us, `reachable` from scratch over three layers
// under 2 ms; a remembered corridor that cannot be walked refused no slower than the memo hit;
// one route and one reach question on a mesh of whole-extent triangles and on random garbage
// each under 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <variant>

#include "crossing_field.h"
#include "hostile_meshes.h"
#include "qel_core/readers/field/route.h"
#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"

namespace {

using namespace qel_core::field;
namespace kit = qel_testkit::field;

struct Crossing {
  Crossing() {
    kit::SyntheticField field(4);
    qel_core::bench::add_crossing(field);
    for (std::uint32_t l = 1; l < 3; ++l) {
      field.grid(l, {.x0 = 0,
                     .z0 = 0,
                     .cell = 16,
                     .columns = qel_core::bench::kCrossingColumns,
                     .rows = qel_core::bench::kCrossingRows,
                     .y = static_cast<std::int16_t>(-300 * static_cast<int>(l))});
    }
    field.grid(3, {.x0 = 0, .z0 = 0, .cell = 64, .y = -1200});
    if (!field.place(memory.memory(), qel_testkit::game_memory::kFreeRam)) std::abort();
    snapshot = *Field::read(memory.memory());
    actor = *snapshot.actors[0];
    // The game keeps each actor's triangle; without it every question scans the layer.
    actor.triangle_hints[0] = static_cast<std::int16_t>(*(*snapshot.layers)[0].locate(8, 8));
    // Found once: locating a point scans the layer, which is no part of what is measured.
    target_triangle = *(*snapshot.layers)[0].locate(1000, 24);
  }

  V3 target() const { return {1000, 0, 24}; }

  qel_testkit::game_memory::ModuleMemory memory;
  Field snapshot;
  Actor actor;
  std::uint32_t target_triangle = 0;
};

Crossing& crossing() {
  static Crossing field;
  return field;
}

void BM_ColdRoute(benchmark::State& state) {
  auto& c = crossing();
  bool leapt = false;
  for (auto _ : state) {
    Leaps leaps;
    const auto r = c.snapshot.route_with(c.actor, 0, c.target_triangle, c.target(), leaps);
    leapt = r && r->has_jump;
    benchmark::DoNotOptimize(r);
  }
  if (!leapt) state.SkipWithError("no route with a leap");
}
BENCHMARK(BM_ColdRoute)->Unit(benchmark::kMicrosecond);

void BM_MemoHit(benchmark::State& state) {
  auto& c = crossing();
  Leaps leaps;
  if (!c.snapshot.route_with(c.actor, 0, c.target_triangle, c.target(), leaps)) {
    state.SkipWithError("no route");
    return;
  }
  // A quarter of the way along the remembered path.
  const Path& path = leaps.memo.back().path;
  Actor walking = c.actor;
  walking.position = (*c.snapshot.layers)[0].centroid(path[path.size() / 4].node);
  walking.triangle_hints[0] = static_cast<std::int16_t>(path[path.size() / 4].node);
  const std::uint64_t before = searches_run();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        c.snapshot.route_with(walking, 0, c.target_triangle, c.target(), leaps));
  }
  if (searches_run() != before) state.SkipWithError("the memo did not answer");
}
BENCHMARK(BM_MemoHit)->Unit(benchmark::kMicrosecond);

// The memo hit's remembered path with one step swapped for a triangle its predecessor is not
// linked to, near the end: the funnel refuses the corridor and the request ends with no route.
void BM_RememberedCorridorThatCannotBeWalked(benchmark::State& state) {
  auto& c = crossing();
  Leaps leaps;
  if (!c.snapshot.route_with(c.actor, 0, c.target_triangle, c.target(), leaps)) {
    state.SkipWithError("no route");
    return;
  }
  Path& path = leaps.memo.back().path;
  const auto walked = std::ranges::find_if(
      path, [](const Step& step) { return !std::holds_alternative<way::Walk>(step.way); });
  if (walked == path.begin()) {
    state.SkipWithError("the path does not walk first");
    return;
  }
  (walked - 1)->node = path.front().node;  // far from its neighbour on the path
  bool refused = true;
  for (auto _ : state) {
    const auto r = c.snapshot.route_with(c.actor, 0, c.target_triangle, c.target(), leaps);
    refused = refused && !r;
    benchmark::DoNotOptimize(r);
  }
  if (!refused) state.SkipWithError("a route came back");
}
BENCHMARK(BM_RememberedCorridorThatCannotBeWalked)->Unit(benchmark::kMicrosecond);

void BM_ReachCacheHit(benchmark::State& state) {
  auto& c = crossing();
  c.snapshot.reach(c.actor, 0, c.target_triangle, c.target());
  const std::uint64_t before = searches_run();
  for (auto _ : state)
    benchmark::DoNotOptimize(c.snapshot.reach(c.actor, 0, c.target_triangle, c.target()));
  if (searches_run() != before) state.SkipWithError("the cache did not answer");
}
BENCHMARK(BM_ReachCacheHit)->Unit(benchmark::kNanosecond);

void BM_ReachableFromScratch(benchmark::State& state) {
  auto& c = crossing();
  for (auto _ : state) {
    *Leaps::borrow() = Leaps{};
    benchmark::DoNotOptimize(c.snapshot.reachable(c.actor));
  }
}
BENCHMARK(BM_ReachableFromScratch)->Unit(benchmark::kMicrosecond);

// Last, so that their reach answers fill the thread's cache only after the cache hit is measured:
// one cold route and one cold reach question on each hostile mesh, to the last triangle of
// layer 0 from the first.
qel_core::bench::HostileField& hostile(std::int64_t kind) {
  using Kind = qel_core::bench::HostileField::Kind;
  static qel_core::bench::HostileField whole(Kind::WholeExtent), garbage(Kind::Garbage);
  return kind == 0 ? whole : garbage;
}

struct HostileQuestion {
  Actor actor;
  std::uint32_t triangle = 0;
  V3 target;
};

// The last triangle of layer 0 the planner does not refuse outright (no hole, not closed).
HostileQuestion hostile_question(const Field& f) {
  HostileQuestion q{*f.actors[0]};
  q.actor.triangle_hints[0] = 0;  // the actor stands on the first triangle whatever it covers
  const Layer& layer = (*f.layers)[0];
  q.triangle = static_cast<std::uint32_t>(layer.triangles.size());
  while (q.triangle > 1) {
    const std::uint32_t word = attribute_of(f, layer.triangles[--q.triangle]);
    if (!(word & kHole) && !blocks(word, blocking_class(q.actor))) break;
  }
  q.target = layer.centroid(q.triangle);
  return q;
}

void BM_HostileMeshRoute(benchmark::State& state) {
  const Field& f = hostile(state.range(0)).snapshot;
  const HostileQuestion q = hostile_question(f);
  bool routed = false;
  for (auto _ : state) {
    Leaps leaps;
    const auto r = f.route_with(q.actor, 0, q.triangle, q.target, leaps);
    routed = r.has_value();
    benchmark::DoNotOptimize(r);
  }
  state.counters["routed"] = routed;
}
BENCHMARK(BM_HostileMeshRoute)->Arg(0)->Arg(1)->ArgName("garbage")->Unit(benchmark::kMillisecond);

void BM_HostileMeshReach(benchmark::State& state) {
  const Field& f = hostile(state.range(0)).snapshot;
  HostileQuestion q = hostile_question(f);
  std::uint32_t salt = 0;
  Reach answer = Reach::Invalid;
  for (auto _ : state) {
    *Leaps::borrow() = Leaps{};
    q.actor.layer_flags = ++salt << 16;  // bits navigation does not read: no kept answer
    answer = f.reach(q.actor, 0, q.triangle, q.target);
    benchmark::DoNotOptimize(answer);
  }
  state.counters["reach"] = static_cast<double>(answer);
}
BENCHMARK(BM_HostileMeshReach)->Arg(0)->Arg(1)->ArgName("garbage")->Unit(benchmark::kMillisecond);

}  // namespace

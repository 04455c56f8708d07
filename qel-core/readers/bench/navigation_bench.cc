// Walk navigation on a field of two layers whose navigation layer holds 4,096 triangles, crossed
// by four raised slides that only a leap passes. Aims: a complete leap flood under 1/10 of a
// console frame (1.7 ms), a second search with the leap state kept under 50 us, one jump
// evaluation under 20 us. A walk flood and the graph's building stand beside them for ratios.
#include <benchmark/benchmark.h>

#include <random>

#include "qel_core/readers/field/search.h"
#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"

namespace {

using namespace qel_core::field;
namespace kit = qel_testkit::field;

constexpr std::uint32_t kColumns = 64, kRows = 32;  // 16-unit cells, two triangles each
constexpr std::uint32_t kWallWord = 0x20;

// Grid point columns 8 to 10 of every 16 stand 30 units up: cells 8 and 9 are the slide's top,
// cells 7 and 10 the ramps no step climbs onto it.
bool raised(std::uint32_t point_column) {
  const std::uint32_t k = point_column % 16;
  return k >= 8 && k <= 10;
}

struct Stripes {
  Stripes() {
    kit::SyntheticField field(2);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> chance(0, 1);
    kit::CellGrid ground{.x0 = 0,
                         .z0 = 0,
                         .cell = 16,
                         .columns = kColumns,
                         .rows = kRows,
                         .height = [](std::uint32_t c, std::uint32_t) {
                           return static_cast<std::int16_t>(raised(c) ? -30 : 0);
                         }};
    for (std::uint32_t cell = 0; cell < kColumns * kRows; ++cell) {
      const std::uint32_t column = cell % kColumns % 16;
      if (column == 8 || column == 9)
        ground.attributes[cell] = kSlide;
      else if (cell != 0 && column != 7 && column != 10 && chance(random) < 0.05f)
        ground.attributes[cell] = kWallWord;
    }
    field.grid(0, ground);
    field.grid(1, {.x0 = 0, .z0 = 0, .cell = 64, .columns = 16, .rows = 8, .y = -200});
    field.drawable({.x = 8, .z = 8, .flags = 0x100});
    if (!field.place(memory.memory(), qel_testkit::game_memory::kFreeRam)) std::abort();
    snapshot = *Field::read(memory.memory());
    actor = *snapshot.actors[0];
  }

  // Triangle 0 to the far side of the first slide, in the same row.
  std::uint32_t goal() const { return 2 * 14; }

  qel_testkit::game_memory::ModuleMemory memory;
  Field snapshot;
  Actor actor;
};

Stripes& stripes() {
  static Stripes field;
  return field;
}

// A complete flood from triangle 0, with leaps or without.
void flood(const Field& f, const Actor& actor, Leaps& leaps, bool leaping) {
  leaps.keep_for(f, actor, jump_of(actor));
  Graph graph = leaps.take_graph(f, actor);
  Search search = leaps.take_spare();
  search.reset(graph.nodes.count);
  search.seed(0, 0, kNoNode, way::Walk{}, 0);
  const V3 at = graph.centroids[0];
  f.search(actor, graph, search, kNoNode, at.x, at.z, leaps,
           leaping ? std::optional(std::span<const Obstacle>{}) : std::nullopt);
  benchmark::DoNotOptimize(search.cost.data());
  leaps.spare = std::move(search);
  leaps.put_back(std::move(graph));
}

void BM_LeapFloodFromScratch(benchmark::State& state) {
  auto& s = stripes();
  for (auto _ : state) {
    Leaps leaps;
    flood(s.snapshot, s.actor, leaps, true);
  }
}
BENCHMARK(BM_LeapFloodFromScratch)->Unit(benchmark::kMicrosecond);

// Floods again on a graph already expanded, with the jumps evaluated.
void BM_FloodKept(benchmark::State& state, bool leaping) {
  auto& s = stripes();
  Leaps leaps;
  flood(s.snapshot, s.actor, leaps, leaping);
  for (auto _ : state) flood(s.snapshot, s.actor, leaps, leaping);
}
BENCHMARK_CAPTURE(BM_FloodKept, leaping, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FloodKept, walking, false)->Unit(benchmark::kMicrosecond);

// A search across the first slide after a flood has expanded the graph and evaluated the jumps.
void BM_SecondSearch(benchmark::State& state) {
  auto& s = stripes();
  Leaps leaps;
  flood(s.snapshot, s.actor, leaps, true);
  Graph graph = leaps.take_graph(s.snapshot, s.actor);
  Search search = leaps.take_spare();
  const V3 target = graph.centroids[s.goal()];
  for (auto _ : state) {
    search.reset(graph.nodes.count);
    search.seed(0, 0, kNoNode, way::Walk{}, ground_distance(graph.centroids[0], target));
    s.snapshot.search(s.actor, graph, search, s.goal(), target.x, target.z, leaps,
                      std::span<const Obstacle>{});
    benchmark::DoNotOptimize(search.cost[s.goal()]);
  }
  if (!(search.cost[s.goal()] < 1e30f)) state.SkipWithError("the goal was not reached");
}
BENCHMARK(BM_SecondSearch)->Unit(benchmark::kMicrosecond);

// The leap from cell 7's far triangle of row 0 across the first slide.
void BM_JumpEvaluation(benchmark::State& state) {
  auto& s = stripes();
  Graph graph = Graph::of(s.snapshot, s.actor);
  graph.grids(*s.snapshot.layers, 0, true);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        s.snapshot.flight(s.actor, graph, 0, 2 * 7 + 1, 2, jump_of(s.actor), graph.height));
  }
  if (!s.snapshot.flight(s.actor, graph, 0, 2 * 7 + 1, 2, jump_of(s.actor), graph.height))
    state.SkipWithError("no jump");
}
BENCHMARK(BM_JumpEvaluation)->Unit(benchmark::kMicrosecond);

void BM_GraphOf(benchmark::State& state) {
  auto& s = stripes();
  for (auto _ : state) benchmark::DoNotOptimize(Graph::of(s.snapshot, s.actor));
}
BENCHMARK(BM_GraphOf)->Unit(benchmark::kMicrosecond);

}  // namespace

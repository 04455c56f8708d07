// The field snapshot and the walk-mesh grid on a field of four layers of 8,192 triangles each and
// 64 actors. Aims: a read of unchanged memory (revalidation only) under 1/50 of a console frame
// (333 us), the rebuild after one changed byte under 4 ms, the grid of one layer under 1 ms and
// a located point under 100 ns. The copy of every mesh byte and the scan of the layer stand
// beside them for the ratios.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "qel_core/readers/field/grid.h"
#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"

namespace {

using namespace qel_core::field;
namespace kit = qel_testkit::field;

struct FourLayers {
  FourLayers() {
    kit::SyntheticField field(4);
    for (std::uint32_t l = 0; l < 4; ++l) {
      field.grid(l, {.x0 = static_cast<std::int16_t>(-512),
                     .z0 = -512,
                     .cell = 16,
                     .columns = 64,
                     .rows = 64,
                     .height =
                         [l](std::uint32_t c, std::uint32_t r) {
                           return static_cast<std::int16_t>(-200 * static_cast<int>(l) +
                                                            static_cast<int>((c * 7 + r * 3) % 23));
                         },
                     .attributes = {{5, 0x4}, {77, 0x400000}},
                     .holes = {100, 200}});
    }
    for (std::int32_t k = 0; k < 64; ++k)
      field.drawable(
          {.x = 8 * k, .z = -4 * k, .triangles = {static_cast<std::int16_t>(k), 0, 0, 0}});
    field.work.controlled = 3;
    placed = *field.place(memory.memory(), qel_testkit::game_memory::kFreeRam);
    snapshot = *Field::read(memory.memory());
  }
  qel_testkit::game_memory::ModuleMemory memory;
  kit::PlacedField placed;
  Field snapshot;
};

FourLayers& four_layers() {
  static FourLayers field;
  return field;
}

void BM_FieldReadUnchanged(benchmark::State& state) {
  auto& f = four_layers();
  for (auto _ : state) benchmark::DoNotOptimize(Field::read(f.memory.memory()));
}
BENCHMARK(BM_FieldReadUnchanged)->Unit(benchmark::kMicrosecond);

// What revalidation must look at: one copy of every triangle and vertex array.
void BM_CopyMeshBytes(benchmark::State& state) {
  auto& f = four_layers();
  std::vector<std::uint8_t> out(f.placed.mesh.end - f.placed.mesh.attributes);
  for (auto _ : state) {
    std::memcpy(out.data(), f.memory.base() + f.placed.mesh.attributes, out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyMeshBytes)->Unit(benchmark::kMicrosecond);

void BM_FieldReadAfterOneChangedByte(benchmark::State& state) {
  auto& f = four_layers();
  const std::uint32_t vertex = f.placed.mesh.vertices[3] + 8 * 100 + 2;
  std::uint8_t flip = 1;
  for (auto _ : state) {
    f.memory.put_u8(vertex, static_cast<std::uint8_t>(f.memory.base()[vertex] ^ flip));
    benchmark::DoNotOptimize(Field::read(f.memory.memory()));
  }
}
BENCHMARK(BM_FieldReadAfterOneChangedByte)->Unit(benchmark::kMicrosecond);

void BM_GridOf(benchmark::State& state) {
  const Layer& layer = four_layers().snapshot.layers->front();
  for (auto _ : state) benchmark::DoNotOptimize(Grid::of(layer));
}
BENCHMARK(BM_GridOf)->Unit(benchmark::kMicrosecond);

std::vector<std::pair<float, float>> points() {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> at(-520, 520);
  std::vector<std::pair<float, float>> out(4096);
  for (auto& p : out) p = {at(random), at(random)};
  return out;
}

void BM_GridLocate(benchmark::State& state) {
  const Layer& layer = four_layers().snapshot.layers->front();
  const Grid grid = Grid::of(layer);
  const auto at = points();
  std::size_t k = 0;
  for (auto _ : state) {
    const auto& [x, z] = at[k++ & 4095];
    benchmark::DoNotOptimize(grid.locate(layer, x, z));
  }
}
BENCHMARK(BM_GridLocate);

void BM_LayerLocate(benchmark::State& state) {
  const Layer& layer = four_layers().snapshot.layers->front();
  const auto at = points();
  std::size_t k = 0;
  for (auto _ : state) {
    const auto& [x, z] = at[k++ & 4095];
    benchmark::DoNotOptimize(layer.locate(x, z));
  }
}
BENCHMARK(BM_LayerLocate)->Unit(benchmark::kMicrosecond);

}  // namespace

// The area's two image uploads in the module on the host: each unpacks its TIM list into video
// memory through the real GPU device, then the terrain builds 64 faded palettes and the area
// image 16, 79 of them loaded; against one console frame (1/60 s), which they must stay well
// inside. Placing the packed images in their blocks is untimed.
#include <benchmark/benchmark.h>

#include "qel_testkit/worldmap/area_files.h"
#include "worldmap_disc.h"

namespace worldmap_area_bench {
namespace {

using namespace worldmap_disc_test;

constexpr double kConsoleFrameSeconds = 1.0 / 60;

struct BenchArea {
  BenchArea() {
    if (auto started = world.start(); !started) error = started.error();
    const auto files = kit::area_files(world.area());
    terrain = files[1];
    image = files[2];
    if (error.empty() && !world.disc.run(kGraphicsReset)) error = "no graphics reset";
  }
  bool place() {
    if (!world.disc.run(kPlaceImages, static_cast<u32>(terrain.size()),
                        static_cast<u32>(image.size()))) {
      return false;
    }
    auto memory = world.disc.module.memory();
    return memory.write(world.disc.word(L::kTerrainImage), terrain).has_value() &&
           memory.write(world.disc.word(L::kAreaImage), image).has_value();
  }
  WorldDisc world;
  Bytes terrain, image;
  std::string error;
};

void BM_AreaImageUploads(benchmark::State& state) {
  BenchArea b;
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  for (auto _ : state) {
    state.PauseTiming();
    const bool placed = b.place();
    state.ResumeTiming();
    if (!placed) return state.SkipWithError("the images were not placed");
    if (!b.world.disc.run(kUploadAreaImage) || !b.world.disc.run(kTerrainUploadImage)) {
      return state.SkipWithError("an upload failed");
    }
  }
  // How many such pairs of uploads one console frame's time holds.
  state.counters["per_console_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kConsoleFrameSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AreaImageUploads)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace worldmap_area_bench

// The draw trace's reading of the game's rings and its recognition of movie pictures, each
// beside the plain pass over the same bytes that bounds it: ingest of a full projection ring
// (65,536 records), 65,536 vertex links and 4,096 revealed faces beside copying those bytes,
// and a 16 x 240 movie upload beside one hash of its pixels.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "qel_gpu/gpu.h"
#include "rings.h"

namespace {

using qel_gpu::Gpu;
using qel_gpu::rings::Rings;

constexpr std::uint32_t kProjections = 65'536;
constexpr std::uint32_t kReveals = 4'096;
constexpr std::uint32_t kModels = 64;
constexpr std::uint32_t kFacePlaces = 0x80010000;  // the ordering table the faces belong in
constexpr std::uint32_t kPositions = 1'024;

std::uint32_t xy(int x, int y) {
  return (static_cast<std::uint32_t>(x) & 0xFFFF) | (static_cast<std::uint32_t>(y) & 0xFFFF) << 16;
}

// A frame's rings: models placed and projected, scenery, sprite anchors; every projected
// coordinate stored into a packet and linked; faces revealed at the screen's edges.
Rings frame_rings(std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto between = [&random](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  Rings rings;
  std::vector<std::uint32_t> sxy;
  for (std::uint32_t model = 0; model < kModels; ++model) {
    for (std::uint16_t column = 0; column < 4; ++column) {
      rings.project({.sz = column, .kind = 11, .owner = 0x80100000 + 16 * model});
      sxy.push_back(0);
    }
  }
  // Runs of one object's vertices, as the game projects them: models (kind 1 with their owner),
  // scenery (kind 0) and now and then a sprite's anchor.
  while (sxy.size() < kProjections) {
    const int what = between(0, 99);
    const std::uint8_t kind = what < 2 ? 3 : what < 50 ? 0 : 1;
    const std::uint32_t owner =
        kind == 0 ? 0 : 0x80100000 + 16 * static_cast<std::uint32_t>(between(0, kModels - 1));
    const int run = kind == 3 ? 1 : between(8, 64);
    for (int k = 0; k < run && sxy.size() < kProjections; ++k) {
      const std::uint32_t word = xy(between(-200, 520), between(-100, 340));
      rings.vertex(word, static_cast<std::uint16_t>(between(1, 4000)), kind, owner);
      sxy.push_back(word);
    }
  }
  for (std::uint32_t n = 0; n < kProjections; ++n) {
    rings.link(0x80040000 + 4 * n, sxy[n], sxy[n] == 0 ? 0 : n + 1);
  }
  for (std::uint32_t face = 0; face < kReveals; ++face) {
    const std::uint32_t a = 256 + 4 * face;  // a textured Gouraud quad of four projected corners
    const std::array<std::uint32_t, 12> words = {0x3C808080, sxy[a],        0,          0x808080,
                                                 sxy[a + 1], 0x0108u << 16, 0x808080,   sxy[a + 2],
                                                 0,          0x808080,      sxy[a + 3], 0};
    rings.reveal(kFacePlaces + 4 * (face % kPositions), words, 4);
  }
  return rings;
}

Gpu tracing() {
  Gpu gpu;
  gpu.set_trace(true);
  (void)gpu.take_render_trace();
  return gpu;
}

void BM_IngestFullRings(benchmark::State& state) {
  const Rings rings = frame_rings(1);
  Gpu gpu = tracing();
  for (auto _ : state) {
    gpu.trace_projection_iter(rings.first(), rings.projection_entries(), rings.link_entries(),
                              rings.reveal_entries());
    state.PauseTiming();
    // The frame's drawing reaches the faces' places, and the next frame begins.
    for (std::uint32_t position = 0; position < kPositions; ++position) {
      gpu.trace_source(kFacePlaces + 4 * position);
    }
    gpu.trace_source(0);
    gpu.trace_vblank();
    gpu.trace->ops.clear();
    state.ResumeTiming();
  }
  state.counters["pages"] =
      static_cast<double>(std::count_if(gpu.trace->pages.begin(), gpu.trace->pages.end(),
                                        [](const auto& p) { return p != nullptr; }));
}
BENCHMARK(BM_IngestFullRings)->Unit(benchmark::kMillisecond);

// The floor under ingest: one copy of the bytes it reads.
void BM_CopyFullRings(benchmark::State& state) {
  const Rings rings = frame_rings(1);
  std::vector<std::uint8_t> out(64 << 20);
  for (auto _ : state) {
    std::size_t at = 0;
    for (const auto& runs :
         {rings.projection_entries(), rings.link_entries(), rings.reveal_entries()}) {
      std::memcpy(out.data() + at, runs.first.data(), runs.first.size());
      at += runs.first.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CopyFullRings)->Unit(benchmark::kMillisecond);

// A 16 x 240 picture of fifteen decoded blocks, all known to the trace.
struct Movie {
  qel_gpu::trace::SharedPixels pixels;
  std::vector<qel_gpu::trace::DecodedMacroblock> blocks;

  Movie() {
    auto picture = std::make_shared<std::vector<std::uint16_t>>(16 * 240);
    for (std::size_t i = 0; i < picture->size(); ++i) {
      (*picture)[i] = static_cast<std::uint16_t>((i * 2654435761u) >> 17);
    }
    for (std::size_t j = 0; j < 15; ++j) {
      qel_gpu::trace::DecodedMacroblock b;
      b.key = qel_gpu::trace::pixel_hash(
          std::span<const std::uint16_t>(*picture).subspan(256 * j, 256));
      blocks.push_back(b);
    }
    pixels = std::move(picture);
  }
};

void BM_MovieBlocks16x240(benchmark::State& state) {
  const Movie movie;
  Gpu gpu = tracing();
  gpu.trace_macroblocks(movie.blocks);
  qel_gpu::trace::Recorder& r = *gpu.trace;
  const qel_gpu::trace::VramRect rect{512, 0, 16, 240};
  for (auto _ : state) {
    r.forget_movie(rect);  // as the upload's write does first
    r.movie_blocks(rect, movie.pixels);
    r.ops.clear();
  }
  state.counters["blocks"] = static_cast<double>(r.movie_rects.size());
}
BENCHMARK(BM_MovieBlocks16x240)->Unit(benchmark::kMicrosecond);

// The floor under recognising an upload: one hash of its pixels.
void BM_HashUpload16x240(benchmark::State& state) {
  const Movie movie;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qel_gpu::trace::pixel_hash(*movie.pixels));
  }
}
BENCHMARK(BM_HashUpload16x240)->Unit(benchmark::kMicrosecond);

}  // namespace

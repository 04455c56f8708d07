// GP0 intake over a frame-like mix of primitives (drawn at once, deferred while tracing, and
// traced with a render trace taken each frame), the hand-off alone, and the RGBA8 conversion of
// a 640x480 picture.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <span>
#include <vector>

#include "qel_gpu/gpu.h"

namespace {

using qel_gpu::Gpu;

std::uint32_t xy(int x, int y) {
  return (static_cast<std::uint32_t>(x) & 0x7FF) | (static_cast<std::uint32_t>(y) & 0x7FF) << 16;
}

// One frame of a 320x240 scene: textured 4-bit model quads and triangles, shaded triangles,
// 16x16 and variable sprites of a 4-bit sheet, flat boxes, a few lines and mode changes, over
// a cleared screen; about 1,500 primitives.
std::vector<std::uint32_t> frame_words(std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto between = [&random](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  const std::uint32_t clut = 0 | 480u << 6;
  const std::uint32_t page = 10 | 1u << 4;  // 4-bit page at (640, 256)
  std::vector<std::uint32_t> w = {
      0xE1000200 | page, 0xE2000000, 0xE3000000, 0xE4000000 | 319 | 239 << 10,
      0xE5000000,        0xE6000000, 0x02000000, 0,
      320 | 240 << 16};
  for (int i = 0; i < 1500; ++i) {
    const int x = between(0, 300), y = between(0, 220), s = between(4, 24);
    const auto uv = [&](int u, int v) {
      return static_cast<std::uint32_t>((u & 0xFF) | (v & 0xFF) << 8);
    };
    const int kind = between(0, 99);
    if (kind < 40) {  // textured quad, modulated
      w.insert(w.end(), {0x2C808080u | between(0, 0x3F3F3F), xy(x, y), clut << 16 | uv(0, 0),
                         xy(x + s, y + between(-3, 3)), page << 16 | uv(31, 0),
                         xy(x + between(-3, 3), y + s), uv(0, 31), xy(x + s, y + s), uv(31, 31)});
    } else if (kind < 60) {  // shaded textured triangle
      w.insert(w.end(), {0x34606060u, xy(x, y), clut << 16 | uv(0, 0), 0x808080, xy(x + s, y),
                         page << 16 | uv(31, 0), 0x404040, xy(x, y + s), uv(0, 31)});
    } else if (kind < 72) {  // shaded flat-colour triangle
      w.insert(w.end(), {0x30000000u | between(0, 0xFFFFFF), xy(x, y), 0x00FF00, xy(x + s, y + 2),
                         0xFF0000, xy(x + 3, y + s)});
    } else if (kind < 87) {  // 16x16 sprite
      w.insert(w.end(), {0x7C808080u, xy(x, y), clut << 16 | uv(16 * between(0, 7), 16)});
    } else if (kind < 93) {  // variable sprite, semi-transparent
      w.insert(w.end(), {0x66808080u, xy(x, y), clut << 16 | uv(0, 64),
                         static_cast<std::uint32_t>(s | s << 16)});
    } else if (kind < 97) {  // flat box
      w.insert(w.end(), {0x60000000u | between(0, 0xFFFFFF), xy(x, y),
                         static_cast<std::uint32_t>(s | 8 << 16)});
    } else if (kind < 99) {  // line
      w.insert(w.end(), {0x40FFFFFFu, xy(x, y), xy(x + s, y + s / 2)});
    } else {
      w.push_back(0xE1000200 | page | static_cast<std::uint32_t>(between(0, 3)) << 5);
    }
  }
  return w;
}

void prepare_textures(Gpu& gpu) {
  qel_gpu::raster::Vram vram = gpu.pixels.pixels_mut();
  std::mt19937 random(7);
  for (int y = 256; y < 512; ++y) {
    for (int x = 640; x < 704; ++x) {
      vram[y * 1024 + x] = static_cast<std::uint16_t>(random());
    }
  }
  for (int x = 0; x < 16; ++x) {
    vram[480 * 1024 + x] = static_cast<std::uint16_t>(random() | (x == 0 ? 0 : 1));
  }
}

void run_frames(benchmark::State& state, bool tracing) {
  const std::vector<std::uint32_t> words = frame_words(1);
  Gpu gpu;
  prepare_textures(gpu);
  gpu.set_trace(tracing);
  for (auto _ : state) {
    for (std::uint32_t word : words) {
      gpu.write_gp0(word);
    }
    benchmark::DoNotOptimize(gpu.pixels.deref().data());  // the frame's picture is read
    if (tracing) {
      (void)gpu.take(false);  // a capture's trace, taken each frame
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(words.size()));
  state.counters["words"] = static_cast<double>(words.size());
}

void BM_Gp0FrameImmediate(benchmark::State& state) { run_frames(state, false); }
void BM_Gp0FrameDeferred(benchmark::State& state) { run_frames(state, true); }
BENCHMARK(BM_Gp0FrameImmediate);
BENCHMARK(BM_Gp0FrameDeferred);

// The same frame handed over in runs of 256 words, as a block transfer gives them: whole
// commands run from the run's words.
void BM_Gp0FrameImmediateRuns(benchmark::State& state) {
  const std::vector<std::uint32_t> words = frame_words(1);
  Gpu gpu;
  prepare_textures(gpu);
  const std::span<const std::uint32_t> all(words);
  for (auto _ : state) {
    for (std::size_t at = 0; at < all.size(); at += 256) {
      gpu.write_gp0_words(all.subspan(at, std::min<std::size_t>(256, all.size() - at)));
    }
    benchmark::DoNotOptimize(gpu.pixels.deref().data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(words.size()));
}
BENCHMARK(BM_Gp0FrameImmediateRuns);

// The frame traced in cells with a render trace taken at its end, as the enhanced renderer
// runs it; beside BM_Gp0FrameImmediate, the cost of tracing.
void BM_Gp0FrameTracedCells(benchmark::State& state) {
  const std::vector<std::uint32_t> words = frame_words(1);
  Gpu gpu;
  prepare_textures(gpu);
  gpu.set_trace(true);
  (void)gpu.take_render_trace();
  std::size_t ops = 0;
  for (auto _ : state) {
    for (std::uint32_t word : words) {
      gpu.write_gp0(word);
    }
    benchmark::DoNotOptimize(gpu.pixels.deref().data());
    const qel_gpu::trace::Trace trace = gpu.take_render_trace();
    ops = trace.ops.size();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(words.size()));
  state.counters["ops"] = static_cast<double>(ops);
}
BENCHMARK(BM_Gp0FrameTracedCells);

// The hand-off alone of a traced frame of about 1,500 primitives.
void BM_TakeRenderTrace(benchmark::State& state) {
  const std::vector<std::uint32_t> words = frame_words(1);
  Gpu gpu;
  prepare_textures(gpu);
  gpu.set_trace(true);
  (void)gpu.take_render_trace();
  for (auto _ : state) {
    state.PauseTiming();
    for (std::uint32_t word : words) {
      gpu.write_gp0(word);
    }
    state.ResumeTiming();
    qel_gpu::trace::Trace trace = gpu.take_render_trace();
    benchmark::DoNotOptimize(trace.ops.data());
    state.PauseTiming();
    trace = {};  // the renderer's to drop
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TakeRenderTrace)->Unit(benchmark::kMicrosecond)->Iterations(300);

// Queueing alone, the frame never read: the cost a traced frame pays at intake.
void BM_Gp0FrameQueueOnly(benchmark::State& state) {
  const std::vector<std::uint32_t> words = frame_words(1);
  Gpu gpu;
  gpu.set_trace(true);
  for (auto _ : state) {
    for (std::uint32_t word : words) {
      gpu.write_gp0(word);
    }
    state.PauseTiming();
    gpu.set_trace(false);  // drops the queue's work outside the timing
    gpu.set_trace(true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(words.size()));
}
BENCHMARK(BM_Gp0FrameQueueOnly);

void display_640x480(benchmark::State& state, std::uint32_t mode) {
  Gpu gpu;
  prepare_textures(gpu);
  qel_gpu::raster::Vram vram = gpu.pixels.pixels_mut();
  std::mt19937 random(3);
  for (std::uint16_t& p : vram) {
    p = static_cast<std::uint16_t>(random());
  }
  gpu.write_gp1(0x03000000);
  gpu.write_gp1(0x08000000 | mode);
  gpu.write_gp1(0x07000000 | 16 | 256 << 10);
  for (auto _ : state) {
    qel_gpu::Rgba8Picture picture = gpu.display_rgba8();
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}

void BM_DisplayRgba8_640x480(benchmark::State& state) { display_640x480(state, 0x27); }
void BM_DisplayRgba8_640x480_24bit(benchmark::State& state) { display_640x480(state, 0x37); }
BENCHMARK(BM_DisplayRgba8_640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayRgba8_640x480_24bit)->Unit(benchmark::kMicrosecond);

}  // namespace

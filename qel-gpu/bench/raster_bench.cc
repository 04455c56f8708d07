// Fill rates of the rasteriser's families on squares of 16x16 and 64x64 pixels (two triangles
// or one sprite each), and triangle set-ups per second.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "qel_gpu/raster.h"

namespace raster_bench {
namespace {

using namespace qel_gpu::raster;

// Each value names one combination of shader switches, which shader_of turns into a Shader and the
// captures at the end pass to a benchmark. A new value needs its own case there: the switch has no
// default, so without one it would be measured as plain flat fill.
enum class Family {
  kFlat,
  kGouraudDithered,
  kClut4Modulated,
  kClut4GouraudDithered,
  kDirect15,
  kDirect15Dithered,
  kClut8Dithered,
  kClut4AddedDithered,
  kSemiTransparent,
  kSemiTransparentFlat
};

// Page and CLUT positions are set for every family, even untextured ones. The cases then set only
// what differs from Shader's defaults, so a change to those defaults changes what every family
// measures.
Shader shader_of(Family family) {
  Shader s;
  s.page_x = 512;
  s.page_y = 256;
  s.clut_x = 0;
  s.clut_y = 500;
  switch (family) {
    case Family::kFlat:
      break;
    case Family::kGouraudDithered:
      s.gouraud = true;
      s.dither = true;
      break;
    case Family::kClut4Modulated:
      s.textured = true;
      s.texture_depth = 0;
      break;
    case Family::kClut4GouraudDithered:
      s.textured = true;
      s.texture_depth = 0;
      s.gouraud = true;
      s.dither = true;
      break;
    // The one family that sets raw_texture; the dithered family on the same depth leaves it alone,
    // so the two differ in more than dithering.
    case Family::kDirect15:
      s.textured = true;
      s.raw_texture = true;
      s.texture_depth = 2;
      break;
    case Family::kDirect15Dithered:  // a field's floor: flat-modulated and dithered
      s.textured = true;
      s.texture_depth = 2;
      s.dither = true;
      break;
    case Family::kClut8Dithered:  // the world map's ground: flat-modulated and dithered
      s.textured = true;
      s.texture_depth = 1;
      s.dither = true;
      break;
    case Family::kClut4AddedDithered:  // the world map's water: added over what lies below
      s.textured = true;
      s.texture_depth = 0;
      s.dither = true;
      s.semi_transparent = true;
      s.blend_mode = 1;
      break;
    case Family::kSemiTransparent:
      s.textured = true;
      s.texture_depth = 0;
      s.semi_transparent = true;
      s.blend_mode = 0;
      break;
    // Differs from kSemiTransparent in blend mode as well as in texturing, so the gap between
    // their rates is not the cost of texturing alone.
    case Family::kSemiTransparentFlat:
      s.semi_transparent = true;
      s.blend_mode = 1;
      break;
  }
  return s;
}

// Each benchmark call builds its own, from a fixed seed, so every run starts from the same texels
// and the same background.
struct Memory {
  std::vector<std::uint16_t> pixels;
  Memory() : pixels(kVramPixels) {
    std::mt19937 random(1);
    for (std::uint16_t& p : pixels) {
      p = static_cast<std::uint16_t>(random() | 0x8000);  // no transparent texels
    }
  }
  // Built on the vector's own storage, so the Memory must outlive the view and the vector must
  // keep its size.
  Vram vram() { return Vram(pixels.data(), kVramPixels); }
};

// Squares spread over the lower-left quarter of video memory, away from the texture page.
Point corner(std::size_t i, int size) {
  // Cells go left to right, then down, and start again when all are used. At size 16 there are 28
  // a row and 15 rows, so i = 30 gives (32, 16) and i = 420 is back at (0, 0). The size must lie
  // between 1 and 240: above that 240 / size is 0 and the modulo divides by zero.
  const int per_row = 448 / size;
  const int k = static_cast<int>(i % (per_row * (240 / size)));
  return {(k % per_row) * size, (k / per_row) * size};
}

// Each iteration fills one square as two triangles sharing the edge b-c. Memory is not reset in
// between, so once corner wraps (after 420 squares of 16, or 21 of 64) blending families read back
// their own earlier results.
void triangles(benchmark::State& state, Family family) {
  const int size = static_cast<int>(state.range(0));
  Memory memory;
  const Shader s = shader_of(family);
  const ClipRect area{0, 0, 1023, 511};
  std::size_t i = 0;
  for (auto _ : state) {
    const Point p = corner(i++, size);
    const int x1 = p.x + size, y1 = p.y + size;
    // Texture coordinates span 0 to 63 at both sizes, so a 16-pixel square steps about four texels
    // a pixel and a 64-pixel one about one.
    const Vertex a{p.x, p.y, 200, 60, 30, 0, 0}, b{x1, p.y, 90, 250, 40, 63, 0},
        c{p.x, y1, 30, 100, 220, 0, 63}, d{x1, y1, 128, 128, 128, 63, 63};
    for (const auto& tri : {std::array<Vertex, 3>{a, b, c}, std::array<Vertex, 3>{b, c, d}}) {
      Triangle t{tri, 0};
      // An empty result means there is nothing to draw, and the triangle is skipped.
      if (const std::optional<ClipRect> clip = prepare_triangle(t, area)) {
        run_triangle(memory.vram(), *clip, s, t);
      }
    }
    benchmark::ClobberMemory();
  }
  // Counts the square's nominal area, 256 or 4,096 pixels an iteration. The iteration count
  // becomes a double first, so the product cannot overflow an integer.
  state.counters["pixels/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * size * size, benchmark::Counter::kIsRate);
}

// The same squares on span path 0 (plain) or 1 (AVX2), side by side in one run.
void triangles_on_path(benchmark::State& state, Family family) {
  // The selected path stays in force after this call, so it is saved here and put back at the end;
  // otherwise later benchmarks would run on it.
  const SpanPath before = span_path();
  const SpanPath path = state.range(1) == 0 ? SpanPath::kPlain : SpanPath::kAvx2;
  // Checked before anything is switched, so this early return has nothing to restore.
  if (!span_path_available(path)) {
    state.SkipWithError("span path not available here");
    return;
  }
  use_span_path(path);
  triangles(state, family);
  use_span_path(before);
}

void sprites(benchmark::State& state, Family family) {
  const int size = static_cast<int>(state.range(0));
  Memory memory;
  Shader s = shader_of(family);
  // Cleared so that a family with shading or dithering would still run here as a sprite of one
  // colour.
  s.gouraud = false;
  s.dither = false;
  std::size_t i = 0;
  for (auto _ : state) {
    const Point p = corner(i++, size);
    const Sprite sprite{200, 90, 30, p.x, p.y, 0, 0, 1, 1};
    // The clip rectangle is inclusive and alone sets the sprite's extent: size 16 at (32, 16)
    // gives 32, 16 to 47, 31.
    run_sprite(memory.vram(), {p.x, p.y, p.x + size - 1, p.y + size - 1}, s, sprite);
    benchmark::ClobberMemory();
  }
  state.counters["pixels/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * size * size, benchmark::Counter::kIsRate);
}

// Small textured Gouraud triangles of a model: the per-primitive cost dominates.
void triangle_setups(benchmark::State& state) {
  Memory memory;
  const Shader s = shader_of(Family::kClut4GouraudDithered);
  const ClipRect area{0, 0, 1023, 511};
  std::size_t i = 0;
  for (auto _ : state) {
    // The corners reach at most 3 pixels from p, so each triangle stays in its 4x4 cell. Its area
    // is only 4 pixels, which keeps the filling small beside the set-up.
    const Point p = corner(i++, 4);
    const std::array<Vertex, 3> tri = {Vertex{p.x, p.y, 200, 60, 30, 0, 0},
                                       Vertex{p.x + 3, p.y + 1, 90, 250, 40, 9, 2},
                                       Vertex{p.x + 1, p.y + 3, 30, 100, 220, 3, 8}};
    Triangle t{tri, 0};
    if (const std::optional<ClipRect> clip = prepare_triangle(t, area)) {
      run_triangle(memory.vram(), *clip, s, t);
    }
    benchmark::ClobberMemory();
  }
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Times TriangleRows::create alone, with no video memory. These triangles are larger than their
// 4-pixel cells and overlap, which does not matter because nothing is drawn.
void row_walk_setups(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    const Point p = corner(i++, 4);
    auto rows = TriangleRows::create(p, {p.x + 13, p.y + 2}, {p.x + 3, p.y + 11},
                                     ClipRect{0, 0, 1023, 511});
    // Nothing else uses the result, so without this the compiler could drop the work being timed.
    benchmark::DoNotOptimize(rows);
  }
  state.counters["set-ups/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Arg supplies state.range(0), the side of the square in pixels.
BENCHMARK_CAPTURE(triangles, flat, Family::kFlat)->Arg(16)->Arg(64);
BENCHMARK_CAPTURE(triangles, gouraud_dithered, Family::kGouraudDithered)->Arg(16)->Arg(64);
BENCHMARK_CAPTURE(triangles, clut4_modulated, Family::kClut4Modulated)->Arg(16)->Arg(64);
BENCHMARK_CAPTURE(triangles, clut4_gouraud_dithered, Family::kClut4GouraudDithered)
    ->Arg(16)
    ->Arg(64);
BENCHMARK_CAPTURE(triangles, direct15, Family::kDirect15)->Arg(16)->Arg(64);
// ArgsProduct runs all four pairs: range(0) is the side, range(1) the span path, 0 plain and 1
// AVX2. Functions registered with a single Arg must not read range(1).
BENCHMARK_CAPTURE(triangles_on_path, direct15_dithered, Family::kDirect15Dithered)
    ->ArgsProduct({{16, 64}, {0, 1}});
BENCHMARK_CAPTURE(triangles_on_path, clut8_dithered, Family::kClut8Dithered)
    ->ArgsProduct({{16, 64}, {0, 1}});
BENCHMARK_CAPTURE(triangles_on_path, clut4_added_dithered, Family::kClut4AddedDithered)
    ->ArgsProduct({{16, 64}, {0, 1}});
BENCHMARK_CAPTURE(triangles, semi_transparent, Family::kSemiTransparent)->Arg(16)->Arg(64);
BENCHMARK_CAPTURE(triangles, semi_transparent_flat, Family::kSemiTransparentFlat)->Arg(16)->Arg(64);
BENCHMARK_CAPTURE(sprites, flat, Family::kFlat)->Arg(16)->Arg(64);
BENCHMARK_CAPTURE(sprites, clut4_modulated, Family::kClut4Modulated)->Arg(16)->Arg(64);
BENCHMARK_CAPTURE(sprites, direct15, Family::kDirect15)->Arg(16)->Arg(64);
BENCHMARK_CAPTURE(sprites, semi_transparent, Family::kSemiTransparent)->Arg(16)->Arg(64);
BENCHMARK_CAPTURE(sprites, semi_transparent_flat, Family::kSemiTransparentFlat)->Arg(16)->Arg(64);
BENCHMARK(triangle_setups);
BENCHMARK(row_walk_setups);

}  // namespace
}  // namespace raster_bench

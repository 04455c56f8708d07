#include "raster/texel_cache.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "qel_gpu/gpu.h"
#include "qel_gpu/pixels.h"
#include "qel_gpu/raster.h"
#include "qel_gpu_reference/commands.h"
#include "qel_gpu_reference/reference.h"
#include "scenes.h"

namespace qel_gpu::raster {
namespace texel_cache_test {
namespace {

using scenes::describe;
using scenes::difference;

// Texel (u, v) of an 8-bit page through its table, read the long way.
std::uint16_t texel8(const reference::Image& vram, std::uint32_t page_x, std::uint32_t page_y,
                     std::uint32_t clut_x, std::uint32_t clut_y, std::uint32_t u, std::uint32_t v) {
  const std::uint16_t word = vram[((page_y + v) % 512) * 1024 + (page_x + u / 2) % 1024];
  const std::uint32_t index = (word >> (u % 2 * 8)) & 0xFF;
  return vram[clut_y % 512 * 1024 + (clut_x + index) % 1024];
}

struct Texture8 {
  std::uint32_t page_x, page_y, clut_x, clut_y;
};

void expect_texels(const std::uint16_t* texels, const reference::Image& vram, const Texture8& t) {
  for (std::uint32_t v = 0; v < 256; ++v) {
    for (std::uint32_t u = 0; u < 256; ++u) {
      ASSERT_EQ(texels[v << 8 | u], texel8(vram, t.page_x, t.page_y, t.clut_x, t.clut_y, u, v))
          << "texel " << u << "," << v << " of page " << t.page_x << "," << t.page_y << " table "
          << t.clut_x << "," << t.clut_y;
    }
  }
}

// Pages and tables anywhere, wrapping either edge of memory or neither.
TEST(TexelCache, TexelsAreTheirPageReadThroughItsTable) {
  scenes::Scene scene(3);
  const reference::Image vram = scene.vram();
  const Texture8 cases[] = {
      {0, 0, 0, 480},   {512, 256, 256, 511},   {960, 0, 1008, 3},  // page and table wrap right
      {64, 300, 17, 0}, {1023, 511, 1023, 511},                     // rows wrap the bottom
  };
  TexelCache cache;
  for (const Texture8& t : cases) {
    expect_texels(cache.texels8(vram.data(), t.page_x, t.page_y, t.clut_x, t.clut_y, 0, 255), vram,
                  t);
  }
  // Each again, now kept.
  for (const Texture8& t : cases) {
    expect_texels(cache.texels8(vram.data(), t.page_x, t.page_y, t.clut_x, t.clut_y, 0, 255), vram,
                  t);
  }
  EXPECT_EQ(cache.rows_made(), std::size(cases) * 256);
}

// Rows are made as they are first asked for, once.
TEST(TexelCache, RowsAreMadeWhenFirstRead) {
  scenes::Scene scene(6);
  const reference::Image vram = scene.vram();
  const Texture8 t{512, 0, 0, 480};
  TexelCache cache;
  const std::uint16_t* texels = cache.texels8(vram.data(), 512, 0, 0, 480, 10, 19);
  EXPECT_EQ(cache.rows_made(), 10u);
  for (std::uint32_t u = 0; u < 256; ++u) {
    ASSERT_EQ(texels[15 << 8 | u], texel8(vram, t.page_x, t.page_y, t.clut_x, t.clut_y, u, 15));
  }
  cache.texels8(vram.data(), 512, 0, 0, 480, 0, 63);  // 10..19 kept
  EXPECT_EQ(cache.rows_made(), 64u);
  cache.texels8(vram.data(), 512, 0, 0, 480, 40, 255);
  EXPECT_EQ(cache.rows_made(), 256u);
  expect_texels(cache.texels8(vram.data(), 512, 0, 0, 480, 0, 255), vram, t);
  EXPECT_EQ(cache.rows_made(), 256u);
}

// A write drops exactly what was made from memory it meets: the rows of the page (128 columns
// and 256 rows, both wrapping) it meets, or every row when it meets the table (256 entries on
// its row, wrapping).
TEST(TexelCache, WritesDropWhatWasMadeFromWhatTheyMeet) {
  struct Case {
    const char* what;
    ClipRect written;
    std::uint64_t rows_dropped;
  };
  // The page at (960, 256) wraps to columns 0..63; its table at (1000, 20) wraps to 0..231.
  const Texture8 t{960, 256, 1000, 20};
  const Case cases[] = {
      {"the page's first texel", {960, 256, 960, 256}, 1},
      {"the page's last wrapped column", {63, 511, 63, 511}, 1},
      {"a band across the page", {0, 300, 1023, 309}, 10},
      {"the column past the wrapped page", {64, 300, 70, 310}, 0},
      {"the rows between the table and the page", {0, 21, 1023, 255}, 0},
      {"the table's first entry", {1000, 20, 1000, 20}, 256},
      {"the table's last wrapped entry", {231, 20, 231, 20}, 256},
      {"past the table's end", {232, 20, 400, 20}, 0},
      {"the row above the table", {0, 19, 1023, 19}, 0},
      {"a rectangle past memory's edge", {1030, 600, 1100, 700}, 0},
      {"a rectangle reaching in from past the edge to the page", {-20, 400, 2, 600}, 112},
      {"a rectangle reaching in from past the edge to the table", {-20, -20, 2, 300}, 256},
  };
  scenes::Scene scene(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reference::Image vram = scene.vram();
    TexelCache cache;
    cache.texels8(vram.data(), t.page_x, t.page_y, t.clut_x, t.clut_y, 0, 255);
    // What the write changes, where it lies inside memory.
    for (std::int32_t y = std::max(c.written.top, 0); y <= std::min(c.written.bottom, 511); ++y) {
      for (std::int32_t x = std::max(c.written.left, 0); x <= std::min(c.written.right, 1023);
           ++x) {
        vram[y * 1024 + x] ^= 0x5A5A;
      }
    }
    cache.written(c.written);
    const std::uint16_t* texels =
        cache.texels8(vram.data(), t.page_x, t.page_y, t.clut_x, t.clut_y, 0, 255);
    EXPECT_EQ(cache.rows_made(), 256 + c.rows_dropped);
    expect_texels(texels, vram, t);
  }
}

// The pages and tables the cross-check's triangles read, more of them than the cache holds:
// some wrap memory's edges.
constexpr Texture8 kTextures[] = {{512, 0, 0, 480},
                                  {576, 0, 256, 481},
                                  {960, 0, 1008, 482},
                                  {320, 256, 0, 509},
                                  {704, 256, 512, 300}};

// A random rectangle inside memory, often over a page or a table of kTextures.
ClipRect target(scenes::Scene& scene, int max_width, int max_height) {
  int x = scene.between(0, 1023), y = scene.between(0, 511);
  if (scene.chance(70)) {
    const Texture8& t = kTextures[scene.between(0, std::size(kTextures) - 1)];
    const bool table = scene.chance(40);
    x = static_cast<int>(
        (table ? t.clut_x + scene.between(0, 255) : t.page_x + scene.between(0, 127)) % 1024);
    y = static_cast<int>(table ? t.clut_y : t.page_y + scene.between(0, 255));
  }
  const int w = scene.between(1, max_width), h = scene.between(1, max_height);
  return {x, y, std::min(x + w - 1, 1023), std::min(y + h - 1, 511)};
}

// A 32 x 32 corner of a texture's texels drawn 1:1, unmodulated, into a corner of memory no
// texture of kTextures reads: the texels of the page from (x, y) on when (x, y) lies in the page,
// else from (u, v).
void probe(Pixels& pixels, reference::Image& want, const Texture8& t, std::int32_t x,
           std::int32_t y, std::int32_t u, std::int32_t v) {
  const auto in_page_u = static_cast<std::int32_t>((x - t.page_x) & 1023) * 2;
  const auto in_page_v = static_cast<std::int32_t>((y - t.page_y) & 511);
  if (in_page_u < 256 && in_page_v < 256) {
    u = in_page_u;
    v = in_page_v;
  }
  u = std::min(u, 224);
  v = std::min(v, 224);
  Shader s;
  s.textured = true;
  s.texture_depth = 1;
  s.page_x = t.page_x;
  s.page_y = t.page_y;
  s.clut_x = t.clut_x;
  s.clut_y = t.clut_y;
  const auto corner = [u, v](std::int32_t dx, std::int32_t dy) {
    return Vertex{100 + dx, 100 + dy, 128, 128, 128, u + dx, v + dy};
  };
  const ClipRect whole{0, 0, 1023, 511};
  for (const std::array<Vertex, 3>& half :
       {std::array{corner(0, 0), corner(32, 0), corner(0, 32)},
        std::array{corner(32, 0), corner(0, 32), corner(32, 32)}}) {
    Triangle triangle{half, 0};
    if (const std::optional<ClipRect> clip = prepare_triangle(triangle, whole)) {
      pixels.draw(*clip, s, triangle);
    }
    reference::draw_triangle(want, half, whole, s);
  }
}

// Video memory drawn at once through the texel cache by a random run of 8-bit triangles, with
// loads, copies, fills, sprites, lines, changes in place, replaced images and deferred draws
// between them, against the reference's pixels and plain writes of the same: every pixel the
// same after every step, and after every write each texture's texels where it wrote.
class TexelCacheCrossCheck : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(TexelCacheCrossCheck, DrawsAtOnceAgreeWithTheReferenceAsMemoryChanges) {
  const bool was_default = drawing_thread_default();
  set_drawing_thread_default(false);
  scenes::Scene scene(GetParam());
  reference::Image want = scene.vram();
  Pixels pixels;
  {
    const Vram image = pixels.pixels_mut();
    std::copy(want.begin(), want.end(), image.begin());
  }
  const auto got = [&pixels] {
    const auto image = pixels.deref();
    return reference::Image(image.begin(), image.end());
  };
  const ClipRect whole{0, 0, 1023, 511};
  for (int step = 0; step < 1500; ++step) {
    const int kind = scene.between(0, 99);
    std::string what;
    ClipRect last;  // where a step other than a triangle writes first
    if (kind < 55) {
      std::array<Vertex, 3> v = scene.triangle();
      Shader s = scene.shader();
      s.textured = true;
      s.texture_depth = 1;
      const Texture8& t = kTextures[scene.between(0, std::size(kTextures) - 1)];
      s.page_x = t.page_x;
      s.page_y = t.page_y;
      s.clut_x = t.clut_x;
      s.clut_y = t.clut_y;
      if (scene.chance(15)) {
        // Over its own page or table.
        const ClipRect r = target(scene, 1, 1);
        for (Vertex& p : v) {
          p.x = r.left + scene.between(-30, 30);
          p.y = r.top + scene.between(-20, 20);
        }
      }
      const ClipRect area = scene.chance(80) ? whole : scene.drawing_area();
      what = "triangle " + describe(v) + "\n" + describe(s);
      Triangle triangle{v, 0};
      if (const std::optional<ClipRect> clip = prepare_triangle(triangle, area)) {
        pixels.draw(*clip, s, triangle);
      }
      reference::draw_triangle(want, v, area, s);
    } else if (kind < 65) {
      const ClipRect r = target(scene, 40, 12);
      const auto width = static_cast<std::uint16_t>(scene.between(1, 128));
      const auto halves = static_cast<std::uint32_t>(scene.between(1, 4000));
      std::vector<std::uint32_t> words((halves + 1) / 2);
      for (std::uint32_t& w : words)
        w = static_cast<std::uint32_t>(scene.between(0, 0xFFFF)) * 0x10001u;
      const Load load{static_cast<std::uint16_t>(r.left),
                      static_cast<std::uint16_t>(r.top),
                      width,
                      static_cast<std::uint32_t>(scene.between(0, width * 2)),
                      halves,
                      static_cast<std::uint16_t>(scene.chance(20) ? 0x8000 : 0),
                      scene.chance(20)};
      // The load's last row, where it ends (its first is nearly always in the same probe).
      const auto last_row =
          static_cast<std::int32_t>((r.top + (load.index + halves - 1) / width) % 512);
      last = {r.left, last_row, r.left, last_row};
      what = "load";
      pixels.load(load, words);
      run_load(scenes::view(want), load, words.data());
    } else if (kind < 73) {
      const ClipRect to = target(scene, 80, 30);
      last = to;
      const Copy copy{static_cast<std::uint16_t>(scene.between(0, 1023)),
                      static_cast<std::uint16_t>(scene.between(0, 511)),
                      static_cast<std::uint16_t>(to.left),
                      static_cast<std::uint16_t>(to.top),
                      static_cast<std::uint16_t>(scene.between(1, 80)),
                      static_cast<std::uint16_t>(scene.between(1, 30)),
                      static_cast<std::uint16_t>(scene.chance(20) ? 0x8000 : 0),
                      scene.chance(20)};
      what = "copy";
      pixels.copy(copy);
      run_copy(scenes::view(want), copy);
    } else if (kind < 80) {
      const ClipRect r = target(scene, 50, 20);
      last = r;
      const auto colour = static_cast<std::uint16_t>(scene.between(0, 0xFFFF));
      what = "fill";
      pixels.draw(r, Shader{}, PixelsOp{Fill{colour}});
      for (std::int32_t y = r.top; y <= r.bottom; ++y) {
        std::fill_n(want.begin() + y * 1024 + r.left, r.right - r.left + 1, colour);
      }
    } else if (kind < 85) {
      const ClipRect r = target(scene, 24, 24);
      last = r;
      Shader s = scene.shader();
      s.texture_depth = std::min(s.texture_depth, 2u);
      const Sprite sprite{scene.colour_channel(),
                          scene.colour_channel(),
                          scene.colour_channel(),
                          r.left,
                          r.top,
                          scene.between(0, 255),
                          scene.between(0, 255),
                          1,
                          1};
      what = "sprite " + describe(s);
      pixels.draw(r, s, sprite);
      reference::fill_sprite(want, r, s, sprite);
    } else if (kind < 89) {
      const ClipRect r = target(scene, 30, 30);
      last = r;
      Shader s;
      s.gouraud = scene.chance(50);
      const LineEnds ends{r.left, r.top, r.right, r.bottom, {255, 0, 0}, {0, 0, 255}};
      what = "line";
      if (const std::optional<PreparedLine> line = prepare_line(ends, {0, 0}, whole)) {
        pixels.draw(line->clip, s, PixelsOp{line->line});
        run_line(scenes::view(want), line->clip, s, line->line);
      }
    } else if (kind < 92) {
      const ClipRect r = target(scene, 3, 2);
      last = r;
      const auto value = static_cast<std::uint16_t>(scene.between(0, 0xFFFF));
      what = "change in place";
      pixels.pixels_mut()[r.top * 1024 + r.left] = value;
      want[r.top * 1024 + r.left] = value;
    } else if (kind < 95) {
      const ClipRect r = target(scene, 16, 8);
      last = r;
      const auto value = static_cast<std::uint16_t>(scene.between(0, 0xFFFF));
      what = "change of a rectangle in place";
      const Vram image =
          pixels.pixels_mut(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
      for (std::int32_t y = r.top; y <= r.bottom; ++y) {
        for (std::int32_t x = r.left; x <= r.right; ++x) {
          image[y * 1024 + x] = want[y * 1024 + x] = value;
        }
      }
    } else if (kind < 97) {
      // Queued, as while tracing, and drawn when the image is next read.
      const ClipRect r = target(scene, 50, 20);
      last = r;
      const auto colour = static_cast<std::uint16_t>(scene.between(0, 0xFFFF));
      what = "deferred fill";
      pixels.defer(RasterDraw::of(r, Shader{}, PixelsOp{Fill{colour}}));
      for (std::int32_t y = r.top; y <= r.bottom; ++y) {
        std::fill_n(want.begin() + y * 1024 + r.left, r.right - r.left + 1, colour);
      }
    } else {
      // Another image in its place, as a loaded state's: one pixel of a page differs.
      const ClipRect r = target(scene, 1, 1);
      last = r;
      want[r.top * 1024 + r.left] ^= 0x1234;
      Pixels other;
      const Vram image = other.pixels_mut();
      std::copy(want.begin(), want.end(), image.begin());
      what = "replaced image";
      pixels = std::move(other);
    }
    if (kind >= 55) {
      // What each texture reads of memory the step may have changed.
      for (const Texture8& t : kTextures) {
        probe(pixels, want, t, last.left, last.top, scene.between(0, 224), scene.between(0, 224));
      }
    }
    const std::string diff = difference(got(), want);
    ASSERT_TRUE(diff.empty()) << "step " << step << ", " << what << ": " << diff;
  }
  set_drawing_thread_default(was_default);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TexelCacheCrossCheck, ::testing::Values(1u, 2u, 3u, 4u));

// Coordinates past a page's 256, which no command gives (and the reference does not take) but a
// caller may: drawn as without the cache.
TEST(TexelCache, CoordinatesPastThePageDrawAsWithoutIt) {
  const bool was_default = drawing_thread_default();
  set_drawing_thread_default(false);
  scenes::Scene scene(7);
  reference::Image want = scene.vram();
  Pixels pixels;
  const Vram image = pixels.pixels_mut();
  std::copy(want.begin(), want.end(), image.begin());
  for (int i = 0; i < 300; ++i) {
    std::array<Vertex, 3> v = scene.triangle();
    Vertex& past = v[scene.between(0, 2)];
    (scene.chance(50) ? past.u : past.v) += scene.chance(50) ? 256 : -256;
    Shader s;
    s.textured = true;
    s.texture_depth = 1;
    s.raw_texture = scene.chance(50);
    s.page_x = 512;
    s.clut_y = 480;
    Triangle triangle{v, 0};
    if (const std::optional<ClipRect> clip = prepare_triangle(triangle, {0, 0, 1023, 511})) {
      pixels.draw(*clip, s, triangle);
      run_triangle(scenes::view(want), *clip, s, triangle);
    }
    const auto got = pixels.deref();
    ASSERT_EQ(difference(reference::Image(got.begin(), got.end()), want), "")
        << "triangle " << i << ": " << describe(v);
  }
  set_drawing_thread_default(was_default);
}

std::uint32_t xy(int x, int y) {
  return (static_cast<std::uint32_t>(x) & 0x7FF) | (static_cast<std::uint32_t>(y) & 0x7FF) << 16;
}

// A raw 8-bit textured quad at (x, y) showing the 64 x 64 texels from (32, 16) of the page at
// (512, 0) through the table at (0, 480).
std::vector<std::uint32_t> quad_at(int x, int y) {
  const std::uint32_t clut = 0u | 480u << 6, page = 8u | 1u << 7;
  const auto uv = [](int u, int v) { return static_cast<std::uint32_t>(u | v << 8); };
  return {
      0x2D808080,    xy(x, y),   uv(32, 16) | clut << 16, xy(x + 64, y), uv(96, 16) | page << 16,
      xy(x, y + 64), uv(32, 80), xy(x + 64, y + 64),      uv(96, 80)};
}

void feed(Gpu& gpu, const std::vector<std::uint32_t>& words) {
  for (const std::uint32_t w : words) gpu.write_gp0(w);
}

// Each way the processor writes memory, between two draws of one 8-bit texture, reaches the
// second draw: its pixels are the reference's from memory as the write left it.
TEST(TexelCache, EveryWayTheProcessorWritesReachesTheNextDraw) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> words;  // fed between the draws
    bool state_load = false;           // a saved state with other texels loaded instead
  };
  // Words for a load of the table's first 32 entries, all one colour.
  std::vector<std::uint32_t> table_load = {0xA0000000, xy(0, 480), 32 | 1 << 16};
  table_load.insert(table_load.end(), 16, 0x7C1F7C1F);
  const Case cases[] = {
      {"a fill over the page", {0x02FF00FF, xy(528, 16), 32 | 32 << 16}},
      {"a copy onto the page", {0x80000000, xy(0, 300), xy(530, 20), 20 | 40 << 16}},
      {"a load into the table", table_load},
      {"a flat triangle over the table", {0x20FFFFFF, xy(0, 470), xy(200, 480), xy(0, 490)}},
      {"a sprite over the page", {0x6000FF00, xy(540, 30), 16 | 16 << 16}},
      {"a state loaded", {}, true},
  };
  const bool was_default = drawing_thread_default();
  set_drawing_thread_default(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenes::Scene scene(5);
    const reference::Image texels = scene.vram();
    Gpu gpu;
    const Vram image = gpu.pixels.pixels_mut();
    std::copy(texels.begin(), texels.end(), image.begin());
    feed(gpu, {0xE3000000, 0xE4000000 | 1023 | 511 << 10});
    feed(gpu, quad_at(100, 100));
    if (c.state_load) {
      Gpu other;
      const reference::Image other_texels = scene.vram();
      const Vram other_image = other.pixels.pixels_mut();
      std::copy(other_texels.begin(), other_texels.end(), other_image.begin());
      feed(other, {0xE3000000, 0xE4000000 | 1023 | 511 << 10});
      std::vector<std::uint8_t> state;
      other.save_into(state);
      ASSERT_TRUE(gpu.load(state).has_value());
    }
    feed(gpu, c.words);
    const auto before = gpu.pixels.deref();
    reference::Image want(before.begin(), before.end());
    const std::vector<std::uint32_t> second = quad_at(200, 100);
    reference::DrawState state;
    const std::optional<reference::Polygon> polygon = reference::decode_polygon(second, state);
    ASSERT_TRUE(polygon.has_value());
    reference::draw_polygon(want, *polygon, {0, 0, 1023, 511});
    feed(gpu, second);
    const auto after = gpu.pixels.deref();
    EXPECT_EQ(difference(reference::Image(after.begin(), after.end()), want), "");
  }
  set_drawing_thread_default(was_default);
}

}  // namespace
}  // namespace texel_cache_test
}  // namespace qel_gpu::raster

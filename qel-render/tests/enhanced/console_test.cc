// Seeded random frames of GP0 commands, drawn by the GPU core with its trace on and then by the
// trace renderer from the traced frame, its snapshots and the console's six limits: at scale 1
// the VRAM picture reads back as the core's video memory, and at scale 4 as the same picture
// in 4 x 4 blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "core_frames.h"
#include "qel_gpu/gpu.h"
#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/queries.h"
#include "qel_render/enhanced/renderer.h"
#include "qel_render/enhanced/view/config.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"
#include "qel_render_testkit/trace_builder.h"
#include "qel_render_testkit/vram.h"
#include "qel_testkit/gpu/replay.h"
#include "qel_testkit/gpu/streams.h"

namespace qel_render::enhanced {
namespace {

using namespace core_frames;
using qel_gpu::streams::Stream;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_render_testkit::Picture;
using qel_render_testkit::Pixel;
using qel_render_testkit::shown;
using qel_render_testkit::snapshot_of;

constexpr int kFrames = 8;
constexpr int kEveryScaled = 3;  // frames 0, 3 and 6 are drawn at scale 4 too

struct Traced {
  RawFrame frame;
  std::vector<std::uint16_t> vram;  // the core's, after the frame
  std::vector<Tolerance> tolerance;
};

std::vector<Traced> traced_frames(std::uint32_t base) {
  qel_gpu::Gpu gpu;
  gpu.set_trace(true);
  gpu.write_gp0_words(texture_uploads());
  (void)gpu.take_render_trace();  // the whole VRAM, as the trace starts from it
  std::vector<Traced> out;
  for (int f = 0; f < kFrames; f++) {
    Traced t;
    t.frame.before = snapshot_of(gpu.vram());
    for (const auto& step : Frame(base + f).commands()) qel_gpu::streams::apply(gpu, step, false);
    for (TraceOp& op : gpu.take_render_trace().ops)
      if (!std::holds_alternative<qel_gpu::trace::Identity>(op))
        t.frame.ops.push_back(std::move(op));
    const auto vram = gpu.vram();
    t.vram.assign(vram.begin(), vram.end());
    t.frame.after = snapshot_of(vram);
    t.frame.options.fidelity = {true, true, true, true, true, true};
    t.tolerance = tolerances(t.frame.ops);
    out.push_back(std::move(t));
  }
  return out;
}

// What the frames hold, so that a change of the generator cannot quietly drop a case.
struct Kinds {
  std::array<int, 4> semi_modes{};
  int flat = 0, gouraud = 0, textured_polygons = 0, sprites = 0, lines = 0, dithered = 0,
      masked = 0;
  int fills = 0, wrapped_fills = 0, uploads = 0, copies = 0, copies_down_over_themselves = 0;

  void count(const std::vector<TraceOp>& ops) {
    for (std::size_t i = 0; i < ops.size(); i++) {
      if (const auto* p = std::get_if<Primitive>(&ops[i])) {
        if (p->semi) semi_modes[(p->mode >> 5) & 3]++;
        flat += !p->gouraud && !p->textured;
        gouraud += p->gouraud;
        textured_polygons += p->textured && p->shape <= 1;
        sprites += p->shape == 2;
        lines += p->shape == 3;
        dithered += p->dither;
        masked += (p->mask & 1) != 0;
      } else if (const auto* f = std::get_if<qel_gpu::trace::Fill>(&ops[i])) {
        fills++;
        // The wrapped piece follows its first one.
        const auto* before = i > 0 ? std::get_if<qel_gpu::trace::Fill>(&ops[i - 1]) : nullptr;
        wrapped_fills +=
            before && before->colour == f->colour && (f->rect.x == 0 || f->rect.y == 0) &&
            (before->rect.x + before->rect.w == 1024 || before->rect.y + before->rect.h == 512);
      } else if (const auto* w = std::get_if<qel_gpu::trace::Write>(&ops[i])) {
        uploads += w->upload;
      } else if (const auto* c = std::get_if<qel_gpu::trace::Copy>(&ops[i])) {
        copies++;
        copies_down_over_themselves +=
            c->destination_y > c->source_y && c->destination_y < c->source_y + c->height &&
            std::abs(int{c->destination_x} - int{c->source_x}) < c->width;
      }
    }
  }
};

// Whether each channel is one of the 32 levels of a 15-bit colour, v << 3 | v >> 2.
bool on_the_steps(const Pixel& p) {
  return std::all_of(p.begin(), p.begin() + 3,
                     [](std::uint8_t c) { return c == ((c & 0xF8) | c >> 5); });
}

// A frame of GP0 words traced by the core, with the core's VRAM after it.
struct Drawn {
  RawFrame frame;
  std::vector<std::uint16_t> vram;
};

Drawn traced_words(const std::vector<std::uint32_t>& words) {
  qel_gpu::Gpu gpu;
  gpu.set_trace(true);
  (void)gpu.take_render_trace();
  Drawn d;
  d.frame.before = snapshot_of(gpu.vram());
  gpu.write_gp0_words(words);
  for (TraceOp& op : gpu.take_render_trace().ops)
    if (!std::holds_alternative<qel_gpu::trace::Identity>(op)) d.frame.ops.push_back(std::move(op));
  const auto vram = gpu.vram();
  d.vram.assign(vram.begin(), vram.end());
  d.frame.after = snapshot_of(vram);
  d.frame.options.fidelity = {true, true, true, true, true, true};
  return d;
}

class AgainstTheCore : public qel_render_testkit::LavapipeTest {
 protected:
  void reads_back_as_the_core(std::uint32_t base);
  // The frame drawn into fresh VRAM pictures of the renderer.
  Picture drawn(TraceRenderer& renderer, const RawFrame& frame) {
    renderer.pictures.reset();
    renderer.primed = true;
    renderer.raw_frames.push_back(frame);
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    renderer.materialize(encoder);
    queue().submit(encoder.finish());
    return qel_render_testkit::read_picture(gpu(), renderer.pictures->colour);
  }
  // The frame painted straight into a target of the shown rectangle, as a still view without
  // a VRAM picture shows it.
  Picture painted(const RawFrame& frame, const VramRect& shown) {
    TraceRenderer renderer(device(), queue(), 1);
    renderer.primed = true;
    renderer.retain = true;
    renderer.raw_frames.push_back(frame);
    const std::uint32_t use = qel_gfx::usage::kCopySrc | qel_gfx::usage::kCopyDst |
                              qel_gfx::usage::kTextureBinding | qel_gfx::usage::kRenderAttachment;
    const auto target = [&](const char* label, qel_gfx::TextureFormat format, std::uint32_t u) {
      return texture(device(), label, shown.w, shown.h, format, u);
    };
    const qel_gfx::Texture colour = target("colour", qel_gfx::TextureFormat::Rgba8Unorm, use),
                           aux = target("aux", qel_gfx::TextureFormat::Rgba8Unorm, use),
                           depth = target("depth", qel_gfx::TextureFormat::Depth32Float,
                                          qel_gfx::usage::kRenderAttachment);
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    EXPECT_TRUE(renderer.paint_display(encoder, shown, colour, aux, depth));
    queue().submit(encoder.finish());
    return qel_render_testkit::read_picture(gpu(), colour);
  }
};

TEST_F(AgainstTheCore, TracedFramesReadBackAsTheCoresVideoMemoryAndAtScaleFourAsItsBlocks) {
  for (const std::uint32_t base : {159u, 700u, 709u}) {
    SCOPED_TRACE("seed base " + std::to_string(base));
    reads_back_as_the_core(base);
  }
}

void AgainstTheCore::reads_back_as_the_core(std::uint32_t base) {
  const std::vector<Traced> frames = traced_frames(base);
  TraceRenderer native(device(), queue(), 1), scaled(device(), queue(), 4);
  Kinds kinds;
  // Pixels that may round, those that did, those off by more than a step, and the native
  // pixels whose block at scale 4 is not one colour.
  std::size_t may_round = 0, rounded = 0, beyond_a_step = 0, split = 0, off_the_steps = 0;
  for (std::size_t f = 0; f < frames.size(); f++) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const Traced& t = frames[f];
    kinds.count(t.frame.ops);
    const Picture picture = drawn(native, t.frame);
    ASSERT_EQ(picture.width, 1024u);
    ASSERT_EQ(picture.height, 512u);
    Picture expected = picture;
    bool same = true;
    for (std::uint32_t y = 0; y < 512; y++)
      for (std::uint32_t x = 0; x < 1024; x++) {
        const Tolerance allowed = t.tolerance[y * 1024 + x];
        const Pixel want = shown(t.vram[y * 1024 + x]), got = pixel(picture, x, y);
        const int apart = steps_apart(got, want);
        off_the_steps += !on_the_steps(got);
        expected.set(x, y, want);
        may_round += allowed.steps > 0;
        rounded += apart > 0;
        beyond_a_step += apart > 1;
        if (follows(got, want, allowed)) continue;
        if (same) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") may be " << int(allowed.steps)
                        << " steps off" << (allowed.mask_free ? ", its mask bit free" : "");
        }
        same = false;
      }
    if (!same) {
      EXPECT_TRUE(
          qel_render_testkit::same_picture("core_frame" + std::to_string(f), picture, expected));
      continue;
    }

    if (f % kEveryScaled != 0) continue;
    const Picture blocks = drawn(scaled, t.frame);
    ASSERT_EQ(blocks.width, 4096u);
    ASSERT_EQ(blocks.height, 2048u);
    bool kept = true;
    for (std::uint32_t y = 0; y < 512; y++)
      for (std::uint32_t x = 0; x < 1024; x++) {
        const Pixel want = pixel(picture, x, y);
        bool uniform = true, near = true;
        for (std::uint32_t k = 0; k < 16; k++) {
          const Pixel got = pixel(blocks, 4 * x + k % 4, 4 * y + k / 4);
          uniform &= got == want;
          near &= steps_apart(got, want) <= 1 && got[3] == want[3];
        }
        split += !uniform;
        // Float rounding of a texel coordinate or colour that lies at a cut may move a few
        // target pixels of a native pixel to the neighbouring step: only where rounding is
        // allowed at all.
        kept &= uniform || (near && t.tolerance[y * 1024 + x].steps > 0);
      }
    if (!kept) {
      Picture enlarged = blocks;
      for (std::uint32_t y = 0; y < blocks.height; y++)
        for (std::uint32_t x = 0; x < blocks.width; x++)
          enlarged.set(x, y, pixel(picture, x / 4, y / 4));
      EXPECT_TRUE(qel_render_testkit::same_picture("core_frame" + std::to_string(f) + "_scale4",
                                                   blocks, enlarged));
    }
  }
  EXPECT_TRUE(
      std::all_of(kinds.semi_modes.begin(), kinds.semi_modes.end(), [](int n) { return n > 5; }));
  for (const int n : {kinds.flat, kinds.gouraud, kinds.textured_polygons, kinds.sprites,
                      kinds.lines, kinds.dithered, kinds.masked, kinds.fills, kinds.wrapped_fills,
                      kinds.uploads, kinds.copies, kinds.copies_down_over_themselves})
    EXPECT_GT(n, 2);
  // Every colour the picture holds is one of the console's, blends included.
  EXPECT_EQ(off_the_steps, 0u);
  // Most pixels that may round do not, few by more than a step, and blocks split rarely.
  EXPECT_GT(may_round, 100'000u);
  EXPECT_LT(rounded * 5, may_round);
  EXPECT_LT(beyond_a_step * 20, rounded);
  EXPECT_LT(split * 5'000, may_round);
}

// Gouraud colours that step through exact 5-bit values, one step a pixel: float rounding must
// not drop any target pixel of a native pixel to the step below.
TEST_F(AgainstTheCore, ColoursOnAStepStayOnItAtEveryScale) {
  qel_gpu::Gpu gpu;
  gpu.set_trace(true);
  (void)gpu.take_render_trace();
  std::vector<std::uint32_t> words = {0xE1000000, 0xE3000000, 0xE4000000 | 1023 | 511 << 10,
                                      0xE5000000, 0xE6000000};
  // A line along x and one along y, green and blue rising by 8 a pixel, and an upright quad
  // whose red rises by 8 a pixel across and green by 8 a row down its left edge only, so that
  // its two triangles shade differently.
  for (const std::uint32_t w :
       {0x50000000u, qel_gpu::xy(10, 20), 0x00F800u, qel_gpu::xy(41, 20),    //
        0x50000000u, qel_gpu::xy(60, 10), 0xF80000u, qel_gpu::xy(60, 41),    //
        0x38000000u, qel_gpu::xy(100, 10), 0x0000F8u, qel_gpu::xy(131, 10),  //
        0x00F800u, qel_gpu::xy(100, 41), 0x0000F8u, qel_gpu::xy(131, 41)})
    words.push_back(w);
  RawFrame frame;
  frame.before = snapshot_of(gpu.vram());
  gpu.write_gp0_words(words);
  for (TraceOp& op : gpu.take_render_trace().ops)
    if (!std::holds_alternative<qel_gpu::trace::Identity>(op)) frame.ops.push_back(std::move(op));
  frame.after = snapshot_of(gpu.vram());
  frame.options.fidelity = {true, true, true, true, true, true};
  ASSERT_EQ(frame.ops.size(), 3u);
  const auto vram = gpu.vram();

  TraceRenderer native(device(), queue(), 1), scaled(device(), queue(), 4);
  const Picture picture = drawn(native, frame), blocks = drawn(scaled, frame);
  for (std::uint32_t y = 0; y < 48; y++)
    for (std::uint32_t x = 0; x < 140; x++) {
      ASSERT_EQ(pixel(picture, x, y), shown(vram[y * 1024 + x])) << x << ", " << y;
      for (std::uint32_t k = 0; k < 16; k++)
        ASSERT_EQ(pixel(blocks, 4 * x + k % 4, 4 * y + k / 4), pixel(picture, x, y))
            << x << ", " << y << " at " << k;
    }
  // The steps are there to be kept: green 0 to 31 along the first line.
  for (std::uint32_t x = 10; x <= 41; x++) EXPECT_EQ((vram[20 * 1024 + x] >> 5) & 31, x - 10);
}

// GP0 words that open the whole of VRAM to drawing, then the parts.
std::vector<std::uint32_t> drawing(std::initializer_list<std::vector<std::uint32_t>> parts) {
  std::vector<std::uint32_t> all = {0xE3000000, 0xE4000000 | 1023 | 511 << 10, 0xE5000000,
                                    0xE6000000};
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<std::uint32_t> fill_words(std::uint32_t colour, int x, int y, int w, int h) {
  return {0x02000000 | colour, qel_gpu::xy(x, y), static_cast<std::uint32_t>(w | h << 16)};
}

// A 15-bit texture at (512, 256), the page kPage: columns 192 to 255 distinct in red and blue,
// rows in green; with `semi`, every other column carries bit 15.
constexpr std::uint32_t kPage = 8 | 1 << 4 | 2 << 7;
std::vector<std::uint32_t> texture_words(bool semi) {
  std::vector<std::uint32_t> words = {0xA0000000, qel_gpu::xy(512 + 192, 256), 64 | 64 << 16};
  for (int v = 0; v < 64; v++)
    for (int u = 192; u < 256; u += 2) {
      const auto texel = [&](int c) {
        return static_cast<std::uint32_t>((c & 31) | (v & 31) << 5 | (8 + (c >> 3) % 24) << 10 |
                                          (semi && c % 2 ? 0x8000 : 0));
      };
      words.push_back(texel(u) | texel(u + 1) << 16);
    }
  return words;
}

// The console's limits, and the default profile's, which keeps none of them.
std::vector<std::pair<const char*, Fidelity>> profiles() {
  const qel_settings::graphics::Graphics defaults;
  return {{"every limit", Fidelity{true, true, true, true, true, true}},
          {"the default profile",
           view::ViewConfig::resolve(defaults, view::kWindow, 1280, 960, 1).options.fidelity}};
}

// The picture's pixels over the upper left 512 x 256 of VRAM whose colour is not the core's,
// the first of them, and those whose colour is no 15-bit colour. With `fills`, the frame drawn
// without its primitives, a pixel that is the fill's own colour on the core's 5-bit level counts
// as the fill's: fills keep the profile's colours.
struct Off {
  std::size_t pixels = 0, off_the_steps = 0;
  std::string first;
};
Off off_the_core(const Picture& picture, const std::vector<std::uint16_t>& vram,
                 const Picture* fills = nullptr) {
  Off off;
  for (std::uint32_t y = 0; y < 256; y++)
    for (std::uint32_t x = 0; x < 512; x++) {
      const Pixel want = shown(vram[y * 1024 + x]), got = pixel(picture, x, y);
      if (fills) {
        const Pixel fill = pixel(*fills, x, y);
        bool the_fills = std::equal(got.begin(), got.begin() + 3, fill.begin());
        for (int k = 0; k < 3; k++) the_fills = the_fills && got[k] >> 3 == want[k] >> 3;
        if (the_fills) continue;
      }
      off.off_the_steps += !on_the_steps(got);
      if (std::equal(got.begin(), got.begin() + 3, want.begin()) || off.pixels++ > 0) continue;
      const auto colour = [](const Pixel& p) {
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
      };
      off.first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + colour(got) +
                  ", the core's " + colour(want);
    }
  return off;
}

// Semi-transparent drawing at 15-bit colour blends in 5-bit units as the core does, over what
// each pixel holds when it is drawn: halves that fall between two steps, sums and differences
// whose 8-bit forms would not lie on a step, a chain of blends over one another, the two
// triangles of a twisted quad over their shared pixels, opaque and semi-transparent texels of
// one sprite. The picture is the core's colour for colour at scale 1 and in whole 4 x 4 blocks
// at scale 4, at the console's limits and, these being the interface, under the default profile.
TEST_F(AgainstTheCore, SemiTransparencyBlendsInFiveBitsAsTheCoreDoes) {
  using qel_gpu::xy;
  const auto mode = [](std::uint32_t blend) { return 0xE1000000u | blend << 5; };
  // A flat semi-transparent rectangle of the colour.
  const auto rect = [](std::uint32_t colour, int x, int y, int w, int h) {
    return std::vector<std::uint32_t>{0x62000000 | colour, xy(x, y),
                                      static_cast<std::uint32_t>(w | h << 16)};
  };
  struct Case {
    const char* name;
    std::vector<std::uint32_t> words;
  };
  const Case cases[] = {
      // 13 over 0 halves to 6 (49), where the 8-bit blend of 107 and 0 gives 54.
      {"a_window_halves_over_black",
       drawing({fill_words(0, 0, 0, 64, 32), {mode(0)}, rect(0x686868, 4, 4, 40, 20)})},
      {"halves_upon_halves", drawing({fill_words(0xA85028, 0, 0, 64, 32),
                                      {mode(0)},
                                      rect(0x686868, 4, 4, 40, 20),
                                      rect(0x183058, 20, 10, 40, 20),
                                      rect(0xF8F8F8, 12, 2, 20, 28)})},
      // 3 and 3 make 6 (49), where 24 and 24 make 48.
      {"sums_saturate", drawing({fill_words(0x181818, 0, 0, 64, 32),
                                 {mode(1)},
                                 rect(0x181818, 4, 4, 40, 20),
                                 rect(0x787858, 20, 10, 40, 20),
                                 rect(0x90A0B0, 12, 2, 20, 28)})},
      {"differences_stop_at_black", drawing({fill_words(0xB89848, 0, 0, 64, 32),
                                             {mode(2)},
                                             rect(0x282828, 4, 4, 40, 20),
                                             rect(0x503818, 20, 10, 40, 20)})},
      // A quarter of 3 steps adds nothing; of 7, one.
      {"quarters_add_whole_steps", drawing({fill_words(0x507090, 0, 0, 64, 32),
                                            {mode(3)},
                                            rect(0x181818, 4, 4, 40, 20),
                                            rect(0x383838, 20, 10, 40, 20)})},
      // Its two triangles cross: their shared pixels take the sum twice.
      {"a_twisted_quad_blends_twice_where_it_crosses",
       drawing({fill_words(0x202020, 0, 0, 64, 64),
                {mode(1), 0x2A304850, xy(40, 60), xy(20, 2), xy(44, 60), xy(2, 17)}})},
      // Opaque and semi-transparent texels of one sprite over a fill, twice over itself.
      {"a_sprite_of_opaque_and_semi_texels",
       drawing({texture_words(true),
                fill_words(0x6090C0, 0, 0, 64, 32),
                {0xE1000000 | kPage},
                {0x66808080, xy(4, 4), 0xC0 | 0 << 8, 40 | 20 << 16},
                {0x66808080, xy(10, 8), 0xC8 | 4 << 8, 40 | 20 << 16}})},
  };
  TraceRenderer native(device(), queue(), 1), scaled(device(), queue(), 4);
  for (const auto& [profile, fidelity] : profiles())
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(profile) + ", " + c.name);
      Drawn d = traced_words(c.words);
      d.frame.options.fidelity = fidelity;
      const Picture picture = drawn(native, d.frame), blocks = drawn(scaled, d.frame);
      RawFrame unlit = d.frame;
      std::erase_if(unlit.ops,
                    [](const TraceOp& op) { return std::holds_alternative<Primitive>(op); });
      const Picture fills = drawn(native, unlit);
      const Off off = off_the_core(picture, d.vram, every_limit(fidelity) ? nullptr : &fills);
      EXPECT_EQ(off.pixels, 0u) << off.first;
      EXPECT_EQ(off.off_the_steps, 0u);
      std::size_t split = 0;
      for (std::uint32_t y = 0; y < 256; y++)
        for (std::uint32_t x = 0; x < 512; x++)
          for (std::uint32_t k = 0; k < 16; k++) {
            const Pixel at = pixel(blocks, 4 * x + k % 4, 4 * y + k / 4),
                        native_pixel = pixel(picture, x, y);
            split += !std::equal(at.begin(), at.begin() + 3, native_pixel.begin());
          }
      EXPECT_EQ(split, 0u);
    }
}

// Under the default profile the scene keeps its smooth 8-bit colours while the interface keeps
// the console's: a menu window, a dimming over the whole screen and an additive glow blend in
// 5-bit units over what the scene left, as the console blends its own, at scales 1 and 4.
TEST_F(AgainstTheCore, TheInterfaceBlendsOnTheConsolesLevelsOverASmoothScene) {
  using qel_render_testkit::interface_primitive;
  using qel_render_testkit::Look;
  using qel_render_testkit::ScreenCorner;
  using qel_render_testkit::Shape;
  using qel_render_testkit::ViewCorner;
  // A shaded floor whose colours fall between the console's steps.
  Look shaded;
  shaded.gouraud = true;
  const ViewCorner floor[] = {{{-40, -30, 64}, 0x0D3A6B},
                              {{40, -30, 64}, 0x9A1F44},
                              {{-40, 30, 64}, 0x37C28E},
                              {{40, 30, 64}, 0xE3D105}};
  const auto semi = [](std::uint32_t blend) {
    Look l;
    l.semi = true;
    l.draw_mode = blend << 5;
    return l;
  };
  const auto quad = [](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                       std::uint32_t colour) {
    return std::array<ScreenCorner, 4>{
        {{x0, y0, colour}, {x1, y0, colour}, {x0, y1, colour}, {x1, y1, colour}}};
  };
  struct Window {
    std::array<std::int32_t, 4> box;  // x0, y0, x1, y1 of the quad
    std::uint32_t blend, colour;
  };
  // The glow lies over the window, the dimming over both, and a darkened panel over that.
  const Window windows[] = {{{20, 20, 100, 70}, 0, 0x686868},
                            {{60, 40, 140, 100}, 1, 0x183050},
                            {{0, 0, 160, 120}, 3, 0x383838},
                            {{100, 10, 150, 50}, 2, 0x202838}};
  const std::vector<std::uint16_t> black(kVramWords, 0);
  const auto frame = [&](bool with_windows) {
    qel_render_testkit::TraceBuilder b;
    b.primitive(qel_render_testkit::scene_primitive(Shape::Quad, floor, {80, 60, 64},
                                                    qel_gpu::trace::Class::kScene, shaded));
    if (with_windows)
      for (const Window& w : windows) {
        const auto corners = quad(w.box[0], w.box[1], w.box[2], w.box[3], w.colour);
        b.primitive(interface_primitive(Shape::Quad, corners, semi(w.blend)));
      }
    RawFrame f;
    f.ops = b.ops();
    f.before = f.after = snapshot_of(std::span<const std::uint16_t, kVramWords>(black));
    f.options.fidelity = profiles()[1].second;
    return f;
  };
  const auto level = [](std::uint8_t c) { return c >> 3; };
  for (const std::uint32_t scale : {1u, 4u}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    TraceRenderer r(device(), queue(), scale);
    const Picture scene = drawn(r, frame(false)), both = drawn(r, frame(true));
    std::size_t smooth = 0, off = 0, astray = 0;
    std::string first;
    for (std::uint32_t y = 0; y < 120 * scale; y++)
      for (std::uint32_t x = 0; x < 160 * scale; x++) {
        const Pixel under = pixel(scene, x, y), got = pixel(both, x, y);
        smooth += !on_the_steps(under);
        off += !on_the_steps(got);
        // Each window that covers the native pixel wholly, in the order drawn, from the scene's
        // colour cut to its step.
        std::array<int, 3> want{level(under[0]), level(under[1]), level(under[2])};
        const std::uint32_t nx = x / scale, ny = y / scale;
        for (const Window& w : windows) {
          if (!(std::int32_t(nx) >= w.box[0] && std::int32_t(nx) < w.box[2] &&
                std::int32_t(ny) >= w.box[1] && std::int32_t(ny) < w.box[3]))
            continue;
          for (int k = 0; k < 3; k++) {
            const int front = level(static_cast<std::uint8_t>(w.colour >> (8 * k)));
            const int back = want[k];
            want[k] = w.blend == 0   ? (back + front) / 2
                      : w.blend == 1 ? std::min(back + front, 31)
                      : w.blend == 2 ? std::max(back - front, 0)
                                     : std::min(back + front / 4, 31);
          }
        }
        bool same = true;
        for (int k = 0; k < 3; k++) same = same && level(got[k]) == want[k];
        if (!same && astray++ == 0)
          first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                  std::to_string(got[0]) + "," + std::to_string(got[1]) + "," +
                  std::to_string(got[2]);
      }
    // The floor alone is smooth; the dimming covers it all, so no pixel is left off a step.
    EXPECT_GT(smooth, 1000u * scale * scale);
    EXPECT_EQ(off, 0u);
    EXPECT_EQ(astray, 0u) << first;
  }
}

// The core floors a texel coordinate exactly; on a large triangle one can fall short of whole
// by less than the nudge that keeps whole coordinates interpolated a hair low on their texel.
// At scale 1 the picture keeps the core's texel there.
TEST_F(AgainstTheCore, ALargeTriangleKeepsATexelAHairShortOfWhole) {
  using qel_gpu::xy;
  // Doubled area 14,687: at (191, 211) u is 200 - 1/14687, texel 199 on the core.
  const Drawn d = traced_words(
      drawing({texture_words(false),
               {0xE1000000 | kPage, 0x25808080, xy(216, 217), 192 | 0 << 8, xy(42, 224),
                kPage << 16 | 255 | 0 << 8, xy(181, 134), 192 | 63 << 8}}));
  EXPECT_NE(d.vram[211 * 1024 + 191], d.vram[211 * 1024 + 190]) << "texel 199 beside texel 198";
  TraceRenderer native(device(), queue(), 1);
  const Off off = off_the_core(drawn(native, d.frame), d.vram);
  EXPECT_EQ(off.pixels, 0u) << off.first;
}

// A picture the game lays over the screen in strips, each a quad of a 15-bit page reaching past
// the drawing area, one texel a pixel across and squeezed down its rows: on every pixel u is
// whole, which the core floors exactly. Painted into a target 216 rows high, which the vertices
// reach through a division that is not exact, each strip keeps the core's texels along its
// inner edge as everywhere else.
TEST_F(AgainstTheCore, AStripAcrossTheScreenKeepsTheCoresTexelsAlongItsInnerEdge) {
  using qel_gpu::xy;
  constexpr std::uint32_t kStripPage = 12 | 1 << 4 | 1 << 5 | 2 << 7;  // (768, 256), B + F
  // Texel (u, v): red u, green v, blue the 32 x 32 block, all semi-transparent.
  std::vector<std::uint32_t> strip_texture = {0xA0000000, xy(768, 256), 64 | 224 << 16};
  for (int v = 0; v < 224; v++)
    for (int u = 0; u < 64; u += 2) {
      const auto texel = [&](int c) {
        return static_cast<std::uint32_t>((c & 31) | (v & 31) << 5 |
                                          ((c >> 5) + (v >> 5) * 2 + 1) << 10 | 0x8000);
      };
      strip_texture.push_back(texel(u) | texel(u + 1) << 16);
    }
  struct Case {
    int x0, y0, x1, y1;  // the strip's corners
  };
  for (const Case c : {Case{191, -2, 255, 223}, Case{62, -2, 126, 223}, Case{195, -16, 267, 237},
                       Case{0, -5, 319, 230}}) {
    SCOPED_TRACE("a strip from (" + std::to_string(c.x0) + ", " + std::to_string(c.y0) + ")");
    const Drawn d = traced_words(
        drawing({strip_texture,
                 fill_words(0x102030, 0, 0, 320, 224),
                 {0xE1000000 | kStripPage, 0xE3000000, 0xE4000000 | 319 | 223 << 10, 0x2E808080,
                  xy(c.x0, c.y0), 0 | 0 << 8, xy(c.x1, c.y0), kStripPage << 16 | 64 | 0 << 8,
                  xy(c.x0, c.y1), 0 | 223 << 8, xy(c.x1, c.y1), 64 | 223 << 8}}));
    const Picture picture = painted(d.frame, {0, 0, 320, 216});
    std::size_t off = 0;
    std::string first;
    for (std::uint32_t y = 0; y < 216; y++)
      for (std::uint32_t x = 0; x < 320; x++) {
        const Pixel want = shown(d.vram[y * 1024 + x]), got = pixel(picture, x, y);
        if (std::equal(got.begin(), got.begin() + 3, want.begin()) || off++ > 0) continue;
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    EXPECT_EQ(off, 0u) << "pixels other than the core's, first at " << first;
  }
}

// A picture squeezed into two or three rows as a window opens: a quad of a 15-bit page whose v
// climbs 16 to 24 texels a row while u climbs under 2 a pixel, so that the console takes v
// whole along its middle row. Painted into a target 216 rows high, which the rows reach through
// a division that is not exact, each row keeps the core's texels, the steep climb from row to
// row moving none.
TEST_F(AgainstTheCore, APictureSqueezedIntoAFewRowsKeepsTheCoresTexelsOnEachRow) {
  using qel_gpu::xy;
  constexpr std::uint32_t kPage = 12 | 1 << 4 | 2 << 7;  // (768, 256), 15-bit
  // Texel (u, v): red u, green v, blue the 32 x 32 block.
  std::vector<std::uint32_t> texture = {0xA0000000, xy(768, 256), 64 | 64 << 16};
  for (int v = 0; v < 64; v++)
    for (int u = 0; u < 64; u += 2) {
      const auto texel = [&](int c) {
        return static_cast<std::uint32_t>((c & 31) | (v & 31) << 5 |
                                          ((c >> 5) + (v >> 5) * 2 + 1) << 10);
      };
      texture.push_back(texel(u) | texel(u + 1) << 16);
    }
  struct Case {
    int y;               // the top row
    int rows;            // rows down to the bottom corners
    int x0, x1, x2, x3;  // the top corners', then the bottom corners' columns
  };
  for (const Case c : {Case{112, 2, 73, 103, 67, 100}, Case{100, 2, 20, 52, 14, 47},
                       Case{157, 3, 150, 190, 146, 187}, Case{201, 2, 250, 281, 244, 278}}) {
    SCOPED_TRACE("a picture from row " + std::to_string(c.y));
    const Drawn d = traced_words(
        drawing({texture,
                 fill_words(0x102030, 0, 0, 320, 224),
                 {0xE1000000 | kPage, 0xE3000000, 0xE4000000 | 319 | 223 << 10, 0x2C808080,
                  xy(c.x0, c.y), 0 | 0 << 8, xy(c.x1, c.y), kPage << 16 | 48 | 0 << 8,
                  xy(c.x2, c.y + c.rows), 0 | 48 << 8, xy(c.x3, c.y + c.rows), 48 | 48 << 8}}));
    const Picture picture = painted(d.frame, {0, 0, 320, 216});
    const Pixel background = shown(d.vram[0]);
    std::size_t drawn = 0, off = 0;
    std::string first;
    for (int y = c.y; y < c.y + c.rows; y++)
      for (int x = 0; x < 320; x++) {
        const Pixel want = shown(d.vram[y * 1024 + x]), got = pixel(picture, x, y);
        drawn += want != background;
        if (std::equal(got.begin(), got.begin() + 3, want.begin()) || off++ > 0) continue;
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    EXPECT_GT(drawn, 40u) << "the core draws the picture's rows";
    EXPECT_EQ(off, 0u) << "pixels other than the core's, first at " << first;
  }
}

}  // namespace
}  // namespace qel_render::enhanced

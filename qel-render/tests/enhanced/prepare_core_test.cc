// Seeded traced frames taken in as the game view hands them over, each prepared by two frame
// renderers at scale 1 with the console's limits: one without a replay (the area painted or
// copied) and one with a replay forced by a presentation time. Both follow the core's picture
// within the rounding each pixel may carry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_frames.h"
#include "qel_render/enhanced/frame/frame_renderer.h"
#include "qel_render/enhanced/renderer.h"
#include "qel_render_testkit/lavapipe.h"

namespace qel_render::enhanced::frame {
namespace {

using namespace core_frames;
using qel_render_testkit::shown;

constexpr VramRect kShown{0, 0, 320, 240};

class PreparedAgainstTheCore : public qel_render_testkit::LavapipeTest {
 protected:
  void both_paths_show_the_cores_picture(std::uint32_t base);

  void ingest(TraceRenderer& r, std::vector<TraceOp> ops, const VramRect& display = kShown) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    r.set_display(display);
    r.ingest(encoder, std::move(ops), true);
    queue().submit(encoder.finish());
  }

  // The number of pixels off by more than their tolerance (the mask bit aside where a blend
  // may change it).
  static std::size_t strays(const Picture& got, std::span<const std::uint16_t> vram,
                            const std::vector<Tolerance>& tolerance) {
    std::size_t off = 0;
    for (std::uint32_t y = 0; y < kShown.h; y++)
      for (std::uint32_t x = 0; x < kShown.w; x++) {
        const Tolerance allowed = tolerance[y * 1024 + x];
        const Pixel want = shown(vram[y * 1024 + x]);
        const Pixel at = pixel(got, x, y);
        off += !follows(at, want, allowed);
      }
    return off;
  }
};

// The pixels whose colour is not the core's word's (a model's alpha is not its mask bit).
std::size_t colours_off(const Picture& got, std::span<const std::uint16_t> vram) {
  std::size_t off = 0;
  for (std::uint32_t y = 0; y < got.height; y++)
    for (std::uint32_t x = 0; x < got.width; x++) {
      const Pixel want = shown(vram[y * 1024 + x]);
      const Pixel at = pixel(got, x, y);
      off += !std::equal(want.begin(), want.begin() + 3, at.begin());
    }
  return off;
}

TEST_F(PreparedAgainstTheCore, BothPathsShowTheCoresPicture) {
  for (const std::uint32_t base : kSeedBases) {
    SCOPED_TRACE("seed base " + std::to_string(base));
    both_paths_show_the_cores_picture(base);
  }
}

void PreparedAgainstTheCore::both_paths_show_the_cores_picture(std::uint32_t base) {
  qel_gpu::Gpu core;
  core.set_trace(true);
  core.write_gp0_words(texture_uploads());
  std::vector<TraceOp> first = core.take_render_trace().ops;
  TraceRenderer r(device(), queue(), 1);
  r.options.fidelity = {true, true, true, true, true, true};
  const auto vram = core.vram();
  first.insert(first.begin(),
               qel_gpu::trace::Write{
                   std::make_shared<const std::vector<std::uint16_t>>(vram.begin(), vram.end()),
                   {0, 0, 1024, 512},
                   true});
  ingest(r, std::move(first));
  FrameRenderer plain(device()), forced(device());
  Framing replay;
  std::vector<Tolerance> tolerance;
  int replayed = 0;
  for (int f = 0; f < 24; f++) {
    SCOPED_TRACE("frame " + std::to_string(f));
    // Each frame begins as a game's does, by clearing the displayed area, so that its log
    // holds the whole picture.
    const std::vector<std::uint32_t> clear = {
        0x02000000u | static_cast<std::uint32_t>(f * 0x050301), qel_gpu::xy(0, 0),
        kShown.w | std::uint32_t{kShown.h} << 16};
    core.write_gp0_words(clear);
    for (const auto& step : Frame(base + f, seeded_commands(f)).commands())
      qel_gpu::streams::apply(core, step, false);
    std::vector<TraceOp> ops = core.take_render_trace().ops;
    tolerance = tolerances(without_markers(ops), std::move(tolerance));
    ingest(r, std::move(ops));
    if (f % 3 != 0) continue;
    const auto now = core.vram();
    replay.now = f / 60.0;
    for (FrameRenderer* into : {&plain, &forced}) {
      qel_gfx::CommandEncoder encoder = device().create_command_encoder();
      into->prepare(device(), queue(), encoder, r, kShown, into == &forced ? replay : Framing{});
      // Everything these frames draw is interface: the replay sets it aside as the overlay.
      into->draw_overlay(device(), queue(), encoder, r, std::nullopt);
      queue().submit(encoder.finish());
      const Picture got = qel_render_testkit::read_picture(gpu(), into->color);
      ASSERT_EQ(got.width, kShown.w);
      EXPECT_EQ(strays(got, now, tolerance), 0u)
          << (into == &forced ? "replayed" : "painted or copied");
    }
    EXPECT_FALSE(plain.replayed);
    replayed += forced.replayed;
  }
  EXPECT_GT(replayed, 0);
}

// Textured model quads as a field's strips are drawn: their corners are whole at the console's
// limits, but the positions they were projected from are not. The texture's two ends differ
// from its middle, whose columns alternate, so a pixel given to the wrong quad or texel shows.
struct StripCase {
  const char* name;
  std::uint16_t rows;  // of the display, which may end above the drawing area's foot
  std::vector<std::array<std::array<int, 4>, 4>> quads;  // x, y, u, v of each corner
};

Primitive strip_quad(const std::array<std::array<int, 4>, 4>& corners) {
  Primitive p;
  p.shape = 1;
  p.textured = true;
  p.dither = true;
  p.mode = 0x70c;  // 15-bit texels at x 768
  p.area = {0, 0, 319, 239};
  p.class_of = qel_gpu::trace::Class::kModel;
  for (std::size_t k = 0; k < 4; k++) {
    auto& v = p.vertices[k];
    v.x = corners[k][0], v.y = corners[k][1];
    v.u = static_cast<std::uint8_t>(corners[k][2]), v.v = static_cast<std::uint8_t>(corners[k][3]);
    v.position = {float(v.x) + 0.4504f, float(v.y) + 0.6797f - 0.3142f * float(k / 2)};
    v.depth = k < 2 ? 2407 : 2241;
    v.colour = 0x808080;
  }
  return p;
}

std::vector<TraceOp> strips(const StripCase& c) {
  auto vram = std::make_shared<std::vector<std::uint16_t>>(1024 * 512);
  for (int v = 0; v < 32; v++)
    for (int u = 0; u < 64; u++)
      (*vram)[v * 1024 + 768 + u] = u <= 1    ? word(6, 20, 28, false)
                                    : u >= 62 ? word(14, 10, 6, false)
                                              : word(20, 16 + (u & 1) * 4, 10, false);
  std::vector<TraceOp> ops;
  ops.push_back(qel_gpu::trace::Write{vram, {0, 0, 1024, 512}, true});
  ops.push_back(qel_gpu::trace::Fill{{0, 0, 320, c.rows}, 0x101010});
  for (const auto& quad : c.quads) ops.push_back(strip_quad(quad));
  return ops;
}

const std::array<std::array<int, 4>, 4> kLeftStrip = {
    {{224, 193, 31, 0}, {265, 193, 0, 0}, {229, 221, 31, 31}, {273, 221, 0, 31}}};
const std::array<std::array<int, 4>, 4> kRightStrip = {
    {{265, 193, 63, 0}, {306, 193, 32, 0}, {273, 221, 63, 31}, {317, 221, 32, 31}}};

TEST_F(PreparedAgainstTheCore, FieldStripsShowTheCoresPixelsOnSharedEdgesAndTexels) {
  const StripCase cases[] = {
      {"a shared slanted edge, a field's display", 216, {kLeftStrip, kRightStrip}},
      {"a shared slanted edge, a full display", 240, {kLeftStrip, kRightStrip}},
      // At (9, 197) the second triangle's u is 47 + 1024/1025: the console's texel is 47.
      {"a texel a thousandth under the next",
       216,
       {{{{-2, 178, 63, 0}, {37, 178, 32, 0}, {-13, 203, 63, 31}, {28, 203, 32, 31}}}}},
  };
  for (const StripCase& c : cases) {
    SCOPED_TRACE(c.name);
    const VramRect display{0, 0, 320, c.rows};
    const std::vector<TraceOp> ops = strips(c);
    const std::vector<std::uint16_t> want = qel_gpu::replay::trace(ops);
    TraceRenderer r(device(), queue(), 1);
    r.options.fidelity = {true, true, true, true, true, true};
    ingest(r, {ops.begin(), ops.begin() + 1}, display);
    ingest(r, {ops.begin() + 1, ops.end()}, display);
    Framing replay;
    replay.now = 1;
    for (const bool replayed : {false, true}) {
      FrameRenderer into(device());
      qel_gfx::CommandEncoder encoder = device().create_command_encoder();
      into.prepare(device(), queue(), encoder, r, display, replayed ? replay : Framing{});
      into.draw_overlay(device(), queue(), encoder, r, std::nullopt);
      queue().submit(encoder.finish());
      EXPECT_EQ(into.replayed, replayed);
      EXPECT_EQ(colours_off(qel_render_testkit::read_picture(gpu(), into.color), want), 0u)
          << (replayed ? "replayed" : "painted or copied");
    }
  }
}

}  // namespace
}  // namespace qel_render::enhanced::frame

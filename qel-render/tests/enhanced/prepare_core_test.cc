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

  void ingest(TraceRenderer& r, std::vector<TraceOp> ops) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    r.set_display(kShown);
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
        const bool near = allowed.steps == 0 ? at == want
                                             : steps_apart(at, want) <= allowed.steps &&
                                                   (allowed.mask_free || at[3] == want[3]);
        off += !near;
      }
    return off;
  }
};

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
               qel_gpu::trace::Write{std::make_shared<const std::vector<std::uint16_t>>(vram.begin(), vram.end()),
                                     {0, 0, 1024, 512}, true});
  ingest(r, std::move(first));
  FrameRenderer plain(device()), forced(device());
  Framing replay;
  std::vector<Tolerance> tolerance;
  int replayed = 0;
  for (int f = 0; f < 24; f++) {
    SCOPED_TRACE("frame " + std::to_string(f));
    // Each frame begins as a game's does, by clearing the displayed area, so that its log
    // holds the whole picture.
    const std::vector<std::uint32_t> clear = {0x02000000u | static_cast<std::uint32_t>(f * 0x050301),
                                              qel_gpu::xy(0, 0), kShown.w | std::uint32_t{kShown.h} << 16};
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
      EXPECT_EQ(strays(got, now, tolerance), 0u) << (into == &forced ? "replayed" : "painted or copied");
    }
    EXPECT_FALSE(plain.replayed);
    replayed += forced.replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace qel_render::enhanced::frame

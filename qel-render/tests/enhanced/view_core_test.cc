// Seeded frames of GP0 commands drawn by the traced GPU core and handed to the game view as the
// desktop hands them: restarts honoured, each frame pushed and presented at scale 1 with the
// console's limits, and the presented picture read back against the core's displayed area,
// across flips between two display areas and a state load that resynchronises VRAM.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_frames.h"
#include "qel_render/enhanced/view/game_view.h"
#include "qel_render_testkit/lavapipe.h"

namespace qel_render::enhanced::view {
namespace {

using namespace core_frames;
using qel_render_testkit::shown;

class GameViewAgainstTheCore : public qel_render_testkit::LavapipeTest {
 protected:
  void presents_the_cores_display(std::uint32_t base);
};

TEST_F(GameViewAgainstTheCore, PresentsTheCoresDisplayAcrossFlipsAndAStateLoad) {
  for (const std::uint32_t base : kSeedBases) {
    SCOPED_TRACE("seed base " + std::to_string(base));
    presents_the_cores_display(base);
  }
}

void GameViewAgainstTheCore::presents_the_cores_display(std::uint32_t base) {
  qel_gpu::Gpu core;
  core.write_gp1(0x08000001);  // 320 x 240
  core.write_gp1(0x03000000);  // display on
  core.write_gp0_words(texture_uploads());
  GameView view(device(), queue());
  qel_settings::graphics::Graphics console;
  console.profile = qel_settings::graphics::GraphicsProfile::Ps1;
  view.configure(ViewConfig::resolve(console, kWindow, 320, 240, view.max_scale()));
  ASSERT_EQ(view.config()->scale, 1u);

  std::vector<Tolerance> tolerance;
  std::vector<std::uint8_t> saved;
  int restarts = 0, flips = 0;
  std::uint16_t shown_y = 0;
  for (int f = 0; f < 24; f++) {
    SCOPED_TRACE("frame " + std::to_string(f));
    // Two buffers: the game draws into the one it shows next.
    const std::uint16_t y = f % 3 == 2 ? 256 : 0;
    flips += y != shown_y;
    shown_y = y;
    core.write_gp1(0x05000000u | std::uint32_t{y} << 10);
    const std::vector<std::uint32_t> clear = {
        0x02000000u | static_cast<std::uint32_t>(f * 0x050301), qel_gpu::xy(0, y),
        320u | 240u << 16};
    core.write_gp0_words(clear);
    for (const auto& step : Frame(base + f, seeded_commands(f)).commands())
      qel_gpu::streams::apply(core, step, false);
    if (f == 15) {
      ASSERT_TRUE(core.load(saved));
    }  // the game goes back to frame 9's VRAM

    if (view.take_restart()) {
      core.set_trace(true);
      restarts++;
    }
    qel_gpu::trace::Trace trace = core.take_render_trace();
    tolerance = tolerances(without_markers(trace.ops), std::move(tolerance));
    view.push(std::move(trace));
    const qel_gpu::DisplayInfo display = core.display();
    ASSERT_EQ(display.y, y);
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    const std::optional<Presented> presented = view.present(encoder, display, "field:1", f / 60.0);
    queue().submit(encoder.finish());
    ASSERT_TRUE(presented);
    EXPECT_FALSE(presented->movie);
    ASSERT_EQ(presented->size, (std::array<std::uint32_t, 2>{320, 240}));
    const Picture got = qel_render_testkit::read_picture(gpu(), presented->view.texture());
    const auto vram = core.vram();
    std::size_t off = 0;
    for (std::uint32_t py = 0; py < 240; py++)
      for (std::uint32_t px = 0; px < 320; px++) {
        const std::size_t at = (y + py) * 1024 + px;
        const Tolerance allowed = tolerance[at];
        const Pixel want = shown(vram[at]);
        const Pixel is = pixel(got, px, py);
        off += !follows(is, want, allowed);
      }
    EXPECT_EQ(off, 0u);
    if (f == 9) core.save_into(saved);
  }
  EXPECT_EQ(restarts, 1);
  EXPECT_GT(flips, 10);
}

// A game that never draws its whole area over keeps no frame log: each frame it draws is
// prepared again, and the picture stands while nothing comes in.
TEST_F(GameViewAgainstTheCore, PreparesAgainEachFrameOfAnAreaNoFrameDrawsOver) {
  qel_gpu::Gpu core;
  core.write_gp1(0x08000001);
  core.write_gp1(0x03000000);
  GameView view(device(), queue());
  qel_settings::graphics::Graphics console;
  console.profile = qel_settings::graphics::GraphicsProfile::Ps1;
  view.configure(ViewConfig::resolve(console, kWindow, 320, 240, view.max_scale()));
  const auto present = [&](double now) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    const std::optional<Presented> presented =
        view.present(encoder, core.display(), "field:1", now);
    queue().submit(encoder.finish());
    return presented;
  };
  for (std::uint32_t f = 0; f < 4; f++) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const std::vector<std::uint32_t> square = {0x02000000u | (0x000040u << (8 * (f % 3))),
                                               qel_gpu::xy(16 * f, 0), 16u | 16u << 16};
    core.write_gp0_words(square);
    if (view.take_restart()) core.set_trace(true);
    view.push(core.take_render_trace());
    const std::optional<Presented> presented = present(f / 60.0);
    ASSERT_TRUE(presented);
    EXPECT_TRUE(view.renderer().logs.empty());
    EXPECT_EQ(view.frame().preparations, f + 1);
    if (f == 0) {
      // The first square came with the whole copy.
      const Picture got = qel_render_testkit::read_picture(gpu(), presented->view.texture());
      EXPECT_EQ(pixel(got, 4, 4), shown(core.vram()[4 * 1024 + 4]));
    }
  }
  ASSERT_TRUE(present(1.0));
  ASSERT_TRUE(present(2.0));
  EXPECT_EQ(view.frame().preparations, 4u);
}

}  // namespace
}  // namespace qel_render::enhanced::view

// A tutorial scene as the screen shows it: the kit's opening scene run to its end with the kit's
// fighters (the pair moved to its spot and settled, the camera lifted, the view modes), each
// frame drawn through the real arena view, and the last frame's order table drawn by the GPU
// device against a golden. No texture bank is uploaded here, so the ground, textured from empty
// pages, leaves the background black and the fighters' parts show alone.
#include <filesystem>

#include "arena_scene_fixture.h"
#include "qel_testkit/golden_picture.h"
#include "tests/arena/rounds/arena_kit_view.h"

namespace arena_scene_test {
namespace {

constexpr u32 kWidth = 320, kHeight = 218;

class TutorialPicture : public SceneOn<KitView> {
 protected:
  void SetUp() override {
    SceneOn<KitView>::SetUp();
    ASSERT_TRUE(set_up_view());
    tutorial_bout();
  }
  // The order table through the device's linked-list transfer, over a cleared drawing area.
  qel_testkit::golden::Picture draw(u32 table, u32 top) {
    hosted.gpu.core().write_gp0_words(
        std::vector<u32>{0xE1000000, 0xE2000000, 0xE3000000 | top << 10,
                         0xE4000000 | (kWidth - 1) | (top + kHeight - 1) << 10, 0xE5000000,
                         0xE6000000, 0x02000000, top << 16, kWidth | kHeight << 16});
    {
      auto view = module.memory();
      std::vector<qel_core::devices::Interrupt> interrupts;
      std::optional<std::string> error;
      qel_core::devices::DeviceContext context{view, interrupts, error, 0};
      const std::array<u32, 3> dma{table, 0, 0x01000401};
      EXPECT_TRUE(hosted.gpu.import("dma", dma, context)) << error.value_or("");
      hosted.gpu.run_events(context);
    }
    auto view = module.memory();
    hosted.finish_due_work(view, 10000);
    const auto whole = hosted.gpu.vram_rgba8();
    qel_testkit::golden::Picture pic{kWidth, kHeight, {}};
    for (u32 y = 0; y < kHeight; ++y) {
      const u8* row = whole.pixels.data() + 4 * whole.width * (top + y);
      pic.rgba.insert(pic.rgba.end(), row, row + 4 * kWidth);
    }
    return pic;
  }
};

TEST_F(TutorialPicture, TheOpeningSceneShowsBothFightersFromItsLiftedCamera) {
  // The camera behind the pair, as the round start's framing leaves it; moving the pair to its
  // spot takes the camera along.
  vec(g::arena_camera_position, kCentre, -900, kCentre - 1800);
  vec(g::arena_camera_focus, kCentre, -200, kCentre);
  const Run r = run_scene(arena::kOpeningScene);
  ASSERT_TRUE(r.frames.has_value());
  ASSERT_NE(*r.frames, 0xFFFFFFFFu);
  const u32 table = word(kDrawnOrderTable);
  ASSERT_NE(table, 0u);
  const auto pic = draw(table, word(kDrawnTop));
  // Both fighters in view, one each side of the pair's midpoint at the screen's centre.
  u32 lit[2] = {0, 0};
  for (u32 i = 0; i < pic.rgba.size(); i += 4) {
    if ((pic.rgba[i] | pic.rgba[i + 1] | pic.rgba[i + 2]) != 0)
      lit[(i / 4) % kWidth >= kWidth / 2]++;
  }
  EXPECT_GT(lit[0], 50u);
  EXPECT_GT(lit[1], 50u);
  const auto matched = qel_testkit::golden::match(
      pic, std::filesystem::path(QEL_ARENA_SCENE_GOLDEN_DIR) / "arena_scene_tutorial_opening.png",
      ::testing::TempDir());
  EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error());
}

}  // namespace
}  // namespace arena_scene_test

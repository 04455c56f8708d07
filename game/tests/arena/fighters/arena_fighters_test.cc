// Two kit fighters set up from their files over the landed heap and model system, placed, and
// their trees drawn under a camera: every face linked into the ordering table has the screen
// words a host transform of the file's nodes gives (the root turned to the fighter's heading at
// its position, each part by its angles and offset below its parent), every model part shows;
// the table drawn by the reference rasteriser is the golden, and the real GPU device draws the
// same pixels. Side 0's HUD face reaches video memory mirrored.
#include <filesystem>

#include "arena_fighters_fixture.h"

namespace arena_fighters_test {
namespace {

TEST_F(ArenaFighters, BothFightersDrawTheirPartsWhereTheHostPutsThemAndTheGoldensPixels) {
  set_up_fighters();
  const HostMatrix cam = camera();
  set_camera(cam);
  draw_frame();
  const auto shown = check_faces(cam);
  for (u32 s = 0; s < 2; s++) {
    for (u32 k = 0; k < fighters[s].parts.size(); k++) {
      if (fighters[s].parts[k].model < 0) continue;
      // Every box in view shows at least one face (small ones may show an edge-on one more).
      EXPECT_TRUE(shown.contains({s, k})) << "side " << s << " part " << k;
    }
  }
  gpu_picture::PictureMemory pic{kWidth, kHeight};
  pic.load_backdrop([](u32, u32 y) { return static_cast<u16>(0x0C63 + (y / 16 << 10)); });
  auto ram = module.memory();
  const u32 drawn = pic.draw_reference_list(ram, kOt + 4 * (kOtEntries - 1), kOtEntries + 400);
  EXPECT_GT(drawn, 20u);
  pic.expect_golden(std::filesystem::path(QEL_ARENA_FIGHTERS_GOLDEN_DIR) / "arena_fighters_two.png",
                    [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
  pic.draw_module(ram, kOt + 4 * (kOtEntries - 1));
  EXPECT_EQ(pic.differing(), 0u);
}

TEST_F(ArenaFighters, ATurnOfTheHeadingMovesEveryPartWithTheRoot) {
  set_up_fighters();
  const HostMatrix cam = camera();
  set_camera(cam);
  for (const s32 angle : {0, 512, 2048, -1500}) {
    for (u32 s = 0; s < 2; s++) {
      // Only the low 16 bits of the heading reach the root.
      set(kActors[s] + kAngle, static_cast<u32>(angle) + 0x30000);
      call(kPlace, {kActors[s]});
      headings[s] = angle;
    }
    draw_frame();
    const auto shown = check_faces(cam);
    EXPECT_FALSE(shown.empty()) << angle;
  }
}

TEST_F(ArenaFighters, SideZerosFaceReachesVideoMemoryMirrored) {
  set_up_fighters();
  auto ram = module.memory();
  hosted.finish_due_work(ram);
  const auto vram = hosted.gpu.vram();
  for (u32 s = 0; s < 2; s++) {
    const kit::Hud& hud = fighters[s].hud;
    for (u32 y = 0; y < kit::kFaceSide; y++) {
      for (u32 x = 0; x < kit::kFaceSide; x += 2) {
        const u32 from = s == 0 ? kit::kFaceSide - 1 - x : x;
        const u32 next = s == 0 ? from - 1 : from + 1;
        const u16 want = static_cast<u16>(hud.face[kit::kFaceSide * y + from] |
                                          hud.face[kit::kFaceSide * y + next] << 8);
        ASSERT_EQ(vram[1024 * (256 + y) + 896 + 16 * s + x / 2], want)
            << "side " << s << " (" << x << ", " << y << ")";
      }
    }
    // The shared palette on row 502 + side.
    EXPECT_EQ(vram[1024 * (502 + s) + 37], hud.palette[37]);
  }
}

}  // namespace
}  // namespace arena_fighters_test

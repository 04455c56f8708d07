// The replay, the victory scene and the winner screen of a kit bout drawn through the real GPU
// device (the stage's ground and wall images and the kit's font loaded, the fighters' faces
// untextured here), against goldens: the replay's caption over the orbiting camera's view at 320
// wide, the victory banner of the second fighter's win, and the winner turning at 640 wide with
// its record panel and shadow.
#include <filesystem>

#include "arena_winner_fixture.h"
#include "qel_testkit/battle/state_dump.h"
#include "tests/shared/host/gpu_picture.h"

namespace arena_winner_test {
namespace {

constexpr u32 kHeight = 218;

class WinnerPicture : public WinnerWorld {
 protected:
  // Display buffer 0's list drawn by a fresh device with the images the pictures show.
  // The winner screen shows no stage: at 640 wide its pages would lie in the picture.
  void expect_picture(u32 width, const char* golden, bool stage_images = true) {
    namespace stage = qel_testkit::arena;
    gpu_picture::PictureMemory pic{width, kHeight};
    for (u32 gr = 0; stage_images && gr < 4; gr++) {
      pic.load_page_4bit(stage::kGroundPageX + 64 * gr,
                         [gr](u32 u, u32 v) { return stage::ground_texel(gr, u, v); });
      std::vector<u16> colours(16);
      for (u32 i = 0; i < 16; i++) colours[i] = stage::ground_colour(gr, i);
      pic.load(0, stage::kGroundClutY + gr, 16, 1, colours);
    }
    if (stage_images) {
      pic.load_page_4bit(stage::kWallPageX, [](u32 u, u32 v) { return stage::wall_texel(u, v); });
      std::vector<u16> shades(16);
      for (u32 i = 0; i < 16; i++) shades[i] = stage::wall_colour(i);
      pic.load(0, stage::kWallClutY, 16, 1, shades);
    }
    pic.load_page_4bit(kFontPageX, [](u32 u, u32 v) {
      return v < menus_kit::kFontHeight ? menus_kit::font_texel(u, v) : u8{0};
    });
    const auto pal = menus_kit::font_palette();
    pic.load(menus_kit::kFontClutX, menus_kit::kFontClutY, 16, 1,
             std::vector<u16>(pal.begin(), pal.end()));
    auto ram = module.memory();
    pic.draw_module(ram, g::arena_display_buffers + 112);
    const auto shown = pic.device.vram();
    std::copy(shown.begin(), shown.end(), pic.vram.begin());
    pic.expect_golden(std::filesystem::path(QEL_ARENA_WINNER_GOLDEN_DIR) / golden,
                      [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
  }
};

TEST_F(WinnerPicture, TheReplayWithItsCaption) {
  fight(300);
  set(g::arena_bout_frame_count, 300);
  set(g::arena_mode_frame_counter, 0);
  set_state(kStateReplay);
  for (u32 f = 0; f < 7; ++f) mode_frame();
  mode_frame_into(0);
  ASSERT_EQ(linked_texts(), std::vector<std::string>{"REPLAY"});
  expect_picture(320, "arena_winner_replay.png");
}

TEST_F(WinnerPicture, TheVictoryBannerOfTheSecondFightersWin) {
  enter_victory(1, 1, 300);
  for (u32 f = 0; f < 40; ++f) mode_frame();
  mode_frame_into(0);
  ASSERT_EQ(linked_lines().size(), 2u);
  expect_picture(320, "arena_winner_victory.png");
}

TEST_F(WinnerPicture, TheWinnerScreenAt640Wide) {
  fight(30);
  set(g::arena_mode_match_kind, 1);
  set_half(kActor + actor_more::unkF2, 2);
  set(g::arena_bout_match_number, 2);
  set(g::arena_mode_match_time, 5000);
  const u32 h = word(kActor + actor::header);
  set_half(h + header::pitch, static_cast<u16>(-200));
  set_half(h + header::turn, 16);
  set_half(h + header::offset_y, 150);
  set_half(h + header::offset_z, 2000);
  set_half(h + header::scale, 4096);
  set_half(h + header::yaw, 0x200);
  set_state(kStateWinner);
  for (u32 f = 0; f < 5; ++f) mode_frame();
  mode_frame_into(0);
  ASSERT_EQ(linked_lines().size(), 8u);
  expect_picture(640, "arena_winner_screen.png", false);
}

}  // namespace
}  // namespace arena_winner_test

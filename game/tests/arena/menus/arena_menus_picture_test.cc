// The pictures through the real GPU device with the kit's font: the settings page shown while a
// bout is paused, over the kit frame frozen and blurred; and the HUD's plates, gauge bars and
// charge marks of a running duel. The reference rasteriser draws the same lists (the frozen
// frame's move carried out by the host, the one packet it does not draw); the golden is its
// picture and the device's must equal it.
#include <filesystem>

#include "arena_menus_fixture.h"
#include "qel_testkit/battle/state_dump.h"
#include "tests/shared/host/gpu_picture.h"

namespace arena_menus_test {
namespace {

constexpr u32 kWidth = 320, kHeight = 240;

class MenusPicture : public Menus {
 protected:
  void load_font(gpu_picture::PictureMemory& pic) {
    pic.load_page_4bit(kit::kFontX, [](u32 u, u32 v) {
      return v < kit::kFontHeight ? kit::font_texel(u, v) : u8{0};
    });
    const auto pal = kit::font_palette();
    pic.load(kit::kFontClutX, kit::kFontClutY, 16, 1, std::vector<u16>(pal.begin(), pal.end()));
  }
  void expect_golden(gpu_picture::PictureMemory& pic, const char* name) {
    pic.expect_golden(std::filesystem::path(QEL_ARENA_MENUS_GOLDEN_DIR) / name,
                      [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
  }
};

// The kit frame: a sky to floor gradient with a grid of bright posts.
std::vector<u16> kit_frame() {
  std::vector<u16> px(320 * 218);
  for (u32 y = 0; y < 218; ++y)
    for (u32 x = 0; x < 320; ++x) {
      const u32 r = x * 31 / 319, b = 31 - y * 31 / 217, gr = (x / 40 + y / 40) % 2 ? 20 : 8;
      px[320 * y + x] = static_cast<u16>(x % 40 < 3 || y % 40 < 3 ? 0x7FFF : r | gr << 5 | b << 10);
    }
  return px;
}

TEST_F(MenusPicture, TheSettingsPageWhilePausedOverTheBlurredFrame) {
  call(kOpenPause, {1});
  ASSERT_NE(word(g::arena_menu_screen_copy), 0u);
  set_copy_pixels(kit_frame());
  call(kShowPage, {4});
  set_half(arena::menu_page(4) + 18, 2);  // the cursor on the frame rate
  set_byte(g::arena_settings + 0, 1), set_byte(g::arena_settings + 2, 1);
  set_byte(g::arena_settings + 9, 4), set_byte(g::arena_settings + 5, 1);
  set(g::pad_vblank_count, 3);
  call(kUpdate);  // the pending pass, the page and its values
  call(kDrawOverlay, {kOt});
  const auto frozen = copy_pixels();
  EXPECT_EQ(frozen, host_blur(kit_frame()));

  gpu_picture::PictureMemory pic{kWidth, kHeight};
  load_font(pic);
  pic.load(320, 256, 320, 218, frozen);
  // The move of the frozen frame into the buffer's drawing area, for the reference.
  for (u32 y = 0; y < 218; ++y)
    for (u32 x = 0; x < 320; ++x) pic.vram[gpu_picture::kVramWidth * y + x] = frozen[320 * y + x];
  auto ram = module.memory();
  qel_gpu::reference::DrawState state;
  state.tiles = true;  // the panel
  EXPECT_EQ(pic.draw_reference_list(ram, kOt, 400, state), 3u + 36 + 20);
  expect_golden(pic, "arena_menus_settings_paused.png");
  // The device's drawing area starts empty: the move brings the frozen frame.
  pic.draw_module(ram, kOt);
  EXPECT_EQ(pic.differing(), 0u);
}

// Links a packet in front of the entry's list, as the arena view does with the HUD's parts.
void link(MenusWorld& w, u32 packet) {
  w.set(packet, (w.word(packet) & 0xFF000000) | (w.word(kOt) & 0xFFFFFF));
  w.set(kOt, packet & 0xFFFFFF);
}

TEST_F(MenusPicture, TheHudOfARunningDuel) {
  constexpr u32 kDescriptors = kScratch, kRects = kScratch + 0x40;
  const auto images = kit::hud_images();
  gpu_picture::PictureMemory pic{kWidth, kHeight};
  pic.load_backdrop(
      [](u32 x, u32 y) { return static_cast<u16>((x / 16 + y / 16) % 2 ? 0x2529 : 0x1CE7); });
  for (u32 i = 0; i < 2; ++i) {
    const auto& m = images[i];
    std::vector<u16> words(static_cast<u32>(m.w * m.h), 0);
    for (u32 v = 0; v < static_cast<u32>(m.h); ++v)
      for (u32 u = 0; u < 4 * static_cast<u32>(m.w); ++u)
        words[m.w * v + u / 4] |= static_cast<u16>(kit::hud_texel(i, u, v) << 4 * (u % 4));
    pic.load(static_cast<u32>(m.x), static_cast<u32>(m.y), static_cast<u32>(m.w),
             static_cast<u32>(m.h), words);
    const auto pal = kit::hud_palette(i);
    pic.load(static_cast<u32>(m.clut_x), static_cast<u32>(m.clut_y), 16, 1,
             std::vector<u16>(pal.begin(), pal.end()));
    // The descriptor as ReadTIM fills it.
    const u32 d = kDescriptors + 20 * i, r = kRects + 16 * i;
    set(d, 8), set(d + 4, r), set(d + 12, r + 8);
    set(r, static_cast<u16>(m.clut_x) | static_cast<u32>(m.clut_y) << 16);
    set(r + 4, 16 | 1u << 16);
    set(r + 8, static_cast<u16>(m.x) | static_cast<u32>(m.y) << 16);
    set(r + 12, static_cast<u16>(m.w) | static_cast<u32>(m.h) << 16);
  }
  // The mode's load: the plates and bars, the frame polylines and bar quads of buffer 0 at the
  // layout's points, the charge marks.
  const u32 hud = g::arena_hud_packets, o = g::arena_hud_overlay_buffers;
  call(kBuildTimQuad, {kDescriptors, 7, hud});
  call(kBuildMirrored, {kDescriptors, 314 - 4 * 16, 7, hud + 80});
  call(kBuildTimQuad, {kDescriptors + 20, 32, hud + 480});
  call(kBuildMirrored, {kDescriptors + 20, 314 - 4 * 16, 32, hud + 560});
  const auto layout = kit::gauge_layout();
  for (u32 k = 0; k < 8; ++k)
    set(g::arena_hud_gauge_frame_layout + 4 * k,
        static_cast<u16>(layout[k][0]) | static_cast<u32>(static_cast<u16>(layout[k][1])) << 16);
  auto place = [&](u32 side, u32 point, u32 vertex) {
    call(kPlacePoint, {side, g::arena_hud_gauge_frame_layout + 4 * point, vertex});
  };
  const u32 frame_points[2][4] = {{0, 1, 2, 3}, {3, 4, 5, 0}};
  const u32 quad_points[3][4] = {{0, 7, 5, 4}, {7, 6, 4, 3}, {6, 1, 3, 2}};
  for (u32 side = 0; side < 2; ++side) {
    for (u32 l = 0; l < 2; ++l) {
      const u32 line = o + 16 + 56 * side + 28 * l;
      set(line, 6u << 24), set(line + 4, 0x4C000000), set(line + 24, 0x55555555);
      for (u32 k = 0; k < 4; ++k) place(side, frame_points[l][k], line + 8 + 4 * k);
    }
    for (u32 q = 0; q < 3; ++q) {
      const u32 bar = o + 128 + 72 * side + 24 * q;
      set(bar, 5u << 24), set(bar + 4, 0x280000FF);
      for (u32 k = 0; k < 4; ++k) place(side, quad_points[q][k], bar + 8 + 4 * k);
    }
  }
  set(o + 8, 1u << 24), set(o + 12, 0xE1000000 | 1 << 5);
  const s16 marks[2][8] = {{6, 50, 10, 54, 6, 76, 10, 72}, {314, 50, 310, 54, 314, 76, 310, 72}};
  for (u32 side = 0; side < 2; ++side)
    for (u32 k = 0; k < 8; ++k)
      set_half(o + 736 + 24 * side + 8 + 2 * k, static_cast<u16>(marks[side][k]));
  // A frame of the duel: the first fighter at full charge with little health, the second not.
  set_half(g::arena_first_actor + 180, 3), set_half(g::arena_first_actor + 182, 4095);
  set_half(g::arena_first_actor + 190, 200);
  set_half(g::arena_second_actor + 180, 90), set_half(g::arena_second_actor + 182, 1000);
  set(g::arena_display_order_table, kOt);
  clear_ot();
  call(kLinkOverlayTpage);
  EXPECT_EQ(call(kChargeMark, {g::arena_first_actor, o + 736}), 1u);
  link(*this, o + 736);
  EXPECT_EQ(call(kChargeMark, {g::arena_second_actor, o + 760}), 0u);
  call(kGaugeBar, {kOt, o + 128, 100, 0});
  call(kGaugeBar, {kOt, o + 200, 60, 1});
  for (const u32 line : {o + 16, o + 44, o + 72, o + 100}) link(*this, line);
  for (const u32 plate : {hud, hud + 80, hud + 480, hud + 560}) link(*this, plate);

  auto ram = module.memory();
  EXPECT_EQ(pic.draw_reference_list(ram, kOt, 100), 4u + 4 + 3 + 2 + 1 + 1);
  expect_golden(pic, "arena_menus_hud.png");
  pic.draw_module(ram, kOt);
  EXPECT_EQ(pic.differing(), 0u);
}

}  // namespace
}  // namespace arena_menus_test

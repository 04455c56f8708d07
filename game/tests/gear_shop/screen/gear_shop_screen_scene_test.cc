// The gear shop's layers through the real frame and GPU device: every layer linked in its order
// (the heading at the bottom of entry 4, the debug overlay on top) with the model drawn from
// the big table before the whole small table. The visit of 120 frames over the real model is
// the kit disc's (menu/gear_shop_disc).
#include "gear_shop_screen_fixture.h"

namespace gear_shop_screen_test {
namespace gear_shop_screen_scene_test {
namespace {

constexpr u32 kModelColour = 0x28408040;  // code 0x28, blue 0x40, green 0x80, red 0x40
constexpr s16 kModelBox[4] = {40, 40, 280, 200};

class GearShopScene : public GearShopScreenTest {
 protected:
  void SetUp() override {
    GearShopScreenTest::SetUp();
    call(kSetUpDrawBuffers);
    set_byte(state + gs::kScreenActive, 1);
    // The model double's flat quad, one per buffer, over the middle of the screen.
    for (u32 b = 0; b < 2; ++b) {
      const u32 q = kModelQuads + 24 * b;
      set(q, 0x05000000);
      set(q + 4, kModelColour);
      const s16 xy[8] = {kModelBox[0], kModelBox[1], kModelBox[2], kModelBox[1],
                         kModelBox[0], kModelBox[3], kModelBox[2], kModelBox[3]};
      for (u32 i = 0; i < 8; ++i) set_half(q + 8 + 2 * i, static_cast<u16>(xy[i]));
    }
    set_flag(gf::kGearModelShown, 1);
    // The heading and a strip of four cells in both copies, the strip shown.
    const u32 images = word(state + ms::kScreenImages);
    for (u32 b = 0; b < 2; ++b) {
      call(menu_widgets_test::kDrawScaled,
           {menu_widgets_test::kSheet, kHeadingCell, gear + 128, b, 264, 24, 4096});
      for (u32 k = 0; k < 4; ++k) {
        call(menu_widgets_test::kDrawScaled, {menu_widgets_test::kSheet, kLampCell + k,
                                              images + 80 * k, b, 160, 150 + 12 * k, 4096});
      }
    }
    set(images + 4488, 4);
    set_flag(9, 1);
    set_byte(word(state + ms::kHighlight) + 347, 64);
    call(kHighlightPlace, {0});
    set_flag(fb::kHighlightSpriteShown, 1);
    // The lamps, indicator and flicker switched on.
    set_flag(gf::kLampsShown, 1);
    set_byte(gear + gb::kLampState, 1), set_byte(gear + gb::kLampState + 1, 1);
    set_byte(gear + gb::kIndicatorState, 1), set_byte(gear + gb::kFlickerOn, 1);
    set_half(gear + gb::kFlickerX, 24), set_half(gear + gb::kFlickerY, 110);
  }
  u32 big(u32 b) const { return word(state + (b == 0 ? gs::kBigOt0 : gs::kBigOt1)); }
  // Every primitive the frame's big table draws, from entry 1023 down, the small table after.
  std::vector<u32> drawn() const {
    std::vector<u32> out;
    for (u32 p = big(buffer_index()) + 4 * 1023, steps = 0; steps < 5000; ++steps) {
      if (word(p) >> 24 != 0) out.push_back(p);
      const u32 next = word(p) & menu_widgets_test::kTerminator;
      if (next == menu_widgets_test::kTerminator) break;
      p = next | 0x80000000;
    }
    return out;
  }
};

TEST_F(GearShopScene, EveryLayerLiesInItsOrderAndTheModelUnderThemAll) {
  // Switch on every layer the frame links: debug values, markers, a notice, the lists'
  // portraits, the notice total, the cost digits, the member marks and the gear values.
  set_byte(game_globals::gear_shop_debug_values_on, 1);
  set_byte(word(state + gs::kModelFiles) + 18, 1);
  call(kMarkersOpen);
  const u32 markers = word(state + ms::kMarkers);
  set_byte(markers + 322, 1);
  set(game_globals::gear_shop_available_member_count, 2);
  set_flag(gf::kMemberMarksShown, 1);
  const u32 marks = word(state + gs::kMemberMarks);
  set_present({1});
  call(kNoticeTotal, {5, 0});
  call(kNoticeOpen, {0});
  call(kRevealPortraits);
  set_flag(gf::kCostDigitsShown, 1);
  set_byte(details() + 18107, 1);
  set_flag(gf::kGearValuesShown, 1);
  frame();
  const u32 b = buffer_index();
  const std::vector<u32> c = chain(entry(4));
  auto place = [&](u32 prim) {
    return static_cast<s32>(std::find(c.begin(), c.end(), prim) - c.begin());
  };
  const u32 d = details();
  const std::pair<const char*, u32> bottom_to_top[] = {
      {"the heading", gear + 128 + 40 * byte(gear + 7905)},
      {"the name plate", gear + 40 * byte(gear + 7917)},
      {"lamp 0", gear + gb::kLamps + 40 * gear_byte(7893)},
      {"the strip",
       word(state + ms::kScreenImages) + 40 * byte(word(state + ms::kScreenImages) + 4496)},
      {"a member mark", marks + 40 * byte(marks + 448)},
      {"a cost digit", d + 6080 + 40 * byte(d + 18106)},
      {"the notice total", d + 4640 + 40 * byte(d + 18099)},
      {"a portrait", d + 40 * byte(d + 18086)},
      {"the highlight's pointer",
       word(state + ms::kHighlight) + 40 * byte(word(state + ms::kHighlight) + 344)},
      {"the notice's first line",
       word(state + ms::kNoticeLabels) + 40 * byte(word(state + ms::kNoticeLabels) + 125)},
      {"the yes mark", markers + 160 + 40 * byte(markers + 330)},
      {"the debug values", game_globals::gear_shop_debug_value_packets + 40 * b},
  };
  // The chain runs in drawing order: what lies higher comes later.
  s32 last = -1;
  for (const auto& [name, prim] : bottom_to_top) {
    const s32 p = place(prim);
    ASSERT_LT(p, static_cast<s32>(c.size())) << name << " is not linked";
    EXPECT_GT(p, last) << name << " lies under the layer before it";
    last = p;
  }
  const std::vector<u32> all = drawn();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), kModelQuads + 24 * b) << "the model is drawn before every 2-D layer";
  EXPECT_EQ(std::count(all.begin(), all.end(), kModelQuads + 24 * b), 1);
  EXPECT_EQ(logged(kTagModel).size(), frames_run()) << "stepped and drawn every frame";
}

}  // namespace
}  // namespace gear_shop_screen_scene_test
}  // namespace gear_shop_screen_test

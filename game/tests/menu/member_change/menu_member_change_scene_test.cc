// The screens' widgets through the real GPU device: a panel growing open under its own view and
// one under the menu's view, the command, list, row and extra labels, the notice labels and a
// row marker, drawn by the screens' drawers in the frames' order with the fade. Over 60 frames
// entry 4 holds them in that order and the picture equals a host compositing of the sheet's
// cells and label images at the laid-out rectangles; the last picture equals the golden one.
// The fade alone lowers every channel of what lies behind it by 128.
#include <filesystem>

#include "menu_member_change_fixture.h"
#include "qel_toolkit_testkit/golden.h"

namespace menu_member_change_test {
namespace {

class ScreenScene : public MemberChangeTest {
 protected:
  void SetUp() override {
    MemberChangeTest::SetUp();
    const u32 ids = kArguments + 0x300;
    for (u32 k = 0; k < 4; ++k) set_byte(ids + k, static_cast<u8>(2 + 3 * k));
    call(kLabelRenderPairs, {state + ms::kStartLabels, ids});
    for (u32 k = 0; k < 4; ++k) {
      place(label(ms::kStartLabels, k), 24 + 70 * k, 8);
      set_flag(fb::kStartLabelsShown + k, 1);
    }
    // Labels of the other layers showing the same images, each as wide as its slot's text, so
    // that its quad shows one colour.
    const u32 list = label(ms::kCommandLabels, 1), row = label(ms::kRowLabels, 0);
    const u32 extra = label(st::kExtraLabels, 2);
    for (const auto& [l, slot] : {std::pair{list, 1u}, {row, 2u}, {extra, 3u}}) {
      set_byte(l + lb::kWidth, byte(label(ms::kStartLabels, slot) + lb::kWidth));
      call(kLabelInitQuads, {l, slot, 0, 0});
    }
    place(list, 230, 40);
    set_flag(fl::kListLabels + 1, 1);
    call(kSetRectVerts, {row + lb::kVerts, 230, 60, 48, 13});
    set_byte(row + lb::kProjected, 1);
    set_flag(fb::kRowLabels, 1);
    place(extra, 230, 80);
    set_byte(extra + lb::kBuffer, 1);
    set_flag(fl::kExtraLabels + 2, 1);
    for (u32 k = 0; k < 4; ++k) {
      notice[k] = zeroed(128);
      set(state + ms::kNoticeLabels + 4 * k, notice[k]);
      set_byte(notice[k] + lb::kWidth, byte(label(ms::kStartLabels, k) + lb::kWidth));
      call(kLabelInitQuads, {notice[k], k, 0, 0});
      place(notice[k], 30 + 50 * k, 214);
    }
    call(kSetRectVerts, {notice[0] + lb::kVerts, 30, 180, 24, 13});
    set_byte(notice[0] + lb::kProjected, 1);
    set_flag(fb::kNoticeShown, 1);
    for (u32 k = 0; k < 9; ++k) set(kRowMarkerX + 4 * k, 8), set(kRowMarkerY + 4 * k, 100 + 16 * k);
    call(kMarkerPlace, {1, 1, 0});
    call(kPanelOpen, {2, 120, 140, 188, 64, 0});
    call(kPanelOpen, {3, 16, 40, 96, 80, 1});
  }
  // A label's quads of both copies at (x, y), as wide as its text.
  void place(u32 l, s32 x, s32 y) {
    const s32 w = byte(l + lb::kWidth);
    for (u32 b = 0; b < 2; ++b) {
      const u32 q = l + 40 * b;
      const s32 xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + 13, y + 13};
      for (u32 i = 0; i < 4; ++i) {
        set_half(q + 8 + 8 * i, static_cast<u16>(xs[i]));
        set_half(q + 10 + 8 * i, static_cast<u16>(ys[i]));
      }
    }
  }
  std::vector<u32> expected_entry_4() const {
    std::vector<u32> out;
    const auto shown = [&](u32 l) { out.push_back(l + 40 * byte(l + lb::kBuffer)); };
    for (u32 k = 0; k < 4; ++k) shown(label(ms::kStartLabels, k));
    shown(label(ms::kCommandLabels, 1));
    shown(label(ms::kRowLabels, 0));
    shown(label(st::kExtraLabels, 2));
    for (u32 k = 0; k < 3; ++k) shown(notice[k]);
    out.push_back(word(state + ms::kMarkers) + 40 * byte(word(state + ms::kMarkers) + 328));
    for (const u32 slot : {2u, 3u}) {
      const u32 p = panel(slot), b = byte(p + mp::kBuffer);
      for (u32 k = 0; k < 12; ++k) out.push_back(p + 80 * k + 40 * b);
      out.push_back(p + mp::kFill + 36 * b);
      out.push_back(p + mp::kFillMode + 12 * b);
    }
    return out;
  }
  qel_toolkit::Frame frame() const {
    qel_toolkit::Frame f;
    f.width = kWidth;
    f.height = kHeight;
    f.rgba.resize(std::size_t{kWidth} * kHeight * 4);
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        const u16 p = pixel(x, y);
        u8* out = &f.rgba[(std::size_t{y} * kWidth + x) * 4];
        for (u32 i = 0; i < 3; ++i) {
          const u32 c = p >> (5 * i) & 31;
          out[i] = static_cast<u8>(c << 3 | c >> 2);
        }
        out[3] = 255;
      }
    }
    return f;
  }

  u32 notice[4] = {};
};

TEST_F(ScreenScene, SixtyFramesHoldTheScreensWidgetsInTheirOrderAndComposeAsLaidOut) {
  u32 opened = 0;
  for (u32 frame_number = 0; frame_number < 60; ++frame_number) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame_number);
    call(kSceneFrame);
    ASSERT_EQ(added(), expected_entry_4());
    ASSERT_EQ(added(8),
              (std::vector<u32>{word(state + ms::kHighlight) + 152 + 24 * buffer_index(),
                                word(state + ms::kHighlight) + 320 + 12 * buffer_index()}));
    call(kSceneShow);
    expect_picture();
    if (byte(grow(2) + mp::kDone) != 0 && opened == 0) opened = frame_number + 1;
    if (HasFailure()) break;
  }
  EXPECT_EQ(opened, 6u) << "the 188-wide panel opens in its sixth frame";
  // Spot checks of the last picture: the fill averaged with black, an edge, both planes.
  const u16 grey = static_cast<u16>(6 | 6 << 5 | 6 << 10);
  EXPECT_EQ(pixel(200, 170) & 0x7FFF, grey);
  EXPECT_EQ(pixel(200, 133) & 0x7FFF, sheet_colour(1)) << "panel 2's top edge";
  EXPECT_EQ(screen_unlike(24, 8, rendered_width(2), kPlane0Colour, "2"), 0u) << "command label 0";
  EXPECT_EQ(screen_unlike(94, 8, rendered_width(5), kPlane1Colour, "5"), 0u) << "command label 1";
  EXPECT_EQ(pixel(181, 216) & 0x7FFF, 0u) << "the fourth notice label is never drawn";
  const auto matched = qel_toolkit_testkit::match_golden(
      frame(), std::filesystem::path(MENU_MEMBER_CHANGE_GOLDEN) / "menu_member_change_scene.png",
      MENU_MEMBER_CHANGE_TEST_OUTPUT, {.channel = 0, .differing = 0});
  EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error().message);
}

TEST_F(ScreenScene, TheFadeLowersEveryChannelBehindItBy128) {
  struct Colour {
    u16 r, g, b;
  };
  const Colour colours[] = {{31, 31, 31}, {16, 17, 15}, {20, 3, 0}};
  const u32 row = zeroed(2 * 320);
  for (u32 k = 0; k < 3; ++k) {
    const u16 c = static_cast<u16>(colours[k].r | colours[k].g << 5 | colours[k].b << 10);
    for (u32 x = 0; x < 320; ++x) set_half(row + 2 * x, c);
    for (u32 y = 0; y < 224; y += 1) {
      if (y % 3 == k) upload(0, y, 320, 1, row);
    }
  }
  call(kClearOt);
  call(kDrawFade);
  call(kDrawOt);
  call(kSync);
  for (u32 k = 0; k < 3; ++k) {
    const auto lowered = [](u16 c) { return static_cast<u16>(c > 16 ? c - 16 : 0); };
    const u16 want = static_cast<u16>(lowered(colours[k].r) | lowered(colours[k].g) << 5 |
                                      lowered(colours[k].b) << 10);
    for (const auto& [x, y] : {std::pair{0u, k}, {319u, 219 + k}, {160u, 111 + k}}) {
      EXPECT_EQ(pixel(x, y) & 0x7FFF, want) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace menu_member_change_test

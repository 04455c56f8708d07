// Tints, vertex rectangles and window panels: the tints of the current half; rectangles about
// the screen centre; a list panel opened at once with its scroll bar (fill, corner pieces, edge
// halves, track and caps where the rectangle puts them); a notice panel growing from its centre
// and never showing the bar; short sides mirroring the edges; hidden panels not drawn; and a
// panel of its own transform drawn at its pixels with the view's transform left in place.
#include "item_shop_widgets_fixture.h"

namespace item_shop_widgets_test {
namespace {

class ItemShopPanels : public ItemShopWidgetsTest {
 protected:
  u32 pair(u32 p, u32 k) const { return p + 80 * k + 40 * byte(p + mp::kBuffer); }
  u32 frame_verts(u32 p, u32 k) const { return p + mp::kFrameVerts + 32 * k; }
  u32 tab_verts(u32 p, u32 k) const { return p + mp::kTabVerts + 32 * k; }
  using Rect = std::array<s32, 4>;
};

TEST_F(ItemShopPanels, TintsShadeTheCurrentHalfByMode) {
  struct Case {
    u32 mode;
    u8 r, g, b;
  };
  for (const Case c : {Case{0, 128, 64, 64}, Case{1, 64, 64, 128}, Case{2, 9, 8, 7}}) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
    const u32 list = zeroed(3 * 80);
    for (u32 k = 0; k < 6; ++k) {
      const u32 q = list + 40 * k;
      set_byte(q + 4, 9), set_byte(q + 5, 8), set_byte(q + 6, 7), set_byte(q + 7, 0x2D);
    }
    set_buffer_index(1);
    call(kTintQuads, {2, list, c.mode});
    for (u32 k = 0; k < 3; ++k) {
      const u32 tinted = list + 80 * k + 40, other = list + 80 * k;
      const bool in_count = k < 2;
      EXPECT_EQ(byte(tinted + 7), in_count ? 0x2C : 0x2D) << "entry " << k;
      EXPECT_EQ(byte(tinted + 4), in_count ? c.r : 9);
      EXPECT_EQ(byte(tinted + 5), in_count ? c.g : 8);
      EXPECT_EQ(byte(tinted + 6), in_count ? c.b : 7);
      EXPECT_EQ(byte(other + 7), 0x2D) << "half 0 stays";
      EXPECT_EQ(byte(other + 4), 9);
    }
  }
}

TEST_F(ItemShopPanels, RectanglesAreKeptAboutTheScreenCentre) {
  const u32 v = zeroed(32);
  call(menu_widgets_test::kShopSetRectVerts, {v, 160, 112, 0, 0});
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(shalf(v + 8 * i), 0);
    EXPECT_EQ(shalf(v + 8 * i + 2), 0);
    EXPECT_EQ(shalf(v + 8 * i + 4), 0);
  }
  call(menu_widgets_test::kShopSetRectVerts, {v, 36, 50, 100, 13});
  const s16 want[4][2] = {{-124, -62}, {-24, -62}, {-124, -49}, {-24, -49}};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(shalf(v + 8 * i), want[i][0]);
    EXPECT_EQ(shalf(v + 8 * i + 2), want[i][1]);
    EXPECT_EQ(shalf(v + 8 * i + 4), 0);
  }
}

TEST_F(ItemShopPanels, TheListPanelOpensAtOnceWithItsScrollBar) {
  set_buffer_index(1);
  call(kPanelOpen, {2, 12, 42, 196, 116, 0, 1});
  const u32 p = panel(2);
  EXPECT_EQ(flag(fb::kPanelShown + 2), 1u);
  EXPECT_EQ(flag(fb::kPanelGrowing + 2), 0u);
  EXPECT_EQ(byte(p + mp::kBuffer), 1u);
  EXPECT_EQ(byte(p + mp::kHasTab), 1u);
  EXPECT_EQ(word(p + mp::kInView), 1u) << "drawn under the view";
  EXPECT_EQ(word(p + mp::kDepth), 4u);
  EXPECT_EQ(rect(p + mp::kFillVerts), (Rect{12, 42, 208, 158}));
  // Corner pieces 16 x 16 about the rectangle's corners (mirrored extents: vertex 0 is the
  // piece's inner corner).
  const s32 centres[4][2] = {{12, 42}, {208, 42}, {12, 158}, {208, 158}};
  for (u32 k = 0; k < 4; ++k) {
    const Rect r = rect(frame_verts(p, k));
    EXPECT_EQ(std::min(r[0], r[2]) + 8, centres[k][0]) << "corner " << k;
    EXPECT_EQ(std::min(r[1], r[3]) + 8, centres[k][1]) << "corner " << k;
    EXPECT_EQ(std::abs(r[2] - r[0]), 16);
    EXPECT_EQ(std::abs(r[3] - r[1]), 16);
  }
  EXPECT_EQ(rect(frame_verts(p, 4)), (Rect{20, 34, 110, 50})) << "top edge, first half";
  EXPECT_EQ(rect(frame_verts(p, 5)), (Rect{110, 34, 200, 50}));
  EXPECT_EQ(rect(frame_verts(p, 6)), (Rect{20, 150, 110, 166})) << "bottom edge";
  EXPECT_EQ(rect(frame_verts(p, 8)), (Rect{4, 50, 20, 100})) << "left edge, upper half";
  EXPECT_EQ(rect(frame_verts(p, 9)), (Rect{4, 100, 20, 150}));
  EXPECT_EQ(rect(frame_verts(p, 11)), (Rect{200, 100, 216, 150})) << "right edge, lower half";
  EXPECT_EQ(rect(tab_verts(p, 1)), (Rect{12, 42, 20, 50})) << "top cap";
  EXPECT_EQ(rect(tab_verts(p, 2)), (Rect{12, 158, 20, 150})) << "bottom cap, upward";
  EXPECT_EQ(rect(tab_verts(p, 0)), (Rect{12, 50, 20, 158})) << "track";
  // The edges' strips: (u, v) of vertices 0 and 3 of each edge's first half.
  const u8 strips[4][4] = {
      {0, 132, 7, 148}, {8, 132, 15, 148}, {16, 132, 32, 139}, {16, 140, 32, 147}};
  for (u32 e = 0; e < 4; ++e) {
    const u32 q = pair(p, 4 + 2 * e);
    EXPECT_EQ(byte(q + 12), strips[e][0]) << "edge " << e;
    EXPECT_EQ(byte(q + 13), strips[e][1]);
    EXPECT_EQ(byte(q + 36), strips[e][2]);
    EXPECT_EQ(byte(q + 37), strips[e][3]);
    EXPECT_EQ(byte(q + 7) & 3, 2u) << "semi-transparent and shaded";
    EXPECT_EQ(byte(q + 4), 128u);
  }
  // Added part by part: corners, top cap, bottom cap, track, the edges' halves, fill, draw mode;
  // so drawn from the draw mode up to the corners.
  call(kDrawPanels);
  std::vector<u32> want;
  for (u32 k = 0; k < 4; ++k) want.push_back(pair(p, k));
  for (const u32 k : {1u, 2u, 0u}) want.push_back(p + mp::kTabQuads + 80 * k + 40);
  for (u32 k = 4; k < 12; ++k) want.push_back(pair(p, k));
  want.push_back(p + mp::kFill + 36);
  want.push_back(p + mp::kFillMode + 12);
  EXPECT_EQ(added(), want);
}

TEST_F(ItemShopPanels, TheNoticePanelGrowsFromItsCentreAndNeverShowsTheBar) {
  call(kPanelOpen, {4, 66, 70, 188, 64, 1, 1});
  const u32 p = panel(4), g = grow(4);
  EXPECT_EQ(flag(fb::kPanelGrowing + 4), 1u);
  EXPECT_EQ(flag(fb::kPanelShown + 4), 0u) << "first drawn after a growth step";
  const std::pair<u32, Rect> steps[] = {{1, {144, 86, 176, 118}},
                                        {2, {128, 70, 192, 134}},
                                        {3, {112, 70, 208, 134}},
                                        {5, {80, 70, 240, 134}},
                                        {6, {66, 70, 254, 134}}};
  u32 step = 0;
  for (const auto& [at, r] : steps) {
    while (step < at) call(kGrowOpening), ++step;
    SCOPED_TRACE(::testing::Message() << "step " << step);
    EXPECT_EQ(rect(p + mp::kFillVerts), r);
    EXPECT_EQ(flag(fb::kPanelShown + 4), 1u);
    EXPECT_EQ(byte(g + mp::kDone), step == 6 ? 1u : 0u);
    EXPECT_EQ(byte(p + mp::kHasTab), 0u);
  }
  call(kGrowOpening);
  EXPECT_EQ(rect(p + mp::kFillVerts), (Rect{66, 70, 254, 134})) << "done: the last layout stays";
  call(kDrawPanels);
  const std::vector<u32> drawn = added();
  EXPECT_EQ(drawn.size(), 4u + 8u + 2u) << "corners, edges, fill and its draw mode";
  for (const u32 prim : drawn) {
    EXPECT_FALSE(prim >= p + mp::kTabQuads && prim < p + mp::kFill) << "a scroll-bar quad";
  }
}

TEST_F(ItemShopPanels, ASmallTargetIsReachedOnTheFirstStep) {
  call(kPanelOpen, {6, 100, 100, 20, 10, 1, 0});
  call(kGrowOpening);
  EXPECT_EQ(rect(panel(6) + mp::kFillVerts), (Rect{100, 100, 120, 110}));
  EXPECT_EQ(byte(grow(6) + mp::kDone), 1u);
}

TEST_F(ItemShopPanels, ShortSidesGiveEmptyAndThenMirroredEdgeHalves) {
  call(kPanelOpen, {5, 50, 60, 17, 40, 0, 0});
  EXPECT_EQ(rect(frame_verts(panel(5), 4)), (Rect{58, 52, 58, 68})) << "width 17: halves of 0";
  call(menu_widgets_test::kPanelClose, {5});
  call(kPanelOpen, {5, 50, 60, 10, 40, 0, 0});
  const Rect first = rect(frame_verts(panel(5), 4)), second = rect(frame_verts(panel(5), 5));
  EXPECT_EQ(first, (Rect{58, 52, 55, 68})) << "width 10: halves of -3, mirrored";
  EXPECT_EQ(second, (Rect{55, 52, 52, 68}));
}

TEST_F(ItemShopPanels, AHiddenPanelIsNotDrawnThoughItsLayoutIsFull) {
  call(kPanelOpen, {3, 32, 14, 252, 20, 0, 0});
  call(kDrawPanels);
  EXPECT_EQ(added().size(), 4u + 8u + 2u) << "corners, edges, fill and its draw mode";
  call(menu_widgets_test::kClearOt);
  set_flag(fb::kPanelShown + 3, 0);
  call(kDrawPanels);
  EXPECT_TRUE(added().empty());
}

TEST_F(ItemShopPanels, APanelOfItsOwnTransformIsDrawnAtItsPixelsAndTheViewStays) {
  set(state + ms::kViewOffsetZ, 1024);  // the view zoomed out: half size about the centre
  call(kPanelOpen, {2, 0, 0, 32, 32, 0, 0});
  call(kPanelOpen, {3, 0, 0, 32, 32, 0, 0});
  call(kPanelLayout, {2, 12, 42, 196, 116, 0, 4, 0});
  call(kPanelLayout, {3, 32, 14, 252, 20, 1, 4, 0});
  // The shop frame swaps the half: lay both out into the half it will draw.
  set_buffer_index(1 - buffer_index());
  call(kPanelLayout, {2, 12, 42, 196, 116, 0, 4, 0});
  call(kPanelLayout, {3, 32, 14, 252, 20, 1, 4, 0});
  call(kShopFrame);
  const u32 own = panel(2) + mp::kFill + 36 * byte(panel(2) + mp::kBuffer);
  const u32 viewed = panel(3) + mp::kFill + 36 * byte(panel(3) + mp::kBuffer);
  EXPECT_EQ(corners(own), (std::array<s32, 8>{12, 42, 208, 42, 12, 158, 208, 158}));
  EXPECT_EQ(corners(viewed), (std::array<s32, 8>{96, 63, 222, 63, 96, 73, 222, 73}))
      << "panel 3, drawn after panel 2, under the zoomed view";
}

}  // namespace
}  // namespace item_shop_widgets_test

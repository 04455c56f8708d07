// The screens' window panels: a slot opened at size 0 grows by 32 a frame from the centre of its
// full rectangle, laid out into the frame's copy, until both sides are full; slots 0 and 1 keep
// their blocks; a panel closed while it grows is neither laid out nor drawn again; the drawing
// links each part from the copy last laid out, corners on top and the fill's draw mode first,
// under the panels' own flat view or the view in force.
#include "menu_member_change_fixture.h"

namespace menu_member_change_test {
namespace {

class ScreenPanels : public MemberChangeTest {
 protected:
  u32 grow_field(u32 slot, u32 at) const { return half(grow(slot) + at); }
  // The fill's rectangle as laid out: left, top, width, height.
  std::array<s32, 4> fill_rect(u32 slot) const {
    const u32 v = panel(slot) + mp::kFillVerts;
    return {vx(v, 0), vy(v, 0), vx(v, 3) - vx(v, 0), vy(v, 3) - vy(v, 0)};
  }
  // The primitives one panel adds, in the order it adds them, from copy b.
  std::vector<u32> panel_prims(u32 slot, bool scroll_bar) const {
    const u32 p = panel(slot), b = byte(p + mp::kBuffer);
    std::vector<u32> out;
    for (u32 k = 0; k < 4; ++k) out.push_back(p + 80 * k + 40 * b);
    if (scroll_bar) {
      for (const u32 k : {1u, 2u, 0u}) out.push_back(p + mp::kTabQuads + 80 * k + 40 * b);
    }
    for (u32 k = 4; k < 12; ++k) out.push_back(p + 80 * k + 40 * b);
    out.push_back(p + mp::kFill + 36 * b);
    out.push_back(p + mp::kFillMode + 12 * b);
    return out;
  }
};

TEST_F(ScreenPanels, APanelGrowsFromItsCentreAndOpensAfterTheStepsOfItsLongerSide) {
  struct Case {
    s32 x, y, w, h;
    u32 steps;
  };
  const Case cases[] = {
      {120, 6, 184, 200, 7},  // the member change screen's panel
      {16, 154, 192, 60, 6},  // the name entry's notice
      {120, 80, 188, 64, 6},  // the last step of a width not a multiple of 32 is shorter
      {40, 40, 20, 10, 1},    // under 32: open after the first step
      {40, 40, 32, 32, 1},   {10, 20, 33, 100, 4},  // the longer side decides
      {10, 20, 100, 33, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    call(kPanelOpen, {2, u(c.x), u(c.y), u(c.w), u(c.h), 0});
    EXPECT_EQ(grow_field(2, mp::kCurWidth), 0u);
    EXPECT_EQ(flag(fb::kPanelGrowing + 2), 1u);
    EXPECT_EQ(flag(fb::kPanelShown + 2), 0u) << "not drawn before its first step";
    for (u32 step = 1; step <= c.steps + 2; ++step) {
      set_buffer_index(step % 2);
      call(kGrowOpening);
      const s32 laid = static_cast<s32>(std::min(step, c.steps));
      // Steps after the opening lay out nothing: the last layout's copy stays.
      EXPECT_EQ(byte(panel(2) + mp::kBuffer), std::min(step, c.steps) % 2) << "step " << step;
      EXPECT_EQ(byte(grow(2) + mp::kDone), step >= c.steps ? 1u : 0u) << "step " << step;
      const s32 cw = std::min(32 * laid, c.w), ch = std::min(32 * laid, c.h);
      EXPECT_EQ(grow_field(2, mp::kCurWidth), u(cw));
      EXPECT_EQ(fill_rect(2),
                (std::array<s32, 4>{c.x + c.w / 2 - cw / 2, c.y + c.h / 2 - ch / 2, cw, ch}))
          << "step " << step;
      EXPECT_EQ(flag(fb::kPanelShown + 2), 1u);
    }
    call(kPanelClose, {2});
  }
}

TEST_F(ScreenPanels, AnOddEdgeLeavesThePixelBeforeTheFarCornerUncovered) {
  struct Case {
    s32 w, h, half_w, half_h;
  };
  const Case cases[] = {{33, 32, 8, 8}, {32, 31, 8, 7}, {20, 17, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    call(kPanelOpen, {2, 50, 60, u(c.w), u(c.h), 0});
    call(kGrowOpening);
    call(kGrowOpening);  // open by then
    ASSERT_EQ(byte(grow(2) + mp::kDone), 1u);
    const u32 verts = panel(2) + mp::kFrameVerts;
    const auto set = [&](u32 k) { return verts + 32 * k; };
    // The top edge's halves from the top-left corner's end, the right corner's start after them.
    EXPECT_EQ(vx(set(4), 0), 58);
    EXPECT_EQ(vx(set(4), 1), 58 + c.half_w);
    EXPECT_EQ(vx(set(5), 1), 58 + 2 * c.half_w);
    EXPECT_EQ(vx(set(1), 1), 50 + c.w - 8) << "the top-right corner's inner side";
    EXPECT_EQ(vy(set(8), 0), 68);
    EXPECT_EQ(vy(set(9), 2), 68 + 2 * c.half_h);
    call(kPanelClose, {2});
  }
}

TEST_F(ScreenPanels, OpeningASlotOfTwoOrMoreBuildsItsBlocksAndFixedPrimitives) {
  call(kPanelOpen, {3, 10, 20, 100, 60, 1});
  const u32 p = panel(3), g = grow(3);
  ASSERT_NE(p, 0u);
  ASSERT_NE(g, 0u);
  EXPECT_EQ(byte(g + 16), 3u) << "its slot";
  EXPECT_EQ(byte(g + 18), 1u) << "keep_matrix";
  EXPECT_EQ(byte(g + mp::kGrowHasTab), 0u);
  EXPECT_EQ(word(g + 12), 4u) << "the layer";
  EXPECT_EQ(std::vector<u32>({half(g), half(g + 2), half(g + 4), half(g + 6)}),
            std::vector<u32>({10, 20, 100, 60}));
  for (u32 b = 0; b < 2; ++b) {
    const u32 fill = p + mp::kFill + 36 * b;
    EXPECT_EQ(byte(fill + 7) & 0xFE, 0x3Au) << "a semi-transparent Gouraud quad";
    for (u32 v = 0; v < 4; ++v) {
      EXPECT_EQ(word(fill + 4 + 8 * v) & 0xFFFFFF, 0x686868u) << "grey 104";
    }
    // The edges' quads: raw textures of white with the edge cells' pages and palettes.
    for (u32 k = 4; k < 12; ++k) {
      const u32 q = p + 80 * k + 40 * b;
      EXPECT_EQ(byte(q + 7), 0x2Du) << "quad " << k;
      EXPECT_EQ(word(q + 4) & 0xFFFFFF, 0xFFFFFFu);
      EXPECT_EQ(half(q + 14), clut(kSheetClutX, kPaletteY));
    }
  }
}

TEST_F(ScreenPanels, OpeningSlotZeroOrOneOnlyResetsItsStateBlock) {
  const u32 p = panel(0), g = grow(0);
  const std::vector<u8> before(memory + p, memory + p + 1824);
  call(kPanelOpen, {0, 30, 40, 64, 64, 0});
  EXPECT_EQ(panel(0), p);
  EXPECT_EQ(grow(0), g);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), memory + p)) << "its primitives stay";
  EXPECT_EQ(half(g + 4), 64u);
  EXPECT_EQ(flag(fb::kPanelGrowing), 1u);
  call(kGrowOpening);
  call(kGrowOpening);
  EXPECT_EQ(fill_rect(0), (std::array<s32, 4>{30, 40, 64, 64}));
  EXPECT_EQ(byte(g + mp::kDone), 1u);
}

TEST_F(ScreenPanels, APanelClosedWhileItGrowsIsNeitherLaidOutNorDrawn) {
  call(kPanelOpen, {2, 120, 6, 184, 200, 0});
  call(kPanelOpen, {3, 16, 154, 192, 60, 0});
  call(kGrowOpening);
  call(kPanelClose, {2});
  EXPECT_EQ(flag(fb::kPanelShown + 2), 0u);
  EXPECT_EQ(flag(fb::kPanelGrowing + 2), 0u);
  // The freed blocks are handed out again; the next step must leave them alone.
  const u32 reused = zeroed(1824);
  EXPECT_EQ(reused, panel(2));
  call(kGrowOpening);
  EXPECT_TRUE(std::all_of(memory + reused, memory + reused + 1824, [](u8 b) { return b == 0; }));
  call(kDrawPanels);
  EXPECT_EQ(added(), panel_prims(3, false)) << "only the panel still open is drawn";
}

TEST_F(ScreenPanels, TheDrawingLinksEachPartFromTheLaidOutCopyCornersOnTopAndTheModeFirst) {
  call(kPanelOpen, {2, 60, 50, 64, 64, 0});
  set_byte(grow(2) + mp::kGrowHasTab, 1);  // as the item shop's panels set it
  set_buffer_index(1);
  call(kGrowOpening);
  set_buffer_index(0);
  call(kGrowOpening);
  call(kPanelOpen, {3, 200, 100, 40, 40, 1});
  call(kGrowOpening);
  call(kDrawPanels);
  std::vector<u32> expected = panel_prims(2, true);
  const std::vector<u32> second = panel_prims(3, false);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(added(), expected);
  EXPECT_EQ(byte(panel(2) + mp::kBuffer), 0u);
  // The parts one by one, each from copy 0 of its pairs.
  struct Part {
    u32 part;
    std::vector<u32> quads;  // pair offsets in the primitive block
  };
  const Part parts[] = {{0, {0, 80, 160, 240}},
                        {1, {1040, 1120, 960}},
                        {2, {320, 400}},
                        {3, {480, 560}},
                        {4, {640, 720}},
                        {5, {800, 880}},
                        {6, {mp::kFill, mp::kFillMode}}};
  for (const Part& part : parts) {
    call(kClearOt);
    call(kDrawPanelPart, {part.part, 2});
    std::vector<u32> want;
    for (const u32 q : part.quads) want.push_back(panel(2) + q);
    EXPECT_EQ(added(), want) << "part " << part.part;
  }
}

TEST_F(ScreenPanels, APanelOfItsOwnViewLandsOnItsPixelsAndAKeptOneFollowsTheView) {
  // A view twice as far: what follows it is drawn at half size about the centre.
  set(state + 488, 1024);
  call(kViewUpdate);
  call(kPanelOpen, {2, 40, 40, 32, 32, 0});
  call(kPanelOpen, {3, 240, 40, 32, 32, 1});
  call(kGrowOpening);
  call(kDrawPanels);
  const u32 own = panel(2) + mp::kFill, kept = panel(3) + mp::kFill;
  using Corner = std::pair<s32, s32>;
  const auto corner = [&](u32 prim, u32 i) {
    return Corner{shalf(prim + 8 + 8 * i), shalf(prim + 10 + 8 * i)};
  };
  EXPECT_EQ(corner(own, 0), Corner(40, 40));
  EXPECT_EQ(corner(own, 3), Corner(72, 72));
  EXPECT_EQ(corner(kept, 0), Corner(160 + 40, 112 - 36));
  // The own view is put back: the next panel of the view is drawn as before.
  call(kClearOt);
  call(kDrawPanelPart, {6, 3});
  EXPECT_EQ(shalf(kept + 8), 200);
}

}  // namespace
}  // namespace menu_member_change_test

// The frame's drawing: panels (14 or 17 primitives, their order, the flat matrix and the view,
// slots and depths), labels group by group, markers, the highlight, list cursors, scroll bar,
// status panels, the fade, and the drawing lists they share.
#include "menu_widgets_fixture.h"

namespace menu_widgets_test {
namespace {

// Checks what the widget drawers link into the frame's ordering table, and with which screen
// corners. A test lays widgets out, sets their shown bytes and runs a drawer by its entry number,
// then compares the addresses from added() with an order worked out from the record layouts.
// Primitives are kept in pairs, one per buffer index, so an expected address also tells which copy
// was chosen. Within one depth the first primitive linked is painted last, on top. Links stay in
// the table between calls, hence kClearOt before a second look.
class Drawing : public MenuWidgetsTest {
 protected:
  // Works out the addresses a drawn panel should link, in linking order. Quads lie in 80-byte
  // pairs, so with buffer index 1 quad 2 is at p + 160 + 40. Without the tab this gives 4 + 8 + 2
  // = 14 primitives; the tab's three quads make 17.
  std::vector<u32> panel_order(u32 slot, bool tab) const {
    const u32 p = panel(slot), b = byte(p + mp::kBuffer);
    std::vector<u32> out;
    for (u32 k = 0; k < 4; ++k) out.push_back(p + 80 * k + 40 * b);
    if (tab) {
      // The tab's quads go in as 1, 2, 0, between the first four quads and the other eight.
      for (const u32 k : {1u, 2u, 0u}) out.push_back(p + mp::kTabQuads + 80 * k + 40 * b);
    }
    for (u32 k = 4; k < 12; ++k) out.push_back(p + 80 * k + 40 * b);
    out.push_back(p + mp::kFill + 36 * b);
    // The mode packet is linked after the fill, so the GPU meets it before the fill is painted.
    out.push_back(p + mp::kFillMode + 12 * b);
    return out;
  }
  // Corners are 8 bytes apart: corner 3 has its x at byte 32 and its y at 34, inside both a
  // 40-byte quad and the 36-byte fill.
  s32 x_of(u32 prim, u32 i) const { return shalf(prim + 8 + 8 * i); }
  s32 y_of(u32 prim, u32 i) const { return shalf(prim + 10 + 8 * i); }
  // A label record of a group placed as a vertex rectangle at (x, y), 20 wide.
  u32 ready_label(u32 group, u32 k, s32 x, s32 y, u32 projected, u32 copy = 0) {
    // Records are 128 bytes: two 40-byte quads, the vertices from byte 80, and the control bytes
    // at the end.
    const u32 l = state + group + 128 * k;
    set_byte(l + 126, 20);
    // A projecting drawer replaces corner 0 with the place of these vertices, while a flat one
    // leaves the (7, 7) stored next. That is how a test tells the two apart.
    call(kSetRectVerts, {l + 80, u(x), u(y), 20, 13});
    set(l + 40 * copy + 8, 0x00070007);  // screen corner 0 at (7, 7)
    set_byte(l + 125, static_cast<u8>(copy));
    set_byte(l + 127, static_cast<u8>(projected));
    return l;
  }
};

TEST_F(Drawing, APanelLinksFourteenPrimitivesOrSeventeenWithItsTab) {
  call(kPanelOpen, {2, 40, 40, 100, 60, 0, 1, 1});
  // The second argument decides whether the tab is linked: this panel was opened with one, yet 0
  // here gives only fourteen.
  call(kDrawPanel, {2, 0});
  EXPECT_EQ(added(), panel_order(2, false));
  call(kClearOt);
  call(kDrawPanel, {2, 1});
  EXPECT_EQ(added(), panel_order(2, true));
  EXPECT_EQ(added().size(), 17u);
}

TEST_F(Drawing, TheBottomTabIsLaidAtTheFootAndDrawnFromItsTurnedRectangle) {
  // Panel (40, 40, 100, 60): the layout places the mirrored end cell's quad at (40, 92), the foot
  // less one tab width; drawing projects the turned rectangle (40, 100, 8, -8) over it, so on
  // screen the piece runs from y 100 up to 92, its top edge at the panel's foot.
  call(kPanelOpen, {2, 40, 40, 100, 60, 0, 0, 1});
  const u32 bottom = panel(2) + mp::kTabQuads + 80 * 2;
  EXPECT_EQ(x_of(bottom, 0), 40);
  EXPECT_EQ(y_of(bottom, 0), 92);
  // Runs after the layout's corners were checked, because the drawing projects over the same quad.
  call(kGpuStart, {160, 112, 512});
  call(kDrawPanels);  // out of the view: under the flat matrix, on its pixels
  EXPECT_EQ(x_of(bottom, 0), 40);
  EXPECT_EQ(y_of(bottom, 0), 100);
  EXPECT_EQ(x_of(bottom, 3), 48);
  EXPECT_EQ(y_of(bottom, 3), 92);
}

TEST_F(Drawing, AGrownPanelIsDrawnWithoutTheTabItWasOpenedWith) {
  call(kPanelOpen, {2, 122, 150, 188, 64, 1, 1, 1});
  for (u32 i = 0; i < 6; ++i) call(kGrowOpening);
  call(kDrawPanels);
  EXPECT_EQ(added(), panel_order(2, false));
}

TEST_F(Drawing, UnderTheFlatViewCornersLandOnTheirPixelsWhateverViewIsLoaded) {
  call(kPanelOpen, {2, 0, 0, 320, 224, 0, 0, 0});
  const u32 p = panel(2);
  const u32 fill = p + mp::kFillVerts;
  // Vertices count from the middle of the screen. With the offset (160, 112), x -160 lands on 0
  // and 159 on 319; y -112 lands on 0 and 111 on 223.
  const s16 corners[4][2] = {{-160, -112}, {159, -112}, {-160, 111}, {159, 111}};
  for (u32 i = 0; i < 4; ++i) {
    set_half(fill + 8 * i, static_cast<u16>(corners[i][0]));
    set_half(fill + 8 * i + 2, static_cast<u16>(corners[i][1]));
  }
  set(state + ms::kViewOffsetZ, 2048);  // a zoomed-out view loaded for the frame
  // kGpuStart also loads the view, so the offset must be stored before it.
  call(kGpuStart, {160, 112, 512});
  call(kDrawPanels);
  const u32 g = p + mp::kFill;  // copy 0
  EXPECT_EQ(x_of(g, 0), 0);
  EXPECT_EQ(y_of(g, 0), 0);
  EXPECT_EQ(x_of(g, 3), 319);
  EXPECT_EQ(y_of(g, 3), 223);
  // The loaded view is back for what follows: the same corner lands a quarter of the way in.
  const u32 quad = zeroed(80);
  // With the screen at 512 and the depth at 2048 the scale is a quarter: -160 / 4 + 160 = 120 and
  // -112 / 4 + 112 = 84. Had the panels' flat matrix stayed loaded, the corner would land on (0,
  // 0) again.
  call(kDrawProjectedQuad, {fill, quad, 1, 4});
  EXPECT_EQ(x_of(quad + 40, 0), 120);
  EXPECT_EQ(y_of(quad + 40, 0), 84);
  EXPECT_EQ(added().back(), quad + 40);
}

TEST_F(Drawing, PanelsAreLinkedBySlotAtTheirOwnDepth) {
  call(kPanelLayout, {0, 10, 10, 60, 60, 1, 4, 0});
  call(kPanelOpen, {2, 20, 20, 60, 60, 0, 1, 0});
  call(kPanelOpen, {3, 30, 30, 60, 60, 0, 1, 0});
  // Laying slot 3 out again moves it to depth 5 and leaves it shown.
  call(kPanelLayout, {3, 30, 30, 60, 60, 1, 5, 0});
  call(kDrawPanels);
  std::vector<u32> expected = panel_order(0, false);
  const std::vector<u32> second = panel_order(2, false);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(added(), expected) << "slot 0 first: it lies over slot 2";
  EXPECT_EQ(added(5), panel_order(3, false)) << "depth 5 lies behind entry 4";
  set_flag(fb::kPanelShown + 2, 0);
  set_flag(fb::kPanelShown + 3, 0);
  call(kClearOt);
  call(kDrawPanels);
  EXPECT_EQ(added(), panel_order(0, false)) << "a hidden slot is not drawn";
}

TEST_F(Drawing, MarkersAreDrawnOnlyWhileTheirByteAndTheirOwnAreSet) {
  call(kMarkersLayout, {2});
  const u32 m = word(state + ms::kMarkers);
  for (u32 k = 0; k < 4; ++k) set_byte(m + 320 + k, 1);
  call(kDrawMarkers);
  EXPECT_TRUE(added().empty());
  for (u32 k = 0; k < 3; ++k) set_byte(m + 320 + k, 0);
  // Byte 328 + k picks marker k's copy, so marker 3 is expected 3 * 80 + 40 = 280 bytes into the
  // block.
  set_byte(m + 328 + 3, 1);
  set_flag(fb::kMarkersShown, 1);
  call(kDrawMarkers);
  EXPECT_EQ(added(), std::vector<u32>{m + 3 * 80 + 40});
}

TEST_F(Drawing, LabelGroupsDrawProjectedOrFlatAsEachGroupDoes) {
  // Row and gear command labels are linked only when their projected byte is set. The flat ones
  // made here get their shown bytes too, yet must be missing from the list.
  const u32 party_flat = ready_label(ms::kRowLabels, 0, 10, 10, 0);
  const u32 party = ready_label(ms::kRowLabels, 1, 40, 20, 1, 1);
  const u32 gear_flat = ready_label(ms::kGearCommandLabels, 2, 10, 10, 0);
  const u32 gear = ready_label(ms::kGearCommandLabels, 3, 50, 30, 1);
  const u32 sound = ready_label(ms::kSoundModeLabels, 1, 60, 40, 1);
  const u32 list = ready_label(ms::kListLabels, 7, 70, 50, 0);
  const u32 equip = ready_label(ms::kEquipLabels, 5, 80, 60, 0);
  const u32 deathblow = ready_label(ms::kDeathblowLabels, 0, 90, 70, 1);
  const u32 command = ready_label(ms::kStartLabels, 2, 100, 80, 1);
  const u32 hidden = ready_label(ms::kListLabels, 0, 5, 5, 1);
  (void)hidden;
  set_flag(fb::kRowLabels + 0, 1), set_flag(fb::kRowLabels + 1, 1);
  set_flag(fb::kGearCommandLabels + 2, 1), set_flag(fb::kGearCommandLabels + 3, 1);
  set_flag(fb::kSoundModeLabels + 1, 1), set_flag(fb::kListLabels + 7, 1);
  set_flag(fb::kEquipLabels + 5, 1), set_flag(fb::kDeathblowLabel, 1);
  set_flag(fb::kStartLabelsShown + 2, 1);
  // The notice labels: one projected, two flat.
  u32 notices[3];
  for (u32 k = 0; k < 3; ++k) {
    // Notice labels are reached through pointers in the state, each in its own block, unlike the
    // groups stored inside the state itself.
    notices[k] = zeroed(128);
    set(state + ms::kNoticeLabels + 4 * k, notices[k]);
    set_byte(notices[k] + 126, 20);
    call(kSetRectVerts, {notices[k] + 80, 120, u(100 + 16 * k), 20, 13});
    set(notices[k] + 8, 0x00090009);
    set_byte(notices[k] + 127, k == 1 ? 1 : 0);
  }
  call(kDrawLabelLayers);
  EXPECT_EQ(added(), (std::vector<u32>{command, party + 40, gear, sound, list, equip, deathblow}))
      << "the notice labels wait for their byte";
  (void)party_flat, (void)gear_flat;
  EXPECT_EQ(x_of(party + 40, 0), 40) << "projected";
  // This label's projected byte is 1, but its group ignores it. The list label checked next has 0
  // and is projected all the same.
  EXPECT_EQ(x_of(sound, 0), 7) << "flat: as placed";
  EXPECT_EQ(x_of(list, 0), 70) << "list labels are always projected";
  EXPECT_EQ(x_of(deathblow, 0), 7);
  call(kClearOt);
  set_flag(fb::kNoticeShown, 1);
  call(kDrawLabelLayers);
  const std::vector<u32> all = added();
  ASSERT_EQ(all.size(), 10u);
  // The seven group labels are linked again first, so the notices start at index 7.
  EXPECT_EQ((std::vector<u32>{all.begin() + 7, all.end()}),
            (std::vector<u32>{notices[0], notices[1], notices[2]}));
  EXPECT_EQ(x_of(notices[0], 0), 9) << "flat";
  EXPECT_EQ(x_of(notices[1], 0), 120) << "projected";
}

TEST_F(Drawing, AStatusPanelLinksFrontQuadsFirstAndFixedQuadsLast) {
  const u32 s = zeroed(3052);
  call(kDrawStatusPanel, {s});
  EXPECT_TRUE(added().empty()) << "not shown";
  // Byte 3047 shows the panel and 3046 picks the copy. Further on, 3040 to 3045 count the quads of
  // six groups and 3048 those at the start of the block.
  set_byte(s + 3047, 1);
  set_byte(s + 3046, 1);
  call(kDrawStatusPanel, {s});
  std::vector<u32> expected = {s + 1120 + 40, s + 1200 + 40};
  for (u32 k = 0; k < 5; ++k) expected.push_back(s + 720 + 80 * k + 40);
  EXPECT_EQ(added(), expected) << "zero counts still link seven";
  call(kClearOt);
  set_byte(s + 3048, 2);
  const u32 groups[6] = {1280, 1520, 1760, 2160, 2560, 2800};
  // The counts become 0, 1, 2, 0, 1, 2, so the full list is 2 + 2 + 6 + 5 = 15 quads and includes
  // groups that are skipped.
  for (u32 g = 0; g < 6; ++g) set_byte(s + 3040 + g, static_cast<u8>(g % 3));
  call(kDrawStatusPanel, {s});
  expected = {s + 1120 + 40, s + 1200 + 40, s + 40, s + 120};
  for (u32 g = 0; g < 6; ++g) {
    for (u32 k = 0; k < g % 3; ++k) expected.push_back(s + groups[g] + 80 * k + 40);
  }
  for (u32 k = 0; k < 5; ++k) expected.push_back(s + 720 + 80 * k + 40);
  EXPECT_EQ(added(), expected);
}

TEST_F(Drawing, TheHighlightDrawerAddsItsModeAndTheSpriteWhileShown) {
  set_buffer_index(1);
  call(kHighlightPlace, {0});
  const u32 h = word(state + ms::kHighlight);
  call(kDrawHighlightSprite);
  // The mode packet is linked even while the sprite is hidden. Its two copies are 12 bytes apart.
  EXPECT_EQ(added(), std::vector<u32>{h + 296 + 12});
  call(kClearOt);
  set_flag(fb::kHighlightSpriteShown, 1);
  call(kDrawHighlightSprite);
  EXPECT_EQ(added(), (std::vector<u32>{h + 296 + 12, h + 40}));
  call(kHighlightHide);
  EXPECT_EQ(flag(fb::kHighlightSpriteShown), 0u);
  EXPECT_EQ(flag(fb::kHighlightShown), 0u);
}

TEST_F(Drawing, CursorsAndTheScrollBarAreDrawnProjectedWhileShown) {
  call(kListCursorAlloc, {0});
  call(kListCursorAlloc, {1});
  call(kListCursorPlace, {0, 0, 3, 0});
  // Cursor 0 was placed under buffer index 0 and cursor 1 is placed under 1. Each keeps the copy
  // it was placed with, so one draw links c0 and c1 + 40.
  set_buffer_index(1);
  call(kListCursorPlace, {1, 0, 3, 1});
  call(kScrollBarShow, {300, 40, 100});
  const u32 c0 = word(state + ms::kListCursors), c1 = word(state + ms::kListCursors + 4);
  const u32 bar = word(state + ms::kScrollBar);
  // Wipes corner 0's x and y, so the 158 read later has to come from the projection.
  std::memset(memory + c0 + 8, 0, 4);
  call(kDrawListCursors);
  call(kDrawScrollBar);
  EXPECT_EQ(added(), (std::vector<u32>{c0, c1 + 40, bar + 40}));
  EXPECT_EQ(x_of(c0, 0), 158) << "projected from its vertices";
  EXPECT_EQ(y_of(bar + 40, 3), 140);
  call(kClearOt);
  set_flag(fb::kListCursorShown, 0);
  set_flag(fb::kScrollBarShown, 0);
  call(kDrawListCursors);
  call(kDrawScrollBar);
  EXPECT_EQ(added(), std::vector<u32>{c1 + 40});
}

TEST_F(Drawing, TheDrawingListsLinkOneHalfOfEachPairInOrder) {
  const u32 pairs = zeroed(400);
  call(kDrawQuads, {0, pairs, 0});
  // A negative count must link nothing, just as zero does, so the count has to be compared as
  // signed.
  call(kDrawQuads, {u(-3), pairs, 0});
  call(kDrawProjectedQuads, {0, pairs, pairs, 0});
  EXPECT_TRUE(added().empty());
  call(kDrawQuads, {3, pairs, 1});
  EXPECT_EQ(added(), (std::vector<u32>{pairs + 40, pairs + 120, pairs + 200}));
  call(kClearOt);
  const u32 verts = zeroed(64);
  call(kSetRectVerts, {verts, 10, 20, 30, 40});
  call(kSetRectVerts, {verts + 32, 50, 60, 5, 6});
  call(kDrawProjectedQuads, {2, verts, pairs, 0});
  EXPECT_EQ(added(), (std::vector<u32>{pairs, pairs + 80}));
  // Corner 3 is the origin plus the size, (10 + 30, 20 + 40). The second rectangle's vertices are
  // taken 32 bytes after the first's.
  EXPECT_EQ(x_of(pairs, 3), 40);
  EXPECT_EQ(y_of(pairs, 3), 60);
  EXPECT_EQ(x_of(pairs + 80, 0), 50);
}

TEST_F(Drawing, TheFadeGoesBehindTheWidgetsWithItsModeInForce) {
  set_buffer_index(1);
  call(kDrawFade);
  const u32 h = word(state + ms::kHighlight);
  // The mode is linked second and so runs first. Entry 8 is walked before entry 4, which puts the
  // fade behind the widgets.
  EXPECT_EQ(added(8), (std::vector<u32>{h + 152 + 24, h + 320 + 12}));
  EXPECT_TRUE(added().empty());
}

}  // namespace
}  // namespace menu_widgets_test

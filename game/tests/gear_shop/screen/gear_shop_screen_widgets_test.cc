// The gear shop's labels, highlight, markers, portraits, the details' hiding and the rectangle
// adapter: label tables rendered at base line 2 and placed in mode 0 (alone, on the highlight)
// and mode 1 (the buy list's places); the bar beside the highlight; the markers opened hidden
// and closed after one frame; portraits revealed one character slot a frame, never past nine.
#include "gear_shop_screen_fixture.h"
#include "tests/shared/host/heap_blocks.h"

namespace gear_shop_screen_test {
namespace gear_shop_screen_widgets_test {
namespace {

using menu_widgets_test::rendered_width;

// Calls the gear shop's drawing routines one at a time in game memory, then reads back the
// records, shown flags and frame logs they leave. The fixture's small helpers turn a label number
// and a copy number into addresses. Drawn records come in two copies, one per frame buffer, so a
// test reads the copy named by the current buffer index or by the record's own index byte. Tests
// prefill bytes with values a correct call must change or must leave alone, which makes both
// missing and stray writes visible.
class GearShopWidgets : public GearShopScreenTest {
 protected:
  u32 labels() const { return state + ms::kCommandLabels; }  // the list labels at 1760
  u32 shown() const { return flags + gf::kListLabelShown; }
  u32 ids() const { return kArguments + 0x300; }
  void set_shown(std::array<u8, 4> v) {
    for (u32 k = 0; k < 4; ++k) set_flag(gf::kListLabelShown + k, v[k]);
  }
  std::array<u8, 4> shown_flags() const {
    std::array<u8, 4> out{};
    for (u32 k = 0; k < 4; ++k) out[k] = static_cast<u8>(flag(gf::kListLabelShown + k));
    return out;
  }
  // A label's corners in its copy b.
  std::array<s32, 8> label_corners(u32 k, u32 b) const {
    // Labels are 128 bytes apart and each opens with two 40-byte copies, so label 2 in copy 1 lies
    // at 2 * 128 + 40 = 296 bytes from the first.
    return corners(labels() + 128 * k + 40 * b);
  }
};

TEST_F(GearShopWidgets, ClearingZeroesExactlyItsCount) {
  set_shown({1, 1, 1, 1});
  set_flag(gf::kListLabelShown + 4, 1);
  // A count of 0 must clear nothing, so a loop that ran its body before testing the count would
  // fail here.
  call(menu_widgets_test::kLabelClearShown, {0, shown()});
  EXPECT_EQ(shown_flags(), (std::array<u8, 4>{1, 1, 1, 1}));
  call(menu_widgets_test::kLabelClearShown, {4, shown()});
  EXPECT_EQ(shown_flags(), (std::array<u8, 4>{0, 0, 0, 0}));
  EXPECT_EQ(flag(gf::kListLabelShown + 4), 1u) << "the byte after the run stays";
}

TEST_F(GearShopWidgets, TheTableIsRenderedAtBaseLineTwo) {
  for (u32 k = 0; k < 4; ++k) set_byte(ids() + k, static_cast<u8>(3 + k));
  // One flag starts set and three clear, so rendering that set or cleared all four flags would
  // show in the last check.
  set_shown({0, 1, 0, 0});
  call(kLabelRenderTable, {4, labels(), ids()});
  const std::array<s16, 2> places[4] = {{320, 0}, {320, 0}, {352, 13}, {352, 13}};
  for (u32 k = 0; k < 4; ++k) {
    SCOPED_TRACE(::testing::Message() << "label " << k);
    const u32 l = labels() + 128 * k;
    EXPECT_EQ(shalf(l + 112), places[k][0]);
    EXPECT_EQ(shalf(l + 114), places[k][1]);
    EXPECT_EQ(byte(l + 126), rendered_width(3 + k));
  }
  EXPECT_EQ(shown_flags(), (std::array<u8, 4>{0, 1, 0, 0})) << "rendering shows nothing";
}

TEST_F(GearShopWidgets, ModeZeroShowsTheLabelAloneOnItsHighlightShiftedByItsOffset) {
  const u32 offsets = kArguments + 0x340;
  for (u32 k = 0; k < 4; ++k) set(offsets + 4 * k, 4);
  // Highlight entry 2 + 6 = 8 lies at (60, 60); label 2 is 40 pixels wide.
  set_byte(labels() + 128 * 2 + 126, 40);
  // The chosen label starts hidden and its three neighbours shown, so the call has to turn every
  // flag over: mode 0 sets one and clears the rest.
  set_shown({1, 1, 0, 1});
  call(kLabelPlace, {4, labels(), offsets, shown(), 2, 6, 0});
  EXPECT_EQ(shown_flags(), (std::array<u8, 4>{0, 0, 1, 0}));
  const u32 b = buffer_index();
  EXPECT_EQ(byte(labels() + 128 * 2 + 125), b);
  // X = 60 + 4 + 22, Y = 60 - 34: the Part's (100, 60) with offset 4 gives the same 126, 26.
  EXPECT_EQ(label_corners(2, b), (std::array<s32, 8>{86, 26, 126, 26, 86, 39, 126, 39}));
  set(game_globals::gear_shop_highlight_x_table + 4 * 8, 100);
  // With the entry's X moved from 60 to 100, the left edge becomes 100 + 4 + 22 = 126 and the
  // right edge 126 + 40 = 166; Y stays at 26 to 39.
  call(kLabelPlace, {4, labels(), offsets, shown(), 2, 6, 0});
  EXPECT_EQ(label_corners(2, b), (std::array<s32, 8>{126, 26, 166, 26, 126, 39, 166, 39}));
}

TEST_F(GearShopWidgets, TwoPlacingsInConsecutiveFramesFillBothCopies) {
  const u32 offsets = kArguments + 0x340;
  for (u32 k = 0; k < 4; ++k) set(offsets + 4 * k, 0);
  set_byte(labels() + 126, 20);
  call(kLabelPlace, {4, labels(), offsets, shown(), 0, 0, 0});
  const u32 first = buffer_index();
  // The buffer flips as it would between frames. The second call must then write the other copy
  // and leave the first with its old place.
  set_buffer_index(1 - first);
  set(game_globals::gear_shop_highlight_y_table, 0x55AA0000u | 120);
  // The entry's word now has junk in its upper half. Y still comes out as 120 - 34 = 86, so just
  // the low halfword counts.
  call(kLabelPlace, {4, labels(), offsets, shown(), 0, 0, 0});
  EXPECT_EQ(byte(labels() + 125), 1 - first);
  EXPECT_EQ(label_corners(0, first)[1], 80 - 34);
  EXPECT_EQ(label_corners(0, 1 - first)[1], 120 - 34);
}

TEST_F(GearShopWidgets, ModeOnePlacesAtTheBuyListsPlacesAndLeavesTheOtherFlags) {
  set_byte(labels() + 126, 30);
  set_byte(labels() + 128 + 126, 50);
  set_shown({0, 0, 1, 1});
  // Mode 1 is given 0 as its offset table, so it must place the label without reading offsets.
  // Flags 2 and 3 lie beyond the count of 2 and start set; unlike mode 0, this mode must keep the
  // flags of other labels.
  call(kLabelPlace, {2, labels(), 0, shown(), 0, 0, 1});
  call(kLabelPlace, {2, labels(), 0, shown(), 1, 0, 1});
  EXPECT_EQ(shown_flags(), (std::array<u8, 4>{1, 1, 1, 1}));
  const u32 b = buffer_index();
  // Label 0 spans 236 to 236 + 30 and label 1 spans 206 to 206 + 50; both are 13 lines high, from
  // 126 to 139.
  EXPECT_EQ(label_corners(0, b), (std::array<s32, 8>{236, 126, 266, 126, 236, 139, 266, 139}));
  EXPECT_EQ(label_corners(1, b), (std::array<s32, 8>{206, 126, 256, 126, 206, 139, 256, 139}));
  const std::array<s32, 8> before = label_corners(1, b);
  call(kLabelPlace, {2, labels(), 0, shown(), 1, 0, 2});
  EXPECT_EQ(label_corners(1, b), before) << "another mode leaves the corners";
  EXPECT_EQ(byte(labels() + 128 + 125), b);
}

TEST_F(GearShopWidgets, TheHighlightsBarRunsFromItsPointerAtTheBlocksWidth) {
  set(game_globals::gear_shop_highlight_x_table + 4 * 8, 100);
  set(game_globals::gear_shop_highlight_y_table + 4 * 8, 0x55AA0000u | 80);
  // Byte 347 of the highlight block is the bar's width, and it must be set before placing because
  // the right edges are computed from it.
  set_byte(word(state + ms::kHighlight) + 347, 64);
  call(kHighlightPlace, {8});
  const u32 h = word(state + ms::kHighlight), b = buffer_index();
  // From the entry (100, 80) the bar starts at X 100 + 20 = 120 and Y 80 - 36 = 44. It ends at X
  // 120 + 64 = 184 and Y 44 + 16 = 60.
  EXPECT_EQ(corners(h + 80 + 36 * b), (std::array<s32, 8>{120, 44, 184, 44, 120, 60, 184, 60}));
  // The two outline strips have their own pair of 24-byte copies each, and their points must meet
  // the bar's corners exactly.
  const u32 top = h + 200 + 24 * b, bottom = h + 248 + 24 * b;
  auto point = [&](u32 line, u32 i) {
    return std::pair<s32, s32>{shalf(line + 8 + 4 * i), shalf(line + 10 + 4 * i)};
  };
  EXPECT_EQ(point(top, 0), (std::pair<s32, s32>{120, 44}));
  EXPECT_EQ(point(top, 1), (std::pair<s32, s32>{184, 44}));
  EXPECT_EQ(point(top, 2), (std::pair<s32, s32>{184, 60}));
  EXPECT_EQ(point(bottom, 1), (std::pair<s32, s32>{120, 60}));
  EXPECT_EQ(point(bottom, 2), (std::pair<s32, s32>{184, 60}));
  EXPECT_EQ(shalf(h + 8 + 40 * b), 100) << "the pointer at the entry";
  EXPECT_EQ(byte(h + 344), b);
  EXPECT_EQ(byte(h + 345), b);
  EXPECT_EQ(flag(gf::kHighlightShown), 1u);
}

TEST_F(GearShopWidgets, MarkersOpenHiddenAndCloseAfterAFrameWithoutThem) {
  set_byte(state + gs::kScreenActive, 1);
  call(kMarkersOpen);
  const u32 m = word(state + ms::kMarkers);
  EXPECT_EQ(flag(gf::kMarkersShown), 1u);
  for (u32 k = 0; k < 4; ++k) {
    SCOPED_TRACE(::testing::Message() << "marker " << k);
    EXPECT_EQ(byte(m + 320 + k), 0u);
    EXPECT_EQ(byte(m + 324 + k), k < 2 ? 1u : 0u);
    EXPECT_EQ(byte(m + 328 + k), buffer_index());
    // Each marker takes 80 bytes, two copies of 40, so the four fill the 320 bytes before the
    // per-marker byte arrays.
    const u32 q = m + 80 * k + 40 * buffer_index();
    EXPECT_EQ(shalf(q + 8), kGearMarkerXs[k]);
    EXPECT_EQ(shalf(q + 16) - shalf(q + 8), 8) << "half the pointer's 16 pixels";
  }
  auto ram = module.memory();
  // The block must be seen in use before closing; otherwise its absence afterwards would prove
  // nothing.
  const std::vector<u32> open = heap_test::used_blocks(ram);
  EXPECT_NE(std::find(open.begin(), open.end(), m), open.end());
  // Closing runs a frame without the markers before the block is given back, so no frame still
  // draws from freed memory.
  call(kMarkersClose);
  EXPECT_EQ(frames_run(), 1u);
  EXPECT_EQ(logged(kTagFrameMarks).size(), 0u) << "the frame ran without the markers";
  const std::vector<u32> closed = heap_test::used_blocks(ram);
  EXPECT_EQ(std::find(closed.begin(), closed.end(), m), closed.end());
}

TEST_F(GearShopWidgets, PortraitsAppearOneCharacterSlotAFrameInElevenFrames) {
  set_present({0, 2, 5});
  call(kRevealPortraits);
  EXPECT_EQ(frames_run(), 11u);
  EXPECT_EQ(flag(gf::kShopListsShown), 1u);
  EXPECT_EQ(byte(details() + 18085), 3u);
  const u32 b = byte(details() + 18086);
  // Portraits are packed in order of appearance, not by character slot: slots 0, 2 and 5 land in
  // places 0, 1 and 2.
  for (u32 l = 0; l < 3; ++l) EXPECT_EQ(shalf(details() + 80 * l + 40 * b + 8), kGearPortraitXs[l]);
}

TEST_F(GearShopWidgets, ThePortraitsOfSlotsZeroTwoAndFiveShowFromFramesOneThreeAndSix) {
  set_present({0, 2, 5});
  call(kRevealPortraits);
  // One entry is logged per frame. Frame n looks at slot n - 1, so slot 2 raises the count in
  // frame 3 and slot 5 in frame 6.
  EXPECT_EQ(logged(kTagPortraits), (std::vector<u32>{1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3}));
}

TEST_F(GearShopWidgets, WithNobodyPresentTheRevealStillRunsElevenFrames) {
  set_present({});
  call(kRevealPortraits);
  EXPECT_EQ(frames_run(), 11u);
  EXPECT_EQ(byte(details() + 18085), 0u);
}

TEST_F(GearShopWidgets, ATenthMemberFindsNoPortraitSlotLeft) {
  set_present({0, 1, 2, 3, 4, 5, 6, 8, 9, 10});
  // Nine portraits of 80 bytes end at 720, so a tenth would overwrite exactly these 80 marked
  // bytes.
  std::memset(memory + details() + 720, 0xA5, 80);
  call(kRevealPortraits);
  EXPECT_EQ(byte(details() + 18085), 9u);
  EXPECT_TRUE(std::all_of(memory + details() + 720, memory + details() + 800, [](u8 v) {
    return v == 0xA5;
  })) << "the list after the nine portrait slots is untouched";
}

TEST_F(GearShopWidgets, HidingTheDetailsClearsTheirBytesAndClosesThePanelsOnlyWhenAsked) {
  for (const u32 slot : {2u, 3u})
    call(item_shop_widgets_test::kPanelOpen, {slot, 20, 30, 100, 60, 0, 0});
  const u32 d = details();
  const u32 bytes[] = {18087, 18101, 18098, 18091, 18089, 18085, 18102};
  for (const u32 at : bytes) set_byte(d + at, 1);
  for (u32 p = 0; p < 9; ++p)
    set_byte(d + 18076 + p, 1), set_byte(d + 18108 + p, 1), set_byte(d + 18117 + p, 1);
  for (u32 k = 0; k < 8; ++k) set_byte(d + 18052 + k, 1), set_byte(d + 18060 + k, 1);
  set_byte(d + 18105, 1);
  set_flag(gf::kShopListsShown, 1);
  // With 0 the details' own bytes are cleared but panels 2 and 3 stay open; the same panels then
  // serve the call with 1.
  call(kHideDetails, {0});
  EXPECT_EQ(flag(gf::kShopListsShown), 0u);
  for (const u32 at : bytes) EXPECT_EQ(byte(d + at), 0u) << at;
  for (u32 p = 0; p < 9; ++p) {
    EXPECT_EQ(byte(d + 18076 + p) | byte(d + 18108 + p) | byte(d + 18117 + p), 0u) << p;
  }
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(byte(d + 18052 + k) | byte(d + 18060 + k), 0u) << k;
  EXPECT_EQ(byte(d + 18105), 1u) << "a byte the hiding does not name";
  EXPECT_EQ(flag(fb::kPanelShown + 2), 1u);
  EXPECT_EQ(flag(fb::kPanelShown + 3), 1u);
  // The list cursor and scroll bar are brought up only now, so the second call has something to
  // close besides the panels.
  call(item_shop_widgets_test::kListCursorAlloc);
  call(item_shop_widgets_test::kScrollBarShow, {20, 0});
  EXPECT_EQ(flag(fb::kScrollBarShown), 1u);
  call(kHideDetails, {1});
  EXPECT_EQ(flag(fb::kPanelShown + 2), 0u);
  EXPECT_EQ(flag(fb::kPanelShown + 3), 0u);
  EXPECT_EQ(flag(fb::kListCursorShown), 0u);
  EXPECT_EQ(flag(fb::kScrollBarShown), 0u);
}

TEST_F(GearShopWidgets, TheRectangleAdapterWritesTheFourCornersAboutTheCentre) {
  const u32 v = kArguments + 0x380;
  for (u32 i = 0; i < 4; ++i) set_half(v + 8 * i + 6, static_cast<u16>(0x1110 + i));
  // Adding 0x10000 to X must change nothing, since the coordinate is taken as 16 bits.
  for (const u32 x : {16u, 16u + 0x10000u}) {
    call(kSetRectVerts, {v, x, 32, 96, 13});
    // The origin moves to the screen centre (160, 112): 16 - 160 = -144 and 32 - 112 = -80. Width
    // 96 and height 13 give -48 and -67. The corners run top left, top right, bottom left, bottom
    // right.
    const s16 want[4][3] = {{-144, -80, 0}, {-48, -80, 0}, {-144, -67, 0}, {-48, -67, 0}};
    for (u32 i = 0; i < 4; ++i) {
      for (u32 c = 0; c < 3; ++c) EXPECT_EQ(shalf(v + 8 * i + 2 * c), want[i][c]) << i << "," << c;
      EXPECT_EQ(half(v + 8 * i + 6), 0x1110 + i) << "the fourth halfword stays";
    }
  }
}

}  // namespace
}  // namespace gear_shop_screen_widgets_test
}  // namespace gear_shop_screen_test

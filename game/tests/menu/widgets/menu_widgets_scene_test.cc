// A menu scene through the real GPU device: a panel growing open, a panel with its side tab,
// labels on both planes of one image, the highlight, an animated list cursor, markers, the
// scroll bar and a status panel. Over 60 frames entry 4 holds them in the frame's order and the
// picture equals a host compositing of the sheet's cells and the labels' letters at the
// laid-out rectangles; over 100 frames with `buffer_index` flipping, no routine writes a
// primitive the last frame draws.
#include <algorithm>
#include <map>

#include "menu_widgets_compositing.h"

namespace menu_widgets_test {
namespace {

class Scene : public CompositingTest {
 protected:
  void SetUp() override {
    CompositingTest::SetUp();
    for (u32 k = 0; k < 11; ++k) set(kHighlightX + 4 * k, 180), set(kHighlightY + 4 * k, 10);
    for (u32 k = 0; k < 4; ++k) set(kMarkerX + 4 * k, 240 + 10 * k), set(kMarkerY + 4 * k, 30);
    for (u32 k = 0; k < 4; ++k) set(kMode3Y + 4 * k, 30 + 16 * k);
    const u32 ids = kArguments + 0x300;
    for (u32 k = 0; k < 4; ++k) set_byte(ids + k, static_cast<u8>(1 + k));
    call(kLabelRenderTable, {4, state + ms::kListLabels, ids});
    for (u32 k = 0; k < 4; ++k) {
      call(kLabelPlace, {4, state + ms::kListLabels, 0, flags + fb::kListLabels, k, k, 3});
    }
    set_flag(fb::kHighlightSpriteShown, 1);
    call(kHighlightPlace, {1});
    call(kListCursorAlloc, {0});
    call(kMarkersLayout, {0});
    const u32 m = word(state + ms::kMarkers);
    set_byte(m + 320, 1);
    set_byte(m + 323, 1);
    call(kScrollBarShow, {300, 40, 120});
    status = zeroed(3052);
    set(state + ms::kTargetPanels, status);
    set(state + ms::kTargetPanels + 4, zeroed(3052));
    set(state + ms::kTargetPanels + 8, zeroed(3052));
    const u32 pairs[8] = {status + 1120, status + 1200, status,       status + 1280,
                          status + 720,  status + 800,  status + 880, status + 960};
    for (u32 k = 0; k < 8; ++k) {
      call(kDrawScaled, {kSheet, 1 + k, pairs[k], 0, 200 + 12 * k, 120, 4096});
    }
    call(kDrawScaled, {kSheet, 9, status + 1040, 0, 296, 132, 4096});
    set_byte(status + 3048, 1);  // one head quad
    set_byte(status + 3040, 1);  // one digit of group 0
    set_byte(status + 3047, 1);
    set_flag(fb::kTargetPanels, 1);
    call(kPanelOpen, {0, 20, 20, 136, 100, 0, 0, 1});
    call(kPanelOpen, {2, 122, 150, 188, 64, 1, 1, 0});
  }

  // One pass of the screen's loop: its per-frame placements, then the frame up to its show.
  void frame_up_to_show() {
    call(kListCursorPlace, {2, 0, 3, 0});
    call(kSceneFrame);
  }

  // The primitives entry 4 should hold, in the order they were added.
  std::vector<u32> expected_entry_4() const {
    std::vector<u32> out;
    for (u32 k = 0; k < 4; ++k) {
      const u32 l = state + ms::kListLabels + 128 * k;
      out.push_back(l + 40 * byte(l + 125));
    }
    const u32 m = word(state + ms::kMarkers);
    out.push_back(m + 40 * byte(m + 328));
    out.push_back(m + 240 + 40 * byte(m + 331));
    const u32 h = word(state + ms::kHighlight);
    out.push_back(h + 296 + 12 * byte(h + 345));
    out.push_back(h + 40 * byte(h + 344));
    for (const u32 at : {1120u, 1200u, 0u, 1280u, 720u, 800u, 880u, 960u, 1040u}) {
      out.push_back(status + at);
    }
    const u32 c = word(state + ms::kListCursors);
    out.push_back(c + 40 * byte(c + 117));
    const u32 bar = word(state + ms::kScrollBar);
    out.push_back(bar + 40 * byte(bar + 112));
    for (const u32 slot : {0u, 2u}) {
      const u32 p = panel(slot), b = byte(p + mp::kBuffer);
      for (u32 k = 0; k < 4; ++k) out.push_back(p + 80 * k + 40 * b);
      if (slot == 0) {
        for (const u32 k : {1u, 2u, 0u}) out.push_back(p + mp::kTabQuads + 80 * k + 40 * b);
      }
      for (u32 k = 4; k < 12; ++k) out.push_back(p + 80 * k + 40 * b);
      out.push_back(p + mp::kFill + 36 * b);
      out.push_back(p + mp::kFillMode + 12 * b);
    }
    return out;
  }

  // What the last frame draws: each primitive's words after its tag.
  std::map<u32, std::vector<u8>> in_flight() const {
    std::map<u32, std::vector<u8>> out;
    for (const u32 p : whole_table()) {
      const u32 bytes = 4 * (word(p) >> 24);
      out[p] = std::vector<u8>(memory + p + 4, memory + p + 4 + bytes);
    }
    return out;
  }

  u32 status = 0;
};

TEST_F(Scene, SixtyFramesHoldTheWidgetsInTheFramesOrderAndComposeAsLaidOut) {
  u32 grown = 0;
  for (u32 frame = 0; frame < 60; ++frame) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame);
    frame_up_to_show();
    ASSERT_EQ(added(), expected_entry_4());
    call(kSceneShow);
    expect_picture();
    if (byte(grow(2) + mp::kDone) != 0 && grown == 0) grown = frame + 1;
    if (HasFailure()) break;
  }
  EXPECT_EQ(grown, 6u) << "the growing panel reached its size on the sixth frame";
  // The last picture, spot-checked: the fill averaged with black, an edge and a label.
  const u16 grey = static_cast<u16>(6 | 6 << 5 | 6 << 10);
  EXPECT_EQ(vram(200, 180) & 0x7FFF, grey);
  EXPECT_EQ(vram(60, 12) & 0x7FFF, sheet_colour(1)) << "panel 0's top edge";
  for (u32 k = 0; k < 2; ++k) {
    const u32 l = state + ms::kListLabels + 128 * k, q = l + 40 * byte(l + 125);
    EXPECT_EQ(screen_unlike(shalf(q + 8), shalf(q + 10), byte(l + 126),
                            k == 0 ? kPlane0Colour : kPlane1Colour, k == 0 ? "1" : "2"),
              0u)
        << "label " << k << "'s entry on plane " << k;
  }
  EXPECT_EQ(vram(21, 60) & 0x7FFF, sheet_colour(10)) << "the tab's middle";
}

TEST_F(Scene, NoRoutineWritesWhatTheLastFrameDraws) {
  std::map<u32, std::vector<u8>> drawing;
  for (u32 frame = 0; frame < 100; ++frame) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame);
    EXPECT_EQ(buffer_index(), frame % 2);
    // The screen re-lays some widgets every frame besides the cursor.
    call(kScrollBarShow, {300, 40 + frame % 3, 120});
    call(kHighlightPlace, {1});
    call(kMarkersLayout, {0});
    call(kLabelPlace,
         {4, state + ms::kListLabels, 0, flags + fb::kListLabels, frame % 4, frame % 4, 3});
    frame_up_to_show();
    for (const auto& [p, bytes] : drawing) {
      ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), memory + p + 4))
          << "primitive " << std::hex << p << " changed while the last frame draws it";
    }
    call(kSceneShow);
    drawing = in_flight();
  }
}

}  // namespace
}  // namespace menu_widgets_test

// A menu scene through the real GPU device: a panel growing open, a panel with its side tab,
// labels on both planes of one image, the highlight, an animated list cursor, markers, the
// scroll bar and a status panel. Over 60 frames entry 4 holds them in the frame's order and the
// picture equals a host compositing of the sheet's cells at the laid-out rectangles; over 100
// frames with `buffer_index` flipping, no routine writes a primitive the last frame draws.
#include <algorithm>
#include <map>

#include "menu_widgets_fixture.h"

namespace menu_widgets_test {
namespace {

constexpr u32 kWidth = 320, kHeight = 224;

class Scene : public MenuWidgetsTest {
 protected:
  void SetUp() override {
    MenuWidgetsTest::SetUp();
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
    const u32 pairs[8] = {status + 1120, status + 1200, status, status + 1280,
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

  // Every primitive of the frame's table from entry 15 down, in drawing order.
  std::vector<u32> whole_table() const {
    std::vector<u32> out;
    for (u32 p = entry(15), steps = 0; steps < 5000; ++steps) {
      if (word(p) >> 24 != 0) out.push_back(p);
      const u32 next = word(p) & kTerminator;
      if (next == kTerminator || next == (kOtEnd & kTerminator)) break;
      p = next | 0x80000000;
    }
    return out;
  }

  // ---- The host's compositing ----
  u16 vram(u32 x, u32 y) const { return pixel(x, y); }
  static u16 blend(u16 back, u16 front, u32 mode) {
    u16 out = 0;
    for (u32 shift = 0; shift < 15; shift += 5) {
      const s32 b = back >> shift & 31, f = front >> shift & 31;
      s32 c = mode == 0 ? (b + f) / 2 : mode == 1 ? b + f : mode == 2 ? b - f : b + f / 4;
      c = std::clamp(c, 0, 31);
      out = static_cast<u16>(out | c << shift);
    }
    return out;
  }
  static u16 modulate(u16 texel, u32 r, u32 g, u32 b) {
    const u32 m[3] = {r, g, b};
    u16 out = static_cast<u16>(texel & 0x8000);
    for (u32 i = 0; i < 3; ++i) {
      const u32 c = std::min<u32>(31, (texel >> (5 * i) & 31) * m[i] / 128);
      out = static_cast<u16>(out | c << (5 * i));
    }
    return out;
  }
  struct Box {
    s32 x0, y0, x1, y1;
  };
  Box box_of(u32 p, u32 stride, u32 first) const {
    Box b{10000, 10000, -10000, -10000};
    for (u32 i = 0; i < 4; ++i) {
      const s32 x = shalf(p + first + stride * i), y = shalf(p + first + 2 + stride * i);
      b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
      b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    }
    return b;
  }
  // The texel a textured quad shows: the one at the middle of its texture rectangle (the cells
  // and label images are plain over each quad's rectangle).
  u16 texel_of(u32 p) const {
    const u32 tpage = half(p + 22), clut = half(p + 14);
    const u32 page_x = (tpage & 0xF) * 64, page_y = (tpage >> 4 & 1) * 256;
    const u32 u = (byte(p + 12) + byte(p + 36)) / 2, v = (byte(p + 13) + byte(p + 37)) / 2;
    const u32 index = vram(page_x + u / 4, page_y + v) >> (4 * (u % 4)) & 0xF;
    return vram((clut & 0x3F) * 16 + index, clut >> 6);
  }
  std::vector<u16> composite() const {
    std::vector<u16> picture(kWidth * kHeight, 0);
    u32 abr = 0;
    for (const u32 p : whole_table()) {
      const u32 code = byte(p + 7);
      if (code == 0xE1) {
        abr = word(p + 4) >> 5 & 3;
        continue;
      }
      const bool semi = (code & 2) != 0;
      if ((code & 0xFC) == 0x2C) {
        abr = half(p + 22) >> 5 & 3;
        const u16 t = texel_of(p);
        if (t == 0) continue;
        const u16 front = (code & 1) ? t : modulate(t, byte(p + 4), byte(p + 5), byte(p + 6));
        paint(picture, box_of(p, 8, 8), front, semi && (t & 0x8000), abr);
      } else if ((code & 0xFC) == 0x38) {
        const u16 front = static_cast<u16>(byte(p + 4) >> 3 | (byte(p + 5) >> 3) << 5 |
                                           (byte(p + 6) >> 3) << 10);
        paint(picture, box_of(p, 8, 8), front, semi, abr);
      } else {
        ADD_FAILURE() << "an unexpected primitive " << std::hex << code << " at " << p;
      }
    }
    return picture;
  }
  static void paint(std::vector<u16>& picture, const Box& b, u16 front, bool semi, u32 abr) {
    for (s32 y = std::max(b.y0, 0); y < std::min<s32>(b.y1, kHeight); ++y) {
      for (s32 x = std::max(b.x0, 0); x < std::min<s32>(b.x1, kWidth); ++x) {
        u16& out = picture[y * kWidth + x];
        out = semi ? blend(out, front, abr) : front;
      }
    }
  }
  void expect_picture() const {
    const std::vector<u16> expected = composite();
    u32 wrong = 0;
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        if ((vram(x, y) & 0x7FFF) != (expected[y * kWidth + x] & 0x7FFF) && wrong++ < 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << vram(x, y)
                        << " where the compositing gives " << expected[y * kWidth + x];
        }
      }
    }
    EXPECT_EQ(wrong, 0u);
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
  EXPECT_EQ(vram(25, 31) & 0x7FFF, kPlane0Colour) << "label 0, plane 0";
  EXPECT_EQ(vram(25, 47) & 0x7FFF, kPlane1Colour) << "label 1, plane 1";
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
    call(kLabelPlace, {4, state + ms::kListLabels, 0, flags + fb::kListLabels, frame % 4,
                       frame % 4, 3});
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

// The widgets' layouts: panels growing, laid out, dimmed and closed; single quads placed,
// re-tinted and tinted; labels rendered into shared images and placed by their seven modes;
// the highlight, list cursors, markers and scroll bar; movers; and the other screens' shared
// set-up routines (allocators, digits, vertex rectangles, the label palette).
#include <algorithm>
#include <functional>

#include "menu_widgets_fixture.h"

namespace menu_widgets_test {
namespace {

// Adds readers for the records the widget entries leave in game memory. A test runs an entry
// through call(), then checks the result by byte offset. Double-buffered quads come in pairs: copy
// 0 at +0, copy 1 at +40 and the next pair at +80, with the buffer index choosing the copy that
// gets written. Panel slots 0 and 1 already have blocks from SetUp, so tests that need a newly
// made panel open slot 2 or higher.
class Layouts : public MenuWidgetsTest {
 protected:
  // A POLY_FT4's colour bytes as one word, and its code byte.
  u32 colour(u32 quad) const { return word(quad + 4) & 0xFFFFFF; }
  // Bit 0 of the code means raw texture and bit 1 semi-transparent, so a textured quad reads 0x2C
  // plain, 0x2D raw and 0x2E blended.
  u32 code(u32 quad) const { return byte(quad + 7); }
  // The low four bits give the page's x in units of 64, and bits 5 and 6 the blending mode: 0x26
  // is x 384 with mode 1, adding.
  u32 tpage(u32 quad) const { return half(quad + 22); }
  // Each vertex takes 8 bytes, its position at +8 and its texture coordinates at +12. Vertex 3
  // therefore has its u at +36, inside the 40-byte quad.
  u32 u_of(u32 quad, u32 i) const { return byte(quad + 12 + 8 * i); }
  u32 v_of(u32 quad, u32 i) const { return byte(quad + 13 + 8 * i); }
  // Positions in a quad are screen pixels as they stand, whereas vx and vy read a vertex rectangle
  // and add the screen centre back.
  s32 x_of(u32 quad, u32 i) const { return shalf(quad + 8 + 8 * i); }
  s32 y_of(u32 quad, u32 i) const { return shalf(quad + 10 + 8 * i); }
  // A label record is 128 bytes: the quad pair at +0, a vertex rectangle at +80 and the image
  // rectangle at +112. The plane follows at +124, the copy last placed at +125 and the text width
  // at +126.
  u32 label(u32 group, u32 k) const { return state + group + 128 * k; }
};

// ---- Panels ----

TEST_F(Layouts, TheNoticePanelGrowsAboutItsCentreAndIsDoneOnTheSixthStep) {
  call(kPanelOpen, {2, 122, 150, 188, 64, 1, 1, 0});
  EXPECT_EQ(flag(fb::kPanelGrowing + 2), 1u);
  EXPECT_EQ(flag(fb::kPanelShown + 2), 0u) << "nothing is laid out before the first step";
  // A step adds 32 to each axis and stops at the target. Width 188 is five full steps and a last
  // one of 28; height 64 is reached on step 2 and then waits, as the panel is done only when both
  // axes are.
  const u32 widths[6] = {32, 64, 96, 128, 160, 188}, heights[6] = {32, 64, 64, 64, 64, 64};
  for (u32 step = 0; step < 6; ++step) {
    SCOPED_TRACE(::testing::Message() << "step " << step + 1);
    call(kGrowOpening);
    const u32 g = grow(2), p = panel(2);
    EXPECT_EQ(half(g + mp::kCurWidth), widths[step]);
    EXPECT_EQ(half(g + mp::kCurHeight), heights[step]);
    EXPECT_EQ(byte(g + mp::kDone), step == 5 ? 1u : 0u);
    // The centre stays fixed while the size changes. On step 1 the left edge is 122 + 94 - 16 =
    // 200 and the top 150 + 32 - 16 = 166; on step 6 the left edge is back at 122.
    EXPECT_EQ(vx(p + mp::kFillVerts, 0), s32(122 + 94 - widths[step] / 2));
    EXPECT_EQ(vx(p + mp::kFillVerts, 3) - vx(p + mp::kFillVerts, 0), s32(widths[step]));
    EXPECT_EQ(vy(p + mp::kFillVerts, 0), s32(150 + 32 - heights[step] / 2));
    EXPECT_EQ(flag(fb::kPanelShown + 2), 1u);
  }
  const u32 before = vx(panel(2) + mp::kFillVerts, 0);
  call(kGrowOpening);
  EXPECT_EQ(u32(vx(panel(2) + mp::kFillVerts, 0)), before) << "a done panel takes no step";
  // The growing flag stays set after the last step, so it can't tell a finished panel from one
  // still opening; the done byte in the grow record does that.
  EXPECT_EQ(flag(fb::kPanelGrowing + 2), 1u);
}

TEST_F(Layouts, ATargetOf32OrLessIsReachedOnTheFirstStep) {
  call(kPanelOpen, {3, 10, 10, 30, 20, 1, 1, 0});
  call(kGrowOpening);
  EXPECT_EQ(half(grow(3) + mp::kCurWidth), 30u);
  EXPECT_EQ(half(grow(3) + mp::kCurHeight), 20u);
  EXPECT_EQ(byte(grow(3) + mp::kDone), 1u);
  // A size of whole steps is done on the step that reaches it.
  call(kPanelOpen, {4, 10, 10, 64, 64, 1, 1, 0});
  // 64 is two steps of 32, so done reads 0 after the first call and 1 after the second, with no
  // extra call to notice that the target was met.
  for (const u32 done : {0u, 1u}) {
    call(kGrowOpening);
    EXPECT_EQ(byte(grow(4) + mp::kDone), done);
  }
  EXPECT_EQ(half(grow(4) + mp::kCurWidth), 64u);
  EXPECT_EQ(half(grow(4) + mp::kCurHeight), 64u);
}

TEST_F(Layouts, AGrowingPanelKeepsNoTabWhileOneOpenedAtOnceHasIt) {
  call(kPanelOpen, {2, 40, 40, 100, 60, 1, 1, 1});
  // A width of 100 takes four steps (32, 64, 96, 100), so the tab byte is read from a fully grown
  // panel and not from one that might still gain its tab.
  for (u32 i = 0; i < 4; ++i) call(kGrowOpening);
  EXPECT_EQ(byte(panel(2) + mp::kHasTab), 0u);
  call(kPanelOpen, {3, 40, 40, 100, 60, 0, 1, 1});
  EXPECT_EQ(byte(panel(3) + mp::kHasTab), 1u);
  // The tab: top (x, y, 8, 8), bottom (x, y + height, 8, -8), middle (x, y + 8, 8, height - 8).
  const u32 tab = panel(3) + mp::kTabVerts;
  // The tab's vertex rectangles are 32 bytes each, in the order middle, top, bottom. The panel
  // spans y 40 to 100, so the middle piece runs from 48 to 100 and the bottom one from 100 back up
  // to 92.
  EXPECT_EQ(vx(tab + 32, 0), 40);
  EXPECT_EQ(vy(tab + 32, 3), 48);
  EXPECT_EQ(vy(tab + 64, 0), 100);
  EXPECT_EQ(vy(tab + 64, 3), 92) << "the bottom piece turned upside down";
  EXPECT_EQ(vy(tab, 0), 48);
  EXPECT_EQ(vy(tab, 3), 100);
}

TEST_F(Layouts, ALayoutWritesTheFrameIntoCopyBufferIndexAndRecordsIt) {
  set_buffer_index(1);
  call(kPanelOpen, {2, 12, 42, 196, 116, 0, 0, 0});
  const u32 p = panel(2);
  EXPECT_EQ(byte(p + mp::kBuffer), 1u);
  EXPECT_EQ(sword(p + mp::kDepth), 4);
  EXPECT_EQ(sword(p + mp::kInView), 0);
  EXPECT_EQ(sword(p + mp::kPrimCursor), 4) << "four one-part corners";
  for (u32 k = 0; k < 12; ++k) {
    // Only the corners are checked for an untouched copy 0. The edge quads, 4 to 11, are prepared
    // in both copies when the panel is made, so their copy 0 is not zero.
    if (k < 4) {
      EXPECT_EQ(word(p + 80 * k), 0u) << "copy 0 of corner " << k << " untouched";
    }
    EXPECT_EQ(code(p + 80 * k + 40) & 0xFC, 0x2Cu) << "copy 1 of quad " << k;
    EXPECT_EQ(code(p + 80 * k + 40) & 3, 2u) << "semi-transparent, shaded";
    EXPECT_EQ(colour(p + 80 * k + 40), 0x808080u);
  }
  // Corners centred on the rectangle's corners, 16 x 16.
  const u32 v = p + mp::kFrameVerts;
  // The first corner is drawn upside down: its top vertices lie at 42 + 8 = 50 and its bottom ones
  // at 42 - 8 = 34. The fourth is mirrored, starting at x 12 + 196 + 8 = 216 and running back to
  // 200.
  EXPECT_EQ(vx(v, 0), 4);
  EXPECT_EQ(vy(v, 0), 50);
  EXPECT_EQ(vy(v, 2), 34);
  EXPECT_EQ(vx(v + 96, 3), 12 + 196 + 8 - 16);
  // Edges: the top from x 20 in two halves of 90, the left from y 50 in two halves of 50.
  EXPECT_EQ(vx(v + 4 * 32, 0), 20);
  // An edge covers the side less 8 pixels at each end: 196 - 16 = 180 gives two quads of 90, and
  // 116 - 16 = 100 gives two of 50.
  EXPECT_EQ(vx(v + 5 * 32, 0), 110);
  EXPECT_EQ(vx(v + 5 * 32, 3), 200);
  EXPECT_EQ(vy(v + 8 * 32, 0), 50);
  EXPECT_EQ(vy(v + 9 * 32, 3), 150);
  // Their texture strips.
  const struct {
    // Each row names the first of two neighbouring quads: 4 top, 6 bottom, 8 left, 10 right. The
    // coordinates fall inside the strips make_sheet paints from v 128 down, so moving those strips
    // means changing these numbers too.
    u32 quad, u0, u3, v0, v3;
  } strips[] = {
      {4, 0, 7, 132, 148}, {6, 8, 15, 132, 148}, {8, 16, 32, 132, 139}, {10, 16, 32, 140, 147}};
  for (const auto& s : strips) {
    for (const u32 k : {s.quad, s.quad + 1}) {
      const u32 q = p + 80 * k + 40;
      EXPECT_EQ(u_of(q, 0), s.u0) << "quad " << k;
      EXPECT_EQ(u_of(q, 3), s.u3) << "quad " << k;
      EXPECT_EQ(v_of(q, 0), s.v0) << "quad " << k;
      EXPECT_EQ(v_of(q, 3), s.v3) << "quad " << k;
      EXPECT_EQ(tpage(q) & 0x1F, kPageX / 64) << "the edge's page from the sheet entries";
    }
  }
  EXPECT_EQ(flag(fb::kPanelShown + 2), 1u);
}

TEST_F(Layouts, DimmingChangesOnlyTheRecordedCopyAndNeverTheFill) {
  call(kPanelOpen, {2, 40, 40, 100, 60, 0, 1, 1});
  set_buffer_index(1);
  // The panel was opened before the index changed, so this second layout is what moves the
  // recorded copy to 1. Dimming follows the copy recorded in the panel.
  call(kPanelLayout, {2, 40, 40, 100, 60, 1, 4, 1});  // copy 1 recorded
  const u32 p = panel(2);
  // A fill copy is a 36-byte Gouraud quad, so this is the first colour word of copy 1, the copy
  // that dimming would reach if it touched the fill.
  const u32 fill = word(p + mp::kFill + 36 + 4);
  call(kSetDimmed, {2, 1});
  // Quads 12 to 14 are the tab's three pairs, which start at 960 = 12 * 80, so the tab dims along
  // with the frame.
  for (u32 k = 0; k < 15; ++k) {
    EXPECT_EQ(colour(p + 80 * k + 40), 0x212121u) << "quad " << k;
    if (k < 12) {
      EXPECT_EQ(colour(p + 80 * k), 0x808080u) << "copy 0 of quad " << k;
    }
  }
  EXPECT_EQ(word(p + mp::kFill + 36 + 4), fill);
  // Undimming writes the neutral 0x808080 to the frame and the tab.
  call(kSetDimmed, {2, 0});
  for (u32 k = 0; k < 15; ++k) EXPECT_EQ(colour(p + 80 * k + 40), 0x808080u) << "quad " << k;
}

TEST_F(Layouts, ClosingAPanelClearsItsBytesAndFreesItsBlocks) {
  call(kPanelOpen, {4, 40, 40, 100, 60, 1, 1, 0});
  call(kGrowOpening);
  const u32 p = panel(4), g = grow(4);
  call(kPanelClose, {4});
  EXPECT_EQ(flag(fb::kPanelShown + 4), 0u);
  EXPECT_EQ(flag(fb::kPanelGrowing + 4), 0u);
  // A closed slot still holds addresses of freed blocks. Whether a slot is in use has to be read
  // from its flag bytes, as its pointers don't become null.
  EXPECT_EQ(panel(4), p) << "the pointers keep their old values";
  EXPECT_EQ(grow(4), g);
  // Asking for a panel's size again and getting the same address back shows that the close really
  // returned the block to the heap.
  EXPECT_EQ(call(kHeapAlloc, {1824}), p) << "the block is free again";
}

TEST_F(Layouts, ANewPanelsFillIsGreySemiTransparentAndItsEdgesRaw) {
  // Opened growing and not yet stepped, so no layout has run and the values below are those the
  // panel is created with.
  call(kPanelOpen, {5, 0, 0, 64, 64, 1, 1, 0});
  const u32 p = panel(5);
  for (u32 b = 0; b < 2; ++b) {
    const u32 fill = p + mp::kFill + 36 * b;
    EXPECT_EQ(byte(fill + 7), 0x3Au) << "Gouraud quad, semi-transparent";
    // In a Gouraud quad every vertex has its own colour word followed by its position, hence the
    // stride of 8.
    for (u32 c = 0; c < 4; ++c) EXPECT_EQ(word(fill + 4 + 8 * c) & 0xFFFFFF, 0x686868u);
    // 0xE1 is the GPU's draw mode command. It selects the texture page and the blending mode for
    // an untextured fill, which has no page word of its own.
    EXPECT_EQ(word(p + mp::kFillMode + 12 * b + 4) >> 24, 0xE1u);
    EXPECT_EQ(word(p + mp::kFillMode + 12 * b + 4) & 0x1F, kPageX / 64);
  }
  // The edges begin as raw texture, for which the GPU ignores the colour. A layout then turns
  // shading on and sets 0x808080, and without shading the dimming colours would not show.
  for (u32 k = 4; k < 12; ++k) {
    for (u32 b = 0; b < 2; ++b) {
      const u32 q = p + 80 * k + 40 * b;
      EXPECT_EQ(code(q), 0x2Du) << "raw texture, quad " << k;
      EXPECT_EQ(colour(q), 0xFFFFFFu);
      EXPECT_EQ(half(q + 14), clut(kSheetClutX, kPaletteY));
    }
  }
}

// ---- Quads ----

TEST_F(Layouts, APlacedQuadIsOneTextLineHighAndItsTextureWraps) {
  const u32 q = zeroed(40);
  call(kQuadInit, {q});
  EXPECT_EQ(code(q), 0x2Cu);
  EXPECT_EQ(colour(q), 0x808080u);
  // The line height is 13 on the screen and in the texture: y runs from 20 to 33 and v from 5 to
  // 18. Coordinates are bytes, so u 200 + 80 keeps only 280 - 256 = 24.
  call(kQuadPlace, {q, 10, 20, 200, 5, 80});
  EXPECT_EQ(x_of(q, 0), 10);
  EXPECT_EQ(x_of(q, 3), 90);
  EXPECT_EQ(y_of(q, 3), 33);
  EXPECT_EQ(u_of(q, 0), 200u);
  EXPECT_EQ(u_of(q, 1), 24u) << "280 wraps to 24";
  EXPECT_EQ(v_of(q, 2), 18u);
}

TEST_F(Layouts, BlendingModesFollowTheirTable) {
  // Mode 0 is opaque, modes 1 and 3 blend at the dark 0x212121 and mode 2 blends at neutral grey.
  // Mode 7 has no colour of its own: it still blends, but the quad keeps the 0x454545 it had.
  const struct {
    s32 mode;
    u32 semi, tpage_bit, colour;
  } cases[] = {{0, 0, 1, 0x808080},
               {1, 1, 1, 0x212121},
               {2, 1, 1, 0x808080},
               {3, 1, 1, 0x212121},
               {7, 1, 1, 0x454545}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
    const u32 q = zeroed(40);
    call(kQuadInit, {q});
    // Both bits start set so that clearing them shows: mode 0 must remove the blending bit, and
    // each mode must remove the raw bit, or its colour would have no effect.
    set_byte(q + 7, byte(q + 7) | 3);  // semi-transparent, raw
    set_half(q + 22, 0x0025);          // the page bit already set
    set(q + 4, (word(q + 4) & 0xFF000000) | 0x454545);
    call(kQuadSetBlending, {q, u(c.mode)});
    EXPECT_EQ(code(q) & 1, 0u) << "shading on";
    EXPECT_EQ((code(q) >> 1) & 1, c.semi);
    EXPECT_EQ(tpage(q), 0x25u) << "the page word as it was";
    EXPECT_EQ(colour(q), c.colour);
  }
}

TEST_F(Layouts, TintingChangesOneCopyOfEachPair) {
  // Three pairs of two 40-byte copies. Every quad starts neutral with its raw bit set, so both a
  // changed colour and a cleared bit reveal which copy was tinted.
  const u32 pairs = zeroed(240);
  for (u32 k = 0; k < 6; ++k) {
    call(kQuadInit, {pairs + 40 * k});
    set_byte(pairs + 40 * k + 7, byte(pairs + 40 * k + 7) | 1);
  }
  call(kTintQuads, {pairs, 0, 0, 0});
  EXPECT_EQ(colour(pairs), 0x808080u) << "a count of 0 changes nothing";
  // Colour words hold blue, green, red from the high byte down, so 0x404080 is reddish, 0x804040
  // bluish and 0x004000 dark green. Tints above 3 behave as 3, which 200 shows.
  const struct {
    u32 tint, colour;
  } cases[] = {{0, 0x404080}, {1, 0x804040}, {2, 0x404040}, {3, 0x004000}, {200, 0x004000}};
  for (const auto& c : cases) {
    // The same quads are tinted again for each case, so a tint replaces the colour and does not
    // mix with the one before.
    call(kTintQuads, {pairs, c.tint, 3, 1});
    for (u32 k = 0; k < 3; ++k) {
      EXPECT_EQ(colour(pairs + 80 * k + 40), c.colour) << "tint " << c.tint;
      EXPECT_EQ(code(pairs + 80 * k + 40) & 1, 0u);
      EXPECT_EQ(colour(pairs + 80 * k), 0x808080u) << "copy 0 keeps its colour";
      EXPECT_EQ(code(pairs + 80 * k) & 1, 1u) << "and its shading bit";
    }
  }
}

// ---- Labels ----

TEST_F(Layouts, EightLabelsAtRowBaseFourFillFourImagesOnTwoPlanes) {
  // The id list sits at +0x300 of the argument block, clear of the ten argument words and of the
  // rectangle that upload() builds at +0x200.
  const u32 ids = kArguments + 0x300;
  // Text entry n is the byte n, so each label gets its own width: id 1 renders 16 + 4 = 20 pixels
  // and id 8 renders 48.
  for (u32 k = 0; k < 8; ++k) set_byte(ids + k, static_cast<u8>(k + 1));
  set(kRenders, 0);
  call(kLabelRenderTable, {8, state + ms::kListLabels, ids});
  // Two labels share an image, one on each bit plane. Columns are 32 video memory units apart,
  // which is 128 four-bit texels, and rows 13 lines apart. Label 5 is in pair 2, so it lies at
  // (320, 26) on plane 1.
  const s32 rects[4][2] = {{320, 13}, {352, 13}, {320, 26}, {352, 26}};
  for (u32 k = 0; k < 8; ++k) {
    SCOPED_TRACE(::testing::Message() << "label " << k);
    const u32 l = label(ms::kListLabels, k);
    EXPECT_EQ(shalf(l + 112), rects[k / 2][0]);
    EXPECT_EQ(shalf(l + 114), rects[k / 2][1]);
    EXPECT_EQ(shalf(l + 116), 28);
    EXPECT_EQ(shalf(l + 118), 13);
    EXPECT_EQ(byte(l + 124), k % 2) << "plane";
    EXPECT_EQ(byte(l + 126), rendered_width(k + 1));
    EXPECT_EQ(u_of(l, 0), k / 2 % 2 * 128);
    EXPECT_EQ(v_of(l, 0), u32(rects[k / 2][1]));
    // The right edge uses the rendered width, not the image's 112 texels: label 3 starts at u 128
    // and ends at 128 + 32 = 160.
    EXPECT_EQ(u_of(l + 40, 1), k / 2 % 2 * 128 + rendered_width(k + 1));
    EXPECT_EQ(half(l + 14), clut(k % 2 ? kPlane1ClutX : kPlane0ClutX, kPaletteY));
    EXPECT_EQ(byte(l + 127), 0u);
    // Each render: width 24 into the work buffer, on its plane.
    const u32 r = kRenders + 4 + 16 * k;
    EXPECT_EQ(word(r), kTextTable + k + 1);
    // All the renders go through one work buffer, so a finished pair has to reach video memory
    // before the next pair is drawn into it.
    EXPECT_EQ(word(r + 4), word(state + ms::kLabelWork));
    EXPECT_EQ(word(r + 8), 24u);
    EXPECT_EQ(word(r + 12), k % 2);
  }
  EXPECT_EQ(word(kRenders), 8u);
  // In video memory: label 2 (entry 3, plane 0) and 3 (entry 4, plane 1) share the image at
  // (352, 13), each plane holding its own letters over the image's 112 pixels.
  EXPECT_EQ(image_unlike(352, 13, 112, 0, "3"), 0u) << "label 2 on plane 0";
  EXPECT_EQ(image_unlike(352, 13, 112, 1, "4"), 0u) << "label 3 on plane 1";
  EXPECT_EQ(image_unlike(320, 26, 112, 0, "5"), 0u) << "label 4 on plane 0";
}

TEST_F(Layouts, AnOddCountRendersTheSecondLabelOfTheLastPair) {
  const u32 ids = kArguments + 0x300;
  // Four ids are given although the count is 3. Labels render in whole pairs, so an odd count
  // reads one id past its end and the list must hold it.
  for (u32 k = 0; k < 4; ++k) set_byte(ids + k, static_cast<u8>(k));
  set(kRenders, 0);
  call(kLabelRenderPairs, {state + ms::kListLabels, ids, 4, 3});
  EXPECT_EQ(word(kRenders), 4u);
  EXPECT_EQ(byte(label(ms::kListLabels, 3) + 126), rendered_width(3));
  set(kRenders, 0);
  call(kLabelRenderPairs, {state + ms::kListLabels, ids, 4, 0});
  EXPECT_EQ(word(kRenders), 0u);
}

TEST_F(Layouts, TheSecondImageAreaGivesFaintOrOpaqueQuadsOnTheChosenPlane) {
  const u32 l = label(ms::kRowLabels, 0);
  // No text is rendered in this test, so the width that sets the quad's right edge is put in by
  // hand: 96 + 40 = 136.
  set_byte(l + 126, 40);
  // In the mode, bit 0x80 asks for an opaque quad and the low bits choose the plane, 1 for plane 0
  // and 2 for plane 1. The later call with mode 2 therefore gives a faint quad on plane 1.
  call(kLabelInitQuads, {l, 3, 26, 0x81});
  for (const u32 q : {l, l + 40}) {
    EXPECT_EQ(code(q) & 2, 0u) << "opaque";
    EXPECT_EQ(colour(q), 0x808080u);
    EXPECT_EQ(tpage(q), 0x06u) << "the page at (384, 128)";
    EXPECT_EQ(u_of(q, 0), 96u);
    EXPECT_EQ(v_of(q, 0), 26u + 13);
    EXPECT_EQ(u_of(q, 3), 136u);
    EXPECT_EQ(half(q + 14), clut(kPlane0ClutX, kPaletteY));
  }
  EXPECT_EQ(byte(l + 124), 0u);
  call(kLabelInitQuads, {l, 0, 0, 2});
  EXPECT_EQ(code(l) & 2, 2u) << "faint: semi-transparent";
  EXPECT_EQ(colour(l), 0x202020u);
  EXPECT_EQ(tpage(l), 0x26u) << "adding";
  EXPECT_EQ(byte(l + 124), 1u);
  EXPECT_EQ(half(l + 14), clut(kPlane1ClutX, kPaletteY));
}

TEST_F(Layouts, LabelModesPlaceFromTheirTables) {
  // Every table gets values of its own, so a wrong table or entry shows in the result. The 0xABCD
  // in the upper half of each x checks that only the low halfword is used.
  for (u32 k = 0; k < 11; ++k) {
    set(kHighlightX + 4 * k, 0xABCD0000 | (40 + 10 * k));
    set(kHighlightY + 4 * k, 60 + 16 * k);
  }
  for (u32 k = 0; k < 8; ++k) set(kMode1X + 4 * k, 100 + k);
  set_half(kMode1Y, 70);
  for (u32 k = 0; k < 16; ++k) set(kMode2X + 4 * k, 200 + k);
  set(kMode2Y, 80), set(kMode2Y + 4, 96);
  for (u32 k = 0; k < 6; ++k) set(kMode3Y + 4 * k, 30 + 13 * k);
  set(kMode6X, 7), set(kMode6X + 4, 8);
  for (u32 k = 0; k < 6; ++k) set(kMode6Y + 4 * k, 300 + k);
  const u32 offsets = kArguments + 0x300;
  for (u32 k = 0; k < 8; ++k) set(offsets + 4 * k, 2 * k);
  const u32 labels = state + ms::kListLabels, shown = flags + fb::kListLabels;
  for (u32 k = 0; k < 8; ++k) set_byte(labels + 128 * k + 126, static_cast<u8>(20 + k));
  set_buffer_index(1);

  // All the labels start shown, because mode 0 must hide the rest of the group when it shows its
  // one label.
  for (u32 k = 0; k < 8; ++k) set_byte(shown + k, 1);
  call(kLabelPlace, {8, labels, offsets, shown, 3, 1, 0});
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(byte(shown + k), k == 3 ? 1u : 0u) << "shown " << k;
  const u32 q3 = label(ms::kListLabels, 3) + 40;
  EXPECT_EQ(x_of(q3, 0), 6 + 80 + 22) << "offset + x of entry 4 + 22";
  // Entry 4, index 3 plus row 1, has y 60 + 16 * 4 = 124, and the label sits 34 above that, at 90.
  EXPECT_EQ(y_of(q3, 0), 124 - 34);
  EXPECT_EQ(x_of(q3, 3), 108 + 23);
  EXPECT_EQ(y_of(q3, 3), 90 + 13);
  EXPECT_EQ(byte(label(ms::kListLabels, 3) + 125), 1u);
  // Index + row of 7 to 10 reads the choice window's tables.
  call(kLabelPlace, {8, labels, offsets, shown, 5, 4, 0});
  // Index 5 plus row 4 is entry 9, which holds x 130 and y 204. With the offset of 10 the label
  // lands at 162, 170.
  EXPECT_EQ(x_of(label(ms::kListLabels, 5) + 40, 0), 10 + 130 + 22);
  EXPECT_EQ(y_of(label(ms::kListLabels, 5) + 40, 0), 60 + 16 * 9 - 34);

  // Mode 1 takes x by index and a single y. Mode 2 takes x by index and y by row, and mode 5 does
  // the same from eight entries further on: index 3 reads 200 + 11 = 211. Mode 3 has a fixed x of
  // 24 and y by row: 30 + 13 * 5 = 95.
  const struct {
    u32 mode, index, row;
    s32 x, y;
  } rects[] = {{1, 2, 0, 102, 70}, {2, 6, 1, 206, 96}, {3, 1, 5, 24, 95},
               {5, 3, 0, 211, 80}, {6, 1, 0, 8, 301},  {6, 4, 0, 302, 304}};
  for (const auto& c : rects) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " index " << c.index);
    set_byte(shown + c.index, 0);
    call(kLabelPlace, {8, labels, offsets, shown, c.index, c.row, c.mode});
    // These modes write the label's vertex rectangle, relative to the screen centre, while modes 0
    // and 4 write screen positions straight into the quad.
    const u32 v = label(ms::kListLabels, c.index) + 80;
    EXPECT_EQ(vx(v, 0), c.x);
    EXPECT_EQ(vy(v, 0), c.y);
    EXPECT_EQ(vx(v, 3), c.x + 20 + s32(c.index));
    EXPECT_EQ(vy(v, 3), c.y + 13);
    EXPECT_EQ(byte(shown + c.index), 1u);
  }
  // Mode 4: the first label's width at (76, 18), whatever the index.
  call(kLabelPlace, {8, labels, offsets, shown, 6, 0, 4});
  const u32 q6 = label(ms::kListLabels, 6) + 40;
  EXPECT_EQ(x_of(q6, 0), 76);
  EXPECT_EQ(y_of(q6, 0), 18);
  // The right edge is 76 + 20, the width of label 0. Label 6's own width of 26 would give 102.
  EXPECT_EQ(x_of(q6, 3), 96);
  // Another mode only marks the label shown.
  const u32 before = word(label(ms::kListLabels, 7) + 80);
  set_byte(shown + 7, 0);
  call(kLabelPlace, {8, labels, offsets, shown, 7, 0, 9});
  EXPECT_EQ(word(label(ms::kListLabels, 7) + 80), before);
  EXPECT_EQ(byte(shown + 7), 1u);
}

TEST_F(Layouts, HidingRowLabelsAndGroupsClearsOnlyTheirBytes) {
  for (u32 k = 0; k < 10; ++k) set_flag(fb::kRowLabels + k, 1);
  call(kRowLabelsHide);
  // The row labels own six bytes. The byte after them belongs to another group, and clearing it
  // would hide something else.
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(flag(fb::kRowLabels + k), 0u);
  EXPECT_EQ(flag(fb::kRowLabels + 6), 1u);
  call(kLabelClearShown, {0, flags + fb::kRowLabels + 6});
  EXPECT_EQ(flag(fb::kRowLabels + 6), 1u) << "a count of 0 clears nothing";
  call(kLabelClearShown, {2, flags + fb::kRowLabels + 6});
  EXPECT_EQ(flag(fb::kRowLabels + 7), 0u);
  EXPECT_EQ(flag(fb::kRowLabels + 8), 1u);
}

// ---- Highlight, list cursors, markers, scroll bar ----

TEST_F(Layouts, HighlightRowEightTakesEntryOneOfTheChoiceTables) {
  for (u32 k = 0; k < 11; ++k)
    set(kHighlightX + 4 * k, 20 + 10 * k), set(kHighlightY + 4 * k, 5 * k);
  set_buffer_index(1);
  call(kHighlightPlace, {8});
  const u32 h = word(state + ms::kHighlight);
  // Entry 8 of the run filled above holds x 100 and y 40. The choice tables follow seven highlight
  // entries, which makes it their entry 1. The pointer cell is 16 wide, hence the right edge at
  // 116.
  EXPECT_EQ(x_of(h + 40, 0), 100);
  EXPECT_EQ(y_of(h + 40, 0), 40);
  EXPECT_EQ(x_of(h + 40, 3), 116);
  EXPECT_EQ(byte(h + 344), 1u);
  EXPECT_EQ(byte(h + 345), 1u);
  EXPECT_EQ(flag(fb::kHighlightShown), 1u);
  EXPECT_EQ(word(h + 8), 0u) << "copy 0 untouched";
}

TEST_F(Layouts, AFreshCursorShowsFrameFourFiveTimesThenThree) {
  call(kListCursorAlloc, {0});
  const u32 c = word(state + ms::kListCursors);
  EXPECT_EQ(sword(c + 112), 4);
  // Each placement also advances the animation: frame 4 lasts five calls, frame 3 six, then frame
  // 2 begins. Placing a cursor twice in one frame would run it at double speed.
  const s32 frames[12] = {4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 2};
  for (const s32 f : frames) {
    call(kListCursorPlace, {3, 0, 3, 0});
    EXPECT_EQ(sword(c + 112), f);
    // Cell 347 + frame is 8 + 2 frame wide at offset (-2, 1): the cursor at (160 - 2, 59 + 1).
    EXPECT_EQ(vx(c + 80, 0), 158);
    EXPECT_EQ(vy(c + 80, 0), 60);
    EXPECT_EQ(vx(c + 80, 3) - vx(c + 80, 0), 8 + 2 * f);
  }
  EXPECT_EQ(flag(fb::kListCursorShown), 1u);
}

TEST_F(Layouts, AScrolledListShowsSixteenEntriesFromTwiceTheTop) {
  call(kListCursorAlloc, {1});
  const u32 c = word(state + ms::kListCursors + 4);
  // Top 3 counts rows of two, so the window starts at entry 6 and its eight rows end at entry 21.
  // Entry 9 is in the right column of the second row: x 136 + 24 - 2 = 158, y 16 + 17 + 1 = 34.
  for (u32 entry = 6; entry <= 21; ++entry) {
    call(kListCursorPlace, {entry, 3, 1, 1});
    EXPECT_EQ(flag(fb::kListCursorShown + 1), 1u) << entry;
    EXPECT_EQ(vx(c + 80, 0), s32(136 * (entry % 2) + 24 - 2)) << entry;
    EXPECT_EQ(vy(c + 80, 0), s32(16 * ((entry - 6) / 2) + 17 + 1)) << entry;
  }
  const u32 verts = word(c + 80);
  // Entry 22 is the first below the window. The cursor is hidden by its flag alone, so its old
  // position stays in the record.
  call(kListCursorPlace, {22, 3, 1, 1});
  EXPECT_EQ(flag(fb::kListCursorShown + 1), 0u);
  EXPECT_EQ(word(c + 80), verts) << "its vertices stay where they were";
  // The positions exclude the cell's own offset of (-2, 1), which the checks add. Layout 7 gives
  // no position, so the cursor falls back to (0, 0).
  const struct {
    u32 layout, entry;
    s32 x, y;
  } cases[] = {{0, 3, 164, 33}, {2, 4, 24, 52}, {3, 2, 160, 46}, {7, 5, 0, 0}};
  for (const auto& k : cases) {
    call(kListCursorPlace, {k.entry, 0, k.layout, 1});
    EXPECT_EQ(vx(c + 80, 0), k.x - 2) << "layout " << k.layout;
    EXPECT_EQ(vy(c + 80, 0), k.y + 1) << "layout " << k.layout;
  }
}

TEST_F(Layouts, FreeingACursorHidesItAndKeepsItsPointer) {
  call(kListCursorAlloc, {0});
  call(kListCursorPlace, {0, 0, 0, 0});
  const u32 c = word(state + ms::kListCursors);
  call(kListCursorFree, {0});
  EXPECT_EQ(flag(fb::kListCursorShown), 0u);
  EXPECT_EQ(word(state + ms::kListCursors), c);
  EXPECT_EQ(call(kHeapAlloc, {120}), c);
}

TEST_F(Layouts, MarkersLaidOutHiddenShowOnTheNextLayout) {
  for (u32 k = 0; k < 4; ++k) set(kMarkerX + 4 * k, 40 * k), set(kMarkerY + 4 * k, 100 + k);
  const u32 m = word(state + ms::kMarkers);
  // A marked byte between the two groups of four, to catch a layout that clears more than it owns.
  set_byte(m + 324, 7);
  set_flag(fb::kMarkersShown, 1);
  set_buffer_index(1);
  call(kMarkersLayout, {2});
  EXPECT_EQ(flag(fb::kMarkersShown), 0u);
  for (u32 k = 0; k < 4; ++k) {
    // The pointer cell is 16 pixels wide and a marker 8, so the layout halves the cell's size but
    // not its position.
    EXPECT_EQ(x_of(m + 80 * k + 40, 0), s32(40 * k));
    EXPECT_EQ(x_of(m + 80 * k + 40, 3), s32(40 * k + 8)) << "half size";
    EXPECT_EQ(byte(m + 328 + k), 1u);
    EXPECT_EQ(byte(m + 320 + k), 0u) << "the markers' own bytes are the screens'";
  }
  call(kMarkersLayout, {0});
  EXPECT_EQ(flag(fb::kMarkersShown), 1u);
  EXPECT_EQ(byte(m + 324), 7u) << "bytes 324 to 327 are left alone";
  call(kMarkersHide);
  EXPECT_EQ(flag(fb::kMarkersShown), 0u);
  set_buffer_index(0);
  // Mode 3 leaves out marker 0: its part count goes from 1 back to 0, while marker 1 is still laid
  // out.
  call(kMarkersLayout, {3});
  EXPECT_EQ(x_of(m, 0), 0);
  EXPECT_EQ(byte(m + 328), 0u);
  EXPECT_EQ(byte(m + 329), 1u);
  EXPECT_EQ(flag(fb::kMarkersShown), 0u);
}

TEST_F(Layouts, TheScrollBarKeepsOneBlockWhileShownAndHidingFreesIt) {
  call(kScrollBarShow, {300, 40, 120});
  const u32 bar = word(state + ms::kScrollBar);
  EXPECT_EQ(flag(fb::kScrollBarShown), 1u);
  EXPECT_EQ(vx(bar + 80, 0), 300);
  EXPECT_EQ(vy(bar + 80, 3), 160);
  EXPECT_EQ(vx(bar + 80, 3), 308);
  // A second show only moves and resizes the bar. Allocating again would lose the first block, as
  // the state holds a single pointer.
  call(kScrollBarShow, {290, 50, 60});
  EXPECT_EQ(word(state + ms::kScrollBar), bar);
  EXPECT_EQ(vy(bar + 80, 3), 110);
  call(kScrollBarHide);
  EXPECT_EQ(flag(fb::kScrollBarShown), 0u);
  EXPECT_EQ(word(state + ms::kScrollBar), bar);
  EXPECT_EQ(call(kHeapAlloc, {116}), bar);
}

// ---- Cells of the sheet, which is disc data ----

// A cell whose parts do not fit its widget's pairs, or one past the sheet's table, is left out:
// nothing of the widget's pairs is written, so no part runs into the next widget's.
TEST_F(Layouts, ACellThatDoesNotFitItsPairsOrTheSheetIsLeftOut) {
  constexpr u32 kCellCornerTopLeft = 253, kCellTabEnd = 261, kCellTabMiddle = 262;
  constexpr u32 kCellScrollBar = 263, kCellPointer = 264;
  // Overwrites the part count at the start of a cell, found through the sheet's offset table: cell
  // 264 has its offset at 4 + 2 * 264 = 532.
  const auto parts = [&](u32 cell, u16 n) { set_half(kSheet + half(kSheet + 4 + 2 * cell), n); };
  struct Case {
    const char* name;
    std::vector<u32> cells;
    u16 parts;
    // The table carries no count. Its end is taken from where the first cell begins, so 360
    // entries put cell 0 at 4 + 720 = 724, and lowering that offset to 532 makes cell 264 the
    // first one outside.
    u32 table_end;                 // cells in the sheet's table; 360 as made
    std::function<u32()> prepare;  // the widget's block
    std::function<void()> run;
    u32 pair_bytes;  // the block's quad pairs
  };
  const Case cases[] = {
      {"highlight",
       {kCellPointer},
       2,
       360,
       [&] { return word(state + ms::kHighlight); },
       [&] { call(kHighlightPlace, {0}); },
       80},
      {"highlight past the table",
       {kCellPointer},
       1,
       kCellPointer,
       [&] { return word(state + ms::kHighlight); },
       [&] { call(kHighlightPlace, {0}); },
       80},
      {"markers",
       {kCellPointer},
       2,
       360,
       [&] { return word(state + ms::kMarkers); },
       [&] { call(kMarkersLayout, {0}); },
       320},
      {"list cursor",
       {347, 348, 349, 350, 351},
       2,
       360,
       [&] {
         call(kListCursorAlloc, {0});
         return word(state + ms::kListCursors);
       },
       [&] {
         call(kListCursorPlace, {3, 0, 3, 0});
       },
       80},
      {"scroll bar",
       {kCellScrollBar},
       2,
       360,
       [&] {
         set(state + ms::kScrollBar, zeroed(116));
         // With the flag set and a block in place, showing the bar reuses that block, so the bytes
         // compared afterwards are the ones the entry works on.
         set_flag(fb::kScrollBarShown, 1);
         return word(state + ms::kScrollBar);
       },
       [&] {
         call(kScrollBarShow, {300, 40, 120});
       },
       80},
      {"side tab",
       {kCellTabEnd, kCellTabMiddle},
       2,
       360,
       [&] { return panel(0) + 960; },
       [&] {
         call(kPanelOpen, {0, 40, 40, 100, 80, 0, 1, 1});
       },
       240},
      {"corner past the frame",
       {kCellCornerTopLeft},
       13,
       360,
       [&] { return panel(0) + 960; },
       [&] {
         // The frame has 12 pairs, and a corner of 13 parts would spill into the tab's pairs at
         // 960. The panel has no tab, so any change there comes from the corner.
         call(kPanelOpen, {0, 40, 40, 100, 80, 0, 1, 0});
       },
       240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs the set-up again for every case, which restores the part counts and table end that the
    // previous case altered and empties the heap.
    SetUp();
    for (const u32 cell : c.cells) parts(cell, c.parts);
    set_half(kSheet + 4, static_cast<u16>(4 + 2 * c.table_end));
    const u32 block = c.prepare();
    // Taken after prepare, which may allocate the block, and before run, so the comparison covers
    // the tested entry alone.
    const std::vector<u8> before(memory + block, memory + block + c.pair_bytes);
    c.run();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), memory + block));
  }
}

// A panel's size from a screen program (disc data) is kept within the 320 x 224 screen.
TEST_F(Layouts, APanelOpensWithinTheScreen) {
  // A negative size becomes 0 and one too large the screen's own. 0x7FFFFFFF checks that the limit
  // is applied before the size is added to anything that could overflow.
  const struct {
    s32 width, height, shown_width, shown_height;
  } cases[] = {{188, 64, 188, 64},   {320, 224, 320, 224},      {-8, 40, 0, 40},
               {400, 300, 320, 224}, {0x7FFFFFFF, 50, 320, 50}, {96, -1, 96, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.width);
    call(kPanelOpen, {0, 0, 0, u(k.width), u(k.height), 0, 1, 0});
    const u32 fill = panel(0) + 1680;
    EXPECT_EQ(vx(fill, 1) - vx(fill, 0), k.shown_width);
    EXPECT_EQ(vy(fill, 2) - vy(fill, 0), k.shown_height);
    // The growing path stores its target at +4 and +6 of the grow record, and that has to be
    // limited too, or the steps would carry the panel past the screen.
    call(kPanelOpen, {0, 0, 0, u(k.width), u(k.height), 1, 1, 0});
    EXPECT_EQ(half(grow(0) + 4), u(k.shown_width));
    EXPECT_EQ(half(grow(0) + 6), u(k.shown_height));
  }
}

// ---- Movers ----

TEST_F(Layouts, MoversStepEightPixelsACallAlongTheirMajorAxis) {
  // Movers are 36-byte records at the start of the state, so the three of them end at 108, where
  // the draw buffers begin.
  const u32 mover = state + 36 * 2;
  // A position is the whole start pixel plus the travel so far in 1/256 pixel. The division rounds
  // toward zero, which matters when moving left or up: -1632 / 256 is -6, where a shift would give
  // -7.
  auto position = [&](u32 axis) {
    return sword(mover + 8 * axis) + sword(mover + 24 + 4 * axis) / 256;
  };
  call(kMoverStart, {256, 134, 96, 6, 2});
  EXPECT_EQ(sword(mover + 16), 256);
  // The longer axis steps 256 and the other in proportion: 128 * 256 / 160 = 204 after truncation.
  // Eight steps a call move x by 8 pixels and y by 1632 / 256, a little over 6.
  EXPECT_EQ(sword(mover + 20), 204);
  EXPECT_EQ(byte(mover + 32), 1u);
  EXPECT_EQ(byte(mover + 33), 1u);
  call(kMoverStep, {2});
  EXPECT_EQ(position(0), 248);
  EXPECT_EQ(position(1), 128);
  for (u32 n = 2; n <= 20; ++n) call(kMoverStep, {2});
  EXPECT_EQ(byte(mover + 35), 0u) << "x 96 is not beyond 96";
  call(kMoverStep, {2});
  EXPECT_EQ(byte(mover + 35), 1u);
  EXPECT_EQ(position(0), 88);

  // A mover is not pulled back to its end: from y 0 to 20 it takes three calls and rests at 24.
  // With start and end equal, the minor step is -1, the console's quotient for 0 / 0, and -8 / 256
  // truncates to 0, so y stays at 50.
  const struct {
    s32 sx, sy, ex, ey, step_x, step_y;
    u32 y_decreasing, calls;
    s32 x, y;
    u32 done;
  } cases[] = {{264, 62, 104, 62, 256, 0, 0, 1, 256, 62, 0},
               {272, -10, 112, 118, 256, 204, 0, 1, 264, -4, 0},
               {50, 50, 50, 50, 256, -1, 0, 1, 58, 50, 1},
               {10, 0, 10, 20, 0, 256, 0, 3, 10, 24, 1},
               // One call's travel ending exactly at the end, one pixel short of it and one
               // pixel past it: only past it is done; right, left, down and up.
               {0, 0, 8, 0, 256, 0, 0, 1, 8, 0, 0},
               {0, 0, 9, 0, 256, 0, 0, 1, 8, 0, 0},
               {0, 0, 7, 0, 256, 0, 0, 1, 8, 0, 1},
               {100, 0, 92, 0, 256, 0, 0, 1, 92, 0, 0},
               {100, 0, 91, 0, 256, 0, 0, 1, 92, 0, 0},
               {100, 0, 93, 0, 256, 0, 0, 1, 92, 0, 1},
               {0, 0, 0, 8, 0, 256, 0, 1, 0, 8, 0},
               {0, 0, 0, 9, 0, 256, 0, 1, 0, 8, 0},
               {0, 0, 0, 7, 0, 256, 0, 1, 0, 8, 1},
               {0, 100, 0, 92, 0, 256, 1, 1, 0, 92, 0},
               {0, 100, 0, 91, 0, 256, 1, 1, 0, 92, 0},
               {0, 100, 0, 93, 0, 256, 1, 1, 0, 92, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "from " << c.sx << "," << c.sy << " to " << c.ex << "," << c.ey);
    call(kMoverStart, {u(c.sx), u(c.sy), u(c.ex), u(c.ey), 1});
    const u32 m = state + 36;
    EXPECT_EQ(sword(m + 16), c.step_x);
    EXPECT_EQ(sword(m + 20), c.step_y);
    EXPECT_EQ(byte(m + 33), c.y_decreasing);
    for (u32 n = 0; n < c.calls; ++n) call(kMoverStep, {1});
    EXPECT_EQ(sword(m) + sword(m + 24) / 256, c.x);
    EXPECT_EQ(sword(m + 8) + sword(m + 28) / 256, c.y);
    EXPECT_EQ(byte(m + 35), c.done);
  }
}

// ---- The other screens' shared set-up ----

TEST_F(Layouts, SplittingBlanksLeadingZerosButTheOnes) {
  // 255 marks a blank. Zeros after the first nonzero digit stay, as in 105, and 0 itself shows a
  // single 0. Nine places are kept, so the first takes whatever is left above them: 1500000000
  // gives 15 there.
  const struct {
    u32 value;
    u8 digits[9];
  } cases[] = {{0, {255, 255, 255, 255, 255, 255, 255, 255, 0}},
               {105, {255, 255, 255, 255, 255, 255, 1, 0, 5}},
               {100000000, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
               {123456789, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
               {1500000000, {15, 0, 0, 0, 0, 0, 0, 0, 0}}};
  for (const auto& c : cases) {
    call(kSplitDigits, {c.value});
    for (u32 i = 0; i < 9; ++i) {
      EXPECT_EQ(byte(state + ms::kDigits + i), c.digits[i]) << c.value << " digit " << i;
    }
  }
}

TEST_F(Layouts, VertexRectanglesAreRelativeToTheScreenCentreUnderBothNames) {
  const u32 v = kArguments + 0x300;
  for (const u32 entry : {u32(kSetRectVerts), u32(kShopSetRectVerts)}) {
    // Marks the padding halfword of each vertex with its own value, so a write of four halfwords
    // instead of three would show.
    for (u32 i = 0; i < 4; ++i) set_half(v + 8 * i + 6, static_cast<u16>(0x5A5A + i));
    call(entry, {v, 36, 50, 100, 13});
    // The centre is (160, 112): x 36 - 160 = -124 and -124 + 100 = -24, y 50 - 112 = -62 and -62 +
    // 13 = -49. The vertices run top left, top right, bottom left, bottom right.
    const s16 expected[4][3] = {{-124, -62, 0}, {-24, -62, 0}, {-124, -49, 0}, {-24, -49, 0}};
    for (u32 i = 0; i < 4; ++i) {
      for (u32 c = 0; c < 3; ++c) EXPECT_EQ(shalf(v + 8 * i + 2 * c), expected[i][c]);
      EXPECT_EQ(half(v + 8 * i + 6), 0x5A5A + i) << "the fourth halfword stays";
    }
    call(entry, {v, 160, 112, 0, 0});
    for (u32 i = 0; i < 12; ++i) EXPECT_EQ(half(v + 8 * (i / 3) + 2 * (i % 3)), 0u);
    call(entry, {v, 10, 10, u(-16), u(-16)});
    EXPECT_EQ(vx(v, 1), -6) << "a negative width mirrors";
    EXPECT_EQ(vy(v, 2), -6);
  }
}

TEST_F(Layouts, AllocatorsLeaveNewBlocksZeroAndFreeingKeepsThePointer) {
  const struct {
    u32 kind, field, size;
  } blocks[] = {{0, ms::kCardState, 20532},  {1, ms::kFlags, 108},
                {2, ms::kHighlight, 348},    {3, ms::kScreenImages, 4500},
                {4, ms::kSpriteLists, 5132}, {5, ms::kTableDirectory, 204}};
  for (const auto& b : blocks) {
    SCOPED_TRACE(::testing::Message() << "kind " << b.kind);
    // Dirty heap memory first, so zeroing shows.
    const u32 dirty = call(kHeapAlloc, {b.size});
    std::memset(memory + dirty, 0xA5, b.size);
    call(kHeapFree, {dirty});
    call(kAllocOrFree, {b.kind, 1});
    const u32 block = word(state + b.field);
    // The new block must be the dirtied one, or finding it all zero would prove nothing.
    EXPECT_EQ(block, dirty);
    EXPECT_TRUE(std::all_of(memory + block, memory + block + b.size, [](u8 x) { return x == 0; }));
    call(kAllocOrFree, {b.kind, 0});
    EXPECT_EQ(word(state + b.field), block);
  }
}

TEST_F(Layouts, TheLabelPaletteIsWhiteAtEntryOne) {
  call(kUploadLabelPalette);
  // Colour word 0 is transparent in a textured quad, so a texel of value 1 draws white and the
  // other fifteen values draw nothing.
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(pixel(i, 448), i == 1 ? 0x7FFF : 0) << i;
}

TEST_F(Layouts, TheSheetEntriesHoldTheEdgeCellsTextureWords) {
  // SetUp has already read the entries. Each is 24 bytes, six words, the first being the cell's
  // part count and the last four its palette position, page position.
  for (u32 e = 0; e < 4; ++e) {
    const u32 t = state + ms::kSheetEntries + 24 * e;
    EXPECT_EQ(word(t), 1u) << "one part";
    EXPECT_EQ(word(t + 8), kSheetClutX);
    EXPECT_EQ(word(t + 12), kPaletteY);
    EXPECT_EQ(word(t + 16), kPageX);
    EXPECT_EQ(word(t + 20), 0u);
  }
  set_buffer_index(1);
  call(kResetBufferIndex);
  EXPECT_EQ(buffer_index(), 0u);
}

TEST_F(Layouts, TheHighlightSetUpHidesItAndPreparesTheFadeAndModes) {
  // SetUp has run this entry once, so both flags are raised again to show that the call itself
  // clears them.
  set_flag(fb::kHighlightShown, 1);
  set_flag(fb::kHighlightSpriteShown, 1);
  call(kInitHighlightAndFade);
  EXPECT_EQ(flag(fb::kHighlightShown), 0u);
  EXPECT_EQ(flag(fb::kHighlightSpriteShown), 0u);
  const u32 h = word(state + ms::kHighlight);
  // The block holds its parts in double copies, one after another: the pointer's pair, the bars at
  // 80, the fades at 152, the outlines at 200 and two sets of mode words from 296. The fade's last
  // vertex is (320, 224), so it covers the whole screen.
  for (u32 b = 0; b < 2; ++b) {
    const u32 fade = h + 152 + 24 * b;
    EXPECT_EQ(byte(fade + 7), 0x2Au) << "flat quad, semi-transparent";
    EXPECT_EQ(word(fade + 4) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(shalf(fade + 20), 320);
    EXPECT_EQ(shalf(fade + 22), 224);
    EXPECT_EQ(byte(h + 80 + 36 * b + 7), 0x3Au) << "the bar";
    EXPECT_EQ(word(h + 80 + 36 * b + 4) & 0xFFFFFF, 0x008080u);
    EXPECT_EQ(word(h + 200 + 24 * b + 4), 0x48004000u) << "the outline";
    EXPECT_EQ(word(h + 296 + 12 * b + 4) & 0xFFF, 0x005u) << "page (320, 128)";
    EXPECT_EQ(word(h + 320 + 12 * b + 4) & 0xFFF, 0x046u) << "page (384, 0), subtracting";
  }
}

}  // namespace
}  // namespace menu_widgets_test

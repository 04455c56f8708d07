// The battle windows: growth out of the centre, placement for the buffer being built with both
// corner sets and the edge strips, the fixed attributes, reopening, closing and hiding.
#include <algorithm>

#include "battle_hud_fixture.h"
#include "qel_testkit/battle/overlay.h"

namespace battle_hud_test {
namespace battle_hud_windows_test {
namespace {

constexpr u32 kBlend = 0x40;  // blend rate bit 1 in a texture page
// The order matches kEdgeImages, so one index picks both an edge's quads and its image: top,
// bottom, left, right.
constexpr u32 kEdges[4] = {kTopEdge, kBottomEdge, kLeftEdge, kRightEdge};

// A quad's texel origin from its edge image: u = 2 x (x mod 64), v = y mod 256.
s32 image_u(u32 k) { return (2 * (kEdgeImages[k].x % 64)) & 255; }
s32 image_v(u32 k) { return kEdgeImages[k].y % 256; }

// Corners go top left, top right, bottom left, bottom right, the order in which the hardware takes
// a quad. Texels wrap to a byte as the packet stores them, so a u of -8 is expected as 248.
std::vector<Vertex> quad(s32 l, s32 t, s32 r, s32 b, s32 u0, s32 v0, s32 u1, s32 v1) {
  return {{l, t, u0 & 255, v0 & 255},
          {r, t, u1 & 255, v0 & 255},
          {l, b, u0 & 255, v1 & 255},
          {r, b, u1 & 255, v1 & 255}};
}

TEST_F(BattleHud, GrowthWidensAndHeightensAroundTheCentreAndEndsAtTheRectangle) {
  buffer(0);
  call(kOpen, {2, 22, 92, 290, 76, 1, 1});
  EXPECT_EQ(ui(kShown + 2), 0) << "nothing placed before the first step";
  EXPECT_EQ(ui(kGrowing + 2), 1);
  EXPECT_TRUE(logged({kTagWaitFrame, kTagDraw}).empty()) << "a growth opening waits no frame";
  // Odd steps build buffer 1 and even steps buffer 0, so step 10 leaves the finished rectangle in
  // buffer 0, where the check after the loop reads it.
  for (s32 step = 1; step <= 10; ++step) {
    const u32 b = static_cast<u32>(step) & 1;
    buffer(b);
    call(kGrow, {1});
    // Each side gains 32 a step until it meets its own limit: the height stops at 76 on step 3,
    // while the width goes on to 290.
    const s32 w = std::min(290, 32 * step), h = std::min(76, 32 * step);
    // The centre is (22 + 290 / 2, 92 + 76 / 2) = (167, 130). Step 1 gives 151, 114, 183, 146. The
    // far corner is the near one plus the size, so an odd size loses no pixel to the halving.
    EXPECT_EQ(background(2, b),
              (std::vector<s32>{167 - w / 2, 130 - h / 2, 167 - w / 2 + w, 130 - h / 2 + h}))
        << "step " << step;
    EXPECT_EQ(ui(kShown + 2), 1);
    EXPECT_EQ(byte(block(2) + kPlacedBuffer), b);
    // The slower side decides the end: nine steps reach only 288 of 290, so the flag must wait for
    // the tenth although the height was full long before.
    EXPECT_EQ(ui(kGrowDone + 2), step == 10 ? 1 : 0) << "step " << step;
  }
  EXPECT_EQ(background(2, 0), (std::vector<s32>{22, 92, 312, 168}));
  clear_log();
  call(kGrow, {1});
  EXPECT_TRUE(logged({kTagDraw}).empty()) << "a grown window is not placed again";
  EXPECT_EQ(ui(kGrowing + 2), 1) << "growing stays set";
}

TEST_F(BattleHud, ASmallRectangleGrowsInOneStep) {
  for (const auto& [w, h] : {std::pair{32, 32}, {20, 30}, {1, 32}}) {
    // Every size uses slot 0, so the fixture is set up afresh; otherwise the second opening would
    // be a reopening that keeps the first one's block.
    SetUp();
    call(kOpen, {0, 50, 60, static_cast<u32>(w), static_cast<u32>(h), 1, 0});
    call(kGrow, {1});
    EXPECT_EQ(ui(kGrowDone), 1) << w << " by " << h;
    EXPECT_EQ(background(0, 0), (std::vector<s32>{50, 60, 50 + w, 60 + h}));
  }
}

// Placement in buffer 1 with each corner set: the background, the corners built back to back
// and blended, the eight edge quads with their texels, and buffer 0's copies left alone.
TEST_F(BattleHud, PlacementWritesOnlyTheBufferBeingBuilt) {
  struct Case {
    u8 frame_mode;
    u32 cells[4];
    u32 blend_setting;
  };
  // Frame modes 1 and 2 share one set of corner cells and mode 0 has another. The blend setting
  // varies too, so its bit is checked both set and clear.
  for (const Case& c : {Case{1, {74, 76, 79, 81}, 1}, Case{2, {74, 76, 79, 81}, 0},
                        Case{0, {240, 242, 245, 247}, 1}}) {
    SetUp();
    memory[kFrameMode] = c.frame_mode;
    set(kWindowBlend, c.blend_setting);
    // The mode, blend setting and buffer must all be in place before the call, because an opening
    // without growth places the window at once.
    buffer(1);
    call(kOpen, {3, 40, 60, 100, 50, 0, 0});
    const u32 base = block(3);
    EXPECT_EQ(background(3, 1), (std::vector<s32>{40, 60, 140, 110}));
    EXPECT_EQ(background(3, 0), (std::vector<s32>{0, 0, 0, 0}));
    // Corner glyphs sit 8 pixels inside the far sides: 140 - 8 = 132 and 110 - 8 = 102.
    const s32 px[4] = {40, 132, 40, 132}, py[4] = {60, 60, 102, 102};
    const auto draws = logged({kTagDraw});
    ASSERT_EQ(draws.size(), 4u);
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(draws[k].args,
                (std::vector<u32>{kSheet, c.cells[k], base + 80 * k, 1, static_cast<u32>(px[k]),
                                  static_cast<u32>(py[k]), 4096}))
          << "corner " << k;
      // A part takes 80 bytes, a 40-byte quad for each buffer, so the extra 40 selects buffer 1's
      // copy.
      const u32 q = base + 80 * k + 40;
      EXPECT_EQ(byte(q + kColour), 128);
      EXPECT_EQ(byte(q + kCode) & 3, 2) << "semi-transparent and shaded";
      EXPECT_EQ(half(q + kTpage) & kBlend, c.blend_setting ? kBlend : 0);
    }
    EXPECT_EQ(word(base + kCornerCount), 4u);
    // hw = 42, hv = 17: X0 48, Xm 90, X1 132; Y0 68, Ym 85, Y1 102.
    const s32 u1 = image_u(0), v1 = image_v(0), u2 = image_u(1), v2 = image_v(1);
    const s32 u3 = image_u(2), v3 = image_v(2), u4 = image_u(3), v4 = image_v(3);
    // Strips are 16 pixels thick and centred on the border: the top one spans 60 - 8 = 52 to 68,
    // the left one 32 to 48. Each runs between the corners in two halves that meet at Xm or Ym,
    // and both halves repeat the same texels.
    const std::vector<Vertex> expected[8] = {quad(48, 52, 90, 68, u1, v1, u1 + 7, v1 + 16),
                                             quad(90, 52, 132, 68, u1, v1, u1 + 7, v1 + 16),
                                             quad(48, 102, 90, 118, u2 - 8, v2, u2 - 1, v2 + 16),
                                             quad(90, 102, 132, 118, u2 - 8, v2, u2 - 1, v2 + 16),
                                             quad(32, 68, 48, 85, u3 + 14, v3, u3 + 30, v3 + 7),
                                             quad(32, 85, 48, 102, u3 + 14, v3, u3 + 30, v3 + 7),
                                             quad(132, 68, 148, 85, u4 + 14, v4, u4 + 30, v4 + 7),
                                             quad(132, 85, 148, 102, u4 + 14, v4, u4 + 30, v4 + 7)};
    for (u32 k = 0; k < 8; ++k) {
      // The four edges lie one after another, 160 bytes each, so a single stride of 80 from the
      // top edge visits both halves of every edge.
      const u32 q = base + kTopEdge + 80 * k;
      EXPECT_EQ(ft4(q + 40), expected[k]) << "edge quad " << k;
      EXPECT_EQ(ft4(q), std::vector<Vertex>(4, Vertex{})) << "buffer 0 copy of edge quad " << k;
      EXPECT_EQ(byte(q + 40 + kCode), 0x2E) << "textured, semi-transparent, shaded";
      EXPECT_EQ(byte(q + 40 + kColour), 128);
      EXPECT_EQ(half(q + 40 + kTpage) & kBlend, c.blend_setting ? kBlend : 0);
      // Placing turns 0x2D into 0x2E: the semi-transparency bit goes on and the raw-texture bit
      // goes off, so that the colour of 128 takes effect. The other buffer's copy must show
      // neither change.
      EXPECT_EQ(byte(q + kCode), 0x2D) << "buffer 0 copy keeps its fixed attributes";
    }
    EXPECT_EQ(byte(base + kPlacedBuffer), 1);
    EXPECT_EQ(ui(kShown + 3), 1);
  }
}

// Corner cells 74, 76, 79 and 81 now have 0, 2, 1 and 1 parts. Each corner starts where the parts
// before it end, at 0, 0, 160 and 240 bytes. The stored count is the sum of parts, which here
// happens to equal the number of corners.
TEST_F(BattleHud, CornersOfSeveralPartsLieBackToBackAndAnEmptyCellBuildsNothing) {
  memory[kCellParts + 74] = 0;
  memory[kCellParts + 76] = 2;
  call(kOpen, {0, 40, 60, 100, 50, 0, 0});
  const auto draws = logged({kTagDraw});
  ASSERT_EQ(draws.size(), 4u);
  const u32 base = block(0);
  EXPECT_EQ(draws[1].args[2], base) << "after an empty corner";
  EXPECT_EQ(draws[2].args[2], base + 160) << "after two parts";
  EXPECT_EQ(draws[3].args[2], base + 240);
  EXPECT_EQ(word(base + kCornerCount), 4u);
}

// The corners take 16 of the 17 pixels and the one left over halves to 0, so X0, Xm and X1 are all
// 40 + 8 = 48. The quads collapse but must not turn inside out.
TEST_F(BattleHud, AWidthOf17GivesTopAndBottomQuadsOfNoWidth) {
  call(kOpen, {1, 40, 60, 17, 50, 0, 0});
  for (const u32 edge : {kTopEdge, kBottomEdge}) {
    for (const u32 half_quad : {0u, 80u}) {
      const auto v = ft4(block(1) + edge + half_quad);
      EXPECT_EQ(v[0].x, 48);
      EXPECT_EQ(v[1].x, 48);
    }
  }
}

TEST_F(BattleHud, FixedAttributesComeFromTheWindowColourBlendAndEdgeImages) {
  set(kWindowBlend, 1);
  call(kOpen, {4, 32, 200, 244, 18, 0, 0});
  const u32 base = block(4);
  for (u32 k = 0; k < 2; ++k) {
    const u32 g = base + kBackground + kG4Bytes * k;
    EXPECT_EQ(byte(g + kCode), 0x3A) << "Gouraud quad, semi-transparent";
    for (const u32 c : kG4Colour) {
      EXPECT_EQ(byte(g + c), 10);
      EXPECT_EQ(byte(g + c + 1), 20);
      EXPECT_EQ(byte(g + c + 2), 30);
    }
    // Texture page of image 1 at (960, 52), mode 0, blend rate 1; no dithering, no drawing to
    // the display area; the texture window {0, 0, 256, 256}.
    const u32 d = base + kDrawMode + kDrModeBytes * k;
    // With x = 960 the page column is 960 / 64 = 15, and y = 52 lies in the upper half of video
    // memory, so no y bit is set. The word comes to 0xE100002F.
    EXPECT_EQ(word(d + 4), 0xE1000000u | (1u << 5) | (960u >> 6));
    EXPECT_EQ(word(d + 8), 0xE2000000u);
  }
  for (u32 e = 0; e < 4; ++e) {
    const Image& i = kEdgeImages[e];
    // Texture page layout: x / 64 in the low four bits, bit 8 of y at bit 4, the colour mode from
    // bit 7, and bit 9 of y at bit 11.
    const u16 page =
        static_cast<u16>(i.mode << 7 | (i.y & 0x100) >> 4 | i.x >> 6 | (i.y & 0x200) << 2);
    const u16 clut = static_cast<u16>(i.clut_y << 6 | i.clut_x >> 4);
    // The four quads are two halves by two buffers, with the buffer changing fastest: even q is
    // buffer 0, which this opening placed, and odd q is buffer 1, which still has its initial
    // colour of 255.
    for (u32 q = 0; q < 4; ++q) {
      const u32 a = base + kEdges[e] + 40 * q;
      EXPECT_EQ(byte(a + kColour), q % 2 == 0 ? 128 : 255) << "placed copies are shaded at 128";
      EXPECT_EQ(byte(a + 3), 9) << "nine words";
      EXPECT_EQ(half(a + kClut), clut) << "edge " << e;
      const u32 blended_away = q % 2 == 0 ? kBlend : 0;  // buffer 0's copies were placed
      EXPECT_EQ(half(a + kTpage) & ~blended_away, page) << "edge " << e << " quad " << q;
    }
  }
}

// The battle overlay's row of the routine reaches it: a block refilled with the heap's fill
// gets the same fixed attributes by the row as by the direct call, buffer 1's copies included.
TEST_F(BattleHud, TheOverlaysRowSetsTheFixedAttributesAsTheDirectCallDoes) {
  const auto overlay = qel_testkit::battle::BattleOverlay::load();
  ASSERT_TRUE(overlay) << overlay.error();
  auto ram = module.memory();
  // The overlay has to be in memory before the call by row, which goes through the overlay's
  // table.
  ASSERT_TRUE(overlay->install(ram));
  set(kWindowBlend, 1);
  call(kOpen, {3, 32, 100, 120, 40, 0, 0});
  const u32 base = block(3);
  // Bytes the routine leaves alone keep the fill, so comparing whole blocks also shows whether
  // both routes write the same set of bytes.
  auto attributes_by = [&](Entry entry) {
    std::memset(memory + base, kHeapFill, kBlockBytes);
    call(entry, {3});
    return std::vector<u8>(memory + base, memory + base + kBlockBytes);
  };
  const auto direct = attributes_by(kInitPrims);
  const auto by_row = attributes_by(kInitPrimsByRow);
  // Without this check, two calls that wrote nothing would compare equal and pass.
  ASSERT_NE(direct, std::vector<u8>(kBlockBytes, kHeapFill));
  EXPECT_EQ(by_row, direct);
  EXPECT_EQ(byte(base + kBackground + kG4Bytes + kCode), 0x3A) << "buffer 1's background";
  EXPECT_EQ(byte(base + kRightEdge + 120 + 3), 9) << "the last edge quad";
}

TEST_F(BattleHud, ReopeningAShownSlotMovesItWithoutANewBlock) {
  call(kOpen, {0, 40, 60, 100, 50, 0, 0});
  const u32 first = block(0), first_rect = rect(0);
  clear_log();
  call(kOpen, {0, 10, 20, 64, 48, 0, 1});
  EXPECT_TRUE(logged({kTagAlloc}).empty());
  EXPECT_EQ(block(0), first);
  EXPECT_EQ(background(0, 0), (std::vector<s32>{10, 20, 74, 68}));
  EXPECT_EQ(logged({kTagWaitFrame}).size(), 1u) << "a wait asked for runs one frame";
  clear_log();
  // The last two arguments ask for growth and a wait. Growth wins: no frame is run, and nothing is
  // drawn until the next step.
  call(kOpen, {0, 100, 100, 96, 64, 1, 1});
  EXPECT_TRUE(logged({kTagAlloc, kTagWaitFrame, kTagDraw}).empty()) << "growth restarts only";
  EXPECT_EQ(rect(0), first_rect);
  EXPECT_EQ(ui(kGrowDone), 0);
  call(kGrow, {1});
  // The new centre is (100 + 48, 100 + 32) = (148, 132), and a first step of 32 by 32 reaches 16
  // pixels to each side of it.
  EXPECT_EQ(background(0, 0), (std::vector<s32>{132, 116, 164, 148})) << "from size 0 again";
}

TEST_F(BattleHud, AFreshOpenAllocatesZeroedBlocks) {
  call(kOpen, {5, 8, 42, 112, 18, 0, 0});
  const auto allocs = logged({kTagAlloc});
  ASSERT_EQ(allocs.size(), 2u);
  EXPECT_EQ(allocs[0].args, (std::vector<u32>{kBlockBytes, 0, block(5), 0, 0, 0, 0}));
  EXPECT_EQ(allocs[1].args, (std::vector<u32>{kRectBytes, 0, rect(5), 0, 0, 0, 0}));
  for (u32 i = 1056; i < 1440; ++i) ASSERT_EQ(byte(block(5) + i), 0) << "byte " << i;
  // The second block must still be all zero although the opening has already placed the window.
  for (u32 i = 0; i < kRectBytes; ++i) EXPECT_EQ(byte(rect(5) + i), 0) << "rect byte " << i;
  EXPECT_TRUE(logged({kTagWaitFrame}).empty()) << "no wait unless asked";
}

TEST_F(BattleHud, CloseHidesRunsAFrameThenFreesAndReopenAllocatesAgain) {
  call(kOpen, {1, 40, 60, 100, 50, 1, 0});
  call(kGrow, {1});
  call(kOpen, {6, 40, 60, 100, 50, 0, 0});
  // The addresses are read before the close so that the frees can be matched against them
  // afterwards.
  const u32 b = block(1), r = rect(1);
  clear_log();
  call(kClose, {1});
  // The frame's argument has a bit for each window shown at that moment. Only bit 6 is set, which
  // proves that window 1 was hidden before the frame ran; its two blocks are freed only after it.
  EXPECT_EQ(logged({kTagWaitFrame, kTagFree}),
            (std::vector<Call>{{kTagWaitFrame, {1u << 6, 0, 0, 0, 0, 0, 0}},
                               {kTagFree, {b, 0, 0, 0, 0, 0, 0}},
                               {kTagFree, {r, 0, 0, 0, 0, 0, 0}}}));
  clear_log();
  call(kOpen, {1, 40, 60, 100, 50, 0, 0});
  EXPECT_EQ(logged({kTagAlloc}).size(), 2u);
  EXPECT_NE(block(1), b);
  EXPECT_NE(rect(1), r);
}

TEST_F(BattleHud, ASecondCloseFreesNothing) {
  call(kOpen, {0, 40, 60, 100, 50, 0, 0});
  call(kClose, {0});
  clear_log();
  call(kClose, {0});
  EXPECT_TRUE(logged({kTagFree}).empty());
  // The frame is still run for a slot that is already closed; only the frees are skipped.
  EXPECT_EQ(logged({kTagWaitFrame}).size(), 1u);
}

TEST_F(BattleHud, HidingAGrowingWindowLastsUntilTheNextStep) {
  call(kOpen, {2, 22, 92, 290, 76, 1, 0});
  call(kGrow, {2});
  memory[kUiBlock + kShown + 2] = 0;
  call(kGrow, {1});
  EXPECT_EQ(ui(kShown + 2), 1);
  // Two steps before hiding and one after make three, so the width is 96: 167 - 48 = 119 to 215.
  // Hiding clears only the shown flag and leaves the progress, and the height is already at its
  // full 76.
  EXPECT_EQ(background(2, 0), (std::vector<s32>{119, 92, 215, 168}));
}

TEST_F(BattleHud, SlotsPastSixAreRefused) {
  // The snapshot catches a stray write to the flags or pointers of valid slots, which an
  // out-of-range index could reach without leaving a logged call.
  const std::vector<u8> before(memory + kUiBlock, memory + kUiBlock + 268);
  call(kOpen, {7, 40, 60, 100, 50, 1, 1});
  call(kOpen, {200, 40, 60, 100, 50, 0, 1});
  call(kClose, {9});
  call(kPlace, {7, 0, 0, 10, 10});
  // Not even a frame may run here, unlike the repeated close of a valid slot.
  EXPECT_TRUE(logged({kTagAlloc, kTagWaitFrame, kTagFree, kTagDraw}).empty());
  EXPECT_EQ(std::vector<u8>(memory + kUiBlock, memory + kUiBlock + 268), before);
}

}  // namespace
}  // namespace battle_hud_windows_test
}  // namespace battle_hud_test

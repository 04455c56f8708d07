// The member change status panels: nine zeroed blocks in MenuState and back to the heap; a panel
// built for a member at a row (the label images with their 0xFFFF gaps closed, the portrait, the
// name quad on its pair's image, the numbers' last digits right-aligned) into the copy of the
// buffer of that moment and drawn from it ever after, the portrait first; a hidden one adds
// nothing; and the bit test.
#include "menu_screen_frames_fixture.h"

namespace menu_screen_frames_test {
namespace {

// Each test starts with the nine blocks allocated, builds one or more panels with `build`, then
// reads the quads back from the block's bytes. A quad takes 80 bytes, two 40-byte copies, one for
// each display buffer.
class StatusPanels : public ScreenFramesTest {
 protected:
  void SetUp() override {
    ScreenFramesTest::SetUp();
    call(kAllocStatusPanels, {1});
  }
  // Builds panel k for member m at a row of the member list, in the buffer `copy`.
  u32 build(u32 k, u32 m, u32 row, u32 copy = 0) {
    // The buffer index has to be set before the call: the build reads it to choose which copy of
    // each quad to fill, and records it in the panel's `kBuffer` byte.
    set_buffer_index(copy);
    call(kStatusPanelBuild, {status_panel(k), m, row, kMemberPanelX, kMemberPanelY, 32});
    return status_panel(k);
  }
  // One byte per number group holds how many digit quads it has: 0 level, 1 HP, 2 maximum HP, 3
  // EP, 4 maximum EP.
  u32 count(u32 panel, u32 group) const { return byte(panel + sp::kCounts + group); }
};

TEST_F(StatusPanels, NineZeroedBlocksHangInMemberChangeOrderAndGoBackToTheHeap) {
  std::vector<u32> blocks;
  for (u32 k = 0; k < 9; ++k) {
    const u32 b = status_panel(k);
    ASSERT_NE(b, 0u);
    for (u32 i = 0; i < sp::kBytes; ++i) ASSERT_EQ(byte(b + i), 0u) << "panel " << k;
    blocks.push_back(b);
    // Fills the block with non-zero bytes, so that a zero read after it is freed and taken again
    // can only come from the allocation clearing it.
    std::memset(memory + b, 0xA5, sp::kBytes);
  }
  for (u32 k = 1; k < 9; ++k) EXPECT_GE(blocks[k] - blocks[k - 1], sp::kBytes);
  call(kAllocStatusPanels, {0});
  call(kAllocStatusPanels, {1});
  for (u32 k = 0; k < 9; ++k) {
    EXPECT_EQ(status_panel(k), blocks[k]) << "the freed blocks are taken again, zeroed";
    EXPECT_EQ(byte(status_panel(k) + sp::kShown), 0u);
  }
}

TEST_F(StatusPanels, ThePanelShowsItsLabelsPortraitNameAndNumbersAtItsRow) {
  set_member(4, {7, 321, 654, 45, 67});
  // Panel, member and row are three different numbers here, so mixing up two of them would show in
  // the portrait or in the y positions.
  const u32 p = build(2, 4, 3);
  const s32 y0 = 3 * 32;
  EXPECT_EQ(byte(p + sp::kShown), 1u);
  EXPECT_EQ(byte(p + sp::kBuffer), 0u);
  // Entries 1, 3 and 5 to 8 have no image: the three labels take places 0 to 2.
  ASSERT_EQ(byte(p + sp::kLabelCount), 3u);
  EXPECT_EQ(shown_group(p + sp::kLabels, 3, 0),
            (std::vector<Shown>{{kLabelCells[0], 262, 16 + y0},
                                {kLabelCells[1], 262, 28 + y0},
                                {kLabelCells[2], 282, 28 + y0}}));
  EXPECT_EQ(shown(p + sp::kPortrait), (Shown{kPortraits + 4, 128, 14 + y0}));
  // The level has three places of 8 pixels from x 226. The single digit 7 goes in the last one, at
  // 226 + 16 = 242.
  EXPECT_EQ(shown_group(p + sp::kLevel, count(p, 0), 0),
            (std::vector<Shown>{{7, 226 + 16, 16 + y0}}));
  EXPECT_EQ(shown_group(p + sp::kHp, count(p, 1), 0),
            (std::vector<Shown>{{3, 148, 30 + y0}, {2, 156, 30 + y0}, {1, 164, 30 + y0}}));
  EXPECT_EQ(shown_group(p + sp::kMaxHp, count(p, 2), 0),
            (std::vector<Shown>{{6, 180, 30 + y0}, {5, 188, 30 + y0}, {4, 196, 30 + y0}}));
  EXPECT_EQ(shown_group(p + sp::kEp, count(p, 3), 0),
            (std::vector<Shown>{{4, 216, 30 + y0}, {5, 224, 30 + y0}}));
  EXPECT_EQ(shown_group(p + sp::kMaxEp, count(p, 4), 0),
            (std::vector<Shown>{{6, 240, 30 + y0}, {7, 248, 30 + y0}}));
}

// Digits drawn: the last three places for level and HP, the last two for EP; a blank leading
// place keeps its room.
TEST_F(StatusPanels, ANumberShowsItsLastDigitsRightAlignedWithBlankPlacesKept) {
  struct Case {
    Values values;
    u32 group, offset;
    s32 x;
    std::vector<u32> digits;
    std::vector<s32> places;
  };
  // Leading places are blanked by the whole value, not by the digits left after the cut: EP 205
  // shows 0 and 5, and 100 shows two zeros, while 9 leaves its first place blank. A value of 0
  // still shows one 0, in the last place.
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, 0, sp::kLevel, 226, {0}, {2}},
      {{1, 0, 0, 0, 0}, 1, sp::kHp, 148, {0}, {2}},
      {{1, 1234, 0, 0, 0}, 1, sp::kHp, 148, {2, 3, 4}, {0, 1, 2}},
      {{1, 0, 60000, 0, 0}, 2, sp::kMaxHp, 180, {0, 0, 0}, {0, 1, 2}},
      {{1, 0, 0, 100, 0}, 3, sp::kEp, 216, {0, 0}, {0, 1}},
      {{1, 0, 0, 9, 0}, 3, sp::kEp, 216, {9}, {1}},
      {{1, 0, 0, 0, 205}, 4, sp::kMaxEp, 240, {0, 5}, {0, 1}},
      {{99, 0, 0, 0, 0}, 0, sp::kLevel, 226, {9, 9}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "group " << c.group << " digits " << c.digits.size());
    set_member(1, c.values);
    // Panel 0 is rebuilt over the previous case without being cleared, so each build must replace
    // the digit counts: EP goes from two digits for 100 to one for 9.
    const u32 p = build(0, 1, 0);
    std::vector<Shown> want;
    for (u32 i = 0; i < c.digits.size(); ++i)
      want.push_back({c.digits[i], c.x + 8 * c.places[i], 0});
    std::vector<Shown> got = shown_group(p + c.offset, count(p, c.group), 0);
    // Only digits and x positions are compared here; the rows' y positions are covered by the
    // other tests.
    for (Shown& s : got) s.y = 0;
    EXPECT_EQ(got, want);
  }
}

TEST_F(StatusPanels, MembersOfOnePairShareANameImageAndDifferOnlyInThePalette) {
  set_half(menu_widgets_test::kPlane0Clut, 0x1234);
  set_half(menu_widgets_test::kPlane1Clut, 0x4321);
  // Gives each of the six name images its own x entry, twice its index. Members 6 and 7 both use
  // image 6 / 2 = 7 / 2 = 3, whose entry is 6, so their u starts at 4 x 6 = 24.
  for (u32 n = 0; n < 6; ++n) set(kNameImageX + 4 * n, 2 * n);
  const u32 even = build(0, 6, 1), odd = build(1, 7, 1);
  for (const u32 p : {even, odd}) {
    const u32 q = p + sp::kName;
    // Row 1 puts the top edge at 14 + 32 = 46. The quad is 72 by 13 pixels, the same size as its
    // texture area, so the name is drawn unscaled.
    const s32 xs[4] = {148, 220, 148, 220}, ys[4] = {46, 46, 59, 59};
    const u32 us[4] = {24, 96, 24, 96}, vs[4] = {159, 159, 172, 172};
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_EQ(qx(q, i), xs[i]);
      EXPECT_EQ(qy(q, i), ys[i]);
      EXPECT_EQ(qu(q, i), us[i]) << "u of name image 3, 4 x its x entry 6";
      EXPECT_EQ(qv(q, i), vs[i]);
    }
    // The mask drops bit 0 of the GPU command, which only chooses whether the texture is shaded by
    // the quad's colour.
    EXPECT_EQ(byte(q + 7) & 0xFE, 0x2Cu) << "a textured quad, not semi-transparent";
    EXPECT_EQ(byte(q + 7) & 2, 0u);
    EXPECT_EQ(half(q + 22) & 0x1FF, 0x006u) << "the 4-bit page at (384, 0)";
    // On this GPU a colour of 128 leaves the texture's brightness unchanged.
    EXPECT_EQ(byte(q + 4), 128u);
  }
  // The halfword at byte 14 of the quad is its palette: the even member takes plane 0's and the
  // odd one plane 1's.
  EXPECT_EQ(half(even + sp::kName + 14), 0x1234u);
  EXPECT_EQ(half(odd + sp::kName + 14), 0x4321u);
}

TEST_F(StatusPanels, APanelBuiltInBufferZeroIsDrawnFromItsCopiesEverAfterPortraitFirst) {
  set_member(2, {12, 34, 56, 7, 8});
  const u32 p = build(5, 2, 5, 0);
  // Bytes 40 to 79 of the portrait are its second copy, still zero from the allocation because the
  // build ran in buffer 0.
  for (u32 i = 40; i < 80; ++i) ASSERT_EQ(byte(p + sp::kPortrait + i), 0u) << "copy 1 untouched";
  // The buffer index changes between draws, but the expected addresses never add 40: the draw must
  // follow the panel's recorded buffer, not the current one.
  for (const u32 drawing : {1u, 0u, 1u}) {
    SCOPED_TRACE(::testing::Message() << "drawn while buffer " << drawing << " is built");
    set_buffer_index(drawing);
    call(menu_widgets_test::kClearOt);
    call(kDrawStatusPanel, {p});
    std::vector<u32> want = {p + sp::kPortrait, p + sp::kName};
    for (u32 k = 0; k < 3; ++k) want.push_back(p + sp::kLabels + 80 * k);
    const std::pair<u32, u32> groups[5] = {
        {sp::kLevel, 0}, {sp::kHp, 1}, {sp::kMaxHp, 2}, {sp::kEp, 3}, {sp::kMaxEp, 4}};
    for (const auto& [offset, g] : groups) {
      for (u32 k = 0; k < count(p, g); ++k) want.push_back(p + offset + 80 * k);
    }
    EXPECT_EQ(added(), want);
    // The list above takes its lengths from the panel's own counts, so this fixes the total
    // separately: portrait and name, three labels, then 2, 2, 2, 1 and 1 digits for 12, 34, 56, 7
    // and 8, 13 quads in all.
    EXPECT_EQ(want.size(), 2u + 3 + 2 + 2 + 2 + 1 + 1);
  }
}

TEST_F(StatusPanels, AHiddenPanelAddsNothing) {
  const u32 p = build(0, 3, 0);
  // The build has set the flag and filled the quads; clearing the flag alone must be enough to
  // keep them all out of the drawing.
  set_byte(p + sp::kShown, 0);
  call(kDrawStatusPanel, {p});
  EXPECT_TRUE(added().empty());
}

TEST_F(StatusPanels, ThePartyLayoutStepsItsRowsBy56) {
  set_member(0, {5, 10, 20, 30, 40});
  set_buffer_index(1);
  // The last argument is the row spacing, so row 2 lies 2 x 56 = 112 below the layout's origin.
  // With buffer 1 current, the quads are read 40 bytes further on.
  call(kStatusPanelBuild, {status_panel(8), 0, 2, kPartyPanelX, kPartyPanelY, 56});
  const u32 p = status_panel(8);
  EXPECT_EQ(byte(p + sp::kBuffer), 1u);
  EXPECT_EQ(shown(p + sp::kPortrait + 40), (Shown{kPortraits, 8, 20 + 112}));
  EXPECT_EQ(qx(p + sp::kName + 40, 0), 28);
  EXPECT_EQ(qy(p + sp::kName + 40, 0), 20 + 112);
}

TEST_F(StatusPanels, TheBitTestMasksWithTheProgramsTableEntry) {
  // Entry 3 gets a mask of two bits, which a shift by the bit number could not produce, so the
  // results below show that the table is read. The call returns the masked value itself, not 0 or
  // 1.
  set_half(kBitMasks + 2 * 3, 0x0108);
  EXPECT_EQ(call(kTestBit, {0xFFFF, 3}), 0x0108u);
  EXPECT_EQ(call(kTestBit, {0x0100, 3}), 0x0100u);
  EXPECT_EQ(call(kTestBit, {0x0007, 3}), 0u);
  EXPECT_EQ(call(kTestBit, {0x0400, 10}), 0x0400u);
}

}  // namespace
}  // namespace menu_screen_frames_test

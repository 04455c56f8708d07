// The draw blocks: switching, clearing, the clip and display areas, splicing one table into
// another, the fade stage's entries and the monitor's debug stops and marks.
#include "field_draw_fixture.h"

namespace field_draw_test {
namespace {

class Blocks : public FieldDrawTest {
 protected:
  // A primitive packet of `words` words in scratch memory, unlinked.
  u32 packet(u32 slot, u32 words) {
    // Slots lie 0x40 bytes apart, which leaves room for a tag and up to 15 words. Slots 0 to 11
    // stay below the ordering tables that the splice test builds from kScratch + 0x300.
    const u32 p = kScratch + 0x40 * slot;
    set(p, words << 24 | kTerminator);
    return p;
  }
};

TEST_F(Blocks, TwoSwitchesReturnToTheSameBlockAndClearItsOverlayTableEachTime) {
  ASSERT_EQ(buffer(), 1u);
  call(kSwitchBlock);
  EXPECT_EQ(buffer(), 0u);
  EXPECT_EQ(current_block(), block(0));
  set(overlay_entry(1, 3), 0x12345678);
  // The stray word went into block 1 while block 0 was current, so this switch back must wipe it.
  // That shows the clearing is applied to the block being entered, not the one being left.
  call(kSwitchBlock);
  EXPECT_EQ(buffer(), 1u);
  EXPECT_EQ(current_block(), block(1));
  // Cleared in the reverse convention: each entry links to the one below, entry 0 ends.
  EXPECT_EQ(word(overlay_entry(1, 0)), kOtEndLink);
  for (u32 k = 1; k < 8; ++k) {
    EXPECT_EQ(word(overlay_entry(1, k)), overlay_entry(1, k - 1) & kLinkMask) << k;
  }
  EXPECT_TRUE(debug_stops().empty());
}

TEST_F(Blocks, SwapClearsTheSceneTableButNotItsLastEntryAndTheBackdropOnlyWhenEnabled) {
  for (const u32 enabled : {0u, 1u}) {
    SCOPED_TRACE(enabled);
    // The patterns go into the block the swap is about to make current, since its tables are the
    // ones cleared. The index is taken again on each pass because every swap flips it.
    const u32 b = 1 - buffer();
    set(scene_entry(b, 4096), 0xCAFE0001);
    set(scene_entry(b, 100), 0xCAFE0002);
    set(block(b) + kBlockOt2 + 4 * 7, 0xCAFE0003);
    set(kDrawSecondOtEnabled, enabled);
    call(kSwapAndClear);
    ASSERT_EQ(buffer(), b);
    EXPECT_EQ(word(scene_entry(b, 4096)), 0xCAFE0001u);
    EXPECT_EQ(word(scene_entry(b, 100)), scene_entry(b, 99) & kLinkMask);
    EXPECT_EQ(word(scene_entry(b, 0)), kOtEndLink);
    // With the backdrop table enabled, entry 7 is relinked to entry 6; with it disabled, the
    // pattern must survive the swap.
    EXPECT_EQ(word(block(b) + kBlockOt2 + 4 * 7),
              enabled ? (block(b) + kBlockOt2 + 4 * 6) & kLinkMask : 0xCAFE0003u);
  }
}

TEST_F(Blocks, ClipAreasPutBlockOneOnTheLowerBufferAndLeaveTheClearedAreas) {
  set_rect(block(0) + kBlockDraw2, 1, 2, 3, 4);
  call(kSetClipAreas, {0, 0, 320, 224});
  EXPECT_EQ(rect(block(0) + kBlockDraw), (std::vector<s16>{0, 0, 320, 224}));
  EXPECT_EQ(rect(block(1) + kBlockDraw), (std::vector<s16>{0, 256, 320, 224}));
  EXPECT_EQ(rect(block(0) + kBlockDraw2), (std::vector<s16>{1, 2, 3, 4}));
  // The x of -8 travels as a 32-bit word and is cut back to a signed half by the entry. Block 1
  // gets the same rectangle 256 rows lower, so y 16 becomes 272, while x and the size are
  // unchanged.
  call(kSetClipAreas, {u(-8), 16, 300, 200});
  EXPECT_EQ(rect(block(1) + kBlockDraw), (std::vector<s16>{-8, 272, 300, 200}));
}

TEST_F(Blocks, DisplayAreasSetBothScreens) {
  for (u32 b = 0; b < 2; ++b) set_rect(block(b) + kBlockDisp + 8, 9, 9, 9, 9);
  call(kSetDisplayAreas);
  for (u32 b = 0; b < 2; ++b) {
    EXPECT_EQ(rect(block(b) + kBlockDisp + 8), (std::vector<s16>{0, 10, 256, 216})) << b;
    // Each block shows the buffer the other one draws: block 0 shows row 256 and block 1 shows row
    // 0.
    EXPECT_EQ(rect(block(b) + kBlockDisp), (std::vector<s16>{0, s16(256 - 256 * b), 320, 224}));
  }
}

TEST_F(Blocks, LinkOtSplicesAWholeTableAheadOfWhatTheEntryHeld) {
  const u32 table = kScratch + 0x400;
  set(table, kTerminator);
  // Each entry links to the one below and entry 0 ends the list, so a walk has to start at the
  // highest entry to meet the whole table.
  for (u32 k = 1; k <= 3; ++k) set(table + 4 * k, (table + 4 * (k - 1)) & kLinkMask);
  const u32 inner = packet(0, 3);
  set(inner, 3u << 24 | ((table + 4) & kLinkMask));  // linked at table entry 2
  set(table + 8, inner & kLinkMask);
  const u32 held = packet(1, 2);
  const u32 entry = kScratch + 0x300;
  set(entry, 0x04000000 | (held & kLinkMask));
  // The last argument is the index of the highest entry, not a count: 3 stands for a table of four
  // entries. The splice rewrites two links, the entry to table + 12 and table entry 0 to the held
  // packet. The entry's upper byte, 0x04 here, has to survive.
  call(kLinkOt, {entry, table, 3});
  // entry, table 3, table 2, inner, table 1, table 0, then what the entry held.
  EXPECT_EQ(word(entry), 0x04000000 | ((table + 12) & kLinkMask));
  EXPECT_EQ(word(table), held & kLinkMask);
  EXPECT_EQ(word(inner), 3u << 24 | ((table + 4) & kLinkMask));
  EXPECT_EQ(word(held), 2u << 24 | kTerminator);
}

TEST_F(Blocks, WithAMonitorEverySwitchReportsDebugStop1024) {
  set(L::kMonitorAbsent, 0);
  call(kSwitchBlock);
  // Both ways of changing blocks report the stop, hence one 1024 for each call.
  call(kSwapAndClear);
  EXPECT_EQ(debug_stops(), (std::vector<u32>{1024, 1024}));
}

TEST_F(Blocks, FadeStageLinksChannelsIntoTheCurrentOverlayTableWithoutMarksInNormalPlay) {
  call(kSwapAndClear);
  call(kFadeInit, {0});
  call(kFadeInit, {1});
  call(kFadeStage);  // nothing running: nothing linked
  EXPECT_TRUE(chain(overlay_entry(0, 0), 0).empty());
  EXPECT_TRUE(chain(overlay_entry(0, 1), overlay_entry(0, 0)).empty());
  // A fade-in is accepted only while the faded-out latch is set, so the test sets it first.
  set_half(kFadedOut, 1);
  call(kFadeIn, {32});
  // Initialisation left channel 1 with no steps to run, so it is drawn at its set level and not
  // moved.
  set_half(kFades + kFadeChannelSize + 82, 1);  // channel 1 active at its levels
  set(kFades + kFadeChannelSize + 56, 0x4000);
  call(kFadeStage);
  const u32 c0 = kFades, c1 = kFades + kFadeChannelSize;
  EXPECT_EQ(chain(overlay_entry(0, 0), 0), (std::vector<u32>{c0 + 0, c0 + 24}));
  // Entry 1 links down to entry 0 after a clear, so channel 1's chain is walked only as far as
  // entry 0.
  EXPECT_EQ(chain(overlay_entry(0, 1), overlay_entry(0, 0)), (std::vector<u32>{c1 + 0, c1 + 24}));
  EXPECT_EQ(count_calls(kCallCpuMark), 0u);
  set(L::kMonitorAbsent, 0);
  // The tables are not cleared before this second stage, so only the marks are counted here and
  // the chains are not walked again.
  call(kFadeStage);
  EXPECT_EQ(count_calls(kCallCpuMark), 2u);
}

}  // namespace
}  // namespace field_draw_test

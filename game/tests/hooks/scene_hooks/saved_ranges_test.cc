// Saved ranges: pushes refused past eight entries or the area, partial words, overlapping
// ranges restored in saving order, and the poll points held while any range is saved.
#include "scene_hooks_fixture.h"

namespace scene_hooks_test {
namespace saved_ranges_test {
namespace {

constexpr u32 kRanges = kStaging;
constexpr u32 kData = kStaging + 0x200;
// The bookkeeping follows the entries: how many ranges are saved, then how many words of the save
// area they occupy.
constexpr u32 kCount = kRanges + 96, kUsed = kRanges + 100;
constexpr u32 kCaptureFlag = 0x70A00000;

using SavedRanges = SceneModule;

TEST_F(SavedRanges, ANinthSaveIsRefusedAndChangesNothing) {
  // Eight bytes are two words, so eight saves fill all the entries but only 16 words of the area.
  // The ninth can therefore be refused only for want of an entry.
  for (u32 i = 0; i < 8; i++) EXPECT_EQ(call(kSave, {kRanges, kData + 8 * i, 8}), 1u) << i;
  EXPECT_EQ(word(kCount), 8u);
  EXPECT_EQ(word(kUsed), 16u);
  set(kData + 0x100, 0x5A5A5A5A);
  EXPECT_EQ(call(kSave, {kRanges, kData + 0x100, 4}), 0u);
  EXPECT_EQ(word(kCount), 8u);
  EXPECT_EQ(word(kUsed), 16u);
  // The next free word of the area is still 0, so the refusal came before any copying.
  EXPECT_EQ(word(kSaveArea + 4 * 16), 0u);
}

TEST_F(SavedRanges, SizesRoundUpToWholeWordsAndTheAreaBoundsThem) {
  struct Case {
    u32 bytes, words;
  } cases[] = {{0, 0}, {1, 1}, {4, 1}, {5, 2}, {8, 2}};
  for (const auto& c : cases) {
    set(kCount, 0);
    set(kUsed, 0);
    EXPECT_EQ(call(kSave, {kRanges, kData, c.bytes}), 1u) << c.bytes;
    EXPECT_EQ(word(kCount), 1u);
    EXPECT_EQ(word(kRanges + 32), c.words) << c.bytes;
    EXPECT_EQ(word(kUsed), c.words) << c.bytes;
    // Gives the range back before the next case. Resetting the two counters alone would leave the
    // held count raised, and that count stops the poll points.
    call(kRestore, {kRanges, 0});
  }
  // The area holds 65,536 words.
  EXPECT_EQ(call(kSave, {kRanges, kData, 0x40004}), 0u);
  set(kUsed, 65535);
  // With 65,535 words used, two more do not fit but one does: the limit itself may be reached.
  EXPECT_EQ(call(kSave, {kRanges, kData, 8}), 0u);
  EXPECT_EQ(call(kSave, {kRanges, kData, 4}), 1u);
  EXPECT_EQ(word(kUsed), 65536u);
}

TEST_F(SavedRanges, FiveBytesRestoreTwoWholeWords) {
  set(kData, 0x11111111);
  set(kData + 4, 0x22222222);
  ASSERT_EQ(call(kSave, {kRanges, kData, 5}), 1u);
  set(kData, 0);
  set(kData + 4, 0);
  set(kData + 8, 0x33333333);
  // Bytes 5 to 7 come back as well, because whole words were saved. The third word lies outside
  // the range and keeps its new value.
  call(kRestore, {kRanges, 0});
  EXPECT_EQ(word(kData), 0x11111111u);
  EXPECT_EQ(word(kData + 4), 0x22222222u);
  EXPECT_EQ(word(kData + 8), 0x33333333u);
  EXPECT_EQ(word(kCount), 0u);
  EXPECT_EQ(word(kUsed), 0u);
}

TEST_F(SavedRanges, OverlappingRangesRestoreInSavingOrder) {
  for (u32 i = 0; i < 4; i++) set(kData + 4 * i, 0x100 + i);
  ASSERT_EQ(call(kSave, {kRanges, kData, 12}), 1u);
  set(kData + 4, 0xBBBB);
  ASSERT_EQ(call(kSave, {kRanges, kData + 4, 12}), 1u);  // words 1 to 3, word 1 changed
  for (u32 i = 0; i < 4; i++) set(kData + 4 * i, 0);
  // The first range puts 0x101 in word 1, then the second overwrites it with 0xBBBB. Restoring
  // newest first would leave 0x101 there instead.
  call(kRestore, {kRanges, 0});
  EXPECT_EQ(word(kData), 0x100u);
  EXPECT_EQ(word(kData + 4), 0xBBBBu);  // the later save's bytes remain
  EXPECT_EQ(word(kData + 8), 0x102u);
  EXPECT_EQ(word(kData + 12), 0x103u);
}

TEST_F(SavedRanges, RestoringFromAnEntryPopsOnlyThoseAfterIt) {
  set(kData, 1);
  set(kData + 16, 2);
  ASSERT_EQ(call(kSave, {kRanges, kData, 4}), 1u);
  ASSERT_EQ(call(kSave, {kRanges, kData + 16, 4}), 1u);
  set(kData, 9);
  set(kData + 16, 9);
  call(kRestore, {kRanges, 2});  // from = count: nothing
  EXPECT_EQ(word(kData + 16), 9u);
  EXPECT_EQ(word(kCount), 2u);
  // The index names the first entry to pop, so 1 restores the second range and leaves the first
  // saved, with its one word still in use.
  call(kRestore, {kRanges, 1});
  EXPECT_EQ(word(kData), 9u);
  EXPECT_EQ(word(kData + 16), 2u);
  EXPECT_EQ(word(kCount), 1u);
  EXPECT_EQ(word(kUsed), 1u);
}

TEST_F(SavedRanges, ThePollPointsNeitherCountNorYieldWhileARangeIsHeld) {
  set(kPollCount, 0xFFFF);
  ASSERT_EQ(call(kSave, {kRanges, kData, 4}), 1u);
  // Saving the same range again counts separately, so two holds have to be released before a poll
  // can yield.
  ASSERT_EQ(call(kSave, {kRanges, kData, 4}), 1u);
  EXPECT_EQ(word(kSavedRangesHeld), 2u);
  call(kPoll);
  call(kSpin);
  EXPECT_EQ(imports.count("yield"), 0u);
  // The counter sits just below its limit, so a single counted poll would have changed it. It is
  // still 0xFFFF: held polls are not counted at all.
  EXPECT_EQ(word(kPollCount), 0xFFFFu);
  call(kRestore, {kRanges, 1});
  call(kPoll);
  EXPECT_EQ(imports.count("yield"), 0u);
  call(kRestore, {kRanges, 0});
  EXPECT_EQ(word(kSavedRangesHeld), 0u);
  call(kPoll);
  EXPECT_EQ(imports.count("yield"), 1u);
  module.stop_unwind();
}

// The model replay's capture area is not in a state either: the poll points count on but only
// yield once the replay is over.
TEST_F(SavedRanges, ThePollPointsCountButDoNotYieldWhileAReplayCaptures) {
  set(kPollCount, 0xFFFF);
  set(kCaptureFlag, 1);
  call(kPoll);
  call(kPoll);
  EXPECT_EQ(imports.count("yield"), 0u);
  // Both polls were counted, 0xFFFF to 0x10001, although the limit was passed on the first. The
  // yield stays due, and the first poll after the capture takes it and resets the counter.
  EXPECT_EQ(word(kPollCount), 0x10001u);
  set(kCaptureFlag, 0);
  call(kPoll);
  EXPECT_EQ(imports.count("yield"), 1u);
  EXPECT_EQ(word(kPollCount), 0u);
  module.stop_unwind();
}

}  // namespace
}  // namespace saved_ranges_test
}  // namespace scene_hooks_test

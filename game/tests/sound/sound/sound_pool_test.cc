// The driver's memory pool: where each end's blocks land, what freeing gives back, and the tick
// held off around every list change.
#include "sound/global_addresses.h"
#include "sound_fixture.h"

namespace sound_test {
namespace {

constexpr u32 kFirstData = kPoolHead + 32;  // right after the head block and its own header

class Pool : public SoundModule {
 protected:
  void SetUp() override {
    SoundModule::SetUp();
    open_tick_event();
    call(kInitPool);
  }
  u32 low(u32 n) { return call(kAllocLow, n); }
  u32 high(u32 n) { return call(kAllocHigh, n); }
  void free(u32 data) { call(kFree, data); }
  // The data addresses of the listed blocks, from the head's successor on.
  std::vector<u32> blocks() {
    std::vector<u32> out;
    for (u32 b = word(kPoolHead + 12); b != 0 && out.size() < 64; b = word(b + 12)) {
      out.push_back(b + 16);
    }
    return out;
  }
};

TEST_F(Pool, StartsWithTheHeadBlockAlone) {
  EXPECT_EQ(half(kPoolHead), 0x8000);
  EXPECT_EQ(half(kPoolHead + 2), 0);
  EXPECT_EQ(word(kPoolHead + 4), 0u);
  EXPECT_EQ(word(kPoolHead + 8), kPoolHead + 16);
  EXPECT_EQ(word(kPoolHead + 12), 0u);
  EXPECT_EQ(word(game_globals::sound_memory_pool_head), kPoolHead);
  EXPECT_EQ(word(game_globals::sound_memory_pool_end), kPoolEnd);
  EXPECT_EQ(word(game_globals::sound_unread_memory_pool_size), 25328u);
}

TEST_F(Pool, TheFirstLowBlockFollowsTheHeadAndTheFirstHighBlockEndsAtTheTop) {
  const u32 a = low(40);
  EXPECT_EQ(a, kFirstData);
  EXPECT_EQ(half(a - 16), 2);
  EXPECT_EQ(word(a - 8), a + 40);  // the end is not rounded
  const u32 b = high(100);
  EXPECT_EQ(b, kPoolEnd - 128 + 16);
  EXPECT_EQ(word(b - 8), b + 100);
  EXPECT_EQ(word(b - 4), 0u);
  // The next low header goes to the 16-byte boundary after the unrounded end.
  const u32 c = low(8);
  EXPECT_EQ(c, a + 48 + 16);
  EXPECT_EQ(blocks(), (std::vector<u32>{a, c, b}));
}

TEST_F(Pool, AZeroByteRequestTakesAHeaderAndAValidAddress) {
  const u32 a = low(0);
  EXPECT_EQ(a, kFirstData);
  EXPECT_EQ(word(a - 8), a);
  EXPECT_EQ(low(0), a + 16);
}

struct GapCase {
  u32 size;
  bool fits_in_the_freed_gap;
};

class PoolGap : public Pool, public ::testing::WithParamInterface<GapCase> {};

// Blocks of 16, 32 and 16 bytes; the middle one freed leaves a gap of exactly 48 bytes.
TEST_P(PoolGap, AFreedMiddleBlockIsReusedWhenTheRequestFits) {
  const u32 a = low(16);
  const u32 b = low(32);
  const u32 c = low(16);
  free(b);
  ASSERT_EQ(blocks(), (std::vector<u32>{a, c}));
  const u32 d = low(GetParam().size);
  EXPECT_EQ(d, GetParam().fits_in_the_freed_gap ? b : c + 16 + 16);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PoolGap,
                         ::testing::Values(GapCase{32, true}, GapCase{17, true},
                                           GapCase{33, false}));

TEST_F(Pool, TheHighEndPrefersTheTailGapAndTheLowEndTheLowestGap) {
  const u32 a = low(16);
  const u32 b = low(64);
  const u32 c = low(16);
  const u32 d = low(16);
  free(b);  // a gap between a and c, and the tail gap after d
  EXPECT_EQ(high(16), kPoolEnd - 32 + 16);
  EXPECT_EQ(low(16), b);
  EXPECT_EQ(blocks(), (std::vector<u32>{a, b, c, d, kPoolEnd - 16}));
}

TEST_F(Pool, TheHighEndFallsBackToTheHighestInnerGapThatFits) {
  const u32 a = low(16);
  const u32 b = low(64);
  const u32 c = low(16);
  const u32 d = low(64);
  const u32 e = low(16);
  ASSERT_NE(high(kPoolEnd - (e + 16) - 16), 0u);  // the tail gap filled exactly
  free(b);
  free(d);
  // Both inner gaps fit 64 bytes; the higher one is used, at its top.
  EXPECT_EQ(high(48), d + 16);
  const auto listed = blocks();
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[0], a);
  EXPECT_EQ(listed[1], c);
  EXPECT_EQ(listed[2], d + 16);
  EXPECT_EQ(listed[3], e);
}

TEST_F(Pool, TheLargestBlockFillsTheWindowAndOneByteMoreFails) {
  EXPECT_EQ(low(25297), 0u);
  EXPECT_EQ(high(25297), 0u);
  EXPECT_EQ(high(25296), kFirstData);
  free(kFirstData);
  EXPECT_EQ(low(25296), kFirstData);
  EXPECT_EQ(low(0), 0u);
}

TEST_F(Pool, ARequestLargerThanAnyRoundingLeavesThePoolAlone) {
  for (const u32 n : {0xFFFFFFF8u, 0xFFFFFFFFu, 0x80000000u}) {
    EXPECT_EQ(low(n), 0u) << n;
    EXPECT_EQ(high(n), 0u) << n;
  }
  EXPECT_TRUE(blocks().empty());
  EXPECT_TRUE(tick_enabled());
}

TEST_F(Pool, AFailedAllocationLeavesTheTickEnabledAndTheListUnchanged) {
  const u32 a = low(25000);
  ASSERT_NE(a, 0u);
  call(kHoldTick);
  EXPECT_EQ(low(400), 0u);
  EXPECT_TRUE(tick_enabled());
  EXPECT_EQ(high(400), 0u);
  EXPECT_EQ(blocks(), (std::vector<u32>{a}));
}

TEST_F(Pool, FreeingTheHeadOrAnAddressNeverHandedOutChangesNothing) {
  const u32 a = low(16);
  const u32 b = low(16);
  const auto before = bytes(kPoolHead, 96);
  for (const u32 p : {kPoolHead + 16, a + 8, 0x80066000u, 0u}) {
    call(kHoldTick);
    free(p);
    EXPECT_EQ(bytes(kPoolHead, 96), before) << std::hex << p;
    EXPECT_TRUE(tick_enabled());
  }
  free(b);
  free(b);  // already freed
  EXPECT_EQ(blocks(), (std::vector<u32>{a}));
}

TEST_F(Pool, AListThatLoopsIsWalkedNoFurtherThanThePoolHolds) {
  const u32 a = low(25000);
  set(a - 4, a - 16);  // the block names itself as its successor
  ASSERT_TRUE(qel_testkit::ends_within([&] {
    low(400);
    high(400);
    free(0x80066000);
  }));
  EXPECT_EQ(low(400), 0u);
  EXPECT_EQ(high(400), 0u);
  free(0x80066000);
  EXPECT_EQ(word(a - 4), a - 16);
  EXPECT_TRUE(tick_enabled());
}

TEST_F(Pool, AllocatedMemoryReadsAsZeroOverTheRequestedSizeOnly) {
  fill(kPoolHead + 16, 256, 0xAA);
  fill(kPoolEnd - 64, 64, 0xAA);
  const u32 a = low(23);
  EXPECT_EQ(bytes(a, 23), std::vector<u8>(23, 0));
  EXPECT_EQ(byte(a + 23), 0xAA);
  const u32 b = high(5);
  EXPECT_EQ(bytes(b, 5), std::vector<u8>(5, 0));
}

// Inside the walk the tick is held off; the inner EnableEvent ends an outer hold-off too.
TEST_F(Pool, TheTickIsHeldOffWhileTheListIsWalked) {
  low(16);
  low(16);
  set(kPollCount, 0xFFFF);  // the walk's next poll yields
  ASSERT_TRUE(qel_testkit::call_test(module, kAllocLow, 16));
  ASSERT_EQ(module.async_state(), AsyncState::Unwinding);
  module.stop_unwind();
  EXPECT_FALSE(tick_enabled());
  module.bridge().resume_result = 0;
  module.start_rewind(module.bridge().unwind_area);
  EXPECT_EQ(call(kAllocLow), kFirstData + 64);
  EXPECT_TRUE(tick_enabled());
}

TEST_F(Pool, HoldingTheTickOffThenAllocatingEndsTheHoldOff) {
  call(kHoldTick);
  call(kDeliverTick);
  ASSERT_EQ(word(kTickRuns), 0u);
  low(16);
  EXPECT_TRUE(tick_enabled());
  call(kDeliverTick);
  EXPECT_EQ(word(kTickRuns), 1u);
  call(kHoldTick);
  free(kFirstData);
  EXPECT_TRUE(tick_enabled());
}

class PoolCopy : public Pool, public ::testing::WithParamInterface<u32> {};

TEST_P(PoolCopy, ClearAndCopyTouchExactlyTheirBytes) {
  const u32 n = GetParam();
  constexpr u32 kSource = 0x80100000;
  constexpr u32 kDestination = 0x80100100;
  for (u32 i = 0; i < 64; ++i) module.memory().base()[kSource + i] = static_cast<u8>(i + 1);
  fill(kDestination, 64, 0xEE);
  call(kCopy, kDestination, kSource, n);
  EXPECT_EQ(bytes(kDestination, n), bytes(kSource, n));
  EXPECT_EQ(byte(kDestination + n), 0xEE);
  call(kClear, kDestination, n);
  EXPECT_EQ(bytes(kDestination, n), std::vector<u8>(n, 0));
  EXPECT_EQ(byte(kDestination + n), 0xEE);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PoolCopy, ::testing::Values(0u, 3u, 4u, 16u, 23u, 37u));

}  // namespace
}  // namespace sound_test

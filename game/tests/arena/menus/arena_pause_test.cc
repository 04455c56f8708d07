// The pause screen: opening both kinds and closing, the frozen frame moved and copied through
// the GPU device, the box blur against the host's on random frames, the L2 passes, the copy's
// freeing, the background reset and the two handlers reached through the dispatcher.
#include <random>

#include "arena_menus_fixture.h"

namespace arena_menus_test {
namespace {

using Pause = Menus;

// The standard fixes the sequence of mt19937 for a seed, so a failing frame comes back on the next
// run. The cast keeps the low 16 bits, bit 15 among them, which the blur has to clear.
std::vector<u16> random_frame(u32 seed) {
  std::mt19937 rng(seed);
  std::vector<u16> px(320 * 218);
  for (u16& p : px) p = static_cast<u16>(rng());
  return px;
}

// A pause opened with a copy, the pending pass made.
void open_with_copy(Pause& t) {
  t.call(kOpenPause, {1});
  ASSERT_NE(t.word(g::arena_menu_screen_copy), 0u);
}

TEST_F(Pause, OpeningAnOrdinaryBoutsPauseShowsPageZeroAndFreezesTheShownFrame) {
  // The frame on screen (buffer 1 while buffer 0 is built) through the device's memory.
  const auto frame = random_frame(5);
  constexpr u32 kRect = kScratch, kData = 0x80100000;
  set_half(kRect, 0), set_half(kRect + 2, 256), set_half(kRect + 4, 320), set_half(kRect + 6, 218);
  for (u32 i = 0; i < frame.size(); ++i) set_half(kData + 2 * i, frame[i]);
  call(kLoadImage, {kRect, kData});
  // The upload must have finished before the pause reads the frame out of video memory.
  call(kSync);
  set(g::arena_current_menu, page(3));
  call(kOpenPause, {1});
  EXPECT_EQ(pauses_reached, 1u);
  EXPECT_EQ(word(g::arena_current_menu), page(0));
  EXPECT_EQ(word(g::arena_menu_previous), 0u);
  EXPECT_EQ(shalf(page(0) + 18), 0);
  EXPECT_EQ(shalf(page(2) + 18), 1);
  EXPECT_EQ(logged(kSetState), std::vector<u32>{0});
  EXPECT_EQ(logged(kStopEffects).size(), 1u);
  EXPECT_EQ(logged(kSound), std::vector<u32>{31});
  EXPECT_EQ(byte(g::arena_menu_paused), 1);
  EXPECT_EQ(byte(g::arena_menu_blur_pending), 1);
  EXPECT_EQ(byte(g::arena_menu_blur_count), 0);
  EXPECT_EQ(copy_pixels(), frame);
  // The frozen frame lies at (320, 256) in video memory too.
  call(kStoreImage, {kRect, kData});
  set_half(kRect, 320);
  call(kStoreImage, {kRect, kData});
  call(kSync);
  // A step of 997 gives 70 samples, and as it shares no factor with 320 they fall in 70 different
  // columns.
  for (u32 i = 0; i < frame.size(); i += 997) ASSERT_EQ(half(kData + 2 * i), frame[i]) << i;
}

TEST_F(Pause, APracticePauseShowsPageSevenOnItsSecondItemAndAnyOtherKindCloses) {
  call(kOpenPause, {2});
  EXPECT_EQ(word(g::arena_current_menu), page(7));
  EXPECT_EQ(shalf(page(7) + 18), 1);
  clear_log();
  set_byte(g::arena_menu_upper_caption, 4);
  // Closing sets state 1, where opening set 0, and plays the same sound 31. It also clears the
  // upper caption and does not raise pauses_reached.
  call(kOpenPause, {0});
  EXPECT_EQ(pauses_reached, 1u);
  EXPECT_EQ(word(g::arena_current_menu), 0u);
  EXPECT_EQ(byte(g::arena_menu_upper_caption), 0);
  EXPECT_EQ(logged(kSetState), std::vector<u32>{1});
  EXPECT_EQ(logged(kSound), std::vector<u32>{31});
}

TEST_F(Pause, AUniformFrameStaysAsItIsButForBit15) {
  open_with_copy(*this);
  set_copy_pixels(std::vector<u16>(320 * 218, 0x8000 | 0x1234));
  for (u32 n = 0; n < 3; ++n) call(kBlur);
  const auto px = copy_pixels();
  // The sum is taken before the division: green is 17 and 4 * 17 / 4 = 17, while quartering first
  // would give 4 * 4 = 16. The pass ends at pixel 320 * 217 - 2, whose lower right neighbour, 321
  // further on, is the frame's last.
  for (u32 i = 0; i + 1 < 320 * 217; ++i) ASSERT_EQ(px[i], 0x1234) << i;
  EXPECT_EQ(px[320 * 217 - 1], 0x9234);  // the pixels the pass leaves alone
  EXPECT_EQ(px[320 * 218 - 1], 0x9234);
}

TEST_F(Pause, OneWhitePixelSpreadsUpAndLeftAsQuarters) {
  open_with_copy(*this);
  std::vector<u16> px(320 * 218, 0);
  px[320 * 100 + 50] = 0x7FFF;
  set_copy_pixels(px);
  call(kBlur);
  const auto out = copy_pixels();
  for (u32 i = 0; i < out.size(); ++i) {
    const u32 x = i % 320, y = i / 320;
    // Each output pixel averages itself with its right, lower and lower right neighbours, so the
    // white one reaches its own place and those to the left, above and above left. Each channel
    // becomes 31 / 4 = 7.
    const bool lit = (x == 50 || x == 49) && (y == 100 || y == 99);
    ASSERT_EQ(out[i], lit ? (7 | 7 << 5 | 7 << 10) : 0) << x << "," << y;
  }
}

TEST_F(Pause, ThePassIsTheHostsBoxBlurOnRandomFrames) {
  open_with_copy(*this);
  for (const u32 seed : {1u, 77u, 9001u}) {
    auto px = random_frame(seed);
    set_copy_pixels(px);
    call(kBlur);
    px = host_blur(px);
    EXPECT_EQ(copy_pixels(), px) << seed;
    // The second pass starts from a blurred frame, in which the pixels the first one left alone
    // may still carry bit 15.
    call(kBlur);
    EXPECT_EQ(copy_pixels(), host_blur(px)) << seed;
  }
}

TEST_F(Pause, SevenL2PressesMakeFiveExtraPasses) {
  open_with_copy(*this);
  auto px = random_frame(3);
  set_copy_pixels(px);
  // L2 is pressed in seven updates and absent in the last two. The pending pass is not part of the
  // count, which stops at 5, so the frame is blurred six times.
  for (u32 f = 0; f < 9; ++f) {
    pad(0, f < 7 ? arena::kButtonL2 : 0);
    call(kUpdate);
  }
  EXPECT_EQ(byte(g::arena_menu_blur_count), 5);
  EXPECT_EQ(byte(g::arena_menu_blur_pending), 0);
  for (u32 n = 0; n < 6; ++n) px = host_blur(px);  // the pending pass and five more
  EXPECT_EQ(copy_pixels(), px);
}

TEST_F(Pause, WithTheHeapExhaustedThePauseOpensUnblurred) {
  call(kHeapQuiet, {1});
  // Large blocks go first, then 256 byte ones fill what is left, each size until the heap answers
  // 0. The bound of 4096 ends the loop in any case.
  for (const u32 size : {0x10000u, 0x100u}) {
    for (u32 n = 0; n < 4096 && call(kHeapAlloc, {size, 0}) != 0; ++n) {
    }
  }
  ASSERT_EQ(call(kHeapAlloc, {arena::kScreenCopyBytes, 0}), 0u);
  call(kOpenPause, {1});
  EXPECT_EQ(word(g::arena_menu_screen_copy), 0u);
  EXPECT_EQ(byte(g::arena_menu_paused), 1);
  // The update clears the pending flag even with no copy to blur.
  call(kUpdate);
  EXPECT_EQ(byte(g::arena_menu_blur_pending), 0);
  EXPECT_EQ(word(g::arena_menu_screen_copy), 0u);
}

TEST_F(Pause, FreeingKeepsOrReleasesTheBlock) {
  open_with_copy(*this);
  const u32 copy = word(g::arena_menu_screen_copy);
  // Keeping clears the pointer but leaves the block allocated, so the next pause gets another
  // address. Passing 0 gives the block back, and the check for the same address below relies on
  // the heap reusing that place.
  call(kFreeCopy, {1});
  EXPECT_EQ(word(g::arena_menu_screen_copy), 0u);
  call(kOpenPause, {1});  // a new block, the kept one still taken
  EXPECT_NE(word(g::arena_menu_screen_copy), copy);
  const u32 second = word(g::arena_menu_screen_copy);
  call(kFreeCopy, {0});
  EXPECT_EQ(word(g::arena_menu_screen_copy), 0u);
  call(kOpenPause, {1});  // the freed block is taken again
  EXPECT_EQ(word(g::arena_menu_screen_copy), second);
  call(kFreeCopy, {0});
  call(kFreeCopy, {0});  // nothing to free
  EXPECT_EQ(word(g::arena_menu_screen_copy), 0u);
}

TEST_F(Pause, ResumingRunsTheBoutWithOneMoreFrozenFrame) {
  call(kOpenPause, {1});
  clear_log();
  set(g::arena_first_actor + 0xD4, 0x100);
  set(g::arena_second_actor + 0xD4, 0);
  call(kDispatch, {kit::code::kResume, 0});
  EXPECT_EQ(logged(kSetState), std::vector<u32>{1});
  EXPECT_EQ(word(g::arena_current_menu), 0u);
  EXPECT_EQ(word(g::arena_menu_copy_one_more_frame), 1u);
  // Both fighters' words at +0xD4 gain 0xC, and the first keeps the 0x100 it had.
  EXPECT_EQ(word(g::arena_first_actor + 0xD4), 0x10Cu);
  EXPECT_EQ(word(g::arena_second_actor + 0xD4), 0xCu);
}

TEST_F(Pause, GivingUpLeavesTheArenaOrEndsALimitlessRunAtTheWinnerScreen) {
  // A match count of 0 is the limitless run. At its first match giving up leads to state 3, but at
  // match 4 to state 6 with the number taken back to 3. With a count of 2, match 4 leads to state
  // 3 and the number stays.
  const struct {
    u8 match_count;
    s32 match, state, match_after;
  } cases[] = {{0, 1, 3, 1}, {0, 4, 6, 3}, {2, 4, 3, 4}};
  for (const auto& c : cases) {
    call(kOpenPause, {1});
    clear_log();
    set_byte(g::arena_settings + 7, c.match_count);
    set(g::arena_bout_match_number, static_cast<u32>(c.match));
    call(kDispatch, {kit::code::kGiveUp, 0});
    EXPECT_EQ(logged(kSetState), (std::vector<u32>{1, static_cast<u32>(c.state)})) << c.match;
    EXPECT_EQ(sword(g::arena_bout_match_number), c.match_after);
    EXPECT_EQ(word(g::arena_current_menu), 0u);
  }
}

TEST_F(Pause, TheBackgroundResetBlackensBothTilesToTheScreensHeight) {
  set_half(g::arena_display_height, 240);
  for (u32 b = 0; b < 2; ++b) {
    const u32 t = arena::display_buffer(b) + 232;
    set(t + 4, 0x02FFFFFF);
    set(t + 8, 77u << 16 | 5);
  }
  call(kResetBackground);
  for (u32 b = 0; b < 2; ++b) {
    const u32 t = arena::display_buffer(b) + 232;
    // The colour is cleared while the command byte 0x02 above it stays. At +8 the y of 77 becomes
    // 0 and the x of 5 is left alone.
    EXPECT_EQ(word(t + 4), 0x02000000u);
    EXPECT_EQ(shalf(t + 8), 5);
    EXPECT_EQ(shalf(t + 10), 0);
    EXPECT_EQ(shalf(t + 14), 240);
  }
}

}  // namespace
}  // namespace arena_menus_test

// The dialogue windows frame by frame: ages, the growing frame, the choice cursor, the page
// prompt, closing, the portrait cache, the text strip and the span reported to the host.
#include <algorithm>

#include "field_dialogue_fixture.h"

namespace field_dialogue_test {
namespace {

using Windows = FieldDialogue;

TEST_F(Windows, AgesAreRenumberedWithoutGapsAndTheFrontWindowIsLinkedLast) {
  const s16 ages[4] = {2, -1, 0, 3};
  for (u32 k : {0u, 2u, 3u}) open_by_hand(k, k, ages[k]);
  run(kDrawWindows, {kFrameOt, 0});
  EXPECT_EQ(shalf(win(0) + kAge), 1);
  EXPECT_EQ(shalf(win(1) + kAge), -1);
  EXPECT_EQ(shalf(win(2) + kAge), 0);
  EXPECT_EQ(shalf(win(3) + kAge), 2);
}

// The chain at the entry: its packets from the head to the end marker, or empty on a loop.
std::vector<u32> chain(FieldDialogue& t);

// Equal ages are drawn in one pass in index order, so the lower index is linked first and so
// ends up later in the chain, drawn after the higher and in front of it (as the front window,
// linked before both, is drawn after both); they are renumbered consecutively in index order.
TEST_F(Windows, TwoWindowsOfTheSameAgeAreDrawnInOnePassInIndexOrder) {
  open_by_hand(0, 0, 1);
  open_by_hand(1, 1, 0);
  open_by_hand(2, 2, 1);
  run(kDrawWindows, {kFrameOt, 0});
  EXPECT_EQ(shalf(win(1) + kAge), 0);
  EXPECT_EQ(shalf(win(0) + kAge), 1);
  EXPECT_EQ(shalf(win(2) + kAge), 2);
  const std::vector<u32> packets = chain(*this);
  ASSERT_FALSE(packets.empty());
  const auto position = [&](u32 k) {
    const u32 back = (win(k) + kBorder - 320 + 48) & 0xFFFFFF;  // frame.back[0], linked last
    return std::find(packets.begin(), packets.end(), back) - packets.begin();
  };
  const auto p0 = position(0), p1 = position(1), p2 = position(2);
  ASSERT_LT(static_cast<std::size_t>(std::max({p0, p1, p2})), packets.size());
  EXPECT_LT(p2, p0) << "window 0 linked before window 2";
  EXPECT_GT(p1, p0) << "the front window drawn last";
}

// The cursor sprite is placed before the pad moves the choice, the highlight after: the cursor
// follows the highlighted line a frame later, and on the frame of a confirm it is gone.
TEST_F(Windows, TheCursorFollowsTheHighlightAFrameLater) {
  open_by_hand(0, 0, 0);
  set_half(win(0) + kChoiceStatus, 0);
  set_half(win(0) + kChoiceFirst, 1);
  set_half(win(0) + kChoiceCount, 3);
  constexpr u32 kCursor = 892 + 32;  // choice.cursor[0]
  const auto cursor_y = [&] { return shalf(win(0) + kCursor + 10); };
  const auto draw = [&] {
    set(kFrameOt, 0x00FFFFFF);
    run(kDrawWindows, {kFrameOt, 0});
  };
  const s16 top = 20 + 8;  // the frame's y plus 8, a line of 14 per answer
  draw();
  EXPECT_EQ(cursor_y(), top + 14 * 1);
  set_half(kPadRepeated, 0x4000);
  set(win(0) + kCursor, 0x04FFFFFF);
  draw();
  set_half(kPadRepeated, 0);
  EXPECT_EQ(byte(win(0) + kText + kWinHighlight), 2) << "the highlight moves at once";
  EXPECT_EQ(cursor_y(), top + 14 * 1) << "the cursor stays this frame";
  EXPECT_NE(word(win(0) + kCursor) & 0xFFFFFF, 0xFFFFFFu) << "and is linked";
  draw();
  EXPECT_EQ(cursor_y(), top + 14 * 2);
  set(win(0) + kCursor, 0x04FFFFFF);
  set_half(kPadPressed, 0x0020);
  draw();
  EXPECT_EQ(word(win(0) + kCursor) & 0xFFFFFF, 0xFFFFFFu) << "no cursor on the confirm";
  EXPECT_EQ(byte(actor(0) + kActorChoiceResult), 2);
}

// The cursor stands clear of a portrait on the left only; without one, or with one on the right,
// it keeps to the frame's left edge.
TEST_F(Windows, TheCursorMovesRightOnlyForAPortraitOnTheLeft) {
  struct Case {
    const char* what;
    u8 portrait_shown;
    u16 style;  // 0x20: the portrait on the right
    s16 x;      // the frame's x is 40
  };
  const Case cases[] = {
      {"no portrait", 0, 0, 40 + 22},
      {"a portrait on the left", 1, 0, 40 + 90},
      {"a portrait on the right", 1, 0x20, 40 + 22},
      {"a portrait not yet shown", 2, 0, 40 + 22},
  };
  constexpr u32 kCursor = 892 + 32;  // choice.cursor[0]
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_by_hand(0, 0, 0);
    set_half(win(0) + kChoiceStatus, 0);
    set_half(win(0) + kChoiceFirst, 1);
    set_half(win(0) + kChoiceCount, 2);
    set_byte(win(0) + kPortraitShown, c.portrait_shown);
    set_half(win(0) + kStyle, static_cast<u16>((half(win(0) + kStyle) & ~0x20) | c.style));
    set(kFrameOt, 0x00FFFFFF);
    run(kDrawWindows, {kFrameOt, 0});
    EXPECT_EQ(shalf(win(0) + kCursor + 8), c.x);
    EXPECT_EQ(shalf(win(0) + kCursor + 10), 20 + 8 + 14);
  }
}

TEST_F(Windows, AnOpeningFrameGrowsAboutItsCentre) {
  open_by_hand(0, 0, 0);
  const s16 rect[4] = {40, 100, 240, 72};
  std::memcpy(memory + win(0) + kRect, rect, 8);
  set_half(win(0) + kTimer, 7);
  set(win(0) + kSlide, 3u << 16);
  set(win(0) + kSlide + 4, static_cast<u32>(-2 << 16));
  set(win(0) + kSlideStep, 0);
  set(win(0) + kSlideStep + 4, 0);
  run(kDrawFrame, {kFrameOt, 0, 0});
  // Piece 0 at (X - 8, Y - 7), piece 5 (top edge) W - 16 wide, piece 1 (right edge) at X + W - 8.
  const u32 piece0 = win(0) + kBorder, piece1 = piece0 + 20, piece5 = piece0 + 100;
  EXPECT_EQ(shalf(piece0 + 8), 145 + 3 - 8);
  EXPECT_EQ(shalf(piece0 + 10), 129 - 2 - 7);
  EXPECT_EQ(shalf(piece5 + 16), 30 - 16);
  EXPECT_EQ(shalf(piece1 + 8), 145 + 3 + 30 - 8);
  EXPECT_EQ(shalf(piece1 + 18), 0);  // H = 16: side edges of height 0
}

struct ChoiceCase {
  s16 index;
  u16 repeated;
  s16 expected;
};

TEST_F(Windows, TheChoiceCursorWrapsBothWays) {
  const ChoiceCase cases[] = {{2, 0x4000, 0}, {0, 0x1000, 2}, {0, 0x5000, 0}, {1, 0, 1}};
  open_by_hand(0, 0, 0);
  for (const ChoiceCase& c : cases) {
    set_half(win(0) + kChoiceStatus, 0);
    set_half(win(0) + kChoiceFirst, 1);
    set_half(win(0) + kChoiceCount, 3);
    set_half(win(0) + kChoiceIndex, static_cast<u16>(c.index));
    set_half(kPadRepeated, c.repeated);
    run(kUpdateChoice, {0});
    EXPECT_EQ(shalf(win(0) + kChoiceIndex), c.expected) << c.index << " " << c.repeated;
    EXPECT_EQ(byte(win(0) + kText + kWinHighlight), 1 + c.expected);
  }
}

TEST_F(Windows, AWindowBehindKeepsItsHighlightClearedAndIgnoresThePad) {
  open_by_hand(0, 0, 1);
  set_half(win(0) + kChoiceStatus, 0);
  set_half(win(0) + kChoiceCount, 3);
  set_half(kPadRepeated, 0x4000);
  run(kUpdateChoice, {0});
  EXPECT_EQ(shalf(win(0) + kChoiceIndex), 0);
  EXPECT_EQ(byte(win(0) + kText + kWinHighlight), 255);
}

TEST_F(Windows, ThePromptShowsFromTheThirdFrameItMay) {
  open_by_hand(0, 0, 0);
  set_half(win(0) + kChoiceStatus, static_cast<u16>(-1));
  std::vector<bool> linked;
  for (u32 f = 0; f < 4; f++) {
    set_half(win(0) + kPromptStatus, 0);
    set(win(0) + kPromptSprite, 0x04FFFFFF);
    run(kDrawFrame, {kFrameOt, 0, 0});
    linked.push_back((word(win(0) + kPromptSprite) & 0xFFFFFF) != 0xFFFFFF);
  }
  EXPECT_EQ(linked, (std::vector<bool>{false, false, true, true}));
  set_half(win(0) + kPromptStatus, static_cast<u16>(-1));
  run(kDrawFrame, {kFrameOt, 0, 0});
  EXPECT_EQ(shalf(win(0) + kPromptDelay), 2);
}

TEST_F(Windows, ConfirmWritesTheLineUnderTheCursorEvenWithoutAChoice) {
  open_by_hand(0, 1, 0);
  set_byte(actor(1) + kActorChoiceResult, 255);
  set_half(win(0) + kChoiceFirst, 2);
  set_half(win(0) + kChoiceIndex, 1);
  set_half(kPadPressed, 0x0020);
  run(kDrawWindows, {kFrameOt, 0});
  EXPECT_EQ(byte(actor(1) + kActorChoiceResult), 3);
}

TEST_F(Windows, ClosingFreesTheWindowAndClearsTheUpperByteOfTheOpenBits) {
  open_by_hand(2, 1, 0);
  set_half(kWorkOpenWindows, 0xFF0F);
  set(kMessageSlots + 8, 0);
  run(kCloseWindow, {2});
  EXPECT_EQ(half(kWorkOpenWindows), 0x000B);
  EXPECT_EQ(shalf(win(2) + kBusy), -1);
  EXPECT_EQ(shalf(win(2) + kAge), -1);
  EXPECT_EQ(shalf(win(2) + kOwner), 255);
  EXPECT_EQ(sword(kMessageSlots + 8), -1);
  run(kCloseWindow, {2});  // twice is harmless
  EXPECT_EQ(half(kWorkOpenWindows), 0x000B);
}

TEST_F(Windows, AnExpiredWindowClosesOnTheNextFrameAndTimersCountDown) {
  open_by_hand(0, 0, 0);  // no message active: expired
  open_by_hand(1, 1, 1);
  set_half(win(1) + kTimer, 3);
  run(kCloseExpiredWindows);
  EXPECT_EQ(shalf(win(0) + kBusy), -1);
  EXPECT_EQ(shalf(win(1) + kBusy), 0);
  EXPECT_EQ(shalf(win(1) + kTimer), 2);
  set_half(win(1) + kCleared, 0);
  run(kCloseExpiredWindows);
  EXPECT_EQ(shalf(win(1) + kBusy), -1);
}

TEST_F(Windows, APortraitIsShownOnlyForItsWholeCharacterNumber) {
  open_by_hand(0, 0, 0);
  set_byte(win(0) + kPortraitShown, 1);
  set_byte(win(0) + kPortrait, 44);
  EXPECT_EQ(run(kIsPortraitShown, {44}), 0xFFFFFFFFu);
  EXPECT_EQ(run(kIsPortraitShown, {300}), 0u);
  set_half(kPortraitSlots, 7);
  set_half(kPortraitSlots + 2, 0);
  set(kPortraitLastSlot, 2);
  run(kResetPortraitSlots);
  EXPECT_EQ(half(kPortraitSlots), 255);
  EXPECT_EQ(half(kPortraitSlots + 2), 255);
  EXPECT_EQ(word(kPortraitLastSlot), 0u);
}

// The chain at the entry: its packets from the head to the end marker, or empty on a loop.
std::vector<u32> chain(FieldDialogue& t) {
  std::vector<u32> packets;
  for (u32 p = t.word(kFrameOt) & 0xFFFFFF; p != 0xFFFFFF; p = t.word(0x80000000 | p) & 0xFFFFFF) {
    if (packets.size() > 4096) return {};
    packets.push_back(p);
  }
  return packets;
}

TEST_F(Windows, TwoOnTopWindowsAreEachLinkedOnceAndTheSpanIsReported) {
  run(kStartScreen);
  for (u32 k = 0; k < 4; k++) open_by_hand(k, k, static_cast<s16>(k));
  set_half(win(1) + kOnTop, 1);
  set_half(win(3) + kOnTop, 1);
  imports.clear();
  // The windows are drawn without the expiry pass, which would close them: their messages have
  // not started yet.
  run(kDrawWindows, {kFrameOt, 0});
  const std::vector<u32> packets = chain(*this);
  ASSERT_FALSE(packets.empty()) << "the entry's chain loops";
  // Four windows' modes, frames and text at least, and the texture-window reset.
  EXPECT_GT(packets.size(), 4u * 10u);
  std::vector<u32> sorted = packets;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  ASSERT_EQ(imports.count("present"), 1u);
  const auto& call = imports.calls().back();
  EXPECT_EQ(call.args[0], 6u);
  EXPECT_EQ(word(call.args[1]), packets.front());
  EXPECT_EQ(word(call.args[1] + 4), packets.back());
}

// Each lit pixel of the strip gets the two low bits of every colour component, dark ones stay;
// without a jump mode neither video memory nor the draw environments change.
TEST_F(Windows, TheTextStripBrightensLitPixelsOnlyInAJumpMode) {
  run(kStartScreen);
  const u16 before[4] = {0x0000, 0x8000, 0x7FFF, 0x0421};
  const u16 after[4] = {0x0000, 0x8C63, 0x7FFF, 0x0C63};
  std::vector<u16> strip(256 * 32, 0);
  for (u32 i = 0; i < 4; i++) strip[256 * 31 + 252 + i] = strip[i] = before[i];
  const s16 rect[4] = {0, 480, 256, 32};
  const auto bytes = [](const void* p, std::size_t n) {
    const u8* b = static_cast<const u8*>(p);
    return Bytes(b, b + n);
  };
  run(kLoadImage, {stage(bytes(rect, sizeof rect)), stage(bytes(strip.data(), 2 * strip.size()))});
  const auto vram = [this](u32 x, u32 y) { return hosted.gpu.vram()[1024 * y + x]; };
  ASSERT_EQ(vram(1, 480), 0x8000);
  set_byte(kDrawBlocks + 22, 1);
  set_byte(kDrawBlocks + kDrawBlockSize + 22, 1);
  set_half(kWorkJumpMode, 0);
  run(kBrightenTextStrip);
  EXPECT_EQ(vram(3, 480), 0x0421);
  EXPECT_EQ(byte(kDrawBlocks + 22), 1);
  set_half(kWorkJumpMode, 1);
  run(kBrightenTextStrip);
  for (u32 i = 0; i < 4; i++) {
    EXPECT_EQ(vram(i, 480), after[i]) << i;
    EXPECT_EQ(vram(252 + i, 511), after[i]) << i;
  }
  EXPECT_EQ(byte(kDrawBlocks + 22), 0);
  EXPECT_EQ(byte(kDrawBlocks + kDrawBlockSize + 22), 0);
}

}  // namespace
}  // namespace field_dialogue_test

// The gear shop's notice and questions over the real frame: eight frames to open (six while
// panel 4 grows, two with the text), three lines rendered into the two shared images and the
// fourth label made but never rendered or drawn, one frame to close; the answers of a question,
// the plain notice before a second one, the timed notice; the total's digits shown with the
// next notice only and hidden by its close.
#include "gear_shop_screen_fixture.h"
#include "menu/screens/shop_places.h"
#include "tests/shared/host/heap_blocks.h"

namespace gear_shop_screen_test {
namespace gear_shop_screen_notices_test {
namespace {

// In the tests below the directions and kL1Pad/kR1Pad go into the repeated half of a queued state,
// the other buttons into the pressed half.
constexpr u16 kRightPad = 0x2000, kDownPad = 0x4000, kLeftPad = 0x8000, kUpPad = 0x1000;
constexpr u16 kCirclePad = 0x20, kCrossPad = 0x40, kFourthPad = 0x80, kTopPad = 0x10;
constexpr u16 kR1Pad = 0x08, kL1Pad = 0x04;
constexpr u32 kOpenFrames = 8, kCloseFrames = 1;
constexpr u32 kFirst = 10;
// Passed as the second message it gives a single notice; another value there, such as 20, puts a
// plain notice before the question.
constexpr u32 kNoSecond = 255;

using menu_widgets_test::kRenders;
using menu_widgets_test::rendered_width;
namespace mp = menu_widgets_test::mp;

// The opening, asking and closing calls run their frames themselves, so a test queues all the pad
// input before the call and then checks the number of frames that ran.
class GearShopNotice : public GearShopScreenTest {
 protected:
  void SetUp() override {
    GearShopScreenTest::SetUp();
    set_byte(state + gs::kScreenActive, 1);
    set(kRenders, 0);
    call(kMarkersOpen);
  }
  u32 label(u32 k) const { return word(state + ms::kNoticeLabels + 4 * k); }
  // Queues empty pad states without running a frame, to carry later presses past frames that
  // should see no input.
  void idle(u32 frames) {
    for (u32 k = 0; k < frames; ++k) empty_frame();
  }
  // One pair is one frame's input, so the length of the list is also the number of frames it
  // covers.
  void press(std::initializer_list<std::pair<u16, u16>> states) {
    for (const auto& [repeated, pressed] : states) queue(repeated, pressed);
  }
  std::vector<u32> used() {
    auto ram = module.memory();
    return heap_test::used_blocks(ram);
  }
};

TEST_F(GearShopNotice, OpeningTakesEightFramesAndRendersThreeLinesIntoTwoImages) {
  const std::vector<u32> before = used();
  call(kNoticeOpen, {kFirst});
  EXPECT_EQ(frames_run(), kOpenFrames);
  EXPECT_EQ(flag(gf::kPanel4Drawn), 1u);
  EXPECT_EQ(flag(gf::kNoticeShown), 1u);
  ASSERT_EQ(word(kRenders), 3u) << "the fourth label is never rendered";
  for (u32 k = 0; k < 4; ++k) {
    SCOPED_TRACE(::testing::Message() << "label " << k);
    const u32 l = label(k);
    ASSERT_NE(l, 0u);
    // Label 3 exists but keeps width 0 and its rendered byte at 0.
    if (k == 3) {
      EXPECT_EQ(byte(l + 126), 0u);
      EXPECT_EQ(byte(l + 127), 0u);
      continue;
    }
    EXPECT_EQ(byte(l + 126), rendered_width(kFirst + k));
    EXPECT_EQ(byte(l + 127), 1u);
    EXPECT_EQ(vx(l + 80, 0), 80);
    EXPECT_EQ(vy(l + 80, 0), 80 + 16 * static_cast<s32>(k));
    EXPECT_EQ(vx(l + 80, 3), 80 + static_cast<s32>(rendered_width(kFirst + k)));
    EXPECT_EQ(vy(l + 80, 3), 93 + 16 * static_cast<s32>(k));
  }
  // The second image lies directly under the first: 78 + 13 = 91. The rectangle is held by the
  // even label of a pair, while the odd one has just the image's address.
  const std::array<s16, 4> first_rect = {320, 78, 58, 13}, third_rect = {320, 91, 58, 13};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(shalf(label(0) + 112 + 2 * i), first_rect[i]);
    EXPECT_EQ(shalf(label(2) + 112 + 2 * i), third_rect[i]);
    EXPECT_EQ(shalf(label(1) + 112 + 2 * i), 0) << "an odd label's rectangle stays zero";
  }
  EXPECT_EQ(word(label(1) + 120), word(label(0) + 120)) << "labels 1 and 3 share the images";
  // The last frame drew the three lines and not the fourth.
  const std::vector<u32> c = chain(entry(4));
  for (u32 k = 0; k < 4; ++k) {
    // A label holds two 40-byte quads, and bit 0 of byte 125 tells which of them the last frame
    // used; the other would not be in the chain.
    const u32 quad = label(k) + 40 * (byte(label(k) + 125) & 1);
    EXPECT_EQ(std::count(c.begin(), c.end(), quad), k < 3 ? 1 : 0) << "label " << k;
  }
  clear_log();
  call(kNoticeClose);
  EXPECT_EQ(frames_run(), kCloseFrames);
  EXPECT_EQ(flag(gf::kPanel4Drawn), 0u);
  EXPECT_EQ(flag(gf::kNoticeShown), 0u);
  // The block lists must match exactly, so a label, image or panel block left behind by the close
  // fails here.
  EXPECT_EQ(used(), before) << "the labels, their images and the panel's blocks are freed";
}

TEST_F(GearShopNotice, ItsPanelOpensAtTheShopsNoticePlaceAndTheCloseLeavesNothingDrawn) {
  using namespace menu::screens;
  call(kNoticeOpen, {kFirst});
  const u32 p = panel(4);
  EXPECT_EQ(rect(p + mp::kFillVerts),
            (std::array<s32, 4>{kShopNoticeX, kShopNoticeY, kShopNoticeX + kGearShopNoticeWidth,
                                kShopNoticeY + kShopNoticeHeight}));
  // Counts the primitives of all 16 entries whose address falls inside the panel. After the close
  // p serves as an address range alone, and the panel's block is not read through it.
  const auto drawn = [&] {
    u32 parts = 0;
    for (u32 k = 0; k < 16; ++k) {
      for (const u32 prim : chain(entry(k))) parts += prim >= p && prim < p + mp::kFrameVerts;
    }
    return parts;
  };
  EXPECT_GT(drawn(), 0u) << "the open notice's panel is in the last frame";
  call(kNoticeClose);
  EXPECT_EQ(frames_run(), kOpenFrames + kCloseFrames);
  EXPECT_EQ(drawn(), 0u) << "the closing frame draws no part of the panel";
}

// The queued states start with the question's first frame, after the opening; answer is 1 for yes
// and 0 for no.
struct Question {
  const char* name;
  std::vector<std::pair<u16, u16>> answer_frames;
  u32 answer;
};

TEST_F(GearShopNotice, AQuestionStartsOnNoAndOnlyLeftRightCircleAndCrossCount) {
  const Question cases[] = {
      {"an immediate circle", {{0, kCirclePad}}, 0},
      {"left then circle", {{kLeftPad, 0}, {0, kCirclePad}}, 1},
      {"left, right, circle", {{kLeftPad, 0}, {kRightPad, 0}, {0, kCirclePad}}, 0},
      {"cross after left", {{kLeftPad, 0}, {0, kCrossPad}}, 0},
      {"the other buttons",
       {{kLeftPad, 0},
        {kUpPad, 0},
        {kDownPad, 0},
        {0, kFourthPad},
        {0, kTopPad},
        {kL1Pad, 0},
        {kR1Pad, 0},
        {0, kCirclePad}},
       1},
  };
  for (const Question& q : cases) {
    SCOPED_TRACE(q.name);
    clear_log();
    set(kPadQueue, 0), set(kPadQueue + 4, 0);
    // Empty states cover the opening, so the first answer state meets the question and not the
    // growing panel.
    idle(kOpenFrames);
    for (const auto& s : q.answer_frames) queue(s.first, s.second);
    EXPECT_EQ(call(kNoticeAskYesNo, {kFirst, kNoSecond, 1}), q.answer);
    // The question lasts exactly as long as its input: left then circle takes 8 + 2 + 1 = 11
    // frames.
    EXPECT_EQ(frames_run(), kOpenFrames + q.answer_frames.size() + kCloseFrames);
    const std::vector<u32> marks = logged(kTagFrameMarks);
    ASSERT_GT(marks.size(), kOpenFrames);
    EXPECT_EQ(marks[kOpenFrames - 1], 0u) << "no mark while the notice opens";
    EXPECT_EQ(marks[kOpenFrames], 2u) << "no is marked from the question's first frame";
    EXPECT_EQ(marks.back(), 0u) << "both marks cleared before the close";
    const std::vector<u32> sounds = logged(kTagSound);
    // Sound 2 belongs to a confirmed answer: one for circle, none for cross, even though both can
    // return 0.
    const bool circled = q.answer_frames.back().second == kCirclePad;
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 2u), circled ? 1 : 0);
  }
}

TEST_F(GearShopNotice, ASecondNoticeFollowsAPlainOneWhoseButtonsOnlyCloseIt) {
  // The queue follows the whole call: 8 frames opening, 2 in the plain notice, 1 closing and 8
  // opening again, then 2 in the question. One idle frame too few would shift Left into the second
  // opening.
  idle(kOpenFrames);
  press({{kLeftPad, 0}, {0, kCrossPad}});  // no choice in the plain notice
  idle(kCloseFrames + kOpenFrames);
  press({{kLeftPad, 0}, {0, kCirclePad}});
  EXPECT_EQ(call(kNoticeAskYesNo, {kFirst, 20, 1}), 1u);
  // 16 + 2 + 1 + 2 + 1 = 22 frames. The plain notice lasts two frames because Left does not close
  // it and cross does.
  EXPECT_EQ(frames_run(), 2 * kOpenFrames + 2 + kCloseFrames + 2 + kCloseFrames);
  ASSERT_EQ(word(kRenders), 6u);
  const std::vector<u32> marks = logged(kTagFrameMarks);
  EXPECT_EQ(marks[kOpenFrames], 0u) << "the plain notice marks nothing, even after Left";
  EXPECT_EQ(marks[kOpenFrames + 1], 0u);
}

TEST_F(GearShopNotice, ATimedNoticeClosesAfter59FramesOrAtTheFirstInput) {
  // A third argument of 0 makes the notice timed. Without input it runs 8 + 59 + 1 = 68 frames and
  // returns no.
  EXPECT_EQ(call(kNoticeAskYesNo, {kFirst, kNoSecond, 0}), 0u);
  EXPECT_EQ(frames_run(), kOpenFrames + 59 + kCloseFrames);

  clear_log();
  // Four idle frames follow the opening and Left comes in the fifth, which both ends the wait and
  // moves the choice to yes.
  idle(kOpenFrames + 4);
  press({{kLeftPad, 0}});
  EXPECT_EQ(call(kNoticeAskYesNo, {kFirst, kNoSecond, 0}), 1u) << "a last Left still counts";
  EXPECT_EQ(frames_run(), kOpenFrames + 5 + kCloseFrames);

  clear_log();
  // Seven idle states put Up in the eighth and last opening frame. The wait then ends before a
  // frame of its own: 8 + 1 = 9 in all.
  idle(kOpenFrames - 1);
  press({{kUpPad, 0}});  // in the opening's last frame
  EXPECT_EQ(call(kNoticeAskYesNo, {kFirst, kNoSecond, 0}), 0u);
  EXPECT_EQ(frames_run(), kOpenFrames + kCloseFrames) << "the first test sees that frame's code";
}

TEST_F(GearShopNotice, TheTotalShowsWithTheNextNoticeOnlyAndTheCloseHidesIt) {
  // The digits lie 80 bytes apart, two 40-byte primitives for each digit; byte 18099 of the
  // details picks the one in use and byte 18100 holds the digit count.
  const u32 list = details() + 4640;
  call(kNoticeTotal, {0, 0});
  EXPECT_EQ(flag(gf::kNoticeTotalState), 2u);
  EXPECT_EQ(byte(details() + 18100), 1u);
  // Read once, when the total is made: the same primitive is looked for after one plain frame and
  // eight opening frames.
  const u32 b = byte(details() + 18099);
  EXPECT_EQ(shalf(list + 40 * b + 8), 107 + 64) << "the single 0 in the ninth column";
  EXPECT_EQ(shalf(list + 40 * b + 10), 84);
  frame();
  std::vector<u32> c = chain(entry(4));
  EXPECT_EQ(std::count(c.begin(), c.end(), list + 40 * b), 0) << "not drawn before the notice";
  call(kNoticeOpen, {kFirst});
  // The state goes from 2, waiting for a notice, to 1, shown, and to 0 at the close.
  EXPECT_EQ(flag(gf::kNoticeTotalState), 1u);
  c = chain(entry(4));
  EXPECT_EQ(std::count(c.begin(), c.end(), list + 40 * b), 1);
  call(kNoticeClose);
  EXPECT_EQ(flag(gf::kNoticeTotalState), 0u);
  c = chain(entry(4));
  EXPECT_EQ(std::count(c.begin(), c.end(), list + 40 * b), 0);

  // With 1 as the second argument the row is at y 100 instead of 84 and the columns start at 83
  // instead of 107. Four digits fill columns 5 to 8, at x 123, 131, 139 and 147, so the last digit
  // stays in the ninth column.
  call(kNoticeTotal, {1234, 1});
  EXPECT_EQ(byte(details() + 18100), 4u);
  const u32 lower = byte(details() + 18099);
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(shalf(list + 80 * k + 40 * lower + 8), 83 + 8 * static_cast<s32>(5 + k));
    EXPECT_EQ(shalf(list + 80 * k + 40 * lower + 10), 100);
  }
  // The total is still waiting here, as no notice was opened; the close must drop it, or it would
  // appear with a later notice.
  clear_log();
  call(kNoticeClose);
  EXPECT_EQ(flag(gf::kNoticeTotalState), 0u) << "a close without a notice still clears it";
  EXPECT_EQ(frames_run(), 1u);
}

}  // namespace
}  // namespace gear_shop_screen_notices_test
}  // namespace gear_shop_screen_test

// The yes/no question and the notices, as tables of pad scripts: the answers, the cancel, the
// card watch inside and outside a command, the timed mode; a notice's growth, lines and upload,
// its close, and the second question only after an answer other than 0.
#include "menu_frame_fixture.h"

namespace menu_frame_test {
namespace menu_frame_notice_test {
namespace {

constexpr u32 kYesMark = 322, kNoMark = 323;  // MenuMarkers marker_shown [2] and [3]

// Adds laid-out markers to the frame fixture, since the question shows its choice through two of
// them.
class Question : public MenuFrameTest {
 protected:
  void SetUp() override {
    MenuFrameTest::SetUp();
    // The marker address is read after the base setup, as it comes out of the menu state.
    markers = word(state + ms::kMarkers);
    call(menu_widgets_test::kMarkersLayout, {0});
  }
  u32 mark(u32 at) const { return byte(markers + at); }
  u32 markers = 0;
};

struct Answer {
  const char* name;
  std::vector<Pad> pads;  // one per frame, from the question's first
  u32 answer;
  u32 cancelled;
};

const Pad kL = repeated(kLeft), kR = repeated(kRight), kO = pressed(kCircle);
const Pad kX = pressed(kCross);

// Circle confirms the current choice, which starts at 0, and left makes it 1. Cross gives 0
// whatever was chosen and sets the cancelled byte, which tells it apart from a confirmed 0.
TEST_F(Question, PadScriptsGiveTheAnswer) {
  const Answer cases[] = {
      {"circle at once", {kO}, 0, 0},
      {"left then circle", {kL, kO}, 1, 0},
      {"left, right, circle", {kL, kR, kO}, 0, 0},
      {"left, left, cross", {kL, kL, kX}, 0, 1},
      {"nothing for a while, then left and circle", {kNothing, kNothing, kNothing, kL, kO}, 1, 0},
      {"the other buttons change nothing",
       {kL, repeated(kUp), repeated(kDown), pressed(kFourth), pressed(kTriangle), pressed(kStart),
        pressed(kSelect), kO},
       1,
       0},
  };
  for (const Answer& c : cases) {
    SCOPED_TRACE(c.name);
    set(kFrames, 0);
    // The cancelled byte and the No mark start out set, so a question that does not clear them
    // itself fails the rows that expect 0.
    set_byte(kYesNoCancelled, 1);
    set_byte(markers + kNoMark, 1);
    play(c.pads);
    EXPECT_EQ(call(kAskYesNo, {1}), c.answer);
    EXPECT_EQ(byte(kYesNoCancelled), c.cancelled);
    // One pad state is used per frame and the question ends on the frame that brings circle or
    // cross, with no frame after it.
    EXPECT_EQ(frames(), c.pads.size());
    EXPECT_EQ(mark(kYesMark), 0u);
    EXPECT_EQ(mark(kNoMark), 0u);
    EXPECT_EQ(byte(card + cs::kPollMode), 0u) << "card_hold";
  }
}

// The first stop sees neither mark, as the plain question waits for a direction before showing
// one. Left then shows Yes, and right swaps it for No.
TEST_F(Question, LeftAndRightMoveTheMarks) {
  suspend_each_frame();
  play({kL, kR, kO});
  std::vector<std::pair<u32, u32>> seen;
  run_resumed(kAskYesNo, {1}, [&] { seen.push_back({mark(kYesMark), mark(kNoMark)}); });
  // Each frame's marks are those the frame before it left.
  EXPECT_EQ(seen, (std::vector<std::pair<u32, u32>>{{0, 0}, {1, 0}, {0, 1}}));
}

struct Watch {
  const char* name;
  u8 inside_command;
  std::vector<Pad> pads;
  u32 answer, cancelled, changed, listed1, frames;
};

// Port 1 loses its card at the first check. Inside a command that ends the question after 1 frame
// with answer 0, and the port stays unlisted. Outside, the question runs its 3 frames and left
// with circle still gives 1.
TEST_F(Question, ACardChangeInsideACommandCancels) {
  const Watch cases[] = {
      {"inside a command", 1, {kNothing, kL, kO}, 0, 1, 1, 0, 1},
      {"outside a command", 0, {kNothing, kL, kO}, 1, 0, 0, 1, 3},
  };
  for (const Watch& c : cases) {
    SCOPED_TRACE(c.name);
    set(kFrames, 0);
    set_byte(kInsideCommand, c.inside_command);
    set_byte(kCardChanged, 0);
    set_byte(card + cs::kPollMode, 1);
    // With interval 0 the first frame already checks the ports, so the change arrives before left
    // and circle are played.
    set_byte(kPollInterval, 0);
    set(card + cs::kPortStatus, 0);
    set(card + cs::kPortStatus + 4, 0);
    set(kCardStatusNext, 0);
    set(kCardStatusNext + 4, u(-1));  // the card leaves port 1
    set_byte(card + cs::kPortListed, 1);
    set_byte(card + cs::kPortListed + 1, 1);
    play(c.pads);
    EXPECT_EQ(call(kAskYesNo, {1}), c.answer);
    EXPECT_EQ(byte(kYesNoCancelled), c.cancelled);
    EXPECT_EQ(byte(kCardChanged), c.changed);
    EXPECT_EQ(byte(card + cs::kPortListed), 1u);
    EXPECT_EQ(byte(card + cs::kPortListed + 1), c.listed1);
    EXPECT_EQ(frames(), c.frames);
    EXPECT_EQ(byte(card + cs::kPollMode), 0u) << "card_hold";
  }
}

// While the question is open, mode 1 becomes the quiet mode 2, and on leaving the polling is off;
// the earlier mode is not put back.
TEST_F(Question, InsideACommandTheCardsAreHeldWhileAsking) {
  set_byte(kInsideCommand, 1);
  set_byte(card + cs::kPollMode, 1);
  suspend_each_frame();
  play({kNothing, kO});
  std::vector<u32> held;
  run_resumed(kAskYesNo, {1}, [&] { held.push_back(byte(card + cs::kPollMode)); });
  EXPECT_EQ(held, (std::vector<u32>{2, 2}));
  EXPECT_EQ(byte(card + cs::kPollMode), 0u);
}

// With argument 0 the question waits for any event. Left is the one that gives 1 in these rows;
// right, up, circle and the timeout give 0.
TEST_F(Question, TheTimedWaitEndsOnAnyEventOrAfter179Frames) {
  struct Case {
    const char* name;
    std::vector<Pad> pads;
    u32 answer, frames;
  };
  const Case cases[] = {
      {"nothing", {}, 0, 179},       {"left", {kNothing, kNothing, kL}, 1, 3},
      {"right", {kR}, 0, 1},         {"circle", {kNothing, kO}, 0, 2},
      {"up", {repeated(kUp)}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(kFrames, 0);
    // The wait looks at the event before it runs a frame, so an event left by the previous row
    // would end this one at once. 8 is the value for no event.
    set_byte(state + st::kInputEvent, 8);
    set_byte(markers + kNoMark, 1);
    set(kQueueCount, 0);
    play(c.pads);
    EXPECT_EQ(call(kAskYesNo, {0}), c.answer);
    EXPECT_EQ(frames(), c.frames);
    EXPECT_EQ(mark(kNoMark), 0u);
  }
}

// Circle's event is already there on entry, so the wait must return without running a frame.
TEST_F(Question, TheTimedWaitRunsNoFrameAfterAnEvent) {
  set_byte(state + st::kInputEvent, 4);
  EXPECT_EQ(call(kAskYesNo, {0}), 0u);
  EXPECT_EQ(frames(), 0u);
}

// ---- Notices ----

constexpr u32 kText = 40;

class Notice : public Question {
 protected:
  u32 label(u32 k) const { return word(state + ms::kNoticeLabels + 4 * k); }
  u32 renders() const { return word(menu_widgets_test::kRenders); }
  // Each render leaves a record of 16 bytes behind the leading count, and the text address is its
  // first word.
  u32 rendered_text(u32 n) const { return word(menu_widgets_test::kRenders + 4 + 16 * n); }
};

// Both sides grow by 32 a frame up to their own limit: the height stops at 64 on frame 2, and the
// width goes from 160 to 188 on frame 6, where a full step would give 192. The notice flag comes
// up after that, so its lines are not drawn on a panel that is still growing.
TEST_F(Notice, OpensIn6GrowingFramesAnd2More) {
  suspend_each_frame();
  std::vector<std::pair<u32, u32>> sizes;
  std::vector<u32> shown;
  run_resumed(kNoticeOpen, {kText}, [&] {
    sizes.push_back({half(grow(2) + mp::kCurWidth), half(grow(2) + mp::kCurHeight)});
    shown.push_back(flag(fb::kNoticeShown));
  });
  EXPECT_EQ(
      sizes,
      (std::vector<std::pair<u32, u32>>{
          {32, 32}, {64, 64}, {96, 64}, {128, 64}, {160, 64}, {188, 64}, {188, 64}, {188, 64}}));
  EXPECT_EQ(shown, (std::vector<u32>{0, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(flag(fb::kPanelShown + 2), 1u);
}

TEST_F(Notice, ShowsThreeLinesOfTheTextOnTwoImages) {
  call(kNoticeOpen, {kText});
  ASSERT_EQ(renders(), 3u);
  for (u32 c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    // The text number names the first of three consecutive table entries, one per line.
    EXPECT_EQ(rendered_text(c), menu_widgets_test::kTextTable + kText + c);
    EXPECT_EQ(word(menu_widgets_test::kRenders + 12 + 16 * c), 54u) << "the width argument";
    EXPECT_EQ(word(menu_widgets_test::kRenders + 16 + 16 * c), c & 1) << "plane";
    const u32 l = label(c);
    const u32 width = menu_widgets_test::rendered_width(kText + c);
    EXPECT_EQ(byte(l + 126), width);
    EXPECT_EQ(byte(l + 127), 1u) << "projected";
    EXPECT_EQ(byte(l + 124), c & 1) << "its plane's palette";
    // Byte 125 of the label tells which of its two copies was laid out last, so the check does not
    // depend on the buffer the opening ended on.
    const u32 q = l + 40 * byte(l + 125);
    // Two lines share an image of 13 rows, one per plane, so the lines start at rows 78, 78 and
    // 91.
    EXPECT_EQ(byte(q + 13), 78 + 13 * (c / 2)) << "v";
    EXPECT_EQ(byte(q + 12), 0u) << "u";
    EXPECT_EQ(vx(l + 80, 0), 132);
    EXPECT_EQ(vy(l + 80, 0), s32(160 + 16 * c));
    EXPECT_EQ(vx(l + 80, 3), s32(132 + width));
    EXPECT_EQ(vy(l + 80, 3), s32(173 + 16 * c));
  }
  // The fourth label is allocated as well, although just three lines are rendered.
  EXPECT_NE(label(3), 0u);
  // Labels 0 and 1 share the image at (320, 78) on planes 0 and 1, label 2 has its own at
  // (320, 91): each shows its entry's code.
  EXPECT_EQ(image_unlike(320, 78, 232, 0, "40"), 0u);
  EXPECT_EQ(image_unlike(320, 78, 232, 1, "41"), 0u);
  EXPECT_EQ(image_unlike(320, 91, 232, 0, "42"), 0u);
  EXPECT_EQ(image_unlike(320, 91, 232, 1, ""), 0u) << "nothing on plane 1";
  EXPECT_EQ(pixel(320 + 58, 78), 0u) << "58 units wide";
}

TEST_F(Notice, ClosingRemovesThePanelAndFreesTheLabels) {
  // Comparing the used blocks before and after shows that closing gives back whatever opening
  // allocated.
  const std::vector<u32> before = used_blocks();
  call(kNoticeOpen, {kText});
  set(kFrames, 0);
  call(kNoticeClose);
  EXPECT_EQ(frames(), 1u);
  EXPECT_EQ(flag(fb::kPanelShown + 2), 0u);
  EXPECT_EQ(flag(fb::kNoticeShown), 0u);
  EXPECT_EQ(used_blocks(), before);
}

// A close without an open notice must not free labels, yet it still takes its one frame.
TEST_F(Notice, ClosingAClosedNoticeOnlyWaitsAFrame) {
  const std::vector<u32> before = used_blocks();
  call(kNoticeClose);
  EXPECT_EQ(frames(), 1u);
  EXPECT_EQ(used_blocks(), before);
}

// One row of the chained question; a second text of 255 means there is none.
struct Chain {
  const char* name;
  u32 second;
  std::vector<Pad> pads;  // from the first notice's first frame
  u32 answer, renders;
};

// Opening a notice takes 8 frames, so 8 idle states go first; without them the answers would be
// used up before the question starts.
std::vector<Pad> opening(std::vector<Pad> question) {
  std::vector<Pad> pads(8, kNothing);
  pads.insert(pads.end(), question.begin(), question.end());
  return pads;
}
// The script has to match the frames exactly. For left, circle and then cross it is 8 + 2 + 1 + 8
// + 1 = 20 states.
std::vector<Pad> two_questions(std::vector<Pad> first, std::vector<Pad> second) {
  std::vector<Pad> pads = opening(first);
  pads.push_back(kNothing);  // the first notice's close
  const std::vector<Pad> more = opening(second);
  pads.insert(pads.end(), more.begin(), more.end());
  return pads;
}

TEST_F(Notice, TheSecondQuestionFollowsOnlyAnAnswerOtherThan0) {
  const Chain cases[] = {
      {"no second question, yes", 255, opening({kL, kO}), 1, 3},
      {"no second question, no", 255, opening({kO}), 0, 3},
      {"no at first", 70, opening({kR, kO}), 0, 3},
      {"yes, then no", 70, two_questions({kL, kO}, {kX}), 0, 6},
      {"yes, then yes", 70, two_questions({kL, kO}, {kL, kO}), 1, 6},
  };
  for (const Chain& c : cases) {
    SCOPED_TRACE(c.name);
    set(kFrames, 0);
    set(menu_widgets_test::kRenders, 0);
    play(c.pads);
    EXPECT_EQ(call(kNoticeAskYesNo, {kText, c.second, 1}), c.answer);
    // Each notice renders three lines, so a count of 3 proves that the second notice was never
    // opened.
    EXPECT_EQ(renders(), c.renders);
    if (c.renders == 6) {
      EXPECT_EQ(rendered_text(3), menu_widgets_test::kTextTable + 70);
    }
    EXPECT_EQ(frames(), c.pads.size() + 1) << "the last close's frame";
    EXPECT_EQ(flag(fb::kNoticeShown), 0u);
    EXPECT_EQ(mark(kNoMark), 0u);
  }
}

TEST_F(Notice, TheQuestionStartsWithTheNoMarkShown) {
  suspend_each_frame();
  play(opening({kO}));
  u32 seen = 0, at = 0;
  run_resumed(kNoticeAskYesNo, {kText, 255, 1}, [&] {
    // The first 8 stops belong to the opening, so the ninth is the question's first frame, before
    // any pad state could have moved the mark.
    if (++at == 9) seen = mark(kNoMark);
  });
  EXPECT_EQ(seen, 1u);
}

// ---- The disc prompt ----

TEST_F(Notice, TheDiscPromptReturnsAtOnceWhenTheDiscIsIn) {
  // The argument counts discs from 0 and the disc number from 1, so argument 1 is satisfied by
  // disc 2.
  set_half(kDiscNumber, 2);
  call(kAskForDisc, {1});
  EXPECT_EQ(frames(), 0u);
  EXPECT_EQ(imports.count("cd_wanted"), 0u);
  EXPECT_EQ(byte(state + st::kViewZoom), 0u);
  EXPECT_EQ(renders(), 0u);
}

TEST_F(Notice, TheDiscPromptAsksUntilTheDiscComes) {
  set_half(kDiscNumber, 1);
  set(kDiscArrives, 12);
  set_half(kDiscArriving, 3);
  // Hiding the markers first makes the last checks meaningful: the prompt itself has to bring them
  // back.
  call(menu_widgets_test::kMarkersHide);
  call(kAskForDisc, {2});
  EXPECT_EQ(frames(), 13u) << "8 to open, 4 waiting, 1 to close";
  ASSERT_EQ(imports.count("cd_wanted"), 1u);
  for (const auto& c : imports.calls()) {
    if (c.name == "cd_wanted") {
      // Argument 2 asks for disc 3, once, however many frames the wait takes.
      EXPECT_EQ(c.args, (std::vector<u32>{3, 0}));
    }
  }
  ASSERT_EQ(renders(), 3u);
  EXPECT_EQ(rendered_text(0), menu_widgets_test::kTextTable + 137);
  EXPECT_EQ(sounds().front(), sound_word(91)) << "the zoom-in";
  EXPECT_EQ(flag(fb::kMarkersShown), 1u);
  EXPECT_EQ(flag(fb::kNoticeShown), 0u);
  EXPECT_EQ(flag(fb::kPanelShown + 2), 0u);
}

}  // namespace
}  // namespace menu_frame_notice_test
}  // namespace menu_frame_test

#include <string>
#include <vector>

#include "panel_harness.h"

namespace qel_ui::panel {
namespace {

class CaptureTest : public PanelHarness {
 protected:
  void SetUp() override {
    PanelHarness::SetUp();
    open(Arrangement::Wide);
  }
  // Starts a capture on a row; the timer starts at the next advance, made here at once.
  void start(int list, int row) {
    panel->listen(list, row);
    pass(0);
  }
  // Whole seconds, one advance each.
  void seconds(int count) {
    for (int i = 0; i < count; ++i) pass(1000);
  }
  int left() { return panel->root_state().listen_left.peek(); }
  bool capturing(int list, int row) {
    return panel->get_listen_list() == list && panel->get_listen_row() == row;
  }
  bool idle() {
    return panel->get_listen_list() == 0 && panel->get_listen_row() == -1 &&
           !panel->get_listen_held();
  }
};

TEST_F(CaptureTest, ANewPanelIsIdleWithItsTimerStopped) {
  EXPECT_TRUE(idle());
  seconds(3);
  EXPECT_EQ(left(), 0) << "a running timer would have counted below zero";
  EXPECT_TRUE(idle());
}

TEST_F(CaptureTest, AnUnansweredCaptureCountsDownFromFiveAndEndsAtFiveSeconds) {
  start(kListenGameControls, 3);
  panel->set_binding_note("Press Esc to cancel");  // the host's note outlives the countdown
  std::vector<int> shown{left()};
  for (int second = 1; second < 5; ++second) {
    pass(999);
    EXPECT_EQ(left(), shown.back()) << "not before the full second";
    pass(1);
    shown.push_back(left());
  }
  EXPECT_EQ(shown, (std::vector<int>{5, 4, 3, 2, 1}));
  pass(999);
  EXPECT_TRUE(capturing(kListenGameControls, 3));
  pass(1);
  EXPECT_TRUE(idle()) << "ended at the fifth tick";
  EXPECT_EQ(panel->get_binding_note(), "Press Esc to cancel");
  seconds(3);
  EXPECT_EQ(left(), 0) << "the timer stopped with the capture";
}

// A host that stalls (a present blocking on a software GPU) advances the clock in uneven
// leaps: the ticks it missed are caught up, so the count follows the clock and the capture
// still ends five seconds after it began.
TEST_F(CaptureTest, AStalledHostsCountdownFollowsTheClockAndEndsAtFiveSeconds) {
  struct Leap {
    std::int64_t ms;
    int left;  // after the leap; 0 once ended
  };
  const std::vector<std::vector<Leap>> cases = {
      {{2500, 3}, {2499, 1}, {1, 0}},
      {{16, 5}, {3200, 2}, {1783, 1}, {1, 0}},
      {{4999, 1}, {1, 0}},
      {{7000, 0}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    start(kListenGameControls, 2);
    std::int64_t since = 0;
    for (const Leap& leap : cases[c]) {
      pass(leap.ms);
      since += leap.ms;
      if (leap.left > 0) {
        EXPECT_TRUE(capturing(kListenGameControls, 2)) << "case " << c << " at " << since;
        EXPECT_EQ(left(), leap.left) << "case " << c << " at " << since;
      } else {
        EXPECT_TRUE(idle()) << "case " << c << " at " << since;
      }
    }
    seconds(2);
    EXPECT_TRUE(idle()) << "case " << c;
  }
}

TEST_F(CaptureTest, HeldInputsFreezeTheCountdownWhichResumesAFullSecondAfterRelease) {
  start(kListenShortcuts, 0);
  pass(1500);
  EXPECT_EQ(left(), 4);
  panel->set_listen_held(true);
  seconds(10);
  EXPECT_EQ(left(), 4) << "held: frozen, also for the tick due with the hold";
  EXPECT_TRUE(capturing(kListenShortcuts, 0));
  panel->set_listen_held(false);
  pass(0);
  pass(999);
  EXPECT_EQ(left(), 4);
  pass(1);
  EXPECT_EQ(left(), 3) << "a fresh second from the release";
}

TEST_F(CaptureTest, TheCapturingRowEndsItKeepingTheNoteAndTheCount) {
  for (bool held : {false, true}) {
    start(kListenGameControls, 1);
    seconds(2);
    panel->set_listen_held(held);
    panel->set_binding_note("Already bound to Jump");
    panel->listen(kListenGameControls, 1);
    EXPECT_TRUE(idle()) << held;
    EXPECT_EQ(panel->get_binding_note(), "Already bound to Jump") << held;
    EXPECT_EQ(left(), 3) << held;
    seconds(5);
    EXPECT_EQ(left(), 3) << "stopped: " << held;
  }
}

// Another row takes the capture over: the count starts at 5 again and the note is cleared,
// but the running timer keeps its phase, so the next tick can come sooner than a second.
TEST_F(CaptureTest, AnotherRowRestartsTheCountOnTheTimersOldPhase) {
  struct Case {
    const char* name;
    int list, row;
  };
  const Case cases[] = {{"another row", kListenGameControls, 1},
                        {"the other table", kListenShortcuts, 0}};
  for (const Case& c : cases) {
    start(kListenGameControls, 0);
    pass(1500);
    ASSERT_EQ(left(), 4) << c.name;
    panel->set_binding_note("Bound");
    panel->listen(c.list, c.row);
    EXPECT_TRUE(capturing(c.list, c.row)) << c.name;
    EXPECT_EQ(left(), 5) << c.name;
    EXPECT_EQ(panel->get_binding_note(), "") << c.name;
    pass(500);
    EXPECT_EQ(left(), 4) << "half a second later: " << c.name;
    pass(1000);
    EXPECT_EQ(left(), 3) << c.name;
    panel->invoke_stop_listening();
    pass(0);
  }
}

TEST_F(CaptureTest, ASectionChangeEndsTheCaptureAndTakesTheNote) {
  start(kListenShortcuts, 2);
  panel->set_binding_note("Bound to Ctrl+S");
  seconds(5);
  EXPECT_TRUE(idle());
  EXPECT_EQ(panel->get_binding_note(), "Bound to Ctrl+S") << "the countdown leaves it";
  start(kListenShortcuts, 2);
  EXPECT_EQ(panel->get_binding_note(), "") << "a new capture clears it";
  panel->set_binding_note("Bound to F5");
  panel->set_selected_section(kShortcutsSection);
  pass(0);
  EXPECT_TRUE(idle());
  EXPECT_EQ(panel->get_binding_note(), "");
  seconds(6);
  EXPECT_EQ(left(), 5) << "no tick after the section change stopped it";
}

TEST_F(CaptureTest, StopListeningEndsACaptureAndNeverTouchesTheNote) {
  panel->set_binding_note("kept");
  panel->invoke_stop_listening();
  EXPECT_TRUE(idle()) << "idle stays idle";
  EXPECT_EQ(panel->get_binding_note(), "kept");
  start(kListenGameControls, 6);
  panel->set_binding_note("kept");
  pass(1000);
  panel->invoke_stop_listening();
  EXPECT_TRUE(idle());
  EXPECT_EQ(panel->get_binding_note(), "kept");
  seconds(3);
  EXPECT_EQ(left(), 4) << "stopped, also for the tick due with the stop";
}

}  // namespace
}  // namespace qel_ui::panel

// The Time section on the host over a test-module disc: the panel's edits reach the settings,
// "Hold to rewind" held by keys or a pad rewinds the session, the fast-forward button and rate
// steer it, and without a game the error bar says so.

#include <SDL2/SDL.h>

#include "desktop_fixture.h"
#include "host_fixture.h"
#include "qel_toolkit/accessibility.h"

namespace qel_desktop::testing {
namespace {

using qel_host::view::KeyKind;
using qel_toolkit::Action;
using qel_toolkit::Role;

// Each test here calls start first, since the other helpers reach the view and panel of the host
// it makes. The helpers that assert return void, as GoogleTest's ASSERT macros require, and a
// failed one leaves only the helper, not the test that called it.
class TimeOnTheHost : public HostTest {
 protected:
  // A host on the test disc (or none), its panel open on the Time section.
  void start(bool with_game) {
    Options options;
    // Without a game, options.disc keeps its default, so a test that passes false must not go
    // through host_->game().
    if (with_game) {
      write_disc(data_ / "discs" / "game.bin");
      options.disc = data_ / "discs" / "game.bin";
    }
    ASSERT_TRUE(make_host(options));
    if (with_game) {
      ASSERT_NE(host_->game(), nullptr);
    }
  }
  void open_time() {
    host_->view().set_panel_visible(true);
    panel().panel().set_selected_section(qel_ui::panel::kTimeSection);
    ASSERT_TRUE(frame_after_a_period());
  }
  // Finds the first node whose role and exact label both match, walking the tree anew on each
  // call, and gives null when there is none. Callers look an element up again for each action
  // instead of keeping the pointer across frames, because labels change with the host's state.
  qel_toolkit::Element* element(Role role, const std::string& label) {
    for (const auto& node : qel_toolkit::accessibility_tree(panel().window())) {
      if (node.role == role && node.label == label) return node.element;
    }
    return nullptr;
  }
  // Performs the action on the element itself, with no pointer or key event, then runs one frame
  // before the caller checks the result. The argument is text even for a slider's value.
  void act(Role role, const std::string& label, Action action = Action::Default,
           std::string_view argument = {}) {
    auto* found = element(role, label);
    ASSERT_NE(found, nullptr) << label;
    qel_toolkit::invoke(*found, action, argument);
    ASSERT_TRUE(frame_after_a_period());
  }
  void space(KeyKind kind) {
    panel().key({kind, std::string(" ")});
    ASSERT_TRUE(frame_after_a_period());
  }
  // The Time section must already be open, or the button is not found. Focus is set directly, so
  // that the next key or pad press lands on the button.
  void focus_hold() {
    auto* button = element(Role::Button, "Hold to rewind");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(panel().window().set_focus(*button));
    ASSERT_TRUE(frame_after_a_period());
  }
  // Counts 60 passes to a second, so 3 seconds are 180 frames, which gives the session a past to
  // rewind into.
  void play_seconds(int seconds) {
    for (int i = 0; i < 60 * seconds; ++i) ASSERT_TRUE(frame_after_a_period());
  }
};

TEST_F(TimeOnTheHost, TheRewindSwitchIsStoredOffThenOn) {
  start(true);
  open_time();
  EXPECT_TRUE(settings_->settings().rewind_enabled) << "on by default";
  act(Role::Switch, "Rewind history");
  EXPECT_FALSE(settings_->settings().rewind_enabled);
  act(Role::Switch, "Rewind history");
  EXPECT_TRUE(settings_->settings().rewind_enabled);
}

TEST_F(TimeOnTheHost, HoldingSpaceOnHoldToRewindRewindsUntilReleased) {
  start(true);
  play_seconds(3);
  open_time();
  focus_hold();
  space(KeyKind::Press);
  // A key kept down sends repeats, and the hold must outlast them: only the release ends it.
  space(KeyKind::PressRepeated);
  EXPECT_TRUE(host_->game()->rewind_held());
  EXPECT_TRUE(host_->game()->time_activity().rewinding);
  EXPECT_EQ(panel().properties().error, "");
  space(KeyKind::Release);
  EXPECT_FALSE(host_->game()->rewind_held());
  EXPECT_FALSE(host_->game()->time_activity().rewinding);
}

TEST_F(TimeOnTheHost, APadsSouthHeldOnHoldToRewindHoldsItUntilReleased) {
  start(true);
  VirtualPad pad;
  // The new pad's events are drained into the view by hand, so that it lists the pad before any
  // button is pressed.
  SDL_PumpEvents();
  while (auto event = qel_host::sdl::poll_event()) host_->view().handle(*window_, *event);
  ASSERT_EQ(host_->view().gamepads().size(), 1u);
  play_seconds(3);
  open_time();
  // The first South only puts the focus into the panel.
  pad.press(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(frame_after_a_period());
  pad.release(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_FALSE(host_->game()->rewind_held());
  focus_hold();
  pad.press(SDL_CONTROLLER_BUTTON_A);
  // Several frames pass with no new event, showing that the hold lasts as long as the button is
  // down.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame_after_a_period());
  EXPECT_TRUE(host_->game()->rewind_held()) << "South held";
  EXPECT_TRUE(host_->game()->time_activity().rewinding);
  pad.release(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_FALSE(host_->game()->rewind_held());
}

TEST_F(TimeOnTheHost, TheRateIsStoredAndTheButtonTogglesFastForward) {
  start(true);
  open_time();
  // The slider's value picks a rate and is not the rate itself: "1" stores a fixed 5 and "2" a
  // fixed 10.
  act(Role::Slider, "Fast-forward rate", Action::SetValue, "1");
  EXPECT_EQ(settings_->settings().fast_forward_rate, qel_core::time::FastForwardRate::fixed(5));
  // The setting is checked straight after the action, the session's own rate only after one more
  // frame.
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(host_->game()->session().fast_forward_rate(),
            qel_core::time::FastForwardRate::fixed(5));
  act(Role::Slider, "Fast-forward rate", Action::SetValue, "2");
  EXPECT_EQ(settings_->settings().fast_forward_rate, qel_core::time::FastForwardRate::fixed(10));
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(host_->game()->session().fast_forward_rate(),
            qel_core::time::FastForwardRate::fixed(10))
      << "the session runs at the stored rate";
  ASSERT_FALSE(host_->game()->session().fast_forward());
  act(Role::Button, "Start fast-forward");
  EXPECT_TRUE(host_->game()->session().fast_forward());
  ASSERT_TRUE(frame_after_a_period());
  // The same button is now found under its other label, so looking for "Start fast-forward" would
  // no longer serve to stop it.
  EXPECT_NE(element(Role::Button, "Stop fast-forward"), nullptr) << "the text follows the host";
  act(Role::Button, "Stop fast-forward");
  EXPECT_FALSE(host_->game()->session().fast_forward());
}

TEST_F(TimeOnTheHost, WithoutAGameTheErrorBarSaysSo) {
  start(false);
  open_time();
  act(Role::Button, "Start fast-forward");
  EXPECT_EQ(panel().properties().error, "No game session.");
  // The label has not turned to "Stop fast-forward", since nothing was started.
  EXPECT_NE(element(Role::Button, "Start fast-forward"), nullptr);
}

}  // namespace
}  // namespace qel_desktop::testing

// The assisted input bridge: the input sample into the assist's input with the pinch latch,
// the host's carrier over the driver of the session test module and the view's stand-in, and
// one assist frame with the gestures setting on and off.

#include "qel_host/assisted.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "qel_assist/synthetic.h"
#include "qel_core/json/json.h"
#include "qel_host/view_doors.h"
#include "qel_settings/look.h"

namespace qel_host::assisted {
namespace {

namespace gesture = qel_assist::gesture;
namespace synthetic = qel_assist::synthetic;
using qel_settings::controls::AppAction;
using qel_settings::controls::AppRequest;
using qel_xr::input::ControllerState;
using qel_xr::input::InputState;
using qel_xr::input::Joint;
using qel_xr::input::Microgesture;
using A = GameAction;

// The runtime's 26 joints of a hand: the palm first, then the assist's 25.
std::vector<Joint> runtime_hand(const gesture::Joints& joints, std::array<float, 3> palm = {}) {
  // The single default joint is the palm's slot. With the assist's 25 joints appended after it the
  // hand comes to 26, the count that input accepts.
  std::vector<Joint> hand(1);
  hand[0].position = palm;
  // The assist's joints are bare points, so each gets the identity rotation and the same 0.01 as
  // its last value.
  for (const auto& j : joints) hand.push_back(Joint{{0, 0, 0, 1}, {j.x, j.y, j.z}, 0.01f});
  return hand;
}

// The latch goes high at 0.9 or more while the runtime reports ready, and then holds until the
// value falls below 0.6. In the first case 0.95 sets it, 0.7 holds it, 0.59 drops it, 0.8 is too
// low to set it again and 0.9 sets it. Ready counts for the rise alone: once high, the latch stays
// high at 0.6 with ready false.
TEST(AssistedInput, ThePinchLatchStartsHighAndHoldsLow) {
  const struct {
    const char* name;
    std::vector<std::pair<float, std::optional<bool>>> frames;  // pinch value, pinch_ready
    // An empty value means that no pinch is reported at all, which differs from a reported false.
    // The latch survives such a frame: after 0.95 and a frame without a ready state, 0.65 still
    // reads true, though it could not have set the latch itself.
    std::vector<std::optional<bool>> want;
  } cases[] = {
      {"rise to 0.95, fall to 0.7, below 0.6, rise to 0.8",
       {{0.95f, true}, {0.7f, true}, {0.59f, true}, {0.8f, true}, {0.9f, true}},
       {true, true, false, false, true}},
      {"0.9 not ready", {{0.9f, false}, {1.0f, false}}, {false, false}},
      {"0.8 ready or not", {{0.8f, true}, {0.8f, false}}, {false, false}},
      {"held at exactly 0.6", {{0.9f, true}, {0.6f, true}, {0.6f, false}}, {true, true, true}},
      {"no ready state leaves the latch",
       {{0.95f, true}, {0.0f, std::nullopt}, {0.65f, true}},
       {true, std::nullopt, true}},
      {"no ready state before", {{0.95f, std::nullopt}, {0.8f, true}}, {std::nullopt, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The latch is the state that input carries from one sample to the next, so it lives across a
    // case's frames and starts low again for the next case.
    PinchLatch latch{};
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      InputState sample;
      sample.controllers[1].pinch = c.frames[i].first;
      sample.controllers[1].pinch_ready = c.frames[i].second;
      // The left hand pinches fully all along without a ready state: never reported.
      sample.controllers[0].pinch = 1;
      const HeadsetInput in = input(sample, std::nullopt, 0, true, latch);
      EXPECT_EQ(in.pinch[1], c.want[i]) << "frame " << i;
      EXPECT_FALSE(in.pinch[0]);
      // The latch is kept per hand: the left hand's full pinch must leave its own entry low while
      // the right hand's entry changes.
      EXPECT_FALSE(latch[0]);
    }
  }
}

// An aim needs both an active controller and a located pose: the left hand here lacks the first in
// one round, the right hand lacks the second in both.
TEST(AssistedInput, OnlyActiveControllersAimAndPosesKeepTheirPlace) {
  const qel_xr::math::Pose aim{{0, 0.38268343f, 0, 0.9238795f}, {0.1f, 1.2f, -0.3f}};
  const qel_xr::math::Pose eyes{{0.1f, 0, 0, 0.99498744f}, {0, 1.6f, 0}};
  for (const bool active : {false, true}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    InputState sample;
    sample.controllers[0].aim = aim;
    sample.controllers[0].active = active;
    sample.controllers[1].active = true;  // active, but located nowhere
    sample.gaze = eyes;
    PinchLatch latch{};
    // The aim pose also serves as the head pose, which is why the head is expected at height 1.2
    // below, while the gaze keeps its own rotation.
    const HeadsetInput in = input(sample, aim, 2.5, false, latch);
    EXPECT_EQ(in.left_aim.has_value(), active);
    if (active) {
      // The runtime's orientation is an array in the order x, y, z, w, so index 1 must land in y
      // and index 3 in w. A shifted order would show here.
      EXPECT_EQ(in.left_aim->rotation.y, aim.orientation[1]);
      EXPECT_EQ(in.left_aim->rotation.w, aim.orientation[3]);
      EXPECT_EQ(in.left_aim->position.z, aim.position[2]);
    }
    EXPECT_FALSE(in.right_aim);
    // This has to stop the test on failure, because the lines below dereference both values.
    ASSERT_TRUE(in.head && in.gaze);
    EXPECT_EQ(in.head->position.y, 1.2f);
    EXPECT_EQ(in.gaze->rotation.x, 0.1f);
    EXPECT_EQ(in.time, 2.5);
    EXPECT_FALSE(in.focused);
  }
}

TEST(AssistedInput, AHandIsItsTwentySixJointsOrNone) {
  const gesture::Joints open = synthetic::open();
  const struct {
    const char* name;
    std::size_t count;
    bool present;
  } cases[] = {{"26", 26, true}, {"25", 25, false}, {"27", 27, false}, {"0", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The palm lies at (9, 9, 9), away from the other joints, so a palm wrongly kept as the first
    // joint would break the comparison with the open hand.
    std::vector<Joint> hand = runtime_hand(open, {9, 9, 9});
    // Resizing to 25 cuts the last joint, to 27 appends a default one and to 0 empties the hand.
    // Any count but 26 must give no hand, not a partial one.
    hand.resize(c.count);
    InputState sample;
    sample.hands[1] = hand;
    PinchLatch latch{};
    const HeadsetInput in = input(sample, std::nullopt, 0, true, latch);
    EXPECT_FALSE(in.hands[0]);
    ASSERT_EQ(in.hands[1].has_value(), c.present);
    // The palm is dropped: the wrist comes first.
    if (c.present) {
      EXPECT_EQ(*in.hands[1], open);
    }
  }
}

// Forward and backward swipes become up and down, while left and right keep their direction.
TEST(AssistedInput, MicroGesturesByTheTable) {
  const struct {
    std::optional<Microgesture> runtime;
    std::optional<gesture::Micro> want;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {Microgesture::TapThumb, gesture::Micro::tap()},
      {Microgesture::SwipeLeft, gesture::Micro::swipe(gesture::Swipe::Left)},
      {Microgesture::SwipeRight, gesture::Micro::swipe(gesture::Swipe::Right)},
      {Microgesture::SwipeForward, gesture::Micro::swipe(gesture::Swipe::Up)},
      {Microgesture::SwipeBackward, gesture::Micro::swipe(gesture::Swipe::Down)},
  };
  for (const auto& c : cases) {
    InputState sample;
    sample.controllers[0].micro = c.runtime;
    sample.controllers[0].micro_available = true;
    PinchLatch latch{};
    const HeadsetInput in = input(sample, std::nullopt, 0, true, latch);
    EXPECT_EQ(in.micro[0], c.want);
    // Availability travels apart from the gesture: in the first row no gesture is made, yet the
    // left hand must still report that it could make one.
    EXPECT_TRUE(in.micro_available[0]);
    EXPECT_FALSE(in.micro_available[1]);
  }
}

TEST(AssistedInput, InspectionNeedsTheEnhancedRendererAndAFieldWithItsMenuClosed) {
  namespace look = qel_settings::look;
  const struct {
    const char* name;
    qel_settings::graphics::Renderer renderer;
    // A set of bit flags: inspection needs kInField set and kMenuScreen clear, so the last case
    // fails although its field bit is set.
    std::uint32_t controls;
    bool want;
  } cases[] = {
      {"in a field", qel_settings::graphics::Renderer::Ostravel, look::kInField, true},
      {"the Original renderer", qel_settings::graphics::Renderer::Original, look::kInField, false},
      {"outside a field", qel_settings::graphics::Renderer::Ostravel, 0, false},
      {"the field menu open", qel_settings::graphics::Renderer::Ostravel,
       look::kInField | look::kMenuScreen, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qel_settings::Settings settings;
    settings.graphics.renderer = c.renderer;
    EXPECT_EQ(may_inspect(settings, c.controls), c.want);
  }
}

class AssistedTest : public game::GameTest {
 protected:
  qel_settings::player::PlayerInput player_;
  view::StandInGameView view_;
  std::vector<AppRequest> requests_;

  // Every Native made here works on the fixture's own player, view and request list, so effects
  // add up across calls within a test. The flag tells whether inspect may act.
  Native native(bool may = true) { return Native(*game_, player_, view_, requests_, may); }
};

TEST_F(AssistedTest, NativePressesQueueOnePulseAndReleaseClears) {
  Native n = native();
  const A both[] = {A::Confirm, A::Up};
  n.press(both);
  // Both actions go into one pulse, so they are pressed together and not one after the other.
  ASSERT_EQ(player_.pulses.size(), 1u);
  EXPECT_EQ(player_.pulses.front().actions, (qel_settings::bindings::ActionSet{A::Up, A::Confirm}));
  EXPECT_EQ(player_.pulses.front().frames, 0u);
  player_.assisted.insert(A::Jump);
  // Passing true opens a confirm window of 90 along with the target; the later call with false
  // leaves the window at 0.
  n.target(3, true);
  EXPECT_EQ(player_.target, 3u);
  EXPECT_EQ(player_.confirm_window, 90u);
  // Release drops queued pulses, held actions and the chosen target together, so nothing the
  // assist pressed lingers in the player's input.
  n.release();
  EXPECT_TRUE(player_.pulses.empty());
  EXPECT_TRUE(player_.assisted.empty());
  EXPECT_FALSE(player_.target);
  n.target(1, false);
  EXPECT_EQ(player_.target, 1u);
  EXPECT_EQ(player_.confirm_window, 0u);
  EXPECT_EQ(player_.mode, qel_settings::player::PlayerInput::kFresh);
}

TEST_F(AssistedTest, NativeInspectsOnlyWhenAllowedAndAsksForAutoAdvance) {
  native(false).inspect();
  EXPECT_FALSE(view_.on);
  native(true).inspect();
  EXPECT_TRUE(view_.on);
  // Inspect is a toggle, so a second allowed call turns the look off again.
  native(true).inspect();
  EXPECT_FALSE(view_.on);
  native().toggle_auto_advance();
  // Auto advance is not switched here: Native appends a request to the list and leaves acting on
  // it to the list's owner.
  EXPECT_EQ(
      requests_,
      (std::vector<AppRequest>{AppRequest{AppRequest::Action{AppAction::ToggleAutoAdvance}}}));
}

TEST_F(AssistedTest, AFailedCommandIsPrintedAndPlayGoesOn) {
  ::testing::internal::CaptureStdout();
  native().command(qel_core::json::Value{{"cmd", "shop_quantity"}, {"op", "all"}});
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match at the start alone, which makes this a prefix
  // test. The reason after the prefix is left open.
  EXPECT_EQ(printed.rfind("assist command {\"cmd\":\"shop_quantity\",\"op\":\"all\"} failed: ", 0),
            0u)
      << printed;
  EXPECT_EQ(printed.back(), '\n');
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
  // A command that succeeds prints nothing.
  ::testing::internal::CaptureStdout();
  native().command(qel_core::json::Value{{"cmd", "assist_stop"}});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// The assist's input for one scripted step, its hands before a head at the origin.
HeadsetInput step_input(const synthetic::Step& step, double time, PinchLatch& latch) {
  InputState sample;
  const auto placed = synthetic::in_front(step, {}, {});
  for (std::size_t h = 0; h < 2; ++h) {
    if (placed[h]) sample.hands[h] = runtime_hand(*placed[h]);
    // The step's yes or no becomes 1 or 0, values beyond both latch thresholds, so the latch
    // follows the script without a delay of its own.
    sample.controllers[h].pinch = step.pinch[h] ? 1.0f : 0.0f;
    // Without a ready state the pinch would be reported as absent, and the script's pinches would
    // be lost.
    sample.controllers[h].pinch_ready = true;
  }
  return input(sample, qel_xr::math::Pose{}, time, true, latch);
}

TEST_F(AssistedTest, WithGesturesOffNothingHappens) {
  qel_settings::Settings settings;
  settings.assisted.gestures = false;
  settings.assisted.pointer = qel_settings::XrPointer::Eye;
  Assisted assisted;
  // A gesture left from an earlier frame: update must clear the list even when gestures are off,
  // or the old one would be taken for new.
  assisted.gestures = {gesture::Gesture::settings()};
  player_.assisted.insert(A::Left);
  PinchLatch latch{};
  // The steps are copied out of the optional first, because a loop over the temporary's value
  // would read it after its end.
  const auto pause = *synthetic::gesture("pause");
  double t = 0;
  for (const auto& step : pause) {
    // Time advances by a ninetieth of a second a step. The panel state goes in as true and must
    // come back unchanged.
    EXPECT_TRUE(assisted.update(settings, step_input(step, t += 1.0 / 90, latch), {}, *game_,
                                player_, view_, true));
    EXPECT_TRUE(assisted.gestures.empty());
  }
  EXPECT_FALSE(assisted.headset.paused);
  EXPECT_EQ(player_.assisted, (qel_settings::bindings::ActionSet{A::Left}));
  EXPECT_TRUE(player_.pulses.empty());
  // The settings still reach the headset.
  EXPECT_EQ(assisted.headset.pointer, qel_settings::XrPointer::Eye);
  EXPECT_TRUE(assisted.headset.panel);
  // Pad keys stand beside a pane in any scene while pointing by pinch; not with gestures off.
  qel_assist::headset::Screen pane;
  pane.centre = {0, 0, -2};
  pane.width = 2;
  pane.height = 1.4f;
  pane.picture_width = 320;
  pane.picture_height = 224;
  // With gestures off no pinch was recognised, so the pointing state is set by hand to leave the
  // setting as the one thing that hides the keys.
  assisted.headset.pinch_pointing = true;
  assisted.headset.set_settings(false);
  const HeadsetInput last = step_input(pause[0], t, latch);
  EXPECT_TRUE(assisted.placed(settings, last, pane, *game_, std::nullopt, std::nullopt).empty());
  settings.assisted.gestures = true;
  EXPECT_EQ(assisted.placed(settings, last, pane, *game_, std::nullopt, std::nullopt).size(),
            qel_assist::headset::kPadKeys.size());
  settings.assisted.gestures = false;
}

TEST_F(AssistedTest, AScriptedPauseAndSettingsReachTheHeadsetAndTheLoop) {
  qel_settings::Settings settings;
  Assisted assisted;
  PinchLatch latch{};
  double t = 0;
  // Nothing of the arcade holds outside its scenes: the held assist actions are replaced.
  player_.assisted.insert(A::Left);
  // Time and latch are captured by reference and run on from one gesture to the next, as in a live
  // session. The panel state is a copy that each update's result replaces, and the gestures are
  // gathered frame by frame.
  const auto play = [&](const char* name, bool panel) {
    std::vector<gesture::Gesture> seen;
    const auto steps = *synthetic::gesture(name);
    for (const auto& step : steps) {
      panel = assisted.update(settings, step_input(step, t += 1.0 / 90, latch), {}, *game_, player_,
                              view_, panel);
      seen.insert(seen.end(), assisted.gestures.begin(), assisted.gestures.end());
    }
    return std::pair{seen, panel};
  };
  const auto [paused, panel] = play("pause", false);
  // The whole script must yield exactly one gesture; a pause seen again in a later frame would
  // make the list longer.
  EXPECT_EQ(paused, std::vector<gesture::Gesture>{gesture::Gesture::pause(gesture::Hand::Right)});
  EXPECT_TRUE(assisted.headset.paused);
  EXPECT_FALSE(panel);
  EXPECT_TRUE(player_.assisted.empty());
  const auto [prayed, shown] = play("prayer", false);
  EXPECT_EQ(prayed, std::vector<gesture::Gesture>{gesture::Gesture::settings()});
  EXPECT_TRUE(shown);
  EXPECT_TRUE(assisted.headset.pause_for_panel);
}

TEST_F(AssistedTest, AnInspectFistTurnsTheLookOnlyWhereInspectionIsAllowed) {
  namespace look = qel_settings::look;
  using qel_settings::graphics::Renderer;
  const struct {
    const char* name;
    Renderer renderer;
    std::uint32_t controls;
    bool turned;
  } cases[] = {
      {"walking a field", Renderer::Ostravel, look::kInField, true},
      {"the Original renderer", Renderer::Original, look::kInField, false},
      {"outside a field", Renderer::Ostravel, 0, false},
      {"the field menu open", Renderer::Ostravel, look::kInField | look::kMenuScreen, false},
  };
  const auto inspect = *synthetic::gesture("inspect");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game::Game::Doors doors;
    // The reader is scripted to give this case's control flags, so the check inside update sees
    // them without a real field in memory.
    doors.readers.field_controls = [&c](auto&, auto) { return c.controls; };
    // The game is opened anew for each case because the doors are handed over at opening.
    open_game(false, std::move(doors));
    // The view outlives the cases, so the look turned on by the first would otherwise still be on
    // in the second, which expects it off.
    view_.on = false;
    qel_settings::Settings settings;
    settings.graphics.renderer = c.renderer;
    Assisted assisted;
    PinchLatch latch{};
    double t = 0;
    std::size_t fists = 0;
    for (const auto& step : inspect) {
      assisted.update(settings, step_input(step, t += 1.0 / 90, latch), {}, *game_, player_, view_,
                      false);
      fists += static_cast<std::size_t>(
          std::ranges::count(assisted.gestures, gesture::Gesture::inspect(gesture::Hand::Right)));
    }
    // The fist is recognised once in every case, even where inspection is not allowed, so the
    // refusal comes after recognition. Once also matters for the toggle: a second fist would turn
    // the look off again.
    EXPECT_EQ(fists, 1u);
    EXPECT_EQ(view_.on, c.turned);
  }
}

}  // namespace
}  // namespace qel_host::assisted

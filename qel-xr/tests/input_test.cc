// The input actions through the test runtime's scripted controllers, hands and gaze: bindings
// per profile, the sample's readings, micro-gestures as fresh presses, and the current profile.

#include <gtest/gtest.h>

#include <cmath>

#include "qel_xr/session.h"
#include "xr_fixture.h"

namespace qel_xr {
namespace {

using input::InputState;
using input::Microgesture;
using testing::RuntimeScript;

// Feeds scripted controllers, hands and gaze through a real session and checks what the input
// sample of each frame holds. Most tests build a script as text, let samples run it, and look at
// the returned list, where index i is the runtime's frame i + 1. A script line takes effect from
// the frame it names and holds until a later line replaces it, with 0 meaning from the start.
// Script pieces are joined as plain text, so each has to end with a newline. Two tests make the
// session themselves, to read the journal or to see a frame fail.
const std::string kHandExtensions =
    "extensions XR_KHR_vulkan_enable2 XR_EXT_hand_interaction XR_META_hand_tracking_microgestures "
    "XR_EXT_hand_tracking XR_EXT_eye_gaze_interaction\nhand_tracking 1\neye_gaze 1\n";
const std::string kTouchBoth =
    "profile 0 /user/hand/left /interaction_profiles/oculus/touch_controller\n"
    "profile 0 /user/hand/right /interaction_profiles/oculus/touch_controller\n";

// The input sampled in each of `frames` headset frames.
std::vector<InputState> samples(const std::string& text, int frames) {
  // The text is followed directly by another line, so a script without a final newline would run
  // into it.
  RuntimeScript script(text + "pacing 0\n");
  auto context = XrContext::create();
  EXPECT_TRUE(context) << context.error().text();
  if (!context) return {};
  auto session = context->create_session({});
  EXPECT_TRUE(session) << session.error().text();
  if (!session) return {};
  std::vector<InputState> out;
  // Turns that begin no frame add no sample; the 8 spare turns allow for them and still bound the
  // loop. The list can come back short after a failure, which is why callers assert its size
  // before indexing.
  for (int i = 0; i < frames + 8 && static_cast<int>(out.size()) < frames; i++) {
    EXPECT_TRUE(session->poll_events());
    auto frame = session->begin_frame();
    EXPECT_TRUE(frame) << frame.error().text();
    if (!frame || !*frame) continue;
    // The input is copied out before end_frame, while the frame is still open.
    out.push_back((*frame)->input);
    EXPECT_TRUE(session->end_frame(std::nullopt));
  }
  return out;
}

TEST(Input, MakesTheActionsAndSuggestsTheProfiles) {
  RuntimeScript script(kHandExtensions);
  auto context = XrContext::create();
  ASSERT_TRUE(context);
  // The session is a temporary and is gone after this line; the journal still holds the calls that
  // made it.
  ASSERT_TRUE(context->create_session({}));
  const auto sets = script.calls("xrCreateActionSet");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_NE(sets[0].find("name=\"qel\" localized=\"Tessalune Ostravel\" priority=0 "),
            std::string::npos);
  std::vector<std::string> names;
  // Cutting at the localized name compares only the call and the action's name, in order of
  // creation. The indexes used further down rely on that order: entry 6 is primary and the last is
  // gaze.
  for (const std::string& line : script.calls("xrCreateAction"))
    names.push_back(line.substr(0, line.find(" localized")));
  EXPECT_EQ(
      names,
      (std::vector<std::string>{
          "xrCreateAction name=\"aim\"", "xrCreateAction name=\"grip\"",
          "xrCreateAction name=\"trigger\"", "xrCreateAction name=\"select\"",
          "xrCreateAction name=\"menu\"", "xrCreateAction name=\"thumbstick\"",
          "xrCreateAction name=\"primary\"", "xrCreateAction name=\"secondary\"",
          "xrCreateAction name=\"squeeze\"", "xrCreateAction name=\"thumbstick_click\"",
          "xrCreateAction name=\"pinch\"", "xrCreateAction name=\"pinch_ready\"",
          "xrCreateAction name=\"tap_thumb_meta\"", "xrCreateAction name=\"swipe_left_meta\"",
          "xrCreateAction name=\"swipe_right_meta\"", "xrCreateAction name=\"swipe_forward_meta\"",
          "xrCreateAction name=\"swipe_backward_meta\"", "xrCreateAction name=\"gaze\""}));
  EXPECT_NE(script.calls("xrCreateAction")[6].find(
                "localized=\"Lower face button\" type=1 subactions=2 "),
            std::string::npos);
  // Type 4 is OpenXR's pose action. The gaze belongs to no hand, hence no subaction paths, where
  // primary has two.
  EXPECT_NE(script.calls("xrCreateAction").back().find("type=4 subactions=0 "), std::string::npos);
  const auto suggested = script.calls("xrSuggestInteractionProfileBindings");
  ASSERT_EQ(suggested.size(), 4u);
  EXPECT_NE(suggested[0].find(
                "profile=/interaction_profiles/khr/simple_controller bindings=aim<-/user/hand/left/"
                "input/aim/pose,aim<-/user/hand/right/input/aim/pose,grip<-"),
            std::string::npos)
      << suggested[0];
  // The thumbstick follows the left menu button directly, so no right menu binding stands between
  // them. ButtonsByHand relies on this when it presses menu on both sides.
  EXPECT_NE(
      suggested[1].find(
          "menu<-/user/hand/left/input/menu/click,thumbstick<-/user/hand/left/input/thumbstick,"),
      std::string::npos)
      << suggested[1];
  // One action serves a different button on each hand: primary is x on the left and a on the
  // right, secondary is y and b. The closing space in the text shows that the list ends there.
  EXPECT_NE(
      suggested[1].find(
          "primary<-/user/hand/left/input/x/click,secondary<-/user/hand/left/input/y/click,"
          "primary<-/user/hand/right/input/a/click,secondary<-/user/hand/right/input/b/click "),
      std::string::npos)
      << suggested[1];
  EXPECT_NE(
      suggested[2].find(
          "profile=/interaction_profiles/ext/hand_interaction_ext bindings=aim<-/user/hand/left/"
          "input/aim/pose,grip<-/user/hand/left/input/grip/pose,pinch<-/user/hand/left/input/"
          "pinch_ext/value,pinch_ready<-/user/hand/left/input/pinch_ext/ready_ext,"
          "tap_thumb_meta<-/user/hand/left/input/tap_thumb_meta/click,"),
      std::string::npos)
      << suggested[2];
  // The space after the path ends the field, so the gaze pose is this profile's only binding.
  EXPECT_NE(suggested[3].find("bindings=gaze<-/user/eyes_ext/input/gaze_ext/pose "),
            std::string::npos);
  // Five spaces fit aim and grip for two hands, 2 * 2, and one for the gaze.
  EXPECT_EQ(script.calls("xrCreateActionSpace").size(), 5u);
  EXPECT_EQ(script.calls("xrCreateHandTrackerEXT").size(), 2u);
}

TEST(Input, TheTriggerDrivesTriggerAndSelect) {
  // The trigger value alone is scripted, so select has to come from the same pull: 0.8 is enough
  // to set it. The left controller is bound too but not pulled, and stays unselected.
  const auto touch = samples(kTouchBoth + "input 0 /user/hand/right/input/trigger/value 0.8\n", 1);
  ASSERT_EQ(touch.size(), 1u);
  EXPECT_FLOAT_EQ(touch[0].controllers[1].trigger, 0.8f);
  EXPECT_TRUE(touch[0].controllers[1].select);
  EXPECT_TRUE(touch[0].controllers[1].active);
  EXPECT_FALSE(touch[0].controllers[0].select);
  // The simple controller offers a click and no analogue trigger; the click reads as a full pull
  // of 1.0. The right hand has no profile here and so is inactive.
  const auto simple = samples(
      "profile 0 /user/hand/left /interaction_profiles/khr/simple_controller\n"
      "input 0 /user/hand/left/input/select/click 1\n",
      1);
  ASSERT_EQ(simple.size(), 1u);
  EXPECT_FLOAT_EQ(simple[0].controllers[0].trigger, 1.0f);
  EXPECT_TRUE(simple[0].controllers[0].select);
  EXPECT_FALSE(simple[0].controllers[1].active);
}

TEST(Input, ButtonsByHand) {
  // Both menu buttons are pressed, but only the left one is bound. The squeeze values sit on
  // either side of the limit: 0.5 does not count as squeezed and 0.51 does.
  const auto s = samples(
      kTouchBoth +
          "input 0 /user/hand/left/input/menu/click 1\ninput 0 /user/hand/right/input/menu/click "
          "1\n"
          "input 0 /user/hand/left/input/x/click 1\ninput 0 /user/hand/right/input/a/click 1\n"
          "input 0 /user/hand/left/input/y/click 1\n"
          "input 0 /user/hand/left/input/squeeze/value 0.5\n"
          "input 0 /user/hand/right/input/squeeze/value 0.51\n"
          "input 0 /user/hand/right/input/thumbstick/x -0.25\n"
          "input 0 /user/hand/right/input/thumbstick/y 0.75\n",
      1);
  ASSERT_EQ(s.size(), 1u);
  const auto& [left, right] = s[0].controllers;
  EXPECT_TRUE(left.menu);
  EXPECT_FALSE(right.menu);
  EXPECT_TRUE(left.primary);
  EXPECT_TRUE(right.primary);
  EXPECT_TRUE(left.secondary);
  EXPECT_FALSE(right.secondary);
  EXPECT_FALSE(left.squeezed);
  EXPECT_TRUE(right.squeezed);
  // Both numbers are exact in binary, so the stick can be compared without a tolerance.
  EXPECT_EQ(right.thumbstick, (std::array<float, 2>{-0.25f, 0.75f}));
  EXPECT_EQ(s[0].profiles[0], "/interaction_profiles/oculus/touch_controller");
}

TEST(Input, HandsUnderTheHandInteractionProfile) {
  // A pose line gives the position and then the quaternion as x, y, z, w. The w of 2 is
  // deliberate, as the sample has to hold it normalised to 1. No grip pose is scripted, so the
  // grip is absent while the aim is present.
  const auto s =
      samples(kHandExtensions +
                  "profile 0 /user/hand/left /interaction_profiles/ext/hand_interaction_ext\n"
                  "pose 0 /user/hand/left/input/aim/pose 0.1 1.2 -0.3 0 0 0 2\n"
                  "input 0 /user/hand/left/input/pinch_ext/value 0.7\n"
                  "input 0 /user/hand/left/input/pinch_ext/ready_ext 1\n",
              1);
  ASSERT_EQ(s.size(), 1u);
  const auto& left = s[0].controllers[0];
  ASSERT_TRUE(left.aim);
  EXPECT_FLOAT_EQ(left.aim->orientation[3], 1.0f);
  EXPECT_FLOAT_EQ(left.aim->position[1], 1.2f);
  EXPECT_FALSE(left.grip);
  // The field is optional, and the form of the check matters: comparing with true or false demands
  // a value, while EXPECT_FALSE on the field itself, as for the right hand below, demands that
  // there is none.
  EXPECT_EQ(left.pinch_ready, true);
  EXPECT_FLOAT_EQ(left.pinch, 0.7f);
  EXPECT_TRUE(left.active);
  EXPECT_TRUE(left.micro_available);
  EXPECT_FALSE(s[0].controllers[1].pinch_ready);
  EXPECT_FALSE(s[0].controllers[1].active);
}

TEST(Input, PinchReadyFollowsThePinchNotItsOwnActivity) {
  const std::string hand =
      kHandExtensions +
      "profile 0 /user/hand/left /interaction_profiles/ext/hand_interaction_ext\n"
      "input 0 /user/hand/left/input/pinch_ext/value 0.4\n";
  // The ready path not offered: pinch_ready reads inactive, and is still present with the pinch.
  const auto ready_gone =
      samples(hand + "unbound 0 /user/hand/left/input/pinch_ext/ready_ext\n", 1);
  ASSERT_EQ(ready_gone.size(), 1u);
  // Present and false, not absent: an empty optional would not compare equal to false.
  EXPECT_EQ(ready_gone[0].controllers[0].pinch_ready, false);
  EXPECT_FLOAT_EQ(ready_gone[0].controllers[0].pinch, 0.4f);
  // The pinch path not offered: no pinch_ready even though its own action is active and held.
  const auto pinch_gone = samples(hand +
                                      "input 0 /user/hand/left/input/pinch_ext/ready_ext 1\n"
                                      "unbound 0 /user/hand/left/input/pinch_ext/value\n",
                                  1);
  ASSERT_EQ(pinch_gone.size(), 1u);
  EXPECT_FALSE(pinch_gone[0].controllers[0].pinch_ready);
}

TEST(Input, AHeldMicrogestureCountsOnce) {
  const std::string hands =
      kHandExtensions +
      "profile 0 /user/hand/right /interaction_profiles/ext/hand_interaction_ext\n";
  // The press starts at frame 2 and is held to the end. Only sample 1 reports it; samples 2 and 3
  // see the same press still down and report nothing.
  const auto held = samples(hands + "input 2 /user/hand/right/input/swipe_left_meta/click 1\n", 4);
  ASSERT_EQ(held.size(), 4u);
  std::vector<std::optional<Microgesture>> micro;
  for (const InputState& s : held) micro.push_back(s.controllers[1].micro);
  EXPECT_EQ(micro, (std::vector<std::optional<Microgesture>>{std::nullopt, Microgesture::SwipeLeft,
                                                             std::nullopt, std::nullopt}));
  // With two fresh presses in one frame a single gesture is reported. The right swipe wins
  // although its line comes second, so the order in the script does not decide. Both are down in
  // the first sample, which shows that a press needs no earlier sample to count as fresh.
  const auto two = samples(hands +
                               "input 1 /user/hand/right/input/swipe_forward_meta/click 1\n"
                               "input 1 /user/hand/right/input/swipe_right_meta/click 1\n",
                           1);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].controllers[1].micro, Microgesture::SwipeRight);
}

TEST(Input, HandsAbsentWithoutTrackingOrOutOfView) {
  // A position is scripted, but the hand tracking extension is not offered, so neither hand may
  // appear.
  const auto none = samples("hand 0 left 0 1 0\n", 1);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_FALSE(none[0].hands[0]);
  EXPECT_FALSE(none[0].hands[1]);
  const auto one = samples(kHandExtensions + "hand 0 left 0.2 1.1 -0.4\nhand 0 right none\n", 1);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_TRUE(one[0].hands[0]);
  // OpenXR's default joint set has 26 joints, so 25 is the last valid index used below.
  ASSERT_EQ(one[0].hands[0]->size(), 26u);
  EXPECT_FLOAT_EQ((*one[0].hands[0])[0].position[0], 0.2f);
  // The scripted runtime spreads the joints from the given position: joint 0 lies on it and joint
  // 25 is 0.3 further along -z, at -0.7.
  EXPECT_NEAR((*one[0].hands[0])[25].position[2], -0.4f - 0.3f, 1e-5f);
  EXPECT_FLOAT_EQ((*one[0].hands[0])[3].radius, 0.0095f);
  EXPECT_FALSE(one[0].hands[1]);
}

TEST(Input, ProfilesFollowAControllerToHandsSwitch) {
  // The change at frame 3 shows in sample 2. Before it the right hand has no profile at all, so
  // the switch has to replace one entry and fill the other.
  const auto s =
      samples(kHandExtensions +
                  "profile 0 /user/hand/left /interaction_profiles/oculus/touch_controller\n"
                  "profile 3 /user/hand/left /interaction_profiles/ext/hand_interaction_ext\n"
                  "profile 3 /user/hand/right /interaction_profiles/ext/hand_interaction_ext\n",
              3);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].profiles[0], "/interaction_profiles/oculus/touch_controller");
  EXPECT_FALSE(s[0].profiles[1]);
  EXPECT_EQ(s[2].profiles[0], "/interaction_profiles/ext/hand_interaction_ext");
  EXPECT_EQ(s[2].profiles[1], "/interaction_profiles/ext/hand_interaction_ext");
}

TEST(Input, GazeWhileActive) {
  const auto s =
      samples(kHandExtensions + "pose 0 /user/eyes_ext/input/gaze_ext/pose 0 1.6 0 0 0 0 1\n", 1);
  ASSERT_EQ(s.size(), 1u);
  ASSERT_TRUE(s[0].gaze);
  EXPECT_FLOAT_EQ(s[0].gaze->position[1], 1.6f);
  // The same pose without the eye gaze extension has to leave the gaze empty.
  const auto off = samples("pose 0 /user/eyes_ext/input/gaze_ext/pose 0 1.6 0 0 0 0 1\n", 1);
  ASSERT_EQ(off.size(), 1u);
  EXPECT_FALSE(off[0].gaze);
}

// A runtime's pose whose orientation has no length says nothing of where the device is: it is
// taken as untracked, as lost tracking is, the controller still there, and is tracked again once
// its orientation can be normalised. The runtime's frames 1 to 3 are the samples 0 to 2.
TEST(Input, APoseWithoutAnOrientationIsUntrackedForItsFrames) {
  const std::string right_aim = "/user/hand/right/input/aim/pose",
                    left_grip = "/user/hand/left/input/grip/pose",
                    gaze = "/user/eyes_ext/input/gaze_ext/pose";
  // A good pose, none from frame 2 (the given text), a good one again from frame 3.
  const auto poses = [](const std::string& path, const std::string& broken) {
    // The first pose has a unit quaternion, as 0.36 + 0.64 = 1, and the third is the identity. The
    // broken one thus applies to frame 2 alone, which is sample 1.
    return "pose 0 " + path + " 0.1 1.2 -0.3 0 0.6 0 0.8\npose 2 " + path + " " + broken +
           "\npose 3 " + path + " 0.1 1.2 -0.3 0 0 0 1\n";
  };
  const struct {
    const char* name;
    std::string script;
    // A plain function pointer is enough because the lambdas capture nothing; each picks out the
    // one optional its case breaks.
    bool (*present)(const InputState&);
  } cases[] = {
      {"the right aim", kTouchBoth + poses(right_aim, "0.1 1.2 -0.3 0 0 0 0"),
       [](const InputState& s) { return s.controllers[1].aim.has_value(); }},
      {"the right aim, a length past a float's range",
       kTouchBoth + poses(right_aim, "0 1.2 0 3e19 3e19 0 0"),
       [](const InputState& s) { return s.controllers[1].aim.has_value(); }},
      {"the left grip", kTouchBoth + poses(left_grip, "0 1 0 0 0 0 0"),
       [](const InputState& s) { return s.controllers[0].grip.has_value(); }},
      {"the gaze", kHandExtensions + poses(gaze, "0 1.6 0 0 0 0 0"),
       [](const InputState& s) { return s.gaze.has_value(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = samples(c.script, 3);
    ASSERT_EQ(s.size(), 3u);
    // The three samples are compared as one list, so a failure shows the whole pattern and not
    // just the first difference.
    EXPECT_EQ((std::vector<bool>{c.present(s[0]), c.present(s[1]), c.present(s[2])}),
              (std::vector<bool>{true, false, true}));
    // A pose that is present must never carry a NaN or an infinity, in this case's device or in
    // another one.
    for (const InputState& sample : s) {
      for (const auto& pose :
           {sample.controllers[0].aim, sample.controllers[0].grip, sample.controllers[1].aim,
            sample.controllers[1].grip, sample.gaze}) {
        if (!pose) continue;
        for (float v : pose->orientation) EXPECT_TRUE(std::isfinite(v));
      }
    }
  }
  // The controller itself is still there while its aim says nothing.
  const auto aimed = samples(kTouchBoth + poses(right_aim, "0 1.2 0 0 0 0 0"), 2);
  ASSERT_EQ(aimed.size(), 2u);
  EXPECT_TRUE(aimed[1].controllers[1].active);
  EXPECT_FALSE(aimed[1].controllers[1].aim);
}

// One joint of a tracked hand without an orientation leaves the whole hand untracked, in that
// frame only; the other hand stays.
TEST(Input, AHandWithAJointWithoutAnOrientationIsUntracked) {
  // Joint 7 is broken from frame 2 and replaced at frame 3. The replacement stands at x 0.3 where
  // the hand stands at 0.2, so the checks on sample 2 show that the joint's own line was read.
  const auto s = samples(kHandExtensions +
                             "hand 0 left 0.2 1.1 -0.4\nhand 0 right -0.2 1.1 -0.4\n"
                             "joint 2 left 7 0.3 1.1 -0.4 0 0 0 0\n"
                             "joint 3 left 7 0.3 1.1 -0.4 0 0.6 0 0.8\n",
                         3);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_TRUE(s[0].hands[0]);
  EXPECT_FALSE(s[1].hands[0]) << "a joint of no orientation";
  ASSERT_TRUE(s[2].hands[0]) << "the joint normalised again";
  EXPECT_FLOAT_EQ((*s[2].hands[0])[7].position[0], 0.3f);
  EXPECT_FLOAT_EQ((*s[2].hands[0])[7].orientation[1], 0.6f);
  for (const auto& sample : s) EXPECT_TRUE(sample.hands[1]);
}

TEST(Input, AFailedReadFailsTheSample) {
  // The float read fails from the start of the session, yet making the session must still succeed,
  // since the actions are read only when a frame begins.
  RuntimeScript script("pacing 0\nfail xrGetActionStateFloat XR_ERROR_RUNTIME_FAILURE\n");
  auto context = XrContext::create();
  ASSERT_TRUE(context);
  auto session = context->create_session({});
  ASSERT_TRUE(session);
  // begin_frame can also give no frame without an error, as samples allows for. Polling until the
  // session runs makes sure the call below gets as far as reading the actions.
  for (int i = 0; i < 4 && !session->running(); i++) ASSERT_TRUE(session->poll_events());
  auto frame = session->begin_frame();
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error().context, std::string("xrGetActionState"));
  // After the failure no frame may be left open on the session.
  EXPECT_FALSE(session->frame());
}

}  // namespace
}  // namespace qel_xr

// One headset frame of the assist: the pointer choice, the keys beside the pane, the panel,
// first-person and arcade filters, focus loss, carrying the outputs, the key marks, the resets
// and the pointer on the settings panel.

#include "qel_assist/headset_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qel_assist/synthetic.h"
#include "qel_core/json/json.h"

namespace qel_assist::headset::frame_tests {

namespace ctx = qel_core::context;
namespace out = dispatch::out;
using gesture::Hand;
using A = GameAction;

// A 2 × 1.4 m pane 2 m ahead of the room's origin, 320 × 224 pixels with 40 columns beyond
// each side.
Screen flat_pane() {
  // The margin shares the pane's width with the picture: 2 m carry 40 + 320 + 40 = 400 columns, so
  // a column is 5 mm wide and the picture itself covers 1.6 m. There is no margin above or below,
  // so the 224 rows fill the whole 1.4 m.
  Screen s;
  s.centre = {0, 0, -2};
  s.width = 2;
  s.height = 1.4f;
  s.picture_width = 320;
  s.picture_height = 224;
  s.margin = 40;
  return s;
}

// A pose at `from` looking at `at`.
Pose looking(Vec3 from, Vec3 at) {
  const Vec3 d = normalize_or_zero(at - from);
  // Forward is -z and a positive yaw turns left: a direction of (-1, 0, 0) gives atan2(1, 0), a
  // quarter turn. The pitch is applied inside the yaw, which leaves the pose without roll. From
  // the origin to (0, 3, -2), d.y is about 0.83 and the pitch about 56 degrees upward.
  const float yaw = std::atan2(-d.x, -d.z), pitch = std::asin(d.y);
  return {Quat::about({0, 1, 0}, yaw) * Quat::about({1, 0, 0}, pitch), from};
}

// The right hand open before the head; the left absent unless asked.
struct Hands {
  bool left = false, right = true;
  Vec3 offset;  // moves both hands, room metres
};

// Drives one Headset through successive frames and keeps what has to outlast a frame: the
// headset's own state, the head pose and the clock. input() copies the head and the clock, and
// frame() then moves the clock on and updates, so a test takes a fresh input for each frame;
// passing the same one twice gives the headset the same time twice. settle() comes before a
// gesture so that the gesture is seen as a change from open hands.
struct Rig {
  Headset headset;
  Screen screen = flat_pane();
  Pose head = looking({}, {0, 0, -2});
  double time = 0;

  HeadsetInput input(const Hands& hands = {}) {
    HeadsetInput in;
    in.head = head;
    in.time = time;
    in.focused = true;
    // The hands stay ahead of the room's origin whatever the head looks at.
    const synthetic::Joints open = synthetic::open();
    // The left hand comes first and the right second, matching the indices 0 and 1 of pinch, micro
    // and micro_available. The open joints serve as the right hand as they are; synthetic::left
    // makes the left one from them.
    const auto step =
        synthetic::Step::of({hands.left ? std::optional(synthetic::left(open)) : std::nullopt,
                             hands.right ? std::optional(open) : std::nullopt});
    const auto placed = synthetic::in_front(step, hands.offset, {});
    in.hands = placed;
    // A hand that is present reports that it is not pinching, while the entry of an absent hand is
    // left as HeadsetInput made it.
    for (std::size_t h = 0; h < 2; ++h)
      if (placed[h]) in.pinch[h] = false;
    return in;
  }

  HeadsetFrame frame(HeadsetInput in, const ctx::Context& context,
                     const qel_core::menu::Targets* targets = nullptr) {
    // The input already holds the time from before this step, so the first frame runs at 0 and the
    // next at 1/90 s, about 11 ms later.
    time += 1.0 / 90;
    return headset.update(in, screen, context, nullptr, targets);
  }

  // A few still frames so that the hands count as tracked and open.
  void settle(const ctx::Context& context, const Hands& hands = {}) {
    for (int i = 0; i < 3; ++i) frame(input(hands), context);
  }

  // One frame in which the right hand pinches, then one in which it lets go.
  HeadsetFrame pinch(const ctx::Context& context, const qel_core::menu::Targets* targets = nullptr,
                     const Hands& hands = {}) {
    // Only the pinching frame is returned. The frame that lets go is needed so that a later
    // pinch() counts as a new start, but its outs are dropped; a test that cares about what a
    // release produces has to send the frames itself.
    HeadsetInput in = input(hands);
    in.pinch[1] = true;
    HeadsetFrame f = frame(in, context, targets);
    frame(input(hands), context, targets);
    return f;
  }

  // A thumb micro-gesture of the right hand.
  HeadsetFrame micro(const gesture::Micro& m, const ctx::Context& context) {
    // Offering micro-gestures on a tracked hand also ends pinch pointing for that frame, so a tap
    // sent this way cannot reach the pad keys, while the side keys still answer it.
    HeadsetInput in = input();
    in.micro_available[1] = true;
    in.micro[1] = m;
    return frame(in, context);
  }

  void look_at(Vec3 point) { head = looking({}, point); }
};

// The whole list goes into one Press, not one Press for each action; described() shows the
// difference as one line against several.
std::vector<Out> presses(std::vector<A> actions) { return {out::Press{std::move(actions)}}; }

// Outs compared by their kind and payload.
std::string describe(const Out& o) {
  // Actions appear as their enum numbers, so Confirm reads "press 4" and Menu "press 8", and the
  // tables below depend on those values. The last branch tests no type: a kind added to Out
  // without a branch of its own would be described as "auto advance".
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, out::Press>) {
          std::string s = "press";
          for (A a : v.actions) s += " " + std::to_string(static_cast<int>(a));
          return s;
        } else if constexpr (std::is_same_v<T, out::Command>) {
          return "command " + qel_core::json::write_compact(v.value);
        } else if constexpr (std::is_same_v<T, out::Target>) {
          return "target " + std::to_string(v.index) + (v.confirm ? " confirm" : "");
        } else if constexpr (std::is_same_v<T, out::Quantity>) {
          return "quantity " + std::to_string(v.key);
        } else if constexpr (std::is_same_v<T, out::Scale>) {
          return "scale " + std::to_string(v.factor);
        } else if constexpr (std::is_same_v<T, out::Pause>) {
          return "pause";
        } else if constexpr (std::is_same_v<T, out::Inspect>) {
          return "inspect";
        } else if constexpr (std::is_same_v<T, out::Settings>) {
          return "settings";
        } else if constexpr (std::is_same_v<T, out::ScaleBegin>) {
          return "scale begin";
        } else if constexpr (std::is_same_v<T, out::ScaleEnd>) {
          return "scale end";
        } else if constexpr (std::is_same_v<T, out::TrackingLost>) {
          return "tracking lost";
        } else {
          return "auto advance";
        }
      },
      o);
}
std::vector<std::string> described(const std::vector<Out>& outs) {
  std::vector<std::string> s;
  for (const Out& o : outs) s.push_back(describe(o));
  return s;
}

// The cases come in pairs for each pointer. Where pointing is expected, the chosen pose is the
// only one present; where it is not, the other three are all present, which shows that a missing
// pointer does not fall back to another pose.
TEST(HeadsetFrame, OnlyTheChosenPointersPosePoints) {
  const Pose at_pane = looking({0.1f, 0, 0}, {0, 0, -2});
  const struct {
    const char* name;
    XrPointer pointer;
    bool gaze, head, left, right;
    bool points;
  } cases[] = {
      {"left hand untracked, head and right present", XrPointer::LeftHand, true, true, false, true,
       false},
      {"left hand", XrPointer::LeftHand, false, false, true, false, true},
      {"right hand", XrPointer::RightHand, false, false, false, true, true},
      {"right hand absent", XrPointer::RightHand, true, true, true, false, false},
      {"eyes", XrPointer::Eye, true, false, false, false, true},
      {"eyes untracked", XrPointer::Eye, false, true, true, true, false},
      {"head", XrPointer::Head, false, true, false, false, true},
      {"head untracked", XrPointer::Head, true, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.headset.pointer = c.pointer;
    HeadsetInput in = rig.input();
    in.gaze = c.gaze ? std::optional(at_pane) : std::nullopt;
    in.head = c.head ? std::optional(at_pane) : std::nullopt;
    in.left_aim = c.left ? std::optional(at_pane) : std::nullopt;
    in.right_aim = c.right ? std::optional(at_pane) : std::nullopt;
    const Quad pane{rig.screen.rotation, rig.screen.centre, rig.screen.width, rig.screen.height};
    // The three ways to ask must agree: the bare aim, the hit on a quad built from the screen's
    // own placement, and the point the frame reports.
    EXPECT_EQ(rig.headset.aim(in, rig.screen).has_value(), c.points);
    EXPECT_EQ(rig.headset.hit(in, pane).has_value(), c.points);
    EXPECT_EQ(rig.frame(in, ctx::Dialogue{}).pointed.has_value(), c.points);
  }
}

TEST(HeadsetFrame, AWithoutPointerPinchDispatchesWithoutAPoint) {
  Rig rig;
  // input() fills in no left_aim, so this pointer has no pose, while the right hand is tracked and
  // can still pinch.
  rig.headset.pointer = XrPointer::LeftHand;
  rig.settle(ctx::Dialogue{});
  // Pinch pointing in a dialogue without a choice: the tap's rule, which needs no point.
  const HeadsetFrame f = rig.pinch(ctx::Dialogue{});
  EXPECT_FALSE(f.pointed);
  EXPECT_EQ(described(f.outs), described(presses({A::Confirm})));
}

TEST(HeadsetKeys, TheNearestKeyWinsAndTheEarlierAtEqualDistance) {
  const Vec3 origin{}, ahead{0, 0, -1};
  // The arguments are z first, then x. A quad is 0.4 m wide, so a centre at x = ±0.1 still covers
  // the ray along the z axis, and one at x = 1 starts at 0.8 and misses it. The two equal-distance
  // cases hold the same quads in both orders, so it is the place in the list that decides, not the
  // key's number.
  const auto quad = [](float z, float x) { return Quad{Quat{}, {x, 0, z}, 0.4f, 0.4f}; };
  const struct {
    const char* name;
    std::vector<std::pair<std::uint32_t, Quad>> keys;
    std::optional<std::uint32_t> want;
  } cases[] = {
      {"nearer second", {{0, quad(-2, 0)}, {1, quad(-1, 0.1f)}}, 1},
      {"nearer first", {{0, quad(-1, 0.1f)}, {1, quad(-2, 0)}}, 0},
      {"equal distance", {{3, quad(-1, 0.1f)}, {5, quad(-1, -0.1f)}}, 3},
      {"equal distance, swapped", {{5, quad(-1, -0.1f)}, {3, quad(-1, 0.1f)}}, 5},
      {"behind the eye", {{0, quad(1, 0)}}, std::nullopt},
      {"beside the ray", {{0, quad(-1, 1)}, {1, quad(-2, 0)}}, 1},
      {"none", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(key_at(origin, ahead, c.keys), c.want);
  }
}

TEST(HeadsetKeys, APinchOnAPadKeyPressesItsActionAndNothingElse) {
  for (const bool first_person : {false, true}) {
    const auto keys = pad_keys(ctx::Walk{}, first_person);
    // First person offers a shorter row of keys, so the quads have to be laid out for the count
    // actually returned; quads of the full row would put the pointer beside the keys that are
    // tested.
    ASSERT_EQ(keys.size(), first_person ? 3u : kPadKeys.size());
    const auto quads = draw::pad_keys(flat_pane(), static_cast<std::uint32_t>(keys.size()));
    for (std::uint32_t k = 0; k < keys.size(); ++k) {
      SCOPED_TRACE(std::string(keys[k].label) + (first_person ? " in first person" : ""));
      Rig rig;
      rig.headset.first_person = first_person;
      rig.look_at(quads[k].second.centre);
      rig.settle(ctx::Walk{});
      // The key is already found while the hands are open; the pinch then acts on the key under
      // the pointer. Exactly one press is expected, so the pinch must not also count as a tap, and
      // the first-person filter must let a key's action through.
      EXPECT_EQ(rig.headset.pad_hit, k);
      const HeadsetFrame f = rig.pinch(ctx::Walk{});
      EXPECT_EQ(described(f.outs), described(presses({keys[k].action})));
    }
  }
  // The second of the three first-person keys is "BACK".
  EXPECT_EQ(pad_keys(ctx::Walk{}, true)[1].action, A::Cancel);
}

TEST(HeadsetKeys, PadKeysOnlyWhilePointingByPinch) {
  const auto quads = draw::pad_keys(flat_pane(), kPadKeys.size());
  const struct {
    const char* name;
    ctx::Context context;
    bool micro, panel;
    bool offered;
  } cases[] = {
      {"walking, pinch pointing", ctx::Walk{}, false, false, true},
      {"micro-gestures offered", ctx::Walk{}, true, false, false},
      {"panel shown", ctx::Walk{}, false, true, false},
      {"an arena fight", ctx::Arena{1}, false, false, false},
      {"an arena not fighting", ctx::Arena{2}, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.headset.panel = c.panel;
    // The head looks at the first key in each case, so a missing hit can only come from the
    // context or the flags, not from the aim. A single frame is enough, since the keys are offered
    // from the state of that frame and need no gesture.
    rig.look_at(quads[0].second.centre);
    HeadsetInput in = rig.input();
    in.micro_available[1] = c.micro;
    rig.frame(in, c.context);
    EXPECT_EQ(rig.headset.pad_hit.has_value(), c.offered);
    EXPECT_EQ(rig.headset.pad_marks(c.context).size(), c.offered ? kPadKeys.size() : 0u);
  }
}

// Side keys differ from pad keys in that a thumb tap works on them as well as a pinch. The key's
// index is the number carried in the Quantity: 0 is plus, 1 minus, 2 all and 3 none, as the carry
// test spells out.
TEST(HeadsetKeys, APinchOrATapOnAShopsSideKeyChangesTheAmount) {
  const ctx::Menu shop{.quantities = true};
  const auto quads = draw::side_keys(flat_pane(), 4);
  for (std::uint32_t k = 0; k < 4; ++k) {
    for (const bool tap : {false, true}) {
      SCOPED_TRACE(std::to_string(k) + (tap ? " tapped" : " pinched"));
      Rig rig;
      rig.look_at(quads[k].second.centre);
      rig.settle(shop);
      const HeadsetFrame f = tap ? rig.micro(gesture::Micro::tap(), shop) : rig.pinch(shop);
      EXPECT_EQ(rig.headset.side_hit, k);
      EXPECT_EQ(described(f.outs), std::vector<std::string>{"quantity " + std::to_string(k)});
      const auto marks = rig.headset.key_marks(shop, nullptr);
      ASSERT_EQ(marks.size(), 4u);
      // State 1 marks the key under the pointer and 0 the rest. The marks are read after the
      // gesture, so pointing at a key has to outlast the pinch or tap made on it.
      for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(marks[i].state, i == k ? 1 : 0);
    }
  }
}

TEST(HeadsetKeys, TheAutoKeyLightsWithAutoAdvanceAndTogglesIt) {
  Rig rig;
  rig.look_at(draw::side_keys(flat_pane(), 1)[0].second.centre);
  rig.settle(ctx::Event{});
  EXPECT_EQ(described(rig.pinch(ctx::Event{}).outs), std::vector<std::string>{"auto advance"});
  // The flag is set by hand here, because the frame's part is tested only up to the AutoAdvance
  // out; carry() passes that on to toggle_auto_advance().
  rig.headset.auto_advance = true;
  const auto marks = rig.headset.key_marks(ctx::Dialogue{}, nullptr);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].label, "AUTO");
  // The head is still on the key, yet the state is 4 for lit and not 1 for pointed: being lit
  // takes precedence.
  EXPECT_EQ(marks[0].state, 4);
}

TEST(HeadsetPanel, WhileThePanelShowsOnlyItsGesturesPassAndNoKeysApply) {
  const auto pause = *synthetic::gesture("pause");
  const auto inspect = *synthetic::gesture("inspect");
  const struct {
    const char* name;
    ctx::Context context;
    int gesture;  // 0 pinch, 1 tap, 2 swipe, 3 inspect fist, 4 pause fist
    bool panel;
    std::vector<std::string> want;
  } cases[] = {
      {"pinch", ctx::Dialogue{}, 0, true, {}},
      {"pinch without the panel", ctx::Dialogue{}, 0, false, {"press 4"}},
      {"tap", ctx::Dialogue{}, 1, true, {}},
      {"tap without the panel", ctx::Dialogue{}, 1, false, {"press 4"}},
      {"swipe on the world map", ctx::WorldMap{9}, 2, true, {}},
      {"swipe without the panel", ctx::WorldMap{9}, 2, false, {"press 8"}},
      {"inspect", ctx::Walk{}, 3, true, {}},
      {"inspect without the panel", ctx::Walk{}, 3, false, {"inspect"}},
      {"pause", ctx::Walk{}, 4, true, {"pause"}},
      {"a fight's tap", ctx::Arena{1}, 1, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.headset.panel = c.panel;
    // Without this the pointer would rest on the pane, and the results would depend on what lies
    // under it instead of on the gesture alone.
    rig.look_at({0, 3, -2});  // above the pane and its keys
    rig.settle(c.context);
    std::vector<std::string> got;
    if (c.gesture == 0) got = described(rig.pinch(c.context).outs);
    if (c.gesture == 1) got = described(rig.micro(gesture::Micro::tap(), c.context).outs);
    if (c.gesture == 2)
      got = described(rig.micro(gesture::Micro::swipe(gesture::Swipe::Down), c.context).outs);
    if (c.gesture >= 3) {
      // A fist is recognised somewhere along its recorded steps, so the outs of all the frames are
      // gathered. Comparing the whole list also catches a gesture that is reported twice.
      for (const auto& step : c.gesture == 3 ? inspect : pause) {
        HeadsetInput in = rig.input();
        in.hands = synthetic::in_front(step, {}, {});
        for (const Out& o : rig.frame(in, c.context).outs) got.push_back(describe(o));
      }
    }
    EXPECT_EQ(got, c.want);
    if (c.panel) {
      // The marks of a fight's keys are still listed while the panel shows; what has to stay empty
      // is the set of held actions.
      EXPECT_TRUE(rig.headset.key_marks(ctx::Arena{1}, nullptr).size() > 0);
      EXPECT_TRUE(rig.frame(rig.input(), ctx::Arena{1}).held.empty());
    }
  }
}

TEST(HeadsetPanel, SettingsAndPauseGesturesActOnTheHeadset) {
  Rig rig;
  // Opening the panel through set_settings() also sets pause_for_panel, and the gesture that
  // closes it must clear both. If only the panel were cleared, the pause made for it would outlast
  // it.
  rig.headset.set_settings(true);
  EXPECT_TRUE(rig.headset.pause_for_panel);
  // Palms together: the settings toggle the panel off and mirror it.
  std::vector<std::string> got;
  const auto prayer = *synthetic::gesture("prayer");
  // The recorded steps replace both hands of the input, including the left one that input() leaves
  // out. The palms stay together for several frames, yet one "settings" is expected; a second
  // would toggle the panel back on.
  for (const auto& step : prayer) {
    HeadsetInput in = rig.input();
    in.hands = synthetic::in_front(step, {}, {});
    for (const Out& o : rig.frame(in, ctx::Walk{}).outs) got.push_back(describe(o));
  }
  EXPECT_EQ(got, std::vector<std::string>{"settings"});
  EXPECT_FALSE(rig.headset.panel);
  EXPECT_FALSE(rig.headset.pause_for_panel);
}

// In first person the swipe down yields two outs, and their order matters: the stop command goes
// out before the Menu press (8). The up and right swipes are repeated outside first person to show
// that they normally press 7 and 10, so their empty results come from the filter and not from a
// gesture that was missed.
TEST(HeadsetFirstPerson, WalkingKeepsOnlyTheSwipeDown) {
  const struct {
    const char* name;
    gesture::Micro micro;
    bool pinch;
    bool first_person;
    std::vector<std::string> want;
  } cases[] = {
      {"swipe down",
       gesture::Micro::swipe(gesture::Swipe::Down),
       false,
       true,
       {"command {\"cmd\":\"assist_stop\"}", "press 8"}},
      {"swipe up", gesture::Micro::swipe(gesture::Swipe::Up), false, true, {}},
      {"swipe up, not first person",
       gesture::Micro::swipe(gesture::Swipe::Up),
       false,
       false,
       {"press 7"}},
      {"swipe left", gesture::Micro::swipe(gesture::Swipe::Left), false, true, {}},
      {"swipe right", gesture::Micro::swipe(gesture::Swipe::Right), false, true, {}},
      {"swipe right, not first person",
       gesture::Micro::swipe(gesture::Swipe::Right),
       false,
       false,
       {"press 10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.headset.first_person = c.first_person;
    rig.look_at({0, 3, -2});
    rig.settle(ctx::Walk{});
    EXPECT_EQ(described(rig.micro(c.micro, ctx::Walk{}).outs), c.want);
  }
}

// The end passes the filter although the begin and the factors do not. A Scaling that has begun
// keeps its gesture active until it is told to end, so dropping the end too would leave a scale
// started before first person hanging.
TEST(HeadsetFirstPerson, AScaleIsDroppedButItsEndStays) {
  const auto scale = synthetic::whole_pinches(0.15f, 0.25f);
  for (const bool first_person : {false, true}) {
    SCOPED_TRACE(first_person ? "first person" : "screen");
    Rig rig;
    rig.headset.first_person = first_person;
    rig.settle(ctx::Dialogue{}, {.left = true});
    std::vector<std::string> got;
    for (const auto& step : scale) {
      HeadsetInput in = rig.input({.left = true});
      in.hands = synthetic::in_front(step, {}, {});
      for (const Out& o : rig.frame(in, ctx::Dialogue{}).outs) got.push_back(describe(o));
    }
    // The recording may finish with the hands still pinching, so a few frames with both hands open
    // make sure that the scale has ended before the outs are compared.
    for (int i = 0; i < 3; ++i)
      for (const Out& o : rig.frame(rig.input({.left = true}), ctx::Dialogue{}).outs)
        got.push_back(describe(o));
    ASSERT_GE(got.size(), 1u);
    EXPECT_EQ(got.back(), "scale end");
    if (first_person) {
      EXPECT_EQ(got, std::vector<std::string>{"scale end"});
    } else {
      EXPECT_EQ(got.front(), "scale begin");
      // Besides the begin and the end there must be at least two outs, so the factor is reported
      // repeatedly as the hands move and not once at the end.
      EXPECT_GT(got.size(), 3u);
    }
  }
}

TEST(HeadsetArcade, InAFightAPinchTakesTheStickInsteadOfTapping) {
  Rig rig;
  rig.settle(ctx::Arena{1});
  ASSERT_TRUE(rig.headset.pinch_pointing);
  const HeadsetFrame taken = rig.pinch(ctx::Arena{1});
  EXPECT_TRUE(taken.outs.empty());
  // pinch() has already sent the frame that lets go, and the hand still owns the stick: one pinch
  // takes it, and it need not be kept closed. The next frame, which does not pinch either, steers
  // by how far the hand has moved from where it took the stick.
  EXPECT_EQ(rig.headset.arcade.hand, Hand::Right);
  // 5 cm away from the body pushes the stick up.
  const HeadsetFrame pushed = rig.frame(rig.input({.offset = {0, 0, -0.05f}}), ctx::Arena{1});
  EXPECT_EQ(pushed.held, (std::set<A>{A::Up}));
  // The same pinch in a dialogue is a tap.
  Rig talk;
  talk.settle(ctx::Dialogue{});
  EXPECT_EQ(described(talk.pinch(ctx::Dialogue{}).outs), described(presses({A::Confirm})));
}

TEST(HeadsetArcade, AFightsSideKeysPressAndLatchThroughTheArcade) {
  const auto keys = arcade::keys(arcade::Set::Fight, 0);
  const auto quads = draw::side_keys(flat_pane(), static_cast<std::uint32_t>(keys.size()));
  Rig rig;
  rig.look_at(quads[0].second.centre);  // "A"
  rig.settle(ctx::Arena{1});
  EXPECT_EQ(described(rig.pinch(ctx::Arena{1}).outs), described(presses({A::Confirm})));
  EXPECT_FALSE(rig.headset.arcade.hand);  // the pinch did not take the stick
  rig.look_at(quads[4].second.centre);    // "DASH", a hold key
  rig.settle(ctx::Arena{1});
  // A hold key produces no out of its own. It latches its action, which then shows in the held set
  // of later frames, so the check needs a further frame without a pinch.
  EXPECT_TRUE(rig.pinch(ctx::Arena{1}).outs.empty());
  const HeadsetFrame after = rig.frame(rig.input(), ctx::Arena{1});
  EXPECT_EQ(after.held, (std::set<A>{A::Cancel}));
  const auto marks = rig.headset.key_marks(ctx::Arena{1}, nullptr);
  ASSERT_EQ(marks.size(), keys.size());
  EXPECT_EQ(marks[4].label, "DASH");
  EXPECT_EQ(marks[4].state, 4);  // lit though pointed
  EXPECT_EQ(marks[5].state, 0);  // "CHARGE" not latched
  EXPECT_EQ(marks[0].state, 0);
}

TEST(HeadsetFocus, LosingFocusDuringAScaleEndsItThenLosesTracking) {
  Rig rig;
  rig.settle(ctx::Walk{}, {.left = true});
  const auto scale = synthetic::whole_pinches(0.15f, 0.25f);
  // Stopping halfway through the recording leaves the scale open, which the assertion on
  // scale_base confirms; played to its end, it might already have closed and there would be
  // nothing for the focus loss to end.
  for (std::size_t i = 0; i < scale.size() / 2; ++i) {
    HeadsetInput in = rig.input({.left = true});
    in.hands = synthetic::in_front(scale[i], {}, {});
    rig.frame(in, ctx::Walk{});
  }
  ASSERT_TRUE(rig.headset.recognizer.scale_base);
  HeadsetInput away = rig.input({.left = true});
  away.focused = false;
  // The order is part of the rule: the scale is closed first, then the tracking loss follows,
  // which carry() turns into a release and a stop command. The second frame out of focus gives
  // nothing, so the loss is reported on the change and not for as long as it lasts.
  EXPECT_EQ(described(rig.frame(away, ctx::Walk{}).outs),
            (std::vector<std::string>{"scale end", "tracking lost"}));
  EXPECT_TRUE(rig.headset.paused);
  EXPECT_FALSE(rig.headset.active);
  EXPECT_TRUE(rig.frame(away, ctx::Walk{}).outs.empty());
  // Back in focus: nothing special, and the pause stays for the player to lift.
  EXPECT_TRUE(rig.frame(rig.input({.left = true}), ctx::Walk{}).outs.empty());
  EXPECT_TRUE(rig.headset.active);
  EXPECT_TRUE(rig.headset.paused);
  // Without a scale the loss is the tracking loss alone.
  Rig still;
  still.settle(ctx::Walk{});
  HeadsetInput gone = still.input();
  gone.focused = false;
  EXPECT_EQ(described(still.frame(gone, ctx::Walk{}).outs),
            std::vector<std::string>{"tracking lost"});
}

// Pinch pointing needs a tracked hand and ends as soon as one tracked hand offers micro-gestures.
// With both hands tracked, an offer from the right alone is enough to end it. An offer from an
// untracked hand is ignored: left tracked with only the right offering still points by pinch.
TEST(HeadsetFrame, PinchPointingByWhichHandOffersMicroGestures) {
  const struct {
    bool left, right, left_micro, right_micro, want;
  } cases[] = {
      {false, false, false, false, false}, {true, false, false, false, true},
      {true, false, true, false, false},   {true, true, false, true, false},
      {true, false, false, true, true},    {false, true, false, false, true},
      {false, true, true, false, true},    {false, true, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + std::to_string(c.right) + std::to_string(c.left_micro) +
                 std::to_string(c.right_micro));
    Rig rig;
    HeadsetInput in = rig.input({.left = c.left, .right = c.right});
    in.micro_available = {c.left_micro, c.right_micro};
    rig.frame(in, ctx::Walk{});
    EXPECT_EQ(rig.headset.pinch_pointing, c.want);
    EXPECT_EQ(rig.headset.left_tracked, c.left);
    EXPECT_EQ(rig.headset.right_tracked, c.right);
  }
}

// Records every operation as a line.
struct Recorder final : Carry {
  // The operations share one log, so a test sees the order between different kinds of call and not
  // only the calls of each kind. Commands are logged as bare JSON, without the "command " that
  // describe() puts in front.
  std::vector<std::string> log;
  void press(std::span<const GameAction> actions) override {
    std::string s = "press";
    for (A a : actions) s += " " + std::to_string(static_cast<int>(a));
    log.push_back(s);
  }
  void release() override { log.push_back("release"); }
  void command(const qel_core::json::Value& c) override {
    log.push_back(qel_core::json::write_compact(c));
  }
  void inspect() override { log.push_back("inspect"); }
  void toggle_auto_advance() override { log.push_back("auto"); }
  void target(std::uint64_t index, bool confirm) override {
    log.push_back("target " + std::to_string(index) + (confirm ? " confirm" : ""));
  }
};

// Some outs lead to no operation: a Quantity past the four known keys is ignored, and Pause and
// Settings have no counterpart in Carry. One out may also lead to two operations, as TrackingLost
// does with its release and stop. The JSON is written with its keys sorted, so "actor" comes
// before "cmd" although the command was built the other way round.
TEST(HeadsetCarry, EachOutGoesToItsOperationInOrder) {
  const struct {
    const char* name;
    std::vector<Out> outs;
    std::vector<std::string> want;
  } cases[] = {
      {"press", {out::Press{{A::Up, A::Confirm}}}, {"press 0 4"}},
      {"tracking lost", {out::TrackingLost{}}, {"release", "{\"cmd\":\"assist_stop\"}"}},
      {"quantity plus", {out::Quantity{0}}, {"{\"cmd\":\"shop_quantity\",\"op\":\"plus\"}"}},
      {"quantity minus", {out::Quantity{1}}, {"{\"cmd\":\"shop_quantity\",\"op\":\"minus\"}"}},
      {"quantity all", {out::Quantity{2}}, {"{\"cmd\":\"shop_quantity\",\"op\":\"all\"}"}},
      {"quantity none", {out::Quantity{3}}, {"{\"cmd\":\"shop_quantity\",\"op\":\"none\"}"}},
      {"quantity 4", {out::Quantity{4}}, {}},
      {"pause and settings", {out::Pause{}, out::Settings{}}, {}},
      {"target", {out::Target{7, true}, out::Target{2, false}}, {"target 7 confirm", "target 2"}},
      {"inspect and auto", {out::Inspect{}, out::AutoAdvance{}}, {"inspect", "auto"}},
      {"in order",
       {out::Command{{{"cmd", "interact"}, {"actor", 3}}}, out::Press{{A::Menu}},
        out::TrackingLost{}},
       {"{\"actor\":3,\"cmd\":\"interact\"}", "press 8", "release", "{\"cmd\":\"assist_stop\"}"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    Scaling scaling;
    carry(HeadsetFrame{c.outs, {}, {}, {}}, recorder, scaling);
    EXPECT_EQ(recorder.log, c.want);
    EXPECT_EQ(scaling.active, Scaling::Active{});
  }
}

TEST(HeadsetCarry, ScaleOutsDriveTheScalingInOrder) {
  Recorder recorder;
  Scaling scaling;
  scaling.set_view(100);
  carry(
      HeadsetFrame{
          {out::ScaleBegin{}, out::Scale{1.5f}, out::Scale{2}, out::ScaleEnd{}}, {}, {}, {}},
      recorder, scaling);
  EXPECT_TRUE(recorder.log.empty());
  // The factors count from the start of the gesture and do not build on each other: 100 percent
  // scaled to 1.5 and then to 2 commits 200, not 300.
  EXPECT_EQ(scaling.commit, 200);
  EXPECT_EQ(scaling.active, Scaling::Active{});
  carry(HeadsetFrame{{out::ScaleBegin{}, out::Scale{0.5f}}, {}, {}, {}}, recorder, scaling);
  // The new gesture starts from 1 again, not from the 2 just committed. The commit is only a value
  // waiting to be applied, and the base stays that of the last set_view() call.
  EXPECT_EQ(scaling.active, (Scaling::Active{Scaling::DioramaGesture{1, 0.5f}}));
}

struct CountingView final : Anchored {
  int anchored = 0;
  void anchor_again() override { anchored++; }
};

// A refusal must leave things as they were: the seat keeps its pose and the view is not anchored
// again. The seat starts turned toward +x and away from the origin, so an accidental reset would
// show in the comparison.
TEST(HeadsetResets, RecentringNeedsTheHead) {
  CountingView view;
  Seat seat = Seat::at(looking({1, 1, 1}, {2, 1, 1}));
  const Seat before = seat;
  const auto refused = recenter(view, seat, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The head is not tracked: nothing to recenter on.");
  EXPECT_EQ(seat.room_from_seat, before.room_from_seat);
  EXPECT_EQ(view.anchored, 0);
  const Pose head = looking({0.3f, 1.5f, 0}, {0.3f, 1.5f, -1});
  EXPECT_EQ(recenter(view, seat, head), "The view is in front of you again.");
  EXPECT_EQ(seat.room_from_seat, Seat::at(head).room_from_seat);
  EXPECT_EQ(view.anchored, 1);
}

TEST(HeadsetResets, AReferenceChangeDropsEverythingInProgress) {
  Rig rig;
  rig.settle(ctx::Arena{1});
  // The pinch leaves the right hand owning the stick even after it lets go, which gives the reset
  // something to drop. The held action is put in directly.
  rig.pinch(ctx::Arena{1});
  rig.headset.arcade.held = {A::Cancel};
  ASSERT_TRUE(rig.headset.arcade.hand);
  Scaling scaling;
  scaling.set_view(100);
  scaling.begin();
  scaling.to(1.3f);
  Seat seat = Seat::at(looking({1, 1, 1}, {2, 1, 1}));
  CountingView view;
  reference_changed(rig.headset, scaling, seat, view);
  EXPECT_FALSE(rig.headset.arcade.hand);
  EXPECT_TRUE(rig.headset.arcade.held.empty());
  EXPECT_EQ(rig.headset.arcade.set, arcade::Set::Fight);
  EXPECT_FALSE(rig.headset.recognizer.hands[1].tracked);
  // The scale in progress is finished rather than discarded: 100 percent times 1.3 is kept as a
  // commit of 130. The seat, by contrast, returns to the room's own pose, and the arcade keeps its
  // key set while losing the hand and the held actions.
  EXPECT_EQ(scaling.commit, 130);
  EXPECT_EQ(seat.room_from_seat, Seat{}.room_from_seat);
  EXPECT_EQ(view.anchored, 1);
}

using K = PanelEvent::Kind;

// While a press is held the pointer stays where it was pressed: a move to another point gives no
// event, and the release is reported at the pressed point before the pointer moves on or exits. A
// click therefore lands on what was pressed even if the hand drifts. Exited comes once, and only
// if the pointer was on the panel before.
TEST(HeadsetPanelPointer, ClicksHoldsAndExits) {
  const QuadHit at{0.25f, 0.5f, 1}, later{0.75f, 0.125f, 1};
  const struct {
    const char* name;
    // Per frame: the hit, whether a pinch starts, whether the right hand holds.
    std::vector<std::tuple<std::optional<QuadHit>, bool, bool>> frames;
    std::vector<std::vector<PanelEvent>> want;
  } cases[] = {
      {"a click in one frame",
       {{at, true, false}},
       {{{K::Moved, 0.25f, 0.5f}, {K::Pressed, 0.25f, 0.5f}, {K::Released, 0.25f, 0.5f}}}},
      {"held over three frames, moving",
       {{at, true, true}, {later, false, true}, {later, false, false}},
       {{{K::Moved, 0.25f, 0.5f}, {K::Pressed, 0.25f, 0.5f}},
        {},
        {{K::Released, 0.25f, 0.5f}, {K::Moved, 0.75f, 0.125f}}}},
      {"held, let go off the panel",
       {{at, true, true},
        {std::nullopt, false, true},
        {std::nullopt, false, false},
        {std::nullopt, false, false}},
       {{{K::Moved, 0.25f, 0.5f}, {K::Pressed, 0.25f, 0.5f}},
        {},
        {{K::Released, 0.25f, 0.5f}, {K::Exited}},
        {}}},
      {"moving in and out",
       {{at, false, false},
        {later, false, false},
        {std::nullopt, false, false},
        {std::nullopt, false, false}},
       {{{K::Moved, 0.25f, 0.5f}}, {{K::Moved, 0.75f, 0.125f}}, {{K::Exited}}, {}}},
      {"a pinch beside the panel", {{std::nullopt, true, true}}, {{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One pointer serves all the frames of a case, since the open press and the last position are
    // what connect them.
    PanelPointer pointer;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      const auto& [hit, starts, holds] = c.frames[i];
      const std::optional<PanelStart> start =
          starts ? std::optional(PanelStart{Hand::Right}) : std::nullopt;
      const bool held = holds;
      EXPECT_EQ(pointer.update(hit, start, [&](Hand h) { return h == Hand::Right && held; }),
                c.want[i])
          << "frame " << i;
    }
  }
}

// A start that names no hand has nobody to ask whether it is still held, so it is released in the
// same frame even though the callback answers true for either hand. Leaving it open would give a
// press that no hand could end.
TEST(HeadsetPanelPointer, APressWithoutAHandIsAClick) {
  PanelPointer pointer;
  const auto events =
      pointer.update(QuadHit{0.5f, 0.5f, 1}, PanelStart{}, [](Hand) { return true; });
  EXPECT_EQ(events,
            (std::vector<PanelEvent>{
                {K::Moved, 0.5f, 0.5f}, {K::Pressed, 0.5f, 0.5f}, {K::Released, 0.5f, 0.5f}}));
  EXPECT_FALSE(pointer.press);
  const Gesture frame[] = {Gesture::tap(Hand::Left), Gesture::pinch(Hand::Left),
                           Gesture::pinch(Hand::Right)};
  ASSERT_TRUE(panel_start(frame));
  EXPECT_EQ(panel_start(frame)->hand, Hand::Left);
  // Cut down to its first gesture, the frame holds only the tap, and a tap does not start a press.
  // In the full frame the first pinch wins, so the left hand is chosen over the right.
  EXPECT_FALSE(panel_start(std::span(frame, 1)));
}

}  // namespace qel_assist::headset::frame_tests

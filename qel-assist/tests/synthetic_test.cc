// The scripted gestures: what each one makes the recogniser report, wherever the head looks, the
// names the table knows, the poses of the hand model and the frames made from a step.

#include "qel_assist/synthetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "play.h"

namespace qel_assist {
namespace synthetic_test {
namespace {

using gesture::Gesture;
using gesture::Hand;
using gesture::Micro;
using gesture::Swipe;
using synthetic::Step;
using testing::Seen;

// A scale: its begin, a Scale at every step from `first` to `last`, its end; the factors are
// checked on their own.
std::vector<Seen> scale(std::size_t begin, std::size_t first, std::size_t last, std::size_t end) {
  // The Scale entries carry a factor of 0 because take_factors zeroes the reported ones before the
  // lists are compared. Both ends of the range are included: scale(2, 3, 9, 10) yields a begin at
  // step 2, seven Scale entries at steps 3 to 9 and an end at step 10, nine entries in total.
  std::vector<Seen> seen{{begin, Gesture::scale_begin()}};
  for (std::size_t s = first; s <= last; ++s) seen.push_back({s, Gesture::scale(0)});
  seen.push_back({end, Gesture::scale_end()});
  return seen;
}

// Step numbers in seen count from zero within the scripted gesture, and their order matters
// because the lists are compared as vectors. last_factor is read only when playing the gesture
// gave Scale entries, so the other rows can leave it at 0.
struct Outcome {
  const char* name;
  std::size_t steps;
  std::vector<Seen> seen;
  float last_factor = 0;  // of a scale: the first factor is 1
};

// An empty list is an expectation too: grab-sideways, fist-turn and rest must report nothing.
// Where two reports fall on the same step, as in lose, the left hand's comes first. A row added
// here is picked up by the outcome, head and repeatability tests below.
const Outcome kOutcomes[] = {
    {"pause", 7, {{3, Gesture::pause(Hand::Right)}}},
    {"pause-left", 7, {{3, Gesture::pause(Hand::Left)}}},
    {"pause-both", 7, {{3, Gesture::pause(Hand::Left)}}},
    {"inspect", 6, {{3, Gesture::inspect(Hand::Right)}}},
    {"inspect-left", 6, {{3, Gesture::inspect(Hand::Left)}}},
    {"grab-sideways", 7, {}},
    {"fist-turn", 15, {}},
    {"fist-reacquire", 10, {{2, Gesture::tracking_lost(Hand::Right)}}},
    {"prayer", 5, {{1, Gesture::settings()}}},
    {"spread", 16, scale(1, 2, 13, 14), 2.52f},
    {"contract", 16, scale(1, 2, 13, 14), 0.60f},
    {"scale-in", 12, scale(2, 3, 9, 10), 0.50f},
    {"scale-out", 12, scale(2, 3, 9, 10), 2.02f},
    {"scale-pinch", 12, scale(2, 3, 9, 10), 2.02f},
    {"pinch", 7, {{2, Gesture::pinch(Hand::Right)}}},
    {"pinch-hold", 44, {{2, Gesture::pinch(Hand::Right)}}},
    {"tap", 7, {{4, Gesture::tap(Hand::Right)}}},
    {"swipe-left", 5, {{3, Gesture::swipe(Swipe::Left, Hand::Right)}}},
    {"swipe-right", 5, {{3, Gesture::swipe(Swipe::Right, Hand::Right)}}},
    {"swipe-up", 6, {{4, Gesture::swipe(Swipe::Up, Hand::Right)}}},
    {"swipe-down", 6, {{4, Gesture::swipe(Swipe::Down, Hand::Right)}}},
    {"rest", 1, {}},
    {"lose",
     30,
     {{0, Gesture::tracking_lost(Hand::Left)}, {0, Gesture::tracking_lost(Hand::Right)}}},
};

// The factors apart, so that the outcome compares as a whole.
std::vector<float> take_factors(std::vector<Seen>& seen) {
  // Changes the list it is given: the factors move to the result in step order and are zeroed in
  // place. It therefore has to run before the list is compared with one built by scale(), whose
  // factors are 0.
  std::vector<float> factors;
  for (Seen& s : seen) {
    if (s.gesture.kind != Gesture::Kind::Scale) continue;
    factors.push_back(s.gesture.factor);
    s.gesture.factor = 0;
  }
  return factors;
}

TEST(SyntheticGestures, EachGivesItsOutcomeAtItsStep) {
  for (const Outcome& o : kOutcomes) {
    SCOPED_TRACE(o.name);
    const auto steps = synthetic::gesture(o.name);
    // Stops here on an unknown name, since the optional is dereferenced next.
    ASSERT_TRUE(steps.has_value());
    EXPECT_EQ(steps->size(), o.steps);
    std::vector<Seen> seen = testing::play(*steps);
    const std::vector<float> factors = take_factors(seen);
    EXPECT_EQ(seen, o.seen);
    // Gestures without Scale entries are finished here; front() and back() below need at least one
    // factor.
    if (factors.empty()) continue;
    EXPECT_EQ(factors.front(), 1.0f);
    // The table gives the last factor to two decimals, hence the wide tolerance, while the first
    // must be exactly 1.
    EXPECT_NEAR(factors.back(), o.last_factor, 0.01f);
    const bool rising = o.last_factor > 1;
    // The factor may stand still between neighbouring steps but may not turn back. The direction
    // comes from the last factor: 2.52 must climb from 1, 0.60 must fall from it.
    for (std::size_t k = 1; k < factors.size(); ++k) {
      EXPECT_TRUE(rising ? factors[k] >= factors[k - 1] : factors[k] <= factors[k - 1])
          << "factor " << k;
    }
  }
}

TEST(SyntheticGestures, OutcomesDoNotDependOnWhereTheHeadLooks) {
  // Facing is measured against the room's up, so pitch and roll stay within the 30 degrees that
  // keep a palm-down hand facing down; the turn goes all the way round.
  constexpr float kStep = std::numbers::pi_v<float> / 6;
  const Vec3 position{0.4f, 1.6f, -0.3f};
  for (const Outcome& o : kOutcomes) {
    SCOPED_TRACE(o.name);
    const auto steps = *synthetic::gesture(o.name);
    // The baseline is played from the same position with no head rotation given. Comparing with it
    // instead of the table allows a factor tolerance of 1e-4 rather than 0.01.
    std::vector<Seen> level = testing::play(steps, position);
    const std::vector<float> level_factors = take_factors(level);
    // Twelve turns of 30 degrees, three pitches and three rolls make 108 head poses for each row
    // of the table.
    for (int yaw = 0; yaw < 12; ++yaw) {
      for (int pitch = -1; pitch <= 1; ++pitch) {
        for (int roll = -1; roll <= 1; ++roll) {
          SCOPED_TRACE(::testing::Message()
                       << "yaw " << yaw * 30 << " pitch " << pitch * 30 << " roll " << roll * 30);
          // The turn stands leftmost, so it is applied last, about the room's vertical axis. It
          // then leaves the tilt against the room's up to pitch and roll alone; another order
          // would let the yaw change how far a palm faces down.
          const Quat head = Quat::about({0, 1, 0}, yaw * kStep) *
                            Quat::about({1, 0, 0}, pitch * kStep) *
                            Quat::about({0, 0, 1}, roll * kStep);
          std::vector<Seen> seen = testing::play(steps, position, head);
          const std::vector<float> factors = take_factors(seen);
          // Fatal on purpose: one differing pose ends the test instead of repeating the failure
          // for the poses that remain. The size check after it keeps level_factors[k] within
          // range.
          ASSERT_EQ(seen, level);
          ASSERT_EQ(factors.size(), level_factors.size());
          for (std::size_t k = 0; k < factors.size(); ++k) {
            EXPECT_NEAR(factors[k], level_factors[k], 1e-4f);
          }
        }
      }
    }
  }
}

TEST(SyntheticGestures, NamesAreExact) {
  // These cover wrong case, stray blanks and a tab, a space in place of the hyphen, the empty name
  // and a longer word that starts with a known name, so a lookup that trims, folds case or matches
  // prefixes would fail.
  for (const char* name : {"Pause", "PAUSE", "Rest", "pause ", " pause", "pause-Left", "pause\t",
                           "swipe left", "", "pinches"}) {
    EXPECT_FALSE(synthetic::gesture(name).has_value()) << '"' << name << '"';
  }
}

TEST(SyntheticGestures, StepsAreFixed) {
  for (const Outcome& o : kOutcomes) {
    const auto a = *synthetic::gesture(o.name);
    const auto b = *synthetic::gesture(o.name);
    // Equal sizes are required before indexing b with a's positions. Only the hands are compared,
    // not the pinch or micro signals of the steps.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].hands, b[i].hands) << o.name << " step " << i;
    }
  }
}

// --- The hand model --------------------------------------------------------------------------

void expect_near(Vec3 got, Vec3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-6f);
  EXPECT_NEAR(got.y, want.y, 1e-6f);
  EXPECT_NEAR(got.z, want.z, 1e-6f);
}

// The joint numbering used in these tests puts the wrist at 0, the thumb tip at 4 and the index,
// middle, ring and little tips at 9, 14, 19 and 24. Forward is -z and the palm of the open hand
// faces -y.
TEST(SyntheticHandModel, FingersStraightAlongForwardAndCurledIntoThePalm) {
  const auto open = synthetic::open();
  // The index finger straight ahead of its knuckle by its three segments.
  expect_near(open[9], {-0.035f, 0, -0.065f - 0.04f - 0.025f - 0.022f});
  expect_near(open[4], synthetic::kThumbTip);
  expect_near(open[3], {-0.05f, -0.0125f, -0.05f});
  // Curled fully, the middle finger's three segments turn by 1.4, 3.0 and 4.2 radians.
  const auto curled = synthetic::right_hand({0, 1, 0, 0}, synthetic::kThumbTip);
  const Vec3 k{-0.012f, 0, -0.064f};
  // The angles are totals from the forward direction, not bends added at the joints: angle 0 is
  // (0, 0, -1) and growing angles dip towards -y. Summed up, the tip lands near (-0.012, -0.027,
  // -0.032), below the knuckle and back towards the wrist.
  const Vec3 tip = k + Vec3{0, -std::sin(1.4f), -std::cos(1.4f)} * 0.045f +
                   Vec3{0, -std::sin(3.0f), -std::cos(3.0f)} * 0.028f +
                   Vec3{0, -std::sin(4.2f), -std::cos(4.2f)} * 0.024f;
  expect_near(curled[14], tip);
  expect_near(curled[9], open[9]);  // the other fingers stay straight
}

TEST(SyntheticHandModel, ThumbPoses) {
  const auto fist = synthetic::fist();
  // The thumb lies across joint 12 of the middle finger, so its tip is hypot(0.01, 0.012), about
  // 0.0156, away from that joint. The shape test for the fist expects the same thumb gap, so the
  // two change together.
  expect_near(fist[4], fist[12] + Vec3{-0.01f, -0.012f, 0});
  expect_near(fist[3], (fist[2] + fist[4]) * 0.5f);
  const auto pinch = synthetic::pinch();
  expect_near(pinch[4], pinch[9] + Vec3{0.004f, 0, 0});
  expect_near(pinch[3], synthetic::open()[3]);  // the distal joint stays
  const auto on = synthetic::thumb_on_index(0.5f);
  // The argument runs along the index segment from joint 6 to joint 7, so 0.5 is its midpoint.
  // Lifting the thumb keeps the same point on the segment and only adds an offset of 0.03 sideways
  // and 0.005 down.
  expect_near(on[4], (on[6] + on[7]) * 0.5f + Vec3{-0.009f, 0, 0});
  expect_near(synthetic::thumb_lifted(0.5f)[4], on[4] + Vec3{-0.03f, -0.005f, 0});
  const auto whole = synthetic::whole_pinch();
  const auto base = synthetic::right_hand({0.45f, 0.45f, 0.45f, 0.45f}, synthetic::kThumbTip);
  const Vec3 c = (base[9] + base[24]) * 0.5f;
  // The five tips keep 15 % of their offset from c, so a tip 0.04 away ends 0.006 away. Since c is
  // halfway between the index and little tips, the shrinking leaves it where it was.
  for (std::size_t tip : {4, 9, 14, 19, 24}) expect_near(whole[tip], c + (base[tip] - c) * 0.15f);
  expect_near(whole[3], base[3]);
}

TEST(SyntheticHandModel, MirrorAndPlace) {
  const auto open = synthetic::open();
  const auto mirrored = synthetic::left(open);
  // Only x changes sign: the right thumb tip is at (-0.06, -0.01, -0.06).
  expect_near(mirrored[4], {0.06f, -0.01f, -0.06f});
  // A quarter turn about z takes the palm (down) to +x, then the pose moves.
  const Quat turn = Quat::about({0, 0, 1}, std::numbers::pi_v<float> / 2);
  const auto placed = synthetic::place(open, turn, {1, 2, 3});
  // The wrist sits at the model's origin, so the rotation leaves it alone and it lands exactly on
  // the given position. Moving before turning would swing it away.
  expect_near(placed[0], {1, 2, 3});
  // The index tip starts at (-0.035, 0, -0.152); the quarter turn maps (x, y) to (-y, x), which
  // gives (0, -0.035, -0.152) before the move.
  expect_near(placed[9], Vec3{0, -0.035f, -0.152f} + Vec3{1, 2, 3});
  const auto shape = gesture::Shape::of(placed, true);
  expect_near(shape.normal, {1, 0, 0});
}

TEST(SyntheticHandModel, WholePinchesMoveTheHandsEvenly) {
  const auto steps = synthetic::whole_pinches(0.1f, 0.2f);
  ASSERT_EQ(steps.size(), 16u);
  // The wrists rest for steps 0 to 2, travel 0.01 a step over the ten steps 3 to 12, then rest
  // again. The pinch covers steps 1 to 13, so it closes before the movement starts and opens only
  // after it has ended.
  const float wrist_x[] = {0.1f,  0.1f,  0.1f,  0.11f, 0.12f, 0.13f, 0.14f, 0.15f,
                           0.16f, 0.17f, 0.18f, 0.19f, 0.2f,  0.2f,  0.2f,  0.2f};
  const auto whole = synthetic::whole_pinch();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(steps[i].hands[0] && steps[i].hands[1]);
    EXPECT_NEAR((*steps[i].hands[1])[0].x, wrist_x[i], 1e-6f);
    EXPECT_NEAR((*steps[i].hands[0])[0].x, -wrist_x[i], 1e-6f);
    const bool pinching = i >= 1 && i <= 13;
    // The index tip's z tells the two poses apart, because the hands only move sideways and the
    // straight finger reaches further forward.
    EXPECT_NEAR((*steps[i].hands[1])[9].z, (pinching ? whole : synthetic::open())[9].z, 1e-6f);
  }
}

// --- Placing and framing a step --------------------------------------------------------------

TEST(SyntheticInFront, HandsFollowTheHeadAndAbsentHandsStayAbsent) {
  const Step step = Step::of({synthetic::open(), std::nullopt});
  // Turned to face +x (a quarter turn left about y) from (0, 1.5, 0).
  const Quat head = Quat::about({0, 1, 0}, -std::numbers::pi_v<float> / 2);
  // For this level head the wrist comes out 0.25 ahead of it and 0.2 below it. The turn maps (x,
  // y, z) to (-z, y, x), so the index tip's offset (-0.035, 0, -0.152) becomes (0.152, 0, -0.035).
  const auto placed = synthetic::in_front(step, {0, 1.5f, 0}, head);
  ASSERT_TRUE(placed[0].has_value());
  EXPECT_FALSE(placed[1].has_value());
  expect_near((*placed[0])[0], {0.25f, 1.3f, 0});
  // The index tip points where the head looks.
  expect_near((*placed[0])[9], Vec3{0.25f + 0.152f, 1.3f, -0.035f});
}

TEST(SyntheticStepFrame, SignalsFollowSupportAndPresence) {
  Step step = Step::of({synthetic::open(), synthetic::open()});
  step.pinch = {true, false};
  step.micro = {Micro::tap(), Micro::swipe(Swipe::Down)};
  struct Case {
    bool left_present, pinch_supported, micro_supported;
  };
  for (const Case c : {Case{true, true, true}, Case{false, true, true}, Case{true, false, true},
                       Case{true, true, false}, Case{false, false, false}}) {
    SCOPED_TRACE(::testing::Message() << c.left_present << c.pinch_supported << c.micro_supported);
    synthetic::Pair placed = step.hands;
    // Only the placed copy loses its left hand; step.hands still has both. The frame must
    // therefore judge presence by the hands passed in, not by those stored in the step.
    if (!c.left_present) placed[0].reset();
    const auto f = step.frame(2.5, placed, {0, 0, -1}, c.pinch_supported, c.micro_supported);
    EXPECT_EQ(f.joints, placed);
    EXPECT_EQ(f.time, 2.5);
    EXPECT_EQ(f.head_right, (Vec3{0, 0, -1}));
    // An empty optional means that there is no pinch signal, which differs from a signal saying
    // false. The right hand shows the difference: false when pinches are supported, empty when
    // they are not.
    const std::optional<bool> left_pinch =
        c.pinch_supported && c.left_present ? std::optional(true) : std::nullopt;
    const std::optional<bool> right_pinch = c.pinch_supported ? std::optional(false) : std::nullopt;
    EXPECT_EQ(f.pinch[0], left_pinch);
    EXPECT_EQ(f.pinch[1], right_pinch);
    EXPECT_EQ(f.micro_available[0], c.micro_supported && c.left_present);
    EXPECT_EQ(f.micro_available[1], c.micro_supported);
    // The micro gesture itself follows support alone. With the left hand absent and micro gestures
    // supported, the frame still carries the tap while micro_available[0] is false.
    EXPECT_EQ(f.micro[0], c.micro_supported ? std::optional(Micro::tap()) : std::nullopt);
    EXPECT_EQ(f.micro[1],
              c.micro_supported ? std::optional(Micro::swipe(Swipe::Down)) : std::nullopt);
  }
}

TEST(SyntheticStepFrame, UnsupportedSignalsGiveNoGesture) {
  for (const char* name : {"pinch", "tap", "swipe-up"}) {
    SCOPED_TRACE(name);
    // A fresh recogniser for each name, so that nothing remembered from one gesture can affect the
    // next.
    gesture::Recognizer recognizer;
    auto steps = *synthetic::gesture("rest");
    const auto played = *synthetic::gesture(name);
    // The rest step comes first, so the indices here run one ahead of those in kOutcomes. With
    // signals, these three names report a pinch, a tap and a swipe; with both support flags false,
    // the hand poses alone must not trigger anything.
    steps.insert(steps.end(), played.begin(), played.end());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const auto f = steps[i].frame(i * testing::kFrame, steps[i].hands, {1, 0, 0}, false, false);
      EXPECT_TRUE(recognizer.update(f).empty()) << "step " << i;
    }
  }
}

}  // namespace
}  // namespace synthetic_test
}  // namespace qel_assist

// The recogniser's rules as tables of frames: each case is a sequence of hand poses (with the
// runtime's pinch and micro-gesture signals) and the gestures expected at their frames.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "play.h"
#include "qel_assist/gesture.h"
#include "qel_assist/synthetic.h"

namespace qel_assist {
namespace recognizer_test {
namespace {

using gesture::Gesture;
using gesture::Hand;
using gesture::HandFrame;
using gesture::Joints;
using gesture::Micro;
using gesture::Recognizer;
using gesture::Swipe;
using testing::Seen;

constexpr Hand L = Hand::Left;
constexpr Hand R = Hand::Right;

// Right-hand poses in the hand's own frame (palm down unless turned).
Joints turned(const Joints& pose, float degrees, Vec3 offset = {}) {
  // The fingers point along z, so turning about z rolls the hand in place: 90 degrees puts the
  // palm sideways and 180 puts it up, while the pointing direction stays.
  return synthetic::place(pose, Quat::about({0, 0, 1}, degrees * std::numbers::pi_v<float> / 180),
                          offset);
}
Joints up(const Joints& pose) { return turned(pose, 180, {0, 0.05f, 0}); }
Joints side(const Joints& pose) { return turned(pose, 90); }
// These constants are built at start-up in the order they are written. kBackwards is placed from
// kOpen and so has to stay below it.
const Joints kOpen = synthetic::open();
const Joints kHalf = synthetic::half();
const Joints kFist = synthetic::fist();
const Joints kWhole = synthetic::whole_pinch();
// Open, the fingers pointing back (+z), the palm still down.
const Joints kBackwards =
    synthetic::place(kOpen, Quat::about({0, 1, 0}, std::numbers::pi_v<float>), {});
// The whole pinch with its tips drawn together by `k` instead (0.4: the thumb 0.04 from the
// farthest tip).
Joints loosened(float k) {
  Joints j = synthetic::right_hand({0.45f, 0.45f, 0.45f, 0.45f}, synthetic::kThumbTip);
  // The tips shrink toward the midpoint of joints 9 and 24, so every distance between two tips is
  // multiplied by k. With 0.4 giving 0.04, a k of 0.5 gives 0.05, the two sides of the limit that
  // the scale cases probe.
  const Vec3 c = (j[9] + j[24]) * 0.5f;
  for (std::size_t tip : {4, 9, 14, 19, 24}) j[tip] = c + (j[tip] - c) * k;
  return j;
}
// Every joint in one place.
const Joints kPoint = [] {
  Joints j;
  // The spot is away from the origin, and with no distance between joints there is no direction to
  // take a palm or a finger from.
  j.fill({0.1f, -0.2f, -0.3f});
  return j;
}();

// One frame: each hand's pose at `apart` metres on its side (the left one mirrored), or absent.
struct Frame {
  // Both poses are written as right hands; hand_frame mirrors this one, so the same constant means
  // the same gesture on either side. An empty optional is a hand that is not tracked.
  std::optional<Joints> left;
  std::optional<Joints> right;
  double time = -1;  // -1: the frame's index at 90 Hz
  std::array<bool, 2> pinch{};
  std::array<std::optional<Micro>, 2> micro{};
  // Frames that leave this out get true for both hands. One that spells out {} in its place gets
  // false for both, because the empty braces replace this default.
  std::array<bool, 2> micro_available{true, true};
  // Each hand is moved this far from the middle, so the palms end up about twice as far apart.
  float apart = 0.12f;
};

Frame both(const Joints& left, const Joints& right, float apart = 0.12f) {
  return {left, right, -1, {}, {}, {true, true}, apart};
}
Frame right_only(const Joints& right) { return {std::nullopt, right}; }
// The right hand `pose` with the left open.
Frame r(const Joints& pose) { return both(kOpen, pose); }
Frame r_at(const Joints& pose, double time) {
  Frame f = r(pose);
  f.time = time;
  return f;
}
// Takes the frame by value and returns it, so calls can be nested to put a pinch and a
// micro-gesture on one frame. Both flags are set each time, replacing earlier ones.
Frame with_pinch(Frame f, bool left, bool right) {
  f.pinch = {left, right};
  return f;
}
// Touches the right hand alone, which is why the expected taps and swipes carry R.
Frame with_micro(Frame f, Micro m, bool available = true) {
  f.micro[1] = m;
  f.micro_available[1] = available;
  return f;
}

// Turns a scripted frame into recogniser input. The left pose is moved to +apart first and
// mirrored afterwards, which takes it to -apart; mirroring first would put both hands on the same
// side. Joints of an absent hand are left unset.
HandFrame hand_frame(const Frame& f, std::size_t index) {
  HandFrame h;
  if (f.left) h.joints[0] = synthetic::left(synthetic::place(*f.left, {}, {f.apart, 0, 0}));
  if (f.right) h.joints[1] = synthetic::place(*f.right, {}, {f.apart, 0, 0});
  // A negative time of any size selects the index, so scripted times have to be zero or more. The
  // index starts over in every run(), and so does the clock, even when the recogniser is carried
  // on from an earlier call.
  h.time = f.time < 0 ? static_cast<double>(index) * testing::kFrame : f.time;
  h.micro_available = f.micro_available;
  h.pinch = {f.pinch[0], f.pinch[1]};
  h.micro = f.micro;
  return h;
}

// The recogniser comes in by reference and keeps its state between calls, while the reported steps
// count from 0 in each call.
std::vector<Seen> run(Recognizer& recognizer, const std::vector<Frame>& frames) {
  std::vector<Seen> seen;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    for (const Gesture& g : recognizer.update(hand_frame(frames[i], i))) seen.push_back({i, g});
  }
  return seen;
}

// The step in each expected entry is the index into frames, counted from 0, at which the gesture
// must be reported.
struct Case {
  const char* name;
  std::vector<Frame> frames;
  std::vector<Seen> seen;
};

// Equal lists, a Scale factor within a few units of its last digits (the expected ones are
// worked out from the hands' distances, not from their joints).
bool alike(const std::vector<Seen>& got, const std::vector<Seen>& want) {
  if (got.size() != want.size()) return false;
  for (std::size_t k = 0; k < got.size(); ++k) {
    const Gesture& g = got[k].gesture;
    const Gesture& w = want[k].gesture;
    if (got[k].step != want[k].step || g.kind != w.kind) return false;
    // The tolerance is relative: for an expected 4 it is 0.0004. The test is written as a negated
    // <= so that a factor that is not a number counts as a mismatch, since comparisons with it are
    // false; the second line then accepts it when both sides are. Other kinds must be equal in
    // full.
    if (g.kind == Gesture::Kind::Scale ? !(std::fabs(g.factor - w.factor) <= 1e-4f * w.factor) &&
                                             !(std::isnan(g.factor) && std::isnan(w.factor))
                                       : !(g == w)) {
      return false;
    }
  }
  return true;
}

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A new recogniser for every case keeps armed, blocked or spent state from leaking into the
    // next. The whole list is compared, so an extra gesture fails a case just as a missing one
    // does.
    Recognizer recognizer;
    const std::vector<Seen> got = run(recognizer, c.frames);
    EXPECT_TRUE(alike(got, c.seen)) << c.name << "\n got " << ::testing::PrintToString(got)
                                    << "\nwant " << ::testing::PrintToString(c.seen);
  }
}

// A fist counts once per closing, and the hand must have been seen open before it. The palm has to
// keep its direction from the start of the closing to the fist: down gives Pause, up gives
// Inspect, and sideways or a change on the way uses the closing up. Half open is not enough to
// start again: in the sideways case steps 3 to 5 stay silent, and only the open hand at step 6
// lets step 7 count.
TEST(GestureRecognizer, Fists) {
  check({
      {"palm-down fist once, held, reopened and closed again",
       {r(kOpen), r(kHalf), r(kFist), r(kFist), r(kFist), r(kOpen), r(kHalf), r(kFist)},
       {{2, Gesture::pause(R)}, {7, Gesture::pause(R)}}},
      {"straight from open to fist", {r(kOpen), r(kFist)}, {{1, Gesture::pause(R)}}},
      {"a hand first seen closing has to open first",
       {r(kHalf), r(kFist), r(kOpen), r(kFist)},
       {{3, Gesture::pause(R)}}},
      {"palm up", {r(up(kOpen)), r(up(kHalf)), r(up(kFist))}, {{2, Gesture::inspect(R)}}},
      {"the left hand palm down",
       {both(kOpen, kOpen), both(kHalf, kOpen), both(kFist, kOpen)},
       {{2, Gesture::pause(L)}}},
      {"sideways, then nothing until opened",
       {r(side(kOpen)), r(side(kHalf)), r(side(kFist)), r(kFist), r(kHalf), r(kFist), r(kOpen),
        r(kFist)},
       {{7, Gesture::pause(R)}}},
      {"turned sideways while closing", {r(kOpen), r(kHalf), r(side(kHalf)), r(kFist)}, {}},
      {"turned up while closing", {r(kOpen), r(kHalf), r(up(kFist)), r(up(kFist))}, {}},
      {"closing sideways straight into a fist", {r(kOpen), r(side(kFist))}, {}},
  });
}

// One Pause silences a Pause of the other hand for less than 0.2 s, so closing both hands does not
// pause twice. The limit concerns neither the same hand closing again nor an Inspect.
TEST(GestureRecognizer, TwoHandsMakingFists) {
  // The left hand closes at 0.25 s, the right one `gap` seconds later (0.45 - 0.25 is 0.2 in
  // doubles).
  const auto staggered = [](double gap) {
    // Both hands are already closing in the second frame and the right one waits half closed in
    // the third, so the last frame changes nothing but the right fist and its time.
    std::vector<Frame> frames{both(kOpen, kOpen), both(kHalf, kHalf), both(kFist, kHalf)};
    frames[0].time = 0.15;
    frames[1].time = 0.2;
    frames[2].time = 0.25;
    // With a gap of 0.2 the difference is exactly the limit and the second Pause counts; with 0.19
    // it is dropped.
    frames.push_back(both(kFist, kFist));
    frames.back().time = 0.25 + gap;
    return frames;
  };
  check({
      {"both in one frame: the left hand's",
       {both(kOpen, kOpen), both(kFist, kFist)},
       {{1, Gesture::pause(L)}}},
      {"0.2 s apart: both", staggered(0.2), {{2, Gesture::pause(L)}, {3, Gesture::pause(R)}}},
      {"0.19 s apart: the first", staggered(0.19), {{2, Gesture::pause(L)}}},
      {"the same hand twice within 0.2 s",
       {r_at(kOpen, 1.0), r_at(kFist, 1.01), r_at(kOpen, 1.02), r_at(kFist, 1.03)},
       {{1, Gesture::pause(R)}, {3, Gesture::pause(R)}}},
      {"Pause and Inspect of different hands together",
       {both(kOpen, up(kOpen)), both(kFist, up(kFist))},
       {{1, Gesture::pause(L)}, {1, Gesture::inspect(R)}}},
      {"Inspect, then the other hand's Pause at once",
       {both(up(kOpen), kOpen), both(up(kFist), kOpen), both(up(kFist), kFist)},
       {{1, Gesture::inspect(L)}, {2, Gesture::pause(R)}}},
  });
}

// A loss is reported once, in the first frame without the hand, and only for a hand that had been
// tracked. What the hand was doing is forgotten with it: coming back as a fist is not a closing,
// so the open hand at step 5 is needed before the Pause at step 6.
TEST(GestureRecognizer, LostHands) {
  check({
      {"lost once, back as a fist: no Pause",
       {r(kOpen), Frame{kOpen, std::nullopt}, Frame{kOpen, std::nullopt}, r(kFist), r(kFist),
        r(kOpen), r(kFist)},
       {{1, Gesture::tracking_lost(R)}, {6, Gesture::pause(R)}}},
      {"both lost in one frame, left first",
       {both(kOpen, kOpen), Frame{std::nullopt, std::nullopt}, Frame{std::nullopt, std::nullopt}},
       {{1, Gesture::tracking_lost(L)}, {1, Gesture::tracking_lost(R)}}},
      {"never seen, never lost", {Frame{std::nullopt, std::nullopt}, right_only(kOpen)}, {}},
  });
}

TEST(GestureRecognizer, TwoHandScale) {
  // Whole pinches of both hands at half-distances x: palm centres 2x - 0.0028 apart.
  const auto wp = [](float x) { return both(kWhole, kWhole, x); };
  const auto open = [](float x) { return both(kOpen, kOpen, x); };
  // These are the palm distances 0.1972 and 0.3972, so moving from one to the other scales by
  // about 2.014.
  const float d1 = 2 * 0.1f - 0.0028f;
  const float d2 = 2 * 0.2f - 0.0028f;
  // Starting takes a tighter pinch than holding: tips 0.04 apart keep a scale going but cannot
  // begin one, which stops it flickering at the limit. Ending by letting go blocks a new scale
  // until the hands in view are open; ending through a lost hand does not. In the last case the
  // palms start 0.0028 apart, which is raised to 0.01, and 0.0428 - 0.0028 = 0.04 then gives a
  // factor of 4 where the raw distance would give about 14.
  std::vector<Case> cases = {
      {"begin, scale, end, blocked until every hand opens",
       {open(0.1f), wp(0.1f), wp(0.2f), both(kWhole, kOpen, 0.2f), wp(0.2f), wp(0.2f), open(0.2f),
        wp(0.2f)},
       {{1, Gesture::scale_begin()},
        {2, Gesture::scale(d2 / d1)},
        {3, Gesture::scale_end()},
        {7, Gesture::scale_begin()}}},
      {"a lost hand ends the scale unblocked",
       {open(0.1f), wp(0.1f), wp(0.1f), Frame{kWhole, std::nullopt, -1, {}, {}, {}, 0.1f}, wp(0.1f),
        wp(0.2f)},
       {{1, Gesture::scale_begin()},
        {2, Gesture::scale(1)},
        {3, Gesture::tracking_lost(R)},
        {3, Gesture::scale_end()},
        {4, Gesture::scale_begin()},
        {5, Gesture::scale(d2 / d1)}}},
      {"the block needs only the present hands open",
       {open(0.1f), wp(0.1f), both(kWhole, kOpen, 0.1f), Frame{std::nullopt, kOpen}, wp(0.1f)},
       {{1, Gesture::scale_begin()},
        {2, Gesture::scale_end()},
        {3, Gesture::tracking_lost(L)},
        {4, Gesture::scale_begin()}}},
      {"a pinch loosened to 0.04 holds the scale, to 0.05 ends it",
       {open(0.1f), wp(0.1f), both(loosened(0.4f), loosened(0.4f), 0.1f),
        both(kWhole, loosened(0.5f), 0.1f)},
       {{1, Gesture::scale_begin()}, {2, Gesture::scale(1)}, {3, Gesture::scale_end()}}},
      {"a pinch loosened to 0.04 begins none",
       {open(0.1f), both(loosened(0.4f), kWhole, 0.1f)},
       {}},
      {"palms nearly together: the starting distance is at least 0.01",
       {both(kOpen, kOpen, 0), both(kWhole, kWhole, 0), both(kWhole, kWhole, 0.0214f)},
       {{1, Gesture::scale_begin()}, {2, Gesture::scale(4)}}},
  };
  check(cases);
}

// A scale silences the other gestures from the frame it begins through the frame it ends, however
// it ends. If it was let go, the silence lasts until the hands are open.
TEST(GestureRecognizer, NothingElseAroundAScale) {
  const auto wp = [](float x) { return both(kWhole, kWhole, x); };
  const Micro tap = Micro::tap();
  // In the last case the fist at step 4 comes from a hand that has not opened since the scale, so
  // it gives no Pause. Both hands are open at step 5, and the tap at step 6 is the first to get
  // through.
  check({
      {"pinch and micro-gestures while scaling and in the frame it ends",
       {both(kOpen, kOpen, 0.1f), with_micro(with_pinch(wp(0.1f), true, true), tap),
        with_micro(with_pinch(wp(0.15f), false, false), tap),
        with_micro(with_pinch(both(kOpen, kWhole, 0.15f), true, true), tap)},
       {{1, Gesture::scale_begin()},
        {2, Gesture::scale((0.3f - 0.0028f) / (0.2f - 0.0028f))},
        {3, Gesture::scale_end()}}},
      {"the frame it ends with every hand open",
       {both(kOpen, kOpen, 0.1f), wp(0.1f),
        with_micro(with_pinch(both(kOpen, kOpen, 0.1f), true, true), tap)},
       {{1, Gesture::scale_begin()}, {2, Gesture::scale_end()}}},
      {"the frame it ends through a lost hand",
       {both(kOpen, kOpen, 0.1f), wp(0.1f),
        with_micro(
            with_pinch(Frame{std::nullopt, kOpen, -1, {}, {}, {true, true}, 0.1f}, false, true),
            tap)},
       {{1, Gesture::scale_begin()}, {2, Gesture::tracking_lost(L)}, {2, Gesture::scale_end()}}},
      {"a fist made in the frame a scale ends",
       {both(kOpen, kOpen, 0.1f), wp(0.1f), both(kFist, kOpen, 0.1f)},
       {{1, Gesture::scale_begin()}, {2, Gesture::scale_end()}}},
      {"while the block holds: the open hand is quiet, the closing one spent",
       {both(kOpen, kOpen, 0.1f), wp(0.1f), both(kWhole, kOpen, 0.1f),
        with_micro(with_pinch(both(kHalf, kOpen, 0.1f), false, true), tap),
        both(kFist, kOpen, 0.1f), both(kOpen, kOpen, 0.1f), with_micro(r(kOpen), tap)},
       {{1, Gesture::scale_begin()}, {2, Gesture::scale_end()}, {6, Gesture::tap(R)}}},
  });
}

// Open hands with their palm centres `apart` metres along x: the left palm toward +x, the right
// one (palm toward -x unless given) toward it.
Frame palms(float apart, const Joints& right = turned(kOpen, -90)) {
  // Subtracting the pose's own palm centre puts that centre exactly at apart / 2, so the distance
  // between the palms is the given number, without the 0.0028 that both() leaves in. The limits
  // tested here are close enough for that to matter.
  const auto centred = [apart](const Joints& pose) {
    return synthetic::place(pose, {},
                            Vec3{apart / 2, 0, 0} - gesture::Shape::of(pose, true).centre);
  };
  Frame f;
  f.left = centred(turned(kOpen, -90));  // mirrored when framed
  f.right = centred(right);
  // The poses are already in position; the default of 0.12 would push each hand out by that much
  // again.
  f.apart = 0;
  return f;
}

// Settings fires when facing palms with fingers alike come nearer than 0.07: 0.069 fires and
// 0.0701 does not. It then has to be armed again, and the wider limit of 0.15 for that keeps a
// wavering distance from firing twice: going to 0.12 and back to 0.06 is silent, while 0.16 and
// then 0.069 fires. Hands first seen together are not armed either.
TEST(GestureRecognizer, PalmsTogether) {
  const Micro tap = Micro::tap();
  check({
      {"together fires once, re-armed beyond 0.15",
       {palms(0.4f), palms(0.04f), with_micro(with_pinch(palms(0.04f), true, true), tap),
        palms(0.12f), palms(0.06f), palms(0.16f), palms(0.069f)},
       {{1, Gesture::settings()}, {6, Gesture::settings()}}},
      {"a closed hand re-arms",
       {palms(0.4f), palms(0.04f), both(kFist, kOpen), palms(0.04f)},
       {{1, Gesture::settings()}, {3, Gesture::settings()}}},
      {"together from the start: not armed",
       {palms(0.04f), palms(0.04f), palms(0.1f), palms(0.04f), palms(0.2f), palms(0.04f)},
       {{5, Gesture::settings()}}},
      {"together from the start, a hand lost re-arms",
       {palms(0.04f), Frame{kOpen, std::nullopt}, palms(0.04f)},
       {{1, Gesture::tracking_lost(R)}, {2, Gesture::settings()}}},
      {"not at 0.07", {palms(0.3f), palms(0.0701f)}, {}},
      {"not with the fingers opposed", {palms(0.3f), palms(0.04f, turned(kBackwards, -90))}, {}},
      {"not with the palms the same way", {palms(0.3f), palms(0.04f, turned(kOpen, 90))}, {}},
  });
}

// A pinch is reported when the runtime's signal rises, for an open hand only. One that rises while
// the hand is closing or closed is spent: opening the hand with the signal still on brings
// nothing, and the signal must drop and rise again, as at steps 4 and 5 of the second case.
TEST(GestureRecognizer, RuntimePinch) {
  check({
      {"rising edges only",
       {r(kOpen), with_pinch(r(kOpen), false, true), with_pinch(r(kOpen), false, true), r(kOpen),
        with_pinch(r(kOpen), true, true)},
       {{1, Gesture::pinch(R)}, {4, Gesture::pinch(L)}, {4, Gesture::pinch(R)}}},
      {"begun while closing: never",
       {r(kOpen), with_pinch(r(kHalf), false, true), with_pinch(r(kOpen), false, true),
        with_pinch(r(kOpen), false, true), r(kOpen), with_pinch(r(kOpen), false, true)},
       {{5, Gesture::pinch(R)}}},
      {"begun in a fist: never",
       {r(kOpen), with_pinch(r(kFist), false, true), with_pinch(r(kOpen), false, true)},
       {{1, Gesture::pause(R)}}},
  });
}

// Micro-gestures arrive as single events, so they need no rising edge and no earlier frame: the
// tap at step 0 counts, and swipes in consecutive frames are each reported. The last case fixes
// the order within a frame as fist, pinch, micro-gesture, and shows that one hand's fist does not
// silence the other hand.
TEST(GestureRecognizer, MicroGestures) {
  check({
      {"reported in their frame while active",
       {with_micro(r(kOpen), Micro::tap()), r(kOpen), with_micro(r(kOpen), Micro::swipe(Swipe::Up)),
        with_micro(r(kOpen), Micro::swipe(Swipe::Down)),
        with_micro(r(kOpen), Micro::swipe(Swipe::Left)),
        with_micro(r(kOpen), Micro::swipe(Swipe::Right))},
       {{0, Gesture::tap(R)},
        {2, Gesture::swipe(Swipe::Up, R)},
        {3, Gesture::swipe(Swipe::Down, R)},
        {4, Gesture::swipe(Swipe::Left, R)},
        {5, Gesture::swipe(Swipe::Right, R)}}},
      {"not while the actions are inactive",
       {with_micro(r(kOpen), Micro::tap(), false), with_micro(r(kOpen), Micro::tap())},
       {{1, Gesture::tap(R)}}},
      {"not while closing", {r(kOpen), with_micro(r(kHalf), Micro::tap())}, {}},
      {"with a Pause, after it",
       {r(kOpen), with_micro(with_pinch(both(kFist, kOpen), false, true), Micro::tap())},
       {{1, Gesture::pause(L)}, {1, Gesture::pinch(R)}, {1, Gesture::tap(R)}}},
  });
}

TEST(GestureRecognizer, CoincidentJointsAreASidewaysFist) {
  const auto shape = gesture::Shape::of(kPoint, true);
  // Exact comparisons on purpose: dividing by the zero distances between these joints would give
  // values that are not numbers, which equal nothing and would fail here.
  EXPECT_EQ(shape.curl, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(shape.normal, Vec3{});
  EXPECT_EQ(shape.pointing, Vec3{});
  // All the tips coincide, so by tip distance alone two such hands would pass for whole pinches.
  // Counting them as closed and sideways keeps out the scale as well as the fist, pinch and tap.
  check({
      {"no gesture from a point",
       {r(kOpen), with_micro(with_pinch(r(kPoint), false, true), Micro::tap()), r(kPoint),
        both(kPoint, kPoint), both(kPoint, kPoint, 0)},
       {}},
  });
}

TEST(GestureRecognizer, JointsThatAreNotNumbers) {
  const auto filled = [](float v) {
    Joints j;
    j.fill({v, v, v});
    return j;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Damages joint 0 alone and leaves the tips as they were, so the pinch is still recognised while
  // the palm position cannot be worked out.
  Joints lost_wrist = kWhole;
  lost_wrist[0] = {nan, 0, 0};
  // In the first case the pinch signal rises on a hand made of such values and is not reported.
  // The hand must then be seen open at step 4 before the fist at step 5 counts, so the bad values
  // leave nothing behind that blocks it.
  check({
      {"nothing from them, and the hand still works after",
       {r(kOpen), with_pinch(r(filled(nan)), false, true), r(filled(inf)),
        both(filled(-inf), kOpen), r(kOpen), r(kFist)},
       {{5, Gesture::pause(R)}}},
      // The palm centre is not a number while the fingers still pinch: the scale starts from its
      // floor and its factor is not a number either.
      {"a wrist that is not a number",
       {both(kOpen, kOpen), both(kWhole, lost_wrist), both(kWhole, lost_wrist)},
       {{1, Gesture::scale_begin()}, {2, Gesture::scale(nan)}}},
  });
}

TEST(GestureRecognizer, CancelForgetsWithoutReporting) {
  Recognizer recognizer;
  // Scaling, with the palms apart.
  run(recognizer, {both(kOpen, kOpen), both(kWhole, kWhole)});
  // The rest of the test depends on a scale being in progress, because cancel() sets the block
  // only then; without one the later checks would say nothing about it.
  ASSERT_TRUE(recognizer.scale_base.has_value());
  recognizer.cancel();
  EXPECT_FALSE(recognizer.scale_base.has_value());
  // The hands may still be pinching when the cancel comes, and without the block the next frame
  // would begin a new scale at once.
  EXPECT_TRUE(recognizer.scale_blocked);
  EXPECT_FALSE(recognizer.last_fist_pause.has_value());
  // Unarmed, so palms that are together at the cancel have to part before Settings can fire.
  EXPECT_FALSE(recognizer.settings_armed);
  EXPECT_FALSE(recognizer.together);
  for (const auto& h : recognizer.hands) {
    // With tracked cleared, a hand missing from the next frame is not taken for one that was just
    // lost.
    EXPECT_FALSE(h.tracked || h.pinch_input || h.pinched);
    // Spent means the hand has to open before a fist counts, so one that is half closed at the
    // cancel cannot finish into a Pause. In the run below the fists at step 1 are silent and the
    // right one at step 3, after both opened, is reported.
    EXPECT_EQ(h.phase, gesture::Phase::spent());
  }
  // Still pinched: no new scale; closed, no fist until opened.
  EXPECT_EQ(run(recognizer, {both(kWhole, kWhole), both(kFist, kFist), both(kOpen, kOpen),
                             both(kOpen, kFist), both(kWhole, kWhole)}),
            (std::vector<Seen>{{3, Gesture::pause(R)}, {4, Gesture::scale_begin()}}));

  // Hands that go right after a cancel were never lost.
  Recognizer tracked;
  // Tracks both hands first, since a hand never seen would give no loss anyway and the check would
  // pass without the cancel.
  run(tracked, {both(kOpen, kOpen)});
  tracked.cancel();
  EXPECT_TRUE(run(tracked, {Frame{std::nullopt, std::nullopt}}).empty());

  // Without a scale in progress the block is kept as it was.
  Recognizer idle;
  idle.cancel();
  // Blocking here would make the first scale after an idle cancel wait for open hands with nothing
  // to wait for.
  EXPECT_FALSE(idle.scale_blocked);
}

}  // namespace
}  // namespace recognizer_test
}  // namespace qel_assist

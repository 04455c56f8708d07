// Take-offs, leaps and the airborne frames.
#include <gtest/gtest.h>

#include "qel_core/readers/field/graph.h"
#include "qel_core/readers/field/search.h"
#include "walk_fixture.h"

namespace qel_core::assist {
namespace leap_test {
namespace {

using namespace testing;
using enum GameAction;

// Bit 8 of the actor flags, apart from the airborne bit 11, so the two can be OR-ed together.
constexpr std::uint32_t kClassOne = 0x100;

// Ten 10-unit cells along x; cells 1 to 3 a raised slide only a leap passes, the take-off at
// (10, -30, 5). The player stands `x` along cell 0.
Field plateau(std::int32_t x) {
  *field::Leaps::borrow() = field::Leaps{};
  SyntheticField built;
  qel_testkit::field::CellGrid grid{.x0 = 0, .z0 = 0, .cell = 10, .columns = 10, .rows = 1};
  grid.height = [](std::uint32_t c, std::uint32_t) {
    // Heights belong to the corners between cells, and negative y is up. Corners 1 to 4 are x = 10
    // to 40, so cell 0 ramps up by 30, cells 1 to 3 are level on top and cell 4 ramps back down to
    // the ground.
    return static_cast<std::int16_t>(c >= 1 && c <= 4 ? -30 : 0);
  };
  for (std::uint32_t k = 1; k <= 3; ++k) grid.attributes[k] = field::kSlide;
  built.grid(0, grid);
  // The single row is 10 deep, so z = 5 with radius 4 leaves 1 unit free on either side. As the
  // first drawable this is actor 0, which `controlled` then selects as the player.
  built.drawable({.x = x, .z = 5, .flags = kClassOne, .radius = 4});
  built.work.controlled = 0;
  built.work.map = kMap;
  return snapshot(built);
}

TEST(Leap, TheLedgeBrakeWaitsAtTheTakeOffHoldingNothing) {
  // The player stands 7 short of the take-off at x = 10. Without the brake, the walker test below
  // starts from the same place in the Moving phase.
  const Field field = plateau(3);
  Assist a = started(walk_to(field, 85, 5), true);
  for (int frame = 0; frame < 3; ++frame) {
    // An empty Frame has neither actions nor an outcome, so waiting does not end the assist. The
    // same snapshot is passed each time, so the player stays put.
    EXPECT_EQ(a.advance(kMap, field, context::Walk{}), Frame{});
    EXPECT_EQ(a.phase, Phase::AwaitingJump);
  }
  ASSERT_TRUE(a.jump);
  EXPECT_EQ(a.jump->from, (V3{10, -30, 5}));
  EXPECT_EQ(a.landing, a.jump->to);
}

TEST(Leap, PushesOffWithJumpInTheFirstFourFramesAndIsStuckAtTheFourthLeap) {
  const Field field = plateau(7);
  Assist a = started(walk_to(field, 85, 5));
  std::vector<Frame> frames;
  // The player never leaves the ground: every leap fails.
  while (frames.size() < 200) {
    frames.push_back(a.advance(kMap, field, context::Walk{}));
    if (frames.back().outcome) break;
    // One failed attempt lasts 21 frames: 20 in Leaping, then one back in Moving. Frame 21 gives
    // (21 - 1) % 21 + 1 = 21, and frame 22 gives 1, the first frame of the next attempt.
    const std::uint32_t leap_frame = static_cast<std::uint32_t>((frames.size() - 1) % 21 + 1);
    SCOPED_TRACE(frames.size());
    EXPECT_EQ(a.phase, leap_frame > 20 ? Phase::Moving : Phase::Leaping);
    std::vector<GameAction> expected{Right};
    if (leap_frame <= 4) expected.push_back(Jump);
    EXPECT_EQ(frames.back().actions, expected);
  }
  // Three full attempts take 63 frames. Frame 64 would begin the fourth, and it ends as Stuck with
  // nothing held, though the leap counter has already reached 4.
  EXPECT_EQ(frames.size(), 3u * 21 + 1);
  EXPECT_EQ(frames.back(), (Frame{{}, Outcome::Stuck}));
  EXPECT_EQ(a.leaps, 4u);
}

TEST(Leap, TheWalkerLeapsTheSlideLandsBeyondItAndArrives) {
  Walker w{plateau(3)};
  Assist a = started(walk_to(w.field, 85, 5));
  struct Seen {
    Phase phase;
    bool airborne;  // the player's bit 11 when the frame was stepped
    std::uint32_t leap_frames;
    bool jump;
  };
  std::vector<Seen> seen;
  std::optional<Outcome> outcome;
  while (!outcome && seen.size() < 200) {
    // Read before the step, because move() changes the player afterwards and the phase must be
    // compared with the flags that advance() saw.
    const bool airborne = (w.player().flags & kAirborne) != 0;
    const Frame f = a.advance(kMap, w.field, context::Walk{});
    outcome = f.outcome;
    seen.push_back(
        {a.phase, airborne, a.leap_frames, std::ranges::find(f.actions, Jump) != f.actions.end()});
    if (!outcome) w.move(f.actions);
  }
  ASSERT_EQ(outcome, Outcome::Arrived);
  EXPECT_LT(std::hypot(w.player().position.x - 85, w.player().position.z - 5), 10);
  EXPECT_EQ(a.leaps, 1u);
  ASSERT_EQ(w.landings.size(), 1u);
  EXPECT_GT(w.landings[0].x, 40);  // past the slide's end

  // Moving, then leaping with Jump held, then airborne frames in the air and only there, then on
  // foot again to the end.
  std::vector<Phase> stages;
  for (const Seen& s : seen) {
    // Runs of the same phase are folded into one entry, so the final comparison checks the order
    // of phases and not their lengths.
    if (stages.empty() || stages.back() != s.phase) stages.push_back(s.phase);
    EXPECT_EQ(s.airborne, s.phase == Phase::Jumping);
    if (s.phase == Phase::Leaping) {
      EXPECT_EQ(s.jump, s.leap_frames <= 4);
    }
    if (s.phase != Phase::Leaping) {
      EXPECT_FALSE(s.jump);
    }
  }
  EXPECT_EQ(stages, (std::vector{Phase::Moving, Phase::Leaping, Phase::Jumping, Phase::Moving}));
}

TEST(Airborne, SteersToTheLandingUntilPassedOrWithinTheSlack) {
  // The player is at the origin. A last position of x = -20 means a travel of 20, so the slack
  // grows from 3 to 10, which 9.9 is within and 10.1 is not. In the last case the landing lies 50
  // behind along a jump towards +x, and Left is not pressed to go back.
  const struct {
    const char* name;
    V3 landing;
    std::optional<field::Jump> jump;
    std::optional<V3> last_position;
    std::vector<GameAction> actions;
  } cases[] = {
      {"towards the landing", {100, 0, 0}, std::nullopt, std::nullopt, {Right}},
      {"within the slack of 3", {2.9f, 0, 0}, std::nullopt, std::nullopt, {}},
      {"half of last frame's travel", {9.9f, 0, 0}, std::nullopt, V3{-20, 0, 0}, {}},
      {"beyond that", {10.1f, 0, 0}, std::nullopt, V3{-20, 0, 0}, {Right}},
      {"passed along the jump", {-50, 0, 0}, field::Jump{.from = {-100, 0, 0}}, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyntheticField built = open_floor({.flags = kAirborne});
    const Field field = snapshot(built);
    Assist a = started(walk_to(field, 200, 0));
    // These fields are set by hand as a leap would leave them. The walk's goal at x = 200 is to
    // the right in every case, so the cases that hold nothing show that the landing steers and not
    // the goal.
    a.landing = c.landing;
    a.jump = c.jump;
    a.last_position = c.last_position;
    // Airborne, a dialogue does not interrupt.
    EXPECT_EQ(a.advance(kMap, field, context::Dialogue{}), (Frame{c.actions, std::nullopt}));
    EXPECT_EQ(a.phase, Phase::Jumping);
    EXPECT_EQ(a.last_position, (V3{0, 0, 0}));
  }
}

TEST(Airborne, HoldsBackWhileTheSlideAheadRisesAboveTheArc) {
  // Flat take-off ground, then a slide that ramps 30 units above the take-off; the player is
  // in the air 2 units along the jump.
  *field::Leaps::borrow() = field::Leaps{};
  SyntheticField built;
  qel_testkit::field::CellGrid grid{.x0 = 0, .z0 = 0, .cell = 10, .columns = 10, .rows = 1};
  grid.height = [](std::uint32_t c, std::uint32_t) {
    // The raised corners start at 2 here, so cell 0 is flat and cell 1, already a slide, climbs
    // from 0 to 30 between x = 10 and x = 20.
    return static_cast<std::int16_t>(c >= 2 && c <= 4 ? -30 : 0);
  };
  for (std::uint32_t k = 1; k <= 3; ++k) grid.attributes[k] = field::kSlide;
  built.grid(0, grid);
  built.drawable({.x = 12, .z = 5, .flags = kClassOne | kAirborne, .radius = 4});
  built.work.controlled = 0;
  built.work.map = kMap;
  const Field ground = snapshot(built);
  const field::Jump jump{.triangle = *(*ground.layers)[0].locate(5, 5),
                         .layer = 0,
                         .from = {10, 0, 5},
                         .to = {60, 0, 5}};
  // The threshold is taken from the field itself, and the cases are placed around it. It must
  // exceed 1 so that `ahead - 1` is still above the take-off ground.
  const float ahead = ground.rise_ahead(*ground.actors[0], jump, 2, 14);
  ASSERT_GT(ahead, 1);
  // A fall is counted as if it went on: ahead + 1 after a fall of 2 would next be ahead - 1, below
  // the slide, so nothing is held. After a fall of 0.5 it would be ahead + 0.5, still clear, so
  // Right stays held.
  const struct {
    float rise;
    std::optional<float> last_rise;
    std::vector<GameAction> actions;
  } cases[] = {
      {ahead + 1, std::nullopt, {Right}}, {ahead - 1, std::nullopt, {}},
      {ahead + 1, ahead + 3, {}},          // falling 2 since the last frame
      {ahead + 1, ahead + 1.5f, {Right}},  // falling 0.5
      {ahead + 1, ahead - 5, {Right}},     // still rising
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rise << " after " << c.last_rise.value_or(-1));
    Field field = ground;
    // Rise is measured upwards and y downwards, hence the sign.
    field.actors[0]->position.y = -c.rise;
    Assist a = started(walk_to(field, 85, 5));
    a.jump = jump;
    a.landing = jump.to;
    a.last_rise = c.last_rise;
    EXPECT_EQ(a.advance(kMap, field, context::Walk{}), (Frame{c.actions, std::nullopt}));
    EXPECT_EQ(a.last_rise, c.rise);
  }
}

TEST(Airborne, LandingStartsAfreshWithFreshProgress) {
  SyntheticField built = open_floor();
  const Field field = snapshot(built);
  Assist a = started(walk_to(field, 200, 0));
  // Stale state from a flight, given to a player who is on the ground. A best length of 1 left in
  // place would make a route of about 200 look like no progress, so it has to be measured anew.
  a.phase = Phase::Jumping;
  a.landing = V3{1, 2, 3};
  a.last_position = V3{4, 5, 6};
  a.last_rise = 7;
  a.jump = field::Jump{.from = {-100, 0, 0}};
  a.best_length = 1;
  a.stall = 50;
  // The same frame as a fresh assist's first.
  Assist fresh = started(walk_to(field, 200, 0));
  EXPECT_EQ(a.advance(kMap, field, context::Walk{}), fresh.advance(kMap, field, context::Walk{}));
  EXPECT_EQ(a.phase, Phase::Moving);
  EXPECT_FALSE(a.landing || a.last_position || a.last_rise || a.jump);
  EXPECT_EQ(a.stall, 0u);
  EXPECT_EQ(a.best_length, fresh.best_length);
  EXPECT_LT(a.best_length, Assist::kInfinity);
}

}  // namespace
}  // namespace leap_test
}  // namespace qel_core::assist

// One frame of the assist at a time: its checks, the interact goal, arrival and the walks the
// closed-loop walker follows.
#include <gtest/gtest.h>

#include "qel_core/readers/field/graph.h"
#include "qel_core/readers/field/route.h"
#include "qel_core/readers/field/search.h"
#include "walk_fixture.h"

namespace qel_core::assist {
namespace {

using namespace testing;
using enum GameAction;

TEST(Step, WalkingToThePlayersOwnPositionArrivesOnTheFirstFrame) {
  SyntheticField built = open_floor({.x = 10, .z = 20});
  Walker w{snapshot(built)};
  Assist a = started(walk_to(w.field, 10, 20));
  EXPECT_EQ(a.advance(kMap, w.field, context::Walk{}), (Frame{{}, Outcome::Arrived}));

  // With a beyond point it presses on towards it instead.
  Assist on = started(walk_to(w.field, 10, 20, V3{200, 0, 20}));
  const Frame first = on.advance(kMap, w.field, context::Walk{});
  EXPECT_EQ(first, (Frame{{Right}, std::nullopt}));
  EXPECT_EQ(on.phase, Phase::Pressing);
  EXPECT_EQ(on.press_frames, 1u);
}

TEST(Step, EndsInterruptedOrTargetLost) {
  SyntheticField built = open_floor();
  built.drawable({.x = 200});
  const Field field = snapshot(built);
  Field airborne = field;
  airborne.actors[0]->flags |= 0x800;
  Field no_player = field;
  no_player.actors[0].reset();
  const context::Context dialogue = context::Dialogue{};
  const struct {
    const char* name;
    Intent intent;
    std::uint16_t map;
    std::optional<Field> field;
    context::Context context;
    std::uint32_t frames;
    std::optional<Outcome> outcome;
  } cases[] = {
      {"map changed", Interact{1}, kMap + 1, field, context::Walk{}, 0, Outcome::Interrupted},
      {"field unread", Interact{1}, kMap, std::nullopt, context::Walk{}, 0, Outcome::Interrupted},
      {"no player", Interact{1}, kMap, no_player, context::Walk{}, 0, Outcome::Interrupted},
      {"dialogue on the ground", Interact{1}, kMap, field, dialogue, 0, Outcome::Interrupted},
      {"dialogue in the air", Interact{1}, kMap, airborne, dialogue, 0, std::nullopt},
      {"no such actor", Interact{7}, kMap, field, context::Walk{}, 0, Outcome::TargetLost},
      {"frame 1,800", Interact{1}, kMap, field, context::Walk{}, 1799, std::nullopt},
      {"frame 1,801", Interact{1}, kMap, field, context::Walk{}, 1800, Outcome::TargetLost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Assist a = started(c.intent);
    a.frames = c.frames;
    EXPECT_EQ(a.advance(c.map, c.field, c.context).outcome, c.outcome);
  }
}

TEST(Step, InteractFacingTheActorPressesConfirmTwiceThenEndsConfirmed) {
  // The actor 40 in front (+z, heading 3072); w = 16 + 16 + 32.
  const struct {
    const char* name;
    std::optional<std::uint32_t> dialogue_from;
    std::uint32_t frames;
  } cases[] = {{"after frame 32", std::nullopt, 33}, {"dialogue opens", 5u, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyntheticField built = open_floor({.heading_goal = 3072});
    built.drawable({.z = 40});
    const Field field = snapshot(built);
    Assist a = started(Interact{1});
    std::vector<Frame> frames;
    do {
      const bool open = c.dialogue_from && frames.size() + 1 >= *c.dialogue_from;
      frames.push_back(a.advance(
          kMap, field,
          open ? context::Context(context::Dialogue{}) : context::Context(context::Walk{})));
    } while (!frames.back().outcome && frames.size() < 100);
    ASSERT_EQ(frames.size(), c.frames);
    EXPECT_EQ(frames[0].actions, std::vector{Confirm});
    EXPECT_EQ(frames[1].actions, std::vector{Confirm});
    for (std::size_t k = 2; k + 1 < frames.size(); ++k) EXPECT_TRUE(frames[k].actions.empty());
    EXPECT_EQ(frames.back(), (Frame{{}, Outcome::Confirmed}));
  }
}

TEST(Step, InteractFacingAwayTapsTowardsTheActorFirst) {
  const struct {
    std::int16_t heading_goal;
    std::vector<GameAction> actions;
    Phase phase;
  } cases[] = {
      {3072 - 699, {Confirm}, Phase::Confirming},
      {3072 - 700, {Up}, Phase::Moving},
      {0, {Up}, Phase::Moving},
      {-1, {Up}, Phase::Moving},  // 1,025 away across the wrap
      {3072 + 699 - 4096, {Confirm}, Phase::Confirming},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading_goal);
    SyntheticField built = open_floor({.heading_goal = c.heading_goal});
    built.drawable({.z = 40});
    Assist a = started(Interact{1});
    EXPECT_EQ(a.advance(kMap, snapshot(built), context::Walk{}), (Frame{c.actions, std::nullopt}));
    EXPECT_EQ(a.phase, c.phase);
    EXPECT_EQ(a.sector, std::nullopt);
  }
}

TEST(Step, InteractWithAnActorFarFromItsFloorIsUnreachableAtOnce) {
  // The floor ends at 256; w = 64, so the floor must come within 57.6 of the actor.
  const struct {
    std::int32_t x;
    std::optional<Outcome> outcome;
  } cases[] = {{256 + 57, std::nullopt}, {256 + 58, Outcome::Unreachable}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    SyntheticField built = open_floor();
    built.drawable({.x = c.x});
    Assist a = started(Interact{1});
    EXPECT_EQ(a.advance(kMap, snapshot(built), context::Walk{}).outcome, c.outcome);
  }
}

TEST(Step, AKeptJumpIsResumedThroughItsRunUpPoint) {
  *field::Leaps::borrow() = field::Leaps{};
  // Open floor: no plan of its own would leap. The kept jump runs along +z from (0, 0); the
  // player stands 20 to its side, more than 16 from the take-off.
  SyntheticField built = open_floor({.x = -20, .z = -16});
  const Field field = snapshot(built);
  const Actor& player = *field.actors[0];
  const field::Jump kept{.triangle = *(*field.layers)[0].locate(0, -8),
                         .layer = 0,
                         .from = {0, 0, 0},
                         .to = {0, 0, 100}};
  const auto run_up = field.approach(player, kept);
  ASSERT_TRUE(run_up);
  EXPECT_EQ(*run_up, (V3{0, 0, -16}));
  const V3 goal{0, 0, 200};
  Assist a = started(walk_to(field, goal.x, goal.z));
  a.jump = kept;
  // Straight along x at the run-up point (sector 0), not towards the take-off (sector 7), and
  // walking: 36 units are left to the take-off. The route's length runs on through the landing
  // to the goal.
  EXPECT_EQ(a.advance(kMap, field, context::Walk{}), (Frame{{Right}, std::nullopt}));
  EXPECT_FALSE(a.running);
  EXPECT_EQ(a.jump, kept);
  const std::vector<V3> through{*run_up, kept.from, kept.to, goal};
  EXPECT_FLOAT_EQ(a.best_length, field::path_length(player.position, through));
}

TEST(Step, StandingOnASlideResetsTheProgress) {
  for (const bool slide : {false, true}) {
    SCOPED_TRACE(slide);
    SyntheticField built;
    qel_testkit::field::CellGrid grid{.x0 = -256, .z0 = -256, .cell = 64, .columns = 8, .rows = 8};
    if (slide) grid.attributes[8 * 4 + 4] = field::kSlide;  // the cell at the origin
    built.grid(0, grid);
    built.drawable({.x = 10, .z = 10});
    built.work.controlled = 0;
    built.work.map = kMap;
    const Field field = snapshot(built);
    ASSERT_EQ(field.sliding(*field.actors[0]), slide);
    Assist a = started(walk_to(field, 10, 200));
    a.best_length = 1;
    a.stall = 50;
    EXPECT_FALSE(a.advance(kMap, field, context::Walk{}).outcome);
    EXPECT_EQ(a.stall, slide ? 0u : 51u);
    EXPECT_EQ(a.best_length, slide ? Assist::kInfinity : 1);
  }
}

TEST(Step, RunsFromBeyond96UntilBelow40) {
  const struct {
    bool running;
    std::int32_t length;
    bool after;
  } cases[] = {{true, 39, false}, {true, 41, true}, {false, 95, false}, {false, 97, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    SyntheticField built = open_floor({.x = 10, .z = 20});  // off the mesh's edges
    const Field field = snapshot(built);
    Assist a = started(walk_to(field, static_cast<float>(10 + c.length), 20));
    a.running = c.running;
    std::vector<GameAction> held{Right};
    if (c.after) held.push_back(GameAction::Run);
    EXPECT_EQ(a.advance(kMap, field, context::Walk{}), (Frame{held, std::nullopt}));
    EXPECT_EQ(a.running, c.after);
  }
}

TEST(Step, CloseToAnObstacleTheSectorThatLeadsAwayFromItIsTaken) {
  // A pillar at (0, 24) makes a disc of 36 on the way to (200, 24); the way round it lies below
  // or above it. Within 48 of its centre the two sectors either side of the heading are scored
  // by how far they lead from it; farther out the nearest sector is taken. Points lie off the
  // mesh's edges, so that the routes run straight.
  const struct {
    std::int32_t x, z;
    std::uint32_t sector;
    std::uint32_t nearest;
  } cases[] = {
      {-44, 0, 2, 1},   // heading 644: sectors 1 and 2, and 2 leads away
      {-44, 2, 6, 7},   // heading 3483
      {-40, 24, 7, 0},  // heading 3875
      {-60, 0, 1, 1},   // outside 48: the nearest sector
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.z);
    SyntheticField built = open_floor({.x = c.x, .z = c.z + 24});
    built.drawable({.z = 24});
    const Field field = snapshot(built);
    const auto around = detour(field, *field.actors[0], {200, 0, 24}, std::nullopt);
    ASSERT_TRUE(around);
    std::optional<std::uint32_t> fresh;
    const V3 p = field.actors[0]->position;
    EXPECT_EQ(screen_sector(field::heading(around->point.x - p.x, around->point.z - p.z), 0, false,
                            fresh),
              c.nearest);
    Assist a = started(walk_to(field, 200, 24));
    std::vector<GameAction> held = dpad(c.sector);
    held.push_back(GameAction::Run);
    EXPECT_EQ(a.advance(kMap, field, context::Walk{}), (Frame{held, std::nullopt}));
    EXPECT_EQ(a.sector, c.sector);
  }
}

TEST(Walker, AnOpenFloorWalkArrivesRunningOnTheLongStretch) {
  SyntheticField built = open_floor({.x = -200, .z = -200});
  Walker w{snapshot(built)};
  Assist a = started(walk_to(w.field, 200, 150));
  const std::vector<Frame> frames = w.run(a);
  ASSERT_EQ(frames.back().outcome, Outcome::Arrived);
  EXPECT_LT(frames.size(), 80u);
  EXPECT_NE(std::ranges::find(frames[0].actions, GameAction::Run), frames[0].actions.end());
  EXPECT_LT(std::hypot(w.player().position.x - 200, w.player().position.z - 150), 10);
}

TEST(Walker, AGoalInsideAnotherActorsDiscIsReachedAfterSixteenStalledFrames) {
  SyntheticField built = open_floor({.x = -100});
  built.drawable({.x = 100, .radius = 40});  // its disc: 40 + 16 + 4, arrive radius 68
  Walker w{snapshot(built)};
  Assist a = started(walk_to(w.field, 100, 0));
  const std::vector<Frame> frames = w.run(a, 400);
  EXPECT_EQ(frames.back().outcome, Outcome::Arrived);
  EXPECT_EQ(a.stall, 16u);
  EXPECT_LT(std::hypot(w.player().position.x - 100, w.player().position.z), 68);
}

TEST(Walker, APillarOnTheStraightLineIsWalkedRound) {
  // Twice: the same fixture gives the same actions frame for frame.
  std::vector<std::vector<Frame>> runs;
  for (int run = 0; run < 2; ++run) {
    SyntheticField built = open_floor({.x = -200});
    built.drawable({.x = 0, .radius = 16});
    Walker w{snapshot(built)};
    Assist a = started(walk_to(w.field, 200, 0));
    runs.push_back(w.run(a, 400));
    EXPECT_EQ(runs.back().back().outcome, Outcome::Arrived);
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(Walker, APlayerAgainstAWallSidestepsChangingSidesEveryThirtyThenIsStuck) {
  SyntheticField built = open_floor({.x = -100});
  Walker w{snapshot(built)};
  // Walls all round that the walk mesh does not show: the player stands still.
  w.wall = [](float, float) { return true; };
  Assist a = started(walk_to(w.field, 150, 0));
  std::vector<std::pair<std::uint32_t, Frame>> frames;
  while (frames.size() < 600) {
    Frame f = a.advance(kMap, w.field, context::Walk{});
    frames.emplace_back(a.stall, f);
    if (f.outcome) break;
    w.move(f.actions);
  }
  ASSERT_EQ(frames.back().second.outcome, Outcome::Stuck);
  EXPECT_EQ(frames.back().first, 121u);
  // Straight at the goal first, then turned a quarter one way (two sectors back), then the
  // other, changing every 30 stalled frames; running all along the 250 units.
  ASSERT_EQ(frames[0].second.actions.back(), GameAction::Run);
  std::optional<std::uint32_t> straight;
  const std::vector first(frames[0].second.actions.begin(), frames[0].second.actions.end() - 1);
  for (std::uint32_t k = 0; k < 8; ++k) {
    if (dpad(k) == first) straight = k;
  }
  ASSERT_TRUE(straight);
  for (const auto& [stall, f] : frames) {
    if (f.outcome) continue;
    SCOPED_TRACE(stall);
    const std::uint32_t turned = stall <= 15             ? *straight
                                 : (stall / 30) % 2 == 0 ? (*straight + 6) % 8
                                                         : (*straight + 2) % 8;
    std::vector<GameAction> expected = dpad(turned);
    expected.push_back(GameAction::Run);
    EXPECT_EQ(f.actions, expected);
  }
}

}  // namespace
}  // namespace qel_core::assist

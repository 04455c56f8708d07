// The party on foot: the leader's pad step relative to the camera, its buttons, the cylinder it
// may not stand in, its sequences with the members; the members' following on the trail, their
// starts by movement mode, an empty place; and a scripted walk over the real walking and
// terrain code with vehicle doubles.
#include "worldmap/global_addresses.h"
#include "worldmap_party_fixture.h"

namespace worldmap_party_test {
namespace {

constexpr s32 kX = 1000, kZ = 1000;  // the party's start, whole units

class Leader : public WorldmapParty {
 protected:
  void SetUp() override {
    WorldmapParty::SetUp();
    start_on_foot(kX, kZ);
    clear_log();
  }
  u32 frame(u16 held, u16 pressed = 0) {
    set_half(kPadHeld, held);
    set_half(kPadPressed, pressed);
    return call(kLeaderUpdate, {1});
  }
  // The ground step a heading gives from the rules: 8 units along (sin h, -cos h).
  static std::array<s32, 2> step_of(s32 heading) {
    const double a = 2 * std::numbers::pi * heading / 4096.0;
    return {static_cast<s32>(std::lround(8 * kUnit * std::sin(a))),
            static_cast<s32>(std::lround(-8 * kUnit * std::cos(a)))};
  }
};

TEST_F(Leader, StartsOnFootAtThePlayersPlaceWithTheTrailFilled) {
  EXPECT_EQ(place(1), (std::array<s32, 3>{kX * kUnit, 0, kZ * kUnit}));
  EXPECT_EQ(shalf(slot(1) + 74), 8) << "speed";
  EXPECT_EQ(hidden(1), 0);
  EXPECT_EQ(shalf(kTrailIndex), 0);
  for (u32 i = 0; i < 32; i++) EXPECT_EQ(sword(kTrailPoints + 20 * i), kX * kUnit) << i;
  EXPECT_EQ(sword(kFollowTarget), kX * kUnit);
  EXPECT_EQ(half(kReturn), kX);
  // The members' sprites at their own video-memory places, the leader's made before the log
  // was cleared.
  call(kLeaderResume, {1});
  const auto made = log(kSpriteCreated);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0], (Logged{kSpriteCreated, 0x80070000, 256u << 16 | 480, 320u << 16 | 256}));
  EXPECT_EQ(log(kScaleSet).back().b, 6144u);
}

TEST_F(Leader, TheDpadTurnsRelativeToTheCameraYaw) {
  constexpr u16 kYaw = 0x123;
  struct Case {
    u16 held;
    s32 heading;  // -1: unchanged, no step
  } cases[] = {
      {kUp, 0x123},
      {kRight, 0x523},
      {kUp | kRight, 0x323},
      {kDown, 0x923},
      {kRight | kDown, 0x723},
      {kLeft, 0xD23},
      {kUp | kLeft, 0xF23},
      {kDown | kLeft, 0xB23},
      {kUp | kDown, -1},
      {0, -1},
      {kLeft | kRight, -1},
  };
  for (const Case& c : cases) {
    set_place(1, kX * kUnit, kZ * kUnit);
    set_half(slot(1) + 72, 0x777);
    set_half(kCameraAngle + 2, kYaw);
    const s16 trail = shalf(kTrailIndex);
    set(kFootprintCount, 0);
    frame(c.held);
    EXPECT_EQ(word(kFootprintCount), 1u) << "a footprint where the leader stands";
    EXPECT_EQ(shalf(kFootprintList) * kUnit, place(1)[0] & ~(kUnit - 1));
    if (c.heading < 0) {
      EXPECT_EQ(heading(1), 0x777) << c.held;
      EXPECT_EQ(place(1)[0], kX * kUnit) << c.held;
      EXPECT_EQ(place(1)[2], kZ * kUnit) << c.held;
      EXPECT_EQ(shalf(kTrailIndex), trail) << "standing adds no trail point";
      EXPECT_EQ(animation(1), 0) << c.held;
      continue;
    }
    EXPECT_EQ(heading(1), c.heading) << c.held;
    const auto d = step_of(c.heading);
    EXPECT_NEAR(place(1)[0] - kX * kUnit, d[0], 64) << c.held;
    EXPECT_NEAR(place(1)[2] - kZ * kUnit, d[1], 64) << c.held;
    EXPECT_EQ(shalf(kTrailIndex), (trail + 1) & 31);
    EXPECT_EQ(sword(kTrailPoints + 20 * static_cast<u32>(shalf(kTrailIndex))), place(1)[0]);
    EXPECT_EQ(animation(1), 1) << c.held;
    EXPECT_EQ(sword(kFollowTarget), place(1)[0]);
    EXPECT_EQ(half(kFollowHeading), c.heading);
    EXPECT_EQ(half(kReturn), static_cast<u16>(place(1)[0] >> 12));
  }
}

TEST_F(Leader, PlacesAreEnteredAndTheMenuAskedForByTheRules) {
  // Region 5 is named; region 6 is entered on arrival (kind 1).
  struct Case {
    const char* what;
    s32 x;
    u16 pressed;
    bool entered, menu;
  } cases[] = {
      {"Circle in a named region, a direction held", 1000, kCircle, true, false},
      {"a kind-1 region, no button", 1200, 0, true, false},
      {"a named region, no button", 1000, 0, false, false},
      {"Triangle in a named region", 1000, kTriangle, false, false},
      {"Triangle outside", 1400, kTriangle, false, true},
  };
  regions({{990, 990, 20, 20, 5, 0}, {1190, 990, 20, 20, 6, 1}});
  for (const Case& c : cases) {
    set(kLoopRunning, 1);
    set(kLoopResult, 7);
    set(kMenuRequested, 0);
    set_half(slot(1) + 32, 1);
    set_place(1, c.x * kUnit, kZ * kUnit);
    // An entering frame keeps its direction; the next case starts from none and no region.
    for (u32 k = 0; k < 16; k += 4) set(slot(1) + 56 + k, 0);
    set_half(kPathName, 0xFFFF);
    set(kCurrentPath, 0);
    frame(0);  // the region under the leader is selected at the end of a frame
    frame(kUp, c.pressed);
    EXPECT_EQ(phase(1), c.entered ? 64 : 1) << c.what;
    EXPECT_EQ(sword(kLoopRunning), c.entered ? 0 : 1) << c.what;
    EXPECT_EQ(sword(kLoopResult), c.entered ? 0 : 7) << c.what;
    EXPECT_EQ(sword(kMenuRequested), c.menu ? 1 : 0) << c.what;
    if (c.entered) {
      EXPECT_EQ(place(1)[2], kZ * kUnit) << "no step: " << c.what;
    }
  }
  // A destination's name shown keeps the menu closed too.
  set_half(slot(1) + 32, 1);
  set_place(1, 1400 * kUnit, kZ * kUnit);
  set(kMenuRequested, 0);
  frame(0);
  set_half(kDestinationName, 3);
  frame(0, kTriangle);
  EXPECT_EQ(sword(kMenuRequested), 0);
}

TEST_F(Leader, ACylinderThatMayNotBeStoodInRefusesTheStepButTheNextCircleBoards) {
  // The second member's gear (slot 5) stands 40 units ahead: its cylinder is queued before
  // each frame, as the gears do.
  for (const s32 touched : {5, 4}) {
    set_half(slot(1) + 32, 1);
    set_place(1, kX * kUnit, kZ * kUnit);
    set_place(touched, kX * kUnit, (kZ - 40) * kUnit);
    const s16 trail = shalf(kTrailIndex);
    s32 frames = 0;
    // Up walks toward it (heading 0 points to -z) until the cylinder refuses the step.
    for (; frames < 10 && byte(kCylinderHit) == 0; frames++) {
      set_half(kCylinderCount, 0);
      set(game_globals::worldmap_actor_cylinders,
          w(touched));  // the ring's first entry: actor, foot, height, radius
      set(game_globals::worldmap_actor_cylinders + 4, w(kX * kUnit));
      set(game_globals::worldmap_actor_cylinders + 8, 0);
      set(game_globals::worldmap_actor_cylinders + 12, w((kZ - 40) * kUnit));
      set(game_globals::worldmap_actor_cylinders + 16, 40);
      set_half(game_globals::worldmap_actor_cylinders + 20, 24);
      set_half(kCylinderCount, 1);
      frame(kUp);
    }
    ASSERT_NE(byte(kCylinderHit), 0) << touched;
    EXPECT_EQ(byte(kCylinderHitActor), touched);
    const auto stood = place(1);
    EXPECT_EQ(shalf(kTrailIndex), (trail + frames - 1) & 31) << "the refused step laid none";
    EXPECT_EQ(shalf(kCylinderCount), 0) << "the queue is emptied every frame";
    frame(0, kCircle);
    EXPECT_EQ(phase(1), 16) << touched;
    EXPECT_EQ(byte(kCylinderHitActor), 4) << "the party boards its own gear";
    EXPECT_EQ(place(1), stood);
    set_byte(kCylinderHit, 0);
  }
}

TEST_F(Leader, AOneMemberPartySteppingOutEndsOnFootWithTheModeKept) {
  party({{0, 0xFF, 0xFF}, {1, 0, 0}, {0, 255, 255}});
  set(kPartyCount, 1);
  set(kMovementMode, 2);
  set_half(kVehicleSpots + 2, 1100);
  set_half(kVehicleSpots + 4, 1100);
  set_half(kParkedHeadings, 0x400);  // facing +x
  set_half(slot(1) + 32, 2);
  set_half(slot(1) + 4, 2);  // the player's gear lets the party out
  std::vector<s16> phases;
  for (u32 f = 0; f < 20 && phase(1) != 1; f++) {
    frame(0);
    phases.push_back(phase(1));
  }
  ASSERT_FALSE(phases.empty());
  EXPECT_EQ(phases.front(), 41);
  EXPECT_EQ(phase(1), 1);
  EXPECT_EQ(byte(kInGear), 0);
  EXPECT_EQ(sword(kMovementMode), 2);
  // Out 48 units along the parked heading, within the step's reach of the goal.
  EXPECT_NEAR(place(1)[0] >> 12, 1148, 4);
  EXPECT_EQ(place(1)[2] >> 12, 1100);
  EXPECT_EQ(word(slot(1) + 88), 1u) << "the leader counts itself back";
  for (u32 i = 0; i < 32; i++)
    EXPECT_EQ(sword(kTrailPoints + 20 * i + 8), 1100 * kUnit) << "the trail refilled there";
}

TEST_F(Leader, MembersComingBackEndTheWaitOnFoot) {
  set_half(slot(1) + 32, 64);
  set(slot(1) + 88, 1);
  set(kMovementMode, 2);
  set_half(slot(1) + 4, 6);
  frame(0);
  EXPECT_EQ(phase(1), 64) << "two of three back";
  set_half(kCylinderCount, 5);
  set_half(slot(1) + 4, 6);
  frame(0);
  EXPECT_EQ(phase(1), 0);
  EXPECT_EQ(sword(kMovementMode), 1);
  EXPECT_EQ(request(1), 0);
  set_half(slot(1) + 4, 9);
  frame(0);
  EXPECT_EQ(request(1), 9) << "an unknown code stays";
}

class Members : public WorldmapParty {};

TEST_F(Members, StartByMovementModeAndAnEmptyPlaceGetsNoSprite) {
  struct Case {
    s32 mode;
    s16 phase;
    bool hidden;
  } cases[] = {{1, 0, false}, {4, 3, true}, {6, 3, true}, {7, 2, true}};
  for (const Case& c : cases) {
    for (u32 k = 0; k < 8192; k += 4) set(kSlots + k, 0);
    party({{0, 1, 0xFF}, {0, 0, 0}, {0, 1, 255}});
    set(kMovementMode, w(c.mode));
    clear_log();
    set_half(kReturn, 900);
    set_half(kReturn + 2, 800);
    set(kPlayerPosition, w(700 * kUnit));
    set(kPlayerPosition + 8, w(600 * kUnit));
    // The trail as the leader's start fills it there.
    for (u32 i = 0; i < 32; i++) {
      set(kTrailPoints + 20 * i, w(700 * kUnit));
      set(kTrailPoints + 20 * i + 8, w(600 * kUnit));
    }
    EXPECT_EQ(call(kSecondStart, {2}), 1u);
    EXPECT_EQ(call(kThirdStart, {3}), 3u) << "the third place is empty";
    EXPECT_EQ(log(kSpriteCreated).size(), 1u);
    EXPECT_EQ(log(kSpriteCreated)[0].b, 272u << 16 | 480);
    EXPECT_EQ(phase(2), c.phase) << c.mode;
    EXPECT_EQ(hidden(2), c.hidden ? 1 : 0) << c.mode;
    EXPECT_EQ(hidden(3), 1);
    EXPECT_EQ(sword(slot(2) + 88), 15);
    EXPECT_EQ(sword(slot(3) + 88), 30);
    EXPECT_EQ(place(2)[0], (c.mode == 1 ? 700 : 900) * kUnit) << c.mode;
    EXPECT_EQ(byte(kInGear + 1), c.mode == 1 ? 0 : 1) << c.mode;
    EXPECT_EQ(byte(kInGear + 2), 0) << "an empty place never rides";
    EXPECT_EQ(call(kThirdResume, {3}), 3u);
    // Carried in flight, left where it is aboard on the surface.
    set_place(7, 300 * kUnit, 400 * kUnit);
    set_half(slot(7) + 72, 0x321);
    call(kFollowerUpdate, {2});
    EXPECT_EQ(place(2)[0], (c.mode == 7 ? 300 : c.mode == 1 ? 700 : 900) * kUnit) << c.mode;
    if (c.mode == 7) {
      EXPECT_EQ(heading(2), 0x321);
    }
  }
}

TEST_F(Members, StandOnTheTrailFifteenAndThirtyStepsBehind) {
  start_on_foot(kX, kZ);
  clear_log();
  const auto still = run(hold(0, 3));
  for (const FrameState& s : still) {
    EXPECT_EQ(s.place[1], (std::array<s32, 2>{kX * kUnit, kZ * kUnit}));
    EXPECT_EQ(s.place[2], s.place[1]);
  }
  EXPECT_EQ(animation(2), 0);
  EXPECT_EQ(animation(3), 0);
  // Forty steps to +x: the leader's places, the refill point its step 0.
  clear_log();
  const auto walk = run(hold(kRight, 40));
  // Each member's walking animation started once, when it first left its place.
  for (const s32 n : {1, 2, 3}) {
    std::vector<Logged> starts;
    for (const Logged& l : log(kAnimationStarted))
      if (l.a == word(slot(n) + 76)) starts.push_back(l);
    ASSERT_EQ(starts.size(), 1u) << n;
    EXPECT_EQ(starts[0].b, 1u) << n;
  }
  std::vector<std::array<s32, 2>> leader{{kX * kUnit, kZ * kUnit}};
  for (const FrameState& s : walk) leader.push_back(s.place[0]);
  for (u32 n = 1; n <= 40; n++) {
    const FrameState& s = walk[n - 1];
    EXPECT_EQ(s.place[1], leader[n >= 15 ? n - 15 : 0]) << n;
    EXPECT_EQ(s.place[2], leader[n >= 30 ? n - 30 : 0]) << n;
  }
  EXPECT_EQ(animation(2), 1);
  EXPECT_EQ(animation(3), 1);
  // The leader stops: the followers stop with it and stand.
  const auto stopped = run(hold(0, 2));
  EXPECT_EQ(stopped[1].place[1], walk.back().place[1]);
  EXPECT_EQ(animation(2), 0);
  EXPECT_EQ(animation(3), 0);
}

// A walk of 600 frames over the kit's terrain: the followers keep their trail distances, the
// encounter timers move only in the frames the leader moved, and a walk into the player's gear
// followed by Circle boards the party in the sequence's order.
TEST_F(WorldmapParty, AScriptedWalkBoardsThePartyInOrder) {
  call(kResetTimers);
  set(kRandSeed, 12345);
  start_on_foot(kX, kZ);
  // The gears: the player's 300 units to -z, the members' beside the way there, the flying
  // vehicle far off.
  set_place(4, kX * kUnit, (kZ - 300) * kUnit);
  set_place(5, (kX + 100) * kUnit, (kZ - 200) * kUnit);
  set_place(6, (kX - 100) * kUnit, (kZ - 200) * kUnit);
  set_place(7, 400 * kUnit, 200 * kUnit);
  set_half(kVehicleSpots + 2, kX);
  set_half(kVehicleSpots + 4, kZ - 300);
  // Legs of 50 frames: right, still, left, still.
  std::vector<std::pair<u16, u16>> pads;
  for (u32 f = 0; f < 600; f++) {
    const u32 leg = (f / 50) % 4;
    pads.push_back({leg == 0 ? kRight : leg == 2 ? kLeft : u16{0}, 0});
  }
  clear_log();
  const auto states = run(pads);
  std::vector<std::array<s32, 2>> steps{{kX * kUnit, kZ * kUnit}};
  for (u32 f = 0; f < states.size(); f++) {
    const FrameState& s = states[f];
    const bool moved = s.place[0] != steps.back();
    if (moved) steps.push_back(s.place[0]);
    const u32 n = static_cast<u32>(steps.size() - 1);
    ASSERT_EQ(s.place[1], steps[n >= 15 ? n - 15 : 0]) << f;
    ASSERT_EQ(s.place[2], steps[n >= 30 ? n - 30 : 0]) << f;
    const s32 last_reroll = f > 0 ? states[f - 1].reroll : 1;
    if (!moved) {
      EXPECT_EQ(s.reroll, last_reroll) << "a still frame advances no timer: " << f;
    } else {
      EXPECT_EQ(s.reroll, last_reroll == 1 ? 384 : last_reroll - 1) << f;
    }
  }
  EXPECT_EQ(steps.size(), 301u) << "every frame with a direction held was a step";
  // Up to the player's gear, Circle, then the sequence.
  for (u32 f = 0; f < 60 && byte(kCylinderHit) == 0; f++) run(hold(kUp, 1));
  ASSERT_NE(byte(kCylinderHit), 0);
  EXPECT_EQ(byte(kCylinderHitActor), 4);
  clear_log();
  std::vector<std::pair<u16, u16>> board{{0, kCircle}};
  for (u32 f = 0; f < 200; f++) board.push_back({0, 0});
  const auto seq = run(board);
  // The leader: sending the members, the trail refilled at the gear, walking, entering.
  std::vector<s16> leader;
  for (const FrameState& s : seq)
    if (leader.empty() || leader.back() != s.phase[0]) leader.push_back(s.phase[0]);
  EXPECT_EQ(leader, (std::vector<s16>{16, 17, 18, 13, 14, 15, 2}));
  EXPECT_EQ(seq[1].phase[1], 9) << "the second member sent in the first frame of the sequence";
  EXPECT_EQ(seq[1].phase[2], 0);
  EXPECT_EQ(seq[2].phase[2], 9) << "the third member in the next";
  EXPECT_EQ(sword(kTrailPoints + 20 * 17 + 8), (kZ - 300) * kUnit) << "refilled at the gear";
  // Each boards its own gear with code 4 in the frame it is carried from.
  const auto taken = log(kRequestTaken);
  ASSERT_EQ(taken.size(), 3u);
  for (const Logged& l : taken) {
    const u32 f = l.a >> 8, gear = l.a & 0xFF;
    ASSERT_GE(gear, 4u);
    ASSERT_LE(gear, 6u);
    EXPECT_EQ(l.b, 4u) << gear;
    EXPECT_EQ(seq[f].phase[gear - 4], 2) << gear;
    EXPECT_NE(seq[f - 1].phase[gear - 4], 2) << gear;
  }
  EXPECT_EQ(seq.back().phase, (std::array<s16, 3>{2, 2, 2}));
  EXPECT_EQ(seq.back().hidden, (std::array<s16, 3>{1, 1, 1}));
}

}  // namespace
}  // namespace worldmap_party_test

// The world-map camera's cases (the follow camera's heading ways and shoulder turns, its focus
// steps and take-off turn, the orbit camera's distance and pitch easing with its step's cap and
// its count to the next choice, its requests, the pitch choice with its hysteresis) and the view
// centre's start and slides, on a flat kit area.
#include <array>

#include "worldmap/global_addresses.h"
#include "worldmap_queries_fixture.h"

namespace worldmap_queries_test {
namespace worldmap_camera_test {
namespace {

// Where the camera lives; the tables are the kit's own values, set by each test.
namespace cam {
constexpr u32 kAngle = game_globals::worldmap_camera_angle;  // SVECTOR: pitch, heading, roll
constexpr u32 kViewSetup = game_globals::worldmap_view_setup;
constexpr u32 kCamera = game_globals::worldmap_camera;
constexpr u32 kDistance = game_globals::worldmap_camera_distance;
constexpr u32 kFollowHeading = game_globals::worldmap_camera_follow_heading;
constexpr u32 kFollowTarget = game_globals::worldmap_camera_follow_target;
constexpr u32 kViewKind = game_globals::worldmap_view_kind;
constexpr u32 kOrbitDistances = game_globals::worldmap_camera_orbit_distances;
constexpr u32 kGroundPitches = game_globals::worldmap_camera_ground_pitches;
constexpr u32 kFlightPitches = game_globals::worldmap_camera_flight_pitches;
constexpr u32 kGroundMargins = game_globals::worldmap_camera_ground_margins;
constexpr u32 kFlightMargins = game_globals::worldmap_camera_flight_margins;
constexpr u32 kMovementMode = game_globals::worldmap_movement_mode;
constexpr u32 kPadHeld = game_globals::worldmap_pad_port0_held;
constexpr u32 kViewCenterY = game_globals::worldmap_view_center_y;
constexpr u32 kProjectionDistance = game_globals::worldmap_projection_distance;
}  // namespace cam

// Slot record offsets.
constexpr u32 kState = 0, kRequest = 4, kUpdate = 28, kPhase = 32, kCounter = 34, kPosition = 40;
constexpr u32 kWork80 = 80, kWork84 = 84, kWork88 = 88, kWork92 = 92, kWork96 = 96, kWork100 = 100,
              kWork104 = 104;

constexpr u32 kFollowSlot = 9, kOrbitSlot = 10, kCentreSlot = 11, kVehicleSlot = 7;
constexpr u16 kL1 = 0x0004, kR1 = 0x0008;

class WorldmapCamera : public WorldmapQueriesTest {
 protected:
  void SetUp() override {
    WorldmapQueriesTest::SetUp();
    auto t = kit::Terrain::make(2, 2);
    ASSERT_TRUE(t) << t.error();
    terrain = std::move(*t);
    place(terrain);
    call(kAllocSlots);
    set(cam::kProjectionDistance, 256);
    for (u32 k = 0; k < 4; ++k) {
      set(cam::kOrbitDistances + 4 * k, 0x300000 + 0x80000 * k);
      set_half(cam::kGroundPitches + 2 * k, static_cast<u16>(-400 + 100 * static_cast<s32>(k)));
      set_half(cam::kFlightPitches + 2 * k, static_cast<u16>(-700 + 100 * static_cast<s32>(k)));
      set_half(cam::kGroundMargins + 2 * k, 0);
      set_half(cam::kFlightMargins + 2 * k, 0);
    }
    target(0x100000, 0, 0x100000);
  }

  u32 slot(u32 n) const { return word(L::kActorSlots) + L::kActorBytes * n; }
  s32 work(u32 n, u32 offset) const { return sword(slot(n) + offset); }
  void set_work(u32 n, u32 offset, s32 v) { set(slot(n) + offset, u(v)); }
  s16 phase(u32 n) const { return shalf(slot(n) + kPhase); }
  void set_phase(u32 n, s16 p) { set_half(slot(n) + kPhase, static_cast<u16>(p)); }
  s16 request(u32 n) const { return shalf(slot(n) + kRequest); }
  void post(u32 n, s16 code) { set_half(slot(n) + kRequest, static_cast<u16>(code)); }
  s16 heading() const { return shalf(cam::kAngle + 2); }
  s16 pitch() const { return shalf(cam::kAngle); }
  void set_pitch(s16 p) { set_half(cam::kAngle, static_cast<u16>(p)); }
  s32 distance() const { return sword(cam::kDistance); }
  void target(s32 x, s32 y, s32 z) { set_vec(cam::kFollowTarget, {x, y, z}); }

  // A follow camera started at `heading` on the target, then told its phase and goal.
  void follow(s16 heading, s16 phase, s32 goal) {
    set_half(cam::kFollowHeading, static_cast<u16>(heading));
    call(kFollowStart, kFollowSlot);
    set_phase(kFollowSlot, phase);
    set_work(kFollowSlot, kWork80, goal);
  }
  void follow_frame() { call(kFollowUpdate, kFollowSlot); }

  // An orbit camera started on the ground (choice 3), then put in `phase`.
  void orbit(s16 phase) {
    set(cam::kMovementMode, 1);
    call(kOrbitStart, kOrbitSlot);
    set_phase(kOrbitSlot, phase);
  }
  void orbit_frame() { call(kOrbitUpdate, kOrbitSlot); }

  s32 pick(s32 current, u32 margins = cam::kGroundMargins) {
    return scall(kPickPitch, u(current), cam::kGroundPitches, margins);
  }

  kit::Terrain terrain = std::move(*kit::Terrain::make(1, 1));
};

TEST_F(WorldmapCamera, FreeAndShoulderTurnsTakeTheShortWayOnlyBeyondThreeQuarters) {
  // From heading 0, one frame's heading: a positive step turns up, a negative one wraps down.
  struct Case {
    s16 phase;
    s32 goal;
    s16 heading;
  };
  for (const Case c :
       {Case{0, 2049, 256}, Case{0, 3072, 384}, Case{0, 3073, 3968}, Case{1, 2500, 312},
        Case{1, 3100, 3971}, Case{2, 2048, 48}, Case{2, 2049, 4048}, Case{16, 2048, 12},
        Case{16, 2049, 4084}, Case{16, 3072, 4084}}) {
    follow(0, c.phase, c.goal);
    set_work(kFollowSlot, kWork84, 0);     // a shoulder turn that does not move its goal
    set_work(kFollowSlot, kWork92, 4095);  // and does not end
    follow_frame();
    EXPECT_EQ(heading(), c.heading) << c.phase << " " << c.goal;
  }
}

TEST_F(WorldmapCamera, AShoulderTurnIsAnEighthInEightFramesAndL1Wins) {
  struct Case {
    u16 held;
    s32 end;
  };
  for (const Case c : {Case{kR1, 1000 + 512}, Case{kL1, 1000 - 512}, Case{kL1 | kR1, 1000 - 512}}) {
    follow(1000, 0, 1000);
    set_half(cam::kPadHeld, c.held);
    follow_frame();
    EXPECT_EQ(phase(kFollowSlot), 1) << c.held;
    EXPECT_EQ(work(kFollowSlot, kWork84), c.end > 1000 ? 64 : -64) << c.held;
    set_half(cam::kPadHeld, 0);
    for (int f = 0; f < 8; ++f) follow_frame();
    EXPECT_EQ(phase(kFollowSlot), 0) << c.held;
    EXPECT_EQ(work(kFollowSlot, kWork80), c.end) << c.held;
  }
}

TEST_F(WorldmapCamera, TheFocusYMovesByTheArithmeticEighth) {
  struct Case {
    s32 target_y;  // the focus sits at y 0
    s32 focus_y;
  };
  for (const Case c :
       {Case{1, 0}, Case{7, 0}, Case{8, 1}, Case{-1, -1}, Case{-7, -1}, Case{-9, -2}}) {
    target(0x100000, 0, 0x100000);
    follow(0, 3, 0);
    set_phase(kFollowSlot, 0);
    target(0x100000, c.target_y, 0x100000);
    follow_frame();
    EXPECT_EQ(sword(slot(kFollowSlot) + kPosition + 4), c.focus_y) << c.target_y;
    EXPECT_EQ(sword(cam::kCamera + 4), c.focus_y) << c.target_y;
  }
}

// Locked (in flight), the focus keeps x and z on the target and eases its height by a
// sixteenth, the arithmetic way.
TEST_F(WorldmapCamera, TheLockedFocusEasesItsHeightBySixteenths) {
  struct Case {
    s32 target_y;  // the focus sits at y 0
    s32 focus_y;
  };
  for (const Case c : {Case{15, 0}, Case{16, 1}, Case{160, 10}, Case{-1, -1}, Case{-17, -2},
                       Case{-0x10000, -0x1000}}) {
    target(0x100000, 0, 0x100000);
    follow(0, 3, 0);
    const Vec origin_before = vec(L::kTerrainOrigin);
    target(0x100000 + 0x4000, c.target_y, 0x100000 - 0x2000);
    follow_frame();
    EXPECT_EQ(sword(slot(kFollowSlot) + kPosition + 4), c.focus_y) << c.target_y;
    EXPECT_EQ(vec(cam::kCamera), (Vec{0x100000 + 0x4000, c.focus_y, 0x100000 - 0x2000}))
        << c.target_y;
    EXPECT_EQ(vec(L::kTerrainOrigin),
              (Vec{origin_before[0] + 0x4000, origin_before[1], origin_before[2] - 0x2000}))
        << "the whole step";
  }
}

// Free, the focus snaps onto the target once an eighth of the way is 63 or less in both x and
// z, and takes an eighth while either is 64.
TEST_F(WorldmapCamera, TheFreeFocusSnapsWithinAnEighthOf63) {
  struct Case {
    s32 dx, dz;
    bool snapped;
  };
  for (const Case c : {Case{63 * 8 + 7, 0, true}, Case{64 * 8, 0, false}, Case{0, -63 * 8, true},
                       Case{0, -64 * 8 - 1, false}, Case{63 * 8, 64 * 8, false}}) {
    target(0x100000, 0, 0x100000);
    follow(0, 0, 0);
    target(0x100000 + c.dx, 0, 0x100000 + c.dz);
    follow_frame();
    const Vec want = c.snapped ? Vec{0x100000 + c.dx, 0, 0x100000 + c.dz}
                               : Vec{0x100000 + (c.dx >> 3), 0, 0x100000 + (c.dz >> 3)};
    EXPECT_EQ(vec(cam::kCamera), want) << c.dx << " " << c.dz;
    EXPECT_EQ(work(kFollowSlot, kWork96), c.snapped ? 0 : 1) << c.dx << " " << c.dz;
  }
}

TEST_F(WorldmapCamera, TheFocusFollowsInEighthsAndMovesTheOriginAlike) {
  follow(0, 0, 0);
  const Vec origin_before = vec(L::kTerrainOrigin);
  target(0x100000 + 0x8000, 0, 0x100000 - 0x800);
  follow_frame();
  EXPECT_EQ(work(kFollowSlot, kWork96), 1);
  EXPECT_EQ(vec(cam::kCamera), (Vec{0x101000, 0, 0x100000 - 0x100}));
  EXPECT_EQ(vec(L::kTerrainOrigin),
            (Vec{origin_before[0] + 0x1000, origin_before[1], origin_before[2] - 0x100}));
}

TEST_F(WorldmapCamera, ATakeOffTurnEndsOnlyWithTheHeadingReachedAndTheFocusStill) {
  set_half(slot(kVehicleSlot) + kState, 1);
  set(slot(kVehicleSlot) + kUpdate, kTrivialUpdate);
  follow(100, 2, 100);
  target(0x100000 + 0x100, 0, 0x100000);  // one step away: snapped this frame
  set_work(kFollowSlot, kWork96, 1);
  follow_frame();
  EXPECT_EQ(phase(kFollowSlot), 2);
  EXPECT_EQ(work(kFollowSlot, kWork96), 0);
  EXPECT_EQ(request(kVehicleSlot), 0);
  follow_frame();
  EXPECT_EQ(phase(kFollowSlot), 3);
  EXPECT_EQ(request(kVehicleSlot), 11);
  // Phase 16 arrives without a request.
  post(kVehicleSlot, 0);
  follow(100, 16, 101);
  for (int f = 0; f < 40 && phase(kFollowSlot) == 16; ++f) follow_frame();
  EXPECT_EQ(phase(kFollowSlot), 3);
  EXPECT_EQ(heading(), 101);
  EXPECT_EQ(request(kVehicleSlot), 0);
}

TEST_F(WorldmapCamera, TheFollowCameraTakesItsRequestsAndLeavesOthers) {
  struct Case {
    s16 code;
    s16 phase;
    s32 goal;
    s16 left;  // the request word after the frame
  };
  for (const Case c : {Case{9, 2, 777, 0}, Case{10, 0, 300, 0}, Case{15, 16, 2048, 0},
                       Case{16, 16, 2560, 0}, Case{17, 16, 3072, 0}, Case{14, 3, 5, 14}}) {
    follow(300, 3, 5);
    set_half(cam::kFollowHeading, 777);
    post(kFollowSlot, c.code);
    follow_frame();
    EXPECT_EQ(request(kFollowSlot), c.left) << c.code;
    EXPECT_EQ(phase(kFollowSlot), c.phase) << c.code;
    EXPECT_EQ(work(kFollowSlot, kWork80), c.goal) << c.code;
  }
}

TEST_F(WorldmapCamera, AShrinkingDistancePassesItsGoalAndEasesBackSnappingWithin0x200) {
  orbit(1);  // choice 3, and no candidate clears the flat area
  set_work(kOrbitSlot, kWork84, 0x300000);
  set_work(kOrbitSlot, kWork88, pitch());
  set(cam::kDistance, 0x301000);
  orbit_frame();
  EXPECT_EQ(distance(), 0x2FF000);
  std::vector<s32> seen;
  for (int f = 0; f < 40 && phase(kOrbitSlot) == 1; ++f) {
    orbit_frame();
    seen.push_back(distance());
  }
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], 0x2FF000 + 0x200);
  EXPECT_EQ(seen.back(), 0x300000);
  EXPECT_EQ(phase(kOrbitSlot), 0);
  const s32 last_gap = 0x300000 - seen[seen.size() - 2];
  EXPECT_GT(last_gap, 0);
  EXPECT_LT(last_gap, 0x200);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(WorldmapCamera, AGrowingDistanceStepsByAnEighthOfAtMost0x40000) {
  constexpr s32 kGoal = 0x300000;
  struct Case {
    s32 gap;
    s32 step;
  };
  for (const Case c :
       {Case{0x1FF, 0x1FF}, Case{0x200, 0x40}, Case{0x3FFF8, 0x7FFF}, Case{0x40000, 0x8000},
        Case{0x40008, 0x8000}, Case{0x80000, 0x8000}, Case{0x180000, 0x8000}}) {
    orbit(1);  // choice 3, and no candidate clears the flat area
    set_work(kOrbitSlot, kWork84, kGoal);
    set_work(kOrbitSlot, kWork88, pitch());
    set(cam::kDistance, u(kGoal - c.gap));
    orbit_frame();
    EXPECT_EQ(distance(), kGoal - c.gap + c.step) << c.gap;
  }
}

// The easing chooses the pitch again on its fifth frame: the choice falls from 3 to 0 when the
// candidates clear, and the count starts over.
TEST_F(WorldmapCamera, TheEasingChoosesAgainOnceItsCountReachesFive) {
  for (u32 k = 0; k < 3; ++k)
    set_half(cam::kGroundMargins + 2 * k, static_cast<u16>(-150 - 20 * static_cast<s32>(k)));
  for (const s16 count : {s16{3}, s16{4}, s16{5}, s16{6}}) {
    orbit(1);
    set_half(slot(kOrbitSlot) + kCounter, static_cast<u16>(count));
    orbit_frame();
    const bool chosen = count >= 5;
    EXPECT_EQ(work(kOrbitSlot, kWork80), chosen ? 0 : 3) << count;
    if (chosen) {
      EXPECT_EQ(work(kOrbitSlot, kWork84), 0x300000) << "choice 0's distance";
    }
    EXPECT_EQ(shalf(slot(kOrbitSlot) + kCounter), chosen ? 1 : count + 1) << count;
  }
}

TEST_F(WorldmapCamera, ARisingPitchStepsByItsFixedAmountAndAFallingOneByAThirtySecond) {
  struct Case {
    s32 choice;
    s32 margin0;  // -1000: choice 0 clears, so it stays
    s32 step;
  };
  for (const Case c : {Case{3, 0, 1945}, Case{0, -1000, 3890}}) {
    orbit(1);
    set_half(cam::kGroundMargins, static_cast<u16>(c.margin0));
    set_work(kOrbitSlot, kWork80, c.choice);
    set_work(kOrbitSlot, kWork84, distance());
    set_work(kOrbitSlot, kWork88, -300);
    set_pitch(-400);
    set_work(kOrbitSlot, kWork96, -400 * 4096);
    for (int f = 1; f <= 10; ++f) orbit_frame();
    EXPECT_EQ(work(kOrbitSlot, kWork96), -400 * 4096 + 10 * c.step) << c.choice;
    EXPECT_EQ(pitch(), (-400 * 4096 + 10 * c.step) >> 12) << c.choice;
  }
  set_half(cam::kGroundMargins, 0);
  orbit(1);
  set_work(kOrbitSlot, kWork84, distance());
  set_work(kOrbitSlot, kWork88, -500);
  set_pitch(-400);
  set_work(kOrbitSlot, kWork96, -400 * 4096);
  orbit_frame();
  EXPECT_EQ(work(kOrbitSlot, kWork96), -400 * 4096 - 100 * 128);
}

TEST_F(WorldmapCamera, NoCandidateClearingIsChoice3AndTheCurrentStaysWithin64) {
  struct Case {
    s16 margin;         // every candidate's: K = 80 on the flat area, so -81 and below clear
                        // (-80 leaves a clearance equal to the ground: not clear)
    s16 ground_margin;  // the current choice's, ground table
    s32 current;
    s32 choice;
  };
  for (const Case c : {Case{0, 0, 3, 3}, Case{-81, 0, 0, 0}, Case{-80, 0, 3, 3},
                       Case{-100, -20, 3, 3}, Case{-100, -15, 3, 0}, Case{-100, -144, 2, 2},
                       Case{-100, -145, 2, 0}, Case{-100, -20, 0, 0}}) {
    for (u32 k = 0; k < 4; ++k) {
      set_half(cam::kFlightMargins + 2 * k, static_cast<u16>(c.margin));
      set_half(cam::kGroundMargins + 2 * k, static_cast<u16>(c.ground_margin));
    }
    EXPECT_EQ(pick(c.current, cam::kFlightMargins), c.choice)
        << c.margin << " " << c.ground_margin << " " << c.current;
  }
}

TEST_F(WorldmapCamera, ThePitchChoiceReadsTheLowestCellAroundTheEye) {
  // Margins -150, -170, -190: the flat area clears the first; an area 10 high (80 units) the
  // second only.
  for (u32 k = 0; k < 3; ++k)
    set_half(cam::kGroundMargins + 2 * k, static_cast<u16>(-150 - 20 * static_cast<s32>(k)));
  EXPECT_EQ(pick(3), 0);
  for (s32 z = 0; z < static_cast<s32>(terrain.cells_z()); ++z)
    for (s32 x = 0; x < static_cast<s32>(terrain.cells_x()); ++x) terrain.set_height(x, z, -10);
  place(terrain);
  EXPECT_EQ(pick(3), 1);
}

TEST_F(WorldmapCamera, TakeOffAndLandingSwapTablesAndLiftChoice0) {
  struct Case {
    s16 code;
    s32 before;
    s32 after;
    u32 pitches;
    u32 margins;
  };
  for (const Case c : {Case{9, 0, 1, cam::kFlightPitches, cam::kFlightMargins},
                       Case{9, 2, 2, cam::kFlightPitches, cam::kFlightMargins},
                       Case{10, 0, 1, cam::kGroundPitches, cam::kGroundMargins}}) {
    orbit(2);
    set_work(kOrbitSlot, kWork80, c.before);
    post(kOrbitSlot, c.code);
    orbit_frame();
    EXPECT_EQ(request(kOrbitSlot), 0);
    EXPECT_EQ(work(kOrbitSlot, kWork80), c.after) << c.code;
    EXPECT_EQ(word(slot(kOrbitSlot) + kWork100), c.pitches) << c.code;
    EXPECT_EQ(word(slot(kOrbitSlot) + kWork104), c.margins) << c.code;
  }
  // 14 settles and hands the matrix back to the angles; 17 rises.
  orbit(3);
  set(cam::kViewKind, 1);
  post(kOrbitSlot, 14);
  orbit_frame();
  EXPECT_EQ(phase(kOrbitSlot), 0);
  EXPECT_EQ(word(cam::kViewKind), 0u);
  post(kOrbitSlot, 17);
  set_pitch(-300);
  orbit_frame();
  EXPECT_EQ(phase(kOrbitSlot), 3);
  EXPECT_EQ(distance(), 0x400000);
  EXPECT_EQ(pitch(), -298);
  EXPECT_EQ(work(kOrbitSlot, kWork88), -256);
}

TEST_F(WorldmapCamera, TheOrbitPutsTheEyeBehindTheTargetAtItsDistance) {
  set_vec(cam::kCamera, {0, -0x64000, 0});  // target y -100 units
  set(record(0), 0);                        // pitch 0, heading 0
  set(record(0) + 4, 0);
  call(kPlaceOrbit, 0x200000, record(0));           // 512 units
  EXPECT_EQ(shalf(cam::kViewSetup + 8 + 2), -100);  // at
  EXPECT_EQ(shalf(cam::kViewSetup + 0), 0);
  EXPECT_EQ(shalf(cam::kViewSetup + 2), -100);
  EXPECT_EQ(shalf(cam::kViewSetup + 4), -512);
  EXPECT_EQ(vec(cam::kViewSetup + 16), (Vec{0, -4096, 0}));
  // A quarter turn of heading swings the eye to -x; a roll tilts only the up vector.
  set_half(record(0) + 2, 1024);
  set_half(record(0) + 4, 1024);
  call(kPlaceOrbit, 0x200000, record(0));
  EXPECT_EQ(shalf(cam::kViewSetup + 0), -512);
  EXPECT_EQ(shalf(cam::kViewSetup + 2), -100);
  EXPECT_EQ(shalf(cam::kViewSetup + 4), 0);
  const Vec up = vec(cam::kViewSetup + 16);
  EXPECT_EQ(up[1], 0);
}

// The up vector takes the heading and the roll, never the pitch: at any pitch it is the one of
// pitch 0.
TEST_F(WorldmapCamera, TheOrbitsUpVectorIgnoresThePitch) {
  set_vec(cam::kCamera, {0, -0x64000, 0});
  struct Case {
    s16 heading, roll;
  };
  for (const Case c : {Case{0, 0}, Case{700, 128}, Case{3000, -200}}) {
    set_half(record(0) + 2, static_cast<u16>(c.heading));
    set_half(record(0) + 4, static_cast<u16>(c.roll));
    set_half(record(0), 0);
    call(kPlaceOrbit, 0x200000, record(0));
    const Vec level = vec(cam::kViewSetup + 16);
    for (const s16 pitch : {-608, -300, 200}) {
      set_half(record(0), static_cast<u16>(pitch));
      call(kPlaceOrbit, 0x200000, record(0));
      EXPECT_EQ(vec(cam::kViewSetup + 16), level) << pitch << " " << c.heading << " " << c.roll;
    }
  }
}

// The matrix's nine elements, then its translation.
struct ViewMatrix {
  std::array<s32, 9> m;
  std::array<s32, 3> t;
};

TEST_F(WorldmapCamera, TheLookAtMatrixOfAnOrbitMatchesTheMatrixFromItsAngles) {
  constexpr u32 kMatrix = game_globals::worldmap_camera_matrix;
  const auto read = [&] {
    ViewMatrix v{};
    for (u32 k = 0; k < 9; ++k) v.m[k] = shalf(kMatrix + 2 * k);
    for (u32 k = 0; k < 3; ++k) v.t[k] = sword(kMatrix + 20 + 4 * k);
    return v;
  };
  struct Case {
    s16 pitch, heading, roll;
  };
  set_vec(cam::kCamera, {0x100000, -0x64000, 0x100000});
  for (const Case c : {Case{0, 0, 0}, Case{-608, 0, 0}, Case{-300, 1024, 0}, Case{-450, 3000, 0},
                       Case{200, 2500, 0}, Case{0, 700, 128}, Case{0, 3900, -200}}) {
    set_half(cam::kAngle, static_cast<u16>(c.pitch));
    set_half(cam::kAngle + 2, static_cast<u16>(c.heading));
    set_half(cam::kAngle + 4, static_cast<u16>(c.roll));
    call(kPlaceOrbit, 0x200000, cam::kAngle);
    call(kBuildLookAt);
    const ViewMatrix look = read();
    call(kBuildFromAngles);
    const ViewMatrix angles = read();
    for (u32 k = 0; k < 9; ++k)
      EXPECT_NEAR(look.m[k], angles.m[k], 24) << c.pitch << " " << c.heading << " " << k;
    for (u32 k = 0; k < 3; ++k)
      EXPECT_NEAR(look.t[k], angles.t[k], 6) << c.pitch << " " << c.heading << " " << k;
    // Either way the target lies straight ahead at the orbit's distance.
    EXPECT_NEAR(angles.t[2] + angles.m[7] * -100 / 4096, 512, 6) << c.pitch << " " << c.heading;
  }
  // No angles: the identity and the negated eye.
  set(cam::kAngle, 0);
  set_half(cam::kAngle + 4, 0);
  set_half(cam::kViewSetup, 10), set_half(cam::kViewSetup + 2, 20),
      set_half(cam::kViewSetup + 4, 30);
  call(kBuildFromAngles);
  const ViewMatrix id = read();
  EXPECT_EQ(id.m, (std::array<s32, 9>{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}));
  EXPECT_EQ(id.t, (std::array<s32, 3>{-10, -20, -30}));
}

TEST_F(WorldmapCamera, SceneEasingStepsAnEighthAndSnapsWithin64) {
  const u32 actor = slot(20);
  struct Case {
    s32 from, goal, after;
  };
  // Angles: an eighth of the difference, the goal once that is under 64; no short way round.
  for (const Case c : {Case{0, 0x100000, 0x20000}, Case{0, 511, 511}, Case{0, 512, 64},
                       Case{4000 << 12, 100 << 12, (4000 << 12) - (3900 << 9)},
                       Case{-4096, -4096 - 505, -4096 - 64}}) {
    for (u32 k = 0; k < 3; ++k) {
      set_work(20, 56 + 4 * k, c.from);
      set_work(20, kWork80 + 4 * k, c.goal);
    }
    call(kEaseAngle, actor);
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(work(20, 56 + 4 * k), c.after) << c.from << " " << c.goal;
    EXPECT_EQ(heading(), static_cast<s16>(c.after >> 12));
    set(cam::kDistance, u(c.from));
    set_work(20, kWork92, c.goal);
    call(kEaseDistance, actor);
    EXPECT_EQ(distance(), c.after) << c.from << " " << c.goal;
  }
  // Position: x and z move the origin alike, an eighth while it is 512 or more, else all of it.
  target(0x100000 + 0x1000, 0x100, 0x100000 + 0x800);
  set_vec(actor + kPosition, {0x100000, 0, 0x100000});
  const Vec before = vec(L::kTerrainOrigin);
  call(kEasePosition, actor);
  EXPECT_EQ(vec(actor + kPosition), (Vec{0x100200, 0x100, 0x100800}));
  EXPECT_EQ(vec(cam::kCamera), (Vec{0x100200, 0x100, 0x100800}));
  EXPECT_EQ(vec(L::kTerrainOrigin), (Vec{before[0] + 0x200, before[1], before[2] + 0x800}));
  // Height: an eighth while it is 512 or more, else all of it; the origin keeps its height.
  for (const auto& [dy, y] :
       {std::pair{0x10000, 0x2000}, std::pair{-0x1000, -0x200}, std::pair{0xFF8, 0xFF8}}) {
    target(0x100000, dy, 0x100000);
    set_vec(actor + kPosition, {0x100000, 0, 0x100000});
    call(kEasePosition, actor);
    EXPECT_EQ(vec(actor + kPosition), (Vec{0x100000, y, 0x100000})) << dy;
  }
}

struct CentreCase {
  s32 mode;
  s32 before;
  s32 after_start;
  s16 phase;
};

class WorldmapViewCentre : public WorldmapCamera {
 protected:
  s32 centre() const { return sword(cam::kViewCenterY); }
  u32 start(s32 mode, s32 before) {
    set(cam::kMovementMode, u(mode));
    set(cam::kViewCenterY, u(before));
    set_phase(kCentreSlot, 0);
    return call(kViewCenterStart, kCentreSlot);
  }
  u32 frame() { return call(kViewCenterUpdate, kCentreSlot); }
};

TEST_F(WorldmapViewCentre, TheStartPicksTheLineOfTheMovementMode) {
  for (const CentreCase c :
       {CentreCase{1, 120, 140, 0}, CentreCase{5, 120, 140, 0}, CentreCase{6, 140, 120, 1},
        CentreCase{7, 140, 120, 1}, CentreCase{0, 120, 120, 0}, CentreCase{8, 120, 120, 0},
        CentreCase{-1, 130, 130, 0}}) {
    EXPECT_EQ(start(c.mode, c.before), 1u);
    EXPECT_EQ(centre(), c.after_start) << c.mode;
    EXPECT_EQ(phase(kCentreSlot), c.phase) << c.mode;
    EXPECT_EQ(work(kCentreSlot, kWork80), c.after_start << 12) << c.mode;
  }
  // Mode 7's slide is one frame long.
  start(7, 140);
  EXPECT_EQ(frame(), 1u);
  EXPECT_EQ(centre(), 120);
  EXPECT_EQ(phase(kCentreSlot), 0);
  EXPECT_EQ(frame(), 3u);
}

TEST_F(WorldmapViewCentre, SlidesMoveALineAFrameAndTurnAroundMidway) {
  struct Case {
    s32 from;
    s16 code;
    std::vector<s32> lines;  // written frame by frame until the slide ends
  };
  std::vector<s32> up, down;
  for (s32 y = 139; y >= 120; --y) up.push_back(y);
  up.push_back(120);  // the 21st frame computes 119 and ends on 120
  for (s32 y = 121; y <= 140; ++y) down.push_back(y);
  for (const Case& c :
       {Case{140, 9, up}, Case{120, 10, down}, Case{140, 10, {140}}, Case{130, 9, {}}}) {
    start(1, 140);
    set(cam::kViewCenterY, u(c.from));
    set_work(kCentreSlot, kWork80, c.from << 12);
    EXPECT_EQ(frame(), 3u);
    post(kCentreSlot, c.code);
    std::vector<s32> seen;
    for (int f = 0; f < 30; ++f) {
      const u32 r = frame();
      if (r == 3) break;
      seen.push_back(centre());
    }
    if (c.from == 130) {
      EXPECT_EQ(seen.front(), 129);
      EXPECT_EQ(seen.size(), 11u);
    } else {
      EXPECT_EQ(seen, c.lines) << c.from << " " << c.code;
    }
    EXPECT_EQ(request(kCentreSlot), 0);
  }
  // Another request stays in the word.
  post(kCentreSlot, 12);
  EXPECT_EQ(frame(), 3u);
  EXPECT_EQ(request(kCentreSlot), 12);
}

}  // namespace
}  // namespace worldmap_camera_test
}  // namespace worldmap_queries_test

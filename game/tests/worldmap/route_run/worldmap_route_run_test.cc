// The flying vehicle's own sequences in the world map run: the saved game enters world-map
// modes 2 to 5 on the kit's flight area, the vehicle waiting at its saved place; modes 3 and 4
// fly their waypoint tables and mode 5 its glide into the sea, each fading out and leaving for
// its field map, and mode 2's arrival under water surfaces into the cruise on layer 3.
#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <vector>

#include "mode/global_addresses.h"
#include "qel_testkit/worldmap/flight_routes.h"
#include "qel_testkit/worldmap/flying_vehicle.h"
#include "tests/worldmap/run/worldmap_run.h"
#include "worldmap/global_addresses.h"
#include "worldmap_route_picture.h"

namespace worldmap_route_run_test {
namespace {

using namespace worldmap_run;
using s16 = std::int16_t;
using Routes = wk::RouteTables;

constexpr u32 kFlyingSlot = 7, kFollowCamera = 9;
constexpr s16 kSlowTurn = 16;  // the follow camera's phase on a route's slow-turn request
constexpr u32 kPhase = 32, kCounter = 34, kPositionX = 40, kPositionY = 44, kPositionZ = 48;
constexpr u32 kTargetX = 80, kTargetZ = 84, kRouteIndex = 124, kGoalY = 104;
constexpr u32 kCameraAngle = game_globals::worldmap_camera_angle;
constexpr u32 kFadeRate = game_globals::worldmap_screen_fade_rate,
              kFadeStep = game_globals::worldmap_screen_fade_step;
constexpr u32 kEmitters = game_globals::worldmap_effect_emitters, kEmitterBytes = 84,
              kEmitterFlags = 79;
constexpr u32 kObjects = game_globals::worldmap_objects, kObjectBytes = 84;
constexpr u32 kMovementMode = game_globals::worldmap_movement_mode;
constexpr u32 kGameDataMap = game_globals::game_data + 8986,
              kGameDataEntry = game_globals::game_data + 8988;
constexpr u32 kField = 1;
constexpr std::uint16_t kSpecialVehicle = 0x4000;
constexpr std::uint16_t kSurfaceKind = 1, kFlyingKind = 3;
constexpr int kLoopFrameLimit = 3000;

// A run entering world-map mode `mode` with the vehicle of `kind` saved at (x, y, z).
RunOptions route_options(std::uint16_t mode, std::uint16_t kind, wk::RoutePoint at, s32 y) {
  RunOptions o;
  o.world = wk::flight_world();
  o.objects = wk::flying_vehicle_area(at.x, static_cast<s16>(y), at.z, 0);
  for (const auto& e : wk::route_emitters()) o.objects->emitters.push_back(e);
  o.spawns = {{kFlyingSlot, wk::kFlyingVehicleSpawn}, {8, wk::kRotorsSpawn}};
  o.flying_place = {at.x, y, at.z};
  o.return_flags = kSpecialVehicle | kind;
  o.mode = mode;
  o.overlay_runs = wk::route_tables().runs();
  for (auto& row : wk::flight_mode_rows(0)) o.overlay_runs.push_back(std::move(row));
  return o;
}

// Slot 7 after one loop frame.
struct Seen {
  s16 phase, counter;
  s32 x, y, z;  // 20.12
  s32 target_x, target_z, route_index, goal_y;
  s16 camera_phase;  // the follow camera's
};

class RouteRun {
 public:
  explicit RouteRun(WorldmapRun& run) : run_(run) {}
  u32 slot_word(u32 offset) {
    return run_.word(run_.word(kActorSlots) + kActorBytes * kFlyingSlot + offset);
  }
  Seen seen() {
    const u32 p = slot_word(kPhase);
    return {
        static_cast<s16>(p),
        static_cast<s16>(p >> 16),
        static_cast<s32>(slot_word(kPositionX)),
        static_cast<s32>(slot_word(kPositionY)),
        static_cast<s32>(slot_word(kPositionZ)),
        static_cast<s32>(slot_word(kTargetX)),
        static_cast<s32>(slot_word(kTargetZ)),
        static_cast<s32>(slot_word(kRouteIndex)),
        static_cast<s32>(slot_word(kGoalY)),
        static_cast<s16>(run_.word(run_.word(kActorSlots) + kActorBytes * kFollowCamera + kPhase))};
  }
  bool running() {
    return run_.runtime().services().mode == kWorldmap && run_.word(kLoopRunning) != 0;
  }
  // Whether group g's first emitter record runs.
  bool group_running(u32 g) {
    const u32 record = run_.word(kEmitters) + kEmitterBytes * 8 * g;
    return (run_.runtime().memory().read_u8(record + kEmitterFlags).value_or(0) & 0x80) != 0;
  }
  bool object_hidden(u32 n) {
    return run_.runtime().memory().read_u16(run_.word(kObjects) + kObjectBytes * n).value_or(0) !=
           0;
  }
  s16 camera_heading() {
    return static_cast<s16>(run_.runtime().memory().read_u16(kCameraAngle + 2).value_or(0));
  }
  std::uint16_t game_u16(u32 address) {
    return run_.runtime().memory().read_u16(address).value_or(0xFFFF);
  }

  // Loop frames while the loop runs, each seen after it with `each`; then host frames until the
  // mode switch has left the world map. The camera heading of the last loop frame is kept.
  template <class Each>
  std::expected<void, std::string> to_the_end(Each each) {
    for (int n = 0; running(); ++n) {
      if (n == kLoopFrameLimit) return std::unexpected("the loop never ended");
      last_heading_ = camera_heading();
      if (auto ran = run_.loop_frame(); !ran) {
        if (!running()) break;
        return ran;
      }
      if (running()) each(seen());
    }
    for (int n = 0; run_.runtime().services().mode == kWorldmap; ++n) {
      if (n == kFrameLimit) return std::unexpected("the world map was never left");
      if (auto ran = run_.frame(); !ran) break;  // no field mode on this disc: the switch stops
    }
    return {};
  }
  s16 last_heading() const { return last_heading_; }

 private:
  WorldmapRun& run_;
  s16 last_heading_ = 0;
};

s32 whole(s32 v) { return v >> 12; }

// The waypoints a route loaded, in order, from the targets its frames show.
std::vector<wk::RoutePoint> targets_of(const std::vector<Seen>& frames) {
  std::vector<wk::RoutePoint> out;
  for (const Seen& s : frames) {
    const wk::RoutePoint p{static_cast<s16>(s.target_x), static_cast<s16>(s.target_z)};
    if (out.empty() || out.back().x != p.x || out.back().z != p.z) out.push_back(p);
  }
  return out;
}

void expect_points(const std::vector<wk::RoutePoint>& got, std::span<const wk::RoutePoint> want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(got[k].x, want[k].x) << "waypoint " << k;
    EXPECT_EQ(got[k].z, want[k].z) << "waypoint " << k;
  }
}

bool moved(const Seen& a, const Seen& b) { return a.x != b.x || a.z != b.z; }

// The follow camera takes its slow turn in the frame that loads waypoint 1, and not before.
void expect_slow_turn_at_waypoint_one(const std::vector<Seen>& frames) {
  std::size_t loaded = 0, turned = 0;
  while (loaded < frames.size() && frames[loaded].route_index < 2) ++loaded;
  while (turned < frames.size() && frames[turned].camera_phase != kSlowTurn) ++turned;
  EXPECT_LT(loaded, frames.size());
  EXPECT_EQ(turned, loaded);
}

// The exit's game data: the map and entry of the sequence, entry[0] the camera's heading as the
// vehicle left: the last frame's before the cameras, which run after the vehicle, turned it.
void expect_exit(RouteRun& r, WorldmapRun& run, std::uint16_t map, std::uint16_t entry) {
  EXPECT_EQ(run.runtime().services().mode, kField);
  EXPECT_EQ(r.game_u16(kGameDataMap), map);
  EXPECT_EQ(r.game_u16(kGameDataEntry + 4), entry);
  EXPECT_EQ(static_cast<s16>(r.game_u16(kGameDataEntry)), r.last_heading());
}

// Mode 3: waypoints 0 to 3 loaded in order; loading waypoint 3 starts the fade at once, so the
// vehicle takes that frame's step and stands still through the 65 frames of the fade, the fade
// actor's rate and step set; then the map is left for field map 80, entry 1.
TEST(WorldmapRouteRun, ModeThreeFliesItsWaypointsAndLeavesForMapEighty) {
  WorldmapRun run;
  auto started = run.start(route_options(3, kFlyingKind, Routes::kMode3Start, -480));
  ASSERT_TRUE(started) << started.error();
  RouteRun r(run);
  EXPECT_EQ(run.word(kMovementMode), 7u);
  std::vector<Seen> frames;
  auto ended = r.to_the_end([&](const Seen& s) { frames.push_back(s); });
  ASSERT_TRUE(ended) << ended.error();
  ASSERT_FALSE(frames.empty());
  const Routes t = wk::route_tables();
  expect_points(targets_of(frames), std::span(t.mode3).first(Routes::kMode3Used));
  expect_slow_turn_at_waypoint_one(frames);
  std::size_t fade = 0;
  while (fade < frames.size() && frames[fade].phase != 42) ++fade;
  ASSERT_LT(fade, frames.size()) << "no fade";
  EXPECT_EQ(frames[fade].route_index, 4);
  EXPECT_EQ(frames.size() - fade, 65u) << "the 65th frame after the fade starts leaves";
  for (std::size_t k = fade + 1; k < frames.size(); ++k) {
    EXPECT_FALSE(moved(frames[k - 1], frames[k])) << "moved in fade frame " << k - fade;
    EXPECT_EQ(frames[k].phase, 42);
  }
  // Before the fade the vehicle travelled every frame but the three in which it reached a
  // waypoint (the next loaded in the frame after).
  std::vector<s32> stood;
  for (std::size_t k = 1; k < fade; ++k) {
    if (!moved(frames[k - 1], frames[k])) stood.push_back(frames[k].route_index);
  }
  EXPECT_EQ(stood, (std::vector<s32>{1, 2, 3}));
  EXPECT_EQ(run.word(kFadeRate), 2u);
  EXPECT_EQ(run.word(kFadeStep), 4u);
  expect_exit(r, run, 80, 1);
}

// Mode 4: waypoints 0 to 6 loaded in order on the water; the vehicle goes on toward waypoint 6
// through the fade, which its last leg outlasts, and the map is left for field map 288, entry 6.
TEST(WorldmapRouteRun, ModeFourTravelsOnThroughTheFadeAndLeavesForMap288) {
  WorldmapRun run;
  auto started = run.start(route_options(4, kSurfaceKind, Routes::kMode4Start, 0));
  ASSERT_TRUE(started) << started.error();
  RouteRun r(run);
  std::vector<Seen> frames;
  auto ended = r.to_the_end([&](const Seen& s) { frames.push_back(s); });
  ASSERT_TRUE(ended) << ended.error();
  const Routes t = wk::route_tables();
  expect_points(targets_of(frames), std::span(t.mode4).first(Routes::kMode4Used));
  expect_slow_turn_at_waypoint_one(frames);
  std::size_t fade = 0;
  while (fade < frames.size() && frames[fade].phase != 50) ++fade;
  ASSERT_LT(fade, frames.size()) << "no fade";
  EXPECT_EQ(frames.size() - fade, 65u);
  for (std::size_t k = fade + 1; k < frames.size(); ++k) {
    EXPECT_TRUE(moved(frames[k - 1], frames[k])) << "stood in fade frame " << k - fade;
    EXPECT_EQ(frames[k].phase, 50);
    EXPECT_EQ(frames[k].counter, frames[k - 1].counter - 1);
  }
  const Seen& last = frames.back();
  EXPECT_GT(std::abs(whole(last.x) - t.mode4[6].x), 100) << "the last leg outlasts the fade";
  expect_exit(r, run, 288, 6);
}

// Mode 5: the glide at heading 512 (toward +x and -z alike) comes down a unit a frame from 256
// units up at 12 units a frame, then goes on at 8; the splash group runs exactly in the frames
// whose height before the step lay within 16 units of y = 0; the sea spray follows, and the map
// is left for field map 496, entry 0.
TEST(WorldmapRouteRun, ModeFiveSplashesInTheWindowAndLeavesForMap496) {
  WorldmapRun run;
  auto started = run.start(route_options(5, kFlyingKind, {6000, 9000}, -480));
  ASSERT_TRUE(started) << started.error();
  RouteRun r(run);
  std::vector<Seen> frames;
  std::vector<bool> splash, spray;
  auto ended = r.to_the_end([&](const Seen& s) {
    frames.push_back(s);
    splash.push_back(r.group_running(63));
    spray.push_back(r.group_running(43));
  });
  ASSERT_TRUE(ended) << ended.error();
  int splashing = 0, sprayed = 0;
  const s32 unit = frames.size() > 1 ? (frames[1].x - frames[0].x) / 12 : 0;
  EXPECT_NEAR(unit, 2896, 4) << "the sine of 512";
  for (std::size_t k = 1; k < frames.size(); ++k) {
    const Seen& s = frames[k];
    const s32 step = frames[k - 1].phase <= 54 ? 12 : 8;  // the phase the frame ran in
    EXPECT_EQ(s.x - frames[k - 1].x, step * unit) << k;
    EXPECT_EQ(s.z - frames[k - 1].z, -step * unit) << k;
    if (s.phase == 53 || s.phase == 54) {
      EXPECT_EQ(s.y - frames[k - 1].y, 4096) << k;
      const s32 before = s.y - 4096;
      EXPECT_EQ(splash[k], before >= -0x10FFF && before <= 0xFFFF) << "frame " << k << " y " << s.y;
      splashing += splash[k];
    }
    if (s.phase == 55) sprayed += spray[k];
    if (s.phase == 57) {
      EXPECT_FALSE(spray[k]);
    }
  }
  EXPECT_GT(splashing, 30);
  EXPECT_GT(sprayed, 100);
  expect_exit(r, run, 496, 0);
}

// Mode 5's glide meeting the sea: the splash group's particles round the vehicle once it is
// level with y = 0, the picture the reference's and the golden's.
TEST(WorldmapRouteRun, ModeFivesSplashIsThePicture) {
  WorldmapRun run;
  auto started = run.start(route_options(5, kFlyingKind, {6000, 9000}, -480));
  ASSERT_TRUE(started) << started.error();
  RouteRun r(run);
  for (int n = 0; n < kLoopFrameLimit && r.seen().y < 8 << 12; ++n) ASSERT_TRUE(run.loop_frame());
  ASSERT_EQ(r.seen().phase, 54);
  ASSERT_TRUE(r.group_running(63));
  worldmap_route::expect_next_picture(
      run, [&] { ASSERT_TRUE(run.loop_frame()); }, "sea_splash");
}

// Mode 2: the vehicle comes in hidden under water to the arrival point, shows its body and
// rises two units a frame with the splash to 24 units under the terrain, then cruises on layer
// 3 under the pad; steered out of the channel it churns for 40 frames on the open water.
TEST(WorldmapRouteRun, ModeTwoSurfacesAtTheArrivalPointIntoTheCruise) {
  WorldmapRun run;
  auto started = run.start(route_options(2, kSurfaceKind, {18000, 8674}, 0));
  ASSERT_TRUE(started) << started.error();
  RouteRun r(run);
  EXPECT_EQ(run.word(kMovementMode), 4u);
  bool underway_hidden = true, rose_shown = true, splash_in_rise = true;
  std::vector<Seen> frames;
  for (int n = 0; n < kLoopFrameLimit; ++n) {
    ASSERT_TRUE(run.loop_frame());
    const Seen s = r.seen();
    frames.push_back(s);
    if (s.phase == 37) {
      underway_hidden &= r.object_hidden(0);
      EXPECT_EQ(s.y, 0x30000);
    }
    if (s.phase == 38) {
      rose_shown &= !r.object_hidden(0);
      splash_in_rise &= r.group_running(2);
    }
    if (s.phase == 3) break;
  }
  ASSERT_EQ(frames.back().phase, 3);
  EXPECT_TRUE(underway_hidden);
  EXPECT_TRUE(rose_shown);
  EXPECT_TRUE(splash_in_rise);
  const Seen at = frames.back();
  EXPECT_NEAR(whole(at.x), 18743, 4);
  EXPECT_NEAR(whole(at.z), 8674, 4);
  EXPECT_EQ(at.y, at.goal_y);
  EXPECT_FALSE(r.group_running(2));
  std::size_t rise = 0;
  while (frames[rise].phase != 38) ++rise;
  for (std::size_t k = rise + 1; k + 1 < frames.size(); ++k)
    EXPECT_EQ(frames[k].y - frames[k - 1].y, -8192) << k;
  // The cruise under the pad: on layer 3 with the wake, then out on the water.
  run.runtime().services().pads.ports[0].buttons = kPadUp;
  bool cruised = false, woke = false;
  Seen before = at;
  int n = 0;
  for (; n < kLoopFrameLimit; ++n) {
    ASSERT_TRUE(run.loop_frame());
    const Seen s = r.seen();
    if (s.phase == 3) {
      cruised |= moved(before, s);
      woke |= r.group_running(1);
    }
    before = s;
    if (s.phase == 4) break;
  }
  ASSERT_EQ(before.phase, 4) << "never left the channel";
  EXPECT_TRUE(cruised);
  EXPECT_TRUE(woke);
  EXPECT_TRUE(r.group_running(3));
  EXPECT_FALSE(r.group_running(1));
  // The churn lasts while the vehicle moves: 39 more frames, then it stops.
  int churned = 0;
  for (int k = 0; k < 60; ++k) {
    ASSERT_TRUE(run.loop_frame());
    ASSERT_EQ(r.seen().phase, 4);
    churned += r.group_running(3);
  }
  EXPECT_EQ(churned, 39);
}

// Surfaced at a place of kind 2, Circle dives: down two units a frame to 48 units under y = 0
// with every object hidden, then under water to the transfer point, and the visit ends toward
// the place's field map and entry.
TEST(WorldmapRouteRun, CircleAtAPlaceOfKindTwoDivesAndLeavesForThePlace) {
  WorldmapRun run;
  RunOptions options = route_options(2, kSurfaceKind, {18000, 8674}, 0);
  options.paths[2] = wk::dive_places();
  auto started = run.start(options);
  ASSERT_TRUE(started) << started.error();
  RouteRun r(run);
  for (int n = 0; n < kLoopFrameLimit && r.seen().phase != 3; ++n) ASSERT_TRUE(run.loop_frame());
  ASSERT_EQ(r.seen().phase, 3);
  ASSERT_TRUE(run.loop_frame());
  run.runtime().services().pads.ports[0].buttons = kPadCircle;
  ASSERT_TRUE(run.loop_frame());
  run.runtime().services().pads.ports[0].buttons = 0;
  std::vector<Seen> frames;
  bool hidden_under = true;
  auto ended = r.to_the_end([&](const Seen& s) {
    frames.push_back(s);
    if (s.phase == 33) {
      for (const u32 o : {0u, 1u, 2u, 3u}) hidden_under &= r.object_hidden(o);
    }
  });
  ASSERT_TRUE(ended) << ended.error();
  ASSERT_GT(frames.size(), 2u);
  EXPECT_EQ(frames.front().phase, 32);
  std::size_t under = 0;
  while (under < frames.size() && frames[under].phase == 32) ++under;
  ASSERT_LT(under, frames.size());
  for (std::size_t k = 1; k < under; ++k) EXPECT_EQ(frames[k].y - frames[k - 1].y, 8192) << k;
  EXPECT_EQ(frames[under].y, 0x30000);
  EXPECT_TRUE(hidden_under);
  EXPECT_EQ(frames.back().target_x, 19264);
  EXPECT_EQ(frames.back().target_z, 7168);
  EXPECT_NEAR(whole(frames.back().x), 19264, 4);
  EXPECT_NEAR(whole(frames.back().z), 7168, 4);
  EXPECT_EQ(run.runtime().services().mode, kField);
  const wk::PathRegion place = wk::dive_places().front();
  EXPECT_EQ(r.game_u16(kGameDataMap), place.scene);
  EXPECT_EQ(r.game_u16(kGameDataEntry + 4), place.entry);
}

}  // namespace
}  // namespace worldmap_route_run_test

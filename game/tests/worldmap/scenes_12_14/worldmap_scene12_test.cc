// Scene 12's director, camera and drifting objects in the translated module. Expected frames,
// offsets and positions are written from the scene's rules; the eye of every frame of a whole
// run is matched with the host's spline over the world kit's shot paths.
#include <algorithm>
#include <set>

#include "worldmap/global_addresses.h"
#include "worldmap_scenes_12_14_fixture.h"

namespace worldmap_scenes_12_14_test {
namespace worldmap_scene12_test {
namespace {

namespace wk = qel_testkit::worldmap;

// Slots the director and the camera run in; the director's requests go to the camera by this
// number.
constexpr u32 kDirector = 1, kCameraSlot = 2;
// Codes and waits lie in two parallel tables of halfwords, so entry i is at offset 2 * i in both.
constexpr u32 kCueStates = game_globals::worldmap_scene12_cue_states,
              kCueDurations = game_globals::worldmap_scene12_cue_durations;
constexpr u32 kPath1 = game_globals::worldmap_scene12_shot_path1_points,
              kPath2 = game_globals::worldmap_scene12_shot_path2_points;
// The camera's words.
constexpr u32 kPosition = 80, kSpeed = 88, kShake = 124;
constexpr s32 kMapSize = 16 << 23;  // sixteen blocks of 2048 units, 20.12
constexpr s32 kStartX = 0xD00000, kStartY = -0xA0000, kStartZ = 0x400000;

// Puts the player at a known point, which the camera's start copies to both its target and the
// followed point. Tests then write cues, paths or requests into the module's memory and step one
// actor at a time by its slot.
class Scene12 : public ScenesFixture {
 protected:
  void SetUp() override {
    ScenesFixture::SetUp();
    set_vec(kPlayerPosition, kStartX, kStartY, kStartZ);
    set(kViewKind, 0);
  }
  s32 camera_word(u32 offset) const { return sword(slot(kCameraSlot) + offset); }
  s16 camera_phase() const { return shalf(slot(kCameraSlot) + 32); }
  // Steps the camera one frame and checks that it asks to go on running.
  void camera_frame() { EXPECT_EQ(call(k12CameraUpdate, kCameraSlot), 1u); }
  void start_camera() { EXPECT_EQ(call(k12CameraStart, kCameraSlot), 1u); }
  // A path whose points lie apart along x, none marked.
  void plain_path(u32 path, u32 points) {
    // A point takes 8 bytes: x, y and z, then a halfword that can carry the end mark.
    for (u32 k = 0; k < points; ++k) {
      set_svec(path + 8 * k, static_cast<s16>(64 * k), static_cast<s16>(-100),
               static_cast<s16>(300));
    }
  }
  // The shake is added to the look-at point and not to the stored target, so the difference in
  // whole units is this frame's offset, and 0 means no shake.
  s32 shake_seen() const { return look_at()[1] - (sword(kCamera + 4) >> 12); }
};

// ---- Director ----

TEST_F(Scene12, WaitsPutTheNextActionDurationPlusTwoFramesLater) {
  // Each action sets off group 20 at the camera target; the last cue ends the scene.
  const s16 durations[] = {5, 0, -1, 3, 0};
  // A wait of d holds the director for d + 1 frames after the action, so the next action comes d +
  // 2 frames later. From frame 1 that is 8, 10, 12 and, for the end code, 17.
  const s16 states[] = {16, 16, 16, 16, 64};
  for (u32 i = 0; i < 5; ++i) {
    set_half(kCueStates + 2 * i, static_cast<u16>(states[i]));
    set_half(kCueDurations + 2 * i, static_cast<u16>(durations[i]));
  }
  set_vec(kCamera, 0x123000, 0x55000, 0x456000);
  EXPECT_EQ(call(k12DirectorStart, kDirector), 1u);
  set(kLoopRunning, 1);
  std::vector<int> acted;
  int ended = 0;
  for (int n = 1; n <= 40 && ended == 0; ++n) {
    EXPECT_EQ(call(k12DirectorUpdate, kDirector), 1u);
    // The log covers a single call, so a count of 1 marks a frame in which the cue acted.
    if (count(kStartEmitters) == 1) {
      // The group is placed at the target's x and z in whole units, with a y of 0 in place of the
      // target's 0x55.
      EXPECT_EQ(calls({kStartEmitters}),
                (Calls{logged(kStartEmitters, {20, pair(0x123, 0), 0x456, kNoValue, kNoValue})}));
      EXPECT_EQ(calls({kPlayEffect}),
                (Calls{logged(kPlayEffect, {effect(16)}), logged(kPlayEffect, {effect(17)}),
                       logged(kPlayEffect, {effect(18)})}));
      acted.push_back(n);
    }
    if (word(kLoopRunning) == 0) ended = n;
  }
  // 5 + 2, 0 + 2, a negative wait as 0, then 3 + 2.
  EXPECT_EQ(acted, (std::vector<int>{1, 8, 10, 12}));
  EXPECT_EQ(ended, 17);
  EXPECT_EQ(word(kLoopResult), 0u);
}

// A table of eight cues without the end code: past it lie the durations, which would read as
// an unknown state and hold the scene; the director ends the scene after the eighth instead.
TEST_F(Scene12, ATableWithoutItsEndCodeEndsTheSceneAfterItsLastCue) {
  constexpr u32 kEntries = 8;
  for (u32 i = 0; i < kEntries; ++i) {
    set_half(kCueStates + 2 * i, 2);  // sets the camera off
    set_half(kCueDurations + 2 * i, 0);
  }
  EXPECT_EQ(call(k12DirectorStart, kDirector), 1u);
  set(kLoopRunning, 1);
  u32 requests = 0;
  int ended = 0;
  for (int n = 1; n <= 40 && ended == 0; ++n) {
    EXPECT_EQ(call(k12DirectorUpdate, kDirector), 1u);
    if (shalf(slot(kCameraSlot) + 4) == 1) requests += 1;
    // The camera is not run here, so its request is cleared by hand; left standing, it would be
    // counted in the waiting frames and would block the next post.
    set_half(slot(kCameraSlot) + 4, 0);
    if (word(kLoopRunning) == 0) ended = n;
  }
  EXPECT_EQ(requests, kEntries);
  // Each cue acts, then waits a frame; the end acts on the frame after the last wait.
  EXPECT_EQ(ended, 2 * static_cast<int>(kEntries) + 1);
  EXPECT_EQ(word(kLoopResult), 0u);
}

TEST_F(Scene12, AnUnknownStateHoldsTheDirector) {
  set_half(kCueStates, 5);
  set_half(kCueDurations, 0);
  set_half(kCueStates + 2, 64);
  call(k12DirectorStart, kDirector);
  set(kLoopRunning, 1);
  for (int n = 0; n < 10; ++n) call(k12DirectorUpdate, kDirector);
  // State 5 matches no action, so the phase does not change and the index stays at 1. The end code
  // in the second entry is not reached and the loop keeps running.
  EXPECT_EQ(shalf(slot(kDirector) + 32), 5);
  EXPECT_EQ(sword(slot(kDirector) + 80), 1);
  EXPECT_EQ(word(kLoopRunning), 1u);
}

TEST_F(Scene12, ActionsPostTheirRequestsAndSetTheFade) {
  // What one update in the given state must post, write to the fade and play. Slots that are not
  // listed must show no request.
  struct Case {
    s16 state;
    std::vector<std::pair<u32, s16>> requests;  // slot, code
    s32 rate, step;                             // -1: left as it was
    std::vector<u32> effects;
  };
  const Case cases[] = {
      {2, {{2, 1}}, -1, -1, {13, 14, 15}},
      {17, {{2, 2}, {0, 13}}, 1, 64, {19, 20, 21}},
      {18, {{2, 3}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {0, 12}}, 1, 1, {}},
      {19, {{2, 4}, {9, 1}}, -1, -1, {}},
      {20, {{2, 6}, {3, 2}, {9, 2}}, -1, -1, {}},
      {22, {{0, 13}}, 2, 4, {}},
  };
  for (const Case& c : cases) {
    // Clears all slots first: a request still standing from the last case would block a new one.
    for (u32 k = 0; k < 64 * kSlotBytes; k += 4) set(slots() + k, 0);
    set(kFadeRate, 7);
    set(kFadeStep, 7);
    // The state is put into the director's phase directly, which runs its action without going
    // through the cue table.
    set_half(slot(kDirector) + 32, static_cast<u16>(c.state));
    call(k12DirectorUpdate, kDirector);
    for (u32 n = 0; n <= 10; ++n) {
      s16 want = 0;
      for (const auto& [s, code] : c.requests) {
        if (s == n) want = code;
      }
      EXPECT_EQ(shalf(slot(n) + 4), want) << "state " << c.state << " slot " << n;
      if (want != 0) {
        // Posting also sets the slot's state to 1, which wakes an actor that was waiting.
        EXPECT_EQ(shalf(slot(n)), 1) << "state " << c.state << " slot " << n;
      }
    }
    EXPECT_EQ(sword(kFadeRate), c.rate < 0 ? 7 : c.rate) << c.state;
    EXPECT_EQ(sword(kFadeStep), c.step < 0 ? 7 : c.step) << c.state;
    Calls sounds;
    for (const u32 e : c.effects) sounds.push_back(logged(kPlayEffect, {effect(e)}));
    EXPECT_EQ(calls({kPlayEffect}), sounds) << c.state;
    EXPECT_EQ(shalf(slot(kDirector) + 32), 1) << c.state;
  }
  // A request to a slot whose word is still set is lost.
  for (u32 k = 0; k < 64 * kSlotBytes; k += 4) set(slots() + k, 0);
  // State 19 posts 4 to the camera and 1 to slot 9. The camera's slot still holds 9, so its post
  // is dropped while the other one goes through.
  set_half(slot(kCameraSlot) + 4, 9);
  set_half(slot(kDirector) + 32, 19);
  call(k12DirectorUpdate, kDirector);
  EXPECT_EQ(shalf(slot(kCameraSlot) + 4), 9);
  EXPECT_EQ(shalf(slot(9) + 4), 1);
}

// ---- Camera ----

TEST_F(Scene12, CameraStartsAtThePlayersPointWithoutShaking) {
  plain_path(kPath1, 14);
  start_camera();
  EXPECT_EQ(sword(kViewCenterY), 120);
  EXPECT_EQ(sword(kCameraDistance), 0x400000);
  // With view kind 1 the update leaves the orbit alone, which the count of kPlaceOrbit below
  // confirms.
  EXPECT_EQ(word(kViewKind), 1u);
  EXPECT_EQ(svec(kCameraAngle), (std::array<s16, 3>{-64, 0, 0}));
  EXPECT_EQ(vec(kCamera), (std::array<s32, 3>{kStartX, kStartY, kStartZ}));
  EXPECT_EQ(vec(kFollow), (std::array<s32, 3>{kStartX, kStartY, kStartZ}));
  // In 20.12 this shake is 1, which leaves 0 as the one possible offset; the camera draws its
  // frames without moving.
  EXPECT_EQ(camera_word(kShake), 4096);
  EXPECT_EQ(camera_word(kSpeed), 64);
  for (int n = 0; n < 300; ++n) {
    camera_frame();
    ASSERT_EQ(shake_seen(), 0) << n;
    ASSERT_EQ(calls({kLookAt, kMatrixAngles}),
              (Calls{logged(kLookAt, {}), logged(kMatrixAngles, {kCameraMatrix, kCameraAngle})}));
  }
  EXPECT_EQ(count(kPlaceOrbit), 0u);
  // A view kind of 0 places the orbit first.
  set(kViewKind, 0);
  set_svec(kCameraAngle, -64, 0, 0);
  camera_frame();
  EXPECT_EQ(calls({kPlaceOrbit}), (Calls{logged(kPlaceOrbit, {0x400000, pair(-64, 0), 0})}));
}

TEST_F(Scene12, TheShakeRisesWithRequestTwoAndDiesInTwoHundredFramesAfterRequestThree) {
  plain_path(kPath1, 14);
  start_camera();
  set_vec(kCamera, kStartX, kStartY, kStartZ);
  post(kCameraSlot, 2);
  camera_frame();
  // The shake is now 15 in 20.12, giving 15 offsets from -7 to 7.
  EXPECT_EQ(camera_word(kShake), 0xF000);
  std::set<int> offsets;
  // A thousand frames are run so that all 15 offsets turn up, the two ends included.
  for (int n = 0; n < 1000; ++n) {
    camera_frame();
    offsets.insert(shake_seen());
  }
  EXPECT_EQ(*offsets.begin(), -7);
  EXPECT_EQ(*offsets.rbegin(), 7);
  EXPECT_EQ(offsets.size(), 15u);
  post(kCameraSlot, 3);
  // The groups are set off at the target in whole units, with a y of 0.
  const u32 x = static_cast<u32>(kStartX >> 12), z = static_cast<u32>(kStartZ >> 12);
  const Calls groups = {logged(kStartEmitters, {26, pair(x, 0), z, kNoValue, kNoValue}),
                        logged(kStartEmitters, {27, pair(x, 0), z, kNoValue, kNoValue})};
  int settled = 0;
  for (int n = 1; n <= 250 && settled == 0; ++n) {
    camera_frame();
    // While the shake dies down both groups are set off anew in each frame, the last one included;
    // that frame also stops them.
    ASSERT_EQ(calls({kStartEmitters}), groups) << n;
    if (camera_word(kShake) == 0x1000) {
      settled = n;
      EXPECT_EQ(calls({kStopEmitters}),
                (Calls{logged(kStopEmitters, {26}), logged(kStopEmitters, {27})}));
    } else {
      ASSERT_EQ(count(kStopEmitters), 0u) << n;
    }
  }
  EXPECT_EQ(settled, 200);
  // Phase 0 is rest: the shake stays at 1, and neither group is set off again.
  EXPECT_EQ(camera_phase(), 0);
  for (int n = 0; n < 50; ++n) {
    camera_frame();
    ASSERT_EQ(shake_seen(), 0);
    ASSERT_EQ(count(kStartEmitters), 0u);
  }
}

TEST_F(Scene12, SlowingNeverGoesBelowSpeedZeroNorBackwards) {
  plain_path(kPath1, 14);
  start_camera();
  post(kCameraSlot, 1);
  s32 last = 0;
  int slowing_from = 0;
  for (int n = 1; n <= 800; ++n) {
    camera_frame();
    const s32 p = camera_word(kPosition);
    ASSERT_GE(p, last) << n;
    ASSERT_GE(camera_word(kSpeed), 0) << n;
    // Phase 2 is the slowing part of the shot; this notes the frame that passes the limit.
    if (slowing_from == 0 && camera_phase() == 2) slowing_from = n;
    last = p;
  }
  // 64 a frame past 0x8200 in the 521st frame, then 63 down to 0 added.
  EXPECT_EQ(slowing_from, 521);
  // 0x8200 is 33280, or 520 frames of 64, which only reaches the limit; frame 521 passes it. The
  // speeds 63 down to 0 then add 2016, so the camera rests at 35360.
  EXPECT_EQ(last, 521 * 64 + 63 * 64 / 2);
  EXPECT_EQ(camera_phase(), 2);
  EXPECT_EQ(camera_word(kSpeed), 0);
  // Request 4 moves on at 0x100 a frame from the next frame and slows by 8 past 0xA800.
  post(kCameraSlot, 4);
  camera_frame();
  // The frame that takes the request just sets the speed; the position moves from the next frame
  // on.
  EXPECT_EQ(camera_word(kPosition), last);
  EXPECT_EQ(camera_word(kSpeed), 0x100);
  camera_frame();
  EXPECT_EQ(camera_word(kPosition), last + 0x100);
  s32 before = camera_word(kPosition);
  for (int n = 0; n < 200; ++n) {
    camera_frame();
    if (camera_phase() == 2 && camera_word(kSpeed) > 0) {
      // The speed is lowered before it is added, so the step made equals the speed left in the
      // word.
      EXPECT_EQ(camera_word(kPosition) - before, camera_word(kSpeed));
    }
    before = camera_word(kPosition);
  }
  EXPECT_GT(before, 0xA800);
  EXPECT_EQ(camera_word(kSpeed), 0);
}

TEST_F(Scene12, PathTwoSlowsByOneOncePast0x4800) {
  plain_path(kPath2, 8);
  start_camera();
  // Path 2 takes its target from the followed point, so a place far from the player's start shows
  // the target being replaced in all three axes.
  set_vec(kFollow, 0x100000, -0x280000, 0x300000);
  post(kCameraSlot, 6);
  std::vector<s32> speeds;
  int rest = 0;
  for (int n = 1; n <= 400; ++n) {
    camera_frame();
    // Index n - 1 holds the speed after frame n, so speeds[287] belongs to frame 288.
    speeds.push_back(camera_word(kSpeed));
    if (rest == 0 && camera_word(kSpeed) == 0) rest = n;
    ASSERT_EQ(camera_phase(), 6);
  }
  EXPECT_EQ(speeds[287], 64);  // the 288th frame reaches 0x4800 but not past it
  EXPECT_EQ(speeds[288], 63);
  EXPECT_EQ(speeds[289], 62);
  // On this path the speed is lowered after the move: 63 is left after frame 289, and one less in
  // each frame brings it to 0 in frame 352.
  EXPECT_EQ(rest, 352);
  // 289 frames of 64 are 18496, and 63 down to 1 add 2016, which makes 20512 or 0x5020. That is
  // segment 5, whose third point is the last of the eight.
  EXPECT_EQ(camera_word(kPosition), 0x5020);
  // Target x, y and z follow the newcomer.
  EXPECT_EQ(vec(kCamera), (std::array<s32, 3>{0x100000, -0x280000, 0x300000}));
}

TEST_F(Scene12, AnEndMarkFreezesTheEyeWhileLookAtAnglesAndShakeGoOn) {
  plain_path(kPath1, 14);
  set_half(kPath1 + 8 * 3 + 6, 0xFFFF);  // segment 1's third point
  start_camera();
  post(kCameraSlot, 1);
  // 70 frames of 64 are 0x1180, so the position has passed 0x1000 and lies in segment 1, where the
  // mark stands.
  for (int n = 0; n < 70; ++n) camera_frame();
  ASSERT_GE(camera_word(kPosition), 0x1000);
  const auto frozen_eye = eye();
  // The same shake goes to the eye and the look-at point, so their distance in y has to stay
  // constant while both heights vary.
  const s32 gap = eye()[1] - look_at()[1];
  camera_frame();
  EXPECT_EQ(eye(), frozen_eye);
  post(kCameraSlot, 2);
  std::set<s16> heights;
  for (int n = 0; n < 60; ++n) {
    camera_frame();
    EXPECT_EQ(count(kLookAt), 1u);
    EXPECT_EQ(count(kMatrixAngles), 1u);
    EXPECT_EQ(eye()[0], frozen_eye[0]);
    EXPECT_EQ(eye()[2], frozen_eye[2]);
    EXPECT_EQ(eye()[1] - look_at()[1], gap);
    heights.insert(eye()[1]);
  }
  EXPECT_GT(heights.size(), 3u) << "the frozen eye was not shaken";
}

TEST_F(Scene12, OnPathOneTheCameraFollowsTheLeadObjectsZOnly) {
  plain_path(kPath1, 14);
  start_camera();
  set_vec(kTerrainOrigin, 0x11000, 0, 0x40000);
  struct Case {
    s32 follow_x, follow_z, origin_step;
  };
  // Sixteen blocks of 2048 units wrap at 0x8000000: the far way round is taken short.
  const Case cases[] = {{0x900000, kStartZ - 0x4000, -0x4000},
                        {0x300000, kStartZ - 0x4000 + 0x10000 - 0x8000000, 0x10000}};
  // The cases run one after the other on the same camera, so the second starts from the z the
  // first left. Its step of 0x10000 - 0x8000000 is one whole map short of 0x10000, and the terrain
  // origin moves by 0x10000.
  for (const Case& c : cases) {
    set_s(kFollow, c.follow_x);
    const s32 origin = sword(kTerrainOrigin + 8);
    set_s(kFollow + 8, c.follow_z);
    camera_frame();
    // The followed x differs from the start in both cases, yet the target's x and y stay where the
    // start put them.
    EXPECT_EQ(sword(kCamera), kStartX);
    EXPECT_EQ(sword(kCamera + 4), kStartY);
    EXPECT_EQ(sword(kCamera + 8), c.follow_z);
    EXPECT_EQ(sword(kTerrainOrigin + 8) - origin, c.origin_step) << c.follow_z;
    EXPECT_EQ(sword(kTerrainOrigin), 0x11000);
  }
}

// The eye of every frame of the scene's camera on the kit's paths, requests posted as the kit's
// timeline posts them, against the spline of the path position the shot rules give.
TEST_F(Scene12, EveryFramesEyeIsTheSplinePointOfTheKitsPaths) {
  const wk::Scene12Tables& kit = wk::scene12_tables();
  // Puts the kit's cue tables and paths into the module's memory, so that the camera and the host
  // read the same points.
  install(kit.runs());
  start_camera();
  // The timeline's requests to the camera by frame: an action's frame is the last one's plus its
  // wait plus 2.
  std::vector<std::pair<int, s16>> posts;
  int frame = 1;
  // Translates the director's states into the codes they post to the camera; a state giving 0
  // sends the camera nothing and just takes up its time.
  for (u32 i = 0; i < kit.states.size(); ++i) {
    const s16 code = kit.states[i] == 2    ? 1
                     : kit.states[i] == 17 ? 2
                     : kit.states[i] == 18 ? 3
                     : kit.states[i] == 19 ? 4
                     : kit.states[i] == 20 ? 6
                                           : 0;
    if (code != 0) posts.push_back({frame, code});
    // A negative wait counts as 0, so the next action is at least two frames on.
    frame += std::max<int>(kit.durations[i], 0) + 2;
  }
  // The host's shot: phase, position, speed, limit and deceleration.
  int phase = 0;
  // This is a second account of the shot, kept apart from the module's own words; it starts at the
  // camera's speed of 64.
  s32 position = 0, speed = 64, limit = 0, slow = 0;
  s32 follow_z = kStartZ;
  int placed = 0, frozen = 0;
  for (int n = 1; n <= frame; ++n) {
    for (const auto& [at, code] : posts) {
      // The request is posted before the frame runs, and the host's phase changes along with it,
      // so both take it in the same frame.
      if (at != n) continue;
      post(kCameraSlot, code);
      if (code == 1) phase = 1, limit = 0x8200, slow = 1;
      if (code == 2) phase = 3;
      if (code == 3) phase = 4;
      if (code == 4) phase = 5, limit = 0xA800, slow = 8;
      if (code == 6) phase = 6, position = 0, speed = 0x40;
    }
    // The lead object moves on 4 units a frame.
    follow_z -= 0x4000;
    // On path 1 the followed z alone is moved; on path 2 the newcomer's whole position is given.
    if (phase != 6) set_s(kFollow + 8, follow_z);
    if (phase == 6) set_vec(kFollow, 0x700000, -0x280000, follow_z);
    // Read before the frame runs, as the eye to expect again if the segment turns out to be closed
    // by an end mark.
    const auto before = eye();
    camera_frame();
    // Either choice makes a temporary vector, which the reference keeps alive until the end of
    // this pass.
    const auto& path = phase == 6 ? std::vector<wk::PathPoint>(kit.path2.begin(), kit.path2.end())
                                  : std::vector<wk::PathPoint>(kit.path1.begin(), kit.path1.end());
    if (phase == 1 || phase == 2) {
      // Phase 2 lowers the speed before the move and phase 6 after it. Swapping either would put
      // the position out by one from the first slowing frame.
      if (phase == 2) speed = std::max(speed - slow, 0);
      position += speed;
      // Passing the limit changes the phase for the next frame; the frame that crosses it still
      // moves at full speed.
      if (position > limit) phase = 2;
    } else if (phase == 3 || phase == 4) {
      // The position stands still in both shake phases. Phase 3 lasts one frame; phase 4 may stay
      // set here until the next request, since no value compared below depends on when the shake
      // ends.
      if (phase == 3) phase = 0;
    } else if (phase == 5) {
      speed = 0x100;
      phase = 1;
    } else if (phase == 6) {
      position += speed;
      if (position > 0x4800) speed = std::max(speed - 1, 0);
    }
    ASSERT_EQ(camera_word(kPosition), position) << "frame " << n;
    // The high part of the position is the segment and the low 12 bits the way along it: 0x1180 is
    // segment 1 at 0x180 of 0x1000.
    const u32 k = static_cast<u32>(position >> 12);
    const s32 target_y = sword(kCamera + 4) >> 12;
    // A segment needs three points, and a mark on the third, or the end of the path, leaves the
    // eye where it was.
    if (k + 2 < path.size() && path[k + 2].pad != kEndMark) {
      const auto p = spline(position & 0xFFF, path[k], path[k + 1], path[k + 2]);
      ASSERT_EQ(eye()[0], p[0] >> 16) << "frame " << n;
      // The eye's z has the opposite sign of the path's, and it is negated after the shift so that
      // the rounding agrees.
      ASSERT_EQ(eye()[2], static_cast<s16>(-(p[2] >> 16))) << "frame " << n;
      // The height is compared relative to the look-at point, because both carry the frame's
      // random shake.
      ASSERT_EQ(eye()[1] - look_at()[1], (p[1] >> 16) - target_y) << "frame " << n;
      ++placed;
    } else {
      ASSERT_EQ(eye()[0], before[0]) << "frame " << n;
      ASSERT_EQ(eye()[2], before[2]) << "frame " << n;
      ++frozen;
    }
  }
  // Guards the comparison itself: without these counts a run that stayed in one of the two
  // branches would pass.
  EXPECT_GT(placed, 1200);
  EXPECT_GT(frozen, 0) << "the run never met an end mark";
}

// ---- Drifting objects ----

struct Drifter {
  // The module's routines for the object, the slot it runs in and the object it moves.
  u32 start, update, slot, object;
  // Objects linked to the main one, in the order in which the start must link them.
  std::vector<u32> parts;
  // Starting point and change of z per frame in 20.12; -0x4000 is 4 units a frame.
  s32 x, y, z, z_speed;
  // Set when y follows the wave height at the object's place; otherwise y keeps its starting
  // value.
  bool wave;
  // The emitter group set off at the object as it moves, or -1 for none.
  s32 trail;
};
// Tests below pick entries by index: 0 and 1 for the lead object and object 5, 2 to 4 for the ones
// that vanish, 5 for object 13 and 6 for object 16. A new entry therefore belongs at the end.
const Drifter kDrifters[] = {
    {k12Drift4Start,
     k12Drift4Update,
     3,
     4,
     {0, 2, 1, 3},
     0xD00000,
     0,
     0x400000,
     -0x4000,
     false,
     19},
    {k12Drift5Start, k12Drift5Update, 4, 5, {6}, 0xB00000, 0, 0x200000, -0x4000, true, 21},
    {k12Drift9Start, k12Drift9Update, 5, 9, {7, 8}, 0xC00000, 0, 0, -0x4000, true, 22},
    {k12Drift10Start, k12Drift10Update, 6, 10, {11}, 0xE00000, 0, 0x100000, -0x4000, true, 23},
    {k12Drift12Start, k12Drift12Update, 7, 12, {15}, 0xE80000, 0, 0x280000, -0x4000, true, 24},
    {k12Drift13Start, k12Drift13Update, 8, 13, {14}, 0xF80000, 0, 0x380000, -0x4000, true, 25},
    {k12Drift16Start,
     k12Drift16Update,
     9,
     16,
     {},
     0xD00000,
     -0x280000,
     0x400000,
     -0x6000,
     false,
     -1},
};

TEST_F(Scene12, EachDrifterStartsLinkedAndPlacedThenDriftsWithItsTrail) {
  for (const Drifter& d : kDrifters) {
    // Stale values in the flag and the angles show that the start really writes them.
    set_half(object(d.object), 7);
    set_svec(object(d.object) + 24, 5, 6, 7);
    const u32 state = call(d.start, d.slot);
    Calls links;
    for (const u32 p : d.parts) links.push_back(logged(kObjectsLink, {d.object, p}));
    EXPECT_EQ(calls({kObjectsLink}), links) << d.object;
    // Object 16 starts hidden and in state 3, waiting for its first request; the others run from
    // the start.
    EXPECT_EQ(state, d.object == 16 ? 3u : 1u) << d.object;
    EXPECT_EQ(hidden(d.object), d.object == 16 ? 1 : 0) << d.object;
    EXPECT_EQ(svec(object(d.object) + 24), (std::array<s16, 3>{0, 0, 0})) << d.object;
    EXPECT_EQ(shalf(object(d.object) + 32), 4096) << d.object;  // the matrix of no rotation
    EXPECT_EQ(vec(slot(d.slot) + 40), (std::array<s32, 3>{d.x, d.y, d.z})) << d.object;
    // Object 16 does not drift until it is asked to, and has a test of its own.
    if (d.object == 16) continue;
    s32 z = d.z;
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(call(d.update, d.slot), 1u);
      z += d.z_speed;
      // The map wraps: object 9 starts at z 0, so its first step to -0x4000 comes out at
      // 0x7FFC000.
      if (z < 0) z += kMapSize;
      // The wave is taken at the new z, after the move and the wrap, and y is set 0x4000 less than
      // it.
      const s32 y = d.wave ? wave_height(d.x, z) - 0x4000 : 0;
      EXPECT_EQ(vec(slot(d.slot) + 40), (std::array<s32, 3>{d.x, y, z})) << d.object;
      EXPECT_EQ(object_position(d.object), (std::array<s32, 3>{d.x >> 12, y >> 12, z >> 12}))
          << d.object;
      EXPECT_EQ(calls({kStartEmitters})[0],
                logged(kStartEmitters, {static_cast<u32>(d.trail), pair(d.x >> 12, y >> 12),
                                        static_cast<u32>(z >> 12), kNoValue, kNoValue}))
          << d.object;
      EXPECT_EQ(count(kWaveHeight), d.wave ? 1u : 0u) << d.object;
    }
  }
}

TEST_F(Scene12, ObjectFourLeadsTheCameraUntilItsSecondRequest) {
  const Drifter& d = kDrifters[0];
  call(d.start, d.slot);
  call(d.update, d.slot);
  // Without any request the object already hands its z to the followed point, which the camera
  // takes as its target.
  EXPECT_EQ(sword(kFollow + 8), d.z - 0x4000);
  EXPECT_EQ(count(kStartEmitters), 1u);
  post(d.slot, 1);
  call(d.update, d.slot);
  EXPECT_EQ(shalf(slot(d.slot) + 4), 0);
  EXPECT_EQ(sword(kFollow + 8), d.z - 0x8000);
  // Request 1 adds group 31 behind the trail's own group, at the same place and in the same frame.
  EXPECT_EQ(calls({kStartEmitters})[1],
            logged(kStartEmitters, {31, pair(d.x >> 12, 0), static_cast<u32>((d.z - 0x8000) >> 12),
                                    kNoValue, kNoValue}));
  post(d.slot, 2);
  call(d.update, d.slot);
  // After request 2 the followed z stays at the last frame's value; the object no longer writes
  // it, though both of its groups go on.
  EXPECT_EQ(sword(kFollow + 8), d.z - 0x8000);
  EXPECT_EQ(count(kStartEmitters), 2u);
  EXPECT_EQ(sword(slot(d.slot) + 44), 0);
  // Object 5 takes request 1 for its second group but leaves request 2 standing.
  const Drifter& e = kDrifters[1];
  call(e.start, e.slot);
  post(e.slot, 1);
  call(e.update, e.slot);
  EXPECT_EQ(calls({kStartEmitters}).back().args[0], 30u);
  set_half(slot(e.slot) + 4, 2);
  call(e.update, e.slot);
  EXPECT_EQ(shalf(slot(e.slot) + 4), 2);
}

TEST_F(Scene12, ThreeDriftersVanishOnTheirRequest) {
  struct Case {
    // The index into kDrifters, then the object with its linked parts that must be hidden, then
    // the group set off at the end, or -1 if there is none.
    u32 which;
    std::vector<u32> hidden;
    s32 last_group;
  };
  const Case cases[] = {{2, {9, 7, 8}, -1}, {3, {10, 11}, 28}, {4, {12, 15}, 29}};
  for (const Case& c : cases) {
    const Drifter& d = kDrifters[c.which];
    call(d.start, d.slot);
    call(d.update, d.slot);
    // Kept before the request, since the object must vanish where it stood and its last group is
    // placed there.
    const auto place = vec(slot(d.slot) + 40);
    post(d.slot, 1);
    // The update returns state 3 in the very frame that takes the request, and stops the trail
    // group so that it does not go on without the object.
    EXPECT_EQ(call(d.update, d.slot), 3u) << d.object;
    for (const u32 o : c.hidden) EXPECT_EQ(hidden(o), 1) << o;
    EXPECT_EQ(vec(slot(d.slot) + 40), place) << "it moved in its last frame";
    EXPECT_EQ(calls({kStopEmitters}), (Calls{logged(kStopEmitters, {static_cast<u32>(d.trail)})}));
    Calls groups;
    if (c.last_group >= 0) {
      groups.push_back(logged(kStartEmitters,
                              {static_cast<u32>(c.last_group), pair(place[0] >> 12, place[1] >> 12),
                               static_cast<u32>(place[2] >> 12), kNoValue, kNoValue}));
    }
    EXPECT_EQ(calls({kStartEmitters}), groups) << d.object;
  }
  // Object 13 takes neither request.
  const Drifter& d = kDrifters[5];
  call(d.start, d.slot);
  post(d.slot, 1);
  EXPECT_EQ(call(d.update, d.slot), 1u);
  // The request stays posted and the object remains visible and running.
  EXPECT_EQ(shalf(slot(d.slot) + 4), 1);
  EXPECT_EQ(hidden(13), 0);
}

TEST_F(Scene12, ObjectSixteenComesInAheadOfTheTargetAndLeadsPathTwo) {
  const Drifter& d = kDrifters[6];
  call(d.start, d.slot);
  set_vec(kCamera, 0x500000, 0x10000, 0x200000);
  post(d.slot, 1);
  EXPECT_EQ(call(d.update, d.slot), 1u);
  EXPECT_EQ(hidden(16), 0);
  // It comes in at the target's x, with its own y, and 0x400000 (1024 units) further along z; the
  // first move of -0x6000 is made in the same frame.
  EXPECT_EQ(vec(slot(d.slot) + 40), (std::array<s32, 3>{0x500000, -0x280000, 0x600000 - 0x6000}));
  EXPECT_EQ(count(kStartEmitters), 0u);
  // Request 1 brings it in without touching the followed point; request 2 makes it lead, and the
  // point then takes its x, y and z after the second move.
  EXPECT_EQ(vec(kFollow), (std::array<s32, 3>{0, 0, 0}));
  post(d.slot, 2);
  call(d.update, d.slot);
  EXPECT_EQ(vec(kFollow), (std::array<s32, 3>{0x500000, -0x280000, 0x600000 - 0xC000}));
}

}  // namespace
}  // namespace worldmap_scene12_test
}  // namespace worldmap_scenes_12_14_test

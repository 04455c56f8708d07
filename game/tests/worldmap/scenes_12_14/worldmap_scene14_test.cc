// Scene 14's director, camera, growing objects, exhaust trail and rig flight in the translated
// module. Expected frames, offsets and sizes are written from the scene's rules; the rig's place
// in every frame of its flight is matched with the host's spline over the world kit's path.
#include <algorithm>
#include <cmath>
#include <set>

#include "worldmap/global_addresses.h"
#include "worldmap_scenes_12_14_fixture.h"

namespace worldmap_scenes_12_14_test {
namespace worldmap_scene14_test {
namespace {

namespace wk = qel_testkit::worldmap;

// Slot numbers. A request is a halfword at +4 of its slot, and a slot's own state or phase is a
// halfword at +32, so a pair such as {2, 3} in the director's cases reads as request 3 for the
// camera slot.
constexpr u32 kDirector = 1, kCameraSlot = 2, kGrow45 = 3, kGrow67 = 4, kTrail = 5, kRig = 6;
constexpr u32 kCueStates = game_globals::worldmap_scene14_cue_states,
              kCueDurations = game_globals::worldmap_scene14_cue_durations;
constexpr u32 kExhaustAngle = game_globals::worldmap_scene14_exhaust_angle,
              kRigPath = game_globals::worldmap_scene14_rig_path_points;
// World places carry 12 fraction bits: this point is (23533, -160, 25256) in whole units, which is
// what the >> 12 in the expectations yields.
constexpr s32 kPointX = 0x5BED000, kPointY = -0xA0000, kPointZ = 0x62A8000;
constexpr u32 kShake = 80;
// Where the host puts the growing objects' models and packets.
constexpr u32 kModel = 0x80158000, kPackets = 0x80159000, kPacketsB = 0x8015A000;

// Puts the player on the scene's fixed point and declares ten objects, so indices 0 to 9 are
// valid; the second grower's start reaches as far as object 9.
class Scene14 : public ScenesFixture {
 protected:
  void SetUp() override {
    ScenesFixture::SetUp();
    set_vec(kPlayerPosition, kPointX, kPointY, kPointZ);
    set_half(kObjectCount, 10);
  }
  s16 camera_phase() const { return shalf(slot(kCameraSlot) + 32); }
  s32 shake() const { return sword(slot(kCameraSlot) + kShake); }
  // One camera update. The result 1 means the slot goes on running; in these tests 3 is the result
  // of a slot that waits or is idle.
  void camera_frame() { EXPECT_EQ(call(k14CameraUpdate, kCameraSlot), 1u); }
  // The diagonal of an object's matrix.
  std::array<s16, 3> diagonal(u32 n) const {
    // The matrix starts at +32 as rows of three halfwords, so diagonal entries lie 8 bytes apart.
    // 4096 stands for a scale of one.
    return {shalf(object(n) + 32), shalf(object(n) + 32 + 8), shalf(object(n) + 32 + 16)};
  }
};

// ---- Director ----

TEST_F(Scene14, ActionsPostTheirRequestsPlayAndStartGroups) {
  struct Case {
    s16 state;
    std::vector<std::pair<u32, s16>> requests;
    std::vector<u32> groups;  // started where placed
    std::vector<u32> effects, on_12_13;
  };
  // State 5, for example, must post request 6 to slot 2 and request 1 to slots 4 and 5, and play
  // effects 7, 8 and 9 without starting a group.
  const Case cases[] = {
      {2, {}, {17}, {1}, {}},
      {3, {{2, 2}}, {15, 16}, {4, 5, 6}, {}},
      {4, {{2, 3}, {3, 1}}, {}, {}, {}},
      {5, {{2, 6}, {4, 1}, {5, 1}}, {}, {7, 8, 9}, {}},
      {6, {{2, 4}}, {}, {10}, {11, 12}},
      {7, {{2, 5}}, {}, {}, {}},
      {8, {{2, 1}}, {}, {}, {}},
      {9, {{6, 1}, {2, 7}}, {}, {}, {}},
      {10, {{0, 13}}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    // Wipes all 64 slots, so a request posted in an earlier case cannot pass for one of this case.
    for (u32 k = 0; k < 64 * kSlotBytes; k += 4) set(slots() + k, 0);
    set(kFadeRate, 2);
    set(kFadeStep, 16);
    // Writing the state straight into the slot runs a single action without going through the cue
    // table.
    set_half(slot(kDirector) + 32, static_cast<u16>(c.state));
    EXPECT_EQ(call(k14DirectorUpdate, kDirector), 1u);
    // Slots with no expected request are compared with 0, so a stray post to another slot fails
    // too.
    for (u32 n = 0; n <= 7; ++n) {
      s16 want = 0;
      for (const auto& [s, code] : c.requests) {
        if (s == n) want = code;
      }
      EXPECT_EQ(shalf(slot(n) + 4), want) << "state " << c.state << " slot " << n;
    }
    Calls groups, sounds, pairs;
    for (const u32 g : c.groups)
      groups.push_back(logged(kStartEmitters, {g, kNoValue, kNoValue, kNoValue, kNoValue}));
    for (const u32 e : c.effects) sounds.push_back(logged(kPlayEffect, {effect(e)}));
    for (const u32 e : c.on_12_13) pairs.push_back(logged(kPlayEffect1213, {effect(e)}));
    EXPECT_EQ(calls({kStartEmitters}), groups) << c.state;
    EXPECT_EQ(calls({kPlayEffect}), sounds) << c.state;
    EXPECT_EQ(calls({kPlayEffect1213}), pairs) << c.state;
    // Only state 10 touches the fade: its step drops from 16 to 4 while the rate keeps the value
    // set above.
    EXPECT_EQ(sword(kFadeStep), c.state == 10 ? 4 : 16) << c.state;
    EXPECT_EQ(sword(kFadeRate), 2) << c.state;
    EXPECT_EQ(shalf(slot(kDirector) + 32), 1) << c.state;
  }
  // The end and the timing, over a short table of its own.
  const s16 states[] = {8, 7, 11};
  // The next cue comes its duration plus two frames later, and a negative duration counts as zero.
  // The cues therefore act in frames 1, 1 + 3 + 2 = 6 and 6 + 0 + 2 = 8, the last being the end
  // code 11.
  const s16 durations[] = {3, -5, 0};
  for (u32 i = 0; i < 3; ++i) {
    set_half(kCueStates + 2 * i, static_cast<u16>(states[i]));
    set_half(kCueDurations + 2 * i, static_cast<u16>(durations[i]));
  }
  for (u32 k = 0; k < 64 * kSlotBytes; k += 4) set(slots() + k, 0);
  call(k14DirectorStart, kDirector);
  set(kLoopRunning, 1);
  std::vector<int> camera_requests;
  int ended = 0;
  for (int n = 1; n <= 20 && ended == 0; ++n) {
    call(k14DirectorUpdate, kDirector);
    if (shalf(slot(kCameraSlot) + 4) != 0) {
      camera_requests.push_back(n);
      // The camera does not run here to take its request, so it is cleared by hand; otherwise the
      // same post would be counted again in the next frame.
      set_half(slot(kCameraSlot) + 4, 0);
    }
    if (word(kLoopRunning) == 0) ended = n;
  }
  EXPECT_EQ(camera_requests, (std::vector<int>{1, 6}));
  EXPECT_EQ(ended, 8);
}

// A table of fourteen cues without the end code: past it lie the durations, which would read
// as an unknown state and hold the scene; the director ends the scene after the last instead.
TEST_F(Scene14, ATableWithoutItsEndCodeEndsTheSceneAfterItsLastCue) {
  constexpr u32 kEntries = 14;
  for (u32 i = 0; i < kEntries; ++i) {
    set_half(kCueStates + 2 * i, 8);  // a camera request
    set_half(kCueDurations + 2 * i, 0);
  }
  call(k14DirectorStart, kDirector);
  set(kLoopRunning, 1);
  u32 requests = 0;
  int ended = 0;
  for (int n = 1; n <= 80 && ended == 0; ++n) {
    call(k14DirectorUpdate, kDirector);
    if (shalf(slot(kCameraSlot) + 4) == 1) requests += 1;
    set_half(slot(kCameraSlot) + 4, 0);
    if (word(kLoopRunning) == 0) ended = n;
  }
  EXPECT_EQ(requests, kEntries);
  // With zero durations each cue takes two frames, so the fourteen fill frames 1 to 28 and the
  // scene ends in frame 29, where a fifteenth would have acted.
  EXPECT_EQ(ended, 2 * static_cast<int>(kEntries) + 1);
  EXPECT_EQ(word(kLoopResult), 0u);
}

// ---- Camera ----

TEST_F(Scene14, CameraStartOrbitsTheFixedPoint) {
  EXPECT_EQ(call(k14CameraStart, kCameraSlot), 1u);
  EXPECT_EQ(sword(kViewCenterY), 120);
  EXPECT_EQ(sword(kCameraDistance), 0x1C0000);
  EXPECT_EQ(svec(kCameraAngle), (std::array<s16, 3>{64, 1152, 0}));
  EXPECT_EQ(vec(kCamera), (std::array<s32, 3>{kPointX, kPointY, kPointZ}));
  EXPECT_EQ(vec(kFollow), (std::array<s32, 3>{kPointX, kPointY, kPointZ}));
  EXPECT_EQ(shake(), 4096);
  EXPECT_EQ(word(kViewKind), 0u);
  camera_frame();
  EXPECT_EQ(calls({kPlaceOrbit}), (Calls{logged(kPlaceOrbit, {0x1C0000, pair(64, 1152), 0})}));
  // The starting shake of 4096 is one unit wide and gives a zero offset, so the eye is exactly the
  // one the host's orbit placement supplies.
  EXPECT_EQ(eye(), (std::array<s16, 3>{kOrbitEye[0], kOrbitEye[1], kOrbitEye[2]}));
}

TEST_F(Scene14, ShakeOffsetsSpanTheirSizesWidth) {
  call(k14CameraStart, kCameraSlot);
  struct Case {
    s32 size, low, high;
  };
  // The width is size >> 12 and the offsets run from minus half of it up to half less one: 0x40000
  // gives 64 values, -32 to 31. A width of one leaves only 0.
  for (const Case c : {Case{0x40000, -32, 31}, Case{0x8000, -4, 3}, Case{0x1000, 0, 0}}) {
    set_s(slot(kCameraSlot) + kShake, c.size);
    std::set<int> xs, ys;
    bool apart = false;
    // Enough draws for each of the 64 offsets of the widest case to turn up, which the exact count
    // below relies on.
    for (int n = 0; n < 2000; ++n) {
      camera_frame();
      const int dx = eye()[0] - kOrbitEye[0], dy = eye()[1] - kOrbitEye[1];
      // Eye and target must shift by the same amount, so the shake slides the picture without
      // turning the view.
      ASSERT_EQ(look_at()[0] - kOrbitAt[0], dx);
      ASSERT_EQ(look_at()[1] - kOrbitAt[1], dy);
      ASSERT_EQ(eye()[2], kOrbitEye[2]);
      xs.insert(dx);
      ys.insert(dy);
      apart = apart || dx != dy;
    }
    for (const auto* s : {&xs, &ys}) {
      EXPECT_EQ(*s->begin(), c.low) << c.size;
      EXPECT_EQ(*s->rbegin(), c.high) << c.size;
      // With both ends matched, a set as large as the width means that no whole offset in between
      // was missed.
      EXPECT_EQ(static_cast<int>(s->size()), c.high - c.low + 1) << c.size;
    }
    EXPECT_EQ(apart, c.size != 0x1000) << "x and y from one draw at " << c.size;
  }
}

TEST_F(Scene14, ShakeRampsAndTheTurnEndInTheirFrames) {
  call(k14CameraStart, kCameraSlot);
  struct Case {
    s16 request;
    s32 from, to;
    int frames;
  };
  // Request 2 sets its own start; the others ramp from where the shake stands.
  const Case cases[] = {{2, 0, 0x8000, 449}, {5, 0x8000, 0x1000, 113}, {1, 0x1000, 0x8000, 57}};
  for (const Case& c : cases) {
    set_s(slot(kCameraSlot) + kShake, c.from);
    post(kCameraSlot, c.request);
    int done = 0;
    for (int n = 1; n <= 600 && done == 0; ++n) {
      camera_frame();
      // A phase back at 0 marks the end of a ramp, and the shake has to stand exactly on its
      // target in that same frame.
      if (camera_phase() == 0) done = n;
    }
    EXPECT_EQ(done, c.frames) << c.request;
    EXPECT_EQ(shake(), c.to) << c.request;
  }
  // Request 4 is a cut that takes effect within one frame. It also sets the angle of 1048 from
  // which the turn of request 7 starts.
  post(kCameraSlot, 4);
  camera_frame();
  EXPECT_EQ(svec(kCameraAngle), (std::array<s16, 3>{64, 1048, 0}));
  EXPECT_EQ(sword(kCameraDistance), 0x1E0000);
  post(kCameraSlot, 7);
  int turned = 0;
  for (int n = 1; n <= 300 && turned == 0; ++n) {
    camera_frame();
    // The angle advances by 4 before the orbit is placed, so frame n already shows n steps. The
    // turn ends after 123 of them: 1048 + 4 * 123 = 1540.
    EXPECT_EQ(calls({kPlaceOrbit})[0].args[1], pair(64, 1048 + 4 * n));
    if (camera_phase() == 0) turned = n;
  }
  EXPECT_EQ(turned, 123);
  EXPECT_EQ(shalf(kCameraAngle + 2), 1540);
  post(kCameraSlot, 3);
  camera_frame();
  EXPECT_EQ(calls({kPlaceOrbit}), (Calls{logged(kPlaceOrbit, {0x640000, pair(-480, 1152), 0})}));
  // An unknown code stays and blocks the next request.
  post(kCameraSlot, 9);
  camera_frame();
  post(kCameraSlot, 1);
  camera_frame();
  EXPECT_EQ(shalf(slot(kCameraSlot) + 4), 9);
  EXPECT_EQ(camera_phase(), 0);
}

TEST_F(Scene14, TheFixedEyePassSwingsTheView) {
  call(k14CameraStart, kCameraSlot);
  camera_frame();
  // A recognisable vector that the pass must leave as it is; it is compared again in every frame.
  set_vec(kViewSetup + 16, 0, -4096, 0);
  post(kCameraSlot, 6);
  // Posting alone changes nothing: the view kind switches in the first update after it.
  EXPECT_EQ(word(kViewKind), 0u);
  std::vector<s16> across;
  int back = 0;
  for (int n = 1; n <= 200 && back == 0; ++n) {
    camera_frame();
    if (n == 1) {
      EXPECT_EQ(word(kViewKind), 1u);
    }
    const s32 tz = sword(kCamera + 8);
    EXPECT_EQ(tz, kPointZ + 0x3A000 * n);
    // The eye stays at its world point while the target passes: seen from the target it moves.
    EXPECT_EQ(eye()[0], static_cast<s16>((kPointX + 0xC7C00 - kPointX) >> 12));
    // Here z is target minus eye, the reverse of x. It is -947 in frame 1, still negative in frame
    // 17 and 39 in frame 18, so the target passes the eye between those two.
    EXPECT_EQ(eye()[2], static_cast<s16>((tz - (kPointZ + 0x3EC400)) >> 12));
    EXPECT_EQ(eye()[1], (kPointY >> 12) - 64);
    EXPECT_EQ(look_at(), (std::array<s16, 3>{0, static_cast<s16>(kPointY >> 12), 0}));
    EXPECT_EQ(vec(kViewSetup + 16), (std::array<s32, 3>{0, -4096, 0}));
    EXPECT_EQ(count(kLookAt), 1u);
    EXPECT_EQ(calls({kMatrixAngles}),
              (Calls{logged(kMatrixAngles, {kCameraMatrix, kCameraAngle})}));
    EXPECT_EQ(count(kPlaceOrbit), 0u);
    across.push_back(eye()[2]);
    if (camera_phase() == 0) back = n;
  }
  EXPECT_EQ(back, 95);
  EXPECT_LT(across.front(), 0);
  EXPECT_GT(across.back(), 0);
  camera_frame();
  EXPECT_EQ(count(kPlaceOrbit), 1u);
  // Orbit placement resumes once the pass is over, but the view kind stays at 1 until another
  // request resets it.
  EXPECT_EQ(word(kViewKind), 1u);
  // Request 4 brings the target back to the fixed point's z and the angle view back.
  post(kCameraSlot, 4);
  camera_frame();
  EXPECT_EQ(sword(kCamera + 8), kPointZ);
  EXPECT_EQ(word(kViewKind), 0u);
}

// ---- Growing objects ----

TEST_F(Scene14, GrowersStartByFlatteningTheNextPairAndRestylingTheirOwn) {
  // Objects 4 and 6 have a model of two quads; 5 and 7 none.
  set_half(kModel + 4, 2);
  for (const u32 n : {4u, 6u}) {
    set(object(n) + 64, kModel);
    set(object(n) + 72, kPackets);
    set(object(n) + 76, kPacketsB);
  }
  // The odd scale 1234 and a cleared hidden flag make it visible which objects a start touches and
  // which it leaves alone.
  for (u32 n = 4; n <= 9; ++n) {
    set_half(object(n) + 32, 1234);
    set_half(object(n), 0);
  }
  // Three packets of 40 bytes, each byte holding its own offset, one packet more than the model
  // has quads.
  for (u32 k = 0; k < 3 * 40; ++k) memory[kPackets + k] = static_cast<u8>(k);
  EXPECT_EQ(call(k14Grow45Start, kGrow45), 3u);
  // The second buffer was not filled here, so equal bytes show that the start copied the two
  // finished packets into it.
  EXPECT_EQ(bytes(kPacketsB, 80), bytes(kPackets, 80));
  EXPECT_EQ(memory[kPackets + 7] & 0x02, 0x02);       // the first quad blended
  EXPECT_EQ(memory[kPackets + 40 + 7] & 0x02, 0x02);  // the second
  EXPECT_EQ(memory[kPackets + 80 + 7], 87);           // the third untouched
  // The start for objects 4 and 5 leaves those two showing and hides 6 and 7. Likewise, the start
  // for 6 and 7 hides 8 and 9.
  EXPECT_EQ(hidden(4), 0);
  EXPECT_EQ(hidden(5), 0);
  EXPECT_EQ(hidden(6), 1);
  EXPECT_EQ(hidden(7), 1);
  EXPECT_EQ(diagonal(6), (std::array<s16, 3>{0, 4096, 0}));
  EXPECT_EQ(diagonal(7), (std::array<s16, 3>{0, 4096, 0}));
  EXPECT_EQ(shalf(object(4) + 32), 1234);
  EXPECT_EQ(call(k14Grow67Start, kGrow67), 3u);
  EXPECT_EQ(hidden(8), 1);
  EXPECT_EQ(hidden(9), 1);
  EXPECT_EQ(diagonal(9), (std::array<s16, 3>{0, 4096, 0}));
}

TEST_F(Scene14, ScaleAIsFullInThe85thFrameAndScaleBFiveLater) {
  call(k14Grow45Start, kGrow45);
  // Both objects are hidden first, so that the first update after the request has to be what shows
  // them.
  set_half(object(4), 1);
  set_half(object(5), 1);
  post(kGrow45, 1);
  int a_full = 0, b_full = 0, b_first = 0;
  for (int n = 1; n <= 120; ++n) {
    EXPECT_EQ(call(k14Grow45Update, kGrow45), 1u);
    if (n == 1) {
      EXPECT_EQ(shalf(slot(kGrow45) + 4), 0);
      EXPECT_EQ(hidden(4), 0);
      EXPECT_EQ(hidden(5), 0);
    }
    // The two scales are kept in the slot at +80 and +84 and copied to the x and z of the
    // matrices; y stays at one. The cap 0x7F00 still fits a signed halfword.
    const s32 a = sword(slot(kGrow45) + 80), b = sword(slot(kGrow45) + 84);
    EXPECT_EQ(diagonal(4), (std::array<s16, 3>{static_cast<s16>(a), 4096, static_cast<s16>(a)}));
    EXPECT_EQ(diagonal(5), (std::array<s16, 3>{static_cast<s16>(b), 4096, static_cast<s16>(b)}));
    EXPECT_EQ(object_position(4), (std::array<s32, 3>{kPointX >> 12, -64, kPointZ >> 12}));
    EXPECT_EQ(object_position(5), object_position(4));
    if (b_first == 0 && b > 0) b_first = n;
    if (a_full == 0 && a == 0x7F00) a_full = n;
    if (b_full == 0 && b == 0x7F00) b_full = n;
    EXPECT_LE(a, 0x7F00);
    EXPECT_LE(b, 0x7F00);
  }
  EXPECT_EQ(b_first, 6);
  EXPECT_EQ(a_full, 85);
  // B first rises in frame 6 and is full in frame 90, 85 frames counted inclusively, as many as A
  // needs from the request.
  EXPECT_EQ(b_full, 90);
  EXPECT_EQ(sword(slot(kGrow45) + 80), 0x7F00);
  EXPECT_EQ(sword(slot(kGrow45) + 84), 0x7F00);
}

// ---- Exhaust trail ----

TEST_F(Scene14, TheTrailEmitsFiftyNineFramesAndRestartsOnANewRequest) {
  set_svec(kExhaustAngle, 0, 3200, -5);
  const u32 angles_xy = pair(0, 3200), angles_z = static_cast<u32>(-5);
  const auto emitted = [&](s32 steps) {
    // The steps are summed with their fractions and shifted only at the end. After two steps x is
    // 23533 - 18.73, which gives 23514; rounding down at each step would give 23513.
    const s32 x = kPointX - 0x95D0 * steps, z = kPointZ + 0x2F130 * steps;
    return logged(kStartEmitters, {9, pair(x >> 12, kPointY >> 12), static_cast<u32>(z >> 12),
                                   angles_xy, angles_z});
  };
  post(kTrail, 1);
  int stopped = 0;
  for (int n = 1; n <= 80 && stopped == 0; ++n) {
    const u32 state = call(k14TrailUpdate, kTrail);
    // Frame 60 stops the group instead of emitting and puts the stored position back on the fixed
    // point, ready for another run.
    if (count(kStopEmitters) == 1) {
      stopped = n;
      EXPECT_EQ(state, 3u);
      EXPECT_EQ(count(kStartEmitters), 0u);
      EXPECT_EQ(shalf(slot(kTrail) + 34), 60);
      EXPECT_EQ(vec(slot(kTrail) + 40), (std::array<s32, 3>{kPointX, kPointY, kPointZ}));
    } else {
      EXPECT_EQ(state, 1u);
      // The call log covers the latest call alone, so each frame is held to exactly one start.
      EXPECT_EQ(calls({kStartEmitters}), (Calls{emitted(n)})) << n;
    }
  }
  EXPECT_EQ(stopped, 60);
  // A request while it runs starts it afresh from the fixed point.
  post(kTrail, 1);
  for (int n = 1; n <= 30; ++n) call(k14TrailUpdate, kTrail);
  post(kTrail, 1);
  int emitting = 0;
  for (int n = 1; n <= 80; ++n) {
    const u32 state = call(k14TrailUpdate, kTrail);
    if (state == 3) break;
    EXPECT_EQ(calls({kStartEmitters}), (Calls{emitted(n)})) << n;
    ++emitting;
  }
  // Had the second request not reset the counter, only 29 emissions would have been left after the
  // first 30.
  EXPECT_EQ(emitting, 59);
}

// ---- Rig flight ----

class RigFlight : public Scene14 {
 protected:
  void SetUp() override {
    Scene14::SetUp();
    install(wk::scene14_tables().runs());
    EXPECT_EQ(call(k14RigStart, kRig), 3u);
  }
  // The place along the path: the bits above the low 12 pick the segment and the low 12 the
  // position in it, so 0x2400 is a quarter of the way through segment 2.
  s32 h() const { return sword(slot(kRig) + 80); }
  s32 bank() const { return sword(slot(kRig) + 84); }
  s32 speed() const { return sword(slot(kRig) + 88); }
};

TEST_F(RigFlight, StartLinksThePartsAndWaits) {
  EXPECT_EQ(calls({kObjectsLink}),
            (Calls{logged(kObjectsLink, {0, 1}), logged(kObjectsLink, {0, 2}),
                   logged(kObjectsLink, {0, 3})}));
  EXPECT_EQ(h(), 0);
  EXPECT_EQ(bank(), 256);
  EXPECT_EQ(speed(), 256);
  EXPECT_EQ(diagonal(0), (std::array<s16, 3>{4096, 4096, 4096}));
}

// Each frame of the flight: the stretch's speed and bank steps, the rig at the host's spline point
// of the kit's path (the last one kept past the end mark), facing its way, its group only while
// low; one more placement at 0x8000 or beyond, then idle.
TEST_F(RigFlight, EveryFrameFollowsThePathAndTheStretchesRules) {
  const auto& path = wk::scene14_tables().rig_path;
  s32 hh = 0, sp = 256, bk = 256;
  std::array<s32, 3> p{};
  int frames = 0, low = 0, high = 0;
  for (int n = 1; n <= 400; ++n) {
    const u32 state = call(k14RigUpdate, kRig);
    ++frames;
    // Taken before the step, because the frame that finds h at 0x8000 or more still places the rig
    // once before it reports idle.
    const bool over = hh >= 0x8000;
    // The old speed is added before it changes. The first stretch takes 32 frames; the second
    // takes 88, slowing to 128 and ending at 0x5040; the third takes 52 and lands on 0x8000. The
    // placement in frame 173 is the last.
    if (hh < 0x2000) {
      hh += sp, bk += 4;
    } else if (hh < 0x5000) {
      hh += sp, sp = std::max(sp - 8, 128), bk += 4;
    } else if (!over) {
      hh += sp, sp = std::min(sp + 8, 256), bk -= 16;
    }
    ASSERT_EQ(state, over ? 3u : 1u) << n;
    ASSERT_EQ(h(), hh) << n;
    ASSERT_EQ(speed(), sp) << n;
    ASSERT_EQ(bank(), bk) << n;
    ASSERT_GE(sp, 128);
    ASSERT_LE(sp, 256);
    const u32 k = static_cast<u32>(hh >> 12);
    // Segment k is drawn from points k to k + 2. When the third carries the end mark, p keeps the
    // value of the frame before.
    if (path[k + 2].pad != kEndMark) p = spline(hh & 0xFFF, path[k], path[k + 1], path[k + 2]);
    // The facing comes from a point 128 further on, which may lie in the next segment: 0xFC0 +
    // 0x80 is 0x1040, that is 0x40 into segment 1.
    const u32 ka = static_cast<u32>((hh + 128) >> 12);
    const auto pa = spline((hh + 128) & 0xFFF, path[ka], path[ka + 1], path[ka + 2]);
    const std::array<s32, 3> at{p[0] >> 16, p[1] >> 16, p[2] >> 16};
    ASSERT_EQ(object_position(0), at) << n;
    // The matrix's third column is the unit direction of travel, z turned.
    const double d[3] = {static_cast<double>((pa[0] - p[0]) >> 12),
                         static_cast<double>((pa[1] - p[1]) >> 12),
                         -static_cast<double>((pa[2] - p[2]) >> 12)};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    std::array<s16, 3> n3{};
    for (u32 i = 0; i < 3; ++i) {
      n3[i] = shalf(object(0) + 32 + 6 * i + 4);
      // The tolerance of 48 in 4096, a little over one percent, leaves room for integer rounding
      // in the module's direction.
      EXPECT_NEAR(n3[i], 4096 * d[i] / len, 48) << "frame " << n << " axis " << i;
    }
    const Calls started = calls({kStartEmitters});
    // A larger y is lower here, so the group starts from -127 on downwards. Its angles are the
    // matrix column just read, with z turned back.
    if (at[1] >= -127) {
      ++low;
      ASSERT_EQ(started,
                (Calls{logged(kStartEmitters, {18, pair(at[0], at[1]), static_cast<u32>(at[2]),
                                               pair(n3[0], n3[1]), static_cast<u32>(-n3[2])})}))
          << n;
    } else {
      ++high;
      ASSERT_TRUE(started.empty()) << n;
    }
    ASSERT_EQ(count(kStopEmitters), 0u);
    if (over) break;
  }
  EXPECT_GE(hh, 0x8000);
  // Both sides of the height rule must have been met, or the checks above would have proved only
  // one of them.
  EXPECT_GT(low, 10);
  EXPECT_GT(high, 10);
  EXPECT_LT(frames, 400);
  // Idle from then on, where it stopped.
  const auto stopped = object_position(0);
  EXPECT_EQ(call(k14RigUpdate, kRig), 3u);
  EXPECT_EQ(h(), hh);
  EXPECT_EQ(object_position(0), stopped);
}

TEST_F(RigFlight, AnEndMarkInsideTheFlightKeepsTheLastPoint) {
  set_half(kRigPath + 8 * 3 + 6, 0xFFFF);  // segment 1's third point
  std::array<s32, 3> last{};
  for (int n = 0; n < 20; ++n) {
    call(k14RigUpdate, kRig);
    // At 256 a frame, h is 0xF00 in frame 15 and reaches 0x1400 in frame 20, so the place kept is
    // that of frame 15 while h itself runs on.
    if (h() < 0x1000) last = object_position(0);
  }
  ASSERT_GE(h(), 0x1000);
  ASSERT_LT(h(), 0x2000);
  EXPECT_EQ(object_position(0), last);
}

}  // namespace
}  // namespace worldmap_scene14_test
}  // namespace worldmap_scenes_12_14_test

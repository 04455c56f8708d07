// Scene 15's director, camera and growing objects in the translated module, over the real slots,
// camera placement, geometry and random numbers. Expected frames, codes and values are written
// from the scene's rules.
#include <algorithm>
#include <string>

#include "worldmap_scenes_15_17_18_fixture.h"

namespace worldmap_scenes_15_17_18_test {
namespace worldmap_scene15_test {
namespace {

constexpr u32 kDirector = 1, kCamera = 2, kVehicle = 3, kGrow = 9;
constexpr u32 kFlameSlots[] = {4, 5, 6, 7, 8};
// Offsets of the camera's own words within its slot: the speed that modes 3 and 4 use, the yaw
// speed of modes 24 and 25, and the size of the shake.
constexpr u32 kAngleSpeed = 92, kYawSpeed = 96, kShake = 124;

class Scene15 : public Scenes151718 {
 protected:
  // Entry `entry`'s cue sequence: states and durations.
  void cues(u32 entry, std::initializer_list<std::pair<s16, u16>> sequence) {
    // Each entry gets 0x100 bytes, the first half for states and the second for durations, so a
    // sequence can hold at most 64 cues before it runs into its neighbour. Entry 1 has its states
    // at kCues + 0x100 and its durations at kCues + 0x180. The table then takes the two addresses
    // as one 8-byte pair per entry.
    const u32 states = kCues + 0x100 * entry, durations = states + 0x80;
    u32 k = 0;
    for (const auto& [state, duration] : sequence) {
      set_shalf(states + 2 * k, state);
      set_half(durations + 2 * k, duration);
      k++;
    }
    set(kCueSequences + 8 * entry, states);
    set(kCueSequences + 8 * entry + 4, durations);
  }
  // Tests that run the director alone have no actor to take its requests, and a slot with a
  // pending request refuses the next one. Without this between frames a later request would be
  // lost.
  void clear_requests() {
    for (u32 s = 0; s <= 9; s++) set_request(s, 0);
  }
  std::vector<s16> requests() const {
    std::vector<s16> r;
    for (u32 s = 0; s <= 9; s++) r.push_back(request(s));
    return r;
  }
};

// ---- Director ----

TEST_F(Scene15, FirstCueActsOnTheFirstUpdateAndEachWaitLastsItsDurationPlusOne) {
  set(kEntryIndex, 1);
  // If this sequence were read by mistake, the scene would already end on frame 3: act, wait one
  // frame, end.
  cues(0, {{5, 0}, {64, 0}});  // another entry's sequence, never read
  cues(1, {{5, 2}, {8, 0}, {64, 0}});
  set(kLoopRunning, 1);
  set(kLoopResult, 7);
  EXPECT_EQ(run(kDirectorStart, kDirector), 1u);
  // Frame by frame, what reaches the camera (cleared after each frame) and the loop flag.
  struct Frame {
    s16 camera;
    u32 running;
  };
  // State 5 acts on frame 1 and its duration of 2 makes three waiting frames, 2 to 4. State 8 acts
  // on frame 5, which reaches the camera as request 6, and waits on frame 6. The end code clears
  // the loop flag on frame 7, and frame 8 shows that nothing more happens.
  const Frame frames[] = {{5, 1}, {0, 1}, {0, 1}, {0, 1}, {6, 1}, {0, 1}, {0, 0}, {0, 0}};
  u32 n = 1;
  for (const Frame& f : frames) {
    clear_requests();
    EXPECT_EQ(run(kDirectorUpdate, kDirector), 1u);
    EXPECT_EQ(request(kCamera), f.camera) << "frame " << n;
    EXPECT_EQ(word(kLoopRunning), f.running) << "frame " << n;
    n++;
  }
  // The result was set to 7 beforehand, so 0 shows that the director wrote it.
  EXPECT_EQ(word(kLoopResult), 0u);
  EXPECT_EQ(phase(kDirector), 0) << "the director rests after the end";
}

// A sequence without its end code, its durations right after its states: the director ends the
// scene after its last cue instead of reading the durations as states; so does an entry whose
// two arrays are one.
TEST_F(Scene15, ASequenceWithoutItsEndCodeEndsTheSceneAfterItsLastCue) {
  set(kEntryIndex, 0);
  // Three states take 6 bytes, so the durations begin exactly where a fourth state would be read.
  const u32 states = kCues, durations = kCues + 6;
  for (u32 k = 0; k < 3; k++) {
    set_shalf(states + 2 * k, 5);  // a camera request
    set_half(durations + 2 * k, 0);
  }
  set(kCueSequences, states);
  set(kCueSequences + 4, durations);
  set(kLoopRunning, 1);
  EXPECT_EQ(run(kDirectorStart, kDirector), 1u);
  u32 requests = 0;
  int ended = 0;
  // The limit of 40 makes a director that never ends fail the checks below instead of hanging the
  // test.
  for (int n = 1; n <= 40 && ended == 0; n++) {
    clear_requests();
    EXPECT_EQ(run(kDirectorUpdate, kDirector), 1u);
    if (request(kCamera) == 5) requests += 1;
    if (word(kLoopRunning) == 0) ended = n;
  }
  EXPECT_EQ(requests, 3u);
  // The cues act on frames 1, 3 and 5, each followed by one waiting frame for its duration of 0,
  // and the scene ends on frame 7.
  EXPECT_EQ(ended, 7) << "three cues of two frames, then the end";

  set(kCueSequences + 4, states);
  set(kLoopRunning, 1);
  // With both addresses equal there is no room for a single state before the durations, so the
  // first update ends the scene.
  EXPECT_EQ(run(kDirectorStart, kDirector), 1u);
  clear_requests();
  EXPECT_EQ(run(kDirectorUpdate, kDirector), 1u);
  EXPECT_EQ(word(kLoopRunning), 0u) << "no cue at all";
  EXPECT_EQ(request(kCamera), 0);
}

TEST_F(Scene15, EachCueStatePostsItsRequestsSoundsAndFades) {
  set(kEntryIndex, 2);
  // The ambient sounds are a table of three halfwords per entry, hence 6 bytes times the entry
  // index of 2. State 61 is expected to play these three.
  for (u32 k = 0; k < 3; k++) set_half(kAmbientSounds + 6 * 2 + 2 * k, static_cast<u16>(40 + k));
  // Slots 0 (fade), 2 (camera), 3 (vehicle), 4 to 8 (flames), 9 (growing objects).
  struct Case {
    s16 state;
    std::vector<s16> requests;  // slots 0 to 9
    std::vector<u32> effects;
    std::vector<u32> particles_stopped;
    s32 rate, step;  // -1: untouched
  };
  // Reading one row: state 10 sends 12 to the fade, 7 to the camera and 1 to the growing objects,
  // with fade rate 1 and step 128. The last two rows are states that do nothing.
  const Case cases[] = {
      {2, {0, 0, 2, 2, 3, 3, 3, 3, 3, 0}, {28, 29, 30}, {}, -1, -1},
      {3, {0, 0, 3, 3, 3, 3, 3, 3, 3, 0}, {}, {34, 35, 36}, -1, -1},
      {4, {0, 0, 4, 4, 3, 3, 3, 3, 3, 0}, {}, {}, -1, -1},
      {5, {0, 0, 5, 0, 0, 0, 0, 0, 0, 0}, {}, {}, -1, -1},
      {6, {13, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {}, 1, 64},
      {7, {12, 0, 0, 5, 4, 4, 4, 4, 4, 0}, {}, {}, 1, 64},
      {8, {0, 0, 6, 0, 0, 0, 0, 0, 0, 0}, {}, {}, -1, -1},
      {9, {13, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {}, 1, 128},
      {10, {12, 0, 7, 0, 0, 0, 0, 0, 0, 1}, {}, {}, 1, 128},
      {16, {0, 0, 4, 16, 3, 3, 3, 3, 3, 0}, {}, {}, -1, -1},
      {17, {0, 0, 16, 0, 0, 0, 0, 0, 0, 0}, {}, {}, -1, -1},
      {18, {0, 0, 17, 0, 0, 0, 0, 0, 0, 0}, {}, {}, -1, -1},
      {24, {0, 0, 4, 24, 3, 3, 3, 3, 3, 0}, {}, {}, -1, -1},
      {25, {0, 0, 24, 0, 0, 0, 0, 0, 0, 0}, {}, {}, -1, -1},
      {61, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {40, 41, 42}, {}, -1, -1},
      {62, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {25, 26, 27}, {}, -1, -1},
      {63, {13, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {}, 2, 4},
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {}, -1, -1},
      {11, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {}, -1, -1},
  };
  for (const Case& c : cases) {
    const std::string what = "state " + std::to_string(c.state);
    clear_requests();
    // No state sets a rate or step of -1, so finding it afterwards means the word was left alone.
    set_s(kFadeRate, -1);
    set_s(kFadeStep, -1);
    // The state is put straight into the phase, which tests it without a cue sequence around it.
    // The counter of 9 is a marker that acting on a state must not change.
    set_phase(kDirector, c.state);
    set_shalf(slot(kDirector) + kCounterWord, 9);
    run(kDirectorUpdate, kDirector);
    EXPECT_EQ(requests(), c.requests) << what;
    std::vector<u32> played, stopped;
    for (const auto& call : calls({kPlayEffect})) played.push_back(call.args[0]);
    for (const auto& call : calls({kStopParticles})) stopped.push_back(call.args[0]);
    std::vector<u32> wanted;
    // Sounds are compared as full effect numbers with the bank in them, whereas the stopped
    // particles are logged as plain numbers.
    for (u32 e : c.effects) wanted.push_back(effect(e));
    EXPECT_EQ(played, wanted) << what;
    EXPECT_EQ(stopped, c.particles_stopped) << what;
    EXPECT_EQ(sword(kFadeRate), c.rate) << what;
    EXPECT_EQ(sword(kFadeStep), c.step) << what;
    const bool acts = c.state != 0 && c.state != 11;
    // An acting state moves on to phase 1, the wait. States 0 and 11 stay where they are.
    EXPECT_EQ(phase(kDirector), acts ? 1 : c.state) << what;
    EXPECT_EQ(shalf(slot(kDirector) + kCounterWord), 9) << what << ": the wait is kept";
  }
}

// The director's state 5 would post 5 to the camera, but the pending 8 makes the slot refuse it,
// and the director does not keep the request for later.
TEST_F(Scene15, ARequestToABusyCameraIsLost) {
  set_request(kCamera, 8);  // a code the camera does not take
  set_phase(kDirector, 5);
  run(kDirectorUpdate, kDirector);
  EXPECT_EQ(request(kCamera), 8);
}

// ---- Camera ----

class Scene15Camera : public Scene15 {
 protected:
  // The camera tests begin just after the start routine, with request 1 still pending. The first
  // update therefore always shows view 1 unless the test replaces the request.
  void SetUp() override {
    Scene15::SetUp();
    set_vec(kPlayerPosition, 0x1800000, -0x40000, 0x5000000);
    run(kCamera15Start, kCamera);
  }
  u32 update() { return run(kCamera15Update, kCamera); }
  void set_angle(s16 pitch, s16 yaw) {
    set_shalf(kCameraAngle, pitch);
    set_shalf(kCameraAngle + 2, yaw);
    set_shalf(kCameraAngle + 4, 0);
  }
};

TEST_F(Scene15Camera, StartsOnTheFixedPointAndShowsViewOneOnItsFirstUpdate) {
  EXPECT_EQ(target(), (std::array<s32, 3>{0x1800000, -0x40000, 0x5000000}));
  EXPECT_EQ(follow(), target());
  EXPECT_EQ(request(kCamera), 1);
  EXPECT_EQ(slot_word(kCamera, kShake), 4096);
  EXPECT_EQ(word(kViewCenterY), 120u);
  update();
  EXPECT_EQ(request(kCamera), 0);
  EXPECT_EQ(sword(kCameraDistance), 0x500000);
  EXPECT_EQ(angle(), (std::array<s16, 3>{336, 3920, 0}));
  EXPECT_EQ(phase(kCamera), 0);
}

TEST_F(Scene15Camera, ViewsByRequest) {
  struct Case {
    s16 code;
    s32 distance;
    s16 pitch, yaw, mode;
    s32 shake;
  };
  // Codes 1 to 4 set the view at once, stay in mode 0 and leave the shake alone. Codes 6 and 17
  // begin the moving modes 3 and 16, and for those the request and the mode are what gets checked.
  const Case cases[] = {
      {1, 0x500000, 336, 3920, 0, 0x7000}, {2, 0x4D0000, 3168, 896, 0, 0x7000},
      {3, 0x400000, 48, 352, 0, 0x7000},   {4, 0x400000, 48, 2400, 0, 0x7000},
      {6, 0x200000, -88, 3672, 3, 4096},   {17, 0x400000, 224, 1944, 16, 4096},
  };
  for (const Case& c : cases) {
    set_phase(kCamera, 0);
    // None of these starting values belongs to a view, so the checks can tell a word the request
    // wrote from one it left alone.
    set_slot_word(kCamera, kShake, 0x7000);
    set_s(kCameraDistance, 1);
    set_angle(1, 1);
    set_request(kCamera, c.code);
    set_s(kViewKind, 1);  // angles as the request left them, before any mode step
    update();
    EXPECT_EQ(request(kCamera), 0) << c.code;
    EXPECT_EQ(phase(kCamera), c.mode) << c.code;
    if (c.mode == 0) {
      EXPECT_EQ(sword(kCameraDistance), c.distance) << c.code;
      EXPECT_EQ(angle(), (std::array<s16, 3>{c.pitch, c.yaw, 0})) << c.code;
      EXPECT_EQ(slot_word(kCamera, kShake), c.shake) << c.code;
    }
  }
}

// set_request overwrites the pending code directly, which lets the loop try one after another. The
// kRequest entry goes through the real posting routine and returns 0 when refused, so an unknown
// code blocks the camera until something else clears it.
TEST_F(Scene15Camera, ACodeOutsideTheTableStaysForGood) {
  update();  // view 1
  for (const s16 code : {8, 9, 15, 18, 25, -1}) {
    set_request(kCamera, code);
    update();
    EXPECT_EQ(request(kCamera), code);
    EXPECT_EQ(phase(kCamera), 0);
    EXPECT_EQ(angle(), (std::array<s16, 3>{336, 3920, 0})) << code;
    EXPECT_EQ(run(kRequest, kCamera, 2), 0u) << "later requests are refused";
  }
}

// Each run one step short of its point: the origin moves with the target; then the frame the
// point is passed: the target is set on it, the origin stays, the next mode begins.
TEST_F(Scene15Camera, ARunSetsItsPointAndLeavesTheOriginInThatFrame) {
  // One row per run: the mode, the point it heads for, the target's step per frame and the mode
  // that follows. A speed word of 0 means that no speed is checked for that row.
  struct Case {
    s16 mode;
    s32 px, pz;
    s32 step_x, step_z;  // the target's step
    s16 next;
    s32 shake;  // after the frame; -1 for unchanged
    u32 speed_word;
    s32 speed;
  };
  const Case cases[] = {
      {1, 0x1F9E000, 0x5998000, -0x42D00, 0x6D300, 2, 0x10000 - 128, 0, 0},
      {16, 0x1F9E000, 0x5998000, -0x42D00, 0x6D300, 17, 0x8000 - 512, 0, 0},
      {24, 0x2152000, 0x5AA3000, -0x42D00, 0x6D300, 25, -1, kYawSpeed, 0x10000 - 512},
      {3, 0x1498000, 0x4AF2000, -0x4C400, -0x65580, 4, -1, kAngleSpeed, 0x20000 - 2048},
  };
  for (const Case& c : cases) {
    const std::string what = "mode " + std::to_string(c.mode);
    set_phase(kCamera, c.mode);
    set_slot_word(kCamera, kShake, 4096);
    set_slot_word(kCamera, kAngleSpeed, -0x8000);
    // Two steps before the point in x, so the first frame ends one step short.
    const s32 x0 = c.px - 2 * c.step_x - 1, z0 = c.pz - 2 * c.step_z + (c.step_z > 0 ? 1 : -1);
    // In mode 1 the target starts 0x859FF beyond the point in x. One step of -0x42D00 leaves
    // 0x42CFF, and the second would end at -1, just past it, so the target is set on the point.
    // The z start is shifted by one in the direction of its step so that both axes pass in the
    // same frame.
    set_vec(kCameraTarget, x0, -0x40000, z0);
    set_vec(kTerrainOrigin, 1000, 0, 2000);
    update();
    EXPECT_EQ(phase(kCamera), c.mode) << what;
    EXPECT_EQ(target()[0], x0 + c.step_x) << what;
    EXPECT_EQ(origin(), (std::array<s32, 3>{1000 + c.step_x, 0, 2000 + c.step_z})) << what;
    update();
    EXPECT_EQ(target()[0], c.px) << what;
    EXPECT_EQ(target()[2], c.pz) << what;
    // After two frames the origin has moved by one step only. Anyone changing the arrival code
    // must keep target and origin out of step here.
    EXPECT_EQ(origin(), (std::array<s32, 3>{1000 + c.step_x, 0, 2000 + c.step_z}))
        << what << ": the origin stays in the frame the point is reached";
    EXPECT_EQ(phase(kCamera), c.next) << what;
    // The values in the table are those after one frame of the next mode: mode 2 takes 128 off a
    // shake of 0x10000, and mode 25 takes 512 off a yaw speed of 0x10000.
    update();  // the next mode's first step
    if (c.shake >= 0) {
      EXPECT_EQ(slot_word(kCamera, kShake), c.shake) << what;
    }
    if (c.speed_word != 0) {
      EXPECT_EQ(slot_word(kCamera, c.speed_word), c.speed) << what;
    }
    EXPECT_EQ(target()[0], c.px) << what << ": the point is kept";
  }
}

TEST_F(Scene15Camera, ARunsPitchFallsThenRisesToNoMoreThan128) {
  update();  // view 1: pitch 336
  set_angle(0, 100);
  set_request(kCamera, 5);
  set_vec(kCameraTarget, 0x6000000, 0, 0);  // far from the point: the run goes on
  set_s(kCameraDistance, 0x100000);
  std::vector<s16> pitches;
  for (int f = 0; f < 60; f++) {
    update();
    pitches.push_back(angle()[0]);
  }
  EXPECT_EQ(pitches[0], -8);
  // The yaw falls by 8 a frame, from 100 to -380, while the distance grows by 0x8000 a frame, from
  // 0x100000 to 0x2E0000.
  EXPECT_EQ(angle()[1], static_cast<s16>(100 - 8 * 60));
  EXPECT_EQ(sword(kCameraDistance), 0x100000 + 60 * 0x8000);
  // The index counts from 0, so the bounds below put the lowest pitch somewhere in frames 37 to
  // 50.
  const auto lowest = std::min_element(pitches.begin(), pitches.end()) - pitches.begin();
  EXPECT_GT(lowest, 35);
  EXPECT_LT(lowest, 50);
  for (int f = 0; f < 200; f++) update();
  EXPECT_EQ(angle()[0], 128) << "never past 128";
}

TEST_F(Scene15Camera, TurnsBurstsAndSlowingTurnsEnd) {
  update();  // view 1
  // Mode 4 turns 65 frames from 0x20000, then stands still.
  set_phase(kCamera, 4);
  set_slot_word(kCamera, kAngleSpeed, 0x20000);
  set_angle(0, 0);
  int frames = 0;
  while (phase(kCamera) == 4 && frames < 1000) {
    update();
    frames++;
  }
  EXPECT_EQ(frames, 65);
  s32 turned = 0;
  // The speed falls by 2048 a frame and 0x20000 is 64 times that, so counting the step at speed 0
  // there are 65 frames. The yaw gains speed >> 12 each time, 32 at first, and ends at 1024, a
  // quarter turn.
  for (s32 speed = 0x20000; speed >= 0; speed -= 2048) turned += speed >> 12;
  EXPECT_EQ(angle()[1], turned);
  EXPECT_EQ(slot_word(kCamera, kAngleSpeed), 0);
  // Request 7's burst lasts 32 frames.
  set_request(kCamera, 7);
  frames = 0;
  // The request is taken inside the first update, so the phase is not yet 5 before it. Testing the
  // condition first would end the loop with no frames counted.
  do {
    update();
    frames++;
  } while (phase(kCamera) == 5 && frames < 1000);
  EXPECT_EQ(frames, 32);
  EXPECT_EQ(slot_word(kCamera, kShake), 4096);
  // Mode 25 slows to 0 and stays.
  set_phase(kCamera, 25);
  set_slot_word(kCamera, kYawSpeed, 0x10000);
  set_angle(0, 1000);
  // The speed needs 128 frames to fall from 0x10000 to 0 in steps of 512, so 300 frames also show
  // that it does not go negative. The yaw loses 976 in all and ends at 24.
  for (int f = 0; f < 300; f++) update();
  EXPECT_EQ(phase(kCamera), 25);
  EXPECT_EQ(slot_word(kCamera, kYawSpeed), 0);
  turned = 0;
  for (s32 speed = 0x10000; speed > 0; speed -= 512) turned += speed >> 12;
  EXPECT_EQ(angle()[1], 1000 - turned);
}

TEST_F(Scene15Camera, ShakeWidths) {
  struct Case {
    s32 size;
    s16 low, high;
  };
  // The size shifted right by 12 is the number of different offsets, centred on 0: 0x10000 gives
  // 16, from -8 to 7, and 4096 gives just 0, which is no shake.
  const Case cases[] = {{4096, 0, 0}, {0x10000, -8, 7}, {0x40000, -32, 31}};
  set_s(kViewKind, 1);  // no placement: the eye moves by the offset alone
  for (const Case& c : cases) {
    set_phase(kCamera, 0);
    set_slot_word(kCamera, kShake, c.size);
    s16 low = 1000, high = -1000;
    for (int f = 0; f < 400; f++) {
      // The offset is added to whatever the view holds, so both heights are put back each frame to
      // keep the offsets from piling up. Eye and look-at point must move by the same amount.
      set_shalf(kViewSetup + 2, 100);
      set_shalf(kViewSetup + 10, -50);
      update();
      const s16 offset = static_cast<s16>(eye_y() - 100);
      EXPECT_EQ(at_y(), -50 + offset);
      low = std::min(low, offset);
      high = std::max(high, offset);
    }
    EXPECT_EQ(low, c.low) << c.size;
    EXPECT_EQ(high, c.high) << c.size;
  }
}

TEST_F(Scene15Camera, SettlesNeverEnd) {
  struct Case {
    s16 mode;
    s32 shake, fall;
  };
  for (const Case c : {Case{2, 0x10000, 128}, Case{17, 0x8000, 512}}) {
    set_phase(kCamera, c.mode);
    set_slot_word(kCamera, kShake, c.shake);
    update();
    EXPECT_EQ(slot_word(kCamera, kShake), c.shake - c.fall);
    // The shake falls to a floor of 4096, in 480 frames for mode 2 and 56 for mode 17. The many
    // frames after that show that neither the size nor the mode changes again.
    for (int f = 0; f < 2000; f++) update();
    EXPECT_EQ(phase(kCamera), c.mode);
    EXPECT_EQ(slot_word(kCamera, kShake), 4096);
  }
}

TEST_F(Scene15Camera, AFixedViewKindSkipsThePlacementOnly) {
  update();
  set_s(kViewKind, 1);
  // Marker values for an eye that must stay put. The shake is still at 4096 here, so its offset of
  // 0 does not disturb the middle one.
  set_shalf(kViewSetup, 77);
  set_shalf(kViewSetup + 2, 88);
  set_shalf(kViewSetup + 4, 99);
  set_vec(kCameraTarget, 0x6000000, 0, 0);
  set_request(kCamera, 5);
  update();
  EXPECT_EQ(svec(kViewSetup), (std::array<s16, 3>{77, 88, 99})) << "the view is not placed";
  EXPECT_EQ(target()[0], 0x6000000 - 0x42D00) << "the run goes on";
  EXPECT_EQ(angle()[1], 3920 - 8);
  // With view kind 0 the same frame places the eye.
  set_s(kViewKind, 0);
  update();
  EXPECT_NE(svec(kViewSetup), (std::array<s16, 3>{77, 88, 99}));
}

// ---- Growing objects ----

class Scene15Grow : public Scene15 {
 protected:
  // The quads are 40 bytes apart, and the word at offset 4 holds the colour in its low 24 bits.
  // The mask drops the primitive's code in the top byte, the one read at offset 7 in the next
  // test.
  u32 colour(u32 object, u32 buffer, u32 quad) const {
    return word(packets(object, buffer) + 40 * quad + 4) & 0xFFFFFF;
  }
};

TEST_F(Scene15Grow, StartsIdleWithTranslucentQuads) {
  EXPECT_EQ(run(kGrowStart, kGrow), 3u);
  for (u32 o : {9u, 10u}) {
    for (u32 q = 0; q < kPrimitives; q++) {
      EXPECT_EQ(memory[packets(o, 0) + 40 * q + 7], 0x2E) << o << ": textured, semi-transparent";
      EXPECT_EQ(memory[packets(o, 1) + 40 * q + 7], memory[packets(o, 0) + 40 * q + 7]);
    }
  }
  EXPECT_EQ(position(kGrow), (std::array<s32, 3>{0x1498000, -0x80000, 0x4AF2000}));
}

TEST_F(Scene15Grow, RunsOnAnyWakeUpFadesIn43FramesAndIdles) {
  run(kGrowStart, kGrow);
  set_request(kGrow, 5);  // not 1: stays, and the actor runs anyway
  std::vector<u32> levels;
  u32 result = 1;
  int frames = 0;
  while (result == 1 && frames < 100) {
    // The display index picks which of the two packet buffers a frame writes, so each colour is
    // read from the buffer just drawn. A result of 1 keeps the actor awake and 3 lets it idle.
    set_s(kDisplayIndex, frames & 1);
    result = run(kGrowUpdate, kGrow);
    levels.push_back(colour(9, frames & 1, 2) & 0xFF);
    EXPECT_EQ(colour(10, frames & 1, 0), colour(9, frames & 1, 2));
    frames++;
  }
  EXPECT_EQ(request(kGrow), 5);
  EXPECT_EQ(result, 3u);
  ASSERT_EQ(frames, 43);
  EXPECT_EQ(levels.front(), 128u);
  // The level starts at 128 and drops by 3 a frame, so after 42 drops the 43rd frame draws 2. The
  // next drop passes below 0, where the stored level is held at 0.
  EXPECT_EQ(levels.back(), 2u);
  EXPECT_EQ(colour(9, 0, 0), 0x020202u) << "the last frame drew buffer 0";
  EXPECT_EQ(colour(10, 1, 1), 0x050505u) << "the one before, buffer 1";
  EXPECT_EQ(slot_word(kGrow, 88), 0);
  // The objects take the whole units of the slot's 20.12 position: 0x1498000 >> 12 is 5272, and
  // -0x80000 >> 12 is -128.
  EXPECT_EQ(object_position(9), (std::array<s32, 3>{5272, -128, 19186}));
  EXPECT_EQ(object_position(10), object_position(9));
  // Scales in the last frame: first 42 x 384, second -2048 + 42 x 384, each drawn sideways.
  EXPECT_EQ(matrix(9, 0, 0), 42 * 384);
  EXPECT_EQ(matrix(9, 1, 1), 4096);
  EXPECT_EQ(matrix(9, 2, 2), 42 * 384);
  EXPECT_EQ(matrix(10, 0, 0), -2048 + 42 * 384);
  // The scale is drawn first and raised afterwards, so the slot is one step of 384 ahead of the
  // matrix.
  EXPECT_EQ(slot_word(kGrow, 80), 43 * 384);
}

TEST_F(Scene15Grow, ARequestOfOneIsClearedAndTheScalesStopAt0x7FFF) {
  run(kGrowStart, kGrow);
  set_request(kGrow, 1);
  // 0x7F00 + 384 would be 0x8080, which is negative as a signed halfword, so the scale stops at
  // 0x7FFF.
  set_slot_word(kGrow, 80, 0x7F00);
  set_slot_word(kGrow, 84, -2048);
  run(kGrowUpdate, kGrow);
  EXPECT_EQ(request(kGrow), 0);
  EXPECT_EQ(slot_word(kGrow, 80), 0x7FFF);
  EXPECT_EQ(slot_word(kGrow, 84), -2048 + 384);
  EXPECT_EQ(matrix(10, 0, 0), -2048) << "object 10 mirrored at first";
}

TEST_F(Scene15Grow, ALevelLandingOnZeroStaysAwakeOneFrameMore) {
  run(kGrowStart, kGrow);
  // 3 - 3 is exactly 0, and the actor idles only when the level would go below 0. It therefore
  // draws one more frame at level 0 before it returns 3.
  set_slot_word(kGrow, 88, 3);
  EXPECT_EQ(run(kGrowUpdate, kGrow), 1u);
  EXPECT_EQ(run(kGrowUpdate, kGrow), 3u);
}

}  // namespace
}  // namespace worldmap_scene15_test
}  // namespace worldmap_scenes_15_17_18_test

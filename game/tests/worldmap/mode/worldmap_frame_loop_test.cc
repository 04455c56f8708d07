// The world map's frame loop: its set-up, the pad words ORed per frame, the stream's error
// hold, both pauses, the encounter, Select and menu-request steps, both texture-animation sets,
// and the loop's end.
#include "worldmap_mode_fixture.h"

namespace worldmap_mode_test {
namespace {

constexpr u16 kStart = 0x0800, kSelect = 0x0100;

class WorldmapFrameLoop : public WorldmapModeTest {
 protected:
  void SetUp() override {
    WorldmapModeTest::SetUp();
    set(kMovementMode, 1);
    set(kLoopResult, 7);
    set(kMenuRequested, 0);
    set(kFadeActive, 0);
    set(kExpired, 0);
    place_actor();
  }
  // Runs the loop; the actor stops it in frame `last`.
  void run_loop(u32 last) {
    actor_step(last, {.stop = 5});
    call(kFrameLoop);
  }
  std::size_t pauses() const { return count(kVoicesSilenced); }
  // Whether a pause began in frame 0 (after the actor's first run, before its second).
  bool paused_in_frame0() const {
    s32 run = -1;
    for (const Call& c : calls({kActorRan, kVoicesSilenced})) {
      if (c.tag == kActorRan) run = static_cast<s32>(c.args[0]);
      if (c.tag == kVoicesSilenced && run == 0) return true;
    }
    return false;
  }
  // The pad's vertical-blank count the actor saw in each of its runs.
  std::vector<u32> vblanks_seen() const {
    std::vector<u32> out;
    for (const Call& c : calls({kActorRan})) out.push_back(c.args[3]);
    return out;
  }
};

TEST_F(WorldmapFrameLoop, SetUpRunsTheActorsOnceAndFillsBufferZeroFirst) {
  set(kLoopResult, 6);
  run_loop(1);
  // The set-up's pass ran the actor's start; frames 0 and 1 its update, in buffers 0 and 1.
  const auto runs = calls({kActorRan});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].args[1], 0u);
  EXPECT_EQ(runs[1].args[1], 1u);
  EXPECT_EQ(sword(kResuming), 6);
  EXPECT_EQ(sword(kLoopRunning), 0);
  EXPECT_EQ(sword(kLoopResult), 5);
  EXPECT_EQ(calls({kFillStarted}),
            (std::vector<Call>{logged(kFillStarted, {0}), logged(kFillStarted, {1})}));
  // One picture every two vertical blanks: VSync (2) once a frame.
  EXPECT_EQ(calls({kVSync}), (std::vector<Call>{logged(kVSync, {0}), logged(kVSync, {2}),
                                                logged(kVSync, {2}), logged(kVSync, {0})}));
  EXPECT_EQ(count(kStreamDrained), 1u);
}

TEST_F(WorldmapFrameLoop, TwoStatesQueuedInOneFrameAreOred) {
  // A press and then a state without it: only their OR sees Start.
  pads({{0, 0, kStart}, {0, 0, 0}, {1, 0, kStart}});
  run_loop(1);
  EXPECT_EQ(pauses(), 1u);
  EXPECT_EQ(count(kVoicesRestored), 1u);
  EXPECT_EQ(calls({kPauseImage}), std::vector<Call>{logged(kPauseImage, {100})});
}

TEST_F(WorldmapFrameLoop, APauseDiscardsTheBlanksItLasted) {
  pads({{0, 0, kStart}, {1, 0, kStart}});
  run_loop(1);
  EXPECT_EQ(pauses(), 1u);
  const auto seen = vblanks_seen();
  ASSERT_EQ(seen.size(), 2u);
  // Frame 0 waits two blanks; the pause's are not counted.
  EXPECT_EQ(seen[1], seen[0] + 2);
}

struct HeldOffCase {
  const char* name;
  ActorStep frame0;
  bool pauses;
  bool encounter_step;
};

const HeldOffCase kHeldOff[] = {
    {"nothing claims the frame", {}, true, true},
    {"a menu is requested", {.menu = 1}, false, false},
    {"a fade runs", {.fade = 1}, false, false},
    {"an encounter timer ran out", {.expired = 1}, false, true},
    {"the loop was stopped", {.stop = 0}, false, true},
};

class WorldmapStartHeldOff : public WorldmapFrameLoop,
                             public ::testing::WithParamInterface<HeldOffCase> {};

TEST_P(WorldmapStartHeldOff, StartPausesOnlyWhenNothingElseClaimsTheFrame) {
  const HeldOffCase& c = GetParam();
  set(kMovementMode, 0);  // a request in mode 0 waits and opens nothing
  actor_step(0, c.frame0);
  // Start in frame 0; the later ones end any pause.
  pads({{0, 0, kStart}, {1, 0, kStart}, {2, 0, kStart}});
  if (c.frame0.stop == kKeep) {
    run_loop(1);
  } else {
    call(kFrameLoop);
  }
  EXPECT_EQ(paused_in_frame0(), c.pauses);
  EXPECT_EQ(count(kEncounterCheck) > 0, c.encounter_step);
  // An expiry that did not start a battle is dropped in every case.
  EXPECT_EQ(sword(kExpired), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldmapStartHeldOff, ::testing::ValuesIn(kHeldOff),
                         [](const auto& info) { return test_name(info.param.name); });

TEST_F(WorldmapFrameLoop, AnExpiryWhileANameShowsReachesTheEncounterStepAndIsDropped) {
  actor_step(0, {.expired = 2, .path_name = 14});
  run_loop(1);
  const auto steps = calls({kEncounterCheck});
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0], logged(kEncounterCheck, {2, 14}));
  EXPECT_EQ(steps[1], logged(kEncounterCheck, {0, 14}));
}

TEST_F(WorldmapFrameLoop, AMissingControllerPausesUntilOneAnswers) {
  set(kNoPadCalls, 3);  // the frame's test and the first two paused frames find no pad
  run_loop(1);
  EXPECT_EQ(pauses(), 1u);
  EXPECT_EQ(calls({kPauseImage}).size(), 3u);
  EXPECT_EQ(count(kVoicesRestored), 1u);
}

TEST_F(WorldmapFrameLoop, SelectTogglesTheOverlayEvenDuringAFade) {
  actor_step(0, {.fade = 1});
  pads({{0, 0, kSelect}});
  set_half(kOverlayHidden, 0);
  run_loop(1);
  EXPECT_EQ(half(kOverlayHidden), 1);
}

TEST_F(WorldmapFrameLoop, SelectTogglesBackAndForth) {
  pads({{0, 0, kSelect}, {1, 0, kSelect}, {2, 0, 0}, {3, 0, kSelect}});
  set_half(kOverlayHidden, 0);
  run_loop(3);
  EXPECT_EQ(half(kOverlayHidden), 1);  // toggled in frames 0, 1 and 3
}

TEST_F(WorldmapFrameLoop, TheStreamsErrorStateHoldsTheFrame) {
  actor_step(0, {.stream_errors = 2});
  run_loop(2);
  // Frame 1's stream step: two error answers, each followed by a blank, then the frame goes on.
  std::vector<Call> seen;
  bool in_frame1 = false;
  for (const Call& c : calls({kActorRan, kStreamStep, kVSync, kFillStarted})) {
    if (c.tag == kActorRan) in_frame1 = c.args[0] == 0;  // from frame 0's actors on
    if (in_frame1 && c.tag != kActorRan) seen.push_back(c);
    if (in_frame1 && c.tag == kFillStarted) break;
  }
  EXPECT_EQ(seen,
            (std::vector<Call>{logged(kVSync, {2}), logged(kStreamStep, {3}), logged(kVSync, {0}),
                               logged(kStreamStep, {3}), logged(kVSync, {0}),
                               logged(kStreamStep, {0}), logged(kFillStarted, {1})}));
}

// A menu request by movement mode: on foot or in gears the menu opens, in a special vehicle the
// map is left by the fixed exit, otherwise the request waits.
struct RequestCase {
  const char* name;
  s32 movement;
  bool leaves;
};

const RequestCase kRequests[] = {
    {"mode 0 waits", 0, false},
    {"mode 4 leaves", 4, true},
    {"mode 7 leaves", 7, true},
    {"mode 8 waits", 8, false},
};

class WorldmapMenuRequest : public WorldmapFrameLoop,
                            public ::testing::WithParamInterface<RequestCase> {};

TEST_P(WorldmapMenuRequest, SpecialVehiclesLeaveByTheFixedExit) {
  const RequestCase& c = GetParam();
  set(kMovementMode, static_cast<u32>(c.movement));
  set_half(kReturnFlags, 0x4003);
  set(kCurrentPath, 0);
  actor_step(0, {.menu = 1});
  run_loop(2);
  EXPECT_EQ(count(kMenuRun), 0u);
  if (c.leaves) {
    EXPECT_EQ(sword(kMenuRequested), 1);
    EXPECT_EQ(count(kActorRan), 1u);
    EXPECT_EQ(sword(kLoopResult), 0);
    EXPECT_EQ(word(kCurrentPath), kFixedExit2);
    EXPECT_EQ(half(kReturnFlags), 0x6003);
  } else {
    // The request waits through the frames; the frame the loop stops in drops it.
    const auto runs = calls({kActorRan});
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2].args[4], 1u);
    EXPECT_EQ(sword(kMenuRequested), 0);
    EXPECT_EQ(sword(kLoopResult), 5);
    EXPECT_EQ(word(kCurrentPath), 0u);
    EXPECT_EQ(half(kReturnFlags), 0x4003);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldmapMenuRequest, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return test_name(info.param.name); });

TEST_F(WorldmapFrameLoop, ARequestDuringAFadeIsDropped) {
  set(kMovementMode, 7);
  actor_step(0, {.menu = 1, .fade = 1});
  run_loop(1);
  EXPECT_EQ(sword(kMenuRequested), 0);
  EXPECT_EQ(sword(kLoopResult), 5);
}

// Texture animations: the first set's images lie 16 bytes apart, the second's a whole
// rectangle apart. The frame list (3, 2), (5, 1), (end) from frame 0 with 2 frames to go shows
// 5, 3, 3, 5, 3, 3 in frames 1 to 6.
class WorldmapTextureAnims : public WorldmapFrameLoop {
 protected:
  static constexpr u32 kFrames = 0x80042A00, kSlot = 0x80042A40, kImages = 0x80042B00;
  void animate(bool second, s16 w, s16 h) {
    const u32 records = kAnimRecords;
    set(records, kImages);
    set(records + 4, kSlot);
    set_half(records + 8, 0);
    set_half(records + 10, 2);
    set_half(kSlot, 640);
    set_half(kSlot + 2, 0);
    set_half(kSlot + 4, static_cast<u16>(w));
    set_half(kSlot + 6, static_cast<u16>(h));
    set(kSlot + 12, kFrames);
    const s16 list[] = {3, 2, 5, 1, 0, -1};
    for (u32 k = 0; k < 6; k++) set_half(kFrames + 2 * k, static_cast<u16>(list[k]));
    // Image i's pixels all hold i + 1 (as many as the largest stride needs).
    for (u32 i = 0; i < 8; i++) {
      const u32 stride = second ? static_cast<u32>(w * h * 2) : 16;
      for (u32 b = 0; b < stride; b += 2)
        set_half(kImages + i * stride + b, static_cast<u16>(i + 1));
    }
    set(second ? kAnim2Count : kAnimCount, 1);
    set(second ? kAnims2 : kAnims, records);
  }
  u16 shown() { return vram(640, 0, 1, 1)[0]; }
};

class WorldmapFirstAnimSet : public WorldmapTextureAnims,
                             public ::testing::WithParamInterface<u32> {};

TEST_P(WorldmapFirstAnimSet, StepsThroughItsList) {
  const u32 frames = GetParam();
  const u16 shown_after[] = {0, 0, 6, 4, 4, 6, 4};  // image + 1; 0: nothing uploaded yet
  const s16 frame_after[] = {0, 0, 1, 0, 0, 1, 0};
  paint(640, 0, 8, 2, std::vector<u16>(16, 0));
  animate(false, 4, 2);
  run_loop(frames - 1);
  EXPECT_EQ(shown(), shown_after[frames]);
  EXPECT_EQ(static_cast<s16>(half(kAnimRecords + 8)), frame_after[frames]);
}

INSTANTIATE_TEST_SUITE_P(Frames, WorldmapFirstAnimSet, ::testing::Range(1u, 7u));

// A frame of duration 0 is neither the list's end nor over at once: its count goes past 0
// without meeting it, so its image stays.
TEST_F(WorldmapTextureAnims, AFrameOfDurationZeroKeepsItsImage) {
  paint(640, 0, 8, 2, std::vector<u16>(16, 0));
  animate(false, 4, 2);
  set_half(kFrames + 6, 0);  // (image 5, duration 0)
  run_loop(7);               // eight frames: image 5 from the second on
  EXPECT_EQ(shown(), 6);
  EXPECT_EQ(static_cast<s16>(half(kAnimRecords + 8)), 1);
  EXPECT_EQ(static_cast<s16>(half(kAnimRecords + 10)), -6);
}

TEST_F(WorldmapTextureAnims, TheSecondSetsImagesAreWholeRectanglesApart) {
  paint(640, 0, 8, 2, std::vector<u16>(16, 0));
  animate(true, 8, 2);
  run_loop(1);  // frame 2 of the list shows image 5
  EXPECT_EQ(shown(), 6);
  EXPECT_EQ(vram(647, 1, 1, 1)[0], 6);
}

// The loop's end shows the last finished picture from y 0: ending on buffer 0 copies the lower
// picture up, ending on buffer 1 leaves the upper one as it is.
class WorldmapLoopEnd : public WorldmapFrameLoop, public ::testing::WithParamInterface<u32> {};

TEST_P(WorldmapLoopEnd, ShowsTheLastFinishedPictureAtTheTop) {
  const u32 last = GetParam();
  paint(0, 0, 320, 4, pattern(320, 4, 1));
  paint(0, 216, 320, 4, pattern(320, 4, 2));
  run_loop(last);
  EXPECT_EQ(word(kBufferIndex), last);
  EXPECT_EQ(vram(0, 0, 320, 4), pattern(320, 4, last == 0 ? 2 : 1));
}

INSTANTIATE_TEST_SUITE_P(Buffers, WorldmapLoopEnd, ::testing::Values(0u, 1u));

}  // namespace
}  // namespace worldmap_mode_test

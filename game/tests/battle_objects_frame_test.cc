// The objects' steps of a battle frame: the selected object kept clear of the others and of the
// stage's circles; the object update with its stage steps and animation track; the nine kinds
// of animation events, their sizes and effects; the attached objects placed on their parents.
#include <map>

#include "tests/battle_objects_frame_world.h"

namespace battle_objects_frame_test {
namespace {

using Clearance = ObjectsFrameTest;
using ObjectUpdate = ObjectsFrameTest;
using AnimationEvents = ObjectsFrameTest;
using AttachedObjects = ObjectsFrameTest;

// ---- clearance ----

TEST_F(Clearance, OnlyStandingFreeCombatantsWhoseHeightsOverlapPush) {
  // The rows differ from the first in one condition or in the height, so a failing row names the
  // rule that broke.
  struct Case {
    const char* what;
    u32 selected, other;
    s32 other_y;
    u16 selected_flags, mask;
    u8 other_parent, other_shown;
    bool pushes;
  };
  // Both objects are 100 high and reach from y - 100 to y. The selected one covers -100 to 0: at y
  // 100 the other covers 0 to 100 and merely touches, at 99 it covers -1 to 99 and pushes. The
  // same holds at the top for -100 and -99.
  const Case cases[] = {
      {"an overlapping combatant", 2, 4, 50, 0, 0, 0xFF, 1, true},
      {"clearance off for the selected object", 2, 4, 50, 0x20, 0, 0xFF, 1, false},
      {"another flag bit", 2, 4, 50, 0x10, 0, 0xFF, 1, true},
      {"index 11 is no obstacle", 2, 11, 50, 0, 0, 0xFF, 1, false},
      {"its slot passed by the mask", 2, 4, 50, 0, 1 << 4, 0xFF, 1, false},
      {"another slot in the mask", 2, 4, 50, 0, 1 << 3, 0xFF, 1, true},
      {"attached to another", 2, 4, 50, 0, 0, 3, 1, false},
      {"not standing", 2, 4, 50, 0, 0, 0xFF, 0, false},
      {"its top touching the selected foot", 2, 4, 100, 0, 0, 0xFF, 1, false},
      {"one unit into it", 2, 4, 99, 0, 0, 0xFF, 1, true},
      {"its foot touching the selected top", 2, 4, -100, 0, 0, 0xFF, 1, false},
      {"one unit into the top", 2, 4, -99, 0, 0, 0xFF, 1, true},
  };
  for (const Case& c : cases) {
    start();
    const u32 s = make_object(c.selected, {0, 0, 0});
    const u32 o = make_object(c.other, {50, c.other_y, 60});
    set_half(s + obj::kFlags, c.selected_flags);
    set_byte(o + obj::kParent, c.other_parent);
    set_byte(o + obj::kShown, c.other_shown);
    set_half(kSelectedIndex, static_cast<u16>(c.selected));
    set_half(kSelectedMask, c.mask);
    // Heights and radii are word tables indexed by object number, apart from the objects
    // themselves.
    for (u32 i : {c.selected, c.other}) set_s(kHeights + 4 * i, 100);
    set_s(kRadii + 4 * c.selected, 10);
    set_s(kRadii + 4 * c.other, 25);
    call(kClearance);
    const auto pushes = calls(kCallKeepAway);
    // ASSERT keeps the checks below from reading a push that was not logged.
    ASSERT_EQ(pushes.size(), c.pushes ? 1u : 0u) << c.what;
    if (c.pushes) {
      EXPECT_EQ(pushes[0].arg(0), static_cast<s32>(c.selected)) << c.what;
      EXPECT_EQ(pushes[0].arg(1), 50) << c.what;
      EXPECT_EQ(pushes[0].arg(2), 60) << c.what;
      // The distance to keep is the sum of both radii, 10 + 25. The height decides whether there
      // is a push but is not passed on.
      EXPECT_EQ(pushes[0].arg(3), 35) << c.what;
    }
  }
}

TEST_F(Clearance, NeverAgainstItselfAndCirclesAfterTheObjects) {
  const u32 s = make_object(1, {0, 0, 0});
  make_object(0, {10, 0, 0});
  make_object(5, {20, 0, 0});
  set_half(kSelectedIndex, 1);
  for (u32 i : {0u, 1u, 5u}) set_s(kHeights + 4 * i, 100);
  set_s(kRadii + 4 * 1, 10);
  set_s(kRadii + 4 * 0, 1);
  set_s(kRadii + 4 * 5, 2);
  const s16 circles[] = {300, 400, 7, -30, -40, 9};
  // A stage circle is three halfwords: x, z and radius.
  for (u32 i = 0; i < 6; i++) set_shalf(kCircles + 2 * i, circles[i]);
  set_half(kStageCircleCount, 2);
  call(kClearance);
  const auto pushes = calls(kCallKeepAway);
  ASSERT_EQ(pushes.size(), 4u);
  // Objects come first in index order, then the circles, with the selected object's radius 10
  // added to each: 1, 2, 7 and 9 give 11, 12, 17 and 19. Four pushes in all means none against
  // object 1 itself.
  const std::array<s32, 3> expected[] = {{10, 0, 11}, {20, 0, 12}, {300, 400, 17}, {-30, -40, 19}};
  for (u32 k = 0; k < 4; k++) {
    EXPECT_EQ(pushes[k].arg(0), 1);
    EXPECT_EQ(pushes[k].arg(1), expected[k][0]) << k;
    EXPECT_EQ(pushes[k].arg(2), expected[k][1]) << k;
    EXPECT_EQ(pushes[k].arg(3), expected[k][2]) << k;
  }
  // The double moved the selected object out along x each time: the last push left it there.
  EXPECT_EQ(root(s)[0], -30 + 19);

  start();
  make_object(1, {0, 0, 0});
  set_half(kSelectedIndex, 1);
  set_half(kStageCircleCount, 0xFFFF);  // negative: no circle
  call(kClearance);
  EXPECT_TRUE(calls(kCallKeepAway).empty());
  set_half(kSelectedIndex, 40);  // past the table: no selected object
  // One circle is offered again, so an empty log comes from the missing selected object and not
  // from a lack of obstacles.
  set_half(kStageCircleCount, 1);
  call(kClearance);
  EXPECT_TRUE(calls(kCallKeepAway).empty());
}

// ---- the object update ----

// A sound event (kind 5) whose first effect number tells the events apart; bank kind 0 and no
// filter, so it plays effect n.
struct TrackEvent {
  s16 frame;
  u8 n;
};

// Gives object 0 an animation track of sound events, so that the effects played in a step show
// which events fired.
class Track : public ObjectsFrameTest {
 protected:
  u32 o = 0;
  void SetUp() override {
    ObjectsFrameTest::SetUp();
    o = make_object(0);
    set_byte(kScene + 863, 0);
  }
  // Lays the events out as consecutive 8-byte records. counter is the current frame, loop the
  // frame at which it restarts (negative for none), and run the number of events already used out
  // of the count.
  void track(const std::vector<TrackEvent>& events, s16 loop, s16 counter = 0, s16 run = 0) {
    u32 a = kTracks;
    for (const TrackEvent& e : events) {
      set_shalf(a, e.frame);
      set_bytes(a + 2, {5, e.n, 0, 0, 0, 0, 0});
      a += 8;
    }
    set_shalf(o + obj::kFrame, counter);
    set_shalf(o + obj::kLoop, loop);
    set_shalf(o + obj::kRun, run);
    set_shalf(o + obj::kCount, static_cast<s16>(events.size()));
    set(o + obj::kNext, kTracks);
    set(o + obj::kFirst, kTracks);
  }
  // The effects played by each of `steps` one-step frames.
  std::vector<std::vector<s32>> played(u32 steps) {
    std::vector<std::vector<s32>> out;
    for (u32 k = 0; k < steps; k++) {
      // The log is emptied before each step, so a step's list holds its own effects alone.
      clear_log();
      call(kUpdateObjects, {1});
      std::vector<s32> ids;
      for (const Call& c : calls(kCallPlay)) ids.push_back(c.arg(0));
      out.push_back(ids);
    }
    return out;
  }
  s16 counter() const { return shalf(o + obj::kFrame); }
};

using V = std::vector<std::vector<s32>>;

TEST_F(Track, EventsFireOnTheirFramesInTrackOrder) {
  // The first two events share frame 0 and fire in one step. Three records of 8 bytes leave the
  // next pointer at 24.
  track({{0, 1}, {0, 2}, {2, 3}}, -1);
  EXPECT_EQ(played(4), (V{{1, 2}, {}, {3}, {}}));
  EXPECT_EQ(counter(), 4);
  EXPECT_EQ(shalf(o + obj::kRun), 3);
  EXPECT_EQ(word(o + obj::kNext), kTracks + 24);
}

TEST_F(Track, APassedEventBlocksTheRestUntilTheRestart) {
  // The counter starts at 2, past the waiting event's frame 1, and that event holds back the one
  // on frame 2 as well. The steps run at frames 2, 3, 0, 1, 2, 3, so both fire after the restart
  // at 4.
  track({{1, 1}, {2, 2}}, 4, 2);
  EXPECT_EQ(played(6), (V{{}, {}, {}, {1}, {2}, {}}));
}

TEST_F(Track, NoEventOnceTheCountIsUsedUp) {
  // run already equals the count of 1, so the event on frame 0 stays silent while the counter
  // moves on.
  track({{0, 1}}, -1, 0, 1);
  EXPECT_EQ(played(1), (V{{}}));
  EXPECT_EQ(counter(), 1);
}

TEST_F(Track, ALoopOfOneFiresFrameZeroEveryStep) {
  // The counter goes from 0 to 1, meets the loop and returns to 0, so frame 1 is never reached.
  // Firing a third time with a count of 2 shows that the restart also clears the used events.
  track({{0, 1}, {1, 2}}, 1);
  EXPECT_EQ(played(3), (V{{1}, {1}, {1}}));
  EXPECT_EQ(counter(), 0);
}

TEST_F(Track, ANegativeLoopRunsOnAndWrapsToOff) {
  track({{0, 1}}, -1, 32766, 1);
  played(1);
  EXPECT_EQ(counter(), 32767);
  played(1);
  EXPECT_EQ(counter(), -32768);
  // Once the counter has wrapped to a negative value the track is off, and further steps leave it
  // alone.
  played(2);
  EXPECT_EQ(counter(), -32768);
}

TEST_F(Track, AnEventThatDoesNotAdvanceUsesUpThePass) {
  // Kind 0 returns its own address: met again at once, counted each time.
  set_shalf(kTracks, 0);
  set_bytes(kTracks + 2, {0, 0});
  // A sound event that would play effect 9 waits behind the kind 0 event; silence below proves it
  // was not reached.
  set_shalf(kTracks + 4, 0);
  set_bytes(kTracks + 6, {5, 9, 0, 0, 0, 0, 0});
  set_shalf(o + obj::kFrame, 0);
  set_shalf(o + obj::kCount, 3);
  set(o + obj::kNext, kTracks);
  set(o + obj::kFirst, kTracks);
  EXPECT_EQ(played(1), (V{{}}));
  // The one pass ends when the three allowed events are used up, all on the same record, so the
  // next pointer has not moved.
  EXPECT_EQ(shalf(o + obj::kRun), 3);
  EXPECT_EQ(word(o + obj::kNext), kTracks);
}

TEST_F(Track, StepsTweenAndAnimateBeforeOneScriptFrame) {
  struct Case {
    const char* what;
    u8 shown, scaled;
    u32 steps;
    u32 tweens, script_result;
    u32 pose_tag;
  };
  const Case cases[] = {
      {"three steps", 1, 0, 3, 3, 1 | 2 | 4, kCallPose},
      {"posed with part scales", 1, 1, 1, 1, 1, kCallPoseScaled},
      {"no stage step: posed, not tweened", 1, 0, 0, 0, 0, kCallPose},
      {"not standing", 0, 0, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    start();
    o = make_object(0);
    set_byte(o + obj::kShown, c.shown);
    set_byte(o + obj::kPoseScaled, c.scaled);
    set_shalf(o + obj::kTweenTag, 77);
    set_shalf(o + obj::kScale, 2048);
    // One sound event on each of frames 0 to 2, so every step of the longest case has one to fire.
    track({{0, 1}, {1, 2}, {2, 3}}, -1);
    set(kTweenResults, 1);
    set(kTweenResults + 4, 2);
    set(kTweenResults + 8, 4);
    set(kFrameTicks, 3);
    call(kUpdateObjects, {c.steps});
    const auto log = calls();
    std::vector<u32> tags;
    for (const Call& k : log) tags.push_back(k.tag);
    std::vector<u32> expected;
    if (c.shown) {
      // Ground and pose come once per frame, before the steps. A step then tweens and fires its
      // event, which logs bank, play and volume.
      expected = {kCallGround, c.pose_tag};
      for (u32 s = 0; s < c.steps; s++) {
        expected.insert(expected.end(), {kCallTweens, kCallBank, kCallPlay, kCallVolume});
      }
    }
    // The script runs once in each case, even for an object that is not shown.
    expected.push_back(kCallScript);
    EXPECT_EQ(tags, expected) << c.what;
    const Call script = calls(kCallScript).at(0);
    EXPECT_EQ(script.args[0], o) << c.what;
    EXPECT_EQ(script.args[1], kEffectPool) << c.what;
    // The script receives the tween results of all steps joined by OR: 1, 2 and 4 make 7, and no
    // steps make 0.
    EXPECT_EQ(script.args[2], c.script_result) << c.what;
    EXPECT_EQ(script.args[3], c.steps) << c.what;
    EXPECT_EQ(script.args[4], 3u) << c.what;
    for (const Call& t : calls(kCallTweens)) {
      EXPECT_EQ(t.args[2], 77u) << c.what;
      EXPECT_EQ(t.arg(3), 2048) << c.what;
    }
    // An object that is not shown keeps its counter at 0 although steps were asked for.
    EXPECT_EQ(counter(), c.shown ? static_cast<s16>(c.steps) : 0) << c.what;
  }
}

TEST_F(ObjectUpdate, EmptyEntriesAndObjectsWithoutTheirFirstWordAreSkipped) {
  make_object(3);
  // This entry is filled but its first word is cleared next, while the entries never made are
  // empty. Object 3 is the one left to reach its script.
  const u32 off = make_object(7);
  set(off, 0);
  call(kUpdateObjects, {1});
  const auto scripts = calls(kCallScript);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].args[0], kFirstObject + 3 * kObjectSpan);
}

}  // namespace
}  // namespace battle_objects_frame_test

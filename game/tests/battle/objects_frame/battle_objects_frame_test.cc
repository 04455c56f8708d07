// The objects' steps of a battle frame: the selected object kept clear of the others and of the
// stage's circles; the object update with its stage steps and animation track; the nine kinds
// of animation events, their sizes and effects; the attached objects placed on their parents.
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "battle_objects_frame_fixture.h"
#include "battle_objects_frame_track.h"

namespace battle_objects_frame_test {
namespace {

using Clearance = ObjectsFrameTest;
using ObjectUpdate = ObjectsFrameTest;
using AnimationEvents = ObjectsFrameTest;
using AttachedObjects = ObjectsFrameTest;

// ---- clearance ----

TEST_F(Clearance, OnlyStandingFreeCombatantsWhoseHeightsOverlapPush) {
  // The selected object stands at y 0 and the other at other_y. The mask has one bit per slot, and
  // a parent of 0xFF means the object is attached to nothing.
  struct Case {
    const char* what;
    u32 selected, other;
    s32 other_y;
    u16 selected_flags, mask;
    u8 other_parent, other_shown;
    bool pushes;
  };
  // Up is negative y and both objects are 100 tall, so the selected one spans -100 to 0. At y 100
  // the other spans 0 to 100 and only touches it; at y 99 it spans -1 to 99 and overlaps by one
  // unit. The same holds at -100 and -99 on the other side.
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
    // A fresh world for each case; otherwise the obstacle of one case, such as slot 4, would still
    // stand and push in the next.
    start();
    const u32 s = make_object(c.selected, {0, 0, 0});
    const u32 o = make_object(c.other, {50, c.other_y, 60});
    set_half(s + obj::kFlags, c.selected_flags);
    set_byte(o + obj::kParent, c.other_parent);
    set_byte(o + obj::kShown, c.other_shown);
    set_half(kSelectedIndex, static_cast<u16>(c.selected));
    set_half(kSelectedMask, c.mask);
    for (u32 i : {c.selected, c.other}) set_s(kHeights + 4 * i, 100);
    set_s(kRadii + 4 * c.selected, 10);
    set_s(kRadii + 4 * c.other, 25);
    call(kClearance);
    const auto pushes = calls(kCallKeepAway);
    ASSERT_EQ(pushes.size(), c.pushes ? 1u : 0u) << c.what;
    if (c.pushes) {
      EXPECT_EQ(pushes[0].arg(0), static_cast<s32>(c.selected)) << c.what;
      EXPECT_EQ(pushes[0].arg(1), 50) << c.what;
      EXPECT_EQ(pushes[0].arg(2), 60) << c.what;
      // The distance to keep is the sum of the two radii, 10 + 25.
      EXPECT_EQ(pushes[0].arg(3), 35) << c.what;
    }
  }
}

// Object 1 is selected with objects 0 and 5 beside it and two stage circles, so the log shows both
// the order of the pushes and that object 1 is not measured against itself.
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
  // A circle is three halfwords, x, z and radius, so the first one lies at (300, 400) with radius
  // 7.
  for (u32 i = 0; i < 6; i++) set_shalf(kCircles + 2 * i, circles[i]);
  set_half(kStageCircleCount, 2);
  call(kClearance);
  const auto pushes = calls(kCallKeepAway);
  ASSERT_EQ(pushes.size(), 4u);
  // Each row is x, z and distance. The selected radius 10 is added to 1 and 2 for the objects in
  // index order, then to 7 and 9 for the circles.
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
  // The count is valid again, so the empty log below comes from the index alone and not from a
  // lack of circles.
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

// Object 0 with a track of sound events. A test lays the track, runs single steps and compares the
// effect numbers heard in each, which shows exactly when each event fired.
class Track : public ObjectsFrameTest {
 protected:
  u32 o = 0;
  void SetUp() override {
    ObjectsFrameTest::SetUp();
    o = make_object(0);
    // The sound tests set this scene byte to 0, 2 or 3. At 0 no extra scene sound is played, so
    // one event is heard as one effect.
    set_byte(kScene + 863, 0);
  }
  // The counter is the track frame the next step will look at, and run is how many events of the
  // pass are already used. Starting run at the number of events leaves none to fire. A negative
  // loop never restarts the track.
  void track(const std::vector<TrackEvent>& events, s16 loop, s16 counter = 0, s16 run = 0) {
    u32 a = kTracks;
    for (const TrackEvent& e : events) {
      set_shalf(a, e.frame);
      // Seven bytes from offset 2 reach one byte into the next event, whose frame is then written
      // over it. The events therefore have to be laid from first to last.
      set_bytes(a + 2, {5, e.n, 0, 0, 0, 0, 0});
      a += 8;
    }
    set_shalf(o + obj::kFrame, counter);
    set_shalf(o + obj::kLoop, loop);
    set_shalf(o + obj::kRun, run);
    // The count is what ends a pass, as the track itself has no end mark.
    set_shalf(o + obj::kCount, static_cast<s16>(events.size()));
    set(o + obj::kNext, kTracks);
    set(o + obj::kFirst, kTracks);
  }
  // The effects played by each of `steps` one-step frames.
  std::vector<std::vector<s32>> played(u32 steps) {
    std::vector<std::vector<s32>> out;
    for (u32 k = 0; k < steps; k++) {
      // Cleared before each step so that a list holds just the effects of that step.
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

// The counter goes through 0, 1, 2 and 3. Effects 1 and 2 share frame 0, frame 1 is empty, and
// effect 3 waits for frame 2. The next event then lies three 8-byte events on, at kTracks + 24.
TEST_F(Track, EventsFireOnTheirFramesInTrackOrder) {
  track({{0, 1}, {0, 2}, {2, 3}}, -1);
  EXPECT_EQ(played(4), (V{{1, 2}, {}, {3}, {}}));
  EXPECT_EQ(counter(), 4);
  EXPECT_EQ(shalf(o + obj::kRun), 3);
  EXPECT_EQ(word(o + obj::kNext), kTracks + 24);
}

// The counter starts at 2 while the next event is for frame 1. That event can't match, and the one
// for frame 2 behind it isn't looked at. After frame 3 the loop of 4 restarts at 0, and frames 1
// and 2 then play effects 1 and 2.
TEST_F(Track, APassedEventBlocksTheRestUntilTheRestart) {
  track({{1, 1}, {2, 2}}, 4, 2);
  EXPECT_EQ(played(6), (V{{}, {}, {}, {1}, {2}, {}}));
}

// The event's frame matches, but run 1 has already reached the count of 1, so nothing plays. The
// counter still moves on.
TEST_F(Track, NoEventOnceTheCountIsUsedUp) {
  track({{0, 1}}, -1, 0, 1);
  EXPECT_EQ(played(1), (V{{}}));
  EXPECT_EQ(counter(), 1);
}

// After each step the counter would be 1, which is the loop length, so it goes back to 0 together
// with the first event. The event for frame 1 is never reached.
TEST_F(Track, ALoopOfOneFiresFrameZeroEveryStep) {
  track({{0, 1}, {1, 2}}, 1);
  EXPECT_EQ(played(3), (V{{1}, {1}, {1}}));
  EXPECT_EQ(counter(), 0);
}

TEST_F(Track, ANegativeLoopRunsOnAndWrapsToOff) {
  track({{0, 1}}, -1, 32766, 1);
  played(1);
  EXPECT_EQ(counter(), 32767);
  played(1);
  // One past 32767 wraps the signed halfword to -32768. A negative counter means the track is off,
  // so the two further steps leave it alone.
  EXPECT_EQ(counter(), -32768);
  played(2);
  EXPECT_EQ(counter(), -32768);
}

TEST_F(Track, AnEventThatDoesNotAdvanceUsesUpThePass) {
  // Kind 0 returns its own address: met again at once, counted each time.
  set_shalf(kTracks, 0);
  set_bytes(kTracks + 2, {0, 0});
  set_shalf(kTracks + 4, 0);
  // Effect 9 lies behind the kind 0 event and would be heard if the track ever got past it.
  set_bytes(kTracks + 6, {5, 9, 0, 0, 0, 0, 0});
  set_shalf(o + obj::kFrame, 0);
  set_shalf(o + obj::kCount, 3);
  set(o + obj::kNext, kTracks);
  set(o + obj::kFirst, kTracks);
  // The kind 0 event is met three times within one step. Each time counts, so run reaches the
  // count of 3 and ends the loop, with the next event still at the start.
  EXPECT_EQ(played(1), (V{{}}));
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
  // The tween doubles answer 1, 2 and 4 in turn, and the script gets them combined by or: three
  // steps give 7, one step gives 1, and no step gives 0.
  const Case cases[] = {
      {"three steps", 1, 0, 3, 3, 1 | 2 | 4, kCallPose},
      {"posed with part scales", 1, 1, 1, 1, 1, kCallPoseScaled},
      {"no stage step: posed, not tweened", 1, 0, 0, 0, 0, kCallPose},
      {"not standing", 0, 0, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting again also sets the tween call count back to 0, so each case gets the answer 1
    // first.
    start();
    o = make_object(0);
    set_byte(o + obj::kShown, c.shown);
    set_byte(o + obj::kPoseScaled, c.scaled);
    set_shalf(o + obj::kTweenTag, 77);
    set_shalf(o + obj::kScale, 2048);
    // One event on each of frames 0, 1 and 2 lets every stage step of the first case fire exactly
    // one sound.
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
      // Grounding and posing happen once per update, before the stage steps. A step tweens first
      // and then fires its event, which asks for the bank, plays the effect and sets its volume.
      expected = {kCallGround, c.pose_tag};
      for (u32 s = 0; s < c.steps; s++) {
        expected.insert(expected.end(), {kCallTweens, kCallBank, kCallPlay, kCallVolume});
      }
    }
    // The script runs once at the end, even for an object that isn't standing or when there was no
    // stage step.
    expected.push_back(kCallScript);
    EXPECT_EQ(tags, expected) << c.what;
    const Call script = calls(kCallScript).at(0);
    EXPECT_EQ(script.args[0], o) << c.what;
    EXPECT_EQ(script.args[1], kEffectPool) << c.what;
    EXPECT_EQ(script.args[2], c.script_result) << c.what;
    EXPECT_EQ(script.args[3], c.steps) << c.what;
    EXPECT_EQ(script.args[4], 3u) << c.what;
    for (const Call& t : calls(kCallTweens)) {
      EXPECT_EQ(t.args[2], 77u) << c.what;
      EXPECT_EQ(t.arg(3), 2048) << c.what;
    }
    // An object that isn't standing keeps its counter at 0, so its track waits until it is shown.
    EXPECT_EQ(counter(), c.shown ? static_cast<s16>(c.steps) : 0) << c.what;
  }
}

TEST_F(ObjectUpdate, EmptyEntriesAndObjectsWithoutTheirFirstWordAreSkipped) {
  make_object(3);
  // Object 7 keeps its table entry but has its first word cleared below. The single script call
  // must then belong to object 3.
  const u32 off = make_object(7);
  set(off, 0);
  call(kUpdateObjects, {1});
  const auto scripts = calls(kCallScript);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].args[0], kFirstObject + 3 * kObjectSpan);
}

// ---- animation events ----

class Events : public ObjectsFrameTest {
 protected:
  u32 o = 0;
  void SetUp() override {
    ObjectsFrameTest::SetUp();
    o = make_event_object(*this);
  }
  // The event at kEvent: frame 0, the kind, then the given bytes from offset 3.
  u32 run_event(u8 kind, std::initializer_list<int> bytes) {
    // Bytes a test doesn't give are 0 and nothing is left from the event before. The longest event
    // is 28 bytes, so 32 cover each kind.
    for (u32 a = kEventAt; a < kEventAt + 32; a++) set_byte(a, 0);
    set_byte(kEventAt + 2, kind);
    set_bytes(kEventAt + 3, bytes);
    // The event returns the address of the next one, so the difference is its length; 0 means it
    // returned its own address and the track would stay there.
    return call(kEvent, {o, kEventAt}) - kEventAt;
  }
  u32 trail(u32 i) const { return event_object_trail(o, i); }
};

TEST_F(Events, EachKindIsAsLongAsItsRecord) {
  struct Case {
    const char* what;
    u8 kind;
    std::vector<int> bytes;
    u32 size;
  };
  // Trackers, trails and image animations are shorter when they turn something off. An index past
  // the count still gives the full length for its on or off form, since a wrong length would make
  // the track read the next event from the middle of a record.
  const std::vector<Case> cases = {
      {"sprite", 1, {0}, 20},
      {"tracker on", 2, {0, 1}, 18},
      {"tracker off", 2, {0, 0}, 6},
      {"tracker 2 on", 2, {2, 1}, 18},
      {"tracker 2 off", 2, {2, 0}, 6},
      {"screen trail on", 3, {0, 1}, 28},
      {"screen trail off", 3, {1, 0}, 6},
      {"trail past the count on", 3, {2, 1}, 28},
      {"trail past the count off", 3, {2, 0}, 6},
      {"world trail on", 4, {0, 1}, 28},
      {"world trail off", 4, {0, 0}, 6},
      {"sound", 5, {1}, 8},
      {"results", 6, {}, 4},
      {"part", 7, {0, 1, 1}, 6},
      {"reactions", 8, {}, 10},
      {"image on", 9, {0, 1}, 28},
      {"image off", 9, {0, 0}, 6},
      {"image at the count", 9, {2, 1}, 28},
      {"image relative without a place", 9, {0, 1, 0, 0x80}, 0},
      {"kind 0", 0, {}, 0},
      {"kind 10", 10, {}, 0},
  };
  for (const Case& c : cases) {
    // The place is -1 just for the relative image case, which expects length 0. The other cases
    // have a place, so they can't stop for lack of one.
    set_shalf(o + obj::kImagePlace, c.size == 0 && c.kind == 9 ? -1 : 0);
    const auto list = c.bytes;
    for (u32 a = kEventAt; a < kEventAt + 32; a++) set_byte(a, 0);
    set_byte(kEventAt + 2, c.kind);
    for (u32 k = 0; k < list.size(); k++) set_byte(kEventAt + 3 + k, static_cast<u8>(list[k]));
    EXPECT_EQ(call(kEvent, {o, kEventAt}) - kEventAt, c.size) << c.what;
  }
}

// (255, 0, 0) to black over 10 gives 16320 and 1632; the green 100 to 50 gives 6400 and 320.
TEST_F(Events, ATrailStartsWithItsColourInSixtyFourthsAndItsFade) {
  // The record looks in use before the event. The stop writes -1 into this same halfword, so the 3
  // found there afterwards shows that the stop comes before the new values.
  set_shalf(trail(1), 5);
  // After the index and the on byte come 3, the 9 that is capped to 7, the fade length 10, the two
  // colours and two sets of three halfwords. Halfwords are low byte first, so 0xFD, 0xFF is -3.
  EXPECT_EQ(run_event(4, {1, 1, 3, 9,    10,   255, 100, 0, 0, 50, 0, 1,
                          0, 2, 0, 0xFD, 0xFF, 4,   0,   5, 0, 6,  0, 2}),
            28u);
  ASSERT_EQ(calls(kCallStopFade).size(), 1u);
  EXPECT_EQ(calls(kCallStopFade)[0].args[0], trail(1));
  const u32 r = trail(1);
  EXPECT_EQ(shalf(r), 3);
  EXPECT_EQ(byte(r + 2), 1);  // world space
  EXPECT_EQ(byte(r + 3), 2);
  EXPECT_EQ(word(r + 4), kEffectSpritePool);
  EXPECT_EQ(word(r + 8), 0u);
  EXPECT_EQ((std::array<s16, 3>{shalf(r + 12), shalf(r + 14), shalf(r + 16)}),
            (std::array<s16, 3>{1, 2, -3}));
  EXPECT_EQ((std::array<u16, 3>{half(r + 20), half(r + 22), half(r + 24)}),
            (std::array<u16, 3>{4, 5, 6}));
  EXPECT_EQ(half(r + 92), 0);
  EXPECT_EQ(half(r + 94), 0xFFFF);
  EXPECT_EQ(shalf(r + 96), 7);  // 9 capped
  EXPECT_EQ(shalf(r + 98), 10);
  EXPECT_EQ((std::array<s16, 6>{shalf(r + 100), shalf(r + 102), shalf(r + 104), shalf(r + 106),
                                shalf(r + 108), shalf(r + 110)}),
            (std::array<s16, 6>{16320, 6400, 0, 1632, 320, 0}));

  clear_log();
  // Kind 3 stops the trail that kind 4 started: the two kinds share the same records and differ in
  // the space their trails are in.
  EXPECT_EQ(run_event(3, {1, 0}), 6u);
  EXPECT_EQ(shalf(r), -1);
  clear_log();
  EXPECT_EQ(run_event(3, {2, 0}), 6u);  // past the count: nothing stopped
  EXPECT_TRUE(calls(kCallStopFade).empty());
}

TEST_F(Events, ATrackerFollowsItsObjectWithTheColourInSixteenths) {
  // Trackers are 20 bytes apart, so this is the second one.
  const u32 t1 = kTrackers + 20;
  // The byte after the on flag is 0 here, which gives the tracker an object; the later event has 1
  // there and gets -1. Colours are scaled by 16, so 255 becomes 4080 and 128 becomes 2048. The
  // bytes 0xF8, 0xFF are -8.
  EXPECT_EQ(run_event(2, {1, 1, 0, 3, 255, 128, 0, 0, 0, 7, 0, 0xF8, 0xFF, 9, 0}), 18u);
  EXPECT_EQ(shalf(t1 + 16), 2);
  EXPECT_EQ(shalf(t1 + 18), 3);
  EXPECT_EQ((std::array<s16, 3>{shalf(t1 + 8), shalf(t1 + 10), shalf(t1 + 12)}),
            (std::array<s16, 3>{0, 7, -8}));
  EXPECT_EQ(shalf(t1 + 6), 9);
  // Column 2 of each row of the colour matrix.
  EXPECT_EQ((std::array<s16, 3>{shalf(kColors + 4), shalf(kColors + 10), shalf(kColors + 16)}),
            (std::array<s16, 3>{4080, 2048, 0}));
  // Column 1 is not touched by the second tracker.
  EXPECT_EQ(shalf(kColors + 2), 0);

  run_event(2, {0, 1, 1, 0, 1, 1, 1});
  EXPECT_EQ(shalf(kTrackers + 16), -1);  // no object
  run_event(2, {1, 0});
  // Turning the tracker off clears the halfword that held 9.
  EXPECT_EQ(shalf(t1 + 6), 0);
  // Tracker 2 names none: nothing changes.
  const u32 before = word(kColors + 4);
  run_event(2, {2, 1, 0, 3, 1, 1, 1});
  run_event(2, {2, 0});
  EXPECT_EQ(word(kColors + 4), before);
  EXPECT_EQ(shalf(kTrackers + 20 + 20 + 6), 0);  // nothing written past the two trackers
}

TEST_F(Events, ImageAnimationsTakeTheirCurveAndPlace) {
  struct Case {
    u8 curve;
    u32 routine;
  };
  // A curve number past 3 falls back to the routine of curve 0.
  const Case cases[] = {
      {0, 0x800A3490}, {1, 0x800A3514}, {2, 0x800A3578}, {3, 0x800A35C8}, {4, 0x800A3490}};
  for (const Case& c : cases) {
    clear_log();
    run_event(9, {1, 1, 0, 3, c.curve});
    ASSERT_EQ(calls(kCallStartImage).size(), 1u);
    EXPECT_EQ(calls(kCallStartImage)[0].args[18], c.routine) << int{c.curve};
  }
  clear_log();
  // Byte 0x85 has bit 7 set, so positions are relative to the object's place at (100, 200), and
  // its low bits give mode 5. The target index 5 is past the count and becomes 0. Byte 18 is 0x10,
  // so the second pair moves as well: 30 and 40 become 130 and 240.
  run_event(9, {1,    1,    5,    0x85, 2, 10, 0, 20, 0, 30, 0,    40,  0,
                0xFF, 0xFF, 0x10, 6,    7, 0,  8, 0,  9, 0,  0xF6, 0xFF});
  const Call c = calls(kCallStartImage).at(0);
  const u32 anims = o + obj::kAnimsAt;
  const std::vector<s32> expected = {static_cast<s32>(anims + 48),
                                     0,
                                     5,
                                     0x710,
                                     static_cast<s32>(kColors),
                                     110,
                                     220,
                                     0,
                                     130,
                                     240,
                                     -1,
                                     110,
                                     220,
                                     6,
                                     7,
                                     8,
                                     9,
                                     -10,
                                     static_cast<s32>(0x800A3578)};
  for (u32 k = 0; k < expected.size(); k++) EXPECT_EQ(c.arg(k), expected[k]) << k;
  // The second pair stays where it is unless bits 4 to 7 of byte 18 are 1; no colour matrix
  // without bits 2 to 6; the target animation when its index is below the count.
  clear_log();
  // Mode 3 has none of bits 2 to 6 set, so the colours are 0. Byte 18 is now 0x20, which leaves
  // the second pair at 30 and 40.
  run_event(9, {0, 1, 1, 0x83, 0, 10, 0, 20, 0, 30, 0, 40, 0, 0, 0, 0x20});
  const Call d = calls(kCallStartImage).at(0);
  EXPECT_EQ(d.args[1], anims + 48);
  EXPECT_EQ(d.arg(2), 3);
  EXPECT_EQ(d.arg(4), 0);
  EXPECT_EQ(d.arg(8), 30);
  EXPECT_EQ(d.arg(9), 40);
  clear_log();
  run_event(9, {1, 0});
  ASSERT_EQ(calls(kCallStopImage).size(), 1u);
  EXPECT_EQ(calls(kCallStopImage)[0].args[0], anims + 48);
  clear_log();
  // Index 2 is past the two animations, so nothing is stopped.
  run_event(9, {2, 0});
  EXPECT_TRUE(calls(kCallStopImage).empty());
}

TEST_F(Events, SoundsInALoudSceneAndTheirVolumes) {
  struct Case {
    const char* what;
    u8 scene, variant;
    std::vector<s32> ids;
    s32 volume;
  };
  // Bank kind 1 gives 0x10000 plus the effect. In the loud scene variant 2 adds 8, so 5 and 6
  // become 0xD and 0xE at volume 107. Variants 0 and 1 keep the numbers at volume 60, and variant
  // 1 plays a scene sound first. In the other two scenes the variant changes nothing.
  const std::vector<Case> cases = {
      {"loud scene, variant 0", 3, 0, {0x10005, 0x10006}, 60},
      {"loud scene, variant 2", 3, 2, {0x1000D, 0x1000E}, 107},
      {"loud scene, variant 1", 3, 1, {0x330003 + 10, 0x10005, 0x10006}, 60},
      {"quiet scene, variant 2", 2, 2, {0x10005, 0x10006}, 107},
      {"no scene sound, variant 1", 0, 1, {0x10005, 0x10006}, 107},
  };
  for (const Case& c : cases) {
    clear_log();
    set_byte(kScene + 863, c.scene);
    EXPECT_EQ(run_event(5, {5, 0, 1, 6, c.variant}), 8u);
    std::vector<s32> ids;
    for (const Call& k : calls(kCallPlay)) ids.push_back(k.arg(0));
    EXPECT_EQ(ids, c.ids) << c.what;
    const auto volumes = calls(kCallVolume);
    ASSERT_EQ(volumes.size(), 2u) << c.what;
    // Counted from the end, because the scene sound comes first in the list when it plays and gets
    // no volume call.
    EXPECT_EQ(volumes[0].arg(0), c.ids[c.ids.size() - 2]) << c.what;
    EXPECT_EQ(volumes[1].arg(1), c.volume) << c.what;
  }
  clear_log();
  set_byte(kScene + 863, 0);
  // The fourth byte is the second effect, and 0 there means none.
  run_event(5, {5, 0, 1, 0, 0});
  EXPECT_EQ(calls(kCallPlay).size(), 1u);  // no second effect
  EXPECT_EQ(calls(kCallVolume).size(), 1u);
}

TEST_F(Events, ResultsAndAPartShown) {
  EXPECT_EQ(run_event(6, {}), 4u);
  EXPECT_EQ(calls(kCallResults).size(), 1u);
  set_byte(entry(o, 2) + part::kShown, 1);
  // The low bit of the last byte decides: 2 hides the part and 3 shows it.
  run_event(7, {9, 2, 2});
  EXPECT_EQ(byte(entry(o, 2) + part::kShown), 0);
  run_event(7, {9, 2, 3});
  EXPECT_EQ(byte(entry(o, 2) + part::kShown), 1);
}

// Five target bits are set. Slot 1 starts the event's script, slot 3 is skipped as the first
// selected one, slot 4 starts its own script, slot 5 has a code that starts nothing, and slot 6
// has no object.
TEST_F(Events, HitReactionsByResultCodeSkippingTheSelectedSlot) {
  const u32 t1 = make_object(1), t3 = make_object(3), t4 = make_object(4), t5 = make_object(5);
  set_half(t4 + obj::kFlags, 0x02);
  set_byte(t3 + obj::kReactionFlag, 1);
  set_half(o + obj::kTargets, (1 << 1) | (1 << 3) | (1 << 4) | (1 << 5) | (1 << 6));
  set_half(kSelectedIndex, 3);
  set_half(kSelectedMask, 0x0777);
  set_byte(kFirstSelected, 3);
  set(kAreaEventIndex, 2);
  // With the event index at 2 the codes are read from record 1, the one before it.
  const u32 codes = kEvents + kEventBytes * 1 + 24;
  // One byte per slot, counted from slot 0: slot 1 has code 0, slot 3 has 2, slot 4 has 5 and slot
  // 5 has 6.
  set_bytes(codes, {0, 0, 0, 2, 5, 6, 0});
  EXPECT_EQ(run_event(8, {0, 1, 11, 12, 13, 14, 15}), 10u);
  const auto scripts = calls(kCallStartScript);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].args[0], t1);
  // The event object is passed as the source of the reaction.
  EXPECT_EQ(scripts[0].args[1], o);
  EXPECT_EQ(scripts[0].args[2], kEffectPool);
  EXPECT_EQ(scripts[0].args[3], 11u);
  EXPECT_EQ(scripts[0].args[4], 1u);            // the selected index while it starts
  EXPECT_EQ(scripts[0].args[5], 8u);            // the selected object's bit
  EXPECT_EQ(byte(t3 + obj::kReactionFlag), 0);  // cleared though its script was skipped
  const auto own = calls(kCallOwnScript);
  ASSERT_EQ(own.size(), 1u);  // slot 4 by its flag; slot 5's code 6 starts nothing
  EXPECT_EQ(own[0].args[0], 4u);
  EXPECT_EQ(own[0].args[1], 8u);
  EXPECT_EQ(own[0].args[2], 13u);
  // The index and mask set for the script start are put back, so later steps of the frame see the
  // real selection.
  EXPECT_EQ(half(kSelectedIndex), 3);
  EXPECT_EQ(half(kSelectedMask), 0x0777);
  (void)t5;
}

TEST_F(Events, ASpriteAtAPartOrAtTheSelectedStand) {
  set_shalf(entry(o, 0) + part::kRotation + 2, 200);  // the heading
  set_matrix(entry(o, 0) + part::kBase, identity(), {500, 0, 600});
  set_stand(5, 1000, 50, 2000);
  set_byte(kFirstSelected, 5);
  struct Case {
    const char* what;
    u8 height_mode, absolute;
    s16 scale;
    std::array<s32, 3> at;
    s32 facing, scaled;
  };
  // Offsets (10, 20, 30) are added to the stand at (1000, 50, 2000) or the part at (500, 0, 600);
  // height mode 1 replaces y by the ground at -9. A facing that isn't absolute adds the heading
  // 200 and a quarter turn of 1024. Scale 256 is full size, 4096, so 128 gives 2048.
  const Case cases[] = {
      {"at the stand, own scale", 0x80, 0, 256, {1010, 70, 2030}, 100 + 200 + 1024, 4096},
      {"at the part, half scale", 0, 1, 128, {510, 20, 630}, 100, 2048},
      {"on the ground under the object", 1, 1, 256, {510, -9, 630}, 100, 4096},
  };
  set_shalf(o + obj::kGround, -9);
  for (const Case& c : cases) {
    clear_log();
    set(kTask + 8, 0x80123456);
    EXPECT_EQ(run_event(1, {1, 0, 0, 10, 0, 20, 0, 30, 0, c.height_mode, c.absolute, 100, 0,
                            c.scale & 0xFF, c.scale >> 8, 0, 1}),
              20u)
        << c.what;
    const u32 sprite = kTask + 56;
    // Sprite positions are kept with 16 fraction bits, hence the factor 65536.
    EXPECT_EQ((std::array<s32, 3>{sword(sprite), sword(sprite + 4), sword(sprite + 8)}),
              (std::array<s32, 3>{c.at[0] * 65536, c.at[1] * 65536, c.at[2] * 65536}))
        << c.what;
    EXPECT_EQ(calls(kCallSpriteFacing).at(0).arg(1), c.facing) << c.what;
    EXPECT_EQ(calls(kCallSpriteScale).at(0).arg(1), c.scaled) << c.what;
    EXPECT_EQ(calls(kCallSprite).at(0).args[0], 3u) << c.what;
    EXPECT_EQ(calls(kCallSprite).at(0).args[2], kSharedSource) << c.what;
  }
  // The following block: the object, the part, the task's old update, the offset and mode.
  const u32 block = kTask + 240;
  EXPECT_EQ(word(block + 8), o);
  // The task's old routine has to be read before the draw callback is set, because the double
  // overwrites that same word.
  EXPECT_EQ(word(block + 4), 0x80123456u);
  EXPECT_EQ(calls(kCallDrawCallback).at(0).args[1], 0x800AFC68u);
  EXPECT_EQ((std::array<s16, 4>{shalf(block + 14), shalf(block + 16), shalf(block + 18),
                                shalf(block + 20)}),
            (std::array<s16, 4>{1, 10, 20, 30}));
  // A sprite number past the file's count starts nothing.
  clear_log();
  run_event(1, {2});
  EXPECT_TRUE(calls(kCallSprite).empty());
}

// Past the eleven slots a non-zero filter fails, and a sprite whose selected slot has neither
// an object nor a stand stays at the event object's own part.
TEST_F(Events, AFirstSelectedSlotPastTheElevenSlots) {
  set_byte(kFirstSelected, 13);
  set_matrix(entry(o, 0) + part::kBase, identity(), {500, 0, 600});
  run_event(5, {5, 1, 1, 0, 0});
  EXPECT_TRUE(calls(kCallPlay).empty());
  run_event(5, {5, 0, 1, 0, 0});
  EXPECT_EQ(calls(kCallPlay).size(), 1u);
  // Height mode 0x80 asks for the selected stand. Slot 13 has none, so x is 500 + 10 and z is 600
  // + 30, taken from part 0.
  run_event(1, {0, 0, 0, 10, 0, 20, 0, 30, 0, 0x80, 1, 0, 0, 0, 1});
  EXPECT_EQ(sword(kTask + 56), 510 * 65536);
  EXPECT_EQ(sword(kTask + 64), 630 * 65536);
}

// ---- the frame ----

constexpr u32 kTickList = 0x80017000;

// The nine kinds' track through the objects' steps in the battle frame's order.
TEST_F(Events, AllNineKindsFireOnTheirStepsOverThreeHundredFrames) {
  run_nine_kinds_track(*this, o, [this](u32 f) {
    // Each call runs a single frame, which reads byte 0 of the tick list, so that byte is
    // rewritten with the ticks of frame f every time.
    set_byte(kTickList, static_cast<u8>(nine_kinds_ticks(f)));
    call(kFrames, {1, kTickList});
  });
}

// ---- attached objects ----

TEST_F(AttachedObjects, APlacedChildFollowsItsParentsPart) {
  const u32 parent = make_object(3, {100, 0, 200});
  set_matrix(entry(parent, 0) + part::kBase, identity(), {100, 0, 200});
  // Part 2 turned a quarter about y and moved (10, 20, 30).
  set_matrix(entry(parent, 2) + part::kWorld, {0, 0, 4096, 0, 4096, 0, -4096, 0, 0}, {10, 20, 30});
  const u32 child = make_object(8, {0, 0, 0});
  set_byte(child + obj::kParent, 3);
  set_shalf(child + obj::kParentPart, 2);
  const s16 offset[3] = {5, 6, 7};
  for (u32 i = 0; i < 3; i++) set_shalf(child + obj::kOffset + 2 * i, offset[i]);
  call(kAttached);
  // (5, 6, 7) turned to (7, 6, -5), moved by the part and the parent's base.
  const std::array<s32, 3> at{100 + 10 + 7, 20 + 6, 200 + 30 - 5};
  EXPECT_EQ(root(child), at);
  EXPECT_EQ(translation(entry(child, 0) + part::kBase), at);
  EXPECT_EQ(rotation(entry(child, 0) + part::kWorld), identity());  // byte 93 zero: unturned

  // With this byte set the child takes the part's rotation as well as its position, in both its
  // world and its base matrix.
  set_byte(child + obj::kTurns, 1);
  call(kAttached);
  const Rotation quarter{0, 0, 4096, 0, 4096, 0, -4096, 0, 0};
  EXPECT_EQ(rotation(entry(child, 0) + part::kWorld), quarter);
  EXPECT_EQ(rotation(entry(child, 0) + part::kBase), quarter);

  for (u32 i = 0; i < 3; i++) set_shalf(child + obj::kOffset + 2 * i, 0);
  set_shalf(child + obj::kParentPart, 0);
  call(kAttached);
  EXPECT_EQ(root(child), (std::array<s32, 3>{100, 0, 200}));  // the root's own origin
}

TEST_F(AttachedObjects, HiddenMissingAndFarParents) {
  const u32 parent = make_object(3, {100, 0, 200});
  set_matrix(entry(parent, 0) + part::kBase, identity(), {100, 0, 200});
  const u32 child = make_object(8, {1, 2, 3});
  set_byte(child + obj::kParent, 3);
  // The child copies its parent's shown byte. Being hidden by it, it isn't placed either.
  set_byte(parent + obj::kShown, 0);
  call(kAttached);
  EXPECT_EQ(byte(child + obj::kShown), 0);
  EXPECT_EQ(root(child), (std::array<s32, 3>{1, 2, 3}));  // hidden: not moved
  set_byte(child + obj::kShown, 1);
  // Under flag 0x10 the shown byte isn't copied, so the child stays visible and is placed although
  // its parent is still hidden.
  set_half(child + obj::kFlags, 0x10);  // keeps its own shown byte
  call(kAttached);
  EXPECT_EQ(byte(child + obj::kShown), 1);
  EXPECT_EQ(root(child), (std::array<s32, 3>{100, 0, 200}));

  set(kObjects + 4 * 3, 0);  // the parent freed
  call(kAttached);
  EXPECT_EQ(byte(child + obj::kParent), 0xFF);
  set(kObjects + 4 * 3, parent);
  call(kAttached);
  EXPECT_EQ(byte(child + obj::kParent), 0xFF);  // detached for good

  // Index 40 is past the 32 entries of the table. It detaches the child just like an empty entry,
  // before any parent is read through it.
  set_byte(child + obj::kParent, 40);  // past the table
  call(kAttached);
  EXPECT_EQ(byte(child + obj::kParent), 0xFF);
}

// Objects are placed in one pass from low index to high, and parents aren't sorted first. A child
// with a lower index than its parent is therefore one frame behind.
TEST_F(AttachedObjects, InIndexOrderAChildUsesItsHigherParentsLastPlace) {
  const u32 top = make_object(2, {1000, 0, 0});
  set_matrix(entry(top, 0) + part::kBase, identity(), {1000, 0, 0});
  const u32 middle = make_object(6, {0, 0, 0});  // attached to 2, moves this frame
  set_byte(middle + obj::kParent, 2);
  const u32 low = make_object(4, {0, 0, 0});  // attached to 6, placed before 6 moves
  set_byte(low + obj::kParent, 6);
  // Object 4 is placed first and finds object 6 still at 0; then object 6 moves to 1000 with
  // object 2.
  call(kAttached);
  EXPECT_EQ(root(middle), (std::array<s32, 3>{1000, 0, 0}));
  EXPECT_EQ(root(low), (std::array<s32, 3>{0, 0, 0}));
  // In the second pass object 4 finds object 6 at 1000 and catches up.
  call(kAttached);
  EXPECT_EQ(root(low), (std::array<s32, 3>{1000, 0, 0}));
  (void)top;
}

}  // namespace
}  // namespace battle_objects_frame_test

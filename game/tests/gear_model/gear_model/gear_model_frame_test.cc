// The animator's frame: ticks from the half-frame accumulator, the wind, the step pass with its
// tween statuses and script runs, the timeline's frame events (lengths, the unconsumed rule,
// anchors, entry calls, image animations), following, and the draw pass's shadow, parts and
// billboards, one-record roots and the particle pool.
#include <cmath>

#include "gear_model_frame_fixture.h"

namespace gear_model_test {
namespace gear_model_frame_test {
namespace {

using namespace actor_off;
namespace n_off = node_off;

// Size of one node record, used below to reach the first byte past an actor's four-record block.
constexpr u32 kRecord = n_off::kBytes;

class Frame : public FrameTest {};

// Reads the third argument of each recorded call. For the sprite pool's draw call that is the
// frame's tick count, which makes the pool a convenient witness for how many ticks a frame
// produced.
std::vector<s32> pool_ticks(const std::vector<Call>& calls) {
  std::vector<s32> out;
  for (const Call& c : calls) out.push_back(static_cast<s32>(c.args[2]));
  return out;
}

// Each call adds its extra count plus one half-frame, and two half-frames make a tick. An extra of
// 1 therefore gives a tick every call, and an extra of 0 gives one every second call. Above three
// ticks the surplus is dropped: 1000 adds 1001 half-frames, yet gives 3 ticks and leaves 0
// pending. From -4 the count runs -3, -1, 1, 3, so only the fourth call ticks, leaving 1.
TEST_F(Frame, TicksComeFromTheHalfFramesAndSaturateAtThree) {
  struct Case {
    const char* name;
    std::vector<s32> extra;
    std::vector<s32> ticks;
    s32 pending;
  };
  const Case cases[] = {
      {"one a call", {1, 1, 1}, {1, 1, 1}, 0},
      {"every second call", {0, 0, 0, 0}, {0, 1, 0, 1}, 0},
      {"saturated", {5, 9, 1000}, {3, 3, 3}, 0},
      {"negative climbs back", {-4, 1, 1, 1}, {0, 0, 0, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(kPendingHalfFrames, 0);
    // The pool calls of the previous case must go, because the whole recorded list is compared
    // with this case's ticks.
    clear_calls();
    for (const s32 e : c.extra) frame(e);
    EXPECT_EQ(pool_ticks(calls_tagged(kCallDrawSpritePool)), c.ticks);
    EXPECT_EQ(sword(kPendingHalfFrames), c.pending);
  }
  set(kPendingHalfFrames, 0);
  frame(-4);
  EXPECT_EQ(sword(kPendingHalfFrames), -3) << "a negative count is kept";
}

// The phase moves 56 per tick on a turn of 4096: one tick takes -56 to 0, and three ticks take 856
// to 1024. The strength follows as 9 + 5 * cos(phase), so the three cases end at its top, middle
// and bottom.
TEST_F(Frame, WindAdvancesWithTheTicksAndIsRecomputedWithoutThem) {
  struct Case {
    s16 phase;
    s32 extra;
    s16 phase_after;
    s16 strength;
  };
  // cos 1.0 gives 14, cos 0 gives 9, cos -1.0 gives 4.
  const Case cases[] = {{-56, 1, 0, 14}, {1024 - 168, 5, 1024, 9}, {2048, 0, 2048, 4}};
  for (const Case& c : cases) {
    set(kPendingHalfFrames, 0);
    set_half(kWindPhase, static_cast<u16>(c.phase));
    // A marker outside the 4 to 14 range. The case with no ticks would still show it if the
    // strength were written only when the phase moves.
    set_half(kWindStrengthWord, 0x7777);
    frame(c.extra);
    EXPECT_EQ(shalf(kWindPhase), c.phase_after) << c.phase;
    EXPECT_EQ(shalf(kWindStrengthWord), c.strength) << c.phase;
  }
}

// Tweens step once per tick, but the script runs once per frame and receives the combined statuses
// with the tick count. The three statuses use separate bits, 0x001, 0x100 and 0x004, so a lost one
// would show in the expected 0x105.
TEST_F(Frame, StepPassPosesStepsTweensPerTickAndRunsTheScriptWithTheirStatus) {
  const u32 a = make_actor(0);
  set(kTweenStatuses + 0, 0x001);
  set(kTweenStatuses + 4, 0x100);
  set(kTweenStatuses + 8, 0x004);
  set_half(a + kWaitTag, 0x1234);
  set_half(a + kScale, 5000);
  clear_calls();
  frame(5);  // three ticks
  const auto tweens = calls_tagged(kCallStepTweens);
  ASSERT_EQ(tweens.size(), 3u);
  for (const Call& c : tweens) {
    EXPECT_EQ(c.args[0], kTweenPool);
    EXPECT_EQ(c.args[1], nodes(0));
    EXPECT_EQ(c.args[2], 0x1234u);
    EXPECT_EQ(static_cast<s16>(c.args[3]), 5000);
  }
  EXPECT_EQ(script_runs(a), (std::vector<std::pair<s32, s32>>{{0x105, 3}}));
  const auto poses = calls_tagged(kCallPose);
  ASSERT_EQ(poses.size(), 1u);
  EXPECT_EQ(static_cast<s16>(poses[0].args[1]), 5000);
  // The pose comes before this frame's tweens.
  const auto all = calls();
  // Finds the first call with a tag in recorded order, so comparing two iterators compares when
  // the calls were made. A missing pose would give the end iterator and fail the comparison.
  const auto first = [&](u32 tag) {
    return std::find_if(all.begin(), all.end(), [&](const Call& c) { return c.tag == tag; });
  };
  EXPECT_LT(first(kCallPose), first(kCallStepTweens));

  // Switches the actor to the scaled pose routine. The three ticks above used up all six
  // half-frames, so the next call adds a single one and the pose has to happen without a tick.
  set_byte(a + kScaledPose, 1);
  clear_calls();
  frame(0);  // the odd half-frame left: no tick
  EXPECT_EQ(calls_tagged(kCallPoseScaled).size(), 1u) << "posed without ticks";
  EXPECT_TRUE(calls_tagged(kCallStepTweens).empty());
  EXPECT_TRUE(script_runs(a).empty()) << "a run of no ticks does nothing";
}

// Three actors take three paths. Actor 0 is posed, put on the ground and drawn, the disabled actor
// 1 only runs its script, and actor 2 without a model table gets neither a pose nor a script run.
TEST_F(Frame, GroundHeightAndDisabledAndTablelessActors) {
  const u32 a = make_actor(0);
  const u32 b = make_actor(1);
  const u32 c = make_actor(2);
  set_half(a + kGroundY, static_cast<u16>(-300));
  set(node(0, 0) + n_off::kTranslation + 4, 77);
  set_byte(b + kEnabled, 0);
  set(node(1, 0) + n_off::kTranslation + 4, 55);
  set(c + kModelTable, 0);
  clear_calls();
  placements.clear();
  frame();
  EXPECT_EQ(sword(node(0, 0) + n_off::kTranslation + 4), -300) << "not attached: on the ground";
  EXPECT_EQ(sword(node(1, 0) + n_off::kTranslation + 4), 55);
  EXPECT_EQ(script_runs(b), (std::vector<std::pair<s32, s32>>{{0, 1}})) << "script only";
  EXPECT_TRUE(script_runs(c).empty()) << "no table: not stepped";
  const auto poses = calls_tagged(kCallPose);
  ASSERT_EQ(poses.size(), 1u);
  EXPECT_EQ(poses[0].args[0], nodes(0));
  // Only records 1 and 3 of actor 0 may be drawn, from their first packet buffers, so a placement
  // from the disabled or the tableless actor would fail here.
  for (const Placement& p : placements)
    EXPECT_EQ(p.packet == word(node(0, 1) + n_off::kPackets0) ||
                  p.packet == word(node(0, 3) + n_off::kPackets0),
              true);
  // Frame motion: where the root started less where it ended, for every actor.
  EXPECT_EQ(sword(a + 296 + 4), 77 - (-300));
  // The disabled actor's root stayed at 55, so its motion is written as zero.
  EXPECT_EQ(sword(b + 296 + 4), 0);
}

// The second argument of set_timeline is the frame to wrap at, with -1 for no wrap. Anim word 0 is
// the current frame and word 2 the number of events passed. A frame of -1 means stopped, and then
// neither the counter nor the cursor moves, whatever the ticks.
TEST_F(Frame, TimelinesStoppedAndRunningPastTheirEnd) {
  const u32 a = make_actor(0);
  set_timeline(a, {event(0, 1, {}, 20)}, -1);
  set_half(a + kAnimFrame, static_cast<u16>(-1));
  frame(5);
  EXPECT_EQ(anim(a, 0), -1) << "stopped";
  EXPECT_EQ(cursor(a), kEvents);

  set_timeline(a, {event(0, 1, {}, 20), event(1, 6, {}, 4)}, -1);
  frame(5);
  frame(5);
  // Two calls of three ticks reach frame 6 with both events consumed, so the cursor stands 20 + 4
  // bytes on.
  EXPECT_EQ(anim(a, 0), 6) << "no wrap";
  EXPECT_EQ(anim(a, 2), 2);
  EXPECT_EQ(cursor(a), kEvents + 24);

  set_timeline(a, {event(0, 1, {}, 20), event(1, 6, {}, 4)}, 4);
  frame(5);
  frame(1);
  // Three ticks and then one reach the wrap frame 4, which resets the frame, the event count and
  // the cursor together.
  EXPECT_EQ(anim(a, 0), 0) << "wrapped at 4";
  EXPECT_EQ(anim(a, 2), 0);
  EXPECT_EQ(cursor(a), kEvents);
}

// Each event is followed by a type 7 event that hides record 1. A wrong length would make the
// reader look for that second event at the wrong offset, so both the cursor and the hidden record
// prove the length. Types 2 and 9 appear in a short and a long form, told apart by their second
// argument.
TEST_F(Frame, EventLengthsByType) {
  struct Case {
    Bytes e;
    u32 length;
  };
  const Case cases[] = {
      {event(0, 1, {}, 20), 20},   {event(0, 2, {0, 0}, 6), 6},    {event(0, 2, {5, 1}, 18), 18},
      {event(0, 3, {7, 0}, 6), 6}, {event(0, 4, {7, 1}, 28), 28},  {event(0, 5, {}, 8), 8},
      {event(0, 6, {}, 4), 4},     {event(0, 7, {0, 9, 1}, 6), 6}, {event(0, 8, {0, 0, 0}, 10), 10},
      {event(0, 9, {5, 0}, 6), 6}, {event(0, 9, {5, 1}, 28), 28},
  };
  const u32 a = make_actor(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.e[2]));
    // The event's third byte is its type, after the frame number, and the arguments start at the
    // fourth byte.
    set_timeline(a, {c.e, event(0, 7, {0, 1, 0}, 6)}, -1);
    set_byte(node(0, 1) + n_off::kShown, 1);
    frame();
    EXPECT_EQ(cursor(a), kEvents + c.length + 6);
    EXPECT_EQ(byte(node(0, 1) + n_off::kShown), 0) << "the event behind it fired";
  }
}

// Events are taken strictly in list order, each when its frame comes. The frame-1 event is listed
// after two frame-2 events, so by the time it is reached its frame has passed. After the wrap the
// frame-2 events are in front of it again, so it does not fire then either.
TEST_F(Frame, TwoEventsOnOneFrameFireInOrderAndALateOneWaitsForTheWrap) {
  const u32 a = make_actor(0);
  set_timeline(a, {event(2, 7, {0, 1, 0}, 6), event(2, 7, {0, 1, 1}, 6), event(1, 7, {0, 2, 0}, 6)},
               5);
  frame();
  frame();
  EXPECT_EQ(byte(node(0, 1) + n_off::kShown), 1);
  frame();  // frame 2: hidden then shown again
  EXPECT_EQ(byte(node(0, 1) + n_off::kShown), 1);
  EXPECT_EQ(anim(a, 2), 2);
  EXPECT_EQ(byte(node(0, 2) + n_off::kShown), 1) << "frame 1 is behind";
  frame();
  frame();
  EXPECT_EQ(byte(node(0, 2) + n_off::kShown), 1);
  EXPECT_EQ(anim(a, 0), 0) << "wrapped";
  frame();
  frame();
  EXPECT_EQ(byte(node(0, 2) + n_off::kShown), 1) << "still behind the frame-2 events";
}

// An unknown type leaves the cursor where it is while the event count still goes up, so one frame
// meets the same event three times until the count equals the list's three events. The events
// behind it do not fire, and only the wrap at frame 3 resets the count.
TEST_F(Frame, UnknownTypesAreNotConsumedAndHoldTheTimelineUntilTheWrap) {
  const u32 a = make_actor(0);
  for (const u8 type : {u8{0}, u8{10}, u8{200}}) {
    SCOPED_TRACE(static_cast<int>(type));
    set_timeline(a, {event(0, type, {}, 6), event(0, 7, {0, 1, 0}, 6), event(1, 7, {0, 2, 0}, 6)},
                 3);
    set_byte(node(0, 1) + n_off::kShown, 1);
    set_byte(node(0, 2) + n_off::kShown, 1);
    frame();
    EXPECT_EQ(cursor(a), kEvents);
    EXPECT_EQ(anim(a, 2), 3) << "met again in every round";
    frame();
    EXPECT_EQ(anim(a, 2), 3);
    frame();
    EXPECT_EQ(byte(node(0, 1) + n_off::kShown), 1);
    EXPECT_EQ(byte(node(0, 2) + n_off::kShown), 1);
    EXPECT_EQ(anim(a, 0), 0);
  }
}

// Only the low bit of the show argument counts, so 2 hides the record. An index equal to the
// record count writes nothing, but its event is still consumed: two events of 6 bytes leave the
// cursor 12 bytes on.
TEST_F(Frame, ShowEventBoundsItsRecord) {
  const u32 a = make_actor(0);
  set_timeline(a, {event(0, 7, {0, 3, 2}, 6), event(0, 7, {0, 4, 0}, 6)}, -1);
  // Taken before the frame, to compare the bytes behind the four-record block afterwards.
  const auto after = bytes(nodes(0) + 4 * kRecord, 8);
  frame();
  EXPECT_EQ(byte(node(0, 3) + n_off::kShown), 0) << "show & 1";
  EXPECT_EQ(bytes(nodes(0) + 4 * kRecord, 8), after) << "record 4 is past the block";
  EXPECT_EQ(cursor(a), kEvents + 12);
}

// Builds the 18-byte long form of a type 2 event: the anchor index at byte 3, a 1 for the long
// form, the world flag, the part, and the colour at bytes 7 to 9. The offset follows as three
// halfwords from byte 10, and the active value is the halfword at 16.
Bytes anchor_event(u8 anchor, u8 world, u8 part, std::array<u8, 3> rgb, std::array<s16, 3> offset,
                   s16 active) {
  Bytes e = event(0, 2, {anchor, 1, world, part, rgb[0], rgb[1], rgb[2]}, 18);
  for (u32 i = 0; i < 3; ++i) put_half(e, 10 + 2 * i, offset[i]);
  put_half(e, 16, active);
  return e;
}

// Anchor records are 20 bytes long: position first, the active value at 6 and the owning actor at
// 16. A world anchor stores -1 as owner and takes its offset as its position, while the other form
// adds the offset to a record's place. Part 0 means record 1 here, since record 0 is the root.
TEST_F(Frame, AnchorEventsPlaceAnchorsAndColourTheLightColumns) {
  const u32 a = make_actor(3);
  set(node(3, 0) + n_off::kTranslation, 1000);
  set(node(3, 0) + n_off::kTranslation + 8, -500);
  // An attached actor is not put on the ground, so the root keeps its own y for the position sums
  // below.
  set_byte(a + kAttached, 1);
  set(node(3, 1) + n_off::kTranslation, 30);
  set(node(3, 1) + n_off::kTranslation + 4, 40);
  set_timeline(a,
               {anchor_event(0, 1, 0, {1, 2, 3}, {11, -22, 33}, 1),
                anchor_event(1, 0, 0, {16, 32, 255}, {5, 6, 7}, 9),
                anchor_event(2, 0, 0, {9, 9, 9}, {1, 1, 1}, 1)},
               -1);
  frame();
  EXPECT_EQ(cursor(a), kEvents + 3 * 18) << "anchor 2 is consumed";
  const u32 t0 = kAnchors, t1 = kAnchors + 20;
  EXPECT_EQ(shalf(t0 + 16), -1) << "world form";
  EXPECT_EQ(shalf(t1 + 16), 3) << "the actor's own index";
  EXPECT_EQ(shalf(t0 + 6), 1);
  EXPECT_EQ(shalf(t1 + 6), 9);
  EXPECT_EQ((std::array<s16, 3>{shalf(t0), shalf(t0 + 2), shalf(t0 + 4)}),
            (std::array<s16, 3>{11, -22, 33}));
  // Record 1's place (its translation; the root unturned at scale 1.0) plus the offset.
  EXPECT_EQ((std::array<s16, 3>{shalf(t1), shalf(t1 + 2), shalf(t1 + 4)}),
            (std::array<s16, 3>{1000 + 30 + 5, 40 + 6, -500 + 7}));
  // Each anchor fills one column of the colour matrix with its colour times 16. Anchor 0's {1, 2,
  // 3} becomes 16, 32, 48 in the second column and anchor 1's {16, 32, 255} becomes 256, 512, 4080
  // in the third. The first column belongs to neither.
  const std::array<s16, 9> colors = {4096, 16, 256, 0, 32, 512, 0, 48, 4080};
  EXPECT_EQ(rotation_at(kColors), colors);
  // The colour matrix was loaded into the coprocessor (light colour registers 16..20).
  EXPECT_EQ(word(kGteControl + 4 * 16), (16u << 16) | 4096u);

  // The short form, with a second argument of 0, clears the active value of the anchor it names
  // and leaves the other one on.
  set_timeline(a, {event(0, 2, {1, 0}, 6)}, -1);
  frame();
  EXPECT_EQ(shalf(t1 + 6), 0) << "switched off";
  EXPECT_EQ(shalf(t0 + 6), 1);
}

// Anchors are placed anew every frame, not only when their event fires. With the owning actor gone
// there is no record place to add, so the position is the bare offset.
TEST_F(Frame, AnchorOnAFreedActorTakesItsOffset) {
  const u32 a = make_actor(0);
  set_timeline(a, {anchor_event(0, 0, 0, {0, 0, 0}, {70, 80, 90}, 1)}, -1);
  frame();
  call(kFree, {0});
  // Wipes the x written by the first frame, so that finding 70 again proves the anchor was updated
  // after the actor was freed.
  set_half(kAnchors, 0);
  frame();
  EXPECT_EQ(shalf(kAnchors), 70);
  EXPECT_EQ(shalf(kAnchors + 4), 90);
}

// The mask 0x0106 has bits 1, 2 and 8 set. Bits 1 and 2 select actors b and c, and bit 8 must be
// ignored because there are only eight slots. The third argument is the entry number.
TEST_F(Frame, EntryCallEventCallsTheMaskedSlotsAndKeepsTheCurrentActor) {
  const u32 a = make_actor(0);
  const u32 b = make_actor(1);
  const u32 c = make_actor(2);
  set_half(a + kCallMask, 0x0006 | 0x0100);  // slots 1 and 2, and a slot past the eight
  // These values match none of the actors involved, so they survive only if the current actor's
  // index and mask are put back after the nested script runs.
  set_half(kCurrentIndex, 5);
  set_half(kCurrentMask, 0x0ABC);
  set_timeline(a, {event(0, 8, {0, 0, 0}, 10), event(0, 8, {0, 0, 1}, 10)}, -1);
  clear_calls();
  frame();
  EXPECT_EQ(cursor(a), kEvents + 20) << "entry 0 calls nothing but is consumed";
  // Each called actor ran its entry 1 (the marker with the entry-call status) before its own run.
  for (const u32 x : {b, c}) {
    const auto runs = script_runs(x);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, -1);
  }
  EXPECT_EQ(script_runs(a).size(), 1u);
  EXPECT_EQ(half(kCurrentIndex), 5);
  EXPECT_EQ(half(kCurrentMask), 0x0ABC);
}

// Builds the 28-byte long form of a type 9 event: index, long-form flag, target, mode and curve
// from byte 3, five source halfwords from byte 8, and the kinds at 18. The fixed values 12, 300, 7
// and -9 differ from each other so that a swapped argument shows up in the rectangle call.
Bytes image_event(u8 k, u8 target, u8 mode, u8 curve, std::array<s16, 5> sources, u8 kinds) {
  Bytes e = event(0, 9, {k, 1, target, mode, curve}, 28);
  for (u32 i = 0; i < 5; ++i) put_half(e, 8 + 2 * i, sources[i]);
  e[18] = kinds;
  e[19] = 0;
  e[20] = 12;
  put_half(e, 22, 300);
  put_half(e, 24, 7);
  put_half(e, 26, -9);
  return e;
}

// Bit 0x80 of the mode asks for sources relative to the actor's texture area and is removed before
// the mode is passed on. In the second case 10 and 20 become 10 + 64 = 74 and 20 + 200 = 220. In
// the third only the first pair moves, to 65 and 202.
TEST_F(Frame, ImageAnimationEventsStartWithTheirArgumentsAndStop) {
  kit::ModelFile m = model_file();
  // Three animations of 48 bytes each. Target 1 resolves to the address anims + 48, while target 7
  // is past the count and resolves to 0.
  m.header.image_anim_count = 3;
  const u32 a = make_actor(0, m);
  const u32 anims = word(a + kImageAnims);
  set_half(a + kImageOffsetX, 64);
  set_half(a + kClutY, 200);
  struct Case {
    Bytes e;
    u32 target, mode, control, colors, curve;
    std::array<s32, 6> sources;  // x1, y1, x2, y2, z2, and x again for the rectangle
  };
  const Case cases[] = {
      {image_event(0, 1, 0x01, 1, {10, 20, 30, 40, 50}, 0x21),
       anims + 48,
       1,
       0x721,
       0,
       0x801E08D4,
       {10, 20, 30, 40, 50, 10}},
      {image_event(1, 7, 0x84, 9, {10, 20, 30, 40, 50}, 0x12),
       0,
       4,
       0x712,
       kColors,
       0x801E0850,
       {74, 220, 94, 240, 50, 74}},
      {image_event(2, 0, 0x80, 3, {1, 2, 3, 4, 5}, 0x21),
       anims,
       0,
       0x721,
       0,
       0x801E0988,
       {65, 202, 3, 4, 5, 65}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.e[3]));
    set_timeline(a, {c.e}, -1);
    clear_calls();
    frame();
    EXPECT_EQ(cursor(a), kEvents + 28);
    const auto starts = calls_tagged(kCallStartImageAnim);
    const auto rects = calls_tagged(kCallStartImageAnimRect);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(rects.size(), 1u);
    const auto& s = starts[0].args;
    EXPECT_EQ(s[0], anims + 48 * c.e[3]);
    EXPECT_EQ(s[1], c.target);
    EXPECT_EQ(s[2], c.mode);
    EXPECT_EQ(s[3], c.control);
    EXPECT_EQ(s[4], c.colors);
    // Argument 7 sits between the two source points and is checked on its own below, so it is left
    // out here. The last value comes from the rectangle call, which must repeat the first point's
    // x.
    EXPECT_EQ((std::array<s32, 6>{s32(s[5]), s32(s[6]), s32(s[8]), s32(s[9]), s32(s[10]),
                                  s32(rects[0].args[1])}),
              c.sources);
    EXPECT_EQ(s[7], 0u);
    EXPECT_EQ(rects[0].args[2], s[6]);
    EXPECT_EQ((std::vector<u32>(rects[0].args.begin() + 3, rects[0].args.begin() + 9)),
              (std::vector<u32>{0, 12, 300, 7, static_cast<u32>(-9), c.curve}));
  }
  // Each animation steps once a frame while drawn.
  clear_calls();
  // All three animations were started by the cases above, so one more frame has to step each of
  // them once.
  frame();
  ASSERT_EQ(calls_tagged(kCallStepImageAnim).size(), 3u);
  EXPECT_EQ(calls_tagged(kCallStepImageAnim)[2].args,
            (std::vector<u32>{anims + 96, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Already active: consumed, nothing started; a stop with the short form; a k past the count.
  set_timeline(a,
               {image_event(0, 1, 0x01, 1, {1, 1, 1, 1, 1}, 0x11), event(0, 9, {1, 0}, 6),
                image_event(3, 0, 0, 0, {1, 1, 1, 1, 1}, 0x11)},
               -1);
  clear_calls();
  frame();
  // All three events are consumed although only the stop acts: a long form of 28 bytes, the short
  // one of 6, and another 28 for the index past the count.
  EXPECT_EQ(cursor(a), kEvents + 28 + 6 + 28);
  EXPECT_TRUE(calls_tagged(kCallStartImageAnim).empty());
  ASSERT_EQ(calls_tagged(kCallStopImageAnim).size(), 1u);
  EXPECT_EQ(calls_tagged(kCallStopImageAnim)[0].args[0], anims + 48);
}

// Mode 0x81 is mode 1 with the relative bit, and a texture x of -1 means there is no area to be
// relative to. The event is then treated like an unknown type: the cursor stays on it while the
// count runs up to the two events in the list.
TEST_F(Frame, RelativeImageEventOnAnActorWithoutTextureAreaIsNotConsumed) {
  kit::ModelFile m = model_file();
  m.header.image_anim_count = 1;
  const u32 a = make_actor(0, m);
  set_half(a + kVramX, static_cast<u16>(-1));
  set_timeline(a, {image_event(0, 0, 0x81, 0, {1, 2, 3, 4, 5}, 0x11), event(0, 7, {0, 1, 0}, 6)},
               4);
  clear_calls();
  frame();
  EXPECT_EQ(cursor(a), kEvents);
  EXPECT_EQ(anim(a, 2), 2) << "the index counts on";
  EXPECT_EQ(byte(node(0, 1) + n_off::kShown), 1) << "the event behind it waits";
  EXPECT_TRUE(calls_tagged(kCallStartImageAnim).empty());
}

// Trail records are 112 bytes apart and begin with a halfword that is -1 when the trail is off.
// Both are given other values first, so the -1 found afterwards comes from the events. The event
// for trail 2 adds its 6 bytes to the cursor and stops no fade.
TEST_F(Frame, TrailStopEventsSwitchTheirTrailOff) {
  kit::ModelFile m = model_file();
  m.header.trail_count = 2;
  const u32 a = make_actor(0, m);
  const u32 trails = word(a + kTrails);
  set_half(trails + 112, static_cast<u16>(-1));
  set_timeline(a, {event(0, 3, {1, 0}, 6), event(0, 4, {0, 1}, 28), event(0, 3, {2, 0}, 6)}, -1);
  set_half(trails, 2);
  set_half(trails + 112, 3);
  clear_calls();
  frame();
  EXPECT_EQ(cursor(a), kEvents + 40);
  EXPECT_EQ(shalf(trails), -1);
  EXPECT_EQ(shalf(trails + 112), -1);
  EXPECT_EQ(calls_tagged(kCallStopColorFade).size(), 2u) << "trail 2 is past the count";
}

// The place is the leader's node plus the offset: x = 100 + 7, y = -40 + 8 and z = 0 + 9. The
// followers are not marked attached, so their y of -32 also shows that following overrides the
// ground height.
TEST_F(Frame, FollowersTakeTheLeadersNodePlaceAndItsEnabledUnlessTheyKeepTheirOwn) {
  const u32 leader = make_actor(0);
  const u32 f = make_actor(1);
  const u32 keeper = make_actor(2);
  set_byte(leader + kAttached, 1);
  set(node(0, 0) + n_off::kTranslation, 100);
  set(node(0, 2) + n_off::kTranslation + 4, -40);  // node 2 hangs under node 1
  for (const u32 x : {f, keeper}) {
    set_byte(x + kAttachActor, 0);
    set_half(x + kAttachNode, 2);
    set_half(x + kAttachOffset, 7);
    set_half(x + kAttachOffset + 2, 8);
    set_half(x + kAttachOffset + 4, 9);
  }
  set_half(keeper + kFlags, 0x0010);
  frame();
  for (const u32 slot : {1u, 2u}) {
    EXPECT_EQ(translation_at(node(slot, 0) + n_off::kLocal), (std::array<s32, 3>{107, -32, 9}));
    EXPECT_EQ(sword(node(slot, 0) + n_off::kTranslation), 107);
    EXPECT_EQ(sword(node(slot, 0) + n_off::kTranslation + 4), -32);
  }
  // The leader's enabled byte reaches a follower within the next frame, early enough that the
  // follower's parts are already missing from that frame's drawing.
  set_byte(leader + kEnabled, 0);
  placements.clear();
  frame();
  EXPECT_EQ(byte(f + kEnabled), 0);
  EXPECT_EQ(byte(keeper + kEnabled), 1) << "flag 0x0010";
  std::set<u32> drawn;
  for (const Placement& p : placements) drawn.insert(p.packet);
  // Either packet buffer will do here, since the point is only that the keeper's part was drawn.
  EXPECT_TRUE(drawn.count(word(node(2, 1) + n_off::kPackets1)) +
                  drawn.count(word(node(2, 1) + n_off::kPackets0)) >
              0);
  EXPECT_EQ(drawn.count(word(node(1, 1) + n_off::kPackets0)), 0u);

  call(kFree, {0});
  frame();
  EXPECT_EQ(byte(f + kAttachActor), 0xFF) << "an empty leader slot detaches";
}

// The offset is turned along with the leader. A quarter turn about y, 1024 of 4096, carries (100,
// 0, 0) to (0, 0, -100).
TEST_F(Frame, FollowerTurnsWithTheLeadersNode) {
  const u32 leader = make_actor(0);
  const u32 f = make_actor(1);
  set_byte(leader + kAttached, 1);
  set_byte(f + kAttached, 1);
  set_half(node(0, 0) + n_off::kAngles + 2, 1024);  // a quarter turn about y
  set_byte(node(0, 0) + n_off::kAnglesDirty, 1);
  set_byte(f + kAttachActor, 0);
  set_byte(f + kAttachRotation, 1);
  set_half(f + kAttachNode, 0);
  set_half(f + kAttachOffset, 100);
  frame();
  const auto r = rotation_at(node(1, 0) + n_off::kPose);
  EXPECT_EQ(r, rotation_at(node(0, 0) + n_off::kPose)) << "its own pose was the identity";
  const auto t = translation_at(node(1, 0) + n_off::kLocal);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[2], -100);
}

// With the root 403 above the ground, h is 403 / 4 = 100 and the scale 2048 - 100 = 1948. On the
// ground the scale 2048 halves the extents to 300 and 400, so the nearest corner is at depth 2000
// - 300 = 1700. Its index is 1700 / 4, halved once more by the depth shift, about 212, which gives
// the level 107 - 26 = 81.
TEST_F(Frame, ShadowShrinksAsTheActorRisesAndSortsByItsNearestCorner) {
  const u32 a = make_actor(0);
  set_byte(a + kAttached, 1);
  set_half(a + kGroundY, 100);
  set_half(a + kScale, 2048);
  set_half(a + kShadowHalfX, 600);
  set_half(a + kShadowHalfZ, 800);
  set(kDepthShiftWord, 1);
  struct Case {
    s32 root_y;
    s32 scale;  // of the quad
  };
  // h = (ground - y) / 4 toward zero; 0 once 4 x scale above; bigger than scale below.
  const Case cases[] = {{100, 2048},
                        {100 - 4 * 2048, 0},
                        {100 - 4 * 3000, 0},
                        {100 - 403, 2048 - 100},
                        {100 + 400, 2048 + 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root_y);
    set(node(0, 0) + n_off::kTranslation + 4, static_cast<u32>(c.root_y));
    clear_ot();
    frame();
    const u32 quad = a + kShadowQuads;
    std::vector<s16> xs;
    // The quad's corners are 8 bytes apart from byte 8. The spread of their x values is the width
    // of the nearer edge, which perspective makes the wider one.
    for (u32 v = 0; v < 4; ++v) xs.push_back(shalf(quad + 8 + 8 * v));
    // Record 1's z axis (the root unturned) gives the heading a quarter turn: the quad's x
    // half-extent lies along the depth, its z half-extent across the screen.
    const double across = 800.0 * c.scale / 4096, along = 600.0 * c.scale / 4096;
    const auto [lo, hi] = std::ranges::minmax(xs);
    EXPECT_NEAR(hi - lo, 2 * across * kDistance / (2000 - along), 2.0);
    const auto chains = linked();
    // Starts at a value no real index can have, so the assertion after the search catches a quad
    // that was never linked.
    u32 otz = kOtEntries;
    for (const auto& [k, ps] : chains) {
      if (std::ranges::count(ps, quad) != 0) otz = k;
    }
    ASSERT_LT(otz, kOtEntries) << "linked";
    EXPECT_NEAR(otz, (2000 - along) / 4 / 2, 1.0) << "the nearest corner";
    EXPECT_EQ(byte(a + kShadowLevel), 107 - otz / 8);
  }
  // Buffer 1 moves and links the second quad.
  clear_ot();
  frame(1, 1);
  EXPECT_EQ(std::ranges::count(all_linked(), a + kShadowQuads), 0);
  EXPECT_EQ(std::ranges::count(all_linked(), a + kShadowQuads + 40), 1);
}

// At depth 30000 without a shift the index would be 7500, and 107 - 7500 / 8 is far below zero.
// The index used for the level stops at 728, so the level never drops under 107 - 91 = 16.
TEST_F(Frame, ShadowLevelStopsAtTheFarthestOrderingIndex) {
  const u32 a = make_actor(0);
  set_byte(a + kAttached, 1);
  set(kDepthShiftWord, 0);
  set_matrix(kView, identity(), {0, 0, 30000});
  // Entries up to 7500 are linked into: the table here is big enough.
  for (u32 k = 0; k < 8192; ++k) set(kOt + 4 * k, kTerminator);
  call(kStepAndDraw, {kView, kLight, kOt, 0, 1});
  EXPECT_EQ(byte(a + kShadowLevel), 107 - 728 / 8);
}

// In both cases the level byte keeps the 99 written beforehand, so skipping the shadow also skips
// its level.
TEST_F(Frame, NoShadowFlagAndOneRecordRootDrawNoShadow) {
  kit::ModelFile one = model_file();
  one.nodes = {{0, kit::kNone}};
  one.header.image_anim_count = 1;
  const u32 a = make_actor(0);
  set_half(a + kFlags, 0x0001);
  set_byte(a + kShadowLevel, 99);
  clear_ot();
  frame();
  EXPECT_EQ(std::ranges::count(all_linked(), a + kShadowQuads), 0);
  EXPECT_EQ(byte(a + kShadowLevel), 99);
  // Actor 0 has to go first, as its parts would otherwise fill the lists that must be empty below.
  call(kFree, {0});

  // A root of one record: the hierarchy double lists one node, so take its record count down.
  const u32 b = make_actor(1, one);
  set_half(nodes(1) + n_off::kNumber, 1);
  set_byte(b + kShadowLevel, 99);
  clear_ot();
  placements.clear();
  clear_calls();
  frame();
  EXPECT_TRUE(all_linked().empty());
  EXPECT_TRUE(placements.empty());
  EXPECT_EQ(byte(b + kShadowLevel), 99);
  EXPECT_EQ(calls_tagged(kCallStepImageAnim).size(), 1u) << "image animations still step";
}

// The expected matrices are composed on the host's coprocessor reference, in the same order as the
// drawing, so rounding and saturation agree and the values can be compared exactly. The view and
// the root turn about different axes, so a swapped multiplication would give another result.
TEST_F(Frame, PartsAreDrawnWithTheirScreenAndLightMatricesAndBillboardsFaceTheView) {
  const u32 a = make_actor(0);
  set_byte(a + kAttached, 1);
  set_half(a + kFlags, 0x0001);
  set_half(a + kScale, 4096);
  // The view turned about x, the root about y.
  const double t = 0.6;
  const Rotation view = {4096,
                         0,
                         0,
                         0,
                         s16(std::lround(4096 * std::cos(t))),
                         s16(std::lround(-4096 * std::sin(t))),
                         0,
                         s16(std::lround(4096 * std::sin(t))),
                         s16(std::lround(4096 * std::cos(t)))};
  set_matrix(kView, view, {10, 20, 3000});
  set_matrix(kLight, {3000, 1000, -2000, 500, 4000, 100, -1200, 700, 2500}, {0, 0, 0});
  set_half(node(0, 0) + n_off::kAngles + 2, 300);
  set_byte(node(0, 0) + n_off::kAnglesDirty, 1);
  set(node(0, 0) + n_off::kTranslation, 50);
  set_half(node(0, 3) + n_off::kAngles, 500);  // the part turned on its own too
  set_half(node(0, 3) + n_off::kAngles + 2, 300);
  set_byte(node(0, 3) + n_off::kAnglesDirty, 1);
  for (const s16 billboard : {s16{0}, s16{1}, s16{2}}) {
    SCOPED_TRACE(billboard);
    set_half(node(0, 3) + n_off::kBillboard, static_cast<u16>(billboard));
    // Billboards take their diagonal from the actor's scale, so 3000 separates it from a plain
    // 4096 identity.
    set_half(a + kScale, billboard == 0 ? 4096 : 3000);
    placements.clear();
    frame();
    ASSERT_EQ(placements.size(), 2u);
    // Records 1 and 3 are the ones drawn, in that order, so the second placement is the part that
    // was turned above.
    const Placement& p = placements[1];
    EXPECT_EQ(p.packet, word(node(0, 3) + n_off::kPackets0));
    EXPECT_EQ(p.variant, 1);
    EXPECT_EQ(p.ot, kOt);
    const u32 model_table = word(a + kModelTable);
    EXPECT_EQ(p.model, word(word(model_table) + 4));
    const auto s = rotation_at(0x1F800040);  // the base screen matrix stays in the scratchpad
    HostGte gte;
    const HostMatrix screen = gte.compose(matrix_at(kView), matrix_at(node(0, 0) + n_off::kLocal));
    const HostMatrix pose = matrix_at(node(0, 3) + n_off::kPose);
    EXPECT_EQ(s, screen.m);
    EXPECT_EQ(p.translation, gte.compose(screen, pose).t);
    // The part's light matrix: the light turned into the root's pose, then the part's.
    const HostMatrix light =
        gte.mul(gte.mul(matrix_at(kLight), matrix_at(node(0, 0) + n_off::kPose)), pose);
    // The light matrix is read from the control registers after the frame. They hold the matrix of
    // the last part drawn, so this check only works for the second placement.
    for (u32 i = 0; i < 4; ++i)
      EXPECT_EQ(word(kGteControl + 4 * (8 + i)), HostGte::pair(light.m[2 * i], light.m[2 * i + 1]));
    if (billboard == 0) {
      EXPECT_EQ(p.rotation, gte.compose(screen, pose).m);
      continue;
    }
    // Both billboard kinds drop the part's own turn and put the scale on the diagonal. Kind 1
    // keeps the middle column of the screen matrix, entries 1, 4 and 7, so the part still tilts
    // with the view about its upright axis. Kind 2 replaces that column too and faces the view
    // completely.
    const s16 k = 3000;
    EXPECT_EQ(p.rotation[0], k);
    EXPECT_EQ(p.rotation[8], k);
    for (const u32 i : {2u, 3u, 5u, 6u}) EXPECT_EQ(p.rotation[i], 0) << i;
    if (billboard == 1) {
      EXPECT_EQ(p.rotation[1], s[1]);
      EXPECT_EQ(p.rotation[4], s[4]);
      EXPECT_EQ(p.rotation[7], s[7]);
    } else {
      EXPECT_EQ(p.rotation[1], 0);
      EXPECT_EQ(p.rotation[4], k);
      EXPECT_EQ(p.rotation[7], 0);
    }
  }
}

// Record 1 is hidden by its shown byte and record 2 has no model, which leaves record 3 as the
// single placement.
TEST_F(Frame, HiddenPartsAndPartsWithoutModelAreSkipped) {
  const u32 a = make_actor(0);
  set_half(a + kFlags, 0x0001);
  set_byte(node(0, 1) + n_off::kShown, 0);
  placements.clear();
  frame();
  ASSERT_EQ(placements.size(), 1u);
  EXPECT_EQ(placements[0].packet, word(node(0, 3) + n_off::kPackets0));
}

// An extra of 3 makes four half-frames, hence the 2 ticks in the third argument. Being the last
// recorded call shows that the pool comes after the actors' work.
TEST_F(Frame, ParticlePoolIsDrawnAfterTheActorsWithTheView) {
  make_actor(0);
  clear_calls();
  frame(3);
  const auto all = calls();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().tag, kCallDrawSpritePool);
  EXPECT_EQ(all.back().args, (std::vector<u32>{kParticlePool, kView, 2, kOt, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace gear_model_frame_test
}  // namespace gear_model_test

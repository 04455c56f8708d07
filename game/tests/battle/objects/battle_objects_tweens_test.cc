// The effect pool, its release walks, and the part tweens and turns stepped frame by frame.
#include <numeric>

#include "battle_objects_fixture.h"

namespace battle_objects_test {
namespace battle_objects_tweens_test {
namespace {

// The pool record needs 8 bytes (entry pointer, next index, count), so it fits below the object
// words at +0x80 and the hierarchy at +0x100 without overlap.
constexpr u32 kPool = kStaging;           // EffectPool
constexpr u32 kH = kStaging + 0x100;      // a hand-made hierarchy
constexpr u32 kObject = kStaging + 0x80;  // a BattleObject's first words: `hierarchy` at +4
constexpr u32 kData = kStaging + 0x3000;  // track data

namespace entry {
// An entry is 20 bytes: four single bytes, six halfword parameters from 4 to 15, then time and
// duration as halfwords. Steppers read the parameters differently by kind, so tests index them by
// byte offset from kParams.
constexpr u32 kBytes = 20, kUsed = 0, kRepeat = 1, kKind = 2, kTag = 3, kParams = 4, kTime = 16;
constexpr u32 kDuration = 18;
}  // namespace entry

// Status bits a step ORs together over the entries it visits. The high three tell what happened to
// an entry at all; the low three are added when that entry's tag equals the tag passed to the
// step.
constexpr u32 kRunning = 0x100, kFreed = 0x200, kRestarted = 0x400;
constexpr u32 kTaggedRunning = 1, kTaggedFreed = 2, kTaggedRestarted = 4;

// Drives the pool routines by emulated address and reads their results straight from the pool
// record and the hierarchy. The three tween slots of an element are consecutive pointers starting
// at kRotationTween: 0 rotation, 1 position, 2 scale.
class Pool : public BattleObjectsTest {
 protected:
  u32 entries() const { return word(kPool); }
  u32 next() const { return half(kPool + 4); }
  u32 count() const { return half(kPool + 6); }
  // Marks the entry used itself, since later allocations and the scan for the next free entry
  // depend on that byte. A result of 0 means the pool gave nothing and is passed on unmarked.
  u32 take() {
    const u32 e = call(kAllocEntry, {kPool});
    if (e != 0) set_byte(e + entry::kUsed, 1);
    return e;
  }
  // Links a new entry with the tag into a slot of element k.
  u32 link(u32 k, u32 slot, u8 tag) {
    // The pool must still have an entry here, because the result is used as an address without a
    // check. Whatever the slot held before is overwritten, not freed.
    const u32 e = take();
    set_byte(e + entry::kTag, tag);
    set(el(kH, k) + part::kRotationTween + 4 * slot, e);
    return e;
  }
  u32 linked(u32 k, u32 slot) const { return word(el(kH, k) + part::kRotationTween + 4 * slot); }
};

TEST_F(Pool, APoolOfThreeHandsOutItsEntriesLowestFreeFirst) {
  call(kCreatePool, {kPool, 3});
  ASSERT_NE(entries(), 0u);
  EXPECT_EQ(count(), 3u);
  EXPECT_EQ(next(), 0u);
  // The word just before the block is its heap header; bits 21 to 24 hold the owner.
  EXPECT_EQ((word(entries() - 4) >> 21) & 0xF, 4u) << "owner tag 4";
  const u32 e0 = take(), e1 = take(), e2 = take();
  EXPECT_EQ(e0, entries());
  EXPECT_EQ(e1, entries() + 20);
  EXPECT_EQ(e2, entries() + 40);
  EXPECT_EQ(next(), 3u);
  EXPECT_EQ(take(), 0u) << "exhausted";
  // Freeing entry 1 while next is 3 pulls next down to 1, which keeps next at the lowest free
  // index. Freeing entry 2 afterwards must not raise it again.
  call(kFreeEntry, {kPool, e1});
  EXPECT_EQ(next(), 1u);
  EXPECT_EQ(byte(e1), 0u);
  call(kFreeEntry, {kPool, e2});
  EXPECT_EQ(next(), 1u) << "a free above next leaves it";
  EXPECT_EQ(take(), e1);
  EXPECT_EQ(next(), 2u) << "moved past the taken entry";
  call(kFreeEntry, {kPool, 0});  // nothing
  EXPECT_EQ(next(), 2u);
}

TEST_F(Pool, AllocationSkipsTakenEntriesAndRefusesATakenNext) {
  call(kCreatePool, {kPool, 4});
  const u32 e0 = take(), e1 = take();
  take();
  take();
  // With all four taken, freeing entry 0 sets next to 0. Taking it again scans over the used
  // entries 1 to 3 and stops at 4, the count, which is how a full pool looks.
  call(kFreeEntry, {kPool, e0});
  EXPECT_EQ(take(), e0);
  EXPECT_EQ(next(), 4u) << "past entries 1 to 3, all taken";
  call(kFreeEntry, {kPool, e1});
  set_byte(e1, 1);  // marked again behind the pool's back
  EXPECT_EQ(call(kAllocEntry, {kPool}), 0u) << "next is taken: no entry";
}

TEST_F(Pool, CreatingNothingAndFreeingThePool) {
  set(kPool, 0x12345678);
  set(kPool + 4, 0x00050002);
  // A count of 0 leaves the record untouched, so the marker words written above must survive.
  call(kCreatePool, {kPool, 0});
  EXPECT_EQ(word(kPool), 0x12345678u);
  EXPECT_EQ(word(kPool + 4), 0x00050002u);
  call(kCreatePool, {kPool, 5});
  take();
  const u32 block = entries();
  call(kFreePool, {kPool});
  EXPECT_EQ(entries(), 0u);
  // Freeing resets the pointer and next but keeps the old count, so the count alone does not show
  // whether a pool is alive.
  EXPECT_EQ(next(), 0u);
  EXPECT_EQ(count(), 5u);
  // The probe allocation gets the very address the pool had, which shows that the block went back
  // to the heap.
  EXPECT_EQ(heap_free_probe(100), block);
}

// Entries are taken in order, so lasting_root is index 0, seven 1, lasting 2 and seven2 3. The
// next index after each walk therefore shows the lowest entry it freed.
TEST_F(Pool, TheReleaseWalksFreeByTagAndBySlot) {
  call(kCreatePool, {kPool, 16});
  make_hierarchy(kH, 3);
  const u32 lasting_root = link(0, 2, 255);
  const u32 seven = link(1, 0, 7);
  const u32 lasting = link(1, 1, 255);
  const u32 seven2 = link(2, 2, 7);
  // The transient walk spares tag 255 and frees the two entries tagged 7. The lowest freed index
  // is 1, so next becomes 1.
  call(kReleaseTransient, {kPool, kH});
  EXPECT_EQ(linked(1, 0), 0u);
  EXPECT_EQ(linked(2, 2), 0u);
  EXPECT_EQ(byte(seven), 0u);
  EXPECT_EQ(byte(seven2), 0u);
  EXPECT_EQ(linked(0, 2), lasting_root);
  EXPECT_EQ(linked(1, 1), lasting);
  EXPECT_EQ(next(), 1u);
  // The last argument is matched against the entry's tag. Asking for 255 frees the entries the
  // transient walk spared, and next drops to 0 with the root's entry.
  call(kReleaseOfKind, {kPool, kH, 255});
  EXPECT_EQ(linked(0, 2), 0u);
  EXPECT_EQ(linked(1, 1), 0u);
  EXPECT_EQ(next(), 0u);

  // By slot: 5 frees rotation and scale and leaves the position.
  const u32 r = link(2, 0, 1), p = link(2, 1, 1), s = link(2, 2, 1);
  // The last argument is a mask with one bit per slot: 5 is 1 for rotation plus 4 for scale, and 2
  // would be the position.
  call(kReleasePart, {kPool, kH, 2, 5});
  EXPECT_EQ(linked(2, 0), 0u);
  EXPECT_EQ(linked(2, 1), p);
  EXPECT_EQ(linked(2, 2), 0u);
  EXPECT_EQ(byte(r), 0u);
  EXPECT_EQ(byte(s), 0u);
  call(kReleasePart, {kPool, kH, 3, 7});  // past the hierarchy: nothing
  call(kReleasePart, {kPool, kH, w(-1), 7});
  EXPECT_EQ(linked(2, 1), p);
}

// Tweens and turns.
class Tweens : public Pool {
 protected:
  // The starter takes an object and finds the hierarchy through its second word, while the step
  // takes the hierarchy directly. Both must name kH for a started tween to be stepped.
  void SetUp() override {
    Pool::SetUp();
    call(kCreatePool, {kPool, 32});
    make_hierarchy(kH, 5);
    set(kObject + 4, kH);
  }
  // The default tag 0x1FF does not fit in a byte, so it equals no entry's tag and only the
  // untagged status bits come back. A move scale of 4096 is one.
  u32 step(u32 tag = 0x1FF, s32 move_scale = 4096) {
    return call(kStepTweens, {kPool, kH, tag, w(move_scale)});
  }
  // A tween on element k: the fourteen arguments of the starter.
  void tween(u32 k, u32 flags, u32 mode, u32 tag, u32 repeat, std::array<s32, 3> from,
             std::array<s32, 3> to, s32 duration) {
    // The low flag bits choose the slot (0 rotation, 1 position, 2 scale), 0x80 takes in the
    // descendants and 0x40 adds the element's own angle to the end. Mode 0 is linear, 1 eases and
    // 2 accelerates.
    call(kStartTween, {kObject, kPool, el(kH, k), flags, mode, tag, repeat, w(from[0]), w(from[1]),
                       w(from[2]), w(to[0]), w(to[1]), w(to[2]), w(duration)});
  }
  void set_angle(u32 k, u32 axis, s16 v) {
    set_half(el(kH, k) + part::kRotation + 2 * axis, static_cast<u16>(v));
  }
  void set_position(u32 k, u32 axis, s32 v) {
    set(el(kH, k) + part::kTranslation + 4 * axis, w(v));
  }
  // Clears both dirty flags so that a flag found set afterwards must come from the call under
  // test.
  void clean(u32 k) {
    set_byte(el(kH, k) + part::kTransformDirty, 0);
    set_byte(el(kH, k) + part::kRotationDirty, 0);
  }
  // A track entry of a kind on a slot of element k, over data bytes.
  u32 track(u32 k, u32 slot, u8 kind, std::vector<u8> data, s16 duration, u8 repeat = 0) {
    // Every track shares the one buffer at kData, so a new track replaces the bytes an earlier one
    // would go on reading. Release the earlier track first if it still runs.
    put(kData, data);
    const u32 e = link(k, slot, 3);
    set_byte(e + entry::kKind, kind);
    set_byte(e + entry::kRepeat, repeat);
    // The data address is stored twice, low half first, at parameters 0 and 2. A repeating track
    // needs both a moving cursor and the start to return to, and the two are equal before the
    // first step.
    for (u32 i : {0u, 2u}) {
      set_half(e + entry::kParams + 2 * i, static_cast<u16>(kData));
      set_half(e + entry::kParams + 2 * i + 2, static_cast<u16>(kData >> 16));
    }
    set_half(e + entry::kTime, 0);
    set_half(e + entry::kDuration, static_cast<u16>(duration));
    return e;
  }
};

TEST_F(Tweens, AnEmptyHierarchyReturnsNothing) {
  // With an element count of 0 the step visits nothing. Had it run, the angle would read 2 after
  // one frame (10 / 5).
  set_half(kH + part::kNumber, 0);
  tween(1, 0, 0, 1, 0, {0, 0, 0}, {10, 0, 0}, 5);
  EXPECT_EQ(step(1), 0u);
  EXPECT_EQ(angle(el(kH, 1), 0), 0) << "the started value, not stepped";
}

TEST_F(Tweens, ALinearTweenOfOneFrameEndsInItsFirstStep) {
  struct Case {
    u32 repeat;
    u32 tag;
    u32 status;
  };
  // The same tween ends with and without a repeat, then under tags that do not match. 0x106 has 6
  // in its low byte and still must not match, so the tag is compared whole, not cut to a byte.
  for (const Case c : {Case{0, 6, kFreed | kTaggedFreed}, Case{1, 6, kRestarted | kTaggedRestarted},
                       Case{0, 7, kFreed}, Case{0, 0x106, kFreed}}) {
    tween(1, 1, 0, 6, c.repeat, {10, 20, 30}, {110, 220, 330}, 1);
    clean(1);
    EXPECT_EQ(step(c.tag), c.status) << c.repeat << " " << c.tag;
    EXPECT_EQ(position(el(kH, 1), 0), 110);
    EXPECT_EQ(position(el(kH, 1), 2), 330);
    EXPECT_EQ(byte(el(kH, 1) + part::kTransformDirty), 1u);
    EXPECT_EQ(byte(el(kH, 1) + part::kRotationDirty), 0u) << "a position leaves the rotation";
    EXPECT_EQ(linked(1, 1) != 0, c.repeat != 0);
    // The repeating case leaves its entry linked; releasing it gives the next case an empty slot.
    call(kReleasePart, {kPool, kH, 1, 7});
  }
}

TEST_F(Tweens, ARepeatingLinearTweenShowsItsStartForOneFrameBetweenRuns) {
  tween(2, 0, 0, 1, 1, {100, 0, 0}, {160, 0, 0}, 4);
  EXPECT_EQ(angle(el(kH, 2), 0), 100) << "set at the start";
  std::vector<s16> seen;
  for (int f = 0; f < 10; f++) {
    step();
    seen.push_back(angle(el(kH, 2), 0));
  }
  // Each frame adds 60 / 4 = 15. The run ends on 160 in frame 4 and frame 5 shows the start again,
  // so a duration of 4 has a period of five frames.
  EXPECT_EQ(seen, (std::vector<s16>{115, 130, 145, 160, 100, 115, 130, 145, 160, 100}));
}

TEST_F(Tweens, AnEaseRunsToNinetyThreeThenSnapsToItsTarget) {
  // Y and z already stand on their targets, so only x moves and its differences alone describe the
  // ease.
  set_position(3, 1, 7);
  set_position(3, 2, -4);
  tween(3, 1, 1, 9, 0, {0, 7, -4}, {100, 7, -4}, 8);
  std::vector<s32> moves;
  s32 last = 0;
  u32 status = 0;
  // The loop stops once the slot is cleared; the limit of 40 frames only keeps a tween that never
  // ends from hanging the test. The status of the final step is left for the checks below.
  for (int f = 0; f < 40 && linked(3, 1) != 0; f++) {
    status = step(9);
    moves.push_back(position(el(kH, 3), 0) - last);
    last = position(el(kH, 3), 0);
    if (linked(3, 1) != 0) {
      EXPECT_EQ(status, kRunning | kTaggedRunning);
    }
  }
  // Each step is the remaining distance divided by 8, cut to an integer: 100 / 8 = 12, 88 / 8 =
  // 11, 77 / 8 = 9. At 93 the remainder 7 gives 0, and the tween writes the target and frees its
  // entry, which is the last move of 7.
  const std::vector<s32> expected = {12, 11, 9, 8, 7, 6, 5, 5, 4, 4, 3, 3, 2,
                                     2,  2,  2, 1, 1, 1, 1, 1, 1, 1, 1, 7};
  EXPECT_EQ(moves, expected);
  EXPECT_EQ(last, 100);
  EXPECT_EQ(status, kFreed | kTaggedFreed);
  EXPECT_EQ(position(el(kH, 3), 1), 7);
}

TEST_F(Tweens, AScaleEaseRunsOnItsOwnValuesAndAccelerationGoesOnAfterARepeat) {
  tween(1, 2, 1, 0, 0, {4096, 4096, 4096}, {8192, 4096, 4096}, 2);
  step();
  EXPECT_EQ(scale_of(el(kH, 1), 0), 4096 + 2048);
  // Were the part's own scale read back, the next step would give 1 + 8191 / 2 = 4096 instead of
  // 7168.
  set_half(el(kH, 1) + part::kScale, 1);  // the ease runs on its entry, not the part
  step();
  EXPECT_EQ(scale_of(el(kH, 1), 0), 4096 + 2048 + 1024);

  // Accelerate: velocity += acceleration, value += velocity; on a repeat the acceleration goes.
  tween(4, 0, 2, 0, 1, {1, 0, 0}, {2, 0, 0}, 3);
  EXPECT_EQ(angle(el(kH, 4), 0), 0) << "mode 2 leaves the value";
  std::vector<s16> seen;
  for (int f = 0; f < 6; f++) {
    step();
    seen.push_back(angle(el(kH, 4), 0));
  }
  // The velocity starts at 1 and grows by 2 to 3, 5 and 7, giving 3, 8 and 15. The repeat after
  // the third frame drops the acceleration but keeps the velocity, so 7 is added each frame from
  // then on.
  EXPECT_EQ(seen, (std::vector<s16>{3, 8, 15, 22, 29, 36}));
}

TEST_F(Tweens, ATurnGoesTheShorterWayAndSetsAtOnceUnderTwoFrames) {
  set_angle(1, 1, 4000);
  // From 4000 to 100 the plain difference is -3900; adding a full turn of 4096 gives 196, the
  // shorter way. The last three arguments are the target angles and the third is the number of
  // frames.
  call(kTurnTo, {kPool, el(kH, 1), 10, 0, 100, 0});
  const u32 e = linked(1, 0);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(byte(e + entry::kKind), 3u);
  EXPECT_EQ(byte(e + entry::kTag), 254u);
  EXPECT_EQ(shalf(e + entry::kParams + 8), 196);
  for (int f = 0; f < 10; f++) step();
  // The angle runs on past 4096 and is not wrapped back to 100, so code that compares angles must
  // allow for whole turns.
  EXPECT_EQ(angle(el(kH, 1), 1), 4196);
  EXPECT_EQ(linked(1, 0), 0u);

  // Already there: no entry.
  call(kTurnTo, {kPool, el(kH, 1), 10, 0, 4196, 0});
  EXPECT_EQ(linked(1, 0), 0u);
  // One frame: the angles at once, a running entry stays linked.
  call(kTurnTo, {kPool, el(kH, 1), 10, 0, 0, 0});
  // The ten-frame turn just started marks nothing the test wants to see, so the flags are cleared
  // before the one-frame turn that must set the rotation flag itself.
  clean(1);
  call(kTurnTo, {kPool, el(kH, 1), 1, 5, 6, 7});
  EXPECT_EQ(angle(el(kH, 1), 0), 5);
  EXPECT_EQ(angle(el(kH, 1), 2), 7);
  EXPECT_EQ(byte(el(kH, 1) + part::kRotationDirty), 1u);
  EXPECT_NE(linked(1, 0), 0u);
}

// Half a turn either way is read as -0x800: the signed twelve-bit range ends at 0x7FF.
TEST_F(Tweens, ATurnOfExactlyHalfATurnGoesBackwards) {
  struct Case {
    s16 from, to;
    s16 change;
  };
  // The difference is folded into -0x800 to 0x7FF. From 0 to 0x801 is 2049, which folds to 2049 -
  // 4096 = -2047, while 2048 in either direction folds to -2048.
  for (const Case c :
       {Case{0, 0x800, -0x800}, Case{0, 0x7FF, 0x7FF}, Case{0x800, 0, -0x800},
        Case{100, 100 + 0x800, -0x800}, Case{100, 100 - 0x800, -0x800}, Case{0, 0x801, -0x7FF}}) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    set_angle(1, 1, c.from);
    call(kTurnTo, {kPool, el(kH, 1), 4, 0, static_cast<u32>(c.to), 0});
    const u32 e = linked(1, 0);
    ASSERT_NE(e, 0u);
    EXPECT_EQ(shalf(e + entry::kParams + 8), c.change);
    for (int f = 0; f < 4; f++) step();
    // The end is the start plus the folded change, which may differ from the requested angle by a
    // full turn: 0 to 0x800 ends at -0x800.
    EXPECT_EQ(angle(el(kH, 1), 1), c.from + c.change);
    EXPECT_EQ(linked(1, 0), 0u);
  }
}

TEST_F(Tweens, TrackKindsReadTheirDataAndTheEscapeByte) {
  // One axis (x), y and z skipped.
  track(1, 0, 0x60 | 1, {0x05, 0x80, 0x34, 0x12, 0xFB}, 10);
  std::vector<s16> seen;
  for (int f = 0; f < 3; f++) {
    step();
    seen.push_back(angle(el(kH, 1), 0));
  }
  // 0x05 is a signed byte added to the angle. 0x80 announces a halfword, low byte first, that
  // replaces the angle: adding it would give 0x1239. 0xFB is then -5 on top of it.
  EXPECT_EQ(seen, (std::vector<s16>{5, 0x1234, 0x1234 - 5}));
  EXPECT_EQ(angle(el(kH, 1), 1), 0);

  call(kReleasePart, {kPool, kH, 1, 7});
  // A set track on the position, sign-extended, repeating: back to its start after two frames.
  track(2, 1, 0x20 | 0, {0xFE, 0xFF, 0x10, 0x00, 0x03, 0x00, 0x20, 0x00}, 2, 1);
  step();
  EXPECT_EQ(position(el(kH, 2), 0), -2);
  EXPECT_EQ(position(el(kH, 2), 2), 16);
  // Each frame of this kind takes two halfwords, for x and z, so the second step uses up the eight
  // bytes and restarts. It still shows its own values, 3 and 32, before the cursor returns.
  EXPECT_EQ(step(), kRestarted);
  EXPECT_EQ(position(el(kH, 2), 0), 3);
  step();
  EXPECT_EQ(position(el(kH, 2), 0), -2) << "the cursor went back to the start";
}

TEST_F(Tweens, APositionDeltaTrackMovesAlongTheWorldMatrixByTheMoveScale) {
  // A quarter turn about z: x goes to y.
  const u32 m = el(kH, 3) + part::kWorld;
  for (u32 i = 0; i < 9; i++) set_half(m + 2 * i, 0);
  set_half(m + 2 * 1, static_cast<u16>(-4096));  // m[0][1]
  set_half(m + 2 * 3, 4096);                     // m[1][0]
  set_half(m + 2 * 8, 4096);                     // m[2][2]
  // Only x is halved, and before the matrix turns it. Scaling after the turn would give (-64, 512,
  // 0) instead.
  set_half(el(kH, 3) + part::kScale, 2048);
  track(3, 1, 0x40 | 2, {0x00, 0x01, 0x40, 0x00}, 5);
  step(0x1FF, 8192);
  // w = (256 * 0.5, 64, 0); r = (-64, 128, 0); times 2.
  EXPECT_EQ(position(el(kH, 3), 0), -128);
  EXPECT_EQ(position(el(kH, 3), 1), 256);
  EXPECT_EQ(position(el(kH, 3), 2), 0);
}

TEST_F(Tweens, AHomingTurnLandsOnItsHeadingAndItsTimeStopsGrowing) {
  set_position(2, 0, 0);
  set_position(2, 2, 0);
  // The third argument picks the turn: 1 is yaw only, 0 adds pitch. Next come the largest turn per
  // frame, here 3000, and after the 0 the amount added to the time, here 100, then the point to
  // face.
  call(kStartHoming, {kPool, el(kH, 2), 1, 3000, 0, 100, w(-1000), 0, 0});
  const u32 e = linked(2, 0);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(byte(e + entry::kKind), 8u);
  EXPECT_EQ(half(e + entry::kParams), call(kSquareRoot, {1000000}) + 1);
  EXPECT_EQ(step(254), 0u) << "homing turns report nothing";
  // ratan2(1000, 0) is a quarter turn; the step of 3000 covers it in one frame.
  EXPECT_EQ(angle(el(kH, 2), 1), 1024);
  EXPECT_EQ(half(e + entry::kTime), 100u);
  // The limit is tested before adding: 31999 still gains 100 and becomes 32099, and from there the
  // time stays. That keeps it within a signed halfword.
  set_half(e + entry::kTime, 31999);
  step();
  EXPECT_EQ(shalf(e + entry::kTime), 32099);
  step();
  EXPECT_EQ(shalf(e + entry::kTime), 32099) << "no more once past 31999";
  EXPECT_EQ(linked(2, 0), e) << "never ends";

  // A small step moves by the step only, and the pitch-and-yaw turn also lifts x.
  set_angle(2, 1, 0);
  call(kStartHoming, {kPool, el(kH, 2), 0, 10, 0, 1, w(-1000), w(-1000), 0});
  EXPECT_EQ(linked(2, 0), e) << "the linked entry is reused";
  step();
  EXPECT_EQ(angle(el(kH, 2), 1), 10);
  EXPECT_EQ(angle(el(kH, 2), 0), -10);
}

TEST_F(Tweens, ASubtreeTweenGivesEveryDescendantItsOwnEntry) {
  // Element 1 with children 2 and 3, and 3 with child 4.
  set(el(kH, 2), el(kH, 1));
  set(el(kH, 3), el(kH, 1));
  set(el(kH, 4), el(kH, 3));
  set_angle(3, 2, 50);
  // The end angle differs by element because of 0x40: element 2 heads for 100 and element 3 for
  // 100 + 50 = 150. After 4 of 10 frames they stand at 40 and 60.
  tween(1, 0x80 | 0x40, 0, 5, 0, {0, 0, 0}, {0, 0, 100}, 10);
  std::vector<u32> entries;
  for (u32 k = 1; k <= 4; k++) {
    ASSERT_NE(linked(k, 0), 0u) << k;
    entries.push_back(linked(k, 0));
  }
  // Sorting first lets unique find any shared entry. A shared one would be stepped once for each
  // element that links it.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(std::unique(entries.begin(), entries.end()), entries.end());
  EXPECT_EQ(linked(0, 0), 0u);
  for (int f = 0; f < 4; f++) step();
  EXPECT_EQ(angle(el(kH, 2), 2), 40);
  EXPECT_EQ(angle(el(kH, 3), 2), 60) << "toward 150, its own angle added to the end";

  // With the pool exhausted only the values already linked change; the walk still runs.
  call(kReleasePart, {kPool, kH, 3, 1});
  // Takes every entry left, including the one just released from element 3, and links none of
  // them, so the pool stays empty for the rest of the test.
  while (take() != 0) {
  }
  tween(1, 0x80, 0, 5, 0, {1, 1, 1}, {2, 2, 2}, 4);
  EXPECT_EQ(angle(el(kH, 3), 0), 0) << "no entry for 3";
  EXPECT_EQ(angle(el(kH, 4), 0), 1) << "its linked entry reused below it";
}

TEST_F(Tweens, AParentLoopEndsTheSubtreeWalk) {
  set(el(kH, 1), el(kH, 2));
  set(el(kH, 2), el(kH, 1));
  // Elements 1 and 2 name each other as parent, so a walk that only followed parent links would
  // never reach a root. The test passes by returning at all, with both elements given an entry.
  tween(1, 0x80, 0, 5, 0, {0, 0, 0}, {0, 0, 1}, 4);
  EXPECT_NE(linked(1, 0), 0u);
  EXPECT_NE(linked(2, 0), 0u);
}

}  // namespace
}  // namespace battle_objects_tweens_test
}  // namespace battle_objects_test

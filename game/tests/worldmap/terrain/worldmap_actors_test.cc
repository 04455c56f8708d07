// The actor slots' cases (the pass over the 64 slots by state, sleeps, requests, spawns into a
// full table and during the pass, restarts, the release of a real sprite), the moving actors'
// ground steps, and the heading and angle functions.
#include "qel_testkit/sprite/animation_resource.h"
#include "tests/shared/host/heap_blocks.h"
#include "worldmap_queries_fixture.h"

namespace worldmap_queries_test {
namespace worldmap_actors_test {
namespace {

using call_log::Call;

// Record offsets of a slot.
namespace off {
// Checks the actor routines by writing record fields straight into the module's memory, calling
// one entry, and comparing the fields and the doubles' log afterwards. These are the byte offsets
// the cases write and read. The table cases go through a slot's state, which the pass acts on: 0
// calls the start routine, 1 the update routine, 2 counts down a sleep, 3 idles and 4 releases the
// sprite. The ground cases use the same offsets on a single record outside the table.
constexpr u32 kState = 0, kWait = 2, kRequest = 4, kStart = 24, kUpdate = 28, kPhase = 32,
              kCounter = 34;
constexpr u32 kPosition = 40, kDirection = 56, kSpeed = 74, kSprite = 76, kTargetX = 80,
              kTargetZ = 84;
constexpr u32 kFacing = 92;
}  // namespace off

// Cases begin with alloc() or empty_table(), fill slots with occupy(), script the doubles by slot
// number, then run passes with frame().
class WorldmapActors : public WorldmapQueriesTest {
 protected:
  u32 alloc() { return call(kAllocSlots); }
  // The table's address is read afresh each time, so a slot follows the latest allocation and
  // there must have been one.
  u32 slot(u32 n) const { return word(L::kActorSlots) + L::kActorBytes * n; }
  s16 state(u32 n) const { return shalf(slot(n) + off::kState); }
  s16 wait(u32 n) const { return shalf(slot(n) + off::kWait); }
  // Writes the fields the pass decides by and leaves the rest, the sprite among them, as they
  // were. An update routine of 0 makes the slot a free one, whatever its state.
  void occupy(u32 n, s16 state, u32 update = kUpdateRoutine, u32 start = kStartRoutine,
              s16 wait = 0) {
    set_half(slot(n) + off::kState, static_cast<u16>(state));
    set_half(slot(n) + off::kWait, static_cast<u16>(wait));
    set_half(slot(n) + off::kRequest, 0);
    set(slot(n) + off::kStart, start);
    set(slot(n) + off::kUpdate, update);
  }
  // Every slot free, every double's result 1 and no action.
  u32 empty_table() {
    // The allocation clears the update routines, which is what makes every slot free. The results
    // lie outside the table and outlast it, so they are set again here; 1 keeps a slot in the
    // updating state.
    const u32 table = alloc();
    for (u32 n = 0; n < 64; ++n) {
      set(kStartResults + 4 * n, 1);
      set(kUpdateResults + 4 * n, 1);
    }
    return table;
  }
  // The double's result becomes the slot's next state, so these two script what a slot does in the
  // following pass.
  void start_result(u32 n, u32 v) { set(kStartResults + 4 * n, v); }
  void update_result(u32 n, u32 v) { set(kUpdateResults + 4 * n, v); }
  // An action is done once: the double clears its kind before acting, so a later call of the same
  // slot does nothing more unless the case sets it again.
  void action(u32 n, u32 kind, u32 a = 0, u32 b = 0) {
    set(kActions + kActionBytes * n, kind);
    set(kActions + kActionBytes * n + 4, a);
    set(kActions + kActionBytes * n + 8, b);
  }

  // One frame's pass; the doubles' calls in it as (tag, slot).
  std::vector<std::pair<u32, u32>> frame() {
    // The log is emptied first, so the result holds this pass's calls only, in the order made. The
    // trivial update routine logs nothing and never shows up here.
    clear_log();
    call(kRunAll, 1);
    std::vector<std::pair<u32, u32>> out;
    for (const Call& c : calls({kStartCalled, kUpdateCalled})) out.emplace_back(c.tag, c.args[0]);
    return out;
  }
  using Frame = std::vector<std::pair<u32, u32>>;
  static std::pair<u32, u32> started(u32 n) { return {kStartCalled, n}; }
  static std::pair<u32, u32> updated(u32 n) { return {kUpdateCalled, n}; }

  // Comparing this list before and after shows whether a routine kept or returned its heap blocks.
  std::vector<u32> used() {
    auto ram = module.memory();
    return heap_test::used_blocks(ram);
  }
};

TEST_F(WorldmapActors, ASlotWithoutAnUpdateRoutineIsSkippedWhateverItsState) {
  empty_table();
  for (const s16 s : {0, 1, 2, 4}) {
    // The wait of 1 would run out on the first pass if the slot were looked at, so the unchanged
    // bytes also prove that no sleep was counted.
    occupy(3, s, 0, kStartRoutine, 1);
    set(slot(3) + off::kSprite, 0x80001234);  // destroying this would fault
    const Bytes before = bytes(slot(3), L::kActorBytes);
    EXPECT_TRUE(frame().empty()) << s;
    EXPECT_TRUE(frame().empty()) << s;
    EXPECT_EQ(bytes(slot(3), L::kActorBytes), before) << s;
  }
}

TEST_F(WorldmapActors, ASleepEndsWhenItsWaitRunsOutAndTheUpdateRunsAFrameLater) {
  struct Case {
    s16 wait;
    u32 update_frame;  // the frame, counted from 1, in which the update runs
    s16 state_after_first, wait_after_first;
  };
  // The count is 16 bits: below -32767 it wraps to 32767 and the sleep goes on (0: not within
  // the 8 frames run). A wait of 1 or less wakes the slot on its first frame.
  for (const Case c : {Case{1, 2, 1, 0}, Case{0, 2, 1, -1}, Case{-1, 2, 1, -2}, Case{3, 4, 2, 2},
                       Case{-32768, 0, 2, 32767}}) {
    // The pass lowers the wait first and wakes the slot if the result is 0 or less. From 3 it goes
    // to 2, 1 and 0 in frames 1 to 3, the third sets state 1, and the update runs in frame 4.
    empty_table();
    occupy(6, 2, kUpdateRoutine, kStartRoutine, c.wait);
    EXPECT_TRUE(frame().empty()) << c.wait;
    EXPECT_EQ(state(6), c.state_after_first) << c.wait;
    EXPECT_EQ(wait(6), c.wait_after_first) << c.wait;
    u32 at_frame = 0;
    // Stops at the first frame with an update; if none comes by frame 8, at_frame stays 0, which
    // is what the wrapping case expects.
    for (u32 f = 2; f <= 8 && at_frame == 0; ++f) {
      if (frame() == Frame{updated(6)}) at_frame = f;
    }
    EXPECT_EQ(at_frame, c.update_frame) << c.wait;
  }
  // An update that returns 2 having set wait N runs again N + 1 frames later.
  empty_table();
  occupy(6, 1);
  update_result(6, 2);
  action(6, kWriteWait, 5);
  ASSERT_EQ(frame(), Frame{updated(6)});
  // Changed while the slot sleeps, so that the next update leaves it awake instead of putting it
  // back to sleep.
  update_result(6, 1);
  for (u32 f = 1; f <= 5; ++f) {
    EXPECT_TRUE(frame().empty()) << f;
    EXPECT_EQ(wait(6), 5 - static_cast<s16>(f));
  }
  // The fifth sleeping frame has already set the state to 1, but the update waits for the sixth.
  EXPECT_EQ(state(6), 1);
  EXPECT_EQ(frame(), Frame{updated(6)});
}

TEST_F(WorldmapActors, ARequestSkipsTheStartCutsASleepShortAndWakesAnIdleSlot) {
  // The three states a request cuts into: a start not yet run, a sleep with 100 frames left, and
  // idle.
  for (const s16 s : {0, 2, 3}) {
    empty_table();
    occupy(9, s, kUpdateRoutine, kStartRoutine, 100);
    EXPECT_EQ(call(kRequest, 9, 0x12345), 1u) << s;
    EXPECT_EQ(state(9), 1) << s;
    EXPECT_EQ(shalf(slot(9) + off::kRequest), 0x2345) << s;  // 16 bits
    // Refused while one is pending: nothing changes.
    set_half(slot(9) + off::kState, 3);
    // The request field is still nonzero, which is what marks one as pending; the state of 3 just
    // written shows that a refusal doesn't wake the slot.
    EXPECT_EQ(call(kRequest, 9, 7), 0u) << s;
    EXPECT_EQ(state(9), 3) << s;
    EXPECT_EQ(shalf(slot(9) + off::kRequest), 0x2345) << s;
    // The refused request left the slot idle, so it is set back to updating by hand for the pass
    // below.
    set_half(slot(9) + off::kState, 1);
    clear_log();
    call(kRunAll, 1);
    // The arguments are the slot, its state and its request as the update routine found them.
    // There is no start call, even for the slot that was in state 0.
    EXPECT_EQ(calls({kStartCalled, kUpdateCalled}),
              (std::vector<Call>{{kUpdateCalled, {9, 1, 0x2345}}}))
        << s;
  }
}

TEST_F(WorldmapActors, ARequestToAHigherSlotIsSeenThisFrameAndToALowerOneTheNext) {
  empty_table();
  // All four return 3, so each goes idle after one update and the third frame has nothing left to
  // run.
  for (const u32 n : {2u, 5u, 6u, 9u}) {
    occupy(n, 3);
    update_result(n, 3);
  }
  occupy(5, 1);
  occupy(6, 1);
  // The pass goes up the slots: when 5 wakes 9, slot 9 is still ahead and runs in the same frame,
  // but when 6 wakes 2, slot 2 has been passed and waits for the next.
  action(5, kRequestAction, 9, 41);
  action(6, kRequestAction, 2, 42);
  EXPECT_EQ(frame(), (Frame{updated(5), updated(6), updated(9)}));
  EXPECT_EQ(frame(), Frame{updated(2)});
  EXPECT_TRUE(frame().empty());
}

TEST_F(WorldmapActors, SpawnsTakeTheLowestFreeSlotAndLeaveThe65thOut) {
  const u32 table = empty_table();
  // A slot's previous occupant's fields stay, but for the five a spawn clears.
  std::memset(memory + table, 0x5A, 8192);
  // The 0x5A fill left nonzero update routines, which would make the table look full; clearing
  // them frees all 64 slots and keeps the other bytes as a marker.
  for (u32 n = 0; n < 64; ++n) set(slot(n) + off::kUpdate, 0);
  call(kSpawn, kStartRoutine, kUpdateRoutine);
  const Bytes first = bytes(slot(0), L::kActorBytes);
  for (const u32 offset : {off::kState, off::kWait, off::kRequest, off::kPhase, off::kCounter}) {
    EXPECT_EQ(shalf(slot(0) + offset), 0) << offset;
  }
  EXPECT_EQ(word(slot(0) + off::kStart), kStartRoutine);
  EXPECT_EQ(word(slot(0) + off::kUpdate), kUpdateRoutine);
  for (u32 k = 0; k < L::kActorBytes; ++k) {
    // Bytes 0 to 5 are the state, wait and request; 24 to 35 are the two routines, the phase and
    // the counter. Everything else must still hold the fill.
    const bool cleared = k < 6 || (k >= 24 && k < 36);
    if (!cleared) {
      EXPECT_EQ(first[k], 0x5A) << "byte " << k;
    }
  }
  for (u32 n = 1; n < 64; ++n) call(kSpawn, kStartRoutine, kTrivialUpdate);
  EXPECT_EQ(word(slot(63) + off::kUpdate), kTrivialUpdate);
  const Bytes full = bytes(table, 8192);
  // Addresses used nowhere else in the table, so a write to any slot would change the bytes
  // compared next.
  call(kSpawn, 0x80001111, 0x80002222);
  EXPECT_EQ(bytes(table, 8192), full);
  // A freed slot in the middle is the next taken.
  set(slot(40) + off::kUpdate, 0);
  call(kSpawn, kStartRoutine, kUpdateRoutine);
  EXPECT_EQ(word(slot(40) + off::kUpdate), kUpdateRoutine);
}

TEST_F(WorldmapActors, TheTableComesFromTheHeapWithOnlyItsRoutinesAndSpritesCleared) {
  const std::vector<u32> before = used();
  const u32 table = alloc();
  EXPECT_EQ(word(L::kActorSlots), table);
  EXPECT_EQ(used().size(), before.size() + 1);
  // Dirties the block before it is freed, so that the words the next allocation clears stand out
  // from those it leaves.
  std::memset(memory + table, 0x77, 8192);
  call(kFreeSlots);
  EXPECT_EQ(used(), before);
  EXPECT_EQ(word(L::kActorSlots), table);  // stale, as it was
  // The same address has to come back, or the check below would not be looking at the filled
  // memory.
  ASSERT_EQ(alloc(), table);
  for (u32 n = 0; n < 64; ++n) {
    for (u32 k = 0; k < L::kActorBytes; k += 4) {
      const bool cleared = k == off::kStart || k == off::kUpdate || k == off::kSprite;
      EXPECT_EQ(word(slot(n) + k), cleared ? 0u : 0x77777777u) << n << " +" << k;
    }
  }
}

TEST_F(WorldmapActors, SetKindRestartsABusySlotAndLeavesAFreeOneSkipped) {
  empty_table();
  // With no update routine the slot counts as free: the call still writes its state and start
  // routine, but the pass goes on skipping it.
  occupy(7, 3, 0);
  call(kSetKind, kStartRoutine, 7);
  EXPECT_EQ(state(7), 0);
  EXPECT_EQ(word(slot(7) + off::kStart), kStartRoutine);
  EXPECT_TRUE(frame().empty());
  // The old start address must be replaced before the pass, since the restart calls whatever the
  // field holds.
  occupy(8, 1, kUpdateRoutine, 0x80001111);
  call(kSetKind, kStartRoutine, 8);
  EXPECT_EQ(word(slot(8) + off::kUpdate), kUpdateRoutine);
  EXPECT_EQ(frame(), Frame{started(8)});
  EXPECT_EQ(frame(), Frame{updated(8)});
}

TEST_F(WorldmapActors, StatesBeyondTheTableLeaveTheSlotIdle) {
  empty_table();
  // State 4 is left out because it has work of its own, the sprite's release. The slot has an
  // update routine, so it isn't skipped as free, and its bytes must come through the pass
  // unchanged.
  for (const s16 s : {3, 5, 7, -1, 32767}) {
    occupy(12, s);
    const Bytes before = bytes(slot(12), L::kActorBytes);
    EXPECT_TRUE(frame().empty()) << s;
    EXPECT_EQ(bytes(slot(12), L::kActorBytes), before) << s;
  }
}

TEST_F(WorldmapActors, TheRoutinesResultBecomesTheStateAsSixteenBits) {
  empty_table();
  occupy(3, 0);
  // A result of 0 is stored like any other, so the slot stays in the starting state and is started
  // again next frame.
  start_result(3, 0);  // a start routine that asks to be called again
  EXPECT_EQ(frame(), Frame{started(3)});
  EXPECT_EQ(frame(), Frame{started(3)});
  start_result(3, 1);
  // The double writes 3 into the state and then returns 1; the pass stores the result after the
  // call, so 1 wins.
  action(3, kWriteState, 3);  // its own write is overwritten by its result
  EXPECT_EQ(frame(), Frame{started(3)});
  EXPECT_EQ(state(3), 1);
  // Only the low 16 bits are kept, so 0x10003 becomes 3 and the slot goes idle.
  update_result(3, 0x10003);
  EXPECT_EQ(frame(), Frame{updated(3)});
  EXPECT_EQ(state(3), 3);
  EXPECT_TRUE(frame().empty());
}

TEST_F(WorldmapActors, ASpawnIntoAHigherSlotStartsInThePassAndIntoALowerOneNextFrame) {
  empty_table();
  // Slots 0 to 4 are taken by a routine that doesn't log, which makes 6 the lowest free slot when
  // 5 spawns.
  for (u32 n = 0; n < 5; ++n) occupy(n, 1, kTrivialUpdate);
  occupy(5, 1);
  // A spawned slot goes idle after its start, so it adds one call to the frames below and no more.
  for (u32 n = 0; n < 64; ++n) start_result(n, 3);
  action(5, kSpawnAction, kStartRoutine, kUpdateRoutine);
  EXPECT_EQ(frame(), (Frame{updated(5), started(6)}));
  set(slot(2) + off::kUpdate, 0);
  // Slot 2 is now the lowest free one, but the pass is already at 5, so its start comes in the
  // next frame, ahead of 5's update.
  action(5, kSpawnAction, kStartRoutine, kUpdateRoutine);
  EXPECT_EQ(frame(), Frame{updated(5)});
  EXPECT_EQ(word(slot(2) + off::kUpdate), kUpdateRoutine);
  EXPECT_EQ(frame(), (Frame{started(2), updated(5)}));
}

TEST_F(WorldmapActors, TheReleasingStateDestroysTheSlotsSpriteOnce) {
  empty_table();
  qel_testkit::sprite::AnimationResource r;
  r.animations = {{0x0000, {{1}}, {0x03, 0x80}}};
  r.frames = {{0x01, {0x00, 0, 0}}};
  auto ram = module.memory();
  auto placed = r.place(ram, kSpriteResources);
  ASSERT_TRUE(placed) << placed.error();
  // Taken once the table and the resource are in place, so the sprite's own blocks are the only
  // difference the release has to undo.
  const std::vector<u32> before = used();
  const u32 sprite = call(kCreateSprite, placed->base);
  ASSERT_GT(used().size(), before.size());
  occupy(4, 4, kTrivialUpdate);
  set(slot(4) + off::kSprite, sprite);
  EXPECT_TRUE(frame().empty());
  // The pointer is cleared along with the release; that is what keeps the later frames in state 4
  // from freeing the sprite again.
  EXPECT_EQ(word(slot(4) + off::kSprite), 0u);
  EXPECT_EQ(used(), before);
  // Later frames in the state find no sprite; a second free would be the heap's fatal error.
  frame();
  frame();
  EXPECT_EQ(state(4), 4);
  EXPECT_EQ(used(), before);
}

// The ground steps, on a level area of 2 x 2 blocks at height 5 (40 units).
class WorldmapGroundSteps : public WorldmapQueriesTest {
 protected:
  // The 32 by 32 cells all have height 5, so a grounded position always gets y = 40 units. Cell
  // (3, 4) is given layer 3 and its neighbour (4, 4) layer 2 for the ground effect's case.
  void SetUp() override {
    WorldmapQueriesTest::SetUp();
    auto t = kit::Terrain::make(2, 2);
    ASSERT_TRUE(t);
    for (s32 z = 0; z < 32; ++z) {
      for (s32 x = 0; x < 32; ++x) t->set_height(x, z, 5);
    }
    t->attribute(3, 4) = {0, 3, 3};
    t->attribute(4, 4) = {0, 2, 2};
    place(*t);
  }
  // A record on its own, not a slot of the table: these routines take the record's address, so no
  // table is allocated.
  static constexpr u32 kActor = kRecords + 0x800;
  // The area's width in position units, after which a position wraps.
  static constexpr s32 kExtent = 2 * 2048 * kUnit;
  void actor(const Vec& position, const Vec& direction, s16 speed, s32 tx, s32 tz) {
    set_vec(kActor + off::kPosition, position);
    set_vec(kActor + off::kDirection, direction);
    set_half(kActor + off::kSpeed, static_cast<u16>(speed));
    set(kActor + off::kTargetX, u(tx));
    set(kActor + off::kTargetZ, u(tz));
  }
};

TEST_F(WorldmapGroundSteps, TheStepMovesEachAxisNotWithinFourUnitsByHalfTheSpeed) {
  struct Case {
    const char* what;
    Vec from;
    s16 speed;
    s32 tx, tz;  // whole units
    // Bit 0 is set when x is within four units of its target and bit 1 when z is, so 3 means both
    // have arrived.
    u32 result;
    Vec to;
  };
  // A diagonal of length one: 2896 is about 4096 / sqrt(2). The step moves along this direction,
  // not towards the target, so in the case with x 5 away x grows although its target is lower.
  const Vec d{2896, 0, -2896};
  // The extra 123 is a fraction of a unit, which must survive the step. Halving the speed drops
  // the remainder towards zero: 7 gives 3 and -7 gives -3, not -4.
  const s32 x0 = 300 * kUnit + 123, z0 = 500 * kUnit;
  const Case cases[] = {
      {"speed 8: 4 units on both",
       {x0, 0, z0},
       8,
       1000,
       0,
       0,
       {x0 + 4 * 2896, 40 * kUnit, z0 - 4 * 2896}},
      {"speed 7: 3", {x0, 0, z0}, 7, 1000, 0, 0, {x0 + 3 * 2896, 40 * kUnit, z0 - 3 * 2896}},
      {"speed -7: -3", {x0, 0, z0}, -7, 1000, 0, 0, {x0 - 3 * 2896, 40 * kUnit, z0 + 3 * 2896}},
      {"x within 4", {x0, 0, z0}, 8, 304, 0, 1, {x0, 40 * kUnit, z0 - 4 * 2896}},
      {"x 5 away, z within 4", {x0, 0, z0}, 8, 295, 496, 2, {x0 + 4 * 2896, 40 * kUnit, z0}},
      {"both within 4: still wrapped and grounded",
       {kExtent + x0, -99, z0 - kExtent},
       8,
       (kExtent + x0) / kUnit - 4,
       (z0 - kExtent) / kUnit + 3,
       3,
       {x0, 40 * kUnit, z0}},
  };
  for (const Case& c : cases) {
    actor(c.from, d, c.speed, c.tx, c.tz);
    EXPECT_EQ(call(kStepToTarget, kActor), c.result) << c.what;
    EXPECT_EQ(vec(kActor + off::kPosition), c.to) << c.what;
  }
}

TEST_F(WorldmapGroundSteps, TheGroundEffectRunsOnLayerThreeOnly) {
  set(kActor + off::kFacing, 0x12345);
  actor({3 * kCell + 5 * kUnit, -300 * kUnit, 4 * kCell + 6 * kUnit}, {0, 0, 0}, 0, 0, 0);
  // Marks the scratchpad so that bytes the routine doesn't write can be told apart from zeros it
  // does.
  fill(L::kEmitterPosition, 16, 0xEE);
  clear_log();
  call(kEmitOnLayer3, 47, kActor);
  EXPECT_EQ(calls({kEmittersStarted, kEmittersStopped}),
            (std::vector<Call>{{kEmittersStarted, {47, L::kEmitterPosition, L::kEmitterAngles}}}));
  // A cell is 128 units wide, so the position in whole units is x = 3 * 128 + 5 = 389 and z = 4 *
  // 128 + 6 = 518.
  const u16 x = 3 * 128 + 5, z = 4 * 128 + 6;
  // Low byte first: x, y and z as halfwords, two bytes untouched, then the angles 0, 0x2345 and 0,
  // the middle one being the facing cut to 16 bits. The y is the actor's own -300, not the
  // ground's 40.
  EXPECT_EQ(bytes(L::kEmitterPosition, 16),
            (Bytes{u8(x), u8(x >> 8), u8(-300 & 0xFF), u8(-300 >> 8 & 0xFF), u8(z), u8(z >> 8),
                   0xEE, 0xEE, 0, 0, 0x45, 0x23, 0, 0, 0xEE, 0xEE}));
  // Another layer: the emitters stop and the scratchpad is left alone.
  fill(L::kEmitterPosition, 16, 0xEE);
  clear_log();
  set_vector(kActor + off::kPosition, 4 * kCell + 5 * kUnit, 0, 4 * kCell + 6 * kUnit);
  call(kEmitOnLayer3, 45, kActor);
  EXPECT_EQ(calls({kEmittersStarted, kEmittersStopped}),
            (std::vector<Call>{{kEmittersStopped, {45, 0, 0}}}));
  EXPECT_EQ(bytes(L::kEmitterPosition, 16), Bytes(16, 0xEE));
}

// The heading and angle functions.
using WorldmapHeadings = WorldmapQueriesTest;

TEST_F(WorldmapHeadings, TheHeadingPointsAlongSinAndMinusCos) {
  struct Case {
    const char* what;
    s32 dx, dz;  // to - from
    s16 heading;
    s32 x, z;  // the direction
  };
  // A full turn is 4096 and heading 0 points along -z, so +x is 1024 and +z is 2048. For +x+z the
  // heading is 1536, whose sine and negated cosine are both 2896.
  const Case cases[] = {
      {"+x", 5 * kUnit, 0, 1024, kOne, 0}, {"+z", 0, 7, 2048, 0, kOne},
      {"-x", -kUnit, 0, 3072, -kOne, 0},   {"-z", 0, -3 * kUnit, 0, 0, -kOne},
      {"+x+z", 9, 9, 1536, 2896, 2896},    {"from = to: ratan2(0, 0) + 1024", 0, 0, 1024, kOne, 0},
  };
  for (const Case& c : cases) {
    // The points lie off the origin and at different heights, so only the x and z differences can
    // give the expected heading.
    const u32 from = at_record(0, 1000 * kUnit, 3, -50 * kUnit);
    const u32 to = at_record(1, 1000 * kUnit + c.dx, 99, -50 * kUnit + c.dz);
    set_vector(record(2), 11, 22, 33);
    set(record(3), 0xBBBBBBBB);
    set(kProbeArgs, record(3));
    // The address for the heading is the fourth argument and goes through kProbeArgs. The halfword
    // above the heading and the y of the direction must keep their old values.
    call(kHeadingTo, from, to, record(2));
    EXPECT_EQ(shalf(record(3)), c.heading) << c.what;
    EXPECT_EQ(word(record(3)) >> 16, 0xBBBBu) << c.what;
    EXPECT_EQ(vec(record(2)), (Vec{c.x, 22, c.z})) << c.what;
  }
}

TEST_F(WorldmapHeadings, TheGroundDistanceCountsWholeUnitsOnEachAxis) {
  struct Case {
    s32 ax, az, bx, bz;
    s32 distance;
  };
  // Fractions are dropped on each axis before the distance is taken: kUnit - 1 on both axes counts
  // as 0 and 0, and kUnit + 4095 counts as 1.
  const Case cases[] = {
      {3 * kUnit, 4 * kUnit, 0, 0, 5},
      {0, 0, 3 * kUnit, 4 * kUnit, 5},
      {-6 * kUnit, 100, 0, 8 * kUnit + 100, 10},
      {kUnit - 1, kUnit - 1, 0, 0, 0},  // under a unit apart on both axes
      {kUnit + 4095, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    // The heights are 1000 units apart and must not add to the distance.
    const u32 a = at_record(0, c.ax, 500 * kUnit, c.az);
    const u32 b = at_record(1, c.bx, -500 * kUnit, c.bz);
    EXPECT_EQ(scall(kGroundDistance, a, b), c.distance) << c.ax << " " << c.bz;
  }
}

TEST_F(WorldmapHeadings, OrientingTurnsTheDirectionAlongTheReference) {
  struct Case {
    Vec reference, direction, out;
  };
  // The sign of the dot product decides: with the reference along +z and a direction z of -100 it
  // is negative, so x and z are negated. A product of 0 gives a zero vector, and y comes out 0 in
  // each case.
  const Case cases[] = {
      {{kOne, 0, 0}, {3000, 5, -100}, {3000, 0, -100}},
      {{0, 0, kOne}, {3000, 5, -100}, {-3000, 0, 100}},
      {{kOne, 0, kOne}, {100, 0, -100}, {0, 0, 0}},  // perpendicular
  };
  for (const Case& c : cases) {
    set_vec(record(0), c.reference);
    set_vec(record(1), c.direction);
    set_vector(record(2), 7, 7, 7);
    set(record(2) + 12, 0xCCCC);
    call(kOrient, record(0), record(2), record(1));
    EXPECT_EQ(vec(record(2)), c.out);
    EXPECT_EQ(word(record(2) + 12), 0xCCCCu);
  }
}

TEST_F(WorldmapHeadings, AMatrixIsTakenApartIntoItsAngles) {
  struct Case {
    const char* what;
    std::array<s16, 9> m;
    std::array<s16, 4> angles;  // x, y, z and the untouched fourth halfword
  };
  // The sine and cosine of 45 degrees with 4096 as one; as an angle that is 512 of 4096. Only the
  // y angle is masked to a full turn, so -512 about y reads 3584 while about x or z it stays -512.
  const s16 c = 2896;
  const Case cases[] = {
      {"about x", {4096, 0, 0, 0, c, c, 0, -c, c}, {512, 0, 0, 0x5555}},
      {"about x, negative, not masked", {4096, 0, 0, 0, c, -c, 0, c, c}, {-512, 0, 0, 0x5555}},
      {"about y", {c, 0, -c, 0, 4096, 0, c, 0, c}, {0, 512, 0, 0x5555}},
      {"about y, negative, masked", {c, 0, c, 0, 4096, 0, -c, 0, c}, {0, 3584, 0, 0x5555}},
      {"about z, not masked", {c, -c, 0, c, c, 0, 0, 0, 4096}, {0, 0, -512, 0x5555}},
      {"straight up or down: left as they were",
       {4096, 0, 0, 0, 0, 4096, 0, -4096, 0},
       {0x5555, 0x5555, 0x5555, 0x5555}},
  };
  for (const Case& k : cases) {
    for (u32 i = 0; i < 9; ++i) set_half(record(0) + 2 * i, static_cast<u16>(k.m[i]));
    // Fills all four halfwords with 0x5555, so an angle the routine leaves alone can be told from
    // one it sets to 0.
    fill(record(2), 8, 0x55);
    call(kMatrixAngles, record(0), record(2));
    const std::array<s16, 4> got = {shalf(record(2)), shalf(record(2) + 2), shalf(record(2) + 4),
                                    shalf(record(2) + 6)};
    EXPECT_EQ(got, k.angles) << k.what;
  }
}

}  // namespace
}  // namespace worldmap_actors_test
}  // namespace worldmap_queries_test

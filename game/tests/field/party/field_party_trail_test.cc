// The follower trail: the controlled actor's entries written downward in the ring, the refill
// and the hold and release commands, the followers put on the controlled actor's spot, and the
// frame's follower stage replaying the trail 10 and 20 entries behind or settling the followers
// on their idle animations.
#include "field_party_fixture.h"

namespace field_party_test {
namespace {

// A trail entry as the game lays it out (72 bytes).
struct HistoryRecord {
  // The unk members name each gap in the 72 bytes, so there is no hidden padding and the defaulted
  // comparison covers the whole entry. A store into a gap would therefore fail an equality check.
  u32 flags;
  u32 layer_flags;
  s16 position[3];
  s16 unk0E;
  u16 model84;
  s16 animation;
  s16 heading;
  s16 triangle[4];
  u8 unk1E[2];
  s32 model_velocity[3];
  u8 unk2C[4];
  s32 motion[3];
  u8 unk3C[4];
  u32 floor_attribute;
  u8 layer;
  u8 unk45[3];
  bool operator==(const HistoryRecord&) const = default;
};
static_assert(sizeof(HistoryRecord) == 72);

// Works on the raw trail: 32 entries and three indices. The controlled actor writes at the first
// index and then steps it down, modulo 32, so newer entries stand at lower numbers and the newest
// stands just above the write index.
class TrailTest : public PartyTest {
 protected:
  HistoryRecord entry(u32 k) { return record<HistoryRecord>(kTrail + 72 * k); }
  void set_entry(u32 k, const HistoryRecord& e) { set_record(kTrail + 72 * k, e); }
  // The write index and the two followers' read indices are consecutive words. A follower's
  // distance is (slot index - write index) modulo 32: with write 22 and slot 0 it is -22 + 32 =
  // 10.
  void set_indices(s32 write, s32 slot1, s32 slot2) {
    set(kTrailIndices, u(write));
    set(kTrailIndices + 4, u(slot1));
    set(kTrailIndices + 8, u(slot2));
  }
  std::array<s32, 3> indices() const {
    return {sword(kTrailIndices), sword(kTrailIndices + 4), sword(kTrailIndices + 8)};
  }
  // The controlled actor 0 in a recognisable state.
  void shape_leader(s32 x) {
    // Several values carry bits that the entry must drop: the half unit (0x8000) in x, the bit
    // above the low twelve in heading goal 0x8123, and the bit above the low byte in layer 0x102.
    // The floor normal ends up in the entry's motion, and the sprite's speeds in model_velocity.
    edit_actor(0, [x](ActorRecord& a) {
      a.flags = 0x4400;
      a.layer_flags = 0x0C00;
      a.position[0] = fixed(x) + 0x8000;
      a.position[1] = fixed(-3);
      a.position[2] = fixed(40);
      a.current_animation = 2;
      a.heading_goal = static_cast<s16>(0x8123);
      a.triangle[0] = 5;
      a.triangle[1] = 6;
      a.triangle[2] = -1;
      a.triangle[3] = 9;
      a.floor_normal[0] = 11;
      a.floor_normal[1] = -4096;
      a.floor_normal[2] = 13;
      a.floor_attribute = 0x20004;
      a.layer = 0x102;
    });
    edit_sprite(0, [](SpriteRecord& s) {
      s.speed_x = 100;
      s.speed_y = -200;
      s.speed_z = 300;
      s.ground = -3;
    });
  }
};

TEST_F(TrailTest, RecordsTheControlledActorDownwardFromTheWriteIndex) {
  HistoryRecord stale{};
  // Filling with 0xEE makes untouched bytes visible: the expected entry starts as a copy of this
  // one, and the unk members it never overwrites must still hold 0xEE after the recording.
  std::memset(&stale, 0xEE, sizeof stale);
  for (u32 k = 0; k < 32; ++k) set_entry(k, stale);
  set(kNotRecorded, static_cast<u32>(-1));
  set_controlled(0);
  shape_leader(7);
  call(kRecordHistory, {0});
  HistoryRecord e = stale;
  e.flags = 0x4400;
  e.layer_flags = 0x0C00;
  e.position[0] = 7;
  e.position[1] = -3;
  e.position[2] = 40;
  e.model84 = static_cast<u16>(-3);
  e.animation = 2;
  e.heading = 0x123;
  e.triangle[0] = 5;
  e.triangle[1] = 6;
  e.triangle[2] = -1;
  e.triangle[3] = 9;
  e.model_velocity[0] = 100;
  e.model_velocity[1] = -200;
  e.model_velocity[2] = 300;
  e.motion[0] = 11;
  e.motion[1] = -4096;
  e.motion[2] = 13;
  e.floor_attribute = 0x20004;
  e.layer = 2;
  EXPECT_EQ(entry(0), e);
  EXPECT_EQ(sword(kTrailIndices), 31);
  EXPECT_EQ(sword(kNotRecorded), 0);
  shape_leader(8);
  call(kRecordHistory, {0});
  EXPECT_EQ(entry(31).position[0], 8);
  EXPECT_EQ(entry(0).position[0], 7);
  EXPECT_EQ(sword(kTrailIndices), 30);
}

TEST_F(TrailTest, KeepsTwelveBitsOfTheHeadingGoal) {
  // The upper bits are cut, not carried as a sign: 0xF123 & 0xFFF is 0x123, and 0x7FFF gives
  // 0xFFF, which is 4095 and not -1.
  struct Case {
    u16 goal;
    s16 recorded;
  } cases[] = {{0x8123, 0x123}, {0xF123, 0x123}, {0x7FFF, 0xFFF}, {0x0FFF, 0xFFF}};
  set_controlled(0);
  for (const Case& c : cases) {
    shape_leader(7);
    edit_actor(0, [&c](ActorRecord& a) { a.heading_goal = static_cast<s16>(c.goal); });
    // The previous pass moved the write index down to 31; without this reset the next entry would
    // not land in entry 0.
    set_indices(0, 0, 0);
    call(kRecordHistory, {0});
    EXPECT_EQ(entry(0).heading, c.recorded) << std::hex << c.goal;
  }
}

TEST_F(TrailTest, RecordsNothingForOtherActorsOrWhileThePartyGathers) {
  // One pass for each condition: actor 1 records while actor 0 is controlled, then actor 0 records
  // with kWorkProcessing set. Either alone must leave the entry, the indices and kNotRecorded as
  // they were.
  struct Case {
    u32 recorder;
    u8 processing;
  } cases[] = {{1, 0}, {0, 1}};
  for (const Case& c : cases) {
    set_entry(0, HistoryRecord{});
    set(kNotRecorded, static_cast<u32>(-1));
    set_indices(0, 0, 0);
    set_controlled(0);
    set_byte(kWorkProcessing, c.processing);
    shape_leader(7);
    call(kRecordHistory, {c.recorder});
    EXPECT_EQ(entry(0), HistoryRecord{}) << c.recorder;
    EXPECT_EQ(sword(kNotRecorded), -1) << c.recorder;
    EXPECT_EQ(indices(), (std::array<s32, 3>{0, 0, 0})) << c.recorder;
  }
}

TEST_F(TrailTest, ReleaseRefillsTheWholeTrailAndClearsTheHolds) {
  set_controlled(0);
  shape_leader(21);
  // Thirty-two downward steps from 17 would end at 17 again, so the zeros checked below mean the
  // indices are really reset. kWorkProcessing, which blocks a normal recording, is also set
  // beforehand, and the refill must still take place.
  set_indices(17, 4, 9);
  set_byte(L::kWorkForcedPosition, 1);
  set_byte(kWorkProcessing, 1);
  set_byte(kWorkPreserve, 1);
  const Outcome o = command("field_event_release_party_position");
  EXPECT_EQ(o.pc, after("field_event_release_party_position", 1));
  EXPECT_EQ(byte(L::kWorkForcedPosition), 0);
  EXPECT_EQ(byte(kWorkProcessing), 0);
  EXPECT_EQ(byte(kWorkPreserve), 0);
  EXPECT_EQ(indices(), (std::array<s32, 3>{0, 0, 0}));
  const HistoryRecord first = entry(0);
  EXPECT_EQ(first.position[0], 21);
  for (u32 k = 1; k < 32; ++k) EXPECT_EQ(entry(k), first) << k;

  const Outcome f = command("field_event_force_party_position");
  EXPECT_EQ(f.pc, after("field_event_force_party_position", 1));
  EXPECT_EQ(byte(L::kWorkForcedPosition), 1);
}

TEST_F(TrailTest, PlacementPutsOnlyTheFollowersOfSlots1And2OnTheLeadersSpot) {
  set_party({3, 5, 7}, {0, 1, 2});
  set_controlled(0);
  shape_leader(30);
  edit_sprite(0, [](SpriteRecord& s) {
    s.x = fixed(30);
    s.y = fixed(-3);
    s.z = fixed(40);
  });
  edit_descriptor(
      0, [](DescriptorRecord& d) { d.matrix.t[0] = 30, d.matrix.t[1] = -3, d.matrix.t[2] = 40; });
  // Actor 3 shows slot 0's character; actor 2's kind is not 4 in the second case.
  const std::array<s16, 4> characters = {3, 5, 7, 3};
  for (u32 i = 0; i < 4; ++i) {
    edit_actor(i, [&](ActorRecord& a) {
      a.party_character = characters[i];
      if (i != 0) a.place(static_cast<s32>(100 + i), static_cast<s32>(i), 0);
    });
    edit_descriptor(i, [](DescriptorRecord& d) { d.flags = 0x0200; });
  }
  for (const bool kind_other : {false, true}) {
    clear_calls();
    if (kind_other) edit_descriptor(2, [](DescriptorRecord& d) { d.flags = 0x0180; });
    // The first pass left actors 1 and 2 on the leader's spot. Without zeroing, an actor 2 that is
    // skipped in the second pass would still look placed.
    for (u32 i = 1; i < 4; ++i) {
      edit_sprite(i, [](SpriteRecord& s) { s.x = s.y = s.z = 0; });
      edit_descriptor(
          i, [](DescriptorRecord& d) { d.matrix.t[0] = d.matrix.t[1] = d.matrix.t[2] = 0; });
    }
    call(kPlaceAtControlled);
    // The controlled actor is updated too, and first, with its own y of -3. The double only logs,
    // so this list shows arguments and order, not an effect.
    std::vector<Call> moved = {{kCallUpdatePosition, {0, u(-3), field.actor(0)}},
                               {kCallUpdatePosition, {1, 1, field.actor(1)}}};
    if (!kind_other) moved.push_back({kCallUpdatePosition, {2, 2, field.actor(2)}});
    EXPECT_EQ(calls(kCallUpdatePosition), moved) << kind_other;
    for (u32 i = 1; i < 4; ++i) {
      const bool placed = i == 1 || (i == 2 && !kind_other);
      EXPECT_EQ(sprite(i).x, placed ? fixed(30) : 0) << i;
      EXPECT_EQ(sprite(i).z, placed ? fixed(40) : 0) << i;
      EXPECT_EQ(descriptor(i).matrix.t[2], placed ? 40 : 0) << i;
      EXPECT_EQ(actor(i).whole(0), static_cast<s32>(100 + i)) << i;  // the replay moves it
    }
    // Placement refills the trail as well. The followers' actor records still stand at 100 + i, so
    // they come over only by replaying entries that hold the leader's spot.
    EXPECT_EQ(indices(), (std::array<s32, 3>{0, 0, 0}));
    EXPECT_EQ(entry(31).position[0], 30);
  }
}

// A map without the controlled actor among its actors has no spot to put the followers on.
TEST_F(TrailTest, PlacementWithoutTheControlledActorChangesNothing) {
  set_party({3, 5, 7}, {0, 1, 2});
  set_indices(5, 6, 7);
  for (const u32 controlled : {4u, u(-1)}) {
    set_controlled(controlled);
    call(kPlaceAtControlled);
    EXPECT_TRUE(calls().empty()) << controlled;
    EXPECT_EQ(indices(), (std::array<s32, 3>{5, 6, 7})) << controlled;
  }
}

// The follower stage: the party {3, 5, 7} on actors 0 (the leader), 1 and 2, whose entries k
// stand at x = k.
class FollowerTest : public TrailTest {
 protected:
  // The table tests call this again for each case, since a pass moves the followers and their
  // indices. The followers start at x = 500, which no entry holds, so a replay cannot be mistaken
  // for staying.
  void SetUp() override {
    TrailTest::SetUp();
    set_party({3, 5, 7}, {0, 1, 2});
    set_controlled(0);
    for (u32 k = 0; k < 32; ++k) {
      HistoryRecord e{};
      e.flags = k == 3 ? 0x800 : 0;
      e.position[0] = static_cast<s16>(k);
      e.position[1] = -2;
      e.position[2] = static_cast<s16>(-static_cast<s32>(k));
      e.model84 = static_cast<u16>(-2);
      e.animation = static_cast<s16>(k % 3);
      e.heading = static_cast<s16>(64 * k);
      e.triangle[0] = static_cast<s16>(k);
      e.model_velocity[0] = static_cast<s32>(k) * 10;
      e.motion[1] = -4096;
      e.layer = 1;
      set_entry(k, e);
    }
    for (u32 i = 1; i < 3; ++i) {
      edit_actor(i, [i](ActorRecord& a) {
        a.flags = 0x01000000;
        a.party_character = i == 1 ? 5 : 7;
        a.idle_animation = 4;
        a.current_animation = 1;
        a.place(500, 0, 500);
      });
    }
    set(kNotRecorded, 0);  // the leader recorded this frame
  }
  // Checks that entry k reached the actor, its sprite and its descriptor alike. The position's
  // fraction must be 0, as an entry keeps whole units only. Flag 0x800 is left out because under a
  // forced position it comes from another entry.
  void expect_replayed(u32 i, u32 k) {
    const ActorRecord a = actor(i);
    EXPECT_EQ(a.whole(0), static_cast<s32>(k)) << i;
    EXPECT_EQ(a.position[0] & 0xFFFF, 0) << i;
    EXPECT_EQ(a.whole(2), -static_cast<s32>(k)) << i;
    EXPECT_EQ(a.heading, static_cast<s16>(64 * k)) << i;
    EXPECT_EQ(a.heading_goal, static_cast<s16>(64 * k)) << i;
    EXPECT_EQ(a.triangle[0], static_cast<s16>(k)) << i;
    EXPECT_EQ(a.layer, 1) << i;
    EXPECT_EQ(a.floor_normal[1], -4096) << i;
    EXPECT_EQ(sprite(i).speed_x, static_cast<s32>(k) * 10) << i;
    EXPECT_EQ(sprite(i).ground, -2) << i;
    EXPECT_EQ(descriptor(i).matrix.t[0], static_cast<s32>(k)) << i;
    EXPECT_EQ(sprite(i).x, fixed(static_cast<s32>(k))) << i;
  }
  void expect_stayed(u32 i) { EXPECT_EQ(actor(i).whole(0), 500) << i; }
};

TEST_F(FollowerTest, FollowersReplayOnlyExactly10And20EntriesBehind) {
  // In the second case slot 1 gives 22 - 12 = 10 and slot 2 gives (0 - 12) & 31 = 20, so both
  // move. In the first, slot 2 gives (12 - 22) & 31 = 22 and stays.
  struct Case {
    std::array<s32, 3> at;
    bool slot1_moves, slot2_moves;
  } cases[] = {
      {{22, 0, 12}, true, false},   // slot 1 ten behind; slot 2 not twenty
      {{12, 22, 0}, true, true},    // 10 and 20 behind
      {{12, 21, 1}, false, false},  // 9 and 21 behind
  };
  for (const Case& c : cases) {
    SetUp();
    set_indices(c.at[0], c.at[1], c.at[2]);
    call(kFollowerStage);
    for (u32 s = 1; s < 3; ++s) {
      const bool moves = s == 1 ? c.slot1_moves : c.slot2_moves;
      if (moves) {
        expect_replayed(s, static_cast<u32>(c.at[s]));
        // Adding 31 steps one down within the ring: a follower that read entry 0 goes on to 31,
        // one that read 22 goes to 21.
        EXPECT_EQ(indices()[s], (c.at[s] + 31) & 31) << s;
      } else {
        expect_stayed(s);
        EXPECT_EQ(indices()[s], c.at[s]) << s;
      }
    }
  }
}

TEST_F(FollowerTest, AFollowerStartsTheReplayedAnimationAndSetsItsVelocityFromTheEntry) {
  set_indices(12, 22, 0);
  call(kFollowerStage);
  // Entry 22's animation is 1, which actor 1 shows already; entry 0's is 0.
  EXPECT_EQ(
      calls(kCallStartAnimation),
      (std::vector<Call>{{kCallStartAnimation, {descriptor(2).model, 0, field.descriptor(2)}}}));
  // The velocity is set for both followers, even for actor 1, whose animation did not change. The
  // angle is the entry's heading, 64 * 22 = 1408 for entry 22.
  EXPECT_EQ(
      calls(kCallPlanarVelocity),
      (std::vector<Call>{{kCallPlanarVelocity, {descriptor(1).model, 64 * 22, field.descriptor(1)}},
                         {kCallPlanarVelocity, {descriptor(2).model, 0, field.descriptor(2)}}}));
  EXPECT_EQ(actor(2).current_animation, 0);
}

TEST_F(FollowerTest, AForcedPositionJumpsToTheEntryJustBehindTheLeader) {
  set_byte(L::kWorkForcedPosition, 1);
  // Slot 1 is 18 behind and slot 2 is 7, so neither would move by distance. With the write index
  // at 2 the newest entry is 3; both read it and step down to 2, level with the write index.
  set_indices(2, 20, 9);
  call(kFollowerStage);
  expect_replayed(1, 3);
  expect_replayed(2, 3);
  // The trail bit comes from the entry read first (20 and 9), not the one jumped to (3).
  EXPECT_EQ(actor(1).flags & 0x800u, 0u);
  EXPECT_EQ(indices(), (std::array<s32, 3>{2, 2, 2}));
}

TEST_F(FollowerTest, AnEntrysTrailBitKeepsTheReplayGoingAndIsCopied) {
  // Slot 1 is (3 - 12) & 31 = 23 behind, so flag 0x800 of entry 3 is what makes it replay. Slot 2
  // stands at the write index and stays.
  set_indices(12, 3, 12);
  call(kFollowerStage);
  expect_replayed(1, 3);
  EXPECT_EQ(actor(1).flags & 0x800u, 0x800u);
  expect_stayed(2);
}

TEST_F(FollowerTest, SpecialFloorsReplayEvenWhenTheLeaderRecordedNothing) {
  for (const u32 attribute : {0x20000u, 0x400000u}) {
    SetUp();
    set(kNotRecorded, static_cast<u32>(-1));
    set_indices(12, 5, 7);
    edit_actor(1, [&](ActorRecord& a) { a.floor_attribute = attribute; });
    call(kFollowerStage);
    expect_replayed(1, 5);
    expect_stayed(2);
  }
}

TEST_F(FollowerTest, AFollowerThatCaughtUpSettlesOnItsIdleAnimation) {
  set(kNotRecorded, static_cast<u32>(-1));
  // Slot 1 has reached the write index, where the leader has yet to write, so there is nothing
  // newer to replay. This outweighs floor bit 0x20000, which made the follower move in the test
  // before.
  set_indices(12, 12, 7);
  edit_actor(1, [](ActorRecord& a) {
    a.floor_attribute = 0x20000;
    a.flags |= 0x800;
    // With bit 0x8000 set the idle animation is negative as an s16 and yields animation 0, not its
    // low bits, 4.
    a.idle_animation = static_cast<s16>(0x8004);
  });
  call(kFollowerStage);
  expect_stayed(1);
  EXPECT_EQ(actor(1).flags & 0x800u, 0u);
  EXPECT_EQ(actor(1).current_animation, 0);
  EXPECT_EQ(indices()[1], 12);
}

TEST_F(FollowerTest, WithoutANewEntryAStandingFollowerSettles) {
  struct Case {
    s16 animation;
    s32 feet;
    s16 after;
    bool still_bit;
    bool replays;
  } cases[] = {
      {1, 0, 4, false, false},  // on its ground: the idle animation
      {6, 0, 6, true, false},   // on the special floor: marked standing still
      {4, 0, 4, false, false},  // already idle
      {1, 9, 2, false, true},   // off its ground: it replays entry 5
  };
  for (const Case& c : cases) {
    SetUp();
    set(kNotRecorded, static_cast<u32>(-1));
    set_indices(12, 5, 7);
    edit_actor(1, [&](ActorRecord& a) {
      a.current_animation = c.animation;
      a.position[1] = fixed(c.feet);
      a.layer_flags = 0x1000;
    });
    edit_sprite(1, [](SpriteRecord& s) { s.ground = 0; });
    call(kFollowerStage);
    EXPECT_EQ(actor(1).current_animation, c.after) << c.animation;
    EXPECT_EQ((actor(1).layer_flags & 0x1000u) != 0, c.still_bit) << c.animation;
    // Only the last case consumes an entry: feet at 9 are off the ground at 0, so entry 5 is
    // replayed, its animation 5 % 3 = 2 is taken and the index drops to 4.
    EXPECT_EQ(indices()[1], c.replays ? 4 : 5) << c.animation;
  }
}

TEST_F(FollowerTest, OutsiderControlledAndHiddenActorsAreLeftAlone) {
  set_indices(22, 0, 12);
  edit_actor(1, [](ActorRecord& a) { a.party_character = 9; });
  edit_descriptor(2, [](DescriptorRecord& d) { d.flags |= 0x20; });
  call(kFollowerStage);
  expect_stayed(1);
  expect_stayed(2);
  EXPECT_TRUE(calls().empty());
  set_controlled(1);
  edit_actor(1, [](ActorRecord& a) { a.party_character = 5; });
  call(kFollowerStage);
  expect_stayed(1);
}

TEST_F(FollowerTest, IdleFollowersOnlySettleOnTheirIdleAnimations) {
  set_half(kWorkFollowersIdle, 1);
  // With these same indices slot 1 moves in the first follower test; kWorkFollowersIdle takes
  // precedence and keeps both followers in place.
  set_indices(22, 0, 12);
  edit_actor(2, [](ActorRecord& a) { a.idle_animation = static_cast<s16>(0x8003); });
  call(kFollowerStage);
  expect_stayed(1);
  expect_stayed(2);
  EXPECT_EQ(actor(1).current_animation, 4);
  EXPECT_EQ(actor(2).current_animation, 0);
  EXPECT_EQ(
      calls(kCallStartAnimation),
      (std::vector<Call>{{kCallStartAnimation, {descriptor(1).model, 4, field.descriptor(1)}},
                         {kCallStartAnimation, {descriptor(2).model, 0, field.descriptor(2)}}}));
}

}  // namespace
}  // namespace field_party_test

// Gathering the party: one slot's actor steered toward a point (walking, arriving, stuck, warped),
// the gather command at three points with its end form and direction operands, the wait behind
// the leader with the trail refilled after it, and the warp command.
#include "field/global_addresses.h"
#include "field_party_fixture.h"
#include "qel_testkit/geometry_tables.h"

namespace field_party_test {
namespace {

constexpr u32 kDirectionTable = game_globals::field_direction_table;
// A 16-bit count of warp requests. It outlives the single command, so a warp command run between
// two gather steps affects the second one.
constexpr u32 kWorkWarps = L::kWork + 0x2D0;
// Set in the actor's flags by the walk, both while the actor is still walking and when it arrives.
constexpr u32 kSteered = 0x400000;
// With this actor flag, arrival takes locked_heading and ignores the direction asked for.
constexpr u32 kArriveResting = 0x8000;
// Actor flags that must be gone after an arrival; the tests set them beforehand so that the
// clearing shows.
constexpr u32 kArrivalClears = 0x2000000 | 0x200000 | 0x800;
// The top bit of a 16-bit heading, set on arrival. The cast makes it negative, like the signed
// heading fields it is compared with.
constexpr s16 kSettled = static_cast<s16>(0x8000);
constexpr s32 kStep = 10;  // what the walkers' speed makes of a step
// The fourth actor, in no party slot. It runs the scripts, so the commands' pc and yields stay
// apart from the three walkers.
constexpr u32 kDirector = 3;
// Position halfwords x, y and z lie at offsets 8, 10 and 12 of an entry.
constexpr u32 kTrailEntryBytes = 72;

// Slots 0 to 2 hold actors 0 to 2, so slot and actor numbers agree in these tests. No motion
// update runs between calls: an actor changes place only by arriving, by being warped or by
// stand().
class GatheringTest : public PartyTest {
 protected:
  void SetUp() override {
    // Must come first: the base set-up empties the party and lays out fresh actor records, which
    // would undo everything below.
    PartyTest::SetUp();
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));  // the lengths' and headings' tables
    set_party({3, 5, 7}, {0, 1, 2});
    set_controlled(0);
    // Direction d gives heading 100 * (d + 1), so the expected 100, 200 and 400 stand for
    // directions 0, 1 and 3.
    for (u32 d = 0; d < 8; ++d) set_half(kDirectionTable + 2 * d, static_cast<u16>(100 * (d + 1)));
    for (u32 i = 0; i < 3; ++i) {
      stand(i, 0, 0);
      // A step is the speed shifted right by 15: 10 << 15 gives 10.
      edit_sprite(i, [](SpriteRecord& s) { s.speed = kStep << 15; });
      // A value that no direction yields, so a heading that was kept can be told from one that was
      // looked up.
      edit_actor(i, [](ActorRecord& a) { a.heading_goal = 0x123; });
    }
    runner = kDirector;
  }
  // Puts actor i at (x, 7, z), where its last motion update left it the frame before.
  void stand(u32 i, s32 x, s32 z) {
    edit_actor(i, [&](ActorRecord& a) {
      a.place(x, 7, z);
      // The last x differs from the present one by 1, so the walk sees an actor that moved and
      // does not count a still frame.
      a.last_position[0] = static_cast<s16>(x - 1);
    });
  }
  std::array<s32, 2> spot(u32 i) {
    const ActorRecord a = actor(i);
    return {a.whole(0), a.whole(2)};
  }
  // Answers -1 while the actor still has to walk and 0 once it has arrived or there is nobody to
  // walk.
  s32 walk(u32 slot, s32 x, s32 z, s32 direction) {
    return static_cast<s32>(call(kWalkMemberToward, {slot, u(x), u(z), u(direction)}));
  }
  // The gather command with immediate points and directions.
  Outcome gather(std::array<std::array<s32, 2>, 3> points, std::array<s32, 3> directions) {
    // Operand order matters: the x and z of slots 0 to 2, then the flag byte that goes with those
    // six selected operands, then one direction per slot.
    std::vector<O> operands;
    for (const auto& p : points) {
      operands.push_back(O::selected_immediate(p[0]));
      operands.push_back(O::selected_immediate(p[1]));
    }
    operands.push_back(O::flag_byte());
    for (const s32 d : directions) operands.push_back(O::immediate(d));
    return command("field_event_gather_party", operands);
  }
  // An unfinished command leaves pc at its own start and yields, so the next step runs it again
  // with the same operands.
  void expect_retried(const Outcome& o, const std::string& what) {
    EXPECT_EQ(o.pc, 0) << what << ": back on the prefix";
    EXPECT_TRUE(o.yielded) << what;
    EXPECT_EQ(byte(kWorkProcessing), 1) << what;
  }
};

TEST_F(GatheringTest, AWalkerIsTurnedTowardItsPointAndKeepsWalking) {
  // Headings run 4096 to the circle: 0 faces +x, 1024 faces -z, 2048 faces -x and 3072 faces +z.
  struct Case {
    s32 x, z;
    s16 heading;
  } cases[] = {{200, 0, 0}, {0, 200, 3072}, {-200, 0, 2048}, {0, -200, 1024}};
  for (const Case& c : cases) {
    stand(1, 0, 0);
    // Emptied for each case, so the exact comparison below shows that the walk sets the one bit
    // and nothing else.
    edit_actor(1, [](ActorRecord& a) { a.flags = 0; });
    EXPECT_EQ(walk(1, c.x, c.z, 3), -1);
    const ActorRecord a = actor(1);
    EXPECT_EQ(a.heading, c.heading) << c.x << " " << c.z;
    EXPECT_EQ(a.heading_goal, c.heading) << c.x << " " << c.z;
    EXPECT_EQ(a.flags, kSteered);
    EXPECT_EQ(spot(1), (std::array<s32, 2>{0, 0})) << "its own motion makes the steps";
    EXPECT_EQ(a.stuck, 0);
  }
  EXPECT_TRUE(calls(kCallPlaceOnFloor).empty());
}

TEST_F(GatheringTest, AWalkerWithinAStepArrivesOnItsPointFacingItsDirection) {
  // The reach is the step plus 1: a distance of 11 arrives and 12 walks on. The point (-6, 8) is
  // exactly 10 away, so it arrives. Direction 255 keeps heading_goal, while the resting flag beats
  // direction 3 and yields locked_heading.
  struct Case {
    s32 x, z;
    s32 direction;
    u32 flags;
    s32 result;
    s16 heading;
  } cases[] = {
      {kStep + 1, 0, 3, 0, 0, static_cast<s16>(400 | kSettled)},
      {kStep + 2, 0, 3, 0, -1, 0},
      {-6, 8, 255, 0, 0, static_cast<s16>(0x123 | kSettled)},
      {0, 0, 3, kArriveResting, 0, static_cast<s16>(0x321 | kSettled)},
      {0, 0, 9, 0, 0, static_cast<s16>(0x123 | kSettled)},  // no such direction: kept
  };
  for (const Case& c : cases) {
    stand(1, 0, 0);
    edit_actor(1, [&](ActorRecord& a) {
      a.flags = c.flags | kArrivalClears;
      a.heading_goal = 0x123;
      a.locked_heading = 0x321;
      a.stuck = 5;
    });
    EXPECT_EQ(walk(1, c.x, c.z, c.direction), c.result) << c.x << " " << c.direction;
    // The heading in the walking row is only a filler, and the checks below hold for arrivals
    // alone.
    if (c.result != 0) continue;
    const ActorRecord a = actor(1);
    EXPECT_EQ(a.heading, c.heading) << c.x << " " << c.direction;
    EXPECT_EQ(a.heading_goal, c.heading) << c.x << " " << c.direction;
    // Compared in 16.16 fixed point, so a leftover fraction would fail as well.
    EXPECT_EQ(a.position[0], fixed(c.x));
    EXPECT_EQ(a.position[2], fixed(c.z));
    EXPECT_EQ(a.whole(1), 7) << "the height stays";
    EXPECT_EQ(a.stuck, 0);
    // The resting flag survives the arrival; the bits of kArrivalClears do not.
    EXPECT_EQ(a.flags, c.flags | kSteered);
  }
}

TEST_F(GatheringTest, ASpeedOfZeroIsTakenFromTheActorsDivisor) {
  edit_sprite(1, [](SpriteRecord& s) { s.speed = 0; });
  // The divisor of 1024 yields speed 0x10000, which is a step of 2 and a reach of 3: distance 3
  // arrives, 4 does not.
  edit_actor(1, [](ActorRecord& a) { a.motion_divisor = 1024; });
  EXPECT_EQ(walk(1, 3, 0, 255), 0) << "a step of 2";
  // The derived speed is written back to the sprite, so later calls find it non-zero.
  EXPECT_EQ(sprite(1).speed, 0x10000);
  // The arrival moved the actor to x = 3; left there, it would be only 1 away from the next point
  // and would arrive.
  stand(1, 0, 0);
  EXPECT_EQ(walk(1, 4, 0, 255), -1);
}

TEST_F(GatheringTest, SlotsWithoutAnActorOrWithTheirDescriptorHiddenHaveArrived) {
  set(kPartyActors + 4, kNone);
  edit_descriptor(2, [](DescriptorRecord& d) { d.flags |= 0x20; });
  const ActorRecord before = actor(2);
  EXPECT_EQ(walk(1, 500, 500, 3), 0);
  EXPECT_EQ(walk(2, 500, 500, 3), 0);
  const ActorRecord after = actor(2);
  // The whole record is compared, since a hidden actor must not be touched at all, not even its
  // flags.
  EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
  EXPECT_EQ(walk(3, 500, 500, 3), 0) << "no slot 3";
}

TEST_F(GatheringTest, AWalkerThatDoesNotMoveIsPutOnItsPointOnThe65thStillFrame) {
  // The last position equals the present one, (0, 7, 0), and nothing updates it, so each call
  // counts as a still frame.
  edit_actor(2, [](ActorRecord& a) {
    a.last_position[0] = 0;
    a.last_position[1] = 7;
    a.last_position[2] = 0;
  });
  // The counter goes up by one per call, and 64 still frames are tolerated.
  for (u32 frame = 1; frame <= 64; ++frame) {
    ASSERT_EQ(walk(2, 300, -40, 1), -1) << frame;
    ASSERT_EQ(actor(2).stuck, frame);
  }
  EXPECT_TRUE(calls(kCallPlaceOnFloor).empty());
  // Another actor is made current with a recognisable pc, because the floor placement works on the
  // running actor and the walk has to switch to the walker and back.
  make_current(kDirector, 9);
  EXPECT_EQ(walk(2, 300, -40, 1), 0);
  // The third logged word is the running actor at the time of the call: the walker, 2, and not the
  // director.
  EXPECT_EQ(calls(kCallPlaceOnFloor), (std::vector<Call>{{kCallPlaceOnFloor, {300, u(-40), 2}}}));
  EXPECT_EQ(spot(2), (std::array<s32, 2>{300, -40}));
  EXPECT_EQ(actor(2).stuck, 0);
  EXPECT_EQ(actor(2).heading, static_cast<s16>(200 | kSettled));
  EXPECT_EQ(sword(game_globals::field_current_event_actor_index), static_cast<s32>(kDirector))
      << "the running actor is put back";
  EXPECT_EQ(pc(kDirector), 9);
  // A walker that moved starts counting again.
  stand(2, 0, 0);
  // A count already under way falls to 0 as soon as the position differs from the last one.
  edit_actor(2, [](ActorRecord& a) { a.stuck = 30; });
  walk(2, 300, -40, 1);
  EXPECT_EQ(actor(2).stuck, 0);
}

TEST_F(GatheringTest, AWarpPutsEveryWalkerStillWalkingOnItsPointAndEndsTheGathering) {
  const std::array<std::array<s32, 2>, 3> points = {{{0, 0}, {200, 10}, {-150, 60}}};
  // Slot 0 stands on its point, while slots 1 and 2 are about 200 and 162 away, so the command has
  // to wait.
  expect_retried(gather(points, {255, 255, 255}), "walking");
  EXPECT_EQ(spot(1), (std::array<s32, 2>{0, 0}));
  const Outcome w = command("field_event_warp_gathering");
  EXPECT_EQ(w.pc, after("field_event_warp_gathering", 1));
  EXPECT_EQ(half(kWorkWarps), 1);
  // Leaves only the placements of the second gather step in the log.
  clear_calls();
  const Outcome o = gather(points, {255, 255, 255});
  // For an extended command after() gives 2 - 1 + 20 = 21, since the 20 bytes are counted from the
  // second opcode byte.
  EXPECT_EQ(o.pc, after("field_event_gather_party", 20));
  EXPECT_TRUE(o.yielded);
  EXPECT_EQ(spot(1), (std::array<s32, 2>{200, 10}));
  EXPECT_EQ(spot(2), (std::array<s32, 2>{-150, 60}));
  EXPECT_EQ(calls(kCallPlaceOnFloor).size(), 2u) << "slot 0 stood on its point";
  EXPECT_EQ(half(kWorkWarps), 0);
  EXPECT_EQ(byte(kWorkProcessing), 0);
  // The preserve mark stays set after the gathering; the wait command is what clears it.
  EXPECT_EQ(byte(kWorkPreserve), 1);
}

TEST_F(GatheringTest, AllMembersNearTheirPointsGatherInTheFirstFrameAndStillYield) {
  stand(1, 40, 0);
  stand(2, 0, 40);
  // Both cells start out non-zero, so that the zeros checked below prove the command reset them.
  set_byte(kWorkProcessing, 1);
  set_half(kWorkWarps, 3);
  // Each point is 5 from its actor, well inside the reach of 11; for slot 2 the offset is (3, 4).
  const Outcome o = gather({{{5, 0}, {40, -5}, {3, 44}}}, {3, 255, 0});
  EXPECT_EQ(o.pc, after("field_event_gather_party", 20));
  EXPECT_TRUE(o.yielded);
  EXPECT_EQ(byte(kWorkPreserve), 1);
  EXPECT_EQ(byte(kWorkProcessing), 0);
  EXPECT_EQ(half(kWorkWarps), 0);
  EXPECT_EQ(spot(0), (std::array<s32, 2>{5, 0}));
  EXPECT_EQ(spot(1), (std::array<s32, 2>{40, -5}));
  EXPECT_EQ(spot(2), (std::array<s32, 2>{3, 44}));
  EXPECT_EQ(actor(0).heading, static_cast<s16>(400 | kSettled));
  EXPECT_EQ(actor(1).heading, static_cast<s16>(0x123 | kSettled));
  EXPECT_EQ(actor(2).heading, static_cast<s16>(100 | kSettled));
}

TEST_F(GatheringTest, PointsFromVariablesAndAnActorArrivingOnItsRestingHeading) {
  edit_actor(2, [](ActorRecord& a) {
    a.flags = kArriveResting;
    a.locked_heading = 0x456;
  });
  // Variables are two bytes wide, so byte addresses 20, 22 and 24 are variables 10, 11 and 12 in
  // the operands below.
  set_variable_at(20, -4);
  set_variable_at(22, 6);
  set_variable_at(24, 3);
  const Outcome o =
      command("field_event_gather_party",
              {O::selected_immediate(0), O::selected_immediate(0), O::selected_variable(10),
               O::selected_variable(11), O::selected_immediate(8), O::selected_immediate(0),
               O::flag_byte(), O::immediate(0), O::variable(12), O::immediate(3)});
  EXPECT_EQ(o.pc, after("field_event_gather_party", 20));
  // The offset (-4, 6) is about 7.2 long, so the actor arrives in this one step.
  EXPECT_EQ(spot(1), (std::array<s32, 2>{-4, 6}));
  EXPECT_EQ(actor(1).heading, static_cast<s16>(400 | kSettled)) << "direction 3 from a variable";
  EXPECT_EQ(actor(2).heading, static_cast<s16>(0x456 | kSettled));
}

TEST_F(GatheringTest, TheEndFormWalksNobodyAndSettlesTheHeadings) {
  stand(1, 300, 300);
  set(kPartyActors + 8, kNone);
  // A heading without the settled bit would change if the command still touched this actor after
  // its slot was emptied.
  edit_actor(2, [](ActorRecord& a) { a.heading = 5; });
  const ActorRecord others = actor(2);
  const ActorRecord walker = actor(1);
  // A first x of 0x7FFF selects the end form. The other points and the directions have no effect:
  // the heading comes from heading_goal and not from direction 3.
  const Outcome o = gather({{{0x7FFF, 900}, {900, 900}, {900, 900}}}, {3, 3, 3});
  EXPECT_EQ(o.pc, after("field_event_gather_party", 20));
  // Nobody has to walk, so the script goes on in the same frame.
  EXPECT_FALSE(o.yielded);
  EXPECT_EQ(byte(kWorkPreserve), 1);
  const ActorRecord a = actor(1);
  EXPECT_EQ(spot(1), (std::array<s32, 2>{300, 300}));
  EXPECT_EQ(a.flags, walker.flags) << "not steered";
  EXPECT_EQ(a.heading, static_cast<s16>(0x123 | kSettled));
  EXPECT_EQ(a.heading_goal, static_cast<s16>(0x123 | kSettled));
  const ActorRecord now = actor(2);
  EXPECT_EQ(0, std::memcmp(&others, &now, sizeof others)) << "no longer a party actor";
}

TEST_F(GatheringTest, WaitingWalksTheFollowersToTheLeaderThenRefillsTheTrail) {
  stand(0, 120, -30);
  stand(1, 0, 0);
  stand(2, 500, 500);
  // The preserve mark and the trail indices get non-zero values here, so that their reset at the
  // end shows.
  set_byte(kWorkPreserve, 1);
  for (u32 s = 0; s < 3; ++s) set(kTrailIndices + 4 * s, 5 + s);
  const Outcome first = command("field_event_wait_party_gathered");
  expect_retried(first, "followers away");
  EXPECT_EQ(actor(0).heading, static_cast<s16>(0x123 | kSettled)) << "the leader arrives at once";
  // The sign bit is still clear: this follower has been turned toward the leader but has not
  // arrived.
  EXPECT_NE(actor(1).heading & kSettled, kSettled);
  // Stands in for the walking frames, as no motion update runs here; the next wait then puts both
  // followers on the leader's spot.
  command("field_event_warp_gathering");
  const Outcome o = command("field_event_wait_party_gathered");
  EXPECT_EQ(o.pc, after("field_event_wait_party_gathered", 1));
  EXPECT_TRUE(o.yielded);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(spot(i), (std::array<s32, 2>{120, -30})) << i;
  EXPECT_EQ(byte(kWorkProcessing), 0);
  EXPECT_EQ(byte(kWorkPreserve), 0);
  EXPECT_EQ(half(kWorkWarps), 0);
  for (u32 s = 0; s < 3; ++s) EXPECT_EQ(sword(kTrailIndices + 4 * s), 0) << s;
  // All 32 entries take the leader's position, its height of 7 included, so the followers find no
  // old path to walk.
  for (u32 k = 0; k < 32; ++k) {
    const u32 e = kTrail + kTrailEntryBytes * k;
    EXPECT_EQ(static_cast<s16>(half(e + 8)), 120) << k;
    EXPECT_EQ(static_cast<s16>(half(e + 10)), 7) << k;
    EXPECT_EQ(static_cast<s16>(half(e + 12)), -30) << k;
  }
  EXPECT_EQ(sword(kNotRecorded), 0);
}

TEST_F(GatheringTest, WaitingWithoutALeaderCountsAsGathered) {
  set(kPartyActors, kNone);
  // Far from anything, so a walk or a warp of this follower would show in its position or its
  // place in the log.
  stand(1, 400, 400);
  set(kNotRecorded, u(-1));
  const Outcome o = command("field_event_wait_party_gathered");
  EXPECT_EQ(o.pc, after("field_event_wait_party_gathered", 1));
  EXPECT_EQ(spot(1), (std::array<s32, 2>{400, 400})) << "nobody walked";
  EXPECT_EQ(sword(kNotRecorded), 0) << "the trail is refilled";
}

TEST_F(GatheringTest, WarpRequestsCountUpIn16Bits) {
  // The count is kept in a halfword: 0xFFFF + 1 wraps to 0, and two more requests make 2.
  set_half(kWorkWarps, 0xFFFF);
  command("field_event_warp_gathering");
  EXPECT_EQ(half(kWorkWarps), 0);
  command("field_event_warp_gathering");
  command("field_event_warp_gathering");
  EXPECT_EQ(half(kWorkWarps), 2);
}

}  // namespace
}  // namespace field_party_test

// The actors' queries and stores, each run as one step of the script interpreter: the near,
// attribute and layer branches, the stores into variables and the changes of a walk-mesh
// attribute byte.
#include "field_actor_commands_fixture.h"

namespace field_actor_commands_test {
namespace {

// Far from the fall-through address, so a taken branch cannot be mistaken for one that fell
// through.
constexpr u16 kTarget = 0x1234;

// The mesh has three attribute words, and only triangle 3 of layer 0 refers to a non-zero one. The
// tests read results from script variables, the next pc or the attribute table itself.
class Queries : public ActorCommandTest {
 protected:
  void SetUp() override {
    ActorCommandTest::SetUp();
    WalkMesh mesh(2);              // attribute 0 is 0
    mesh.attribute(0x11223344);    // attribute 1
    mesh.attribute(0xAABBCCDD);    // attribute 2
    mesh.grid(0, 0, 0, 64, 2, 1);  // triangles 0 to 3, attribute 0
    // Layer 1 has the same triangles but leaves them all on attribute 0, so an answer for triangle
    // 3 shows which layer was looked up.
    mesh.grid(1, 0, 0, 64, 2, 1, -20);
    mesh.at(0, 3).attribute = 2;
    // Kept because the tests read and rewrite the attribute table at the address it was placed at.
    placed = place(mesh);
  }
  void set_whole_position(u32 i, s32 x, s32 y, s32 z) {
    edit_actor(i, [&](ActorRecord& a) {
      // The half unit does not change the whole part, even below zero: -6 plus a half is -5.5,
      // whose high half is still -6.
      a.position[0] = fixed(x) + 0x8000;  // fractions are dropped
      a.position[1] = fixed(y) + 0x8000;
      a.position[2] = fixed(z) + 0x8000;
    });
  }
  // A branch either falls through to pc + 6 or jumps to the target.
  void expect_branch(const Outcome& o, std::string_view routine, bool falls,
                     const std::string& what) {
    EXPECT_EQ(o.pc, falls ? after(routine, 6) : kTarget) << routine << " " << what;
    // A branch, taken or not, lets the script go on within the same step.
    EXPECT_FALSE(o.yielded);
  }
  u32 attribute_word(u32 k) const { return word(placed.attributes + 4 * k); }
  qel_testkit::field::PlacedMesh placed;
};

TEST_F(Queries, NearFallsThroughOnlyWhenTheDistanceIsBelowTheLimit) {
  set_whole_position(0, 0, 0, 0);
  // 3 * 3 + 4 * 4 + 12 * 12 = 169, so the distance is 13 with the height counted; x and z alone
  // would give a little over 12.
  set_whole_position(2, 3, 4, 12);  // 13 away
  struct Case {
    s32 actor, limit;
    bool falls;
  };
  // The limit itself is not near: 14 falls through, 13 jumps. An empty party slot jumps however
  // large the limit, and the running actor is at distance 0 from itself, so a limit of 1 is
  // enough.
  for (const Case c : {Case{2, 14, true}, Case{2, 13, false}, Case{2, 12, false},
                       Case{O::party_slot(0), 1000, false}, Case{O::kCurrentActor, 1, true}}) {
    const std::vector<s32> before = {variable(0), variable(1)};
    expect_branch(command("field_event_branch_unless_near",
                          {O::actor(c.actor), O::immediate(c.limit), O::half(kTarget)}),
                  "field_event_branch_unless_near", c.falls,
                  std::to_string(c.actor) + " " + std::to_string(c.limit));
    // The query must leave the script's first two variables as they were.
    EXPECT_EQ((std::vector<s32>{variable(0), variable(1)}), before);
  }
}

TEST_F(Queries, OnAttributeComparesTheAttributeIndexOfTheStandingTriangle) {
  struct Case {
    s16 layer, triangle;
    s32 wanted;
    bool falls;
  };
  for (const Case c :
       {Case{0, 3, 2, true}, Case{0, 2, 2, false}, Case{0, 2, 0, true}, Case{1, 3, 0, true},
        Case{0, 99, 0, true}, Case{0, 99, 2, false}, Case{5, 3, 0, true}}) {
    edit_actor(1, [&](ActorRecord& a) {
      a.layer = c.layer;
      // An actor has four triangle slots, so layer 5 is written to slot 5 & 3 = 1.
      a.triangle[c.layer & 3] = c.triangle;
    });
    expect_branch(command("field_event_branch_unless_on_attribute",
                          {O::actor(1), O::immediate(c.wanted), O::half(kTarget)}),
                  "field_event_branch_unless_on_attribute", c.falls,
                  std::to_string(c.layer) + " " + std::to_string(c.triangle));
  }
  // An empty slot is not the same as attribute 0: even a wanted 0 jumps.
  expect_branch(command("field_event_branch_unless_on_attribute",
                        {O::actor(O::party_slot(2)), O::immediate(0), O::half(kTarget)}),
                "field_event_branch_unless_on_attribute", false, "empty slot");
}

TEST_F(Queries, OnLayerComparesTheLayer) {
  edit_actor(1, [](ActorRecord& a) { a.layer = 2; });
  for (const auto& [actor_byte, layer, falls] :
       {std::tuple{1, 2, true}, std::tuple{1, 1, false}, std::tuple{O::party_slot(0), 0, false}}) {
    expect_branch(command("field_event_branch_unless_on_layer",
                          {O::actor(actor_byte), O::immediate(layer), O::half(kTarget)}),
                  "field_event_branch_unless_on_layer", falls, std::to_string(layer));
  }
}

TEST_F(Queries, ActorDistanceIsPlanarAndZeroWithAnEmptySlot) {
  // The 100 units of height between the two actors must not count: the planar distance is the root
  // of 6 * 6 + 8 * 8, which is 10.
  set_whole_position(1, 0, 100, 0);
  set_whole_position(2, -6, 0, 8);
  expect_done(
      command("field_event_store_actor_distance", {O::variable(5), O::actor(1), O::actor(2)}),
      "field_event_store_actor_distance", 5);
  EXPECT_EQ(variable(5), 10);
  command("field_event_store_actor_distance",
          {O::variable(5), O::actor(O::party_slot(0)), O::actor(2)});
  // The 10 from the first call is overwritten, so an empty slot stores a real 0 here instead of
  // skipping the store.
  EXPECT_EQ(variable(5), 0);
}

TEST_F(Queries, ActorFacingMasks12BitsAndAnEmptySlotWritesNothing) {
  // The top bit lies outside the 12-bit angle and must not reach the variable: 0x8123 & 0xFFF is
  // 0x123.
  edit_actor(2, [](ActorRecord& a) { a.heading_goal = static_cast<s16>(0x8123); });
  expect_done(command("field_event_store_actor_facing", {O::actor(2), O::variable(6)}),
              "field_event_store_actor_facing", 4);
  EXPECT_EQ(variable(6), 0x123);
  // A value no masked facing can produce, so any store for the empty slot would show.
  set_variable(6, -7);
  command("field_event_store_actor_facing", {O::actor(O::party_slot(1)), O::variable(6)});
  EXPECT_EQ(variable(6), -7);
}

TEST_F(Queries, ActorFlagHalvesShareTheActorByteWithTheReference) {
  // Variable 1 is byte offset 2: the actor byte names actor 2.
  edit_actor(2, [](ActorRecord& a) {
    a.flags = 0x11112222;
    a.layer_flags = 0x33334444;
  });
  struct Case {
    const char* routine;
    s32 value;
  };
  // The first two routines give the low and high halves of flags, the last two those of
  // layer_flags.
  for (const Case c : {Case{"field_event_store_actor_flags", 0x2222},
                       Case{"field_event_store_actor_flags1", 0x1111},
                       Case{"field_event_store_actor_layer_flags", 0x4444},
                       Case{"field_event_store_actor_flags3", 0x3333}}) {
    // The single operand serves as both actor and destination, so the command is 3 bytes long and
    // not 4. Another variable would name another actor.
    expect_done(command(c.routine, {O::variable(1)}), c.routine, 3);
    EXPECT_EQ(variable(1), c.value) << c.routine;
  }
}

TEST_F(Queries, ActorPositionStoresXThenZThenYOfTheTransformKeepingLow16Bits) {
  edit_descriptor(2, [](DescriptorRecord& d) {
    // Beyond the 16-bit range on purpose: 70000 wraps to 4464 and -40000 to 25536.
    d.transform.t[0] = 70000;
    d.transform.t[1] = -5;
    d.transform.t[2] = -40000;
  });
  expect_done(command("field_event_store_actor_position",
                      {O::actor(2), O::variable(10), O::variable(11), O::variable(12)}),
              "field_event_store_actor_position", 8);
  EXPECT_EQ(variable(10), static_cast<s16>(70000 & 0xFFFF));
  // The second variable gets z and the third y, so the height comes last.
  EXPECT_EQ(variable(11), static_cast<s16>(-40000 & 0xFFFF));
  EXPECT_EQ(variable(12), -5);
  set_variable(10, 1);
  command("field_event_store_actor_position",
          {O::actor(O::party_slot(2)), O::variable(10), O::variable(11), O::variable(12)});
  EXPECT_EQ(variable(10), 1);
}

TEST_F(Queries, CollisionAttributeStoresOneByteOrZero) {
  struct Case {
    u8 index, byte;
    s32 value;
  };
  // Byte 0 is the lowest: 0xDD of 0xAABBCCDD, with 0xAA as byte 3. Byte 4 lies past the word and
  // index 3 past the three-word table; both store 0.
  for (const Case c : {Case{2, 0, 0xDD}, Case{2, 3, 0xAA}, Case{1, 2, 0x22}, Case{2, 4, 0},
                       Case{3, 0, 0}, Case{200, 1, 0}}) {
    // Starts at -1, so the cases that expect 0 prove that a 0 was stored.
    set_variable(3, -1);
    expect_done(command("field_event_store_collision_attribute",
                        {O::byte(c.index), O::byte(c.byte), O::variable(3)}),
                "field_event_store_collision_attribute", 5);
    EXPECT_EQ(variable(3) & 0xFFFF, c.value) << int(c.index) << " " << int(c.byte);
  }
}

TEST_F(Queries, DistancesAndTheTurnStepComeFromSelectedOperands) {
  // Store distance: R1, then x1 (0x40), y1 and z1 (0x20), x2 (0x10), y2 and z2 (0x08).
  set_variable(20, 3);
  // 0x10 is left out of the flag byte, so x2 is read from variable 20, which holds 3, while the
  // rest are immediates. One bit covers a y and its z, so those two are read the same way.
  expect_done(command("field_event_store_distance",
                      {O::variable(7), O::half(1), O::half(2), O::half(3), O::variable(20),
                       O::half(5), O::half(9), O::byte(0x40 | 0x20 | 0x08)}),
              "field_event_store_distance", 16);
  // The root of 4 + 9 + 36 is 7.
  EXPECT_EQ(variable(7), 7);  // (3 - 1, 5 - 2, 9 - 3) = (2, 3, 6)
  expect_done(command("field_event_store_planar_distance",
                      {O::variable(7), O::selected_immediate(1), O::selected_immediate(-2),
                       O::selected_immediate(13), O::selected_variable(20), O::flag_byte()}),
              "field_event_store_planar_distance", 12);
  EXPECT_EQ(variable(7), 13);  // (12, 5)
  // From 4000 to 100 the short way is up through 4096, 196 units against 3900 downwards, so the
  // step of 64 is added.
  expect_done(command("field_event_store_turn_step",
                      {O::variable(7), O::selected_immediate(4000), O::selected_immediate(100),
                       O::selected_immediate(64), O::flag_byte()}),
              "field_event_store_turn_step", 10);
  EXPECT_EQ(variable(7), (4000 + 64) & 0xFFF);
}

TEST_F(Queries, TheRunningActorsStores) {
  edit_actor(0, [](ActorRecord& a) {
    a.heading_goal = static_cast<s16>(0x8123);
    a.flags = 0x11112222;
    a.layer_flags = 0x33334444;
  });
  struct Case {
    const char* routine;
    s32 value;
  };
  for (const Case c :
       {Case{"field_event_store_facing", 0x123},
        Case{"field_event_store_facing_octant", 3},  // (0x8123 + 256) >> 9 is 65
        Case{"field_event_store_flags0", 0x2222}, Case{"field_event_store_flags1", 0x1111},
        Case{"field_event_store_flags2", 0x4444}, Case{"field_event_store_flags3", 0x3333}}) {
    expect_done(command(c.routine, {O::variable(30)}), c.routine, 3);
    EXPECT_EQ(variable(30), c.value) << c.routine;
  }
}

TEST_F(Queries, AndOrAndSetChangeOneByteOfAnAttributeWord) {
  struct Case {
    const char* routine;
    u8 index, byte;
    s32 value;
    u32 word;
  };
  const u32 w = 0xAABBCCDD;
  // AND turns 0xCC into 0 and 0xDD into 0x0D, OR turns 0xAA into 0xBB. The last two cases aim past
  // the word and past the table and must change nothing.
  for (const Case c : {Case{"field_event_and_collision_attribute", 2, 1, 0, 0xAABB00DD},
                       Case{"field_event_and_collision_attribute", 2, 0, 0x0F, 0xAABBCC0D},
                       Case{"field_event_or_collision_attribute", 2, 2, 0, w},
                       Case{"field_event_or_collision_attribute", 2, 3, 0x11, 0xBBBBCCDD},
                       Case{"field_event_set_collision_attribute", 2, 0, 0x42, 0xAABBCC42},
                       Case{"field_event_set_collision_attribute", 2, 4, 0x42, w},
                       Case{"field_event_set_collision_attribute", 3, 0, 0x42, w}}) {
    set(placed.attributes + 8, w);
    // Read before the command, as the word after the table has no fixed value to compare with.
    const u32 beyond = word(placed.attributes + 12);
    expect_done(command(c.routine, {O::byte(c.index), O::byte(c.byte), O::immediate(c.value)}),
                c.routine, 5);
    EXPECT_EQ(attribute_word(2), c.word) << c.routine << " " << int(c.byte);
    // The neighbouring attribute is checked too, so a write at the wrong index fails.
    EXPECT_EQ(attribute_word(1), 0x11223344u);
    EXPECT_EQ(word(placed.attributes + 12), beyond) << "past the table nothing changes";
  }
}

}  // namespace
}  // namespace field_actor_commands_test

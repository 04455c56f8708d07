// The actors' placement commands, each run as one step of the script interpreter: the floor
// placement layer by layer, heights, layers, the bare position, extents, the layer mask, the
// interaction offset and the walk boundary.
#include "field_actor_commands_fixture.h"

namespace field_actor_commands_test {
namespace {

// The first three masks are bits of the actor's flags word, while kLayerPlaced belongs to
// layer_flags and kBoundary to state, so a mask is only meaningful against its own word.
constexpr u32 kPlaced = 0x10000;
constexpr u32 kHeightHeld = 0x40000;
constexpr u32 kSettling = 0x400000;
constexpr u32 kLayerPlaced = 0x200000;
constexpr u32 kBoundary = 0x1000;
// The heights differ from each other and from 0, so the y an actor ends at tells which layer's
// floor it was put on, and a y of 0 tells that no floor was used.
constexpr s16 kLayerHeight[3] = {-10, -30, -50};

// A test fills actor 0 with stale values through moving(), runs one command, then reads back what
// the command wrote, cleared or left alone.
class Placement : public ActorCommandTest {
 protected:
  void SetUp() override {
    ActorCommandTest::SetUp();
    layers(3);
  }
  // Flat floors of 2 x 2 cells of 64 units, one per layer, at their heights.
  void layers(u32 count) {
    // Each cell is two triangles, so a layer holds triangles 0 to 7 and covers 0 to 128 in x and
    // z. A later call replaces the mesh that SetUp placed.
    WalkMesh mesh(count);
    for (u32 l = 0; l < count; ++l) mesh.grid(l, 0, 0, 64, 2, 2, kLayerHeight[l]);
    place(mesh);
  }
  // An actor in motion, holding a height, off its floor.
  void moving(s16 layer) {
    edit_actor(0, [&](ActorRecord& a) {
      a.layer = layer;
      // 7 marks a slot as untouched: the usual test point lies in triangle 2, so a slot that still
      // reads 7 was not searched.
      for (s16& t : a.triangle) t = 7;
      for (u32 k = 0; k < 3; ++k) {
        a.position[k] = fixed(99);
        // Every field a placement should clear starts non-zero, otherwise a command that forgot to
        // clear it would still pass.
        a.velocity[k] = a.last_step[k] = a.target[k] = 5;
        a.interaction_offset[k] = 3;
        a.floor_normal[k] = 11;
      }
      a.fall_speed = a.held_height = 9;
      // The low bits 0x1 and, in layer_flags, 0x2 are bystanders: they must survive whatever the
      // command does to the marks above them.
      a.flags = kPlaced | kHeightHeld | 0x1;
      a.layer_flags = kLayerPlaced | 0x2;
    });
    SpriteRecord s = sprite(0);
    s.speed_x = s.speed_y = s.speed_z = 4;
    set_sprite(0, s);
  }
  void expect_standing(s32 x, s32 y, s32 z, const std::string& what) {
    const ActorRecord a = actor(0);
    // The actor and the sprite keep 16.16 fixed point, while the ground height and the descriptor
    // keep whole units. The actor's position is compared with no fraction, so a leftover one fails
    // here.
    EXPECT_EQ(a.position[0], fixed(x)) << what;
    EXPECT_EQ(a.position[1], fixed(y)) << what;
    EXPECT_EQ(a.position[2], fixed(z)) << what;
    EXPECT_EQ(a.ground_y, y) << what;
    const DescriptorRecord d = descriptor(0);
    EXPECT_EQ((std::array{d.matrix.t[0], d.matrix.t[1], d.matrix.t[2]}), (std::array{x, y, z}))
        << what;
    EXPECT_EQ((std::array{d.transform.t[0], d.transform.t[1], d.transform.t[2]}),
              (std::array{x, y, z}))
        << what;
    const SpriteRecord s = sprite(0);
    EXPECT_EQ((std::array{s.x, s.y, s.z}),
              (std::array{a.position[0], a.position[1], a.position[2]}))
        << what;
    EXPECT_EQ(s.ground, y) << what;
  }
  void expect_stopped(const std::string& what) {
    const ActorRecord a = actor(0);
    for (u32 k = 0; k < 3; ++k) {
      EXPECT_EQ(a.velocity[k], 0) << what;
      EXPECT_EQ(a.last_step[k], 0) << what;
      EXPECT_EQ(a.target[k], 0) << what;
      EXPECT_EQ(a.interaction_offset[k], 0) << what;
    }
    EXPECT_EQ(a.fall_speed, 0) << what;
    const SpriteRecord s = sprite(0);
    EXPECT_EQ((std::array{s.speed_x, s.speed_y, s.speed_z}), (std::array{0, 0, 0})) << what;
  }
};

TEST_F(Placement, PlaceSearchesEveryLayerButTheLastAndStandsTheActorOnItsOwn) {
  struct Case {
    s16 layer;
    s32 y;
    bool normal;
  };
  // Layers 0 and 1 are searched, layer 2 (the last) is not; a layer above 3 has no floor.
  for (const Case c : {Case{0, kLayerHeight[0], true}, Case{1, kLayerHeight[1], true},
                       Case{2, 0, false}, Case{6, 0, false}}) {
    const std::string what = "layer " + std::to_string(c.layer);
    // Refilled in each round, because the placement before it has already cleared the marks and
    // speeds.
    moving(c.layer);
    // x 70 lies in the second column (64 to 128) and z 10 in the first row, hence cell 1. The
    // command is 6 bytes long: the opcode, two halfwords and the flag byte that says how each
    // operand is read.
    expect_done(command("field_event_place",
                        {O::selected_immediate(70), O::selected_immediate(10), O::flag_byte()}),
                "field_event_place", 6);
    expect_standing(70, c.y, 10, what);
    expect_stopped(what);
    const ActorRecord a = actor(0);
    EXPECT_EQ(a.triangle[0], 2) << what;  // cell 1's first triangle
    // Both searched slots are filled whichever layer the actor is on; the last layer's slot and
    // the fourth one keep their old index.
    EXPECT_EQ(a.triangle[1], 2) << what;
    EXPECT_EQ(a.triangle[2], 7) << what;
    EXPECT_EQ(a.triangle[3], 7) << what;
    // A flat floor has a normal along y alone. With no floor the normal becomes zero instead of
    // keeping the old 11.
    EXPECT_EQ(a.floor_normal[1] != 0, c.normal) << what;
    EXPECT_EQ(a.floor_normal[0], 0) << what;
    EXPECT_EQ(a.held_height, 0) << what;
    // The plain placement drops the placed and held marks and raises kSettling; only the bystander
    // bit is left of the old flags.
    EXPECT_EQ(a.flags, kSettling | 0x1) << what;
    EXPECT_EQ(a.layer_flags, 0x2u) << what;
  }
}

TEST_F(Placement, WithOneLayerNothingIsSearched) {
  // The only layer is also the last one, which the search leaves out, so the floor at -10 is never
  // found and the actor lands at 0.
  layers(1);
  moving(0);
  set_variable(8, 20);
  command("field_event_place",
          {O::selected_variable(8), O::selected_immediate(30), O::flag_byte()});
  expect_standing(20, 0, 30, "one layer");
  const ActorRecord a = actor(0);
  EXPECT_EQ((std::array{a.triangle[0], a.triangle[1], a.triangle[2], a.triangle[3]}),
            (std::array<s16, 4>{7, 7, 7, 7}));
  // The normal is cleared even though no search ran, unlike the triangle slots, which keep their
  // 7.
  EXPECT_EQ((std::array{a.floor_normal[0], a.floor_normal[1], a.floor_normal[2]}),
            (std::array{0, 0, 0}));
}

TEST_F(Placement, PlaceAtHeightHoldsTheHeightOverTheFloorFound) {
  moving(0);
  expect_done(command("field_event_place_at_height", {O::half(70), O::half(10), O::half(-77)}),
              "field_event_place_at_height", 7);
  const ActorRecord a = actor(0);
  EXPECT_EQ(a.position[1], fixed(-77));
  // The height operand overrides the floor's -10 in the actor's position, held height and ground
  // height.
  EXPECT_EQ(a.held_height, -77);
  EXPECT_EQ(a.ground_y, -77);
  EXPECT_EQ(a.flags, kSettling | kHeightHeld | kPlaced | 0x1);
  EXPECT_EQ(a.layer_flags, kLayerPlaced | 0x2);
  EXPECT_EQ(a.triangle[0], 2);
  // The descriptor still shows the floor at -10, not -77: the floor placement wrote it, and the
  // height given afterwards reaches only the actor.
  EXPECT_EQ(descriptor(0).matrix.t[1], kLayerHeight[0]);
}

TEST_F(Placement, PlaceOnLayerSetsTheLayerFirstWithoutARangeCheck) {
  for (const auto& [layer, y] :
       {std::pair<s32, s32>{1, kLayerHeight[1]}, std::pair<s32, s32>{9, 0}}) {
    moving(0);
    expect_done(
        command("field_event_place_on_layer", {O::selected_immediate(70), O::selected_immediate(10),
                                               O::byte(layer), O::flag_byte()}),
        "field_event_place_on_layer", 7);
    // 9 is stored as given although the mesh has three layers; with no floor there the height
    // falls back to 0. For layer 1 the height -30 shows that the new layer, not the old layer 0,
    // chose the floor.
    EXPECT_EQ(actor(0).layer, layer);
    expect_standing(70, y, 10, "layer " + std::to_string(layer));
    EXPECT_EQ(actor(0).layer_flags, 0x2u);
  }
}

TEST_F(Placement, SetLayerPlacesOnTheNewLayerWhereTheActorStandsAndKeepsItsMarks) {
  moving(0);
  edit_actor(0, [](ActorRecord& a) {
    // A quarter unit is added to x; the placement works in whole units, so the actor must end at
    // exactly 70.
    a.position[0] = fixed(70) + 0x4000;
    a.position[2] = fixed(10);
  });
  expect_done(command("field_event_set_layer", {O::byte(1)}), "field_event_set_layer", 2);
  expect_standing(70, kLayerHeight[1], 10, "set layer");
  // Unlike the plain placement, kPlaced and kLayerPlaced stay set; only the held height's mark
  // goes.
  EXPECT_EQ(actor(0).flags, kSettling | kPlaced | 0x1);
  EXPECT_EQ(actor(0).layer_flags, kLayerPlaced | 0x2);
}

TEST_F(Placement, SetPositionSearchesNothingAndMarksTheActor) {
  moving(0);
  const SpriteRecord before = sprite(0);
  // The operands come as x, z, y, so -300 is the height and 40 the depth.
  expect_done(
      command("field_event_set_position", {O::selected_immediate(-5), O::selected_immediate(40),
                                           O::selected_immediate(-300), O::flag_byte()}),
      "field_event_set_position", 8);
  const ActorRecord a = actor(0);
  EXPECT_EQ((std::array{a.position[0], a.position[1], a.position[2]}),
            (std::array{fixed(-5), fixed(-300), fixed(40)}));
  EXPECT_EQ(a.flags & (kPlaced | kHeightHeld), kPlaced | kHeightHeld);
  EXPECT_EQ(a.layer_flags, kLayerPlaced | 0x2);
  // The old triangle and the old velocity remain, which shows that neither the floor search nor
  // the stop ran.
  EXPECT_EQ(a.triangle[0], 7);
  EXPECT_EQ(a.velocity[0], 5);
  const DescriptorRecord d = descriptor(0);
  EXPECT_EQ((std::array{d.matrix.t[0], d.matrix.t[1], d.matrix.t[2]}), (std::array{-5, -300, 40}));
  const SpriteRecord s = sprite(0);
  EXPECT_EQ((std::array{s.x, s.y, s.z}), (std::array{fixed(-5), fixed(-300), fixed(40)}));
  EXPECT_EQ(s.speed_x, before.speed_x);
}

TEST_F(Placement, SetHeightHoldsTheActorAtY) {
  moving(0);
  set_variable(2, -12);
  expect_done(command("field_event_set_height", {O::selected_variable(2), O::flag_byte()}),
              "field_event_set_height", 4);
  const ActorRecord a = actor(0);
  EXPECT_EQ(a.position[1], fixed(-12));
  EXPECT_EQ(a.held_height, -12);
  EXPECT_EQ(a.ground_y, -12);
  // The whole word is compared, so kSettling must be absent: setting a height does not go through
  // the floor placement.
  EXPECT_EQ(a.flags, kPlaced | kHeightHeld | 0x1);
}

TEST_F(Placement, LayerMaskExtentsAndTheInteractionOffset) {
  edit_actor(0, [](ActorRecord& a) {
    a.layer_flags = 0xFFFFFFC0 | 0x12;
    a.extent_x = 1;
    a.extent_z = 2;
    a.height = 3;
    a.contact_radius = 4;
  });
  expect_done(command("field_event_set_layer_mask", {O::byte(0x75)}), "field_event_set_layer_mask",
              2);
  // The low digit 5 goes to bits 0 to 2 and the high digit 7 to bits 3 to 5, replacing the old
  // 0x12. Bits 6 and up are kept.
  EXPECT_EQ(actor(0).layer_flags, 0xFFFFFFC0u | 5u | 7u << 3);
  // A zero byte leaves its field as it was and any other byte is stored doubled: 5 becomes 10 and
  // 7 becomes 14, while extent_x stays 1 and height stays 3.
  expect_done(command("field_event_set_extents", {O::byte(0), O::byte(5), O::byte(0), O::byte(7)}),
              "field_event_set_extents", 5);
  ActorRecord a = actor(0);
  EXPECT_EQ((std::array{a.extent_x, a.extent_z}), (std::array<u16, 2>{1, 10}));
  EXPECT_EQ((std::array{a.height, a.contact_radius}), (std::array<s16, 2>{3, 14}));
  // 200 becomes 400, so the byte is read as unsigned; sign extension would give a different
  // extent.
  command("field_event_set_extents", {O::byte(200), O::byte(0), O::byte(1), O::byte(0)});
  a = actor(0);
  EXPECT_EQ((std::array{a.extent_x, a.extent_z}), (std::array<u16, 2>{400, 10}));
  EXPECT_EQ((std::array{a.height, a.contact_radius}), (std::array<s16, 2>{2, 14}));
  struct Case {
    s16 turn, x, z;
  };
  // A full turn is 4096, so these are no turn, a quarter and a half. The offset keeps its length
  // of 36 and swings from +x to -z to -x.
  for (const Case c : {Case{0, 36, 0}, Case{1024, 0, -36}, Case{2048, -36, 0}}) {
    edit_actor(0, [](ActorRecord& r) { r.layer_flags = 0; });
    edit_descriptor(0, [&](DescriptorRecord& d) { d.rotation[1] = c.turn; });
    expect_done(command("field_event_set_interaction_offset"), "field_event_set_interaction_offset",
                1);
    a = actor(0);
    EXPECT_EQ(a.interaction_offset[0], c.x) << c.turn;
    EXPECT_EQ(a.interaction_offset[2], c.z) << c.turn;
    EXPECT_EQ(a.layer_flags, 0x800u);
  }
}

// The boundary test of the field frame: every edge value 0 or more keeps the point inside.
bool inside(const std::array<s16, 8>& b, s32 x, s32 z) {
  for (u32 e = 0; e < 4; ++e) {
    // The index wraps modulo 8, so the fourth edge runs from the last corner back to the first.
    const s32 ax = b[2 * e], az = b[2 * e + 1], bx = b[(2 * e + 2) % 8], bz = b[(2 * e + 3) % 8];
    // For the square's first edge, (0, 0) to (0, 100), the point (50, 50) gives 100 * 50 - 50 * 0
    // = 5000 and passes. With the corners reversed the first edge gives 100 * (50 - 100) = -5000
    // and fails.
    if ((bz - az) * (x - ax) - (z - az) * (bx - ax) < 0) return false;
  }
  return true;
}

TEST_F(Placement, ABoundaryIsAllocatedOnceKeptInOrderAndFreedOnce) {
  const std::array<s16, 8> square = {0, 0, 0, 100, 100, 100, 100, 0};
  auto set_boundary = [&](const std::array<s16, 8>& b) {
    std::vector<O> operands;
    // Eight selected operands share the single flag byte at the end, which makes 1 + 16 + 1 = 18
    // bytes.
    for (const s16 v : b) operands.push_back(O::selected_immediate(v));
    operands.push_back(O::flag_byte());
    return command("field_event_set_boundary", operands);
  };
  expect_done(set_boundary(square), "field_event_set_boundary", 18);
  const u32 record = actor(0).boundary;
  EXPECT_NE(record, 0u);
  EXPECT_EQ(actor(0).state & kBoundary, kBoundary);
  std::array<s16, 8> stored;
  // The record is eight signed halfwords, x and z by turns, in the order the script gave them.
  for (u32 k = 0; k < 8; ++k) stored[k] = shalf(record + 2 * k);
  EXPECT_EQ(stored, square);
  EXPECT_TRUE(inside(stored, 50, 50));
  // Given the other way round no point passes every edge.
  const std::array<s16, 8> reversed = {100, 0, 100, 100, 0, 100, 0, 0};
  expect_done(set_boundary(reversed), "field_event_set_boundary", 18);
  EXPECT_EQ(actor(0).boundary, record) << "the record is reused";
  for (u32 k = 0; k < 8; ++k) stored[k] = shalf(record + 2 * k);
  EXPECT_EQ(stored, reversed);
  for (const auto& [x, z] : {std::pair{50, 50}, std::pair{1, 1}, std::pair{99, 2}}) {
    EXPECT_FALSE(inside(stored, x, z)) << x << " " << z;
  }
  expect_done(command("field_event_free_boundary"), "field_event_free_boundary", 1);
  // The state bit, not the pointer, tells whether a record is held, since the pointer stays behind
  // after the free.
  EXPECT_EQ(actor(0).state & kBoundary, 0u);
  EXPECT_EQ(actor(0).boundary, record) << "the pointer is kept";
  // Freed: the heap hands the same block out again; a second free frees nothing.
  expect_done(command("field_event_free_boundary"), "field_event_free_boundary", 1);
  set_boundary(square);
  EXPECT_EQ(actor(0).boundary, record);
}

TEST_F(Placement, ThePlacementRoutinePlacesTheRunningActorAtWholeUnits) {
  moving(1);
  // The routine is called directly and gets only x and z, so the actor it places has to be made
  // current first.
  make_current(0, 0);
  call(kPlaceOnFloor, {u(100), u(-1)});  // outside every triangle: triangle 0, height 0
  expect_standing(100, 0, -1, "off the mesh");
  // The slot changes from 7 to 0: a layer that was searched without a hit is overwritten, while
  // one that was not searched keeps its index.
  EXPECT_EQ(actor(0).triangle[1], 0);
}

}  // namespace
}  // namespace field_actor_commands_test

// The controlled actor's contact pass and the platform polygon test: radius, box and polygon
// contacts, the height classes (over, under, standing, walking into), the push counter, riding
// and the platform link, the ground override and the move that results; and which polygon of a
// platform's model holds a point, at what height.
#include <array>

#include "field/global_addresses.h"
#include "field_control_fixture.h"

namespace field_control_test {
namespace {

constexpr s32 kNoGround = 0x7FFFFFFF;
constexpr u32 kInstances = kModels;  // one 36-byte instance per actor
constexpr u32 kModelHeader = kModels + 0x200;
constexpr u32 kVertices = kModels + 0x300;
constexpr u32 kGroups = kModels + 0x600;
constexpr u32 kSpriteViewMatrix = game_globals::field_sprite_view_matrix;
constexpr u32 kLayerTouched = 0x400000, kLayerStoodOn = 0x800000;

struct Point {
  s16 x, y, z;
};

class ContactTest : public FieldControlTest {
 protected:
  void SetUp() override {
    FieldControlTest::SetUp();
    set_record(L::kView, qel_testkit::field::ViewRecord::after_map_load());
    set_record(kSpriteViewMatrix, DescriptorRecord::Matrix{});
    edit_actor(kControlled, [](ActorRecord& a) { a.last_step[0] = fixed(4); });
    for (u32 i = 1; i < kActorCount; ++i) {
      edit_actor(i, [](ActorRecord& a) { a.place(0, 0, 1000); });  // out of reach
    }
  }
  void run() {
    clear_calls();
    call(kContactStage);
  }
  std::vector<Call> moves() { return calls({kCallUpdatePosition}); }
  Call move(s32 ground, u32 mode) {
    return {kCallUpdatePosition, kControlled, u(ground), field.actor(kControlled), mode};
  }
  // Actor i at (x, y, z) with radius 16 and the height given.
  void put(u32 i, s32 x, s32 y, s32 z, s16 height = 96) {
    edit_actor(i, [&](ActorRecord& a) {
      a.place(x, y, z);
      a.height = height;
    });
  }

  // Actor i's model: the given vertices and groups (each a header word and its records).
  void set_model(u32 i, const std::vector<Point>& vertices,
                 const std::vector<std::vector<u32>>& groups) {
    set(kInstances + 36 * i + 4, kModelHeader);
    edit_descriptor(i, [&](DescriptorRecord& d) { d.instance = kInstances + 36 * i; });
    set_half(kModelHeader + 6, static_cast<u32>(groups.size()));
    set(kModelHeader + 8, kVertices);
    set(kModelHeader + 16, kGroups);
    for (u32 k = 0; k < vertices.size(); ++k) {
      set_half(kVertices + 8 * k, u(vertices[k].x));
      set_half(kVertices + 8 * k + 2, u(vertices[k].y));
      set_half(kVertices + 8 * k + 4, u(vertices[k].z));
    }
    u32 at = kGroups;
    for (const auto& g : groups) {
      for (u32 w : g) {
        set(at, w);
        at += 4;
      }
    }
  }
  static u32 header(u32 type, u32 count) { return type | count << 16; }
  static u32 pair(u32 a, u32 b) { return a | b << 16; }
  s32 surface(u32 i, s32 x, s32 z) {
    return static_cast<s32>(call(kSurfaceHeight, {i, u(x), u(z)}));
  }
  std::array<s32, 3> normal() const {
    return {sword(kNormal), sword(kNormal + 4), sword(kNormal + 8)};
  }
};

// A triangle in the xz plane whose own winding holds points: A (0, 0), B (x 0, z 100),
// C (x 100, z 0), at the height given; and the same reversed.
std::vector<Point> flat_triangle(s16 y) { return {{0, y, 0}, {0, y, 100}, {100, y, 0}}; }
constexpr u32 kTriangle = 0x20, kQuad = 0x28;

TEST_F(ContactTest, ARadiusContactNeedsADistanceBelowTheSummedRadii) {
  // c's probe is at x 4 (its position plus its step); q's own step counts too.
  for (const auto& [x, touches] : {std::pair{36, false}, std::pair{35, true}}) {
    SetUp();
    put(1, x - 2, 0, 0);
    edit_actor(1, [](ActorRecord& a) {
      a.last_step[0] = fixed(2);
      a.layer_flags = kLayerTouched | kLayerStoodOn;
    });
    run();
    EXPECT_EQ(actor(1).layer_flags & (kLayerTouched | kLayerStoodOn),
              touches ? kLayerTouched | kLayerStoodOn : 0u)
        << x;
  }
}

TEST_F(ContactTest, HeightsDecideOverUnderStandingAndWalkingInto) {
  struct Case {
    const char* what;
    s32 y;
    s16 height;
    u32 q_layer, q_layer_after;
    s32 ground;
    u32 mode;
    u8 ridden;
  };
  // c's feet at 0, its head at -96; q's top at y - height.
  const Case cases[] = {
      {"q wholly above", -200, 96, 0x100, kLayerTouched, kNoGround, 0, 255},
      {"c wholly above", 100, 50, 0, kLayerTouched | kLayerStoodOn, 50, 0, 255},
      {"a step below q's top", 40, 50, 0, kLayerTouched | kLayerStoodOn | 0x8000, -10, 2, 1},
      {"stood on last frame", 40, 70, kLayerStoodOn, kLayerTouched | kLayerStoodOn | 0x8000, -30, 2,
       1},
      {"walking into", 40, 70, 0, kLayerTouched, kNoGround, 0, 255}};
  for (const Case& c : cases) {
    SetUp();
    put(1, 10, c.y, 0, c.height);
    edit_actor(1, [&](ActorRecord& a) {
      a.layer_flags = c.q_layer;
      a.last_step[2] = fixed(3);
    });
    run();
    EXPECT_EQ(actor(1).layer_flags, c.q_layer_after) << c.what;
    EXPECT_EQ(moves(), std::vector<Call>{move(c.ground, c.mode)}) << c.what;
    EXPECT_EQ(actor(kControlled).ridden_actor, c.ridden) << c.what;
    if (c.mode == 2) {
      EXPECT_EQ(actor(kControlled).velocity[2], fixed(3)) << "c moves with q: " << c.what;
    }
  }
}

TEST_F(ContactTest, BoardingAPlatformFillsTheLinkOnceAndKeepsItWhileRiding) {
  put(2, 10, 40, 0, 50);
  edit_descriptor(2, [](DescriptorRecord& d) {
    d.rotation[0] = 11;
    d.rotation[1] = 22;
    d.rotation[2] = 33;
  });
  run();
  ActorRecord c = actor(kControlled);
  ASSERT_EQ(c.ridden_actor, 2);
  ASSERT_NE(c.link, 0u);
  EXPECT_EQ(c.split_flags & 0x80, 0x80u);
  EXPECT_EQ(shalf(c.link), 11);
  EXPECT_EQ(shalf(c.link + 2), 22);
  EXPECT_EQ(shalf(c.link + 4), 33);
  EXPECT_EQ(shalf(c.link + 8), 10) << "the planar distance";
  // Riding on: the link is not rewritten; the rider keeps standing whatever the heights.
  const u32 link = c.link;
  set_half(link, 99);
  put(2, 10, -300, 0, 50);
  run();
  EXPECT_EQ(actor(kControlled).ridden_actor, 2);
  EXPECT_EQ(shalf(link), 99);
  EXPECT_EQ(moves(), std::vector<Call>{move(-350, 2)});
  // A rider with bit 11 set is classified by the heights again.
  edit_actor(kControlled, [](ActorRecord& a) { a.flags |= 0x800; });
  run();
  EXPECT_EQ(actor(kControlled).ridden_actor, 255);
  EXPECT_EQ(moves(), std::vector<Call>{move(kNoGround, 0)});
  // Boarding again reuses the block.
  edit_actor(kControlled, [](ActorRecord& a) { a.flags &= ~0x800u; });
  put(2, 10, 40, 0, 50);
  run();
  EXPECT_EQ(actor(kControlled).link, link);
  EXPECT_EQ(shalf(link), 11);
}

TEST_F(ContactTest, ThePushCounterRisesByTwoAndPushesFrom31) {
  put(1, 10, 40, 0, 70);
  struct Frame {
    u8 before, after;
    bool pushes;
  };
  const Frame frames[] = {{28, 30, false}, {30, 32, false}, {31, 33, true},
                          {46, 48, true},  {47, 49, true},  {48, 48, true}};
  for (const Frame& f : frames) {
    edit_actor(1, [&](ActorRecord& a) {
      a.speed_ramp = f.before;
      a.velocity[0] = fixed(1);
      a.velocity[2] = 0;
      a.last_step[0] = fixed(1);
    });
    edit_actor(kControlled, [](ActorRecord& a) {
      a.last_step[0] = -0x10003;
      a.last_step[2] = 7;
      a.velocity[0] = fixed(2);
    });
    run();
    const ActorRecord q = actor(1), c = actor(kControlled);
    EXPECT_EQ(q.speed_ramp, f.after) << int(f.before);
    EXPECT_EQ(q.velocity[0], f.pushes ? fixed(1) - 0x4000 : 0) << int(f.before);
    EXPECT_EQ(q.velocity[2], f.pushes ? 1 : 0) << int(f.before);
    EXPECT_EQ(q.last_step[0], f.pushes ? fixed(1) : 0) << int(f.before);
    EXPECT_EQ(c.last_step[0], 0) << int(f.before);
    EXPECT_EQ(c.velocity[0], 0) << int(f.before);
  }
  // An unpushable actor stops c at once and keeps its counter.
  edit_actor(1, [](ActorRecord& a) {
    a.flags = 0x10;
    a.speed_ramp = 40;
    a.velocity[0] = fixed(1);
  });
  edit_actor(kControlled, [](ActorRecord& a) { a.last_step[0] = fixed(4); });
  run();
  EXPECT_EQ(actor(1).speed_ramp, 40);
  EXPECT_EQ(actor(1).velocity[0], 0);
  EXPECT_EQ(actor(kControlled).last_step[0], 0);
}

TEST_F(ContactTest, DisabledContactsLeaveTheTouchBitsAndAMonitorHearsOfThem) {
  struct Case {
    const char* what;
    u32 c_flags, c_floor, q_flags, party;
  };
  const Case cases[] = {{"floor bit 22", 0x4000, 0x00400000, 0, 0},
                        {"q without solid contact", 0x4000, 0, 0x80, 0},
                        {"c without solid contact", 0x4080, 0, 0, 0},
                        {"party processing", 0x4000, 0, 0, 1}};
  for (const Case& c : cases) {
    SetUp();
    put(1, 10, 40, 0, 50);
    edit_actor(1, [&](ActorRecord& a) {
      a.flags = c.q_flags;
      a.layer_flags = kLayerTouched | kLayerStoodOn | 0x100;
    });
    edit_actor(kControlled, [&](ActorRecord& a) {
      a.flags = c.c_flags;
      a.floor_attribute = c.c_floor;
    });
    set_byte(L::kWorkPartyProcessingMode, c.party);
    set(L::kMonitorAbsent, 0);
    run();
    EXPECT_EQ(actor(1).layer_flags, kLayerTouched | kLayerStoodOn) << c.what;
    EXPECT_EQ(moves(), std::vector<Call>{move(kNoGround, 0)}) << c.what;
    EXPECT_EQ(console(), c.c_floor != 0 ? "HITOFF\n" : "") << c.what;
  }
}

TEST_F(ContactTest, TheGroundOverrideWinsAndEndsTheRide) {
  put(1, 10, 40, 0, 50);
  set(kGroundOverrideEnabled, 1);
  set(kGroundOverrideHeight, u(-77));
  run();
  EXPECT_EQ(moves(), std::vector<Call>{move(-77, 3)});
  EXPECT_EQ(actor(kControlled).ridden_actor, 255);
  EXPECT_EQ(actor(1).layer_flags & 0x8000, 0u);
  // With no actors at all only the override and the ride's end apply.
  set_actor_count(0);
  edit_actor(kControlled, [](ActorRecord& a) { a.ridden_actor = 3; });
  run();
  EXPECT_EQ(moves(), std::vector<Call>{move(-77, 1)});
  EXPECT_EQ(actor(kControlled).ridden_actor, 255);
  set(kGroundOverrideEnabled, 0);
  run();
  EXPECT_EQ(moves(), std::vector<Call>{move(kNoGround, 0)});
}

TEST_F(ContactTest, AnActorTheStageDoesNotMoveAndTheSequencersJumpEnd) {
  for (const auto& [flags, layer] : {std::pair{0x14000u, 0u}, std::pair{0x4000u, 0x200000u}}) {
    edit_actor(kControlled, [&](ActorRecord& a) {
      a.flags = flags;
      a.layer_flags = layer;
    });
    run();
    EXPECT_TRUE(moves().empty()) << flags << ' ' << layer;
  }
  edit_actor(kControlled, [](ActorRecord& a) {
    a.flags = 0x4800;
    a.layer_flags = 0;
  });
  set_sequencer_word(kControlled, 1);
  run();
  EXPECT_EQ(calls({kCallPadClearQueue}).size(), 1u);
  EXPECT_EQ(actor(kControlled).flags, 0x4000u);
  // The scratch words are taken and given back.
  EXPECT_EQ(calls({kCallScratchAlloc, kCallScratchFree}),
            (std::vector<Call>{{kCallScratchAlloc, 32, 0, 0, 0}, {kCallScratchFree, 32, 0, 0, 0}}));
}

TEST_F(ContactTest, ABoxActorTouchesWithinItsExtents) {
  put(1, 20, 40, 0, 50);
  edit_actor(1, [](ActorRecord& a) {
    a.flags = 0x2000;
    a.contact_radius = 0;
    a.extent_x = 16;
    a.extent_z = 4;
  });
  run();
  EXPECT_EQ(actor(kControlled).ridden_actor, 1) << "probe x 4 on the box's edge";
  put(1, 21, 40, 0, 50);
  run();
  EXPECT_EQ(actor(1).layer_flags & kLayerTouched, 0u);
}

TEST_F(ContactTest, APlatformHitStandsOnItsSurfaceAndReportsWhereTheRiderIs) {
  set_model(1, flat_triangle(-10), {{header(kTriangle, 1), pair(0, 1), pair(2, 0)}});
  put(1, 0, 0, 0, 10);
  edit_actor(1, [](ActorRecord& a) { a.layer_flags = 0x80; });
  set(L::kMonitorAbsent, 0);
  run();
  EXPECT_EQ(actor(1).layer_flags, 0x80u | 0x100 | kLayerTouched | kLayerStoodOn | 0x8000);
  EXPECT_EQ(moves(), std::vector<Call>{move(-10, 2)});
  EXPECT_EQ(console(), "POLYCHECK 1\n");
  // Riding it, its plane's normal becomes c's floor normal.
  run();
  EXPECT_EQ(actor(1).layer_flags & 0x4000, 0x4000u);
  EXPECT_NE(actor(kControlled).floor_normal[1], 0);
  // Off its polygons: no contact at all.
  edit_actor(kControlled, [](ActorRecord& a) { a.last_step[0] = fixed(-50); });
  run();
  EXPECT_EQ(actor(1).layer_flags, 0x80u);
  EXPECT_EQ(actor(kControlled).ridden_actor, 255);
  // A platform's hit ignores the floor that disables the box and radius contacts.
  edit_actor(kControlled, [](ActorRecord& a) {
    a.last_step[0] = fixed(4);
    a.floor_attribute = 0x00400000;
  });
  run();
  EXPECT_EQ(actor(kControlled).ridden_actor, 1);
}

TEST_F(ContactTest, APolygonHoldsPointsWithinAndOnItsEdgesOnlyWhenItWindsTheRightWay) {
  set_model(1, flat_triangle(-20), {{header(kTriangle, 1), pair(0, 1), pair(2, 0)}});
  struct Case {
    s32 x, z;
    s32 height;
  };
  const Case cases[] = {
      {10, 10, -20}, {0, 50, -20}, {50, 50, -20}, {60, 60, kNoGround}, {-1, 10, kNoGround}};
  for (const Case& c : cases) EXPECT_EQ(surface(1, c.x, c.z), c.height) << c.x << ' ' << c.z;
  set_model(1, flat_triangle(-20), {{header(kTriangle, 1), pair(0, 2), pair(1, 0)}});
  EXPECT_EQ(surface(1, 10, 10), kNoGround) << "the reversed winding";
}

TEST_F(ContactTest, TheHigherSurfaceWinsAndTheLastAcceptedNormalIsReturned) {
  // Polygon 0 flat at -50, polygon 1 tilted through -30 at the point.
  const std::vector<Point> v = {{0, -50, 0}, {0, -50, 100}, {100, -50, 0},
                                {0, -20, 0}, {0, -20, 100}, {100, -120, 0}};
  set_model(1, v, {{header(kTriangle, 1), pair(3, 4), pair(5, 0)}});
  EXPECT_NEAR(surface(1, 10, 10), -30, 1);
  const auto tilted = normal();
  EXPECT_NE(tilted[0], 0);
  set_model(1, v, {{header(kTriangle, 2), pair(0, 1), pair(2, 0), pair(3, 4), pair(5, 0)}});
  EXPECT_EQ(surface(1, 10, 10), -50);
  EXPECT_EQ(normal(), tilted);
}

TEST_F(ContactTest, AQuadrilateralTakesTheHalfThatHoldsThePoint) {
  // A (0, 0), B (0, 100), C (100, 0) at height 0, D (100, 100) at -100.
  set_model(1, {{0, 0, 0}, {0, 0, 100}, {100, 0, 0}, {100, -100, 100}},
            {{header(kQuad, 1), pair(0, 1), pair(2, 3)}});
  EXPECT_EQ(surface(1, 10, 10), 0);
  EXPECT_NEAR(surface(1, 80, 80), -60, 1);
  EXPECT_EQ(surface(1, 101, 50), kNoGround);
}

TEST_F(ContactTest, EmptyAndUnreadGroupsContributeNothing) {
  set_model(1, flat_triangle(-20), {});
  EXPECT_EQ(surface(1, 10, 10), kNoGround) << "no groups";
  // A group of count 0, then types 196 and 200 stepped over by their headers, then the triangle.
  set_model(1, flat_triangle(-20),
            {{header(kTriangle, 0)},
             {header(196, 5)},
             {header(200, 3)},
             {header(kTriangle, 1), pair(0, 1), pair(2, 0)}});
  EXPECT_EQ(surface(1, 10, 10), -20);
  EXPECT_EQ(calls({kCallScratchAlloc, kCallScratchFree}).size(), 4u);
}

TEST_F(ContactTest, ThePlatformsOrientationRuleTurnsOrPlacesItsModel) {
  const std::vector<std::vector<u32>> one = {{header(kTriangle, 1), pair(0, 1), pair(2, 0)}};
  set_model(1, flat_triangle(-20), one);
  // Rule 0 under the sprite view and the parent's transform: both translations count.
  DescriptorRecord::Matrix shifted;
  shifted.t[0] = 1000;
  set_record(kSpriteViewMatrix, shifted);
  EXPECT_EQ(surface(1, 1010, 10), -20);
  edit_actor(1, [](ActorRecord& a) { a.link_actor = 2; });
  edit_descriptor(2, [](DescriptorRecord& d) { d.transform.t[2] = 500; });
  EXPECT_EQ(surface(1, 1010, 510), -20);
  // Rule 2 turns about y by the platform's angle and leaves the sprite view out.
  edit_actor(1, [](ActorRecord& a) {
    a.state = 2;
    a.model_turn_angle = 0;
  });
  EXPECT_EQ(surface(1, 10, 10), -20);
  edit_actor(1, [](ActorRecord& a) { a.model_turn_angle = 2048; });
  EXPECT_EQ(surface(1, -10, -10), -20);
  EXPECT_EQ(surface(1, 10, 10), kNoGround);
}

}  // namespace
}  // namespace field_control_test

// The walk mesh: the floor lookup, the walks' path rule and entry checks, the slide along a
// blocking edge, the attribute bytes, lengths, headings and turns; and a property run of random
// steps over a random connected mesh.
#include <random>

#include "field_actors_fixture.h"

namespace field_actors_test {
namespace {

// Triangles 3 and 7 share the edge from (0, 10) to (10, 0); the others lie far off.
WalkMesh shared_edge_mesh() {
  WalkMesh mesh;
  const auto far_triangle = [&](s16 x) {
    const u16 a = mesh.vertex(0, x, 0, 1000), b = mesh.vertex(0, x, 0, 1010),
              c = mesh.vertex(0, x + 10, 0, 1000);
    mesh.triangle(0, a, b, c);
  };
  const u16 a = mesh.vertex(0, 0, 40, 0), b = mesh.vertex(0, 0, 20, 10),
            c = mesh.vertex(0, 10, 20, 0), d = mesh.vertex(0, 10, 0, 10);
  for (s16 x : {100, 200, 300}) far_triangle(x);
  mesh.triangle(0, a, b, c);  // 3
  for (s16 x : {400, 500, 600}) far_triangle(x);
  mesh.triangle(0, c, b, d);  // 7
  return mesh;
}

TEST_F(FieldActorsTest, ALayerWithoutTrianglesFindsNothing) {
  WalkMesh mesh(2);
  mesh.grid(1, 0, 0, 10, 1, 1);
  place(mesh);
  const Found f = find(5, 5, 0);
  EXPECT_EQ(f.triangle, 0);
  EXPECT_EQ(f.point, (Point{0, 0, 0}));
  EXPECT_EQ(f.normal, (Vec{0, 0, 0}));
  EXPECT_EQ(polls(), 0u);
  EXPECT_EQ(find(5, 5, 1).triangle, 0);
  EXPECT_NE(find(5, 5, 1).normal, (Vec{0, 0, 0}));  // found: triangle 0 all the same
  EXPECT_EQ(find(-5, 5, 1).normal, (Vec{0, 0, 0}));
}

TEST_F(FieldActorsTest, APointOnASharedEdgeBelongsToTheLowerTriangle) {
  WalkMesh mesh = shared_edge_mesh();
  place(mesh);
  const Found f = find(5, 5, 0);
  EXPECT_EQ(f.triangle, 3);
  EXPECT_EQ(f.point, (Point{5, 20, 5}));  // the edge lies at height 20
  EXPECT_EQ(polls(), 4u);                 // one poll per triangle tried
  EXPECT_EQ(find(8, 8, 0).triangle, 7);
  EXPECT_EQ(find(8, 8, 0).point.y, 8);
  EXPECT_EQ(find(2, 2, 0).point.y, 32);
  EXPECT_EQ(find(-1, 5, 0).triangle, 0);
}

TEST_F(FieldActorsTest, AWalkToAnEdgeOfItsTriangleArrivesWithoutCrossing) {
  WalkMesh mesh = shared_edge_mesh();
  place(mesh);
  for (const auto& [x, z, t] : {std::tuple{2, 2, 3}, std::tuple{8, 8, 7}}) {
    stand(0, x, 0, z, static_cast<s16>(t));
    const Walked w = walk(0, {fixed(5 - x), 0, fixed(5 - z)});
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.polls, 1u) << "from triangle " << t;
    EXPECT_EQ(w.point, (Point{5, 20, 5}));
    EXPECT_EQ(w.first, kMarkedPoint);  // no edge written
  }
}

TEST_F(FieldActorsTest, AnUprightTriangleHasFloorHeightZero) {
  // A triangle standing over the line z = 100: its plane is vertical (normal y 0), and a point on
  // the line lies on all three of its edges.
  WalkMesh mesh;
  const u16 p = mesh.vertex(0, 0, 50, 100), q = mesh.vertex(0, 100, 50, 100),
            r = mesh.vertex(0, 0, -50, 100);
  mesh.triangle(0, r, q, p);
  place(mesh);
  const Found f = find(30, 100, 0);
  EXPECT_EQ(f.triangle, 0);
  EXPECT_EQ(f.normal.y, 0);
  EXPECT_NE(f.normal, (Vec{0, 0, 0}));
  EXPECT_EQ(f.point, (Point{30, 0, 100}));
}

TEST_F(FieldActorsTest, ThePlaneHeightWritesOnlyThePointsHeightAndTheNormal) {
  const u32 a = kScratch + 0x80, b = a + 8, c = b + 8, p = c + 8, n = p + 8;
  const s16 corners[3][3] = {{0, 10, 0}, {0, 10, 100}, {100, 10, 0}};
  for (u32 k = 0; k < 3; ++k) {
    for (u32 i = 0; i < 3; ++i) set_half(a + 8 * k + 2 * i, static_cast<u16>(corners[k][i]));
  }
  set_half(p, 30);
  set_half(p + 2, 999);
  set_half(p + 4, 40);
  set_half(p + 6, 0x1234);
  call(kPlaneHeight, {a, b, c, p, n});
  EXPECT_EQ(point(p), (Point{30, 10, 40}));
  EXPECT_EQ(half(p + 6), 0x1234u);
  // The cross product of the unit edges; with the kit's winding it points along +y.
  const Vec u1 = unit({0, 0, 100}), u2 = unit({100, 0, 0});
  EXPECT_EQ(vec(n), (Vec{0, (u1.z * u2.x) >> 12, 0}));
  EXPECT_GT(vec(n).y, 4000);
}

TEST_F(FieldActorsTest, FloorHeightOfASlope) {
  WalkMesh mesh;
  mesh.grid(0, 1, 1, [](u32 c, u32 r) {
    return MeshVertex{static_cast<s16>(100 * c), static_cast<s16>(-50 * c),
                      static_cast<s16>(100 * r)};
  });
  place(mesh);
  for (const auto& [x, y] : {std::pair{0, 0}, {50, -25}, {100, -50}, {20, -10}}) {
    EXPECT_EQ(find(x, 30, 0).point.y, y) << x;
  }
}

// One cell whose corner heights differ: p00 (0, 1, 0), p10 (10, 2, 0), p01 (0, 3, 10),
// p11 (10, 4, 10); triangle 0 is (p00, p01, p10), triangle 1 (p10, p01, p11).
WalkMesh cell_mesh() {
  WalkMesh mesh;
  mesh.grid(0, 1, 1, [](u32 c, u32 r) {
    return MeshVertex{static_cast<s16>(10 * c), static_cast<s16>(1 + c + 2 * r),
                      static_cast<s16>(10 * r)};
  });
  return mesh;
}

TEST_F(FieldActorsTest, AWallStopsTheWalkWithTheEdgeInItsTrianglesWinding) {
  WalkMesh mesh = cell_mesh();
  place(mesh);
  struct Case {
    s32 x, z;  // the target
    Point first, second;
  };
  const Case cases[] = {
      {-3, 4, {0, 1, 0}, {0, 3, 10}},    // edge 0 of triangle 0
      {4, -3, {10, 2, 0}, {0, 1, 0}},    // edge 2 of triangle 0
      {4, 13, {0, 3, 10}, {10, 4, 10}},  // edge 1 of triangle 1, reached through triangle 0
      {13, 6, {10, 4, 10}, {10, 2, 0}},  // edge 2 of triangle 1
  };
  for (const auto& c : cases) {
    stand(0, 2, 0, 2, 0);
    const Walked w = walk(0, {fixed(c.x - 2), 0, fixed(c.z - 2)});
    EXPECT_EQ(w.result, -1) << c.x << ", " << c.z;
    EXPECT_EQ(w.first, c.first) << c.x << ", " << c.z;
    EXPECT_EQ(w.second, c.second) << c.x << ", " << c.z;
    EXPECT_EQ(w.point, (Point{static_cast<s16>(c.x), 0, static_cast<s16>(c.z)}));
  }
  // A wall met before any triangle was entered leaves the attribute word unwritten.
  stand(0, 2, 0, 2, 0);
  EXPECT_EQ(walk(0, {fixed(-5), 0, fixed(2)}, 0, true).attribute, 0x5A5A5A5Au);
}

TEST_F(FieldActorsTest, BeyondAVertexTheStartChoosesTheEdge) {
  WalkMesh mesh = cell_mesh();
  place(mesh);
  // (-2, 15) lies beyond p01, outside triangle 0's edges 0 and 1.
  stand(0, 1, 0, 2, 0);
  Walked w = walk(0, {fixed(-3), 0, fixed(13)});
  EXPECT_EQ(w.polls, 1u);  // the left wall at once
  EXPECT_EQ(w.first, (Point{0, 1, 0}));
  stand(0, 8, 0, 1, 0);
  w = walk(0, {fixed(-10), 0, fixed(14)});
  EXPECT_EQ(w.polls, 2u);  // across the diagonal, then triangle 1's top wall
  EXPECT_EQ(w.first, (Point{0, 3, 10}));
  EXPECT_EQ(w.second, (Point{10, 4, 10}));
}

TEST_F(FieldActorsTest, AWalkOfFortyTrianglesStopsOutOfTheThirtySecond) {
  WalkMesh mesh;
  mesh.grid(0, 0, 0, 10, 20, 1);  // a strip of 40 triangles along x
  place(mesh);
  stand(0, 1, 0, 5, 0);
  const Walked w = walk(0, {fixed(194), 0, 0});
  EXPECT_EQ(w.result, -1);
  EXPECT_EQ(w.polls, 32u);
  // Triangle 31 is cell 15's second; its way out is its right edge, p11 to p10.
  EXPECT_EQ(w.first, (Point{160, 0, 10}));
  EXPECT_EQ(w.second, (Point{160, 0, 0}));
  stand(0, 1, 0, 5, 0);
  EXPECT_EQ(walk(0, {fixed(155), 0, 0}).result, 0);  // into triangle 31 itself: arrived
  EXPECT_EQ(polls(), 32u);
}

TEST_F(FieldActorsTest, LinksInACycleEndInAStop) {
  WalkMesh mesh = cell_mesh();
  mesh.set_neighbour(0, 0, 2, 0);  // triangle 0's bottom edge leads back into itself
  place(mesh);
  stand(0, 2, 0, 2, 0);
  ASSERT_TRUE(qel_testkit::ends_within([&] { walk(0, {fixed(2), 0, fixed(-10)}); }));
  const Walked w = walk(0, {fixed(2), 0, fixed(-10)});
  EXPECT_EQ(w.result, -1);
  EXPECT_EQ(w.polls, 32u);
}

TEST_F(FieldActorsTest, AnActorWithoutATriangleCannotWalk) {
  WalkMesh mesh = cell_mesh();
  place(mesh);
  stand(0, 2, 0, 2, -1);
  for (const bool aware : {false, true}) {
    const Walked w = walk(0, {fixed(1), 0, 0}, 0, aware);
    EXPECT_EQ(w.result, -1);
    EXPECT_EQ(w.point, kMarkedPoint);
    EXPECT_EQ(w.first, kMarkedPoint);
    EXPECT_EQ(w.attribute, 0x5A5A5A5Au);
  }
}

TEST_F(FieldActorsTest, ArrivalGivesTheFloorHeightOnlyWhenAsked) {
  WalkMesh mesh = cell_mesh();
  place(mesh);
  stand(0, 2, 0, 2, 0);
  Walked w = walk(0, {fixed(6), 0x1234, fixed(6) + 0xFFFF}, 0);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.point, (Point{8, 3, 8}));  // triangle 1's plane at (8, 8)
  EXPECT_EQ(w.polls, 2u);
  w = walk(0, {fixed(6), 0, fixed(6)}, -1);
  EXPECT_EQ(w.point, (Point{8, 0, 8}));
}

// A strip of three cells along x on layer `layer`; cell 1's triangles carry the attribute.
struct Gate {
  u32 attribute;
  u32 layer = 0;
};
WalkMesh gate_mesh(const Gate& g) {
  WalkMesh mesh(2);
  mesh.grid(g.layer, 0, 0, 10, 3, 1);
  const u8 a = mesh.attribute(g.attribute);
  mesh.at(g.layer, 2).attribute = a;
  mesh.at(g.layer, 3).attribute = a;
  return mesh;
}

TEST_F(FieldActorsTest, EntryChecksOfBothWalks) {
  struct Case {
    const char* what;
    u32 attribute;
    u32 flags;
    u32 layer_flags = 0;
    u8 party = 0;
    u32 layer = 0;
    bool plain_enters, aware_enters;
  };
  const Case cases[] = {
      {"class 5 against flag 8", 0x20, 0x100, 0, 0, 0, false, false},
      {"class 6 against flag 9", 0x40, 0x200, 0, 0, 0, false, false},
      {"class 7 against flag 10", 0x80, 0x400, 0, 0, 0, false, false},
      {"class 5, flag 9 only", 0x20, 0x200, 0, 0, 0, true, true},
      {"jump class 3 against flag 9", 0x08, 0x200, 0, 0, 0, false, true},
      {"jump class 4 against flag 10", 0x10, 0x400, 0, 0, 0, false, true},
      {"attributes off on layer 0", 0x20, 0x100, 0x08, 0, 0, true, true},
      {"attributes off on layer 1 only", 0x20, 0x100, 0x10, 0, 0, false, false},
      {"party processing", 0x20, 0x100, 0, 1, 0, true, true},
      {"bit 23 on layer 0", 0x800000, 0, 0, 0, 0, false, false},
      {"bit 23 on layer 1", 0x800000, 0, 0, 0, 1, true, true},
      {"bit 23, attributes off", 0x800000, 0, 0x08, 0, 0, true, true},
  };
  for (const auto& c : cases) {
    WalkMesh mesh = gate_mesh({c.attribute, c.layer});
    place(mesh);
    set_byte(L::kWorkPartyProcessingMode, c.party);
    for (const bool aware : {false, true}) {
      stand(0, 5, 0, 3, 0, static_cast<s16>(c.layer));
      ActorRecord a = actor(0);
      a.flags = c.flags;
      a.layer_flags = c.layer_flags;
      set_actor(0, a);
      const Walked w = walk(0, {fixed(10), 0, 0}, 0, aware);
      const bool enters = aware ? c.aware_enters : c.plain_enters;
      EXPECT_EQ(w.result, enters ? 0 : -1) << c.what << (aware ? ", aware" : ", plain");
      if (!enters) {
        EXPECT_EQ(w.first, (Point{10, 0, 10})) << c.what;  // triangle 1's right edge
      }
      if (aware) {
        // The aware walk reports the attribute it read through the mask.
        const bool masked = c.layer_flags == 0x08 || c.party != 0;
        EXPECT_EQ(w.attribute, masked ? 0 : c.attribute) << c.what;
      }
    }
  }
}

TEST_F(FieldActorsTest, AFloorThatRefusesItsOwnTriangleStopsWithoutAnEdge) {
  WalkMesh mesh = gate_mesh({0x20});
  place(mesh);
  stand(0, 12, 0, 3, 2);
  ActorRecord a = actor(0);
  a.flags = 0x100;
  set_actor(0, a);
  const Walked w = walk(0, {fixed(1), 0, 0});
  EXPECT_EQ(w.result, -1);
  EXPECT_EQ(w.first, kMarkedPoint);
}

// Cell 1 of a three-cell strip is a ledge (bit 22) whose floor falls from 10 at x = 10 to 0 at
// x = 20; the strip's other points lie at height 30.
WalkMesh ledge_mesh(bool start_on_ledge) {
  WalkMesh mesh;
  mesh.grid(0, 3, 1, [](u32 c, u32 r) {
    const s16 y = c == 0 ? 30 : c == 1 ? 10 : c == 2 ? 0 : 30;
    return MeshVertex{static_cast<s16>(10 * c), y, static_cast<s16>(10 * r)};
  });
  const u8 ledge = mesh.attribute(0x400000);
  mesh.at(0, 2).attribute = mesh.at(0, 3).attribute = ledge;
  if (start_on_ledge) mesh.at(0, 0).attribute = mesh.at(0, 1).attribute = ledge;
  return mesh;
}

TEST_F(FieldActorsTest, ALedgeIsEnteredOnlyWhereItsFloorIsNotAboveTheActor) {
  struct Row {
    s32 actor_y;
    bool start_on_ledge;
    s32 result;
  };
  // The floor at the target (x = 15) is 5; the actor stops when its whole y is greater.
  const Row rows[] = {{5, false, 0}, {4, false, 0}, {6, false, -1}, {40, true, 0}};
  for (const auto& r : rows) {
    WalkMesh mesh = ledge_mesh(r.start_on_ledge);
    place(mesh);
    stand(0, 5, r.actor_y, 5, 0);
    const Walked w = walk(0, {fixed(10), 0, 0}, -1, true);
    EXPECT_EQ(w.result, r.result) << r.actor_y;
    EXPECT_EQ(w.point.y, r.start_on_ledge ? 0 : 5) << r.actor_y;
    const Walked plain = walk(0, {fixed(10), 0, 0}, -1, false);
    EXPECT_EQ(plain.result, 0) << "the plain walk has no ledge rule";
  }
}

TEST_F(FieldActorsTest, AttributeBytes) {
  WalkMesh mesh;
  for (u32 i = 0; i < 6; ++i) mesh.attribute(0x44332211 + i);
  mesh.grid(0, 0, 0, 10, 1, 1);
  const auto placed = place(mesh);
  call(kSetAttributeByte, {5, 0, 0x1FF});
  EXPECT_EQ(word(placed.attributes + 4 * 5), 0x443322FFu);
  call(kSetAttributeByte, {5, 3, 0x01});
  EXPECT_EQ(word(placed.attributes + 4 * 5), 0x013322FFu);
  call(kSetAttributeByte, {5, 4, 0x77});
  EXPECT_EQ(word(placed.attributes + 4 * 5), 0x013322FFu);
  EXPECT_EQ(word(placed.attributes + 4 * 6), 0x44332216u);
  EXPECT_EQ(call(kGetAttributeByte, {5, 1}), 0x22u);
  EXPECT_EQ(call(kGetAttributeByte, {5, 3}), 0x01u);
  EXPECT_EQ(call(kGetAttributeByte, {5, 4}), 0u);
}

class Slide : public FieldActorsTest {
 protected:
  // Slides a velocity along the edge from (0, 0) to (100, 0) (direction angle 0).
  Vec slide(s32 heading, const Vec& v) {
    set_vec(kEdge, {0, 0, 0});
    set_half(kEdge + 8, 100);
    set_half(kEdge + 10, 7);
    set_half(kEdge + 12, 0);
    set_vec(kStep, v);
    call(kSlideAlongEdge, {u(heading), kEdge, kStep});
    return vec(kStep);
  }
};

TEST_F(Slide, HeadOnWithin127StopsAndBeyondItSlidesAtTheSameSpeed) {
  // d = (3072 - heading) & 0xFFF for this edge: heading 3072 is head-on (d = 0).
  const Vec v = {fixed(3), fixed(9), fixed(4)};  // 80 sixteenths of a unit along the plane
  const Vec along = unit({100, 0, 0}), against = unit({-100, 0, 0});
  const Vec forward = {80 * along.x, 0, 80 * along.z}, back = {80 * against.x, 0, 80 * against.z};
  struct Case {
    s32 heading;
    Vec out;
  };
  const Case cases[] = {
      {3072, {0, 0, 0}},     {3072 - 127, {0, 0, 0}}, {3072 + 127, {0, 0, 0}},  // d = 3969
      {3072 - 128, back},     // d = 128: against the edge's direction
      {3072 + 128, forward},  // d = 3968: along it
      {0, forward},           // d = 3072
      {2048, back},           // d = 1024
  };
  for (const auto& c : cases) EXPECT_EQ(slide(c.heading, v), c.out) << c.heading;
  EXPECT_GT(forward.x, 4000 * 80);
}

TEST_F(Slide, TheSpeedIsKeptToASixteenthOfAUnit) {
  EXPECT_EQ(slide(0, {0x1FFF, 0, 0}), unit({100, 0, 0}));  // 0x1FFF >> 12: one sixteenth
  EXPECT_EQ(slide(0, {0xFFF, 0, 0xFFF}), (Vec{0, 0, 0}));
}

TEST_F(FieldActorsTest, LengthsComeFromTheTableRoot) {
  EXPECT_EQ(scall(kAbsViaGte, {u(-7)}), 7);
  EXPECT_EQ(scall(kAbsViaGte, {0x10005}), 5);  // the low 16 bits
  EXPECT_EQ(scall(kPlanarLength, {3, u(-4)}), 5);
  EXPECT_EQ(scall(kPlanarLength, {0, 0}), 0);
  EXPECT_EQ(scall(kVectorLength, {2, 3, 6}), 7);
  EXPECT_EQ(scall(kVectorLength, {u(-2), 0x10003, 6}), 7);
}

TEST_F(FieldActorsTest, HeadingOfAVectorPointsAlongCosMinusSin) {
  const std::pair<Vec, s32> cases[] = {
      {{100, 0, 0}, 0},    {{0, 0, -100}, 1024}, {{-100, 0, 0}, 2048},
      {{0, 5, 100}, 3072}, {{0, 0, 0}, 0},
  };
  for (const auto& [v, heading] : cases) {
    set_vec(kStep, v);
    EXPECT_EQ(scall(kXzHeading, {kStep}), heading) << v;
  }
}

TEST_F(FieldActorsTest, TurnsGoTheShorterWayAndStopOnTheGoal) {
  struct Case {
    s32 current, goal, step, result;
  };
  const Case cases[] = {
      {4000, 100, 200, 100}, {4000, 100, 50, 4050}, {100, 4000, 200, 4000},
      {100, 4000, 50, 50},   {500, 500, 64, 500},   {0, 1000, 300, 300},
      {1000, 0, 300, 700},   {0, 2047, 10, 10},     {0, 2049, 10, 4086},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scall(kTurnAngleToward, {u(c.current), u(c.goal), u(c.step)}), c.result)
        << c.current << " to " << c.goal << " by " << c.step;
    EXPECT_EQ(scall(kTurnAngleOrCut, {u(c.current), u(c.goal), u(c.step)}), c.result);
  }
  set(L::kCameraCutTimer, 3);
  EXPECT_EQ(scall(kTurnAngleOrCut, {100, u(4000 + 4096), 1}), 4000);
}

// Random steps over a jittered grid with hills and some walls inside: every accepted step ends
// on the floor, and no walk examines more than 32 triangles.
TEST_F(FieldActorsTest, RandomStepsStayOnTheFloorAndWalksEndWithin32Triangles) {
  std::mt19937 rng(77);
  std::uniform_int_distribution<int> jitter(-8, 8), hill(-20, 20);
  constexpr u32 kCells = 12;
  constexpr s16 kCell = 32;
  WalkMesh mesh;
  mesh.grid(0, kCells, kCells, [&](u32 c, u32 r) {
    const bool edge = c == 0 || r == 0 || c == kCells || r == kCells;
    return MeshVertex{static_cast<s16>(kCell * c + (edge ? 0 : jitter(rng))),
                      static_cast<s16>(hill(rng)),
                      static_cast<s16>(kCell * r + (edge ? 0 : jitter(rng)))};
  });
  std::uniform_int_distribution<u32> any_triangle(0, 2 * kCells * kCells - 1);
  for (int i = 0; i < 30; ++i) {
    const u32 t = any_triangle(rng);
    const auto& n = mesh.at(0, t).neighbour;
    if (n[0] >= 0) (void)mesh.wall_between(0, t, static_cast<u32>(n[0]));
    ASSERT_TRUE(mesh.link());
  }
  place(mesh);
  s32 x = 100, z = 100;
  stand(0, x, 0, z, static_cast<s16>(find(x, z, 0).triangle));
  std::uniform_int_distribution<int> step(-60 * 65536, 60 * 65536);
  u32 arrived = 0;
  for (int i = 0; i < 400; ++i) {
    const Vec d = {step(rng), 0, step(rng)};
    const Walked w = walk(0, d);
    ASSERT_LE(w.polls, 32u);
    if (w.result != 0) continue;
    ++arrived;
    const ActorRecord a = actor(0);
    x = (a.position[0] + d.x) >> 16;
    z = (a.position[2] + d.z) >> 16;
    const Found f = find(x, z, 0);
    ASSERT_NE(f.normal, (Vec{0, 0, 0})) << "off the floor at " << x << ", " << z;
    EXPECT_NEAR(f.point.y, w.point.y, 2) << x << ", " << z;
    ActorRecord next = a;
    next.position[0] += d.x;
    next.position[2] += d.z;
    next.triangle[0] = static_cast<s16>(f.triangle);
    set_actor(0, next);
  }
  EXPECT_GT(arrived, 100u);
}

}  // namespace
}  // namespace field_actors_test

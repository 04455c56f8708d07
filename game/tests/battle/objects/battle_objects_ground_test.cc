// The scene's ground queries in the module against a host model written from the rules: the
// point test, the full scan, the neighbour walk with its stamp, the plane height, objects put on
// the ground, distances, directions and the push out of a circle; and a property test over random
// meshes.
#include <algorithm>
#include <deque>
#include <random>

#include "battle/global_addresses.h"
#include "battle_objects_fixture.h"
#include "qel_testkit/battle/ground.h"

namespace battle_objects_test {
namespace battle_objects_ground_test {
namespace {

namespace ground_kit = qel_testkit::battle;

constexpr u32 kPointsGlobal = game_globals::battle_scene_points,
              kCountGlobal = game_globals::battle_scene_triangle_count;
constexpr u32 kTrianglesGlobal = game_globals::battle_scene_triangles,
              kStampGlobal = game_globals::battle_triangle_visit_stamp;
constexpr u32 kObjectsTable = game_globals::battle_objects;
constexpr u32 kQuery = kStaging;           // SVECTOR
constexpr u32 kNormal = kStaging + 0x10;   // VECTOR
constexpr u32 kCorners = kStaging + 0x40;  // SVECTOR[3] placed by hand
constexpr u32 kObject = kStaging + 0x100;  // BattleObject
constexpr u32 kRoot = kStaging + 0x300;    // ModelPart
constexpr u32 kSpriteA = kStaging + 0x400, kSpriteB = kStaging + 0x500;
constexpr u32 kTriangleBytes = 14;

// BattleObject offsets.
constexpr u32 kHierarchy = 4, kGroundTriangle = 30, kKeepHeight = 54, kGroundHeight = 96;
constexpr u32 kDestination = 136;

struct Xz {
  s32 x, z;
};

// The rules' model of the ground.
struct HostGround {
  ground_kit::Ground g;

  static s32 side(const ground_kit::GroundPoint& a, const ground_kit::GroundPoint& b, Xz p) {
    const std::int64_t ex = s16(b.x - a.x), ez = s16(b.z - a.z), ux = s16(p.x - a.x),
                       uz = s16(p.z - a.z);
    return static_cast<s32>(ez * ux - ex * uz);
  }
  bool inside(s32 t, Xz p) const {
    const auto& v = g.triangles[t].vertices;
    for (int k = 0; k < 3; k++)
      if (side(g.points[v[k]], g.points[v[(k + 1) % 3]], p) < 0) return false;
    return true;
  }
  s32 scan(Xz p) const {
    for (s32 t = 0; t < static_cast<s32>(g.triangles.size()); t++)
      if (inside(t, p)) return t;
    return -1;
  }
  // The depth-first walk: each triangle tested once a search, but passed through again.
  s32 walk(Xz p, s32 t, s32 depth, std::vector<bool>& seen) const {
    if (t < 0) return -1;
    if (!seen[t]) {
      seen[t] = true;
      if (inside(t, p)) return t;
    }
    if (depth <= 0) return -1;
    for (int k = 0; k < 3; k++) {
      const s32 r = walk(p, g.triangles[t].neighbours[k], depth - 1, seen);
      if (r != -1) return r;
    }
    return -1;
  }
  s32 near(Xz p, s32 start, s32 depth) const {
    std::vector<bool> seen(g.triangles.size());
    return walk(p, start, depth, seen);
  }
  // Neighbour steps from `start` to every triangle.
  std::vector<int> steps_from(s32 start) const {
    std::vector<int> d(g.triangles.size(), -1);
    std::deque<s32> queue{start};
    d[start] = 0;
    while (!queue.empty()) {
      const s32 t = queue.front();
      queue.pop_front();
      for (const s16 n : g.triangles[t].neighbours)
        if (n >= 0 && d[n] < 0) {
          d[n] = d[t] + 1;
          queue.push_back(n);
        }
    }
    return d;
  }
};

class BattleGroundTest : public BattleObjectsTest {
 protected:
  // Lays the ground out as the loader leaves it, in heap blocks.
  void install(const ground_kit::Ground& g) {
    set(kPointsGlobal, place(g.point_bytes()));
    set(kTrianglesGlobal, place(g.triangle_bytes()));
    set(kCountGlobal, static_cast<u32>(g.triangles.size()));
    set_byte(kStampGlobal, 1);
  }
  u32 triangle(u32 t) const { return word(kTrianglesGlobal) + kTriangleBytes * t; }
  void query(s32 x, s32 z, s32 y = 0) {
    set_half(kQuery, static_cast<u16>(x));
    set_half(kQuery + 2, static_cast<u16>(y));
    set_half(kQuery + 4, static_cast<u16>(z));
  }
  s32 scan(Xz p) {
    query(p.x, p.z);
    return static_cast<s32>(call(kFindTriangle, {kQuery}));
  }
  s32 near(Xz p, s32 start, s32 depth = 4) {
    query(p.x, p.z);
    return static_cast<s32>(call(kFindTriangleNear, {kQuery, w(start), w(depth)}));
  }
  void corner(u32 k, s32 x, s32 y, s32 z) {
    set_half(kCorners + 8 * k, static_cast<u16>(x));
    set_half(kCorners + 8 * k + 2, static_cast<u16>(y));
    set_half(kCorners + 8 * k + 4, static_cast<u16>(z));
  }
  // An object whose root stands at (x, y, z), ground triangle `last`.
  void object_at(s32 x, s32 y, s32 z, s16 last = -1, u8 keep = 0) {
    for (u32 i = 0; i < 284; i += 4) set(kObject + i, 0);
    make_hierarchy(kRoot, 1);
    set(kObject + kHierarchy, kRoot);
    set_half(kObject + kGroundTriangle, static_cast<u16>(last));
    set_byte(kObject + kKeepHeight, keep);
    set(kRoot + part::kTranslation, w(x));
    set(kRoot + part::kTranslation + 4, w(y));
    set(kRoot + part::kTranslation + 8, w(z));
  }
  void sprite_at(u32 s, s32 x, s32 z, s16 tx = 0, s16 tz = 0) {
    for (u32 i = 0; i < 180; i += 4) set(s + i, 0);
    set(s + 0, w(x * 65536 + 0x1234));  // fractions are not part of the position
    set(s + 8, w(z * 65536 + 0x8000));
    set_half(s + 160, static_cast<u16>(tx));
    set_half(s + 164, static_cast<u16>(tz));
  }
};

// Two rows of two cells whose last two triangles are swapped: triangles 3 and 7 then share the
// edge from (100, 100) to (200, 100).
ground_kit::Ground edge_of_3_and_7() {
  auto g = ground_kit::Ground::grid(2, 2, 100, 0, 0, [](int, int) { return 0; });
  std::swap(g.triangles[6], g.triangles[7]);
  g.link_neighbours();
  return g;
}

TEST_F(BattleGroundTest, APointOnTheEdgeOfTriangles3And7GoesToTheLowerInTheScan) {
  const HostGround host{edge_of_3_and_7()};
  install(host.g);
  const Xz p{150, 100};
  ASSERT_TRUE(host.inside(3, p) && host.inside(7, p));
  EXPECT_EQ(scan(p), 3);
  // The full scan polls once a triangle it tests.
  EXPECT_EQ(word(kPollCount), 4u);
  EXPECT_EQ(near(p, 7), 7);
  for (s32 start = 0; start < 8; start++)
    EXPECT_EQ(near(p, start), host.near(p, start, 4)) << start;
}

TEST_F(BattleGroundTest, ATriangleOfTheOtherWindingHoldsNoPoint) {
  const ground_kit::GroundPoint a{0, 0, 0}, b{0, 0, 90}, c{90, 0, 0};
  struct Case {
    Xz p;
    bool inside_forward;
  } cases[] = {{{0, 0}, true},   {{0, 90}, true},   {{90, 0}, true},  {{30, 30}, true},
               {{45, 45}, true}, {{60, 60}, false}, {{-1, 10}, false}};
  for (const bool reversed : {false, true}) {
    const auto& v1 = reversed ? c : b;
    const auto& v2 = reversed ? b : c;
    corner(0, a.x, a.y, a.z);
    corner(1, v1.x, v1.y, v1.z);
    corner(2, v2.x, v2.y, v2.z);
    for (const auto& k : cases) {
      query(k.p.x, k.p.z);
      const s32 r =
          static_cast<s32>(call(kInTriangle, {kCorners, kCorners + 8, kCorners + 16, kQuery}));
      EXPECT_EQ(r, (k.inside_forward && !reversed) ? -1 : 0)
          << k.p.x << "," << k.p.z << " " << reversed;
    }
  }
}

TEST_F(BattleGroundTest, SearchStartsOutsideTheArray) {
  const HostGround host{ground_kit::Ground::grid(3, 2, 64, 0, 0, [](int, int) { return 0; })};
  install(host.g);
  const s32 n = static_cast<s32>(host.g.triangles.size());
  const Xz p{10, 10};
  set_byte(kStampGlobal, 9);
  EXPECT_EQ(near(p, n), -1);
  EXPECT_EQ(byte(kStampGlobal), 9) << "a start at the count leaves the stamp";
  EXPECT_EQ(near(p, -1), -1);
  EXPECT_EQ(byte(kStampGlobal), 10) << "a negative start advances it";
  EXPECT_EQ(near(p, n - 1, 8), host.near(p, n - 1, 8));
  EXPECT_EQ(host.near(p, n - 1, 8), 0);
  // No ground: every search and scan finds nothing.
  set(kTrianglesGlobal, 0);
  EXPECT_EQ(scan(p), -1);
  EXPECT_EQ(near(p, 0), -1);
  set(kTrianglesGlobal, 1);
  set(kCountGlobal, 0);
  EXPECT_EQ(scan(p), -1);
}

TEST_F(BattleGroundTest, TheStampWrapsAfter255SearchesAndClearsEveryTriangle) {
  const HostGround host{ground_kit::Ground::grid(4, 4, 32, 0, 0, [](int, int) { return 0; })};
  install(host.g);
  const u32 n = static_cast<u32>(host.g.triangles.size());
  for (u32 k = 0; k < 254; k++) near({500, 500}, 0, 6);
  EXPECT_EQ(byte(kStampGlobal), 255);
  u32 marked = 0;
  for (u32 t = 0; t < n; t++) marked += byte(triangle(t) + 13) != 0;
  EXPECT_GT(marked, 0u);
  near({500, 500}, 0, 6);
  EXPECT_EQ(byte(kStampGlobal), 1);
  for (u32 t = 0; t < n; t++) EXPECT_EQ(byte(triangle(t) + 13), 0) << t;
  // The clear polls once a triangle.
  EXPECT_GE(word(kPollCount), n);
}

TEST_F(BattleGroundTest, PlaneHeights) {
  struct Case {
    s16 v[3][3];
    Xz p;
    s16 height;
    bool flat;
  } cases[] = {
      {{{0, 100, 0}, {100, 100, 0}, {0, 100, 100}}, {37, -250}, 100, true},  // n.x = n.z = 0
      {{{0, 100, 0}, {100, 100, 0}, {0, 100, 100}}, {900, 900}, 100, true},
      {{{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, {20, 0}, 0, false},     // vertical: n.y = 0
      {{{0, 40, 0}, {0, 10, 120}, {120, 70, 0}}, {0, 0}, 40, false},  // at v0: its height
  };
  for (const auto& c : cases) {
    for (u32 k = 0; k < 3; k++) corner(k, c.v[k][0], c.v[k][1], c.v[k][2]);
    query(c.p.x, c.p.z, 1234);
    call(kPlaneHeight, {kCorners, kCorners + 8, kCorners + 16, kQuery, kNormal});
    EXPECT_EQ(shalf(kQuery + 2), c.height);
    EXPECT_EQ(shalf(kQuery), c.p.x);
    EXPECT_EQ(shalf(kQuery + 4), c.p.z);
    if (c.flat) {
      EXPECT_EQ(sword(kNormal), 0);
      EXPECT_NE(sword(kNormal + 4), 0);
      EXPECT_EQ(sword(kNormal + 8), 0);
    }
  }
}

TEST_F(BattleGroundTest, AnObjectPutOnTheGround) {
  // A slope rising 1 in 2 along x.
  const HostGround host{ground_kit::Ground::grid(4, 4, 64, 0, 0, [](int x, int) { return x / 2; })};
  install(host.g);
  const Xz p{100, 150};
  const s32 expected = host.scan(p);
  ASSERT_GE(expected, 0);
  struct Case {
    s16 last;
    u8 keep;
  } cases[] = {{-1, 0}, {0, 0}, {31, 0}, {static_cast<s16>(expected), 1}};
  for (const auto& c : cases) {
    object_at(p.x, -999, p.z, c.last, c.keep);
    call(kPutObjectOnGround, {kObject});
    EXPECT_EQ(shalf(kObject + kGroundTriangle), expected);
    EXPECT_NEAR(shalf(kObject + kGroundHeight), 50, 1);
    EXPECT_EQ(sword(kRoot + part::kTranslation + 4),
              c.keep ? -999 : shalf(kObject + kGroundHeight));
  }
  // Off the ground: no triangle, the height kept.
  object_at(-500, -77, -500, 3);
  call(kPutObjectOnGround, {kObject});
  EXPECT_EQ(shalf(kObject + kGroundTriangle), -1);
  EXPECT_EQ(shalf(kObject + kGroundHeight), -77);
  EXPECT_EQ(sword(kRoot + part::kTranslation + 4), -77);
  // A point put on a negative triangle is left as it is.
  query(10, 10, 321);
  call(kPutPointOnTriangle, {kQuery, w(-1), kNormal});
  EXPECT_EQ(shalf(kQuery + 2), 321);
}

TEST_F(BattleGroundTest, DistancesInSpaceAndOnTheGround) {
  object_at(10, 20, 30);
  struct Case {
    s16 dest[3];
    s32 distance;
    s32 within;  // the console's root is a table's, near the true one for large sums
  } cases[] = {{{13, 24, 30}, 5, 0},
               {{10, 20, 30}, 0, 0},
               {{-2, 20, 25}, 13, 0},
               {{10, 1020, 30}, 1000, 1},
               {{-990, 20, 30}, 1000, 1}};
  for (const auto& c : cases) {
    for (u32 k = 0; k < 3; k++)
      set_half(kObject + kDestination + 2 * k, static_cast<u16>(c.dest[k]));
    EXPECT_NEAR(static_cast<s32>(call(kDistanceToPosition, {kObject})), c.distance, c.within);
  }
  const auto pack = [](s32 x, s32 z) { return w(z * 65536) | (static_cast<u32>(x) & 0xFFFF); };
  struct Ground {
    s32 ax, az, bx, bz, distance;
  } ground[] = {{0, 0, 3, 4, 5}, {-3, -4, 0, 0, 5}, {100, -50, 100, -50, 0}, {-6, 8, 0, 0, 10}};
  for (const auto& g : ground)
    EXPECT_EQ(static_cast<s32>(call(kGroundDistance, {pack(g.ax, g.az), pack(g.bx, g.bz)})),
              g.distance);
}

TEST_F(BattleGroundTest, GroundDirectionsBetweenSprites) {
  struct Case {
    s32 fx, fz, tx, tz, direction;
  } cases[] = {{5, 5, 5, 5, 0},      {0, 0, 50, 0, 0},    {0, 0, 0, -50, 1024},
               {0, 0, -50, 0, 2048}, {0, 0, 0, 50, 3072}, {10, 10, 60, -40, 512}};
  for (const auto& c : cases) {
    sprite_at(kSpriteA, c.fx, c.fz, static_cast<s16>(c.tx), static_cast<s16>(c.tz));
    sprite_at(kSpriteB, c.tx, c.tz);
    EXPECT_EQ(static_cast<s32>(call(kSpriteDirection, {kSpriteA, kSpriteB})), c.direction);
    EXPECT_EQ(static_cast<s32>(call(kTargetDirection, {kSpriteA})), c.direction);
  }
}

TEST_F(BattleGroundTest, AnObjectIsPushedOutOfACircle) {
  set(kObjectsTable + 4 * 5, kObject);
  // Exactly at the point: pushed along z, ahead of or behind the point by its yaw.
  struct Case {
    u16 yaw;
    s32 z;
  } at_point[] = {
      {0, 300 - 39}, {1024, 300 - 39}, {1025, 300 + 39}, {3071, 300 + 39}, {3072, 300 - 39}};
  for (const auto& c : at_point) {
    object_at(200, 7, 300);
    set_half(kRoot + part::kRotation + 2, c.yaw);
    call(kKeepAway, {5, 200, 300, 40});
    EXPECT_EQ(sword(kRoot + part::kTranslation), 200) << c.yaw;
    EXPECT_EQ(sword(kRoot + part::kTranslation + 8), c.z) << c.yaw;
    EXPECT_EQ(sword(kRoot + part::kTranslation + 4), 7);
    EXPECT_EQ(half(kRoot + part::kRotation + 2), c.yaw);
  }
  // Far enough: unchanged. Inside: out along the line from the point, and aside by the yaw's
  // sine and cosine of what was missing: (200 + 1000 / 21, 300 - 29).
  object_at(260, 0, 300);
  call(kKeepAway, {5, 200, 300, 50});
  EXPECT_EQ(sword(kRoot + part::kTranslation), 260);
  object_at(220, 0, 300);
  call(kKeepAway, {5, 200, 300, 50});
  EXPECT_EQ(sword(kRoot + part::kTranslation), 247);
  EXPECT_EQ(sword(kRoot + part::kTranslation + 8), 271);
  // An empty entry is passed over.
  set(kObjectsTable + 4 * 6, 0);
  call(kKeepAway, {6, 0, 0, 50});
}

// Random connected meshes: grids of random size whose inner points are jittered, triangles
// shuffled and their corners turned, each answer checked against the model.
TEST_F(BattleGroundTest, RandomMeshesAgreeWithTheModel) {
  std::mt19937 random(190);
  for (int mesh = 0; mesh < 6; mesh++) {
    const int columns = 1 + static_cast<int>(random() % 40),
              rows = 1 + static_cast<int>(random() % 25);
    auto g = ground_kit::Ground::grid(columns, rows, 64, -1000, -800, [](int, int) { return 0; });
    for (auto& p : g.points) {
      if (p.x == -1000 || p.z == -800 || p.x == -1000 + 64 * columns || p.z == -800 + 64 * rows)
        continue;
      p.x = static_cast<s16>(p.x + static_cast<int>(random() % 21) - 10);
      p.z = static_cast<s16>(p.z + static_cast<int>(random() % 21) - 10);
    }
    std::shuffle(g.triangles.begin(), g.triangles.end(), random);
    for (auto& t : g.triangles)
      std::rotate(t.vertices.begin(), t.vertices.begin() + random() % 3, t.vertices.end());
    g.link_neighbours();
    const HostGround host{g};
    install(g);
    const s32 n = static_cast<s32>(g.triangles.size());
    for (int q = 0; q < 60; q++) {
      const Xz p{-1010 + static_cast<s32>(random() % (64 * columns + 20)),
                 -810 + static_cast<s32>(random() % (64 * rows + 20))};
      const s32 start = static_cast<s32>(random() % n);
      const s32 full = scan(p), bounded = near(p, start);
      ASSERT_EQ(full, host.scan(p));
      ASSERT_EQ(bounded, host.near(p, start, 4)) << mesh << " " << q;
      if (full >= 0) {
        ASSERT_TRUE(host.inside(full, p));
      }
      if (bounded >= 0) {
        ASSERT_TRUE(host.inside(bounded, p));
      }
      const auto steps = host.steps_from(start);
      int holders = 0;
      for (s32 t = 0; t < n; t++) holders += host.inside(t, p);
      if (holders == 1 && steps[full] <= 4) {
        EXPECT_EQ(bounded, full);
      }
      if (full < 0) {
        EXPECT_EQ(bounded, -1);
      }
    }
  }
}

}  // namespace
}  // namespace battle_objects_ground_test
}  // namespace battle_objects_test

// The walking step: the candidate over the terrain, stepping onto an object's face within reach,
// the walk over a mesh by edge codes and corners with its open ends, walls and corners, the
// bound on a malformed mesh, the footprint list and the clear-heading search; and a walk
// scripted over the kit's walkway beside a host model of the mesh walk written from its rules.
#include <cmath>
#include <numbers>
#include <optional>

#include "worldmap_paths_fixture.h"

namespace worldmap_paths_test {
namespace {

constexpr s32 kNoWalker = -1;
constexpr s32 kOX = 600, kOZ = 900;  // the object's place, whole units
constexpr s32 kMode = 1;

class Walking : public WorldmapPaths {
 protected:
  // A world position from object-space whole units (z runs the other way), with fractions.
  static Vec world(s32 x, s32 y, s32 z, s32 fx = 0, s32 fz = 0) {
    return {(kOX + x) * kUnit + fx, y * kUnit, (kOZ - z) * kUnit + fz};
  }
  s32 step(const Vec& p, const Vec& d, s32 units) {
    return scall(kMoveWalking, {vector_at(0, p), vector_at(1, d), vector_at(2, {7, 7, 7}),
                                w(units * kUnit), w(kMode)});
  }
  Vec out() const { return vec(kVectors + 32); }
  std::array<s32, 2> walker() const { return {sword(kWalkerObject), sword(kWalkerFace)}; }
  // A unit direction as the geometry library normalises it: within a few parts of 4,096, and
  // exactly 0 where it should be.
  static void expect_unit(const Vec& got, const Vec& want) {
    for (u32 i = 0; i < 3; i++) {
      if (want[i] == 0) {
        EXPECT_EQ(got[i], 0) << i;
      } else {
        EXPECT_NEAR(got[i], want[i], 4) << i;
      }
    }
  }
  void stand(s32 object, s32 face) {
    set(kWalkerObject, w(object));
    set(kWalkerFace, w(face));
  }
};

TEST_F(Walking, AZeroDirectionKeepsThePlaceWrapped) {
  // 2,148 units lies past the one-block area: the candidate is wrapped to 100.
  const Vec p{2148 * kUnit + 123, -9 * kUnit, 300 * kUnit + 45};
  EXPECT_EQ(step(p, {0, 0, 0}, 12), 1);
  EXPECT_EQ(out(), (Vec{100 * kUnit + 123, -4 * kUnit, 300 * kUnit + 45}));
  EXPECT_EQ(vec(0x1F800060), out());
  EXPECT_EQ(walker(), (std::array<s32, 2>{kNoWalker, kNoWalker}));
}

TEST_F(Walking, AnOpenMeshEndHandsTheStepToTheTerrain) {
  // Face 7 is the walkway's last, its edge 1 the open end at x 160. With the ground open and
  // closed, the step's answer is the terrain's own: the same call with no object there.
  for (const bool open : {true, false}) {
    const u8 layer = open ? open_layer() : closed_layer();
    ground([&](s32 x, s32) { return x >= 6 ? layer : open_layer(); });
    place_object(0, kOX, kOZ, kit::walkway_mesh());
    stand(0, 7);
    const Vec p = world(150, -26, 20), d{4096, 0, 0};
    const s32 on_mesh = step(p, d, 20);
    const Vec mesh_out = out();
    EXPECT_EQ(walker(), (std::array<s32, 2>{kNoWalker, kNoWalker}));
    set_half(kObjectCount, 0);
    const s32 bare = step(p, d, 20);
    EXPECT_EQ(on_mesh, bare) << open;
    EXPECT_EQ(on_mesh, open ? 1 : 0);
    EXPECT_EQ(mesh_out, out()) << open;
  }
}

TEST_F(Walking, WallsBlockWithTheirEdgeTurnedTheWalkersWay) {
  place_object(0, kOX, kOZ, kit::pocket_mesh());
  struct Case {
    Vec d;
    Vec slide;
  };
  // Edge 0 of the pocket runs along object z (world -z): met head on, no slide; met at a slant
  // heading toward world +z, the slide runs along world +z.
  const Case cases[] = {{{-4096, 0, 0}, {0, 0, 0}},
                        {{-2896, 0, 2896}, {0, 0, 4096}},
                        {{-2896, 0, -2896}, {0, 0, -4096}}};
  for (const Case& c : cases) {
    stand(0, 0);
    EXPECT_EQ(step(world(20, -8, 40), c.d, 30), 0);
    expect_unit(out(), c.slide);
    EXPECT_EQ(walker(), (std::array<s32, 2>{0, 0}));
  }
}

TEST_F(Walking, ACornerOfTwoWallsStopsTheWalker) {
  place_object(0, kOX, kOZ, kit::pocket_mesh());
  stand(0, 0);
  // From (20, 20) toward the corner at the object's origin and 8 units past it, all three in
  // one line: beyond edges 0 and 2, both walls.
  EXPECT_EQ(step(world(20, -8, 20, 2048, 0), {-2896, 0, 2896}, 40), 0);
  EXPECT_EQ(out(), (Vec{0, 0, 0}));
  // Off the line the corner belongs to the edge ending there (edge 2), which slides.
  stand(0, 0);
  EXPECT_EQ(step(world(20, -8, 20), {-2896, 0, 2896}, 40), 0);
  expect_unit(out(), {-4096, 0, 0});
}

TEST_F(Walking, AMalformedMeshCannotHoldTheStep) {
  // Two copies of the pocket's triangle, each the other's neighbour across edge 0: the walk
  // would pass between them for ever. And a face wound the other way, every point beyond all
  // three of its edges.
  kit::ObjectMesh ring = kit::pocket_mesh();
  ring.faces = {{{0, 1, 2}, 0}, {{0, 1, 2}, 0}, {{0, 2, 1}, 0}};
  const u32 record = place_object(0, kOX, kOZ, ring);
  set_face(record, 0, {1, -1, -1});
  set_face(record, 1, {0, -1, -1});
  set_face(record, 2, {-1, -1, -1});
  struct Case {
    s32 face;
    Vec from;
  };
  for (const Case& c : {Case{0, world(20, -8, 40)}, Case{2, world(20, -8, 20)}}) {
    stand(0, c.face);
    ASSERT_TRUE(qel_testkit::ends_within([&] {
      step(c.from, {-4096, 0, 0}, c.face == 0 ? 30 : 5);
    }));
    EXPECT_EQ(step(c.from, {-4096, 0, 0}, c.face == 0 ? 30 : 5), 0);
    EXPECT_EQ(out(), (Vec{0, 0, 0}));
    EXPECT_EQ(walker(), (std::array<s32, 2>{0, c.face}));
    EXPECT_LT(word(kPollCount), 64u);
  }
  // A walker state naming a face or an object the area has not (a second object lies past the
  // count).
  place_object(1, kOX, kOZ, kit::pocket_mesh());
  set_half(kObjectCount, 1);
  for (const auto& [object, face] :
       {std::array<s32, 2>{0, 3}, std::array<s32, 2>{0, -7}, std::array<s32, 2>{1, 0}}) {
    stand(object, face);
    EXPECT_EQ(step(world(20, -8, 40), {-4096, 0, 0}, 5), 0);
    EXPECT_EQ(out(), (Vec{0, 0, 0}));
    EXPECT_EQ(walker(), (std::array<s32, 2>{object, face}));
  }
}

TEST_F(Walking, AFaceWithinTenUnitsIsSteppedOntoAndOneBeyondBlocks) {
  place_object(0, kOX, kOZ, kit::walkway_mesh());
  // The ramp's foot is 6 units up, rising 20 over 40: at x 6 it is 9 units up.
  EXPECT_EQ(step(world(-4, -4, 20), {4096, 0, 0}, 10), 1);
  EXPECT_EQ(walker(), (std::array<s32, 2>{0, 0}));
  EXPECT_NEAR(out()[1] / double(kUnit), -9.0, 1.0);
  EXPECT_EQ(out()[0], world(6, 0, 20)[0]);
  // From 30 units up the face is 21 away: blocked, sliding level along the ramp's face, the
  // walker's way.
  stand(-1, -1);
  EXPECT_EQ(step(world(-4, -30, 20), {2896, 0, 2896}, 10), 0);
  expect_unit(out(), {0, 0, 4096});
  EXPECT_EQ(walker(), (std::array<s32, 2>{kNoWalker, kNoWalker}));
  // Raised out of reach of the candidate's 112 units, no face is crossed: the terrain's step.
  set(kObjectArray + 12, w(-200));
  EXPECT_EQ(step(world(-4, -4, 20), {4096, 0, 0}, 10), 1);
  EXPECT_EQ(out(), (Vec{world(6, 0, 20)[0], -4 * kUnit, world(6, 0, 20)[2]}));
  EXPECT_EQ(walker(), (std::array<s32, 2>{kNoWalker, kNoWalker}));
}

TEST_F(Walking, AnObjectOfWallsAloneSlidesAlongTheFirstWallKept) {
  // A step onto the ramp first leaves its projection behind; then a candidate under one of the
  // wall strips only (object z -5, its plane crossed, but a wall): the slide runs along that
  // wall's own level line (object x), the walker's way, whatever the step before projected.
  place_object(0, kOX, kOZ, kit::walkway_mesh());
  EXPECT_EQ(step(world(-4, -4, 20), {4096, 0, 0}, 10), 1);
  stand(-1, -1);
  EXPECT_EQ(step(world(68, -4, -19), {2896, 0, -2896}, 20), 0);
  expect_unit(out(), {4096, 0, 0});
  EXPECT_EQ(walker(), (std::array<s32, 2>{kNoWalker, kNoWalker}));
}

TEST_F(Walking, FootprintsWrapAtSixteen) {
  call(kFootprintsAlloc);
  const u32 list = word(kFootprints);
  for (s32 n = 1; n <= 17; n++) {
    call(kFootprintsAdd, {w(n % 3), vector_at(0, {(70000 + n) * kUnit + 5, 0, -n * kUnit})});
    EXPECT_EQ(sword(kFootprintCount), n % 16) << n;
  }
  // The 17th overwrote the first; x kept to 16 bits.
  EXPECT_EQ(shalf(list), static_cast<s16>(70017));
  EXPECT_EQ(shalf(list + 2), 17 % 3);
  EXPECT_EQ(shalf(list + 4), -17);
  EXPECT_EQ(shalf(list + 8 * 15 + 4), -16);
}

TEST_F(Walking, TheClearHeadingIsTheFirstOfSixteenInOrder) {
  // Open ground only in the column of cells through the start and toward +z from it; the start
  // in the middle of its cell. A heading is clear when its 104-unit step ends in that column.
  const Vec start{1088 * kUnit, 0, 1088 * kUnit};
  ground([](s32 x, s32 z) { return x == 8 && z >= 8 ? open_layer() : closed_layer(); });
  s32 expected = -1;
  for (s32 h = 0; h < 4096 && expected < 0; h += 256) {
    const double a = 2 * std::numbers::pi * h / 4096;
    const double dx = 104 * std::sin(a), dz = -104 * std::cos(a);
    if (std::abs(dx) < 64 && dz > -64) expected = h;
  }
  ASSERT_GT(expected, 1024);
  EXPECT_EQ(scall(kClearHeading, {vector_at(5, start)}), expected);
  open_ground();
  EXPECT_EQ(scall(kClearHeading, {vector_at(5, start)}), 0);
  ground([](s32 x, s32 z) { return x == 8 && z == 8 ? open_layer() : closed_layer(); });
  EXPECT_EQ(scall(kClearHeading, {vector_at(5, start)}), -1);
}

// The host model of a step over the kit's mesh at (kOX, kOZ), from the rules: the candidate,
// the object's faces under it, stepping on within 10 units, and the mesh walk by edge codes and
// corners; the terrain is open and level.
class MeshModel {
 public:
  explicit MeshModel(const kit::ObjectMesh& mesh) : mesh_(mesh) {
    for (std::size_t f = 0; f < mesh.faces.size(); f++)
      neighbours_.push_back(kit::mesh_neighbours(mesh, f));
  }
  struct Step {
    s32 result;
    Vec out;
    s32 object, face;
  };

  Step step(const Vec& p, const Vec& d, s32 s) {
    const Vec c{p[0] + static_cast<s32>((static_cast<std::int64_t>(s) * d[0]) >> 12), -4 * kUnit,
                p[2] + static_cast<s32>((static_cast<std::int64_t>(s) * d[2]) >> 12)};
    const s32 x = (c[0] >> 12) - kOX, z = kOZ - (c[2] >> 12);
    if (object_ < 0) return reach(p, c, x, z, d);
    const s32 qx = (p[0] >> 12) - kOX, qz = kOZ - (p[2] >> 12);
    s32 f = face_;
    for (std::size_t visits = 0; visits <= mesh_.faces.size(); visits++) {
      const auto v = corners(f);
      s32 e = 0;
      for (s32 k = 0; k < 3; k++)
        if (clip(v[k], v[(k + 1) % 3], {x, z}) > 0) e |= 1 << k;
      if (e == 3 || e == 5 || e == 6) {
        const std::array<s32, 2> k = e == 3 ? v[1] : e == 5 ? v[0] : v[2];
        if (clip({qx, qz}, k, {x, z}) != 0) e = e == 3 ? 1 : e == 5 ? 4 : 2;
      }
      if (e == 0) return stand(c, x, z, f);
      if (e == 1 || e == 2 || e == 4) {
        const s32 k = e == 1 ? 0 : e == 2 ? 1 : 2;
        const s32 g = neighbours_[f][k];
        if (g < 0) return terrain(c);
        if (mesh_.faces[g].attribute == kit::kWallFace) return slide(d, v, k);
        f = g;
        continue;
      }
      if (e == 7) continue;
      const s32 ka = e == 6 ? 1 : 0, kb = e == 3 ? 1 : 2;
      const s32 a = neighbours_[f][ka], b = neighbours_[f][kb];
      if (a < 0 && b < 0) return terrain(c);
      if (a < 0 || b < 0) {
        const s32 g = a >= 0 ? a : b;
        if (mesh_.faces[g].attribute == kit::kWallFace) return slide(d, v, a >= 0 ? ka : kb);
        f = g;
        continue;
      }
      const bool aw = mesh_.faces[a].attribute != 0, bw = mesh_.faces[b].attribute != 0;
      if (aw && bw) return {0, {0, 0, 0}, object_, face_};
      f = aw ? b : a;
    }
    return {0, {0, 0, 0}, object_, face_};
  }
  // The caller's way: a blocked step once more along its slide; `slid` when it was.
  Step walk(Vec& p, const Vec& d, s32 s, bool& slid) {
    Step r = step(p, d, s);
    slid = r.result == 0 && (r.out[0] != 0 || r.out[2] != 0);
    if (slid) r = step(p, r.out, s);
    if (r.result == 1) p = r.out;
    return r;
  }

 private:
  using Point = std::array<s32, 2>;
  static std::int64_t clip(const Point& a, const Point& b, const Point& c) {
    return std::int64_t(b[0] - a[0]) * (c[1] - a[1]) - std::int64_t(c[0] - a[0]) * (b[1] - a[1]);
  }
  std::array<Point, 3> corners(s32 f) const {
    std::array<Point, 3> out{};
    for (s32 k = 0; k < 3; k++) {
      const auto& v = mesh_.vertices[mesh_.faces[f].vertices[k]];
      out[k] = {v.x / 2, v.z / 2};
    }
    return out;
  }
  // The face's plane height at (x, z), object units (y down).
  double plane_y(s32 f, s32 x, s32 z) const {
    double p[3][3];
    for (s32 k = 0; k < 3; k++) {
      const auto& v = mesh_.vertices[mesh_.faces[f].vertices[k]];
      p[k][0] = v.x / 2, p[k][1] = v.y / 2, p[k][2] = v.z / 2;
    }
    const double ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1], az = p[1][2] - p[0][2];
    const double bx = p[2][0] - p[0][0], by = p[2][1] - p[0][1], bz = p[2][2] - p[0][2];
    const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    return p[0][1] - (nx * (x - p[0][0]) + nz * (z - p[0][2])) / ny;
  }
  Step stand(const Vec& c, s32 x, s32 z, s32 f) {
    object_ = 0, face_ = f;
    return {1, {c[0], static_cast<s32>(std::lround(plane_y(f, x, z))) * kUnit, c[2]}, 0, f};
  }
  Step terrain(const Vec& c) {
    object_ = face_ = -1;
    return {1, c, -1, -1};
  }
  Step slide(const Vec& d, const std::array<Point, 3>& v, s32 k) const {
    const Point a = v[k], b = v[(k + 1) % 3];
    const double ex = b[0] - a[0], ez = b[1] - a[1], len = std::hypot(ex, ez);
    Vec e{static_cast<s32>(std::lround(4096 * ex / len)), 0,
          static_cast<s32>(std::lround(4096 * ez / len))};
    const std::int64_t dot = std::int64_t(e[2]) * d[2] + std::int64_t(e[0]) * d[0];
    if (dot < 0) e = {-e[0], 0, -e[2]};
    if (dot == 0) e = {0, 0, 0};
    return {0, e, object_, face_};
  }
  Step reach(const Vec& p, const Vec& c, s32 x, s32 z, const Vec&) {
    for (std::size_t f = 0; f < mesh_.faces.size(); f++) {
      const auto v = corners(static_cast<s32>(f));
      bool inside = true;
      for (s32 k = 0; k < 3; k++) inside = inside && clip(v[k], v[(k + 1) % 3], {x, z}) <= 0;
      if (!inside || mesh_.faces[f].attribute == kit::kWallFace) continue;
      const double y = plane_y(static_cast<s32>(f), x, z), cy = c[1] / double(kUnit);
      if (!(y < cy && y > cy - 112)) continue;
      if (std::abs(std::lround(y) - (p[1] >> 12)) > 10) continue;
      return stand(c, x, z, static_cast<s32>(f));
    }
    return terrain(c);
  }

  kit::ObjectMesh mesh_;
  std::vector<std::array<s16, 3>> neighbours_;
  s32 object_ = -1, face_ = -1;
};

TEST_F(Walking, AScriptedWalkOverTheWalkwayFollowsTheModel) {
  // Onto the ramp and up it, a slant into the wall along the walkway's side (sliding along it),
  // then straight on off the open end: steps of 12 units.
  const kit::ObjectMesh mesh = kit::walkway_mesh();
  place_object(0, kOX, kOZ, mesh);
  std::vector<Vec> directions;
  for (u32 k = 0; k < 8; k++) directions.push_back({4096, 0, 0});
  for (u32 k = 0; k < 6; k++) directions.push_back({2896, 0, 2896});
  for (u32 k = 0; k < 10; k++) directions.push_back({4096, 0, 0});
  const u32 n = static_cast<u32>(directions.size());
  const u32 positions = kWalk, dirs = kWalk + 0x800, results = kWalk + 0x1000;
  Vec p = world(-30, -4, 20);
  for (u32 i = 0; i < 3; i++) set(positions + 4 * i, w(p[i]));
  for (u32 k = 0; k < n; k++)
    for (u32 i = 0; i < 3; i++) set(dirs + 16 * k + 4 * i, w(directions[k][i]));
  EXPECT_EQ(call(kWalkSteps, {n, positions, dirs, w(12 * kUnit), w(kMode), results}), n);

  MeshModel model(mesh);
  bool climbed = false, slid = false, left = false;
  for (u32 k = 0; k < n; k++) {
    bool sliding = false;
    const MeshModel::Step m = model.walk(p, directions[k], 12 * kUnit, sliding);
    const u32 r = results + 16 * k;
    const Vec got = vec(positions + 16 * (k + 1));
    EXPECT_EQ(sword(r), sliding ? 0 : m.result) << "step " << k;
    EXPECT_EQ(sword(r + 4), m.result) << "step " << k;
    EXPECT_EQ(sword(r + 8), m.object) << "step " << k;
    EXPECT_EQ(sword(r + 12), m.face) << "step " << k;
    // A slide's direction is the library's normalised edge: the step along it agrees to a few
    // parts of a unit; every other step exactly.
    const s32 reach = sliding ? 64 : 0;
    EXPECT_NEAR(got[0], p[0], reach) << "step " << k;
    EXPECT_NEAR(got[2], p[2], reach) << "step " << k;
    EXPECT_NEAR(got[1] / double(kUnit), p[1] / double(kUnit), 1.0) << "step " << k;
    p = got;  // the model carries on from the module's place
    climbed = climbed || (m.object == 0 && got[1] < -20 * kUnit);
    slid = slid || (sliding && m.result == 1);
    left = left || (k > 8 && m.object == -1);
  }
  EXPECT_TRUE(climbed);
  EXPECT_TRUE(slid);
  EXPECT_TRUE(left);
}

}  // namespace
}  // namespace worldmap_paths_test

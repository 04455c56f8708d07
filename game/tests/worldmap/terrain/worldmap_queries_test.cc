// The terrain queries' and the move probe's cases: the cell of a point on a cell's low edge, the
// layer on either side of a dividing line, level ground, the wave on a dry cell, the plane height
// with a zero divisor, moves inside one cell, blocked at a boundary, exactly through a corner and
// closed before it, the slide along a shape; and the two tests against a mesh face.
#include "worldmap_queries_fixture.h"

namespace worldmap_queries_test {
namespace {

constexpr s32 kWalk = 1;  // movement mode: walking
constexpr s32 kOpen = 0;  // a layer walking may enter
constexpr s32 kShut = 7;  // one it may not
constexpr u32 kFirst = L::kProbeFirstPoint;
constexpr u32 kSecond = L::kProbeSecondPoint;

class WorldmapQueries : public WorldmapQueriesTest {
 protected:
  // An area of 2 x 2 blocks, every cell's layer `kOpen` on both sides of its line.
  kit::Terrain area() {
    auto t = kit::Terrain::make(2, 2);
    EXPECT_TRUE(t) << t.error();
    return std::move(*t);
  }
  static void set_layer(kit::Terrain& t, s32 cx, s32 cz, s32 layer, u8 shape = 0) {
    t.attribute(cx, cz) = {shape, static_cast<u8>(layer), static_cast<u8>(layer)};
  }
};

TEST_F(WorldmapQueries, APointBelongsToTheCellWhoseLowEdgeItLiesOn) {
  kit::Terrain t = area();
  for (s32 z = 0; z < 32; ++z) {
    for (s32 x = 0; x < 32; ++x) {
      t.set_height(x, z, static_cast<std::int8_t>(x * 3 - z));
      t.cell(x, z) = {.tile_u = static_cast<u8>(x & 15),
                      .tile_v = static_cast<u8>(z & 15),
                      .encounter_set = static_cast<u8>((x / 16) + 2 * (z / 16))};
      t.attribute(x, z) = {static_cast<u8>((x + z) & 15), static_cast<u8>(x & 7),
                           static_cast<u8>(z & 7)};
    }
  }
  place(t);
  struct Case {
    s32 x, z;    // 20.12
    s32 cx, cz;  // the cell
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {kCell, 0, 1, 0},      // on the low x edge of cell 1
      {kCell - 1, 0, 0, 0},  // 1/4096 before it
      {0, 3 * kCell, 0, 3},
      {5 * kCell, 3 * kCell - 1, 5, 2},
      {8 * kCell, 8 * kCell, 8, 8},  // the high quarter's low corner
      {8 * kCell - 1, 8 * kCell - 1, 7, 7},
      {16 * kCell, 16 * kCell + 1, 16, 16},  // a block's low corner
      {16 * kCell - 1, 24 * kCell, 15, 24},
      {32 * kCell - 1, 32 * kCell - 1, 31, 31},  // the area's last cell
  };
  for (const Case& c : cases) {
    const u32 cell = call(kGetCell, u(c.x), u(c.z));
    EXPECT_EQ(word(cell), kit::cell_word(t.height(c.cx, c.cz), t.cell(c.cx, c.cz)))
        << c.x << ", " << c.z;
    const u32 block = static_cast<u32>(c.cx / 16 + 2 * (c.cz / 16));
    EXPECT_GE(cell, kBlocks + kit::kBlockBytes * block);
    EXPECT_LT(cell, kBlocks + kit::kBlockBytes * block + kit::kAttributesOffset);
    EXPECT_EQ(static_cast<u16>(scall(kGetAttribute, at_record(0, c.x, 0, c.z))),
              kit::attribute_word(t.attribute(c.cx, c.cz)))
        << c.x << ", " << c.z;
  }
}

TEST_F(WorldmapQueries, TheLayerIsTheFrontOnlyBeyondTheDividingLine) {
  kit::Terrain t = area();
  t.attribute(0, 0) = {0, 2, 5};  // shape 0: normal +x, through fine x 8192
  t.attribute(1, 0) = {4, 6, 1};  // shape 4: normal +z, through fine z 45056
  place(t);
  struct Case {
    s32 x, z;  // fine units within the cell
    s32 cx;
    s32 layer;
  };
  const Case cases[] = {
      {8191, 100, 0, 5},  {8192, 100, 0, 5},  {8193, 100, 0, 2},    {65535, 0, 0, 2},
      {100, 45056, 1, 1}, {100, 45057, 1, 6}, {60000, 45055, 1, 1},
  };
  ASSERT_EQ(tables().split_points[0].x, 8192);
  ASSERT_EQ(tables().split_points[4].z, 45056);
  for (const Case& c : cases) {
    EXPECT_EQ(layer(c.cx * kCell + 8 * c.x, 8 * c.z), c.layer) << c.x << ", " << c.z;
  }
}

TEST_F(WorldmapQueries, LevelGroundGivesItsHeightAndAnUpwardNormalAnywhereInTheCell) {
  for (const s32 h : {-128, -7, 0, 5, 127}) {
    for (const u8 split : {0, 1}) {
      kit::Terrain t = area();
      for (s32 z = 0; z < 32; ++z) {
        for (s32 x = 0; x < 32; ++x) {
          t.set_height(x, z, static_cast<std::int8_t>(h));
          t.cell(x, z).split = split;
        }
      }
      place(t);
      const s32 points[][2] = {{0, 0},
                               {kCell - 1, kCell - 1},
                               {kCell / 2, kCell / 3},
                               {3 * kCell + 7, 9 * kCell - 1},
                               {kCell - 1, 0},
                               {0, kCell - 1}};
      for (const auto& p : points) {
        EXPECT_EQ(height(p[0], p[1]), 8 * h * kUnit) << h << " split " << int(split);
        EXPECT_EQ(normal(p[0], p[1]), (Vec{0, -kOne, 0})) << h << " split " << int(split);
      }
    }
  }
}

// A point exactly on the cell's diagonal belongs to the triangle on its far side: the one
// holding V01 when split, V11 when clear. One corner raised tilts only that triangle, so its
// normal deep inside tells the two apart.
TEST_F(WorldmapQueries, APointOnTheDiagonalTakesTheFarTriangle) {
  struct Case {
    u8 split;
    s32 raised_x, raised_z;  // the corner raised: V01 split, V11 clear
    s32 on[2];               // fine units on the diagonal
    s32 far[2], near[2];     // inside either triangle
  };
  const Case cases[] = {
      {1, 1, 0, {100, 100}, {60000, 100}, {100, 60000}},
      {1, 1, 0, {65535, 65535}, {60000, 100}, {100, 60000}},
      {0, 1, 1, {65535, 1}, {60000, 60000}, {100, 100}},  // one fine unit from the row edge
      {0, 1, 1, {1, 65535}, {60000, 60000}, {100, 100}},
      {0, 1, 1, {32768, 32768}, {60000, 60000}, {100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("split " + std::to_string(c.split) + " at " + std::to_string(c.on[0]) + ", " +
                 std::to_string(c.on[1]));
    kit::Terrain t = area();
    t.cell(0, 0).split = c.split;
    t.set_height(c.raised_x, c.raised_z, 20);
    place(t);
    const auto at = [&](const s32(&p)[2]) { return normal(8 * p[0], 8 * p[1]); };
    ASSERT_NE(at(c.far), at(c.near));
    EXPECT_EQ(at(c.on), at(c.far));
  }
}

TEST_F(WorldmapQueries, TheWaveRidesOnADryCellToo) {
  kit::Terrain t = area();
  for (s32 z = 0; z < 32; ++z) {
    for (s32 x = 0; x < 32; ++x) {
      t.set_height(x, z, 3);
      t.cell(x, z).split = 1;  // the plane through the low corner, so the corner's height shows
    }
  }
  place(t);
  set(L::kWavePhaseX, 0);
  set(L::kWavePhaseZ, 1024);
  struct Case {
    s32 column, row;  // within the quarter
    s32 wave;         // (sin(512 column) sin(1024 + 512 row)) >> 19 with the kit's sines
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 22}, {5, 0, -23}, {1, 2, 0}, {1, 4, -23}};
  for (const Case& c : cases) {
    const s32 x = c.column * kCell, z = c.row * kCell;
    EXPECT_EQ(scall(kGetWaveHeight, u(x), u(z)), (24 + c.wave) * kUnit)
        << c.column << ", " << c.row;
    EXPECT_EQ(height(x, z), 24 * kUnit);
  }
}

TEST_F(WorldmapQueries, ThePlaneHeightDividesAsTheConsoleDoes) {
  struct Case {
    Vec normal, plane, point;
    s32 y;
  };
  const Case cases[] = {
      {{0, -kOne, 0}, {0, 100, 0}, {5, 0, 7}, 100}, {{2048, -kOne, 0}, {0, 0, 0}, {10, 0, 0}, 5},
      {{1, -3, 0}, {0, 0, 0}, {-5, 0, 0}, -1},   // 5 / -3 truncates toward zero
      {{0, 2, 3}, {0, 10, 4}, {0, 0, 1}, 14},    // the z term
      {{kOne, 0, 0}, {0, 7, 0}, {-1, 0, 0}, 6},  // zero divisor, dividend positive: -1
      {{kOne, 0, 0}, {0, 7, 0}, {0, 0, 0}, 6},   // and 0: -1
      {{kOne, 0, 0}, {0, 7, 0}, {1, 0, 0}, 8},   // negative: 1
  };
  for (const Case& c : cases) {
    set_vec(record(0), c.point);
    set(record(0) + 4, 0xDEAD);
    set_vec(record(1), c.plane);
    set_vec(record(2), c.normal);
    call(kSetHeightOnPlane, record(0), record(1), record(2));
    EXPECT_EQ(vec(record(0)), (Vec{c.point[0], c.y, c.point[2]}));
  }
}

TEST_F(WorldmapQueries, AMoveInsideOneCellOnlyTestsItsTarget) {
  kit::Terrain t = area();
  set_layer(t, 2, 2, kOpen);
  set_layer(t, 2, 3, kShut, 0);
  place(t);
  fill(kFirst, 32, 0xA5);
  const Vec from{2 * kCell + 10 * kUnit, 0, 2 * kCell + 20 * kUnit};
  EXPECT_EQ(probe(from, {kOne, 0, 0}, 30 * kUnit, kWalk), 1);
  EXPECT_EQ(vec(L::kProbeTarget)[0], from[0] + 30 * kUnit);
  EXPECT_EQ(vec(L::kProbeTarget)[2], from[2]);
  // No boundary step: the probe points are as they were.
  EXPECT_EQ(bytes(kFirst, 32), Bytes(32, 0xA5));
  // A closed cell: the slide runs along its shape (shape 0's line runs along z), turned to the
  // side the move heads; the blocking point stays as it was.
  fill(L::kProbeBlockingPoint, 16, 0x3C);
  set_vector(record(62), 9, 9, 9);
  const Vec inside{2 * kCell + 10 * kUnit, 0, 3 * kCell + 60 * kUnit};
  EXPECT_EQ(probe(inside, {0, 0, -kOne}, 30 * kUnit, kWalk), 0);
  EXPECT_EQ(slide(), (Vec{-tables().slope_normals[0].x, 9, -tables().slope_normals[0].z}));
  EXPECT_EQ(bytes(kFirst, 32), Bytes(32, 0xA5));
  EXPECT_EQ(bytes(L::kProbeBlockingPoint, 16), Bytes(16, 0x3C));
}

TEST_F(WorldmapQueries, AMoveBlockedAtAnAxisBoundarySlidesAlongIt) {
  struct Case {
    const char* what;
    s32 shut_x, shut_z;  // the closed neighbour of cell (2, 2)
    Vec from, direction;
    Vec slide;
  };
  const s32 mid = 2 * kCell + 64 * kUnit;
  const Case cases[] = {
      {"+x, no z: slides toward +z",
       3,
       2,
       {3 * kCell - 2 * kUnit, 0, mid},
       {kOne, 0, 0},
       {0, 0, kOne}},
      {"+x, heading -z", 3, 2, {3 * kCell - 2 * kUnit, 0, mid}, {4000, 0, -800}, {0, 0, -kOne}},
      {"-x, no z", 1, 2, {2 * kCell + 2 * kUnit, 0, mid}, {-kOne, 0, 0}, {0, 0, kOne}},
      {"+z, no x: slides toward +x",
       2,
       3,
       {mid, 0, 3 * kCell - 2 * kUnit},
       {0, 0, kOne},
       {kOne, 0, 0}},
      {"-z, heading -x", 2, 1, {mid, 0, 2 * kCell + 2 * kUnit}, {-500, 0, -4000}, {-kOne, 0, 0}},
  };
  for (const Case& c : cases) {
    kit::Terrain t = area();
    set_layer(t, c.shut_x, c.shut_z, kShut);
    place(t);
    set_vector(record(62), 9, 9, 9);
    EXPECT_EQ(probe(c.from, c.direction, 8 * kUnit, kWalk), 0) << c.what;
    EXPECT_EQ(slide(), c.slide) << c.what;
  }
}

TEST_F(WorldmapQueries, ADiagonalMoveStepsFirstAcrossTheBoundaryItReachesFirst) {
  // Both neighbours across the boundaries are closed: the first step made blocks, and says
  // which it was by the slide.
  struct Case {
    const char* what;
    Vec from, direction;
    s32 shut_x, shut_z;  // the neighbours across x and across z
    Vec slide;
  };
  const s32 lo = 2 * kCell, hi = 3 * kCell;
  const Case cases[] = {
      {"-x-z, x first",
       {lo + 2 * kUnit, 0, lo + 10 * kUnit},
       {-2896, 0, -2896},
       1,
       1,
       {0, 0, -kOne}},
      {"-x-z, z first",
       {lo + 10 * kUnit, 0, lo + 2 * kUnit},
       {-2896, 0, -2896},
       1,
       1,
       {-kOne, 0, 0}},
      {"+x-z, x first",
       {hi - 2 * kUnit, 0, lo + 10 * kUnit},
       {2896, 0, -2896},
       3,
       1,
       {0, 0, -kOne}},
      {"+x-z, z first", {hi - 10 * kUnit, 0, lo + 2 * kUnit}, {2896, 0, -2896}, 3, 1, {kOne, 0, 0}},
      {"-x+z, x first", {lo + 2 * kUnit, 0, hi - 10 * kUnit}, {-2896, 0, 2896}, 1, 3, {0, 0, kOne}},
      {"+x+z, z first", {hi - 10 * kUnit, 0, hi - 2 * kUnit}, {2896, 0, 2896}, 3, 3, {kOne, 0, 0}},
  };
  for (const Case& c : cases) {
    kit::Terrain t = area();
    set_layer(t, c.shut_x, 2, kShut);
    set_layer(t, 2, c.shut_z, kShut);
    place(t);
    set_vector(record(62), 9, 9, 9);
    EXPECT_EQ(probe(c.from, c.direction, 20 * kUnit, kWalk), 0) << c.what;
    EXPECT_EQ(slide(), c.slide) << c.what;
  }
}

TEST_F(WorldmapQueries, ADiagonalExactlyThroughACornerTakesOnlyTheXStep) {
  place(area());
  fill(kFirst, 32, 0xA5);
  // From 8 units before the corner in x and 4 in z, along a slope of exactly 1/2, 12 units on:
  // the path passes through the corner (to 2 units past it in x and 1 in z).
  const s32 kx = 3 * kCell, kz = 3 * kCell;
  EXPECT_EQ(probe({kx - 8 * kUnit, 0, kz - 4 * kUnit}, {3664, 0, 1832}, 12 * kUnit, kWalk), 1);
  // The x step's points (the z step would have left its first point at kx - 2).
  const Vec first = vec(kFirst), second = vec(kSecond);
  EXPECT_EQ(first[0], kx - 1);
  EXPECT_EQ(first[2], kz - 1);
  EXPECT_EQ(second[0], kx);
  EXPECT_EQ(second[2], kz);
  EXPECT_EQ(word(kFirst + 4), 0xA5A5A5A5u);
  EXPECT_EQ(word(kSecond + 4), 0xA5A5A5A5u);
}

TEST_F(WorldmapQueries, AClosedFirstPointIsLeftAsTheBlockingPointWithItsYAsItWas) {
  struct Case {
    u32 entry;
    s32 shut_x, shut_z;
    Vec target;  // the target the probe would have left
    Vec first;   // x and z of the first point
  };
  const s32 px = 2 * kCell + 100 * kUnit, pz = 2 * kCell + 50 * kUnit;
  const Case cases[] = {
      // Toward +x: the first point lies 1/4096 before the target's cell, in the position's cell.
      {kStepPlusX, 2, 2, {3 * kCell + 3 * kUnit, 0, pz}, {3 * kCell - 1, 0, pz}},
      // Toward -x: on the position's low edge, still in its cell.
      {kStepNegX, 2, 2, {2 * kCell - 3 * kUnit, 0, pz}, {2 * kCell, 0, pz}},
      {kStepPlusZ, 2, 2, {px, 0, 3 * kCell + 3 * kUnit}, {px, 0, 3 * kCell - 1}},
      {kStepNegZ, 2, 2, {px, 0, 2 * kCell - 3 * kUnit}, {px, 0, 2 * kCell}},
  };
  for (const Case& c : cases) {
    kit::Terrain t = area();
    set_layer(t, c.shut_x, c.shut_z, kShut);
    place(t);
    set_vec(L::kProbeTarget, c.target);
    set(kProbeFirstY, 0x12345678);
    set(kFirst + 12, 0x9ABCDEF0);
    fill(L::kProbeBlockingPoint, 16, 0);
    set_vector(record(0), px, 77, pz);
    set_vector(record(1),
               c.target[0] > px   ? kOne
               : c.target[0] < px ? -kOne
                                  : 0,
               0,
               c.target[2] > pz   ? kOne
               : c.target[2] < pz ? -kOne
                                  : 0);
    EXPECT_EQ(call(c.entry, record(0), record(1), kWalk), 1u) << c.entry;
    EXPECT_EQ(vec(L::kProbeBlockingPoint), (Vec{c.first[0], 0x12345678, c.first[2]})) << c.entry;
    EXPECT_EQ(word(L::kProbeBlockingPoint + 12), 0x9ABCDEF0u) << c.entry;
  }
}

TEST_F(WorldmapQueries, ABoundaryStepAnswersWhichSideIsClosed) {
  const s32 px = 2 * kCell + 100 * kUnit, pz = 2 * kCell + 50 * kUnit;
  struct Case {
    u32 entry;
    s32 shut_x, shut_z;  // -1: nothing closed
    u32 result;
  };
  const Case cases[] = {
      {kStepPlusX, -1, 0, 0}, {kStepPlusX, 3, 2, 3}, {kStepNegX, 1, 2, 3},
      {kStepPlusZ, 2, 3, 2},  {kStepNegZ, 2, 1, 2},  {kStepNegZ, -1, 0, 0},
  };
  for (const Case& c : cases) {
    kit::Terrain t = area();
    if (c.shut_x >= 0) set_layer(t, c.shut_x, c.shut_z, kShut);
    place(t);
    const bool x = c.entry == kStepPlusX || c.entry == kStepNegX;
    const bool up = c.entry == kStepPlusX || c.entry == kStepPlusZ;
    const s32 reach = (up ? 1 : -1) * 120 * kUnit;
    set_vec(L::kProbeTarget, {x ? px + reach : px, 0, x ? pz : pz + reach});
    set_vector(record(0), px, 0, pz);
    set_vector(record(1), x ? (up ? kOne : -kOne) : 0, 0, x ? 0 : (up ? kOne : -kOne));
    EXPECT_EQ(call(c.entry, record(0), record(1), kWalk), c.result) << c.entry << " " << c.shut_x;
  }
}

TEST_F(WorldmapQueries, TheSlopeSlideTurnsToTheMoveOrStopsAcrossIt) {
  kit::Terrain t = area();
  set_layer(t, 2, 2, kShut, 0);  // shape 0: slide along z
  place(t);
  const Vec v{tables().slope_normals[0].x, 0, tables().slope_normals[0].z};
  ASSERT_EQ(v, (Vec{0, 0, kOne}));
  struct Case {
    Vec direction;
    Vec slide;
  };
  const Case cases[] = {
      {{0, 0, kOne}, {0, 9, kOne}},
      {{300, 0, -kOne}, {0, 9, -kOne}},
      {{kOne, 0, 0}, {0, 0, 0}},  // across the line: no slide, y too
  };
  for (const Case& c : cases) {
    set_vector(record(62), 9, 9, 9);
    EXPECT_EQ(
        probe({2 * kCell + 60 * kUnit, 0, 2 * kCell + 60 * kUnit}, c.direction, 2 * kUnit, kWalk),
        0);
    EXPECT_EQ(slide(), c.slide);
  }
}

// The mesh tests on one object: placed at (100, -50, 200) with a mesh of half-unit vertices, its
// faces' first vertex 40 half units above the object's origin.
class WorldmapMesh : public WorldmapQueriesTest {
 protected:
  static constexpr u32 kObjectArray = kRecords + 0x1000;
  static constexpr u32 kMesh = kRecords + 0x2000;
  static constexpr u32 kVertices = kRecords + 0x2100;

  void place_object(const std::array<s16, 9>& matrix) {
    const u32 o = kObjectArray + L::kSceneObjectBytes;  // object 1; object 0 stays empty
    set(L::kObjects, kObjectArray);
    set(o + 8, 100);
    set(o + 12, u(-50));
    set(o + 16, 200);
    for (u32 k = 0; k < 9; ++k) set_half(o + 32 + 2 * k, static_cast<u16>(matrix[k]));
    set(o + 68, kMesh);
    set(kMesh, 2);
    set(kMesh + 4, kVertices);
    // Face 0 level, face 1 rising toward +z; indices of three SVECTORs each.
    const s16 faces[2][3] = {{0, 1, 2}, {0, 1, 3}};
    for (u32 f = 0; f < 2; ++f) {
      for (u32 i = 0; i < 3; ++i)
        set_half(kMesh + 8 + 14 * f + 2 * i, static_cast<u16>(faces[f][i]));
    }
    const s16 vertices[4][3] = {{0, 40, 0}, {200, 40, 0}, {0, 40, 200}, {0, 240, 200}};
    for (u32 v = 0; v < 4; ++v) {
      for (u32 i = 0; i < 3; ++i)
        set_half(kVertices + 8 * v + 2 * i, static_cast<u16>(vertices[v][i]));
    }
  }
  void probe_at(s32 x, s32 y, s32 z) {
    set_vector(L::kMeshProbePoint, x * kUnit, y * kUnit, z * kUnit);
  }
};

constexpr std::array<s16, 9> kIdentity = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
constexpr std::array<s16, 9> kQuarterTurn = {0, 0, 4096, 0, 4096, 0, -4096, 0, 0};

TEST_F(WorldmapMesh, TheSegmentUpFromTheProbeCrossesALevelFaceWithin112Units) {
  place_object(kIdentity);
  // The face lies at y -50 + 40 / 2; the segment reaches from the probe to 112 units above it.
  const struct {
    s32 y;
    u32 crossed;
  } cases[] = {{-31, 0}, {-30, 1}, {0, 1}, {81, 1}, {82, 0}, {500, 0}};
  const Bytes before = bytes(kObjectArray + L::kSceneObjectBytes, L::kSceneObjectBytes);
  for (const auto& c : cases) {
    probe_at(130, c.y, 170);
    EXPECT_EQ(call(kMeshCrossed, 1, 0), c.crossed) << c.y;
  }
  // The object's own matrix is not scaled.
  EXPECT_EQ(bytes(kObjectArray + L::kSceneObjectBytes, L::kSceneObjectBytes), before);
}

TEST_F(WorldmapMesh, TheProjectionLeavesTheFacePlanesHeightUnderTheProbe) {
  struct Case {
    const char* what;
    std::array<s16, 9> matrix;
    s32 face, x, z;
    s32 y;
  };
  const Case cases[] = {
      {"level", kIdentity, 0, 130, 170, -30},
      {"rising with the mesh's z (the world's -z)", kIdentity, 1, 130, 160, 10},
      {"turned: rising with the world's x", kQuarterTurn, 1, 130, 9999, 0},
  };
  for (const Case& c : cases) {
    place_object(c.matrix);
    probe_at(c.x, 12345, c.z);
    set(L::kMeshPlaneY, 0xDEAD);
    call(kMeshProject, 1, static_cast<u32>(c.face));
    EXPECT_EQ(sword(L::kMeshPlaneY), c.y) << c.what;
  }
}

}  // namespace
}  // namespace worldmap_queries_test

// The world map's placed objects: the build from a placement list over the model kit's groups
// (fields, packets in both halves, meshes relocated once per model, object 4 hidden from five
// objects on), the drawing's placement through parent chains and the wrap-around, its depth
// limit, the camera's presentation records, the link and the free; the terrain height under
// the camera against a host model of the cell's triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <span>
#include <vector>

#include "mode/global_addresses.h"
#include "worldmap/global_addresses.h"
#include "worldmap_objects_fixture.h"

namespace worldmap_objects_test {
namespace {

TEST_F(WorldmapObjects, BuildFillsEachObjectFromItsPlacement) {
  // Objects 0 and 2 share model 0: its mesh's vertex offset becomes an address only once.
  install({{0, 3, 10, -20, 30, 0, 1024, 0}, {1, 5, -7, 8, -9, 0, 0, 0}, {0, 1, 1, 2, 3, 0, 0, 0}},
          2);
  set(kWalkerObject, 7);
  set(kWalkerFace, 7);
  set(kOtDepthShift, 0);
  call(kBuild);
  EXPECT_EQ(shalf(kObjectCount), 3);
  EXPECT_EQ(shalf(kModelCount), 2);
  EXPECT_EQ(sword(kWalkerObject), -1);
  EXPECT_EQ(sword(kWalkerFace), -1);
  EXPECT_EQ(sword(kOtDepthShift), 2);
  EXPECT_EQ(word(kMeshes), meshes + 4);
  const u32 mesh0 = meshes + mesh_table.records[0], mesh1 = meshes + mesh_table.records[1];
  EXPECT_EQ(word(meshes + 4), mesh0);
  EXPECT_EQ(word(meshes + 8), mesh1);
  // An empty mesh's vertices follow its 8-byte header.
  EXPECT_EQ(word(mesh0 + 4), mesh0 + 8);
  EXPECT_EQ(word(mesh1 + 4), mesh1 + 8);

  const u32 o = object(0);
  EXPECT_EQ(shalf(o + kHidden), 0);
  EXPECT_EQ(shalf(o + 2), 0);
  EXPECT_EQ(shalf(o + 4), 3);
  EXPECT_EQ(sword(o + kX), 10);
  EXPECT_EQ(sword(o + kY), -20);
  EXPECT_EQ(sword(o + kZ), -30);  // the placement's z negated
  EXPECT_EQ(shalf(o + kRotation + 2), 1024);
  // A quarter turn about y: (c 0 s / 0 1 0 / -s 0 c).
  const s16 quarter[9] = {0, 0, 4096, 0, 4096, 0, -4096, 0, 0};
  for (u32 k = 0; k < 9; k++) EXPECT_EQ(shalf(o + kMatrix + 2 * k), quarter[k]) << k;
  EXPECT_EQ(word(o + kParent), 0u);
  for (u32 i = 0; i < 3; i++) {
    const u32 m = i == 1 ? 1 : 0;
    const u32 e = object(i);
    EXPECT_EQ(word(e + kModel), group + 16 + 56 * m) << i;
    EXPECT_EQ(word(e + kMesh), m == 0 ? mesh0 : mesh1) << i;
    const u32 first = word(e + kPackets), second = word(e + kPackets + 4);
    ASSERT_EQ(second, first + packet_bytes[m]) << i;
    EXPECT_EQ(0, std::memcmp(memory + first, memory + second, packet_bytes[m])) << i;
    EXPECT_NE(word(first), 0u) << i;  // the packets were built, not left zero
  }
}

TEST_F(WorldmapObjects, ObjectFourIsHiddenOnlyFromFiveObjectsOn) {
  for (const u32 n : {4u, 5u, 6u}) {
    std::vector<Placement> list(n, Placement{0, 0, 0, 0, 0, 0, 0, 0});
    install(list, 1);
    call(kBuild);
    for (u32 i = 0; i < n; i++)
      EXPECT_EQ(shalf(object(i) + kHidden), n >= 5 && i == 4) << n << " " << i;
    call(kFree);
  }
}

TEST_F(WorldmapObjects, FreeGivesEveryBlockBack) {
  const u32 probe = call(kHeapAlloc, {0x20000});
  call(kHeapFree, {probe});
  install({{0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}}, 2);
  const u32 after_data = call(kHeapAlloc, {0x20000});
  call(kHeapFree, {after_data});
  call(kBuild);
  EXPECT_NE(call(kHeapAlloc, {0x20000}), after_data);  // the build took heap below it
  call(kHeapInit);
  install({{0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}}, 2);
  call(kBuild);
  call(kFree);
  EXPECT_EQ(call(kHeapAlloc, {0x20000}), after_data);
  EXPECT_NE(probe, 0u);
}

TEST_F(WorldmapObjects, ANegativePlacementCountPlacesNothing) {
  install({{0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}}, 1);
  set_half(placements, 0xFFFD);
  const u32 next = call(kHeapAlloc, {0x20000});
  call(kHeapFree, {next});
  call(kBuild);
  EXPECT_EQ(shalf(kObjectCount), 0);
  set(kSubmitted, 77);
  call(kDraw);
  EXPECT_EQ(word(kSubmitted), 0u);
  call(kFree);
  EXPECT_EQ(call(kHeapAlloc, {0x20000}), next);  // nothing kept
}

TEST_F(WorldmapObjects, APlacementOutsideItsTablesGetsNoModel) {
  // Object 1's model or draw mode lies outside the group of two models or the ten draw modes;
  // objects 0 and 2 draw one and two triangles.
  const s16 cases[][2] = {{-1, 1}, {2, 1}, {300, 1}, {0, -1}, {1, 10}, {0, 0x7FFF}};
  for (const auto& [model, mode] : cases) {
    call(kHeapInit);
    install({{0, 0, 0, 0, 0, 0, 0, 0}, {model, mode, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}},
            2, {overlapping_faces(1), overlapping_faces(1)});
    const u32 next = call(kHeapAlloc, {0x20000});
    call(kHeapFree, {next});
    call(kBuild);
    const u32 o = object(1);
    EXPECT_EQ(shalf(o + kHidden), 1) << model << " " << mode;
    EXPECT_EQ(word(o + kModel), 0u) << model << " " << mode;
    EXPECT_EQ(word(o + kMesh), 0u);
    EXPECT_EQ(word(o + kPackets), 0u);
    EXPECT_EQ(word(o + kPackets + 4), 0u);
    set_half(o + kHidden, 0);  // an actor shows it: still nothing to draw
    call(kDraw);
    EXPECT_EQ(word(kSubmitted), 1u + 2u) << model << " " << mode;
    set(kProbePoint, w(10 << 12));
    set(kProbePoint + 8, w(-10 << 12));
    set_half(kOut, 0x7777);
    EXPECT_EQ(call(kProbeSolid, {kOut}), 0u);  // only object 1 is marked for probes
    call(kFree);
    EXPECT_EQ(call(kHeapAlloc, {0x20000}), next) << model << " " << mode;
  }
}

TEST_F(WorldmapObjects, LinkSetsTheChildsParent) {
  install({{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}}, 1);
  call(kBuild);
  call(kLink, {2, 0});
  EXPECT_EQ(word(object(0) + kParent), object(2));
  EXPECT_EQ(word(object(1) + kParent), 0u);
}

// A link naming an object the array does not hold, as parent or child, changes nothing: no
// child's parent, and none of the heap round the array, where such a child's record would lie.
TEST_F(WorldmapObjects, ALinkOutsideTheArrayChangesNothing) {
  install({{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}}, 1);
  call(kBuild);
  const std::pair<s32, s32> cases[] = {{0, 3}, {0, -1}, {1, 0x7FFF}, {3, 1}, {-1, 2}, {-200, 0}};
  const u32 from = object(0) - 2 * kObjectBytes, to = object(0) + 6 * kObjectBytes;
  const auto heap = [&] {
    std::vector<u32> out;
    for (u32 a = from; a < to; a += 4) out.push_back(word(a));
    return out;
  };
  for (const auto& [parent, child] : cases) {
    const std::vector<u32> before = heap();
    call(kLink, {w(parent), w(child)});
    EXPECT_EQ(heap(), before) << parent << " to " << child;
  }
}

// A quarter turn about y applied to a vector, as the rules give it.
std::array<s32, 3> quarter_turn(std::array<s32, 3> v) { return {v[2], v[1], -v[0]}; }

TEST_F(WorldmapObjects, AChildFollowsAChainOfTwoMovedParents) {
  // Object 0 is the grandparent (a quarter turn), 1 its child (no turn), 2 the grandchild.
  install({{0, 0, 100, 0, -50, 0, 1024, 0}, {0, 0, 20, 5, 0, 0, 0, 0}, {0, 0, 3, 0, -4, 0, 0, 0}},
          1);
  call(kBuild);
  call(kLink, {0, 1});
  call(kLink, {1, 2});
  set_camera_target(0, 0, 0);
  // Move the grandparent after the links; its stale translation words must not be used.
  set(object(0) + kX, w(200));
  set(object(0) + kMatrix + 20, w(-999));
  set(object(1) + kMatrix + 28, w(-999));
  hide_all_but(2, 3);
  call(kDraw);
  // t = child's placement (x, y, -z); each parent: t = R t + (p.x, p.y, -p.z).
  std::array<s32, 3> t = {3, 0, -4};
  t = {t[0] + 20, t[1] + 5, t[2] - 0};
  t = quarter_turn(t);
  t = {t[0] + 200, t[1], t[2] - 50};
  const std::array<s32, 3> expect = {t[0], t[1], t[2] + 1000};
  EXPECT_EQ(loaded_translation(), expect);
  EXPECT_EQ(sword(object(0) + kMatrix + 20), 200);
  EXPECT_EQ(sword(object(0) + kMatrix + 28), -50);
  EXPECT_EQ(sword(object(1) + kMatrix + 28), 0);
}

TEST_F(WorldmapObjects, AnObjectAcrossTheSeamIsPlacedAtTheShortOffset) {
  // A 16 x 16 block area spans 32,768 units each way.
  struct Case {
    s32 cx, cz, ox, oz;
    std::array<s32, 3> view;
  } cases[] = {
      {100, 100, 32700, 100, {-168, 0, 1000}},
      {32700, 100, 100, 100, {168, 0, 1000}},
      {100, 32700, 100, 50, {0, 0, 1000 + 32700 - 50 - 32768}},
      {100, 100, 300, 40, {200, 0, 1000 + 60}},
  };
  for (const Case& c : cases) {
    install({{0, 0, static_cast<s16>(c.ox), 0, static_cast<s16>(-c.oz), 0, 0, 0}}, 1);
    call(kBuild);
    set_camera_target(c.cx, 0, c.cz);
    call(kDraw);
    EXPECT_EQ(loaded_translation(), c.view) << c.cx << " " << c.cz;
    call(kFree);
  }
}

TEST_F(WorldmapObjects, ObjectsBeyondTheDepthLimitAreNotDrawn) {
  struct Case {
    s32 depth;
    u32 drawn;  // objects drawn, by bit
  } cases[] = {{3455, 3}, {3456, 2}, {1500, 3}, {900, 1}};
  for (const Case& c : cases) {
    // Object 0 at the camera's depth, object 1 (two triangles) 1,000 nearer.
    install({{0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, -1000, 0, 0, 0}}, 2);
    call(kBuild);
    set_identity_camera(c.depth);
    set(kSubmitted, 77);
    call(kDraw);
    EXPECT_EQ(word(kSubmitted), c.drawn) << c.depth;
    EXPECT_EQ(word(kBoxTestMode), 3u);
    call(kFree);
  }
}

TEST_F(WorldmapObjects, HiddenObjectsAreNotDrawn) {
  install({{0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0}}, 3);
  call(kBuild);
  set_half(object(1) + kHidden, 1);
  call(kDraw);
  EXPECT_EQ(word(kSubmitted), 1u + 4u);
}

TEST_F(WorldmapObjects, CameraRecordsOnlyWhileRecordsAreOnAndNotHeld) {
  install({{0, 0, 0, 0, 0, 0, 0, 0}}, 1);
  call(kBuild);
  set_half(object(0) + kHidden, 1);
  set_camera_target(300, 7, 400);
  // A loaded flat block and the widened view asking for the height record, so that only the
  // switch and the hold word keep the records out.
  const u32 block = call(kHeapAlloc, {4 * 1296});
  for (u32 k = 0; k < 4 * 1296; k += 4) set(block + k, 5);
  set(kBlockTable, block);
  set(kWideMargin, 0x00100010);
  set(kWideFlags, 0x02);
  struct Case {
    u32 on, held, records;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 7}};
  for (const Case& c : cases) {
    set(kRecordsOn, c.on);
    set(kHoldWord, c.held);
    set(kProjectionCount, 0);
    call(kDraw);
    // The ground point, the height, then the camera's four columns and its focus.
    EXPECT_EQ(word(kProjectionCount), c.records) << c.on << " " << c.held;
    if (c.records != 0) {
      EXPECT_EQ(word(kProjections + 4), 9u << 16);
      EXPECT_EQ(word(kProjections + 24), 19u);
      EXPECT_EQ(sword(kProjections + 28), 300);
      EXPECT_EQ(sword(kProjections + 32), 0);
      EXPECT_EQ(sword(kProjections + 36), -400);
      EXPECT_EQ(sword(kProjections + 6 * 40 + 32), 7);  // the focus: the camera's y
    }
  }
  set(kRecordsOn, 0);
  set(kHoldWord, 0);
  set(kWideMargin, 0);
  set(kWideFlags, 0);
}

TEST_F(WorldmapObjects, TheHeightRecordNeedsTheWidenedViewAndALoadedBlock) {
  install({{0, 0, 0, 0, 0, 0, 0, 0}}, 1);
  call(kBuild);
  set_half(object(0) + kHidden, 1);
  // A flat block: every corner 5 steps, 40 units.
  const u32 block = call(kHeapAlloc, {4 * 1296});
  for (u32 k = 0; k < 4 * 1296; k += 4) set(block + k, 5);
  set(kRecordsOn, 1);
  set(kWideMargin, 0x00100010);
  struct Case {
    u32 flags;
    s32 cx;
    bool loaded, record;
  } cases[] = {{0x02, 300, true, true},
               {0x01, 300, true, false},
               {0x02, -300, true, false},
               {0x02, 300, false, false}};
  for (const Case& c : cases) {
    set(kWideFlags, c.flags);
    set(kBlockTable, c.loaded ? block : 0);
    set(kBlockTable + 4 * 255, c.loaded ? block : 0);  // where a negative x would look
    set_camera_target(c.cx, 0, 400);
    set(kProjectionCount, 0);
    call(kDraw);
    EXPECT_EQ(word(kProjectionCount), c.record ? 7u : 6u) << c.flags << " " << c.cx;
    if (c.record) {
      EXPECT_EQ(word(kProjections + 40 + 4), 9u << 16);
      EXPECT_EQ(word(kProjections + 40 + 24), 18u);
      EXPECT_EQ(sword(kProjections + 40 + 28), 0);
      EXPECT_EQ(sword(kProjections + 40 + 32), 40);
      EXPECT_EQ(sword(kProjections + 40 + 36), 0);
    }
  }
  set(kRecordsOn, 0);
  set(kWideMargin, 0);
  set(kWideFlags, 0);
}

TEST_F(WorldmapObjects, TheRevealPassReplaysObjectsWhoseOriginIsOffThePicture) {
  // Object 0 far to the right (its origin projects past the coprocessor's range), object 1 in
  // front; the host's newest projection record says where the origin fell.
  install({{0, 4, 9000, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 0, 0}}, 2);
  call(kBuild);
  set(kWideMargin, 0x00100010);
  set(kWideFlags, 1);  // the square test keeps everything
  struct Case {
    s32 depth;
    u32 reveals;
  } cases[] = {{3455, 1}, {3456, 0}};
  for (const Case& c : cases) {
    set(kRevealCount, 0);
    set(kProjectionCount, 1);
    set(kProjections + 36, w(c.depth));
    set(kDisplayIndex, 1);
    call(kDraw);
    EXPECT_EQ(word(kRevealCount), c.reveals) << c.depth;
    EXPECT_EQ(word(kSubmitted), 2u) << c.depth;  // only object 1 drawn in the frame
    if (c.reveals) {
      EXPECT_EQ(word(kRevealLast), word(object(0) + kModel));
      EXPECT_EQ(word(kRevealLast + 4), word(object(0) + kPackets + 4));
      EXPECT_EQ(word(kRevealLast + 8), kOt);
      EXPECT_EQ(word(kRevealLast + 12), 1u);  // draw mode 4 of the table
    }
  }
  set(kWideMargin, 0);
  set(kWideFlags, 0);
  set(kRevealCount, 0);
  set(kProjectionCount, 1);
  set(kProjections + 36, 100);
  call(kDraw);
  EXPECT_EQ(word(kRevealCount), 0u);  // no widened view, no pass
}

// The terrain height under a point, from the cell's corners as the rules give it.
s32 model_height(s32 h00, s32 h10, s32 h01, s32 h11, bool split, s32 fx, s32 fz) {
  s64 v;
  if (split) {
    v = fx < fz ? s64{h00} * 65536 + s64{h01 - h00} * fz + s64{h11 - h01} * fx
                : s64{h00} * 65536 + s64{h10 - h00} * fx + s64{h11 - h10} * fz;
  } else {
    v = fx + fz < 65536 ? s64{h00} * 65536 + s64{h01 - h00} * fz + s64{h10 - h00} * fx
                        : s64{h01 + h10 - h11} * 65536 + s64{h11 - h01} * fx + s64{h11 - h10} * fz;
  }
  return static_cast<s32>(v / 8192);
}

TEST_F(WorldmapObjects, GroundHeightMatchesTheCellModelOnSeededPoints) {
  // Every tenth point is also a camera's, its height read from the drawing's kind-18 record.
  install({{0, 0, 0, 0, 0, 0, 0, 0}}, 1);
  call(kBuild);
  set_half(object(0) + kHidden, 1);
  set(kRecordsOn, 1);
  set(kWideMargin, 0x00100010);
  set(kWideFlags, 0x02);
  // One terrain block: four quarters of 9 x 9 cell words.
  const u32 block = call(kHeapAlloc, {4 * 1296 + 1024});
  std::mt19937 rng(142);
  std::vector<u32> cells(4 * 81);
  for (u32& c : cells) c = rng();
  for (u32 k = 0; k < cells.size(); k++) set(block + 4 * (k / 81) * 81 + 4 * (k % 81), cells[k]);
  set(kBlockTable, block);
  u32 splits[2] = {0, 0};
  u32 triangles[2] = {0, 0};
  for (u32 n = 0; n < 400; n++) {
    const s32 x = static_cast<s32>(rng() % (2048u << 12)),
              z = static_cast<s32>(rng() % (2048u << 12));
    const u32 q = ((x >> 22) & 1) + 2 * ((z >> 22) & 1);
    const u32 col = ((x >> 19) & 7), row = ((z >> 19) & 7);
    const u32 base = q * 81 + row * 9 + col;
    auto h = [&](u32 k) { return static_cast<s32>(static_cast<std::int8_t>(cells[k] & 0xFF)); };
    const bool split = (cells[base] >> 15) & 1;
    const s32 fx = (x >> 3) & 0xFFFF, fz = (z >> 3) & 0xFFFF;
    splits[split]++;
    triangles[split ? fx < fz : fx + fz < 65536]++;
    const s32 want = model_height(h(base), h(base + 1), h(base + 9), h(base + 10), split, fx, fz);
    EXPECT_EQ(static_cast<s32>(call(kGroundHeight, {w(x), w(z)})), want) << x << " " << z;
    if (n % 10 == 0) {
      set(kCamera, w(x));
      set(kCamera + 8, w(z));
      set(kProjectionCount, 0);
      call(kDraw);
      ASSERT_EQ(word(kProjectionCount), 7u);
      EXPECT_EQ(word(kProjections + 40 + 24), 18u);
      EXPECT_EQ(sword(kProjections + 40 + 32), want) << "camera " << x << " " << z;
    }
  }
  EXPECT_GT(splits[0] * splits[1] * triangles[0] * triangles[1], 0u);
  set(kRecordsOn, 0);
  set(kWideMargin, 0);
  set(kWideFlags, 0);
}

// The collision cylinders.
constexpr u32 kCylinderCount = game_globals::worldmap_actor_cylinder_count,
              kCylinders = game_globals::worldmap_actor_cylinders;
constexpr u32 kHit = game_globals::worldmap_cylinder_hit,
              kHitActor = game_globals::worldmap_cylinder_hit_actor;
constexpr u32 kPoint = 0x80001000, kTester = 0x80001010;

class Cylinders : public WorldmapObjects {
 protected:
  // Queues a cylinder of `slot` with its foot at whole-unit (x, y, z).
  void queue(u32 slot, s32 x, s32 y, s32 z, s32 radius, s32 height) {
    set(kPoint, w(x << 12));
    set(kPoint + 4, w(y << 12));
    set(kPoint + 8, w(z << 12));
    call(kQueueCylinder, {slot, kPoint, w(radius), w(height)});
  }
  // Tests a cylinder at 20.12 (x, y, z); the hit kind and actor.
  std::array<u32, 2> test(s32 x, s32 y, s32 z, s32 radius, s32 height) {
    set(kTester, w(x));
    set(kTester + 4, w(y));
    set(kTester + 8, w(z));
    call(kFindHit, {kTester, w(radius), w(height)});
    return {memory[kHit], memory[kHitActor]};
  }
};

TEST_F(Cylinders, AnEmptyQueueClearsTheLastAnswer) {
  memory[kHit] = 2;
  memory[kHitActor] = 9;
  EXPECT_EQ(test(0, 0, 0, 16, 32), (std::array<u32, 2>{0, 0}));
}

TEST_F(Cylinders, DistanceGivesFreeTouchingOrInside) {
  // r + R = 116: inside below it, touching below 132, free from there, by the geometry
  // library's integer root of the squared distance (a table root, not always exact).
  const std::array<s32, 2> offsets[] = {{132, 0},  {131, 0},  {116, 0}, {115, 0},
                                        {0, 0},    {0, -132}, {80, 80}, {80, 81},
                                        {-70, 60}, {133, 0},  {117, 0}, {-93, -93}};
  u32 seen[3] = {0, 0, 0};
  for (const auto& [dx, dz] : offsets) {
    const s32 d = static_cast<s32>(call(kSquareRoot, {w(dx * dx + dz * dz)}));
    const u32 kind = d < 116 ? 2 : d < 132 ? 1 : 0;
    seen[kind]++;
    set(kCylinderCount, 0);
    queue(12, 500, 0, 700, 100, 50);
    EXPECT_EQ(test((500 + dx) << 12, 0, (700 + dz) << 12, 16, 32),
              (std::array<u32, 2>{kind, kind == 0 ? 0u : 12u}))
        << dx << " " << dz;
  }
  EXPECT_GT(seen[0] * seen[1] * seen[2], 0u);
  // The root at the edges the cases lean on.
  EXPECT_EQ(call(kSquareRoot, {w(133 * 133)}) >= 132, true);
  EXPECT_EQ(call(kSquareRoot, {w(115 * 115)}) < 116, true);
}

TEST_F(Cylinders, BasesAFullHeightApartDoNotOverlap) {
  // The queued cylinder stands 50 high from y 0; the tester 32 high. y grows downward.
  struct Case {
    s32 y;  // the tester's foot, 20.12
    u32 kind;
  } cases[] = {{-50 << 12, 0}, {(-50 << 12) + 1, 2}, {32 << 12, 0}, {(32 << 12) - 1, 2}, {0, 2}};
  for (const Case& c : cases) {
    set(kCylinderCount, 0);
    queue(3, 0, 0, 0, 100, 50);
    EXPECT_EQ(test(0, c.y, 0, 16, 32)[0], c.kind) << c.y;
  }
}

TEST_F(Cylinders, TheFirstQueuedHitWins) {
  queue(5, 120, 0, 0, 100, 50);  // touching
  queue(9, 0, 0, 0, 100, 50);    // inside
  EXPECT_EQ(test(0, 0, 0, 16, 32), (std::array<u32, 2>{1, 5}));
}

TEST_F(Cylinders, ACylinderAcrossTheWrapEdgeIsNear) {
  // 16 blocks: 32,768 units round.
  queue(6, 32760, 0, 10, 20, 50);
  EXPECT_EQ(test(10 << 12, 0, 32700 << 12, 16, 32), (std::array<u32, 2>{0, 0}));
  EXPECT_EQ(test(10 << 12, 0, 10 << 12, 16, 32), (std::array<u32, 2>{2, 6}));
}

TEST_F(Cylinders, TheRingKeepsOnlyTheNewestAfterThirtyTwo) {
  for (u32 i = 0; i < 32; i++) queue(i, 0, 0, 0, 100, 50);  // every one inside
  EXPECT_EQ(word(kCylinderCount) & 0xFFFF, 0u);
  EXPECT_EQ(test(0, 0, 0, 16, 32), (std::array<u32, 2>{0, 0}));
  queue(40, 5000, 0, 5000, 100, 50);  // the 33rd, far away, over entry 0
  EXPECT_EQ(word(kCylinderCount) & 0xFFFF, 1u);
  EXPECT_EQ(shalf(kCylinders), 40);
  EXPECT_EQ(test(0, 0, 0, 16, 32), (std::array<u32, 2>{0, 0}));
  EXPECT_EQ(test(5000 << 12, 0, 5000 << 12, 16, 32), (std::array<u32, 2>{2, 40}));
}

class Probes : public WorldmapObjects {
 protected:
  // The probe point at whole units (x, z); the result and the object index written.
  std::array<s32, 2> probe(s32 x, s32 z) {
    set(kProbePoint, w(x << 12));
    set(kProbePoint + 8, w(z << 12));
    set_half(kOut, 0x7777);
    const u32 n = call(kProbeSolid, {kOut});
    return {static_cast<s32>(n), shalf(kOut)};
  }
};

TEST_F(Probes, APointOverTwoFacesReportsBothPairs) {
  Mesh m = overlapping_faces(2);
  m.faces.push_back({{0, 2, 3}, 7});  // beside the point
  m.faces.push_back({{0, 2, 1}, 8});  // the first face turned over: not under it
  install({{0, 1, 1000, -30, -2000, 0, 0, 0}}, 1, {m});
  call(kBuild);
  // The objects' z runs the other way: object z 2000, so z 1990 lies 10 along +dz.
  EXPECT_EQ(probe(1010, 1990), (std::array<s32, 2>{4, 0}));
  EXPECT_EQ(shalf(kProbeHits), 0);
  EXPECT_EQ(shalf(kProbeHits + 2), 100);
  EXPECT_EQ(shalf(kProbeHits + 4), 1);
  EXPECT_EQ(shalf(kProbeHits + 6), 101);
  EXPECT_EQ(probe(1010, 2010), (std::array<s32, 2>{2, 0}));  // only the face beside
  EXPECT_EQ(shalf(kProbeHits), 2);
  EXPECT_EQ(shalf(kProbeHits + 2), 7);
  EXPECT_EQ(probe(990, 1990), (std::array<s32, 2>{0, 0x7777}));  // off every face
}

TEST_F(Probes, TheFirstMarkedObjectInIndexOrderIsReported) {
  // Object 0 is not marked (bit 0 of its draw mode), 3 is out of reach; 1 and 2 both hit.
  install({{0, 2, 0, 0, 0, 0, 0, 0}, {0, 3, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}}, 1,
          {overlapping_faces(1)});
  call(kBuild);
  EXPECT_EQ(probe(10, -10), (std::array<s32, 2>{2, 1}));
  install({{0, 1, 2100, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}}, 1, {overlapping_faces(1)});
  call(kBuild);
  EXPECT_EQ(probe(10, -10), (std::array<s32, 2>{2, 1}));
}

TEST_F(Probes, AtMostEightPairsAreRecorded) {
  install({{0, 1, 0, 0, 0, 0, 0, 0}}, 1, {overlapping_faces(10)});
  call(kBuild);
  memory[kHit] = 0x5A;
  memory[kHit + 1] = 0xA5;
  EXPECT_EQ(probe(10, -10), (std::array<s32, 2>{16, 0}));
  for (u32 k = 0; k < 8; k++) {
    EXPECT_EQ(shalf(kProbeHits + 4 * k), static_cast<s16>(k));
    EXPECT_EQ(shalf(kProbeHits + 4 * k + 2), static_cast<s16>(100 + k));
  }
  EXPECT_EQ(memory[kHit], 0x5A);  // the halfwords after the pairs are the hit globals
  EXPECT_EQ(memory[kHit + 1], 0xA5);
}

TEST_F(Probes, OnlyTheFacesTheRecordHoldsAreTested) {
  // Two faces under the point; the record's count and vertex offset made larger or smaller
  // than the record holds, or a face's vertex index negative (what lies before the array is
  // the last face's neighbours, a vertex near the first face's corner).
  struct Case {
    const char* what;
    s32 count;          // 0: the kit's
    s32 vertex_offset;  // 0: the kit's
    bool negative_index;
    u32 result;
  } cases[] = {{"as built", 0, 0, false, 4},
               {"count past the faces", 12, 0, false, 4},
               {"negative count", -5, 0, false, 0},
               {"one face", 1, 0, false, 2},
               {"vertices in the header", 0, 4, false, 0},
               {"negative index", 0, 0, true, 2}};
  for (const Case& c : cases) {
    Mesh m = overlapping_faces(2);
    if (c.negative_index) m.faces[1].vertices[0] = -1;
    install({{0, 1, 0, 0, 0, 0, 0, 0}}, 1, {m});
    const u32 record = meshes + mesh_table.records[0];
    if (c.count != 0) set(record, w(c.count));
    if (c.vertex_offset != 0) set(record + 4, w(c.vertex_offset));
    call(kBuild);
    EXPECT_EQ(probe(10, -10)[0], static_cast<s32>(c.result)) << c.what;
    if (c.result > 0) {
      EXPECT_EQ(shalf(kProbeHits + 2), 100) << c.what;
    }
    call(kFree);
  }
}

TEST_F(Probes, NoObjectsNoHit) {
  install({}, 1);
  call(kBuild);
  EXPECT_EQ(probe(0, 0), (std::array<s32, 2>{0, 0x7777}));
}

// The placements and object 69.
constexpr u32 kSlots = 0x80002000, kSlotTable = game_globals::worldmap_actor_slots,
              kSlotBytes = 128;
constexpr u32 kPhase = 32, kPosition = 40;
constexpr u32 kAreaIndex = game_globals::worldmap_area_index;
constexpr u32 kGroundObjects = game_globals::worldmap_area_ground_placement_objects,
              kRaisedObjects = game_globals::worldmap_area_raised_placement_objects;
constexpr u32 kChildren = game_globals::worldmap_object69_children;
constexpr u32 kVar0 = game_globals::game_data + 0x1930;

class Placements : public WorldmapObjects {
 protected:
  // Seventy-six objects, object i at (i, 2i, -3i) in world units (placement z 3i).
  void build_area(u32 count = 76) {
    std::vector<Placement> list;
    for (u32 i = 0; i < count; i++) {
      const s16 v = static_cast<s16>(i);
      list.push_back({0, 0, v, static_cast<s16>(2 * v), static_cast<s16>(3 * v), 0, 0, 0});
    }
    install(list, 1);
    call(kBuild);
    set(kSlotTable, kSlots);
    for (u32 k = 0; k < 64 * kSlotBytes; k += 4) set(kSlots + k, 0);
  }
  u32 slot(u32 n) const { return kSlots + kSlotBytes * n; }
  std::array<s32, 3> position(u32 n) const {
    return {sword(slot(n) + kPosition), sword(slot(n) + kPosition + 4),
            sword(slot(n) + kPosition + 8)};
  }
  std::array<s32, 3> place_of(u32 o) const {
    return {sword(object(o) + kX), sword(object(o) + kY), sword(object(o) + kZ)};
  }
  void set_children(std::initializer_list<s16> list) {
    u32 k = 0;
    for (const s16 c : list) set_half(kChildren + 2 * k++, static_cast<u16>(c));
  }
  void set_var0(u16 v) { set_half(kVar0, v); }
};

TEST_F(Placements, EachKindStandsAtItsObjectAndQueuesItsCylinder) {
  build_area();
  set(kAreaIndex, 2);
  set_half(kGroundObjects + 4, 3);
  set_half(kRaisedObjects + 4, 0);
  struct Case {
    u32 kind, slot;
    std::array<s32, 3> at;
    s32 radius, height;
  } cases[] = {{0, 20, {3 << 12, 6 << 12, -9 << 12}, 201, 914},
               {1, 21, {0, 0x40000, 0}, 104, 96},  // object 0 at y 0: 64 units lower
               {2, 22, {75 << 12, 150 << 12, -225 << 12}, 268, 422}};
  for (const Case& c : cases) {
    set(kCylinderCount, 0);
    EXPECT_EQ(call(kPlacementStart, {c.kind, c.slot}), 1u);
    EXPECT_EQ(position(c.slot), c.at) << c.kind;
    EXPECT_EQ(call(kPlacementUpdate, {c.kind, c.slot}), 1u);
    EXPECT_EQ(word(kCylinderCount) & 0xFFFF, 1u);
    EXPECT_EQ(shalf(kCylinders), static_cast<s16>(c.slot));
    for (u32 k = 0; k < 3; k++) EXPECT_EQ(sword(kCylinders + 4 + 4 * k), c.at[k]) << c.kind;
    EXPECT_EQ(sword(kCylinders + 16), c.height);
    EXPECT_EQ(shalf(kCylinders + 20), c.radius);
  }
}

TEST_F(Placements, AnObjectPastTheArrayLeavesThePlacementIdle) {
  build_area(70);  // no object 75
  set(kAreaIndex, 1);
  set_half(kGroundObjects + 2, 70);
  set(slot(5) + kPosition, 0x1234);
  EXPECT_EQ(call(kPlacementStart, {0, 5}), 3u);
  EXPECT_EQ(call(kPlacementStart, {2, 5}), 3u);
  set(kAreaIndex, 10);  // past the area table
  EXPECT_EQ(call(kPlacementStart, {1, 5}), 3u);
  EXPECT_EQ(sword(slot(5) + kPosition), 0x1234);
}

TEST_F(Placements, Object69HoldsItsGroupAtTheSpotWhileTheVariableIs153) {
  build_area();
  set_children({70, 71, -1, 72});
  set_var0(153);
  set_half(slot(19) + kPhase, 5);
  EXPECT_EQ(call(kObject69Start, {19}), 1u);
  EXPECT_EQ(shalf(slot(19) + kPhase), 0);
  EXPECT_EQ(position(19), (std::array<s32, 3>{0x2000000, 0, 0x4120000}));
  EXPECT_EQ(place_of(69), (std::array<s32, 3>{8192, 0, 16672}));
  EXPECT_EQ(word(object(70) + kParent), object(69));
  EXPECT_EQ(word(object(71) + kParent), object(69));
  EXPECT_EQ(word(object(72) + kParent), 0u);  // past the list's end
  for (const u32 o : {69u, 70u, 71u}) EXPECT_EQ(shalf(object(o) + kHidden), 0) << o;
  // The slot moves the object while the variable holds; afterwards the object stays.
  set(slot(19) + kPosition, w(100 << 12));
  EXPECT_EQ(call(kObject69Update, {19}), 1u);
  EXPECT_EQ(place_of(69), (std::array<s32, 3>{100, 0, 16672}));
  set_var0(154);
  set(slot(19) + kPosition, w(300 << 12));
  EXPECT_EQ(call(kObject69Update, {19}), 1u);
  EXPECT_EQ(place_of(69), (std::array<s32, 3>{100, 0, 16672}));
  EXPECT_EQ(shalf(object(69) + kHidden), 0);
}

TEST_F(Placements, Object69HidesItsGroupOtherwise) {
  struct Case {
    std::initializer_list<s16> children;
    std::vector<u32> hidden;
  } cases[] = {{{70, 71, -1}, {69, 70, 71}}, {{-1, 70}, {69}}, {{200, 70, -1}, {69, 70}}};
  for (const Case& c : cases) {
    build_area();
    set_children(c.children);
    set_var0(152);
    set(slot(19) + kPosition, w(64 << 12));
    EXPECT_EQ(call(kObject69Start, {19}), 3u);
    EXPECT_EQ(position(19), (std::array<s32, 3>{64 << 12, 0, 0}));  // left as it was
    EXPECT_EQ(place_of(69), (std::array<s32, 3>{64, 0, 0}));
    for (u32 o = 0; o < 76; o++) {
      const bool expect = std::find(c.hidden.begin(), c.hidden.end(), o) != c.hidden.end();
      EXPECT_EQ(shalf(object(o) + kHidden), o == 4 || expect ? 1 : 0) << o;
    }
    call(kFree);
  }
}

TEST_F(Placements, AResumeHidesTheGroupWhateverTheVariable) {
  build_area();
  set_children({70, -1});
  set_var0(153);
  call(kObject69Start, {19});
  EXPECT_EQ(call(kObject69Resume, {19}), 3u);
  EXPECT_EQ(shalf(object(69) + kHidden), 1);
  EXPECT_EQ(shalf(object(70) + kHidden), 1);
  EXPECT_EQ(word(object(70) + kParent), object(69));  // the links stay
}

TEST_F(Placements, AnAreaWithoutObject69LinksNothingAndWritesNoPastTheArray) {
  build_area(69);
  const u32 past = object(69);  // where object 69 would be: the heap's next block
  const std::vector<u8> before(memory + past, memory + past + kObjectBytes);
  set_children({10, -1});
  set_var0(153);
  EXPECT_EQ(call(kObject69Start, {19}), 1u);
  EXPECT_EQ(word(object(10) + kParent), 0u);
  EXPECT_EQ(call(kObject69Update, {19}), 1u);
  EXPECT_EQ(call(kObject69Resume, {19}), 3u);
  EXPECT_EQ(shalf(object(10) + kHidden), 1);  // the child itself is in the array
  EXPECT_EQ(std::vector<u8>(memory + past, memory + past + kObjectBytes), before);
}

}  // namespace
}  // namespace worldmap_objects_test

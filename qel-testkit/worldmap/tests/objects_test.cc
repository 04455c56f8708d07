/*
 * Checks how collision meshes and object placements become bytes. One small mesh with known shared
 * edges serves the neighbour, record and table tests, each building on the last: neighbours go
 * into a record, and records go into a table reached by offsets. The area tests then cover the
 * placement list, the overlay runs and the filling in of absent meshes.
 */
#include "qel_testkit/worldmap/objects.h"

#include <gtest/gtest.h>

namespace qel_testkit::worldmap {
namespace objects_test {
namespace {

std::uint32_t word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::int16_t half(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

// A square of two faces with a wall face standing on its right edge, and a lone face.
ObjectMesh square_with_wall() {
  ObjectMesh m;
  m.vertices = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}, {100, -80, 50}};
  // The wall names the shared edge as 2-1 where face 0 has it as 1-2, so neighbours must be found
  // whichever way an edge runs.
  m.faces = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}, {{2, 1, 4}, kWallFace}};
  return m;
}

TEST(ObjectMeshes, NeighboursAreTheFacesAcrossSharedEdges) {
  const ObjectMesh m = square_with_wall();
  // Face 0: edge 0 (0-1) open, edge 1 (1-2) the wall, edge 2 (2-0) face 1.
  EXPECT_EQ(mesh_neighbours(m, 0), (std::array<std::int16_t, 3>{-1, 2, 1}));
  // Edge k runs from corner k to the next, wrapping at the third. Face 1 meets face 0 over 0-2,
  // and its other two edges are open, marked -1.
  EXPECT_EQ(mesh_neighbours(m, 1), (std::array<std::int16_t, 3>{0, -1, -1}));
  EXPECT_EQ(mesh_neighbours(m, 2), (std::array<std::int16_t, 3>{0, -1, -1}));
}

TEST(ObjectMeshes, ARecordHoldsItsFacesThenItsVerticesAtTheOffset) {
  const ObjectMesh m = square_with_wall();
  const std::vector<std::uint8_t> r = mesh_record(m);
  EXPECT_EQ(word(r, 0), 3u);
  const std::uint32_t vertices = word(r, 4);
  EXPECT_EQ(vertices % 4, 0u);
  // A lower bound only, so padding may stand between the faces and the aligned vertices.
  EXPECT_GE(vertices, kMeshHeaderBytes + 3 * kMeshFaceBytes);
  EXPECT_EQ(r.size(), vertices + 8 * m.vertices.size());
  const std::size_t wall = kMeshHeaderBytes + 2 * kMeshFaceBytes;
  // A face holds three vertex indices at 0, three neighbours at 6 and its attribute at 12, all
  // halfwords.
  EXPECT_EQ(half(r, wall), 2);
  EXPECT_EQ(half(r, wall + 4), 4);
  EXPECT_EQ(half(r, wall + 6), 0);  // across edge 0 (2-1): face 0
  EXPECT_EQ(half(r, wall + 12), kWallFace);
  EXPECT_EQ(half(r, vertices + 8 * 4 + 2), -80);
}

TEST(ObjectMeshes, TheTableOffsetsLeadToEachRecord) {
  // The empty mesh in the middle must still get a record, or the third mesh would be reached under
  // the wrong index.
  const std::vector<ObjectMesh> meshes{square_with_wall(), {}, square_with_wall()};
  const MeshTable t = mesh_table(meshes);
  EXPECT_EQ(word(t.bytes, 0), 3u);
  ASSERT_EQ(t.records.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(word(t.bytes, 4 + 4 * i), t.records[i]);
    const std::vector<std::uint8_t> r = mesh_record(meshes[i]);
    EXPECT_TRUE(std::equal(r.begin(), r.end(), t.bytes.begin() + t.records[i])) << i;
  }
}

TEST(ObjectAreas, ThePlacementListAndTheOverlayData) {
  ObjectArea a;
  a.placements = {{1, 3, 10, -20, 30, {0, 1024, 0}}, {0, 0, -1, -2, -3, {}}};
  a.object69_children = {70, 71};
  a.ground_placement_objects[2] = 5;
  const std::vector<std::uint8_t> list = a.placement_list();
  // A halfword count, then 16 bytes a placement; the second therefore starts at 18, with its z 8
  // bytes in.
  ASSERT_EQ(list.size(), 2u + 2 * 16);
  EXPECT_EQ(half(list, 0), 2);
  const std::int16_t first[8] = {1, 3, 10, -20, 30, 0, 1024, 0};
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(half(list, 2 + 2 * k), first[k]) << k;
  EXPECT_EQ(half(list, 18 + 8), -3);
  const auto runs = a.overlay_runs();
  ASSERT_TRUE(runs.has_value()) << runs.error();
  // Runs are told apart by address, so their order does not matter here.
  for (const auto& [address, bytes] : *runs) {
    if (address == ObjectArea::kObject69Children) {
      ASSERT_EQ(bytes.size(), 20u);
      EXPECT_EQ(half(bytes, 0), 70);
      EXPECT_EQ(half(bytes, 2), 71);
      // The list ends with -1 after the last child.
      EXPECT_EQ(half(bytes, 4), -1);
    } else if (address == ObjectArea::kGroundPlacementObjects) {
      EXPECT_EQ(half(bytes, 4), 5);
    } else if (address == ObjectArea::kLightColour || address == ObjectArea::kLightDirection) {
      EXPECT_EQ(bytes.size(), 32u);
    } else {
      EXPECT_EQ(bytes.size(), 20u) << address;
    }
  }
  // The 20 bytes hold ten halfwords; ten children would leave no room for the closing -1, so an
  // error is expected instead of runs.
  a.object69_children.assign(10, 70);
  EXPECT_FALSE(a.overlay_runs().has_value());
}

TEST(ObjectAreas, AModelPastTheMeshesGetsAnEmptyMesh) {
  ObjectArea a;
  a.models.resize(2);
  a.meshes = {square_with_wall()};
  const MeshTable t = a.mesh_table();
  ASSERT_EQ(t.records.size(), 2u);
  // No faces, and the vertex offset points just past the header.
  EXPECT_EQ(word(t.bytes, t.records[1]), 0u);
  EXPECT_EQ(word(t.bytes, t.records[1] + 4), kMeshHeaderBytes);
}

}  // namespace
}  // namespace objects_test
}  // namespace qel_testkit::worldmap

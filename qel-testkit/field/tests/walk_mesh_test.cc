/*
 * Builds walk meshes from grids or single triangles, links neighbours across shared edges and
 * checks the arrays placed in console RAM. Linking works out neighbours from the triangles'
 * vertices, then keeps walls and links set by hand. Faults made while building surface when the
 * mesh is linked.
 */
#include "qel_testkit/field/walk_mesh.h"

#include <gtest/gtest.h>

#include "qel_testkit/field/layout.h"
#include "qel_testkit/window_memory.h"

namespace qel_testkit::field {
namespace walk_mesh_test {
namespace {

constexpr std::uint32_t kBase = 0x80000000;
constexpr std::uint32_t kMesh = 0x80100000;

using Links = std::array<std::int16_t, 3>;

TEST(WalkMesh, GridLinksNeighboursAcrossSharedEdges) {
  WalkMesh mesh;
  mesh.grid(0, 0, 0, 10, 2, 1);  // cells 0 and 1: triangles 0, 1 and 2, 3
  ASSERT_TRUE(mesh.link());
  // Triangle 0 (p00, p01, p10): its hypotenuse faces triangle 1; triangle 1's edge p10-p11
  // faces cell 1's first triangle.
  EXPECT_EQ(mesh.at(0, 0).neighbour, (Links{-1, 1, -1}));
  // Link k crosses the edge from corner k to the next corner, wrapping after the third. For
  // triangle 1 (p10, p01, p11), link 0 is the hypotenuse, link 1 the outer edge and link 2 the
  // edge p11-p10.
  EXPECT_EQ(mesh.at(0, 1).neighbour, (Links{0, -1, 2}));
  EXPECT_EQ(mesh.at(0, 2).neighbour, (Links{1, 3, -1}));
  EXPECT_EQ(mesh.at(0, 3).neighbour, (Links{2, -1, -1}));
}

TEST(WalkMesh, WallsAndHandLinksOutliveRelinking) {
  WalkMesh mesh;
  mesh.grid(0, 0, 0, 10, 2, 1);
  ASSERT_TRUE(mesh.wall_between(0, 1, 2));
  // Triangle 3's edge 1 lies on the border, so only this call can give it a neighbour.
  mesh.set_neighbour(0, 3, 1, 0);
  ASSERT_TRUE(mesh.link());
  // The wall cuts both directions: triangle 1 loses its link to 2, and 2 its link to 1.
  EXPECT_EQ(mesh.at(0, 1).neighbour, (Links{0, -1, -1}));
  EXPECT_EQ(mesh.at(0, 2).neighbour, (Links{-1, 3, -1}));
  EXPECT_EQ(mesh.at(0, 3).neighbour, (Links{2, 0, -1}));
  // Triangles 0 and 2 meet only at a corner, so there is no edge to wall off.
  EXPECT_FALSE(mesh.wall_between(0, 0, 2));
}

TEST(WalkMesh, RefusesMeshesTheWalksCannotRead) {
  struct Case {
    const char* what;
    std::function<void(WalkMesh&)> build;
  };
  const Case cases[] = {
      {"wound the other way",
       [](WalkMesh& m) {
         // The grid winds its first triangle (0, 0), (0, 10), (10, 0) in x and z; this one takes
         // the last two corners in the opposite order.
         m.vertex(0, 0, 0, 0), m.vertex(0, 10, 0, 0), m.vertex(0, 0, 0, 10);
         m.triangle(0, 0, 1, 2);
       }},
      {"vertex out of range", [](WalkMesh& m) { m.triangle(0, 0, 1, 2); }},
      {"three triangles on an edge",
       [](WalkMesh& m) {
         m.grid(0, 0, 0, 10, 1, 1);
         m.vertex(0, 5, 0, 5);  // on the diagonal: a flat third triangle on it
         // Edge 1-2 is the hypotenuse that both grid triangles already share; the added vertex is
         // number 4.
         m.triangle(0, 1, 2, 4);
       }},
      {"no such layer", [](WalkMesh& m) { m.vertex(1, 0, 0, 0); }},
  };
  for (const auto& c : cases) {
    WalkMesh mesh;
    c.build(mesh);
    EXPECT_FALSE(mesh.link()) << c.what;
  }
}

TEST(WalkMesh, PlacesItsArraysAndPointsTheComponentsAtThem) {
  WindowMemory ram(kBase, 0x200000);
  WalkMesh mesh(2);
  // Returns the word's index in the attribute table, here 1, which the triangle stores as a byte.
  const auto special = mesh.attribute(0x00800020);
  mesh.grid(0, -20, 30, 10, 1, 1, 7);
  mesh.at(0, 1).attribute = special;
  mesh.at(0, 1).clearance = -3;
  mesh.vertex(1, 1, 2, 3);
  const auto placed = mesh.place(ram, kMesh);
  ASSERT_TRUE(placed) << placed.error();
  const auto u32 = [&](std::uint32_t a) { return ram.read_u32(a).value(); };
  const auto u16 = [&](std::uint32_t a) { return ram.read_u16(a).value(); };
  EXPECT_EQ(u32(layout::kCollision), kMesh);
  EXPECT_EQ(u32(layout::kCollisionAttributes), placed->attributes);
  EXPECT_EQ(u32(placed->attributes + 4), 0x00800020u);
  EXPECT_EQ(u16(layout::kLayerCount), 2u);
  EXPECT_EQ(u32(layout::kTriangleCounts), 2u);
  EXPECT_EQ(u32(layout::kTriangleCounts + 4), 0u);
  EXPECT_EQ(u32(layout::kTriangleCounts + 8), 0u);
  const std::uint32_t v = u32(layout::kCollisionVertices);
  EXPECT_EQ(v, placed->vertices[0]);
  // Vertices take 8 bytes each. Point (1, 1) is vertex 3, with x -20 + 10 and z 30 + 10.
  EXPECT_EQ(std::int16_t(u16(v + 8 * 3)), 10 - 20);  // grid point (1, 1): x, y, z
  EXPECT_EQ(u16(v + 8 * 3 + 2), 7u);
  EXPECT_EQ(u16(v + 8 * 3 + 4), 40u);
  const std::uint32_t t = u32(layout::kCollisionTriangles) + layout::kTriangleSize;
  EXPECT_EQ(u16(t), 1u);  // triangle 1: p10, p01, p11, then its links
  EXPECT_EQ(u16(t + 2), 2u);
  EXPECT_EQ(u16(t + 4), 3u);
  // The test never calls link(), so these links show that place() does the linking.
  EXPECT_EQ(u16(t + 6), 0u);
  EXPECT_EQ(u16(t + 8), 0xFFFFu);
  EXPECT_EQ(ram.read_u8(t + 12).value(), special);
  EXPECT_EQ(ram.read_u8(t + 13).value(), 0xFDu);
  EXPECT_EQ(u32(layout::kCollisionVertices + 4), placed->vertices[1]);
  EXPECT_EQ(placed->end, placed->triangles[1]);  // layer 1 has no triangles
}

}  // namespace
}  // namespace walk_mesh_test
}  // namespace qel_testkit::field

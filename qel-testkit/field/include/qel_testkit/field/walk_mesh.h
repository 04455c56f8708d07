#pragma once

// A field map's walk mesh for tests: up to four layers of vertices and triangles, one attribute
// table, neighbour links computed from shared edges, and its placement in console RAM with the
// members of `field_view.components` that point at it.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "qel_core/memory/memory.h"

namespace qel_testkit::field {

struct MeshVertex {
  std::int16_t x = 0, y = 0, z = 0;
};

struct MeshTriangle {
  std::array<std::uint16_t, 3> vertex = {};
  std::array<std::int16_t, 3> neighbour = {-1, -1, -1};  // across V0-V1, V1-V2, V2-V0
  std::uint8_t attribute = 0;
  std::int8_t clearance = 0;
};

struct MeshLayer {
  std::vector<MeshVertex> vertices;
  std::vector<MeshTriangle> triangles;
};

// Where a placed mesh lies: the attribute table and each layer's arrays.
struct PlacedMesh {
  std::uint32_t attributes = 0;
  std::array<std::uint32_t, 4> vertices = {};
  std::array<std::uint32_t, 4> triangles = {};
  std::uint32_t end = 0;
};

class WalkMesh {
 public:
  static constexpr std::int16_t kWall = -1;
  static constexpr std::uint32_t kMaxLayers = 4;

  // A mesh of `layers` layers (1 to 4, the count the map declares), each empty, and an
  // attribute table whose entry 0 is 0.
  explicit WalkMesh(std::uint32_t layers = 1)
      : layers_(layers < 1            ? 1
                : layers > kMaxLayers ? kMaxLayers
                                      : layers) {}

  std::uint16_t vertex(std::uint32_t layer, std::int16_t x, std::int16_t y, std::int16_t z);
  // A triangle of three of the layer's vertices, wound so that a point inside it lies on the
  // non-negative side of V0->V1, V1->V2 and V2->V0 in (x, z). Returns its index.
  std::uint16_t triangle(std::uint32_t layer, std::uint16_t v0, std::uint16_t v1, std::uint16_t v2,
                         std::uint8_t attribute = 0, std::int8_t clearance = 0);
  // A grid of `columns` x `rows` square cells of `cell` units from (x0, z0), each cut into two
  // triangles: cell k = row x columns + column is triangles 2k (its corner at (x0, z0)) and
  // 2k + 1, added after the layer's existing ones. Heights by grid point, 0 unless given.
  using GridPoint = std::function<MeshVertex(std::uint32_t column, std::uint32_t row)>;
  std::uint16_t grid(std::uint32_t layer, std::int16_t x0, std::int16_t z0, std::int16_t cell,
                     std::uint32_t columns, std::uint32_t rows, std::int16_t y = 0);
  // The same with each grid point placed by `point` (its row and column's triangles stay wound
  // as long as the points keep each cell convex).
  std::uint16_t grid(std::uint32_t layer, std::uint32_t columns, std::uint32_t rows,
                     const GridPoint& point);

  // Appends an attribute word; returns its index.
  std::uint8_t attribute(std::uint32_t word);
  MeshTriangle& at(std::uint32_t layer, std::uint32_t t) { return layers_[layer].triangles[t]; }
  const std::vector<std::uint32_t>& attributes() const { return attributes_; }
  const MeshLayer& layer(std::uint32_t l) const { return layers_[l]; }
  std::uint32_t layer_count() const { return static_cast<std::uint32_t>(layers_.size()); }

  // Sets a link by hand after the computed ones (-1 makes a wall), kept through `link`.
  void set_neighbour(std::uint32_t layer, std::uint32_t t, std::uint32_t edge, std::int16_t n);
  // Makes the shared edge of two linked triangles a wall on both sides.
  std::expected<void, std::string> wall_between(std::uint32_t layer, std::uint32_t a,
                                                std::uint32_t b);

  // Computes every neighbour from edges that two triangles share, then applies the links set by
  // hand. An edge of three triangles, a vertex out of range or a triangle wound the other way is
  // an error.
  std::expected<void, std::string> link();
  // Links, then writes the mesh at address and points the walk-mesh members at it.
  std::expected<PlacedMesh, std::string> place(qel_core::memory::GameMemory& memory,
                                               std::uint32_t address);

 private:
  struct Override {
    std::uint32_t layer, triangle, edge;
    std::int16_t neighbour;
  };
  std::vector<MeshLayer> layers_;
  std::vector<std::uint32_t> attributes_ = {0};
  std::vector<Override> overrides_;
  std::string error_;

  void fail(std::string message);
  bool has_layer(std::uint32_t layer);
};

}  // namespace qel_testkit::field

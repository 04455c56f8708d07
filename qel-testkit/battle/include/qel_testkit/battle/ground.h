#pragma once

// A battle scene's ground for tests: vertices and triangles laid out as the scene data holds
// them (8-byte points, 14-byte triangles), each triangle's neighbours found from the edges it
// shares with the others whichever way either runs, and a grid mesh of the kit's own.

#include <array>
#include <cstdint>
#include <vector>

namespace qel_testkit::battle {

struct GroundPoint {
  std::int16_t x = 0, y = 0, z = 0;
};

struct GroundTriangle {
  std::array<std::int16_t, 3> vertices{};
  std::array<std::int16_t, 3> neighbours{-1, -1, -1};  // across edges v0-v1, v1-v2, v2-v0
  std::uint8_t attribute = 0;
};

struct Ground {
  std::vector<GroundPoint> points;
  std::vector<GroundTriangle> triangles;

  // Fills every triangle's neighbours: the triangle sharing each edge, -1 where none does.
  void link_neighbours();
  // The vertex section (8 bytes a point) and the triangle section's records (14 bytes each,
  // visit stamps 0), without the count.
  std::vector<std::uint8_t> point_bytes() const;
  std::vector<std::uint8_t> triangle_bytes() const;

  // A grid of `columns` x `rows` cells of `cell` units from (x0, z0), two triangles a cell,
  // wound so that the ground queries find points in them; heights from `height`(x, z). Cells run
  // row by row, the triangles of a cell in turn.
  template <class Height>
  static Ground grid(int columns, int rows, int cell, int x0, int z0, Height height) {
    Ground g;
    for (int r = 0; r <= rows; r++)
      for (int c = 0; c <= columns; c++) {
        const int x = x0 + c * cell, z = z0 + r * cell;
        g.points.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(height(x, z)),
                            static_cast<std::int16_t>(z)});
      }
    const auto at = [&](int c, int r) { return static_cast<std::int16_t>(r * (columns + 1) + c); };
    for (int r = 0; r < rows; r++)
      for (int c = 0; c < columns; c++) {
        g.triangles.push_back({{at(c, r), at(c, r + 1), at(c + 1, r)}});
        g.triangles.push_back({{at(c + 1, r), at(c, r + 1), at(c + 1, r + 1)}});
      }
    g.link_neighbours();
    return g;
  }
};

}  // namespace qel_testkit::battle

/*
 * Links a ground mesh's triangles across shared edges and encodes its points and triangles as
 * bytes. link_neighbours() has to run after the last change to the triangles and before
 * triangle_bytes(), which writes the neighbours as they stand.
 */
#include "qel_testkit/battle/ground.h"

#include <map>
#include <utility>

namespace qel_testkit::battle {

namespace {
void put16(std::vector<std::uint8_t>& out, std::int16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
}
}  // namespace

void Ground::link_neighbours() {
  // Each undirected edge to the triangles (and their edge numbers) that have it.
  std::map<std::pair<int, int>, std::vector<std::pair<std::size_t, int>>> edges;
  for (std::size_t t = 0; t < triangles.size(); t++) {
    for (int k = 0; k < 3; k++) {
      const int a = triangles[t].vertices[k], b = triangles[t].vertices[(k + 1) % 3];
      // Sorting the ends makes both directions of an edge one key. Triangles {0, 1, 2} and {2, 1,
      // 3} meet at edge 1-2, so their neighbours become {-1, 1, -1} and {0, -1, -1}.
      edges[{std::min(a, b), std::max(a, b)}].push_back({t, k});
    }
  }
  for (auto& tri : triangles) tri.neighbours = {-1, -1, -1};
  for (const auto& [edge, sides] : edges) {
    // Border edges, and edges shared by three or more triangles, keep -1.
    if (sides.size() != 2) continue;
    triangles[sides[0].first].neighbours[sides[0].second] =
        static_cast<std::int16_t>(sides[1].first);
    triangles[sides[1].first].neighbours[sides[1].second] =
        static_cast<std::int16_t>(sides[0].first);
  }
}

std::vector<std::uint8_t> Ground::point_bytes() const {
  std::vector<std::uint8_t> out;
  for (const auto& p : points) {
    put16(out, p.x);
    put16(out, p.y);
    put16(out, p.z);
    put16(out, 0);
  }
  return out;
}

std::vector<std::uint8_t> Ground::triangle_bytes() const {
  std::vector<std::uint8_t> out;
  for (const auto& t : triangles) {
    for (const auto v : t.vertices) put16(out, v);
    for (const auto n : t.neighbours) put16(out, n);
    out.push_back(t.attribute);
    out.push_back(0);
  }
  return out;
}

}  // namespace qel_testkit::battle

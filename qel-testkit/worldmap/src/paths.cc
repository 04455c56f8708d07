/*
 * Encodes path regions, names and map overlay data as bytes, and builds two small meshes of floor
 * and wall triangles. Every region goes through put_region, eight halves in a fixed order, so the
 * path tables and the overlay's fixed regions share one layout. The meshes are written in half
 * units and doubled by twice() as their vertices are made.
 */
#include "qel_testkit/worldmap/paths.h"

#include "bytes.h"
#include "qel_testkit/text_tables.h"

namespace qel_testkit::worldmap {

namespace {

using bytes::Bytes;

void put_region(Bytes& out, const PathRegion& r) {
  for (const std::int16_t v : {r.x, r.z, r.w, r.h, r.scene, r.entry, r.link, r.kind})
    bytes::put16(out, static_cast<std::uint16_t>(v));
}

// The doubled value must still fit 16 bits, so inputs stay within -16384 to 16383.
models::Svector twice(std::int16_t x, std::int16_t y, std::int16_t z) {
  return {static_cast<std::int16_t>(2 * x), static_cast<std::int16_t>(2 * y),
          static_cast<std::int16_t>(2 * z), 0};
}

}  // namespace

// Four addresses come first, each filled in when its table begins. A region takes 16 bytes, so
// with the sample tables they are base + 16, + 96, + 128 and + 144.
Bytes path_tables(std::uint32_t base, const std::array<std::vector<PathRegion>, 4>& tables) {
  Bytes out(16, 0);
  for (std::size_t t = 0; t < tables.size(); ++t) {
    bytes::set32(out, 4 * t, base + bytes::here(out));
    for (const PathRegion& r : tables[t]) put_region(out, r);
    // An empty table still gets this end record, so its address leads to a list that ends at once.
    // No real region may carry kRegionEnd as its scene.
    put_region(out, {0, 0, 0, 0, kRegionEnd, 0, 0, 0});
  }
  return out;
}

// The region at (300, 300) is in both the first and the last table, with scenes 9 and 12, so the
// scene found tells which table was searched. The third table is left empty to cover that case.
std::array<std::vector<PathRegion>, 4> sample_path_tables() {
  return {{{{100, 200, 50, 10, 7, 1, 5, 0},
            {120, 205, 100, 100, 8, 2, 6, 0},
            {300, 300, 40, 40, 9, 3, 7, kLookedUpRegion},
            {500, 100, 20, 20, 10, 4, 9, kDestinationRegion}},
           {{0, 0, 1000, 1000, 11, 0, 2, 0}},
           {},
           {{300, 300, 40, 40, 12, 5, 3, 0}}}};
}

Bytes name_table(const std::vector<std::string>& names) {
  std::vector<Bytes> entries;
  for (const std::string& n : names) {
    Bytes e(n.begin(), n.end());
    e.push_back(0);
    entries.push_back(e);
  }
  return text::resource_table(static_cast<std::uint16_t>(names.size()), entries);
}

// No two dots share an x or a y, so a swapped or skipped dot shows; the last, t = 31, is (93, 67).
std::array<std::pair<std::uint16_t, std::uint16_t>, 32> MapOverlayData::spread() {
  std::array<std::pair<std::uint16_t, std::uint16_t>, 32> out{};
  for (std::uint16_t t = 0; t < 32; ++t)
    out[t] = {static_cast<std::uint16_t>(3 * t), static_cast<std::uint16_t>(2 * t + 5)};
  return out;
}

std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> MapOverlayData::runs() const {
  Bytes regions, markers_bytes, dot_bytes;
  for (const PathRegion& r : fixed_regions) put_region(regions, r);
  for (const auto& triangle : markers)
    for (const models::Svector& v : triangle)
      for (const std::int16_t c : {v.x, v.y, v.z, v.pad})
        bytes::put16(markers_bytes, static_cast<std::uint16_t>(c));
  for (const auto& [x, y] : dots) {
    bytes::put16(dot_bytes, x);
    bytes::put16(dot_bytes, y);
  }
  return {{kFixedRegions, regions}, {kMarkerTriangles, markers_bytes}, {kDotPositions, dot_bytes}};
}

ObjectMesh walkway_mesh() {
  ObjectMesh m;
  constexpr int kSpans = 4;
  constexpr std::int16_t kSpan = 40, kWidth = 40, kWall = 20, kRampFoot = -6, kDeck = -26,
                         kWallTop = -60;
  // Vertex rows by span edge i: deck z 0 (5 i), deck z 40 (5 i + 1), wall z -20 (5 i + 2), wall
  // z 60 (5 i + 3); 5 i + 4 unused, so the rows keep their stride.
  for (int i = 0; i <= kSpans; ++i) {
    const std::int16_t x = static_cast<std::int16_t>(kSpan * i);
    // Only edge 0 sits at the ramp's foot, so the first span slopes and the other three are level.
    const std::int16_t y = i == 0 ? kRampFoot : kDeck;
    m.vertices.push_back(twice(x, y, 0));
    m.vertices.push_back(twice(x, y, kWidth));
    m.vertices.push_back(twice(x, kWallTop, -kWall));
    m.vertices.push_back(twice(x, kWallTop, kWidth + kWall));
    m.vertices.push_back(twice(x, 0, 0));
  }
  // Index of a vertex from its edge and row: v(2, 3) is 13. The factor 5 must match the five
  // vertices pushed per edge.
  auto v = [](int i, int row) { return static_cast<std::int16_t>(5 * i + row); };
  for (int i = 0; i < kSpans; ++i) {
    m.faces.push_back({{v(i, 0), v(i, 1), v(i + 1, 0)}, 0});
    m.faces.push_back({{v(i, 1), v(i + 1, 1), v(i + 1, 0)}, 0});
  }
  // One triangle per span on each side, leaning outward from the deck's edge. The two sides list
  // their corners in opposite turns, so that for these as for the floor (b - a) x (c - a) has a
  // positive y; keep that winding when adding faces.
  for (int i = 0; i < kSpans; ++i) {
    m.faces.push_back({{v(i, 0), v(i + 1, 0), v(i, 2)}, kWallFace});
    m.faces.push_back({{v(i, 1), v(i, 3), v(i + 1, 1)}, kWallFace});
  }
  return m;
}

// One floor triangle with a wall leaning out from each edge. Each wall takes its floor edge in
// reverse, as 1, 0 against 0, 1, which gives all four faces the same winding sense in y.
ObjectMesh pocket_mesh() {
  ObjectMesh m;
  m.vertices = {twice(0, -8, 0),     twice(0, -8, 80),   twice(80, -8, 0),
                twice(-40, -60, 40), twice(40, -60, 80), twice(40, -60, -40)};
  m.faces = {
      {{0, 1, 2}, 0}, {{1, 0, 3}, kWallFace}, {{2, 1, 4}, kWallFace}, {{0, 2, 5}, kWallFace}};
  return m;
}

}  // namespace qel_testkit::worldmap

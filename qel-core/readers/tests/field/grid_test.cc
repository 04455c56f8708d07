// The walk-mesh grid: its cells, locating through them, and the cells a ray crosses, with cross
// checks on random meshes.
#include "qel_core/readers/field/grid.h"

#include <cmath>
#include <random>
#include <vector>

#include "field_fixture.h"
#include "qel_core/readers/field/route.h"

namespace qel_core::field {
namespace grid_test {
namespace {

using namespace testing;

// Copies the span into a vector, which can be compared with == and stays valid after the visitor
// returns.
std::vector<std::uint32_t> list(std::span<const std::uint32_t> s) { return {s.begin(), s.end()}; }

// One call of the visitor: the ray parameter at which the cell is entered and the triangles
// offered there.
struct Visit {
  float entry;
  std::vector<std::uint32_t> triangles;
  bool operator==(const Visit&) const = default;
};

// Records the visits of a walk in order, for comparison as a whole.
std::vector<Visit> walk(const Grid& grid, V3 origin, V3 direction, float t0, float t1) {
  std::vector<Visit> visits;
  grid.along(origin, direction, t0, t1, [&](float entry, std::span<const std::uint32_t> t) {
    visits.push_back({entry, list(t)});
    // Returning false ends the walk, so a walk that fails to stop gives a wrong result after
    // 10,000 visits instead of hanging the test.
    return visits.size() < 10000;
  });
  return visits;
}

// A grid whose cell c lists only the triangle number c, so that visits name their cells.
Grid numbered(std::uint32_t columns, std::uint32_t rows, float min_x, float min_z, float cell) {
  Grid g;
  g.columns = columns;
  g.rows = rows;
  g.min_x = min_x;
  g.min_z = min_z;
  g.cell = cell;
  // The items of cell c run from starts[c] up to starts[c + 1], so there is one more start than
  // there are cells; hence the <= here and the < below.
  for (std::uint32_t c = 0; c <= columns * rows; ++c) g.starts.push_back(c);
  for (std::uint32_t c = 0; c < columns * rows; ++c) g.items.push_back(c);
  return g;
}

// Meant for grids made by numbered, where each cell lists one triangle. A visit with an empty list
// would make at(0) throw.
std::vector<std::uint32_t> cells_of(const std::vector<Visit>& visits) {
  std::vector<std::uint32_t> cells;
  for (const Visit& v : visits) cells.push_back(v.triangles.at(0));
  return cells;
}

TEST(GridOf, AOneTriangleLayerOfTheField) {
  ModuleMemory m;
  SyntheticField built;
  const auto v0 = built.mesh().vertex(0, 10, -4, 20), v1 = built.mesh().vertex(0, 110, 6, 20),
             v2 = built.mesh().vertex(0, 10, 2, 60);
  built.mesh().triangle(0, v0, v2, v1);
  // The layer goes through module memory and the reader, so the grid is built from a mesh as it is
  // read, not from one assembled by hand.
  place(m, built);
  const Grid g = Grid::of(read(m.memory()).layers->front());
  // The mesh spans 100 along x and 40 along z. For a single triangle the larger extent becomes the
  // cell size, which gives floor(100 / 100) + 1 = 2 columns and floor(40 / 100) + 1 = 1 row.
  EXPECT_EQ(g.cell, 100.0f);
  EXPECT_EQ(g.columns, 2u);  // the far corner lies on the second column's edge
  EXPECT_EQ(g.rows, 1u);
  EXPECT_EQ(g.min_x, 10.0f);
  EXPECT_EQ(g.min_z, 20.0f);
  EXPECT_EQ(g.min_y, -4.0f);
  EXPECT_EQ(g.max_y, 6.0f);
  // Both cells list triangle 0, so it appears twice in items.
  EXPECT_EQ(g.starts, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(g.items, (std::vector<std::uint32_t>{0, 0}));

  const Grid small = Grid::of(layer_of({{V3{0, 0, 0}, V3{10, 0, 0}, V3{0, 0, 4}}}));
  // The extent is 10 here, but a cell is not made smaller than 16.
  EXPECT_EQ(small.cell, 16.0f);
  EXPECT_EQ(small.columns, 1u);
  EXPECT_EQ(small.rows, 1u);
}

TEST(GridOf, ALayerWithoutTrianglesGivesTheEmptyGrid) {
  Layer no_triangles;
  no_triangles.vertices.push_back({1, 2, 3});
  // This layer does have a triangle, but without usable x and z there is no extent to lay cells
  // over, so it must end as the same empty grid.
  const Layer nan = layer_of({{V3{NAN, 0, NAN}, V3{NAN, 0, NAN}, V3{NAN, 0, NAN}}});
  const Layer* layers[] = {&no_triangles, &nan};
  for (const Layer* l : layers) {
    const Grid g = Grid::of(*l);
    EXPECT_EQ(g.columns, 0u);
    EXPECT_EQ(g.rows, 0u);
    EXPECT_TRUE(g.items.empty());
    EXPECT_EQ(g.cell, 0.0f);
    // With no columns and a cell size of 0, lookups have to answer with nothing before they work
    // out a cell.
    EXPECT_FALSE(g.locate(*l, 0, 0));
    EXPECT_TRUE(walk(g, {0, 0, 0}, {1, 0, 1}, 0, 100).empty());
  }
}

TEST(GridLocate, APointAtTheFarEdgeIsOutside) {
  // A 40 by 40 square: cell 40, two columns and two rows from (0, 0).
  const Layer square = layer_of(
      {{V3{0, 0, 0}, V3{40, 0, 0}, V3{0, 0, 40}}, {V3{40, 0, 0}, V3{40, 0, 40}, V3{0, 0, 40}}});
  const Grid g = Grid::of(square);
  ASSERT_EQ(g.cell, 20.0f);  // two triangles: half the extent a cell
  ASSERT_EQ(g.columns, 3u);
  // The far corner gives column floor(40 / 20) = 2. It is still found because the grid has a third
  // column, and a third row, beyond the mesh's even division.
  EXPECT_EQ(g.locate(square, 40, 40), 1u);
  // The grid's own far edge is at 0 + 3 * 20 = 60, and a point exactly on it is already outside.
  EXPECT_FALSE(g.locate(square, g.min_x + g.columns * g.cell, 10));
  EXPECT_FALSE(g.locate(square, 10, g.min_z + g.rows * g.cell));
  EXPECT_FALSE(g.locate(square, -0.5f, 10));
  EXPECT_EQ(g.locate(square, 0, 0), 0u);
}

TEST(GridLocate, TriesOnlyTheTrianglesTheCellLists) {
  const Layer square = layer_of(
      {{V3{0, 0, 0}, V3{40, 0, 0}, V3{0, 0, 40}}, {V3{40, 0, 0}, V3{40, 0, 40}, V3{0, 0, 40}}});
  Grid g = numbered(1, 1, 0, 0, 64);
  g.items = {1};  // cell 0 lists triangle 1 only
  EXPECT_EQ(square.locate(5, 5), 0u);
  // Triangle 0 contains (5, 5), but its cell does not list it. The grid answers from its lists and
  // does not fall back on a scan of the layer.
  EXPECT_FALSE(g.locate(square, 5, 5));
  EXPECT_EQ(g.locate(square, 35, 35), 1u);
}

TEST(GridAlong, AVerticalRayVisitsTheOneCellUnderItsOrigin) {
  const Grid g = numbered(3, 2, -10, 0, 16);
  // Column floor((20 + 10) / 16) = 1 and row floor(20 / 16) = 1 give cell 1 * 3 + 1 = 4. With no
  // movement along x or z there is no crossing to time, so the entry is the start of the range, 2.
  EXPECT_EQ(walk(g, {20, -50, 20}, {0, 1, 0}, 2, 90), (std::vector<Visit>{{2, {4}}}));
  // x = -20 lies before the grid's edge at -10, and below z = 40 lies past its end at 32.
  EXPECT_TRUE(walk(g, {-20, 0, 5}, {0, 1, 0}, 0, 90).empty());
  EXPECT_TRUE(walk(g, {5, 0, 40}, {0, -1, 0}, 0, 90).empty());
}

TEST(GridAlong, ARangeEndingBeforeTheGridVisitsNothing) {
  const Grid g = numbered(3, 2, 0, 0, 16);
  // The ray meets the grid at t = 100. A range ending at 50 falls short, one ending at 101 gets
  // into cell 0, and a ray heading the other way never meets it.
  EXPECT_TRUE(walk(g, {-100, 0, 8}, {1, 0, 0}, 0, 50).empty());
  EXPECT_EQ(cells_of(walk(g, {-100, 0, 8}, {1, 0, 0}, 0, 101)), (std::vector<std::uint32_t>{0}));
  EXPECT_TRUE(walk(g, {-100, 0, 8}, {-1, 0, 0}, 0, 1000).empty());
}

TEST(GridAlong, EndsAtTheEndOfItsRangeAlongEitherAxis) {
  const Grid g = numbered(3, 3, 0, 0, 16);
  // The next cell begins at 16, which is 8 units on. A range ending at 7.5 stays in cell 0, while
  // one ending at exactly 8 includes the next cell, so the end counts as inside. Along z the next
  // cell is a whole row on, number 3.
  EXPECT_EQ(cells_of(walk(g, {8, 0, 8}, {1, 0, 0}, 0, 7.5f)), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(cells_of(walk(g, {8, 0, 8}, {1, 0, 0}, 0, 8)), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(cells_of(walk(g, {8, 0, 8}, {0, 0, 1}, 0, 7.5f)), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(cells_of(walk(g, {8, 0, 8}, {0, 0, 1}, 0, 8)), (std::vector<std::uint32_t>{0, 3}));
}

TEST(GridAlong, ACornerCrossingStepsToTheNextRowFirst) {
  const Grid g = numbered(3, 3, 0, 0, 16);
  // Both borders are crossed at t = 8. The walk goes from cell 0 to 3 and then to 4, with the same
  // entry for both, and leaves out cell 1. The next corner is at t = 24, past the range.
  EXPECT_EQ(walk(g, {8, 0, 8}, {1, 0, 1}, 0, 20),
            (std::vector<Visit>{{0, {0}}, {8, {3}}, {8, {4}}}));
  // Backwards the row also changes first: 8 to 5 to 4, then 1 to 0.
  EXPECT_EQ(cells_of(walk(g, {40, 0, 40}, {-1, 0, -1}, 0, 100)),
            (std::vector<std::uint32_t>{8, 5, 4, 1, 0}));
}

TEST(GridAlong, TheVisitorEndsTheWalk) {
  const Grid g = numbered(4, 1, 0, 0, 16);
  int visits = 0;
  g.along({1, 0, 8}, {1, 0, 0}, 0, 1000,
          [&](float, std::span<const std::uint32_t>) { return ++visits < 2; });
  EXPECT_EQ(visits, 2);
}

// --- Cross-checks on random meshes --------------------------------------------------------------

// Small triangles strewn over the square of side 1,000 about the origin; with `wide_every`, every
// such triangle spans most of the square instead.
Layer random_soup(std::mt19937& random, std::uint32_t count, std::uint32_t wide_every = 0) {
  std::uniform_real_distribution<float> at(-500, 500), size(-120, 120), y(-50, 50), nudge(0, 80);
  Layer layer;
  for (std::uint32_t t = 0; t < count; ++t) {
    const float x = at(random), z = at(random);
    // Triangles 0, wide_every, 2 * wide_every and so on are the wide ones, which lets tests tell
    // them by their number.
    const bool wide = wide_every != 0 && t % wide_every == 0;
    Triangle tri;
    for (std::uint32_t k = 0; k < 3; ++k) {
      // Each triangle gets three vertices of its own, so nothing is shared between neighbours and
      // triangles may overlap freely.
      tri.vertices[k] = static_cast<std::uint32_t>(layer.vertices.size());
      if (wide) {
        const V3 corners[] = {{-600, 0, -600}, {600, 0, -600}, {0, 0, 600}};
        layer.vertices.push_back(
            {corners[k].x + nudge(random), y(random), corners[k].z + nudge(random)});
      } else {
        // The first corner is the anchor; the others lie up to 120 from it on each axis.
        layer.vertices.push_back(k == 0 ? V3{x, y(random), z}
                                        : V3{x + size(random), y(random), z + size(random)});
      }
    }
    layer.triangles.push_back(tri);
  }
  return layer;
}

TEST(GridOf, TrianglesCoveringTooManyCellsAreKeptAside) {
  std::mt19937 random(11);
  const Layer layer = random_soup(random, 400, 5);  // 80 triangles over most of the square
  const Grid g = Grid::of(layer);
  std::vector<std::uint32_t> expected;
  for (std::uint32_t t = 0; t < 400; t += 5) expected.push_back(t);
  EXPECT_EQ(g.wide, expected);
  ASSERT_EQ(g.wide_covers.size(), expected.size());
  for (const Grid::Cover& c : g.wide_covers) {
    // The cover's bounds are inclusive, hence the + 1 on each side.
    EXPECT_GT((c.last_column - c.first_column + 1) * (c.last_row - c.first_row + 1),
              Grid::kMaxCellsPerTriangle);
  }
  // A wide triangle must not be in a cell's list as well, or a walk would offer it twice.
  for (const std::uint32_t t : g.items) EXPECT_NE(t % 5, 0u) << t;
  EXPECT_LE(g.items.size(), Grid::kMaxCellsPerTriangle * 400);
  // The whole-square triangles come first, once, at the start of the range.
  const auto visits = walk(g, {-700, 0, 3}, {1, 0, 0}, 0, 2000);
  ASSERT_GE(visits.size(), 2u);
  // The extra visit for the wide triangles carries the same entry as the first cell, so entries
  // stay in ascending order.
  EXPECT_EQ(visits[0], (Visit{visits[1].entry, expected}));  // where the grid is entered
  for (std::size_t v = 1; v < visits.size(); ++v) {
    for (const std::uint32_t t : visits[v].triangles) EXPECT_NE(t % 5, 0u);
  }
}

TEST(GridCrossCheck, LocateFindsWhatAScanOfTheLayerFinds) {
  std::mt19937 random(98);
  std::uniform_real_distribution<float> at(-650, 650);
  // The soups run from a single triangle to one where all 400 are wide.
  const struct {
    std::uint32_t count, wide_every;
  } soups[] = {{1, 0}, {7, 0}, {60, 0}, {400, 0}, {60, 2}, {400, 7}, {400, 1}};
  for (const auto& soup : soups) {
    SCOPED_TRACE(::testing::Message()
                 << soup.count << " triangles, wide every " << soup.wide_every);
    const std::uint32_t count = soup.count;
    const Layer layer = random_soup(random, count, soup.wide_every);
    const Grid g = Grid::of(layer);
    EXPECT_EQ(g.wide.empty(), soup.wide_every == 0 || count < 60);
    EXPECT_LE(g.items.size(), Grid::kMaxCellsPerTriangle * count);
    for (int k = 0; k < 3000; ++k) {
      const float x = at(random), z = at(random);
      // Triangles overlap, so several may contain the point. The numbers must match, which means
      // the grid has to pick the same one as the scan, also between a wide triangle and a listed
      // one.
      ASSERT_EQ(g.locate(layer, x, z), layer.locate(x, z)) << x << ", " << z;
    }
    // Points certainly on the mesh: every corner and centroid.
    for (std::uint32_t t = 0; t < layer.triangles.size(); ++t) {
      const V3 c = layer.centroid(t);
      ASSERT_EQ(g.locate(layer, c.x, c.z), layer.locate(c.x, c.z));
      // Needed besides the comparison, which would also hold if both found nothing.
      ASSERT_TRUE(g.locate(layer, c.x, c.z));
      for (const V3& v : layer.corners(t))
        ASSERT_EQ(g.locate(layer, v.x, v.z), layer.locate(v.x, v.z));
    }
  }
}

TEST(GridCrossCheck, AlongOffersEveryTriangleARayHits) {
  std::mt19937 random(512);
  std::uniform_real_distribution<float> at(-700, 700), direction(-1, 1);
  for (const std::uint32_t wide_every : {0u, 3u}) {
    SCOPED_TRACE(wide_every);
    const Layer layer = random_soup(random, 400, wide_every);
    const Grid g = Grid::of(layer);
    for (int k = 0; k < 200; ++k) {
      const V3 o{at(random), -200, at(random)};
      // Vertices lie between y = -50 and 50, so a ray from -200 sinking by 0.3 meets them between
      // t = 500 and about 833, well inside the range of 4000.
      const V3 d{direction(random), 0.3f, direction(random)};
      std::vector<std::uint8_t> offered(layer.triangles.size(), 0);
      g.along(o, d, 0, 4000, [&](float, std::span<const std::uint32_t> triangles) {
        for (const std::uint32_t t : triangles) offered[t] = 1;
        return true;
      });
      for (std::uint32_t t = 0; t < layer.triangles.size(); ++t) {
        const auto [a, b, c] = layer.corners(t);
        const auto hit = intersect(o, d, a, b, c);
        // The check goes one way: a triangle may be offered without being hit, but a hit one must
        // have been offered.
        if (hit && *hit <= 4000) {
          EXPECT_TRUE(offered[t]) << "ray " << k << ", triangle " << t;
        }
      }
    }
  }
}

// The cell under a point of the ray, limited to the grid as the walk's entry is; none outside.
std::optional<std::uint32_t> cell_at(const Grid& g, V3 o, V3 d, float t) {
  const float x = o.x + d.x * t, z = o.z + d.z * t;
  const float max_x = g.min_x + g.columns * g.cell, max_z = g.min_z + g.rows * g.cell;
  // Written as a negated test so that a NaN coordinate counts as outside too.
  if (!(x >= g.min_x && x <= max_x && z >= g.min_z && z <= max_z)) return std::nullopt;
  // A point exactly on the far edge would give a column equal to g.columns; the limit puts it in
  // the last one.
  const auto column = std::min<std::uint32_t>(
      static_cast<std::uint32_t>(std::floor((x - g.min_x) / g.cell)), g.columns - 1);
  const auto row = std::min<std::uint32_t>(
      static_cast<std::uint32_t>(std::floor((z - g.min_z) / g.cell)), g.rows - 1);
  return row * g.columns + column;
}

// True for the same cell or for two that share a side. Cells that touch at a corner differ by one
// column and one row, a sum of 2, and fail.
bool side_by_side(const Grid& g, std::uint32_t a, std::uint32_t b) {
  const auto dc = std::abs(static_cast<int>(a % g.columns) - static_cast<int>(b % g.columns));
  const auto dr = std::abs(static_cast<int>(a / g.columns) - static_cast<int>(b / g.columns));
  return dc + dr <= 1;
}

// The cells between two samples whose cells only touch at a corner, found by halving.
void between(const Grid& g, V3 o, V3 d, float ta, std::uint32_t a, float tb, std::uint32_t b,
             std::vector<std::uint32_t>& cells, int depth = 0) {
  // The depth limit ends the halving when the ray passes so close to a corner that no midpoint
  // falls in a cell between.
  if (side_by_side(g, a, b) || depth > 60) return;
  const float tm = (ta + tb) / 2;
  const auto m = cell_at(g, o, d, tm);
  if (!m) return;
  between(g, o, d, ta, a, tm, *m, cells, depth + 1);
  // The end cells are left to the caller, so a midpoint in a or b is not added. Between cells 0
  // and 4 of a three-column grid, a midpoint in cell 1 adds 1, and both halves then end at once.
  if (*m != a && *m != b) cells.push_back(*m);
  between(g, o, d, tm, *m, tb, b, cells, depth + 1);
}

// The cells a fine sampling of the ray's range passes through, in order.
std::vector<std::uint32_t> sampled(const Grid& g, V3 o, V3 d, float t0, float t1) {
  constexpr int kSamples = 4000;
  std::vector<std::uint32_t> cells;
  std::optional<std::pair<float, std::uint32_t>> last;
  for (int k = 0; k <= kSamples; ++k) {
    // In the test below a range is at most 700 long, so samples are at most 0.175 apart, and cells
    // measure 16 or more. Two samples in a row therefore differ by one column and one row at most,
    // the case that between resolves.
    const float t = t0 + (t1 - t0) * static_cast<float>(k) / kSamples;
    const auto c = cell_at(g, o, d, t);
    if (!c) continue;
    // Runs before the new cell is added, so that a cell in between lands in its place in the
    // order.
    if (last && last->second != *c) between(g, o, d, last->first, last->second, t, *c, cells);
    if (!last || last->second != *c) cells.push_back(*c);
    last = {t, *c};
  }
  return cells;
}

TEST(GridCrossCheck, AlongVisitsTheCellsAFineSamplingPassesThrough) {
  std::mt19937 random(4104);
  std::uniform_real_distribution<float> at(-300, 300), direction(-1, 1), range(0, 700);
  std::uniform_int_distribution<std::uint32_t> cells(1, 12);
  for (int k = 0; k < 300; ++k) {
    const Grid g = numbered(cells(random), cells(random), at(random) / 3, at(random) / 3,
                            16 + range(random) / 20);
    const V3 o{at(random), 0, at(random)};
    V3 d{direction(random), direction(random), direction(random)};
    // Every tenth ray has no movement along z, a case random directions would hardly produce.
    if (k % 10 == 0) d.z = 0;  // along a row
    const float t0 = range(random) / 4, t1 = t0 + range(random);
    SCOPED_TRACE(k);
    const auto visits = walk(g, o, d, t0, t1);
    ASSERT_EQ(cells_of(visits), sampled(g, o, d, t0, t1));
    // Equal entries are allowed, since a corner crossing enters two cells at the same t.
    for (std::size_t v = 1; v < visits.size(); ++v) EXPECT_LE(visits[v - 1].entry, visits[v].entry);
    for (const Visit& v : visits) EXPECT_TRUE(v.entry >= t0 && v.entry <= t1);
  }
}

}  // namespace
}  // namespace grid_test
}  // namespace qel_core::field

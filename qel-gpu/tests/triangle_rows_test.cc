/*
 * Checks the walk that turns a triangle and a clip rectangle into one span of pixels per row.
 * Spans include both ends, and a row without pixels is still yielded, with right one less than
 * left. Pixels on a left or horizontal top edge are covered and those on a right or bottom edge
 * are not, so triangles sharing an edge neither overlap nor leave a gap. The first tests use small
 * shapes with spans worked out by hand; the last two draw random triangles and count how often
 * each pixel is covered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "qel_gpu/raster.h"
#include "qel_gpu_reference/reference.h"
#include "scenes.h"

namespace qel_gpu::raster {
namespace triangle_rows_test {
namespace {

const ClipRect kWhole{0, 0, 1023, 511};

// Walks a triangle to its end and collects the rows. A triangle that create refuses gives an empty
// vector, whereas one with merely empty rows still gives those rows.
std::vector<RowSpan> rows_of(Point a, Point b, Point c, const ClipRect& clip = kWhole) {
  std::vector<RowSpan> rows;
  std::optional<TriangleRows> walk = TriangleRows::create(a, b, c, clip);
  if (!walk) {
    return rows;
  }
  while (const std::optional<RowSpan> row = walk->next()) {
    rows.push_back(*row);
  }
  return rows;
}

int pixels_of(const std::vector<RowSpan>& rows) {
  int count = 0;
  for (const RowSpan& r : rows) {
    // Both ends count, so a span from 0 to 9 adds 10 and an empty row adds 0.
    count += r.right - r.left + 1;
  }
  return count;
}

TEST(TriangleRows, RightTriangleCoversFiftyFivePixelsInEitherOrder) {
  for (const auto& order : {std::array<Point, 3>{{{0, 0}, {10, 0}, {0, 10}}},
                            std::array<Point, 3>{{{0, 0}, {0, 10}, {10, 0}}}}) {
    const std::vector<RowSpan> rows = rows_of(order[0], order[1], order[2]);
    ASSERT_EQ(rows.size(), 11u);
    for (int y = 0; y < 10; ++y) {
      EXPECT_EQ(rows[y].y, y);
      EXPECT_EQ(rows[y].left, 0);
      // The slanted edge x + y = 10 is a right edge, so its own pixel is left out. The rows hold
      // 10, 9, down to 1 pixels, 55 in all, and row 10 is empty.
      EXPECT_EQ(rows[y].right, 9 - y);
    }
    EXPECT_EQ(rows[10].y, 10);
    EXPECT_EQ(rows[10].right, rows[10].left - 1);
    EXPECT_EQ(pixels_of(rows), 55);
  }
}

TEST(TriangleRows, QuadrilateralHalvesShareTheirEdgeOnce) {
  const std::vector<RowSpan> first = rows_of({0, 0}, {10, 0}, {0, 10});
  const std::vector<RowSpan> second = rows_of({10, 0}, {0, 10}, {10, 10});
  int covered[11][11] = {};
  for (const auto* rows : {&first, &second}) {
    for (const RowSpan& r : *rows) {
      for (int x = r.left; x <= r.right; ++x) {
        ++covered[r.y][x];
      }
    }
  }
  for (int y = 0; y <= 10; ++y) {
    for (int x = 0; x <= 10; ++x) {
      // Pixels on the diagonal are covered by the second half alone. Column 10 and row 10 are the
      // square's right and bottom edges and stay uncovered.
      EXPECT_EQ(covered[y][x], (x < 10 && y < 10) ? 1 : 0) << x << ", " << y;
    }
  }
  for (const RowSpan& r : second) {
    if (r.y < 10) {
      EXPECT_EQ(r.left, 10 - r.y);
      EXPECT_EQ(r.right, 9);
    }
  }
}

TEST(TriangleRows, HorizontalTopEdgeRowIsCoveredBottomEdgeRowIsNot) {
  const std::vector<RowSpan> top = rows_of({0, 5}, {8, 5}, {4, 9});
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top.front().y, 5);
  EXPECT_GE(top.front().right, top.front().left);
  const std::vector<RowSpan> bottom = rows_of({4, 1}, {8, 5}, {0, 5});
  ASSERT_FALSE(bottom.empty());
  EXPECT_EQ(bottom.back().y, 5);
  EXPECT_EQ(bottom.back().right, bottom.back().left - 1);
}

TEST(TriangleRows, NothingForCollinearPointsOrABoxOutsideTheClip) {
  EXPECT_FALSE(TriangleRows::create({0, 0}, {5, 5}, {10, 10}, kWhole));
  // Two equal corners leave no area, just like three points on a line.
  EXPECT_FALSE(TriangleRows::create({3, 3}, {3, 3}, {9, 1}, kWhole));
  EXPECT_FALSE(TriangleRows::create({-20, 0}, {-10, 0}, {-20, 10}, kWhole));
  EXPECT_FALSE(TriangleRows::create({0, 0}, {10, 0}, {0, 10}, ClipRect{20, 0, 30, 10}));
}

TEST(TriangleRows, NarrowClipCutsSpansAndRows) {
  const ClipRect clip{2, 3, 5, 6};
  const std::vector<RowSpan> rows = rows_of({0, 0}, {10, 0}, {0, 10}, clip);
  ASSERT_EQ(rows.size(), 4u);
  for (const RowSpan& r : rows) {
    EXPECT_GE(r.y, 3);
    EXPECT_LE(r.y, 6);
    EXPECT_EQ(r.left, 2);
    // Rows 3 and 4 are cut by the clip at column 5; rows 5 and 6 end earlier, at 4 and 3, on the
    // triangle's own edge.
    EXPECT_EQ(r.right, std::min(5, 9 - r.y));
  }
}

TEST(TriangleRows, RowsOutsideTheHorizontalEdgesAreYieldedEmptyAndEdgesKeepStepping) {
  std::optional<TriangleRows> walk = TriangleRows::create({0, 2}, {20, 2}, {0, 22}, kWhole);
  ASSERT_TRUE(walk);
  walk->rows_from = 1;  // as if a top edge lay one row lower: row 2 comes out empty
  const std::optional<RowSpan> first = walk->next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->y, 2);
  EXPECT_EQ(first->right, first->left - 1);
  const std::optional<RowSpan> second = walk->next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->y, 3);
  EXPECT_EQ(second->left, 0);
  // The slanted edge stands at column 19 on row 3, so the last pixel is 18. Had the edges not
  // stepped during the empty row, it would be 19.
  EXPECT_EQ(second->right, 18);
}

TEST(TriangleRows, VerticalRightEdgeExcludesItsColumnLeftEdgeIncludesIt) {
  const std::vector<RowSpan> right_edge = rows_of({0, 0}, {5, 0}, {5, 10});
  const std::vector<RowSpan> left_edge = rows_of({5, 0}, {10, 0}, {5, 10});
  for (const RowSpan& r : right_edge) {
    EXPECT_LE(r.right, 4);
  }
  for (const RowSpan& r : left_edge) {
    // An empty row's left end need not lie on the edge, so only rows with pixels are checked.
    if (r.right >= r.left) {
      EXPECT_EQ(r.left, 5);
    }
  }
}

// Every row of the box once, in order, and exactly the pixels the 128-bit test covers.
TEST(TriangleRows, AgreesWithExactHalfPlaneCoverage) {
  scenes::Scene scene(7);
  for (int i = 0; i < 3000; ++i) {
    std::array<Vertex, 3> v = scene.triangle();
    for (Vertex& p : v) {  // keep the reference's box small enough to scan
      // The remainder keeps its sign, so x lies in -199..199 and y in -119..119, and some
      // triangles start left of or above the screen.
      p.x = p.x % 200;
      p.y = p.y % 120;
    }
    const ClipRect clip = scene.chance(50) ? ClipRect{-8, -8, 230, 140} : scene.drawing_area();
    std::optional<TriangleRows> walk =
        TriangleRows::create({v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}, clip);
    std::map<std::pair<int, int>, int> got;
    if (walk) {
      // Read before walking, as the rows must run from y_min to y_max without a gap or a repeat.
      int expected_y = walk->y_min;
      while (const std::optional<RowSpan> row = walk->next()) {
        ASSERT_EQ(row->y, expected_y++);
        ASSERT_GE(row->right, row->left - 1);
        for (int x = row->left; x <= row->right; ++x) {
          ++got[{x, row->y}];
        }
      }
      ASSERT_EQ(expected_y, walk->y_max + 1);
    }
    int want = 0;
    const auto [x_lo, x_hi] = std::minmax({v[0].x, v[1].x, v[2].x});
    const auto [y_lo, y_hi] = std::minmax({v[0].y, v[1].y, v[2].y});
    for (int y = std::max(clip.top, y_lo); y <= std::min(clip.bottom, y_hi); ++y) {
      for (int x = std::max(clip.left, x_lo); x <= std::min(clip.right, x_hi); ++x) {
        if (reference::covers(v, x, y)) {
          ++want;
          // Looking up a missing pixel inserts a zero, but the assertion then ends the test, so
          // the size compared below is never inflated.
          ASSERT_EQ((got[{x, y}]), 1) << scenes::describe(v) << " at " << x << ", " << y;
        }
      }
    }
    // Each wanted pixel was found once above, so equal counts mean the walk yielded no pixel
    // beyond them.
    ASSERT_EQ(static_cast<int>(got.size()), want) << scenes::describe(v);
  }
}

// The triangles of a fan around one point, wound one way, never cover a pixel twice.
TEST(TriangleRows, FanAroundAPointCoversEachPixelOnce) {
  scenes::Scene scene(11);
  for (int i = 0; i < 300; ++i) {
    const Point centre{scene.between(60, 90), scene.between(60, 90)};
    std::vector<Point> ring;
    for (int k = 0; k < 8; ++k) {
      // Each spoke strays at most 0.8 of its 45-degree step, so neighbours stay at least 9 and at
      // most 81 degrees apart before rounding and the ring keeps its order.
      const double angle = (k + scene.between(0, 80) / 100.0) * 3.14159265358979 / 4;
      const double radius = scene.between(5, 55);
      ring.push_back({centre.x + static_cast<int>(std::lround(radius * std::cos(angle))),
                      centre.y + static_cast<int>(std::lround(radius * std::sin(angle)))});
    }
    std::map<std::pair<int, int>, int> covered;
    for (int k = 0; k < 8; ++k) {
      const Point a = ring[k], b = ring[(k + 1) % 8];
      const std::int64_t cross = std::int64_t{a.x - centre.x} * (b.y - centre.y) -
                                 std::int64_t{a.y - centre.y} * (b.x - centre.x);
      // A cross product of zero or less means that rounding to whole pixels made two neighbouring
      // spokes line up or swap, so this fan is skipped.
      if (cross <= 0) {
        covered.clear();  // rounding folded the fan; it no longer partitions its polygon
        break;
      }
      for (const RowSpan& r : rows_of(centre, a, b)) {
        for (int x = r.left; x <= r.right; ++x) {
          ++covered[{x, r.y}];
        }
      }
    }
    for (const auto& [pixel, count] : covered) {
      ASSERT_EQ(count, 1) << pixel.first << ", " << pixel.second;
    }
  }
}

}  // namespace
}  // namespace triangle_rows_test
}  // namespace qel_gpu::raster

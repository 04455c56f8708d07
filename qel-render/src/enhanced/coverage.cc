// Exact rows and runs, near clipping, crack sealing and side strips.

#include "qel_render/enhanced/coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qel_render::enhanced {

namespace {

using qel_gpu::raster::Point;

// Rounds the quotient down where plain integer division rounds toward zero; d must not be 0. For
// -2 over 4 the quotient is 0 with a remainder and the signs differ, so the result is -1.
// push_line relies on it to place pixels on lines that run up or left.
std::int64_t floor_div(std::int64_t n, std::int64_t d) {
  const std::int64_t q = n / d;
  return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

// Two triangles (0, 1, 2) and (1, 3, 2) over four corners.
void push_quad(std::vector<Vertex>& out, const std::array<Vertex, 4>& c) {
  out.insert(out.end(), {c[0], c[1], c[2], c[1], c[3], c[2]});
}

// The quad's border visits its corners as 0, 1, 3, 2. The diagonal from 1 to 2, which both
// triangles of push_quad share, is left out, so no side strip can start from inside the quad.
constexpr Edge kQuadOutline[] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
constexpr Edge kTriangleOutline[] = {{0, 1}, {1, 2}, {2, 0}};

// Every count other than 4 gets the triangle's border; push_sides skips edges whose corners are
// out of range.
std::span<const Edge> outline(std::size_t count) {
  if (count == 4) return kQuadOutline;
  return kTriangleOutline;
}

}  // namespace

// Turns a triangle into one quad per covered row and returns how many rows it pushed, six vertices
// each. The attributes are solved here from the integer points, not from the positions stored in
// the corners.
std::uint32_t push_rows(std::vector<Vertex>& out, const std::array<Point, 3>& points,
                        const std::array<Vertex, 3>& corners,
                        const qel_gpu::raster::ClipRect& drawing_area) {
  auto rows = qel_gpu::raster::TriangleRows::create(points[0], points[1], points[2], drawing_area);
  if (!rows) return 0;
  const double x0 = points[0].x, y0 = points[0].y;
  const double ex1 = points[1].x - x0, ey1 = points[1].y - y0;
  const double ex2 = points[2].x - x0, ey2 = points[2].y - y0;
  // Twice the signed area, the divisor of both weights in the lambda below. For points (0,0),
  // (4,0), (0,4) it is 16, and at (1,2) the weights are l1 = 4/16 = 0.25 and l2 = 8/16 = 0.5,
  // which leaves 0.25 for the first corner.
  const double l = ex1 * ey2 - ex2 * ey1;
  const auto at = [&](double a, double b) {
    const double l1 = ((a - x0) * ey2 - ex2 * (b - y0)) / l;
    const double l2 = (ex1 * (b - y0) - (a - x0) * ey1) / l;
    const auto mix = [&](float v0, float v1, float v2) {
      return static_cast<float>(v0 + (double(v1) - v0) * l1 + (double(v2) - v0) * l2);
    };
    // Whatever is not mixed below, such as w and mode, is taken from the first corner for the
    // whole triangle.
    Vertex v = corners[0];
    // The attributes belong to the integer coordinate, but the vertex sits half a unit further on,
    // at that pixel's centre.
    v.position = {static_cast<float>(a + 0.5), static_cast<float>(b + 0.5)};
    v.depth = mix(corners[0].depth, corners[1].depth, corners[2].depth);
    for (std::size_t c = 0; c < 4; c++)
      v.color[c] = mix(corners[0].color[c], corners[1].color[c], corners[2].color[c]);
    for (std::size_t c = 0; c < 2; c++)
      v.uv[c] = mix(corners[0].uv[c], corners[1].uv[c], corners[2].uv[c]);
    return v;
  };
  std::uint32_t count = 0;
  while (const auto span = rows->next()) {
    // A row whose left is past its right covers no pixel, so it is neither pushed nor counted.
    if (span->left > span->right) continue;
    // The console samples a row at its own top edge: the row keeps those values down its
    // height, so that the GPU's rounding of where the row lies moves none of them, however
    // steeply they change from row to row.
    const double left = span->left, right = span->right + 1.0, top = span->y;
    const Vertex top_left = at(left, top), top_right = at(right, top);
    Vertex bottom_left = top_left, bottom_right = top_right;
    bottom_left.position[1] += 1.0f, bottom_right.position[1] += 1.0f;
    push_quad(out, {top_left, top_right, bottom_left, bottom_right});
    count++;
  }
  return count;
}

// Walks the line one step at a time along its longer axis and joins neighbouring pixels that share
// the other coordinate into one quad. From (0,0) to (4,1) the pixels have y = 0, 0, 1, 1, 1, so
// two quads come out: x from 0 to 2 at y = 0, and x from 2 to 5 at y = 1.
void push_line(std::vector<Vertex>& out, Point a, Point b, const Vertex& start, const Vertex& end) {
  const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
  const std::int64_t n = std::max(std::abs(dx), std::abs(dy));
  if (n > 1023) return;  // longer than the console draws any line
  const bool major_x = std::abs(dx) >= std::abs(dy);
  const std::int64_t origin = major_x ? a.x : a.y;
  const std::int64_t sign = (major_x ? dx : dy) < 0 ? -1 : 1;
  // Colour at a major coordinate, measured from the start in the line's own direction. A quad ends
  // one past its last pixel, so t may leave 0 to 1: on a line from 0 to 4, edge 5 has t = 1.25,
  // which keeps t = 1 at pixel 4. A single-pixel line uses the start colour.
  const auto colour_at = [&](std::int64_t p) {
    const double t = n == 0 ? 0.0 : double(p - origin) * double(sign) / double(n);
    std::array<float, 4> c{};
    for (std::size_t k = 0; k < 4; k++)
      c[k] = static_cast<float>(start.color[k] + (double(end.color[k]) - start.color[k]) * t);
    return c;
  };
  Vertex base = start;
  // The run is now made of filled triangles, so its vertices must not carry the line flag any
  // more.
  base.mode[3] &= ~FLAG_LINE;
  const auto run = [&](std::int64_t first, std::int64_t last, std::int64_t minor) {
    // A line drawn backwards has first greater than last; sorting them gives each quad the same
    // corner layout either way.
    const std::int64_t lo = std::min(first, last), hi = std::max(first, last) + 1;
    const auto low_colour = colour_at(lo), high_colour = colour_at(hi);
    const std::int64_t xl = major_x ? lo : minor, xh = major_x ? hi : minor + 1;
    const std::int64_t yl = major_x ? minor : lo, yh = major_x ? minor + 1 : hi;
    std::array<Vertex, 4> c{base, base, base, base};
    const std::array<std::array<std::int64_t, 2>, 4> at = {
        {{xl, yl}, {xh, yl}, {xl, yh}, {xh, yh}}};
    for (std::size_t k = 0; k < 4; k++) {
      c[k].position = {static_cast<float>(at[k][0] + 0.5), static_cast<float>(at[k][1] + 0.5)};
      const std::int64_t major = major_x ? at[k][0] : at[k][1];
      c[k].color = major == lo ? low_colour : high_colour;
    }
    push_quad(out, c);
  };
  const auto pixel = [&](std::int64_t i) -> std::array<std::int64_t, 2> {
    // Both axes are divided by 2 * n below, so a line of one point has to return before that.
    if (n == 0) return {a.x, a.y};
    // Adding n before dividing by 2 * n rounds to the nearest pixel, with halves going up. For dy
    // = -1 and n = 2, the last step gives floor(-2 / 4) = -1, which is exactly the end point.
    return {a.x + floor_div(2 * i * dx + n, 2 * n), a.y + floor_div(2 * i * dy + n, 2 * n)};
  };
  std::int64_t run_first = 0, run_last = 0, run_minor = 0;
  for (std::int64_t i = 0; i <= n; i++) {
    const auto [x, y] = pixel(i);
    const std::int64_t major = major_x ? x : y, minor = major_x ? y : x;
    if (i > 0 && minor == run_minor) {
      run_last = major;
      continue;
    }
    if (i > 0) run(run_first, run_last, run_minor);
    run_first = run_last = major;
    run_minor = minor;
  }
  // The loop pushes a run only when the next one starts, so the last run is still pending here.
  // The loop passes at least once, even for n = 0, so there is one to push.
  run(run_first, run_last, run_minor);
}

// Cuts the triangle at the near distance in camera space, then projects what is left. It pushes
// nothing, one triangle or two. The cut has to come before the division by depth, which would be
// meaningless for points at or behind the camera; near.distance must therefore be above 0.
void push_clipped(std::vector<Vertex>& out, const std::array<ClipCorner, 3>& corners,
                  const Near& near, std::array<float, 2> offset, bool vertex_snapping,
                  bool perspective) {
  const float n = near.distance;
  const auto between = [](const ClipCorner& a, const ClipCorner& b, float t) {
    const auto mix = [t](float x, float y) { return x + (y - x) * t; };
    ClipCorner c = a;
    for (std::size_t k = 0; k < 3; k++) c.point[k] = mix(a.point[k], b.point[k]);
    for (std::size_t k = 0; k < 2; k++) {
      c.vertex.position[k] = mix(a.vertex.position[k], b.vertex.position[k]);
      c.vertex.uv[k] = mix(a.vertex.uv[k], b.vertex.uv[k]);
    }
    for (std::size_t k = 0; k < 4; k++)
      c.vertex.color[k] = mix(a.vertex.color[k], b.vertex.color[k]);
    c.vertex.depth = mix(a.vertex.depth, b.vertex.depth);
    c.vertex.w = mix(a.vertex.w, b.vertex.w);
    return c;
  };
  // Cutting a triangle with one plane leaves at most four corners, and they are stored in order
  // around the outline.
  std::array<ClipCorner, 4> kept;
  std::size_t count = 0;
  for (std::size_t k = 0; k < 3; k++) {
    const ClipCorner& a = corners[k];
    const ClipCorner& b = corners[(k + 1) % 3];
    const bool a_in = a.point[2] >= n, b_in = b.point[2] >= n;
    if (a_in) kept[count++] = a;
    // The edge crosses the plane, so its two depths differ and the divisor is not 0. With depths
    // 50 and 150 and a near distance of 100, t is 50 / 100 = 0.5. A triangle with only that first
    // corner in front of the plane keeps four corners: two cuts and two originals.
    if (a_in != b_in) kept[count++] = between(a, b, (n - a.point[2]) / (b.point[2] - a.point[2]));
  }
  if (count < 3) return;
  std::array<Vertex, 4> projected;
  for (std::size_t k = 0; k < count; k++) {
    const auto& [x, y, z] = kept[k].point;
    // Rounding in the mix can leave a cut corner a hair nearer than the plane; the maximum holds
    // it there.
    const float depth = std::max(z, n);
    float sx = x * near.scale[0] / depth + near.centre[0] + offset[0];
    float sy = y * near.scale[1] / depth + near.centre[1] + offset[1];
    if (vertex_snapping) sx = std::floor(sx), sy = std::floor(sy);
    Vertex v = kept[k].vertex;
    v.position = {sx + 0.5f, sy + 0.5f};
    v.depth = depth;
    // grow divides by w to mix attributes with perspective; a constant 1 turns that into plain
    // linear mixing.
    v.w = perspective ? depth / 1024 : 1;
    projected[k] = v;
  }
  out.insert(out.end(), {projected[0], projected[1], projected[2]});
  // The four corners run around the outline, so a fan from the first one covers the rest with the
  // same winding.
  if (count == 4) out.insert(out.end(), {projected[0], projected[2], projected[3]});
}

// Pushes each edge half a unit outward and re-evaluates the attributes at the moved corners, so
// that colours and texture stay where they were inside the old triangle. Each corner's w must not
// be 0. If any corner's result is unusable, the whole triangle is pushed as it came.
void grow(std::vector<Vertex>& out, const std::array<Vertex, 3>& corners) {
  using Vec = std::array<double, 2>;
  const auto point = [&](std::size_t k) {
    return Vec{corners[k].position[0], corners[k].position[1]};
  };
  const Vec p[3] = {point(0), point(1), point(2)};
  const auto cross = [](Vec a, Vec b) { return a[0] * b[1] - a[1] * b[0]; };
  const auto minus = [](Vec a, Vec b) { return Vec{a[0] - b[0], a[1] - b[1]}; };
  const double area = cross(minus(p[1], p[0]), minus(p[2], p[0]));
  // The area divides the weights below, so a sliver goes out unchanged.
  if (std::abs(area) < 0.001) {
    out.insert(out.end(), corners.begin(), corners.end());
    return;
  }
  // Edge k runs from vertex k to k + 1; its normal points away from the third vertex.
  std::array<Vec, 3> normal{};
  for (std::size_t k = 0; k < 3; k++) {
    const Vec d = minus(p[(k + 1) % 3], p[k]);
    const double length = std::hypot(d[0], d[1]);
    if (length == 0) continue;
    Vec nrm{-d[1] / length, d[0] / length};
    const Vec to_third = minus(p[(k + 2) % 3], p[k]);
    // Checking against the third vertex makes the direction independent of the triangle's winding.
    if (nrm[0] * to_third[0] + nrm[1] * to_third[1] > 0) nrm = {-nrm[0], -nrm[1]};
    normal[k] = nrm;
  }
  std::array<Vertex, 3> moved;
  for (std::size_t k = 0; k < 3; k++) {
    const Vec na = normal[(k + 2) % 3], nb = normal[k];
    const double dot = na[0] * nb[0] + na[1] * nb[1];
    // Moving by (na + nb) * 0.5 / (1 + dot) shifts both edges by exactly 0.5. At a right angle dot
    // is 0 and the corner moves 0.5 along each normal. At a needle's tip 1 + dot nears 0, and the
    // floor of 0.125 limits the move to a length of 2.
    const double spread = 0.5 / std::max(1 + dot, 0.125);
    Vec m{(na[0] + nb[0]) * spread, (na[1] + nb[1]) * spread};
    const double length2 = m[0] * m[0] + m[1] * m[1];
    if (length2 > 4) {
      const double shorten = 2 / std::sqrt(length2);
      m = {m[0] * shorten, m[1] * shorten};
    }
    const Vec q{p[k][0] + m[0], p[k][1] + m[1]};
    const double l1 = cross(minus(q, p[0]), minus(p[2], p[0])) / area;
    const double l2 = cross(minus(p[1], p[0]), minus(q, p[0])) / area;
    // The moved corner lies outside the triangle, so some weights are below 0 or above 1 and the
    // attributes are extrapolated.
    const double l[3] = {1 - l1 - l2, l1, l2};
    double depth = 0, inverse_w = 0;
    for (std::size_t i = 0; i < 3; i++) {
      depth += l[i] * corners[i].depth;
      inverse_w += l[i] / corners[i].w;
    }
    const double w = 1 / inverse_w;
    const auto correct = [&](auto attribute) {
      double sum = 0;
      for (std::size_t i = 0; i < 3; i++) sum += l[i] * attribute(corners[i]) / corners[i].w;
      return static_cast<float>(w * sum);
    };
    Vertex v = corners[0];
    v.position = {static_cast<float>(q[0]), static_cast<float>(q[1])};
    v.depth = static_cast<float>(depth);
    v.w = static_cast<float>(w);
    for (std::size_t c = 0; c < 4; c++)
      v.color[c] = correct([c](const Vertex& x) { return x.color[c]; });
    for (std::size_t c = 0; c < 2; c++) v.uv[c] = correct([c](const Vertex& x) { return x.uv[c]; });
    moved[k] = v;
  }
  // Extrapolating can send depth or w through zero or far off. Strictly between half and double
  // the old value is accepted; NaN, infinity and a corner value of 0 or less all fail.
  const auto near_to = [](float value, float unmoved) {
    return value > unmoved * 0.5f && value < unmoved * 2.0f;
  };
  for (std::size_t k = 0; k < 3; k++) {
    if (!near_to(moved[k].depth, corners[k].depth) || !near_to(moved[k].w, corners[k].w)) {
      out.insert(out.end(), corners.begin(), corners.end());
      return;
    }
  }
  out.insert(out.end(), moved.begin(), moved.end());
}

// Adds a strip beside each edge whose two ends both lie on the left or the right u. outer supplies
// the far end for each corner, so the callers decide how far a strip reaches and what it samples.
void push_sides(std::vector<Vertex>& out, std::span<const Vertex> corners,
                std::span<const Edge> edges, float left_u, float right_u,
                const OuterVertex& outer) {
  const auto at = [](const Vertex& v, float u) { return std::abs(v.uv[0] - u) <= 0.01f; };
  for (const auto& [i, j] : edges) {
    if (i >= corners.size() || j >= corners.size()) continue;
    const Vertex& a = corners[i];
    const Vertex& b = corners[j];
    for (const bool right : {false, true}) {
      const float u = right ? right_u : left_u;
      if (!at(a, u) || !at(b, u)) continue;
      const Vertex a_out = outer(a, right), b_out = outer(b, right);
      out.insert(out.end(), {a, b, b_out, a, b_out, a_out});
    }
  }
}

// Extends a drawn capture past its left and right borders by side texels, continuing the slope at
// which the shape already maps texture to screen.
void push_capture_sides(std::vector<Vertex>& out, std::span<const Vertex> corners,
                        const qel_gpu::trace::VramRect& capture, std::uint32_t side,
                        std::array<std::uint32_t, 2> page_origin) {
  if (corners.size() < 3) return;
  const Vertex& v0 = corners[0];
  const double du1 = double(corners[1].uv[0]) - v0.uv[0], dv1 = double(corners[1].uv[1]) - v0.uv[1];
  const double du2 = double(corners[2].uv[0]) - v0.uv[0], dv2 = double(corners[2].uv[1]) - v0.uv[1];
  const double det = du1 * dv2 - du2 * dv1;
  // With no area in texture space, the slope below has no single solution.
  if (std::abs(det) < 0.001) return;
  // Screen movement per step of u, solved from the first three corners. If u goes from 0 to 32
  // while x goes from 0 to 64, and v does not affect x, g is (2, 0), and a side of 8 reaches 16
  // units out.
  std::array<double, 2> g{};
  for (std::size_t k = 0; k < 2; k++)
    g[k] = ((double(corners[1].position[k]) - v0.position[k]) * dv2 -
            (double(corners[2].position[k]) - v0.position[k]) * dv1) /
           det;
  const double s = side;
  // Corner u values count from the texture page, so the capture's x is made relative to it; in
  // double the difference may go below 0.
  const float left = static_cast<float>(double(capture.x) - page_origin[0]);
  const float right = left + capture.w;
  push_sides(out, corners, outline(corners.size()), left, right,
             [&](const Vertex& v, bool to_right) {
               const double sign = to_right ? 1 : -1;
               Vertex o = v;
               for (std::size_t k = 0; k < 2; k++)
                 o.position[k] = static_cast<float>(v.position[k] + sign * s * g[k]);
               o.uv[0] = static_cast<float>(v.uv[0] + sign * s);
               return o;
             });
}

// Here the outer corners get a fixed x that matches their u, whatever the shape's own slope. With
// x = 0, w = 320 and widen = 53, e is 54, so the strips end at u = -54 and u = 374, at positions
// -53.5 and 374.5. The y and v stay those of the edge.
void push_feedback_sides(std::vector<Vertex>& out, std::span<const Vertex> corners,
                         const qel_gpu::trace::VramRect& feedback, std::uint32_t widen) {
  const double e = double(widen) + 1;
  const double left = feedback.x, right = double(feedback.x) + feedback.w;
  push_sides(out, corners, outline(corners.size()), static_cast<float>(left),
             static_cast<float>(right), [&](const Vertex& v, bool to_right) {
               const double u = to_right ? right + e : left - e;
               Vertex o = v;
               o.position[0] = static_cast<float>(u + 0.5);
               o.uv[0] = static_cast<float>(u);
               return o;
             });
}

}  // namespace qel_render::enhanced

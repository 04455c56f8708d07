/*
 * Works out in 64-bit integers and doubles which faces, point sets and squares should be visible,
 * giving host tests an answer to compare with. Faces and points go through the same steps: a ring
 * age check, the shortcut for the around setting, projection of each corner, then a screen range
 * test widened by the reach settings. Faces must then also turn towards the viewer, or miss doing
 * so by less than the margin. Squares are projected from their centre and half size, with no ring
 * entries involved. Nothing is kept between calls.
 */
#include "tests/hooks/shared/host/scene_reference.h"

#include <algorithm>
#include <cmath>

namespace scene_hooks_test::reference {
namespace {

using i64 = std::int64_t;

// x and y are whole pixels for the range test, while fx and fy feed the sign of the cross product.
// Their scale depends on the path taken in where(), which does no harm because the corners of one
// face share it.
struct Where {
  bool usable;
  i64 x, y;
  double fx, fy;
};

// Clamping to the 32-bit range comes before the cast, since casting a double too large for the
// integer type is undefined.
i64 truncated(double v) {
  return static_cast<i64>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Without a pull-back the recorded screen position is used, with fx and fy in 1/256 pixel; with
// one, the corner is projected again from its view position. Either way a corner is unusable once
// h reaches twice its depth: for h = 300, depth 150 fails and 151 passes.
Where where(const Settings& s, const Projection& p) {
  if (s.pull_back == 0) {
    if (p.h >= 2 * p.sz) return {false, 0, 0, 0, 0};
    return {true, p.screen_x >> 16, p.screen_y >> 16, double(p.screen_x >> 8),
            double(p.screen_y >> 8)};
  }
  const i64 z = i64(p.view_z) + i64(s.pull_back);
  // With h never negative, this also rejects z <= 0, so the divisions below have a z of at least
  // 1.
  if (i64(p.h) >= 2 * z) return {false, 0, 0, 0, 0};
  const double px = double(p.view_x) * double(p.h) / double(z);
  const double py = double(p.view_y) * double(p.h) / double(z);
  return {true, truncated(p.offset_x + px), truncated(p.offset_y + py), px, py};
}

// Across and down may be met by different corners: with no reach and a 320 by 216 view, corners
// (10, -500) and (900, 50) together count as in view. This keeps large faces whose corners all lie
// outside.
bool in_view(const Settings& s, const Where* w, std::uint32_t n, i64 width, i64 height) {
  bool across = false, down = false;
  for (std::uint32_t i = 0; i < n; i++) {
    across |= w[i].x >= -i64(s.reach_x) && w[i].x < width + s.reach_x;
    down |= w[i].y >= -i64(s.reach_y) && w[i].y < height + s.reach_y;
  }
  return across && down;
}

}  // namespace

bool face_visible(const Settings& s, const Projection* v, std::uint32_t n, std::uint32_t age,
                  std::int32_t x_limit, std::int32_t y_limit) {
  if (n != 3 && n != 4) return false;
  // The ring holds 65536 entries, so an older face has been overwritten. Four corners pass at age
  // 65532 and fail at 65533.
  if (std::uint64_t(n) + age > 65536) return false;
  if (s.around) return true;
  Where w[4];
  for (std::uint32_t i = 0; i < n; i++) {
    w[i] = where(s, v[i]);
    if (!w[i].usable) return false;
  }
  if (!in_view(s, w, n, x_limit, y_limit)) return false;
  // Positive means clockwise on a screen whose y runs down: (0,0), (10,0), (0,10) gives 100. The
  // first three corners decide, even for a quad.
  const double cross =
      (w[1].fx - w[0].fx) * (w[2].fy - w[0].fy) - (w[2].fx - w[0].fx) * (w[1].fy - w[0].fy);
  if (cross > 0) return true;
  if (s.margin == 0) return false;
  double p[3][3];
  for (int i = 0; i < 3; i++) {
    p[i][0] = v[i].view_x;
    p[i][1] = v[i].view_y;
    p[i][2] = double(v[i].view_z) + s.pull_back;
  }
  // The normal is the cross product of two edges in view space, and dot is its product with corner
  // 0, the line of sight.
  const double a0 = p[1][0] - p[0][0], a1 = p[1][1] - p[0][1], a2 = p[1][2] - p[0][2];
  const double b0 = p[2][0] - p[0][0], b1 = p[2][1] - p[0][1], b2 = p[2][2] - p[0][2];
  const double n0 = a1 * b2 - a2 * b1, n1 = a2 * b0 - a0 * b2, n2 = a0 * b1 - a1 * b0;
  const double dot = p[0][0] * n0 + p[0][1] * n1 + p[0][2] * n2;
  if (dot > 0) return true;
  // The margin is a sine in 1/4096 units. Comparing squares avoids the roots, and a face without
  // area has a zero normal, so 0 < 0 leaves it hidden.
  const double m = s.margin / 4096.0;
  return dot * dot < m * m * (n0 * n0 + n1 * n1 + n2 * n2) *
                         (p[0][0] * p[0][0] + p[0][1] * p[0][1] + p[0][2] * p[0][2]);
}

bool points_visible(const Settings& s, const Projection* points, std::uint32_t age) {
  if (std::uint64_t(age) + 4 > 65536) return false;
  if (s.around) return true;
  Where w[4];
  for (int i = 0; i < 4; i++) {
    w[i] = where(s, points[i]);
    if (!w[i].usable) return false;
  }
  return in_view(s, w, 4, 320, 216);
}

bool square_visible(const Settings& s, std::int32_t x, std::int32_t y, std::int32_t z,
                    std::int32_t half, std::int32_t height, std::int32_t extra_x,
                    std::int32_t extra_y, std::uint32_t h, std::int32_t ofx, std::int32_t ofy) {
  if (s.around) return true;
  const i64 d = i64(z) + s.pull_back;
  // The far side is tested first: if even that is too near, nothing shows. If only the near side
  // is, the square counts as visible unprojected. For h = 300, d = 160 and half = 20, the far side
  // gives 360 and passes, the near side gives 280, so the answer is true.
  if (i64(h) >= 2 * (d + half)) return false;
  if (i64(h) >= 2 * (d - half)) return true;
  const i64 ex = i64(extra_x) + s.reach_x, ey = i64(extra_y) + s.reach_y;
  return (i64(x) - half) * i64(h) / d + ofx < ex + 320 &&
         (i64(x) + half) * i64(h) / d + ofx > -ex &&
         (i64(y) - half) * i64(h) / d + ofy < ey + height &&
         (i64(y) + half) * i64(h) / d + ofy > -ey;
}

}  // namespace scene_hooks_test::reference

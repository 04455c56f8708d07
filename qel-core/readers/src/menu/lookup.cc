// Pointer lookup over the targets, by screen point and by ray, and the presses that walk the
// game's cursor to an entry.
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>

#include "menu/kinds.h"
#include "qel_core/readers/menu.h"

namespace qel_core::menu {

namespace {

// --- Segments ----------------------------------------------------------------------------------

Point minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The point at parameter t: 0 gives p and 1 gives p + d, so t must already be clamped for the
// result to stay on the segment.
Point along(const Point& p, const Point& d, float t) {
  return {p[0] + d[0] * t, p[1] + d[1] * t, p[2] + d[2] * t};
}

float dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float unit_clamp(float t) { return std::clamp(t, 0.0f, 1.0f); }

// Below this a segment is a point, and two directions are parallel.
constexpr float kDegenerate = 1.1920929e-7f;

// The distance between the closest points of segments p + s*d (0 <= s <= 1) and q + t*e.
float segment_distance(const Point& p, const Point& d, const Point& q, const Point& e) {
  // a and ee below are squared lengths, so the kDegenerate tests work on squares: a segment
  // shorter than about 0.000345 units counts as a point.
  const Point r = minus(p, q);
  const float a = dot(d, d);
  const float f = dot(e, r);
  const float ee = dot(e, e);
  float s = 0;
  float t = 0;
  // s and t stay 0 here, which leaves the distance between p and q and avoids dividing by a zero
  // length.
  if (a <= kDegenerate && ee <= kDegenerate) {
    // Two points.
  } else if (a <= kDegenerate) {
    // Only the first segment is a point, so p is projected onto the second and held to its ends.
    t = unit_clamp(f / ee);
  } else {
    const float c = dot(d, r);
    if (ee <= kDegenerate) {
      // The mirror case: q is projected onto the first segment. The sign flips because r runs from
      // q to p.
      s = unit_clamp(-c / a);
    } else {
      const float b = dot(d, e);
      // This falls to zero as the directions become parallel. Any s then serves as a start, so 0
      // is taken instead of dividing by almost nothing.
      const float denominator = a * ee - b * b;
      s = denominator > kDegenerate ? unit_clamp((b * f - c * ee) / denominator) : 0.0f;
      // The best t for the s just chosen. When it falls outside 0 to 1 it is pinned to that end,
      // and s must be worked out again for the pinned point, since the earlier s belonged to the
      // unclamped t.
      t = (b * s + f) / ee;
      if (t < 0) {
        t = 0;
        s = unit_clamp(-c / a);
      } else if (t > 1) {
        t = 1;
        s = unit_clamp((b - c) / a);
      }
    }
  }
  const Point between = minus(along(p, d, s), along(q, e, t));
  return std::sqrt(dot(between, between));
}

// --- Cursor steps ------------------------------------------------------------------------------

std::optional<GameAction> grid_step(const Grid& grid, std::optional<std::size_t> selected,
                                    std::size_t target) {
  if (!selected) return std::nullopt;
  // Zero columns would divide by zero below, so they count as one.
  const std::size_t k = std::max<std::size_t>(grid.columns, 1);
  // Rows are settled before columns. With two columns, going from entry 1 to entry 4 compares rows
  // 0 and 2 and gives Down; from entry 5, already on row 2, it gives Left.
  if (target / k != *selected / k)
    return target / k > *selected / k ? GameAction::Down : GameAction::Up;
  return target > *selected ? GameAction::Right : GameAction::Left;
}

// The shorter way round; a selection or target off the ring has no way.
std::optional<GameAction> ring_step(const Ring& ring, std::optional<std::size_t> selected,
                                    std::size_t target) {
  const std::size_t m = ring.count;
  if (!selected || m == 0 || *selected >= m || target >= m) return std::nullopt;
  // m is added before subtracting so the unsigned value cannot wrap. In a ring of 4, going from 3
  // to 0 gives (0 + 4 - 3) % 4 = 1, one press of next; going from 0 to 3 gives 3, more than half,
  // so the opposite press is chosen. An exact half, 2 of 4, goes by next.
  const std::size_t forward = (target + m - *selected) % m;
  return forward > m / 2 ? opposite(ring.next) : ring.next;
}

// The compass sectors in the order they are tried, in game angles (4096 to a turn).
struct Sector {
  GameAction action;
  std::int64_t from;
  std::int64_t to;
  std::int64_t also_from = 1;  // a second span, empty when from > to
  std::int64_t also_to = 0;
};
// The spans cover -2048 to 2048 without gap or overlap, so an angle belongs to exactly one sector.
// Left needs two spans because it straddles the point where the angle jumps from 2048 to -2048.
// The array order also decides which direction claims an entry first in the search.
constexpr std::array<Sector, 4> kSectors{{
    {GameAction::Right, -512, 511},
    {GameAction::Down, -1536, -513},
    {GameAction::Left, -2048, -1537, 1536, 2048},
    {GameAction::Up, 512, 1535},
}};

bool inside(const Sector& sector, std::int64_t angle) {
  return (angle >= sector.from && angle <= sector.to) ||
         (angle >= sector.also_from && angle <= sector.also_to);
}

// Angle 0 points along +x and positive angles turn toward +z. An offset of (0, 100) is a quarter
// turn, 1024, and falls in Up; (-5, 0) gives 2048 and falls in Left. Equal positions give 0, which
// is Right.
std::int64_t game_angle(std::int64_t dx, std::int64_t dz) {
  const double turns =
      std::atan2(static_cast<double>(dz), static_cast<double>(dx)) / (2 * std::numbers::pi);
  return std::clamp<std::int64_t>(std::llround(turns * 4096),
                                  std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max());
}

// An exclusive bound on the squared distance: an entry 4096 units away along one axis has 16777216
// and is not found, while one at 4095 is.
constexpr std::int64_t kFarthest = 16'777'215;

// The entry nearest to `from` on the ground in the sector; none when no other slot lies there.
std::optional<std::size_t> nearest_in(const std::vector<Entry>& entries, const Ground& from,
                                      const Sector& sector) {
  std::optional<std::size_t> best;
  std::int64_t best_distance = kFarthest;
  for (std::size_t k = 0; k < entries.size(); k++) {
    const auto& ground = entries[k].ground;
    // The starting entry is recognised by its slot, not its index, so another entry with the same
    // slot is passed over too.
    if (!ground || ground->slot == from.slot) continue;
    const std::int64_t dx = std::int64_t{ground->x} - from.x;
    const std::int64_t dz = std::int64_t{ground->z} - from.z;
    if (!inside(sector, game_angle(dx, dz))) continue;
    const std::int64_t distance = dx * dx + dz * dz;
    // The strict comparison keeps the earlier entry when two are equally far.
    if (distance < best_distance) {
      best = k;
      best_distance = distance;
    }
  }
  return best;
}

// Breadth-first over the ground from the selected entry: each direction leads to the nearest
// entry in its sector, and a non-selectable one blocks it. The first press of the path.
std::optional<GameAction> compass_step(const std::vector<Entry>& entries,
                                       std::optional<std::size_t> selected, std::size_t target) {
  // The search reads the ground of each queued entry unchecked. This test covers the first one,
  // and nearest_in returns only entries that have ground.
  if (!selected || *selected >= entries.size() || !entries[*selected].ground) return std::nullopt;
  std::vector<std::optional<GameAction>> first(entries.size());
  std::vector<bool> visited(entries.size(), false);
  std::deque<std::size_t> queue{*selected};
  visited[*selected] = true;
  while (!queue.empty()) {
    const std::size_t s = queue.front();
    queue.pop_front();
    for (const Sector& sector : kSectors) {
      const auto next = nearest_in(entries, *entries[s].ground, sector);
      if (!next || visited[*next] || !entries[*next].ground->selectable) continue;
      // Marked when queued, not when taken out, so an entry enters the queue at most once and the
      // loop ends.
      visited[*next] = true;
      // Only the press that leaves the selected entry is kept. If Right leads to B and Down leads
      // from B to C, then C inherits Right from B, and Right is the answer for target C.
      first[*next] = s == *selected ? sector.action : first[s];
      if (*next == target) return first[*next];
      queue.push_back(*next);
    }
  }
  return std::nullopt;
}

}  // namespace

// The left and top edges belong to the rectangle, the right and bottom edges do not: x 10 with
// width 5 holds 10 but not 15. Adjoining rectangles therefore never both claim a point, and an
// empty one holds none.
bool Rect::contains(float px, float py) const {
  return x <= px && px < x + width && y <= py && py < y + height;
}

// Entries without ground win over those with it, and the first match in order is returned. Only
// then are selectable ground entries tried, where the smallest rectangle wins, so a small target
// in front of or behind a large one can still be picked.
std::optional<std::size_t> Targets::at(float x, float y) const {
  for (std::size_t k = 0; k < entries.size(); k++) {
    if (!entries[k].ground && entries[k].rect.contains(x, y)) return k;
  }
  std::optional<std::size_t> best;
  std::int32_t best_area = 0;
  for (std::size_t k = 0; k < entries.size(); k++) {
    const Entry& entry = entries[k];
    if (!entry.ground || !entry.ground->selectable || !entry.rect.contains(x, y)) continue;
    // Comparing integer keys gives even a NaN area a definite place, where a plain float
    // comparison with NaN would always be false.
    const std::int32_t area = detail::total_order_key(entry.rect.width * entry.rect.height);
    if (!best || area < best_area) {
      best = k;
      best_area = area;
    }
  }
  return best;
}

// Measures from the finite segment origin to origin + direction * length. The direction is not
// normalised here, so length is the reach in units only for a unit direction.
std::optional<std::size_t> Targets::near_ray(Point origin, Point direction, float length,
                                             float radius) const {
  const Point ray = {direction[0] * length, direction[1] * length, direction[2] * length};
  std::optional<std::size_t> best;
  float best_distance = 0;
  for (std::size_t k = 0; k < entries.size(); k++) {
    const auto& ground = entries[k].ground;
    if (!ground || !ground->selectable) continue;
    const float h = ground->height == 0 ? 1.0f : static_cast<float>(ground->height);
    const Point foot = {static_cast<float>(ground->sprite[0]),
                        static_cast<float>(ground->sprite[1]),
                        static_cast<float>(ground->sprite[2])};
    // The entry is treated as an upright segment from its sprite point, h long toward smaller y.
    const float d = segment_distance(origin, ray, foot, {0, -h, 0});
    // The tolerance grows with height: with radius 50, a height of 400 allows 140 while a height
    // of 100 keeps 50. Among those within tolerance the one closest to the ray wins, not the one
    // nearest the origin.
    if (d <= std::max(radius, 0.35f * h) && (!best || d < best_distance)) {
      best = k;
      best_distance = d;
    }
  }
  return best;
}

// None means there is nothing to press: the entry is already selected, out of range or
// unreachable. Direct steps work without a selection, since the entry carries its own press; the
// other three need one to start from.
std::optional<GameAction> Targets::step_toward(std::size_t index) const {
  if (selected == index || index >= entries.size()) return std::nullopt;
  return std::visit(detail::Overloaded{
                        [&](const Direct&) { return entries[index].select; },
                        [&](const Grid& grid) { return grid_step(grid, selected, index); },
                        [&](const Ring& ring) { return ring_step(ring, selected, index); },
                        [&](const Compass&) { return compass_step(entries, selected, index); },
                    },
                    steps);
}

}  // namespace qel_core::menu

// Pointer lookup by screen point and by ray, and the presses that walk the cursor to an entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "qel_core/readers/menu.h"

namespace qel_core::menu {
namespace {

using A = GameAction;

// Checks how a Targets value, built by hand without any game memory, answers a pointer and plans a
// cursor move. One group asks which entry lies under a screen point; a second asks which single
// button brings the selection closer to an entry for ring, grid, direct and compass steps; the
// last asks which standing body a ray passes. An empty optional means no hit or nothing to press.
// The ray lookup is also compared with a slow sampled distance on pseudo-random input, while the
// other expectations are worked out by hand.
Entry plain(Rect rect, std::optional<A> select = std::nullopt) {
  return {.rect = rect, .select = select};
}

Entry combatant(Rect rect, bool selectable, std::uint8_t slot = 0) {
  return {.rect = rect, .ground = Ground{.slot = slot, .selectable = selectable}};
}

// The left and top edges belong to a rect, the right and bottom ones do not: (10, 5) misses the
// plain entry 0 and falls to the combatant behind it. Entries 2 and 5 are identical, so (25, 25)
// shows that the earlier one wins a tie. At (42, 42) the smallest box cannot be selected and is
// passed over for the large one.
TEST(TargetsAt, PlainEntriesFirstThenTheSmallestSelectableCombatant) {
  const Targets shown{.entries = {plain({0, 0, 10, 10}), combatant({0, 0, 100, 100}, true),
                                  combatant({20, 20, 10, 10}, true),
                                  combatant({40, 40, 5, 5}, false), plain({200, 200, 10, 10}),
                                  combatant({20, 20, 10, 10}, true)}};
  const std::vector<std::pair<std::pair<float, float>, std::optional<std::size_t>>> points = {
      {{5, 5}, 0},
      {{10, 5}, 1},
      {{5, 10}, 1},
      {{25, 25}, 2},
      {{42, 42}, 1},
      {{205, 209.9f}, 4},
      {{210, 200}, std::nullopt},
      {{200, 210}, std::nullopt},
      {{100, 50}, std::nullopt},
      {{-1, 5}, std::nullopt}};
  for (const auto& [point, index] : points) {
    EXPECT_EQ(shown.at(point.first, point.second), index) << point.first << ", " << point.second;
  }
}

// `press` is the one button expected next, not the whole way; a caller reaches `target` by asking
// again after each move.
struct Step {
  std::string what;
  Steps steps;
  std::optional<std::size_t> selected;
  std::size_t target;
  std::optional<A> press;
};

// Even entries select with Right, odd ones with Left, and entry 3 with nothing; direct steps alone
// depend on this. `count` must be at least 4 because entry 3 is written unconditionally.
Targets of_steps(const Step& s, std::size_t count) {
  Targets out{.entries = std::vector<Entry>(count), .selected = s.selected, .steps = s.steps};
  for (std::size_t k = 0; k < count; k++) out.entries[k].select = k % 2 ? A::Left : A::Right;
  out.entries[3].select.reset();
  return out;
}

// A ring goes the shorter way round: in 7 entries, 1 to 4 is 3 forward against 4 back, and 1 to 5
// is 4 against 3. Going back needs the opposite of `next`; Confirm has none, so it is pressed even
// where back would be shorter. A grid settles the row before the column: with 3 columns, 4 is row
// 1, column 1 and 2 is row 0, column 2, so Up comes first.
TEST(StepToward, RingGridAndDirectSteps) {
  const Ring seven{7, A::Up};
  const std::vector<Step> steps = {
      {"ring 6 to 1 goes forward", seven, 6, 1, A::Up},
      {"ring 1 to 6 goes back", seven, 1, 6, A::Down},
      {"ring 1 to 4 is half way: forward", seven, 1, 4, A::Up},
      {"ring 1 to 5 goes back", seven, 1, 5, A::Down},
      {"ring onto the selection", seven, 3, 3, std::nullopt},
      {"ring without a selection", seven, std::nullopt, 3, std::nullopt},
      {"ring of none", Ring{0, A::Up}, 0, 1, std::nullopt},
      {"ring with the selection off it", Ring{4, A::Up}, 5, 1, std::nullopt},
      {"ring target off it", Ring{4, A::Up}, 1, 5, std::nullopt},
      {"ring whose next is no direction", Ring{7, A::Confirm}, 1, 6, A::Confirm},
      {"ring going Left comes back Right", Ring{7, A::Left}, 1, 6, A::Right},
      {"grid: an earlier row before a later column", Grid{3}, 4, 2, A::Up},
      {"grid: a later row before an earlier column", Grid{3}, 4, 6, A::Down},
      {"grid: same row, later", Grid{3}, 4, 5, A::Right},
      {"grid: same row, earlier", Grid{3}, 4, 3, A::Left},
      {"grid of 0 columns is one column", Grid{0}, 1, 0, A::Up},
      {"grid without a selection", Grid{3}, std::nullopt, 0, std::nullopt},
      {"direct: the target's own press", Direct{}, std::nullopt, 5, A::Left},
      {"direct: a target without one", Direct{}, 1, 3, std::nullopt},
      {"direct: a target out of range", Direct{}, 1, 9, std::nullopt},
      {"direct onto the selection", Direct{}, 5, 5, std::nullopt},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(of_steps(s, 9).step_toward(s.target), s.press) << s.what;
  }
}

Entry standing(std::uint8_t slot, std::int16_t x, std::int16_t z, bool selectable = true) {
  return {.ground = Ground{.slot = slot, .x = x, .z = z, .selectable = selectable}};
}

TEST(StepToward, CompassSearchesTheGroundBreadthFirst) {
  // From 0 the target 2 lies straight Up, behind 3; the way round leads Right over 1 and 4.
  const std::vector<Entry> ground = {standing(0, 0, 0), standing(1, 100, 0), standing(2, 0, 100),
                                     standing(3, 0, 50, false), standing(4, 100, 100)};
  // +x is Right and +z is Up. An unselectable combatant still hides what stands behind it, so Up
  // from 0 leads nowhere and the path is Right to 1, Up to 4, Left to 2.
  Targets blocked{.entries = ground, .selected = 0, .steps = Compass{}};
  EXPECT_EQ(blocked.step_toward(2), A::Right) << "the path's first press";
  EXPECT_EQ(blocked.step_toward(4), A::Right);
  EXPECT_EQ(blocked.step_toward(1), A::Right);
  EXPECT_EQ(blocked.step_toward(3), std::nullopt) << "a combatant that cannot be chosen";
  EXPECT_EQ(blocked.step_toward(0), std::nullopt) << "the selected one";

  // A copy with its own entries, so `blocked` keeps entry 3 unselectable for the checks further
  // down.
  Targets open = blocked;
  open.entries[3].ground->selectable = true;
  EXPECT_EQ(open.step_toward(2), A::Up) << "through the nearest one, now selectable";
  open.selected = 4;
  EXPECT_EQ(open.step_toward(2), A::Left);
  open.selected = 2;
  EXPECT_EQ(open.step_toward(0), A::Down);

  Targets no_selection = blocked;
  no_selection.selected.reset();
  EXPECT_EQ(no_selection.step_toward(2), std::nullopt);
  // Another entry of the start's own slot is no candidate: 1 lies Right of 0 but is reached
  // round over 2.
  Targets shared{.entries = {standing(0, 0, 0), standing(0, 100, 0), standing(1, 0, 100)},
                 .selected = 0,
                 .steps = Compass{}};
  // From entry 2 at (0, 100), entry 1 is offset by (100, -100), exactly on the edge that counts as
  // Right, so the path is Up, then Right.
  EXPECT_EQ(shared.step_toward(1), A::Up);
  Targets plain_selected = blocked;
  plain_selected.entries[0].ground.reset();
  EXPECT_EQ(plain_selected.step_toward(2), std::nullopt) << "the selection stands nowhere";
}

TEST(StepToward, CompassCountsOnlyDistancesBelowTheLimit) {
  // 4095^2 counts, 4096^2 = 16,777,216 does not.
  Targets near{
      .entries = {standing(0, 0, 0), standing(1, 4095, 0)}, .selected = 0, .steps = Compass{}};
  EXPECT_EQ(near.step_toward(1), A::Right);
  Targets far{
      .entries = {standing(0, 0, 0), standing(1, 4096, 0)}, .selected = 0, .steps = Compass{}};
  EXPECT_EQ(far.step_toward(1), std::nullopt);
  // Either side of two sector edges: -512 is Right, 1536 Left.
  const std::vector<std::pair<std::pair<std::int16_t, std::int16_t>, A>> edges = {
      {{1000, -1000}, A::Right},
      {{900, -1000}, A::Down},
      {{-1000, 1000}, A::Left},
      {{-900, 1000}, A::Up}};
  for (const auto& [at, press] : edges) {
    Targets one{.entries = {standing(0, 0, 0), standing(1, at.first, at.second)},
                .selected = 0,
                .steps = Compass{}};
    EXPECT_EQ(one.step_toward(1), press) << at.first << ", " << at.second;
  }
}

// --- Rays --------------------------------------------------------------------------------------

using P = std::array<double, 3>;

P point_at(const P& p, const P& d, double s) {
  return {p[0] + d[0] * s, p[1] + d[1] * s, p[2] + d[2] * s};
}

double distance(const P& a, const P& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The least of a convex function of 0..1, sampled ever finer around the best sample.
template <class F>
double least(F f) {
  constexpr int kSamples = 30;
  double lo = 0;
  double hi = 1;
  double best = INFINITY;
  for (int level = 0; level < 6; level++) {
    double level_best = INFINITY;
    double best_at = lo;
    for (int k = 0; k <= kSamples; k++) {
      const double at = lo + (hi - lo) * k / kSamples;
      const double v = f(at);
      if (v < level_best) {
        level_best = v;
        best_at = at;
      }
    }
    best = std::min(best, level_best);
    const double step = (hi - lo) / kSamples;
    lo = std::max(0.0, best_at - step);
    hi = std::min(1.0, best_at + step);
  }
  return best;
}

// Both segments sampled: the ray's points, and for each the body's points.
double brute_distance(const P& origin, const P& ray, const P& foot, double h) {
  // y grows downward, so a body rises from its foot toward negative y.
  const P up{0, -h, 0};
  // The inner minimum over the body is itself convex along the ray, which is what allows least to
  // be nested. One call measures 186 x 186 distances.
  return least([&](double s) {
    const P on_ray = point_at(origin, ray, s);
    return least([&](double t) { return distance(on_ray, point_at(foot, up, t)); });
  });
}

TEST(NearRay, AgreesWithSamplingBothSegments) {
  // A fixed seed, so a failing trial number can be reproduced with the same standard library.
  std::mt19937 random(97);
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  auto whole = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  int checked_misses = 0;
  for (int trial = 0; trial < 400; trial++) {
    const Ground body{.selectable = true,
                      .sprite = {whole(-20, 20), whole(-20, 20), whole(-20, 20)},
                      .height = static_cast<std::uint16_t>(trial % 10 == 0 ? 0 : whole(1, 40))};
    Point origin{float(uniform(-30, 30)), float(uniform(-30, 30)), float(uniform(-30, 30))};
    Point direction{float(uniform(-1, 1)), float(uniform(-1, 1)), float(uniform(-1, 1))};
    float length = float(uniform(0, 40));
    if (trial % 7 == 0) direction = {0, trial % 2 ? 1.0f : -0.5f, 0};  // parallel to the body
    if (trial % 11 == 0) length = 0;                                   // a point
    // A body of height 0 is treated as 1 unit tall, and the sampled body has to match.
    const double h = body.height == 0 ? 1 : body.height;
    // The direction is not normalised: the ray ends at origin + direction x length, whatever the
    // direction's own size.
    const P ray{double(direction[0]) * length, double(direction[1]) * length,
                double(direction[2]) * length};
    const double d =
        brute_distance({origin[0], origin[1], origin[2]}, ray,
                       {double(body.sprite[0]), double(body.sprite[1]), double(body.sprite[2])}, h);
    const Targets one{.entries = {{.ground = body}}};
    // The margin of 0.001 on either side absorbs sampling error and the rounding of d to float.
    EXPECT_EQ(one.near_ray(origin, direction, length, float(d + 1e-3)), 0u) << trial << ": " << d;
    // A body is also hit within 0.35 of its height whatever radius is given, so a miss can only be
    // expected beyond that distance.
    if (d - 1e-3 > 0.35 * h) {
      checked_misses++;
      EXPECT_EQ(one.near_ray(origin, direction, length, float(d - 1e-3)), std::nullopt)
          << trial << ": " << d;
    }
  }
  // Guards the condition above: if it let few trials through, the misses would go practically
  // untested.
  EXPECT_GT(checked_misses, 200);
}

TEST(NearRay, TheNearestSelectableBodyWithinReach) {
  auto body = [](std::int32_t x, std::uint16_t height, bool selectable = true) {
    return Entry{.ground = Ground{.selectable = selectable, .sprite = {x, 0, 0}, .height = height}};
  };
  // The ray runs along x at y = -5, from x = -100 to 100, z = 3 in front of the bodies.
  const Point origin{-100, -5, 3};
  const Point along{1, 0, 0};
  // Bodies stand on y = 0, so one 10 tall covers y = -5 and is 3 away, within 3.1. One 4 tall ends
  // 1 short of the ray, which makes it sqrt(10), about 3.16, away and out of reach. The body at x
  // = 300 is 200 past the ray's end.
  const std::vector<std::pair<Targets, std::optional<std::size_t>>> cases = {
      {{.entries = {body(0, 10), body(50, 10)}}, 0u},         // equal: the earlier
      {{.entries = {body(0, 10, false), body(50, 10)}}, 1u},  // skips the unselectable
      {{.entries = {plain({}), body(50, 4)}}, std::nullopt},  // sqrt(1 + 9) away
      {{.entries = {body(50, 4), body(20, 6)}}, 1u},          // the one it crosses
      {{.entries = {body(300, 100)}}, std::nullopt},          // beyond the ray's end
  };
  for (const auto& [targets, index] : cases) {
    EXPECT_EQ(targets.near_ray(origin, along, 200, 3.1f), index);
  }
  // A tall body reaches the ray with a third of its height though the radius does not.
  const Targets tall{.entries = {body(0, 100)}};
  // The height of 100 gives a reach of 35: 30 in front is a hit and 36 is not, though the radius
  // is just 1.
  EXPECT_EQ(tall.near_ray({-100, -50, 30}, along, 200, 1), 0u);
  EXPECT_EQ(tall.near_ray({-100, -50, 36}, along, 200, 1), std::nullopt);
}

}  // namespace
}  // namespace qel_core::menu

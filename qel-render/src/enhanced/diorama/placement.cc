// The world's place on the diorama's table: its centre, turn and scale following the game camera,
// smoothed over time.
#include "qel_render/enhanced/diorama/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qel_render/enhanced/diorama/steps.h"

namespace qel_render::enhanced::diorama {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kSnapTurn = 0.5235988f;     // 30 degrees
constexpr float kSnapJumpTurn = 0.785398f;  // 45 degrees
constexpr float kSnapJumpMove = 0.3f;       // metres on the table
// Stands in when the camera's focus depth is 1 or less.
constexpr float kDefaultDepth = 4000;

using qel_gpu::trace::Camera;

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 times(const Vec3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
float length(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// Aᵀ v for the column-major A.
Vec3 transposed(const Mat3& a, const Vec3& v) {
  // Each result is one column of A dotted with v. For the orthonormal table axes this undoes
  // transform_vector().
  return {a[0] * v[0] + a[1] * v[1] + a[2] * v[2], a[3] * v[0] + a[4] * v[1] + a[5] * v[2],
          a[6] * v[0] + a[7] * v[1] + a[8] * v[2]};
}

// R[r][c] of the rotation in plain units.
double at(const std::array<float, 9>& r, int row, int column) {
  // The stored numbers are fixed point, with 4096 for 1.
  return double(r[column * 3 + row]) / 4096;
}

}  // namespace

// Brings an angle into the half turn either side of zero: 270 degrees becomes -90, and -190
// becomes 170. Differences of yaw go through it to take the shorter way round.
float wrap(float a) {
  const double two_pi = 2 * kPi;
  double r = std::fmod(double(a), two_pi);
  if (r < 0) r += two_pi;
  if (r > kPi) r -= two_pi;
  return float(r);
}

Placed placed_at(const Vec3& p, float yaw, float sign, float metres) {
  const float c = std::cos(yaw), s = std::sin(yaw);
  // Ry(yaw) x diag(1, -1, sign), column by column.
  Placed out;
  // The -1 turns the game's downward y axis up, and sign settles whether z is mirrored.
  out.table_axes = {c, 0, -s, 0, -1, 0, sign * s, 0, sign * c};
  Mat4& m = out.table_from_world;
  m = kIdentity4;
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 3; ++row)
      m[column * 4 + row] = metres * out.table_axes[column * 3 + row];
  // The offset cancels p after turning and scaling, so p lands on the table's origin.
  const Vec3 moved = times(transform_vector(out.table_axes, p), -metres);
  m[12] = moved[0], m[13] = moved[1], m[14] = moved[2];
  out.scale = metres;
  out.yaw = yaw;
  return out;
}

// Finds the direction from the table's centre to the head and expresses the cards' axes in world
// space. table_axes must already be set, as placed_at() does.
void Placed::face(const std::optional<Vec3>& head, const Table& table, const Mat4& anchor) {
  Vec3 v{0, 0, 1};
  if (head) {
    Vec3 in_table = transform_point(inverse(table.room_from_table(anchor)), *head);
    // Dropping the height makes cards turn about the vertical only and stay upright when the head
    // is above them.
    in_table[1] = 0;
    const float l = length(in_table);
    // With the head almost straight over the centre there is no direction to take, so the default
    // along z stays.
    if (l > 0.001f) v = times(in_table, 1 / l);
  }
  // This is the table's up axis crossed with v, which points to the right for a viewer on the side
  // v points to.
  card_right = transposed(table_axes, {v[2], 0, -v[0]});
  card_up = transposed(table_axes, {0, 1, 0});
  facing = transposed(table_axes, v);
}

// The next follow() takes its targets at once instead of easing to them. The scene, its scale and
// the lift are kept.
void Placement::recenter() {
  position.reset();
  yaw.reset();
  last_anchor.reset();
}

float Placement::dim(double now) const {
  if (!settle_time) return 0;
  // Falls from 1 to 0 in a quarter of a second after a jump: 0.1 seconds in, it is 0.6.
  return std::clamp(float(1 - 4 * (now - *settle_time)), 0.0f, 1.0f);
}

std::optional<Placed> Placement::update(const Camera& camera, std::string_view key, double now,
                                        float h, const Table& table) {
  // A new scene drops all the state, so neither smoothing nor scale carries over from the last
  // one.
  if (key != scene) {
    *this = Placement{};
    scene = key;
  }
  // A clock that runs backwards gives 0 and a long pause is cut to kLongestStep, so smoothing does
  // not leap after a stall.
  const double dt = last_update ? std::clamp(now - *last_update, 0.0, double(kLongestStep)) : 0.0;
  last_update = now;

  const std::array<float, 9>& r = camera.rotation;
  const double row =
      std::sqrt(at(r, 0, 0) * at(r, 0, 0) + at(r, 0, 1) * at(r, 0, 1) + at(r, 0, 2) * at(r, 0, 2));
  const double det = at(r, 0, 0) * (at(r, 1, 1) * at(r, 2, 2) - at(r, 1, 2) * at(r, 2, 1)) -
                     at(r, 0, 1) * (at(r, 1, 0) * at(r, 2, 2) - at(r, 1, 2) * at(r, 2, 0)) +
                     at(r, 0, 2) * (at(r, 1, 0) * at(r, 2, 1) - at(r, 1, 1) * at(r, 2, 0));
  // Written as negations so that NaN fails too. Past this point dividing by row is defined.
  if (!(row > 0) || !(std::fabs(det) >= 1e-9)) return std::nullopt;
  // Gives the table axes a determinant of the same sign as the camera's, so the scene does not
  // come out mirrored.
  const float sign = det < 0 ? 1.0f : -1.0f;
  // For an unturned camera sign is -1, atan2(0, -1) is pi and the yaw is 0.
  const float target_yaw = float(kPi - std::atan2(at(r, 0, 2), sign * at(r, 2, 2)));

  Vec3 p{};
  float turn = 0, metres = 0;
  if (camera.mode == 1 && camera.stage) {
    const BattleTable& b = battle_table(camera, sign, h, now);
    p = b.centre, turn = b.yaw, metres = b.scale;
  } else {
    // Set once per scene and then kept, so later changes of focus depth do not resize the table.
    if (!scale) {
      const float depth = camera.focus_depth > 1 ? camera.focus_depth : kDefaultDepth;
      // k is the width in world units to fit in 0.9 metres. Depth 4000 with h 320 and row 1 gives
      // 4000, a scale of 0.000225.
      const double k = std::max(double(depth) * 320 / h / row, 1.0);
      scale = float(0.9 / k);
    }
    // follow() reads the scale and sets the yaw, so it must run between the two.
    p = follow(camera, r, target_yaw, dt, now, h, table);
    turn = *yaw, metres = *scale;
  }
  return placed_at(p, turn, sign, metres * table.scale);
}

// Moves the stored position and yaw toward the camera's and returns the position. A jump also
// restarts the dimming.
Vec3 Placement::follow(const Camera& camera, const std::array<float, 9>&, float target_yaw,
                       double dt, double now, float, const Table& table) {
  if (camera.value18) {
    // Metres per world unit; the floor keeps the divisions below finite.
    const float u = std::max(table.scale * *scale, 1e-9f);
    const float cap = 0.44f / u;
    const float raw = *camera.value18 - camera.focus[1];
    float goal = std::min(cap, std::max(raw, 0.0f));
    // Eases with a time constant of three seconds, covering about 63% of the gap in that time.
    if (lift) goal = *lift + (goal - *lift) * float(1 - std::exp(-dt / 3));
    // The lift may trail the raw value by at most 0.2 metres on the table. With u at 0.001, a raw
    // 400 and an eased 50 give 200.
    lift = std::min(cap, std::max(0.0f, std::max(goal, raw - 0.2f / u)));
  } else {
    lift.reset();
  }
  // Raising the scene moves the table's centre down toward the ground: the game's y axis
  // points down.
  const Vec3 goal{camera.focus[0], camera.focus[1] + lift.value_or(0.0f), camera.focus[2]};

  bool jump = false;
  // In this mode a jump is judged against the previous update's target, not the smoothed position,
  // so a steady pan does not trigger it.
  if (table.turns == 1) {
    jump = last_anchor && (length(minus(goal, last_anchor->first)) * *scale > kSnapJumpMove ||
                           std::fabs(wrap(target_yaw - last_anchor->second)) > kSnapJumpTurn);
    // The anchor follows every snap-mode update.
    last_anchor = std::pair{goal, target_yaw};
  }
  // The exponential makes the easing depend on elapsed time rather than on the number of updates.
  const float a = float(1 - std::exp(-dt / 0.3));
  bool jumped = jump;
  if (position && !jump) {
    position = add(*position, times(minus(goal, *position), a));
  } else {
    position = goal;
  }
  if (!yaw) {
    yaw = target_yaw;
  } else if (table.turns == 0) {
    // Wrapping the difference turns the short way: from 170 to -170 degrees is a turn of 20.
    yaw = *yaw + wrap(target_yaw - *yaw) * a;
  } else if (table.turns == 1) {
    // The yaw holds still until the camera is 30 degrees off, then takes the whole turn at once.
    if (jump || std::fabs(wrap(target_yaw - *yaw)) >= kSnapTurn) {
      yaw = target_yaw;
      jumped = true;
    }
  }
  if (jumped) settle_time = now;
  return *position;
}

const BattleTable& Placement::battle_table(const Camera& camera, float sign, float h, double now) {
  const qel_gpu::trace::Stage& stage = *camera.stage;
  const bool standing = stands(stage);
  // The stored table is reused while both points match exactly. One laid out without combatants is
  // replaced when they appear; one laid out with them stays as they move.
  if (battle && battle->point_a == stage.point_a && battle->point_b == stage.point_b &&
      (battle->flags[0] != 0 || !standing))
    return *battle;
  settle_time = now;

  const Vec3 d = minus(stage.point_a, stage.point_b);
  const float across = std::hypot(d[0], sign * d[2]);
  // With the points one above the other there is no heading, so the yaw is 0.
  const float turn = across > 0.001f ? float(kPi - std::atan2(d[0], sign * d[2])) : 0.0f;
  BattleTable b;
  b.point_a = stage.point_a;
  b.point_b = stage.point_b;
  b.yaw = turn;
  float size = 0;
  if (!standing) {
    b.centre = stage.point_a;
    size = std::max(length(d) * 320 / h, 1.0f);
  } else {
    // Into the battle axis by the yaw (with the mirror sign), and back.
    const float c = std::cos(turn), s = std::sin(turn);
    const std::array<float, 9> into{c, 0, -s * sign, 0, 1, 0, s * sign, 0, c};
    // The transpose of the matrix above, and so its inverse.
    const std::array<float, 9> back{c, 0, s * sign, 0, 1, 0, -s * sign, 0, c};
    Vec3 low{std::numeric_limits<float>::infinity(), 0, std::numeric_limits<float>::infinity()};
    Vec3 high{-low[0], 0, -low[2]};
    float lowest_feet = std::numeric_limits<float>::lowest(), tallest = 0;
    for (const auto& combatant : stage.combatants) {
      // Empty places are skipped; stands() has ensured that at least one is filled, so the box
      // becomes finite.
      if (!combatant) continue;
      const Vec3 t = battle_position(into, combatant->position);
      low = {std::min(low[0], t[0]), 0, std::min(low[2], t[2])};
      high = {std::max(high[0], t[0]), 0, std::max(high[2], t[2])};
      // The y axis points down, so the largest y is the lowest ground.
      lowest_feet = std::max(lowest_feet, combatant->position[1]);
      tallest = std::max(tallest, combatant->size);
    }
    const Vec3 middle = battle_position(back, {(low[0] + high[0]) / 2, 0, (low[2] + high[2]) / 2});
    b.centre = {middle[0], lowest_feet, middle[2]};
    const float extent = std::max(std::max(high[0] - low[0], high[2] - low[2]) + tallest, 640.0f);
    // Caps the tallest combatant at 0.495 metres: one of size 1000 needs a size of about 1818, and
    // 0.9 / 1818 * 1000 is 0.495.
    size = std::max(extent, tallest * 0.9f / 0.495f);
    // Marks a layout made with combatants, which the reuse test above reads.
    b.flags[0] = 1;
  }
  b.scale = 0.9f / size;
  battle = b;
  return *battle;
}

}  // namespace qel_render::enhanced::diorama

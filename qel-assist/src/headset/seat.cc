// The seat, rectangles in the room, the screen and its pointing, the ray into the diorama's
// world, and the scale gesture with its commit to the settings.

#include <algorithm>
#include <cmath>
#include <limits>

#include "qel_assist/headset.h"

namespace qel_assist::headset {

namespace diorama = qel_render::enhanced::diorama;

namespace {

// Matrices are column-major with four floats per column: columns 0 to 2 are the axes, column 3 the
// translation.
Vec3 column(const Mat4& m, int c) { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}; }

float determinant3(Vec3 x, Vec3 y, Vec3 z) { return dot(x, cross(y, z)); }

Vec3 apply_point(const Mat4& m, Vec3 p) {
  const auto r = diorama::transform_point(m, {p.x, p.y, p.z});
  return {r[0], r[1], r[2]};
}

// Omits the translation and keeps the matrix's scale, so the result need not be unit length.
// world_ray() relies on this: a parameter t marks the same point on the ray before and after the
// transform.
Vec3 apply_direction(const Mat4& m, Vec3 d) {
  return column(m, 0) * d.x + column(m, 1) * d.y + column(m, 2) * d.z;
}

// The standard conversion of an orthonormal basis, branching on the largest diagonal term.
Quat from_basis(Vec3 x, Vec3 y, Vec3 z) {
  const float m00 = x.x, m11 = y.y, m22 = z.z;
  const float trace = m00 + m11 + m22;
  // Here s is four times w. A quarter turn about z has trace 1, so s is 2.828 and both z and w
  // come out as 0.7071. The other branches divide by four times the largest of x, y and z, which
  // keeps the divisor away from zero.
  if (trace > 0) {
    const float s = std::sqrt(trace + 1) * 2;
    return {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, s / 4};
  }
  if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1 + m00 - m11 - m22) * 2;
    return {s / 4, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
  }
  if (m11 > m22) {
    const float s = std::sqrt(1 + m11 - m00 - m22) * 2;
    return {(y.x + x.y) / s, s / 4, (z.y + y.z) / s, (z.x - x.z) / s};
  }
  const float s = std::sqrt(1 + m22 - m00 - m11) * 2;
  return {(z.x + x.z) / s, (z.y + y.z) / s, s / 4, (x.y - y.x) / s};
}

// u spans the margins too, so x can be negative: with a margin of 40 and a picture 320 wide, u = 0
// gives -40 and u = 0.5 gives 160.
std::optional<dispatch::Pointed> pane_point(const Screen& screen, const QuadHit& hit) {
  const float x = hit.u * (2 * screen.margin + screen.picture_width) - screen.margin;
  const float y = hit.v * screen.picture_height;
  if (screen.diorama) return dispatch::Pointed{dispatch::Pane{x, y}};
  return dispatch::Pointed{dispatch::Picture{x, y}};
}

// Halves away from zero; not a number gives 0.
float round_half_away(float v) { return std::isnan(v) ? 0 : std::round(v); }

}  // namespace

// This is the inverse only for a unit quaternion.
Quat conjugate(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }

Quat rotation_of(const Mat4& m) {
  const Vec3 x = column(m, 0), y = column(m, 1), z = column(m, 2);
  // No quaternion can express a mirrored basis, so a negative determinant flips x. Dividing by the
  // lengths removes scale and needs three non-zero columns.
  const float sign = determinant3(x, y, z) < 0 ? -1.0f : 1.0f;
  return from_basis(x / (length(x) * sign), y / length(y), z / length(z));
}

Mat4 pose_matrix(Quat rotation, Vec3 position) {
  const Vec3 x = rotation.rotate({1, 0, 0}), y = rotation.rotate({0, 1, 0}),
             z = rotation.rotate({0, 0, 1});
  return {x.x, x.y, x.z, 0, y.x,        y.y,        y.z,        0,
          z.x, z.y, z.z, 0, position.x, position.y, position.z, 1};
}

Seat Seat::at(const Pose& head) {
  const Vec3 f = head.rotation.rotate({0, 0, -1});
  // Only the heading is kept, so a tilted head still gives a level seat. Facing -x gives a yaw of
  // 90 degrees; looking straight up or down leaves no usable heading and gives 0.
  const float yaw = f.x * f.x + f.z * f.z > 1e-8f ? std::atan2(-f.x, -f.z) : 0.0f;
  const Quat turn{0, std::sin(yaw / 2), 0, std::cos(yaw / 2)};
  return Seat{pose_matrix(turn, head.position)};
}

Quat Seat::orientation() const { return rotation_of(room_from_seat); }

Pose Seat::place(const Pose& pose) const {
  return {orientation() * pose.rotation, apply_point(room_from_seat, pose.position)};
}

Quat Seat::relative(Quat rotation) const { return conjugate(orientation()) * rotation; }

std::optional<QuadHit> Quad::hit(Vec3 origin, Vec3 direction) const {
  const Quat back = conjugate(rotation);
  const Vec3 dl = back.rotate(direction);
  if (std::fabs(dl.z) < 1e-6f) return std::nullopt;
  const Vec3 ol = back.rotate(origin - centre);
  const float t = -ol.z / dl.z;
  // The negated comparison also rejects a NaN. t counts multiples of direction's length, so it is
  // a distance only when direction is a unit vector.
  if (!(t > 0)) return std::nullopt;
  const Vec3 p = ol + dl * t;
  const float u = p.x / width + 0.5f, v = 0.5f - p.y / height;
  // The ranges are half-open: on a quad 2 wide, local x = -1 gives u = 0 and hits, while x = 1
  // gives u = 1 and misses.
  if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) return std::nullopt;
  return QuadHit{u, v, t};
}

Screen Screen::pane(const DioramaSpace& space, Vec3 seat_position) {
  Screen screen;
  screen.diorama = space;
  screen.rotation = rotation_of(space.pane);
  screen.centre = column(space.pane, 3);
  screen.width = space.pane_width;
  screen.height = space.pane_height;
  screen.picture_width = space.picture_width;
  screen.picture_height = space.picture_height;
  screen.margin = 0;
  const Vec3 right_edge = screen.centre + screen.rotation.rotate({screen.width / 2, 0, 0});
  screen.unit = length(right_edge - seat_position) / 2.5f;
  return screen;
}

// Inverse of the mapping in pane_point(): x = -margin lies on the left edge and y = 0 on the top
// edge.
Vec3 Screen::point(float x, float y) const {
  const Vec3 local{width * ((x + margin) / (2 * margin + picture_width) - 0.5f),
                   height * (0.5f - y / picture_height), 0};
  return centre + rotation.rotate(local);
}

// The screen takes precedence over the world behind or around it; a ray that misses it counts only
// when there is a diorama.
std::optional<dispatch::Pointed> Screen::pointed(Vec3 origin, Vec3 direction) const {
  if (const auto hit = Quad{rotation, centre, width, height}.hit(origin, direction))
    return pane_point(*this, *hit);
  if (!diorama) return std::nullopt;
  if (auto ray = world_ray(*diorama, origin, direction)) return dispatch::Pointed{*ray};
  return std::nullopt;
}

std::optional<dispatch::Ray> world_ray(const DioramaSpace& space, Vec3 origin, Vec3 direction) {
  const Mat4 table_from_room = diorama::inverse(space.room_from_table);
  const Vec3 o = apply_point(table_from_room, origin);
  const Vec3 d = apply_direction(table_from_room, direction);
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  // Clips the ray against the box one axis at a time in table space, where the box is
  // axis-aligned. Starting tmin at 0 makes a ray from inside the box begin at its origin and
  // rejects a box wholly behind it.
  float tmin = 0, tmax = std::numeric_limits<float>::infinity();
  for (int a = 0; a < 3; ++a) {
    const float lo = space.bounds_min[a], hi = space.bounds_max[a];
    if (std::fabs(ds[a]) < 1e-9f) {
      if (os[a] < lo || os[a] > hi) return std::nullopt;
      continue;
    }
    const float t1 = (lo - os[a]) / ds[a], t2 = (hi - os[a]) / ds[a];
    tmin = std::fmax(tmin, std::fmin(t1, t2));
    tmax = std::fmin(tmax, std::fmax(t1, t2));
  }
  if (!(tmax > tmin)) return std::nullopt;
  const Mat4 world_from_room = diorama::inverse(space.room_from_world);
  const Vec3 entry = apply_point(world_from_room, origin + direction * tmin);
  const Vec3 exit = apply_point(world_from_room, origin + direction * tmax);
  const Vec3 along = exit - entry;
  // The direction runs the whole way from entry to exit, so a length of 1 covers exactly the part
  // inside the box. The tolerance grows as the world shrinks: a world_scale of 0.02 gives 2, and
  // the lower bound prevents division by zero.
  return dispatch::Ray{{entry.x, entry.y, entry.z},
                       {along.x, along.y, along.z},
                       1.0f,
                       0.04f / std::max(space.world_scale, 0x1p-23f)};
}

void Scaling::set_view(std::optional<std::uint16_t> percent) {
  if (percent) {
    view = OnDiorama{static_cast<float>(*percent) / 100};
    if (std::holds_alternative<ScreenGesture>(active)) active = std::monostate{};
    return;
  }
  // end() must run here so that the diorama scale reached so far is committed. A screen gesture
  // can simply be dropped above, because to() has already written its result to screen.
  if (std::holds_alternative<DioramaGesture>(active)) end();
  view = OnScreen{};
}

void Scaling::begin() {
  if (const auto* on = std::get_if<OnDiorama>(&view))
    active = DioramaGesture{on->scale, on->scale};
  else
    active = ScreenGesture{screen};
}

// factor is relative to the scale at begin(), not to the previous call: from a start of 1.5, 2
// gives 3 and a later 1 returns to 1.5. The argument order of max and min turns a NaN into the
// lower limit.
void Scaling::to(float factor) {
  if (const auto* gesture = std::get_if<ScreenGesture>(&active))
    screen = std::min(3.0f, std::max(0.4f, factor * gesture->start));
  else if (auto* diorama = std::get_if<DioramaGesture>(&active))
    diorama->current = std::min(4.0f, std::max(0.25f, factor * diorama->start));
}

void Scaling::end() {
  if (const auto* gesture = std::get_if<DioramaGesture>(&active)) {
    // Clamping matters even though to() has limits, since a gesture may end without a call to it:
    // a view set to 10 percent would then commit 25.
    const float n = std::clamp(round_half_away(gesture->current * 100), 25.0f, 400.0f);
    commit = static_cast<std::uint16_t>(n);
  }
  active = std::monostate{};
}

std::expected<qel_settings::Ack, qel_settings::Rejected> commit_scale(
    qel_settings::SettingsService& settings, std::uint16_t percent) {
  // The change carries a whole Graphics value, so it starts from the current settings to keep the
  // other fields.
  qel_settings::graphics::Graphics graphics = settings.settings().graphics;
  graphics.xr.diorama_scale = percent;
  return settings.apply(
      qel_settings::SettingChange{qel_settings::SettingChange::Graphics{graphics}});
}

}  // namespace qel_assist::headset

// The diorama's spaces (room, table, the game's world), the table's placement and a frame's
// snapshot of them, with the per-eye targets.
#include "qel_render/enhanced/diorama/space.h"

#include <cmath>

#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/frame/frame_renderer.h"
#include "qel_render/enhanced/pipelines.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced::diorama {
namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using Quaternion = std::array<double, 4>;  // x, y, z, w

// Column 3 gives the position, the others the axes.
Vec3 column(const Mat4& m, int c) { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}; }
Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scaled(const Vec3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
float length(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// The standard conversion of an orthonormal basis (columns x, y, z), branching on the largest
// diagonal term.
Quaternion quaternion_of(const Vec3& x, const Vec3& y, const Vec3& z) {
  const double m00 = x[0], m11 = y[1], m22 = z[2];
  const double trace = m00 + m11 + m22;
  Quaternion q{};
  // Here s is four times w. The identity has a trace of 3, so s is 4 and the result is (0, 0, 0,
  // 1).
  if (trace > 0) {
    const double s = std::sqrt(trace + 1) * 2;
    q = {(y[2] - z[1]) / s, (z[0] - x[2]) / s, (x[1] - y[0]) / s, s / 4};
  } else if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(1 + m00 - m11 - m22) * 2;
    q = {s / 4, (y[0] + x[1]) / s, (z[0] + x[2]) / s, (y[2] - z[1]) / s};
  } else if (m11 > m22) {
    const double s = std::sqrt(1 + m11 - m00 - m22) * 2;
    q = {(y[0] + x[1]) / s, s / 4, (z[1] + y[2]) / s, (z[0] - x[2]) / s};
  } else {
    const double s = std::sqrt(1 + m22 - m00 - m11) * 2;
    q = {(z[0] + x[2]) / s, (z[1] + y[2]) / s, s / 4, (x[1] - y[0]) / s};
  }
  return q;
}

// The rotation of q as the upper 3 x 3 of a pose.
Mat4 pose_of(const Quaternion& q, const Vec3& position) {
  // q must have unit length, or the columns would not come out as unit axes.
  const auto [x, y, z, w] = q;
  Mat4 m = kIdentity4;
  m[0] = float(1 - 2 * (y * y + z * z));
  m[1] = float(2 * (x * y + z * w));
  m[2] = float(2 * (x * z - y * w));
  m[4] = float(2 * (x * y - z * w));
  m[5] = float(1 - 2 * (x * x + z * z));
  m[6] = float(2 * (y * z + x * w));
  m[8] = float(2 * (x * z + y * w));
  m[9] = float(2 * (y * z - x * w));
  m[10] = float(1 - 2 * (x * x + y * y));
  m[12] = position[0], m[13] = position[1], m[14] = position[2];
  return m;
}

// Worked in double precision to limit rounding; a negative result means the three columns form a
// mirrored basis.
double det3(const Vec3& x, const Vec3& y, const Vec3& z) {
  return double(x[0]) * (double(y[1]) * z[2] - double(y[2]) * z[1]) -
         double(y[0]) * (double(x[1]) * z[2] - double(x[2]) * z[1]) +
         double(z[0]) * (double(x[1]) * y[2] - double(x[2]) * y[1]);
}

// A vertex counts as placed if it carries a view position or, failing that, a positive depth.
bool placed(const qel_gpu::trace::TraceVertex& v) { return v.view.has_value() || v.depth > 0; }

// Tells whether an op belongs to the rebuilt scene, which first_scene() uses to find where the
// backdrop ends.
bool drawn_scene(const Primitive& p, const std::optional<ScreenOffset>& scene) {
  if (p.revealed || p.backdrop) return false;
  // This must come before the next test, which dereferences the projection's offset.
  if (p.class_of == qel_gpu::trace::Class::kFlat || !p.projection) return false;
  // When the frame has a main projection offset, a primitive drawn with another one is not part of
  // the scene.
  if (scene && *projection_offset(p) != *scene) return false;
  if (!placed(p.vertices[0]) || !placed(p.vertices[1])) return false;
  // A line has two vertices, so the remaining ones are not looked at.
  if (p.shape == 3) return true;
  if (!placed(p.vertices[2])) return false;
  // Shape 0 is a triangle; any other shape left here needs its fourth vertex as well.
  return p.shape == 0 || placed(p.vertices[3]);
}

}  // namespace

// Matrices are column-major, so the product applies b first and then a.
Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = sum;
    }
  return out;
}

// m must be invertible, as the determinant is divided by without a check.
Mat4 inverse(const Mat4& m) {
  // Cofactors of the column-major matrix; the result stays column-major.
  std::array<double, 16> a{}, inv{};
  // The sums below subtract products of similar size, so they are worked in double and rounded
  // once at the end.
  for (int i = 0; i < 16; ++i) a[i] = m[i];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // The determinant comes from the first column and the four cofactors already in the result's
  // first row, which saves a second expansion.
  const double reciprocal = 1.0 / (a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12]);
  Mat4 out{};
  for (int i = 0; i < 16; ++i) out[i] = float(inv[i] * reciprocal);
  return out;
}

// Assumes an affine matrix: the bottom row is ignored and there is no division by w.
Vec3 transform_point(const Mat4& m, const Vec3& p) {
  Vec3 out{};
  for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
  return out;
}

// Applies no offset, so it suits directions and differences between points.
Vec3 transform_vector(const Mat3& m, const Vec3& v) {
  Vec3 out{};
  for (int r = 0; r < 3; ++r) out[r] = m[r] * v[0] + m[3 + r] * v[1] + m[6 + r] * v[2];
  return out;
}

Mat4 translation(const Vec3& t) {
  Mat4 m = kIdentity4;
  m[12] = t[0], m[13] = t[1], m[14] = t[2];
  return m;
}

// A positive angle turns y toward z: (0, 1, 0) becomes (0, cos, sin).
Mat4 rotation_x(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Mat4 m = kIdentity4;
  m[5] = c, m[6] = s, m[9] = -s, m[10] = c;
  return m;
}

Mat4 Table::room_from_table(const Mat4& anchor) const {
  // Read from the right: the table tilts about its own centre, then moves up by the height and
  // away along negative z, and the anchor places it in the room. Tilting after the move would
  // swing the centre round the anchor.
  return multiply(multiply(anchor, translation({0, height, -distance})), rotation_x(tilt));
}

// Gives a pose above the table's far side. The position follows the tilted table, but the
// orientation is the anchor's alone, so what hangs there is not tilted.
Mat4 Table::above(const Mat4& anchor) const {
  const Vec3 x = column(anchor, 0), y = column(anchor, 1), z = column(anchor, 2);
  const Vec3 w = column(anchor, 3);
  const double det = det3(x, y, z);
  // A quaternion cannot hold a mirroring, so a mirrored anchor has its x axis negated. Dividing by
  // the lengths also takes scale out of the orientation.
  const float sx = length(x) * (det < 0 ? -1.0f : 1.0f), sy = length(y), sz = length(z);
  const Quaternion q = quaternion_of(scaled(x, 1 / sx), scaled(y, 1 / sy), scaled(z, 1 / sz));
  const Vec3 centre = add(add(w, scaled(y, height)), scaled(z, -distance));
  const float c = std::cos(tilt), s = std::sin(tilt);
  // These are the tilted table's y and z axes, the same turn that rotation_x() makes in
  // room_from_table().
  const Vec3 up = add(scaled(y, c), scaled(z, s));
  const Vec3 back = add(scaled(z, c), scaled(y, -s));
  const Mat4 turned = pose_of(q, {0, 0, 0});
  // This small rise follows the anchor's upright axis rather than the tilted one.
  const Vec3 lift = transform_point(turned, {0, 0.02f, 0});
  // With no tilt and a plain anchor, the pose sits 0.57 up and 0.45 behind the table's centre.
  return pose_of(q, add(add(add(centre, scaled(up, 0.55f)), scaled(back, -0.45f)), lift));
}

Table::Pane Table::pane(const Mat4& anchor, float aspect) const {
  Pane out;
  out.width = kPaneWidth;
  out.height = kPaneWidth * aspect;
  out.pose = above(anchor);
  const Vec3 up = column(out.pose, 1);
  // above() gives the middle of the pane's lower edge, so the centre goes up by half the height. A
  // taller picture then grows upward and does not reach down into the table.
  for (int k = 0; k < 3; ++k) out.pose[12 + k] += up[k] * out.height / 2;
  return out;
}

// Inverts the camera so that view positions can be taken back to the game's world. Gives nothing
// when the rotation is close to singular.
std::optional<WorldFrame> WorldFrame::create(const qel_gpu::trace::Camera& camera) {
  // S[r][c] is stored at c * 3 + r.
  std::array<double, 9> s{};
  // The factor is exactly 1/4096, the fixed-point unit of the stored rotation.
  for (int i = 0; i < 9; ++i) s[i] = double(camera.rotation[i]) * 0.000244140625;
  const auto at = [&s](int r, int c) { return s[c * 3 + r]; };
  const double det = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                     at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                     at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
  // Written as a negation so that a NaN determinant is refused too.
  if (!(std::fabs(det) >= 1e-9)) return std::nullopt;
  WorldFrame f;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // The adjugate's (r, c) is the cofactor of (c, r).
      const int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
      const double cofactor = at(r0, c0) * at(r1, c1) - at(r0, c1) * at(r1, c0);
      // A full inverse and not just a transpose, so any scale in the camera's matrix is undone as
      // well.
      f.rotation[c * 3 + r] = float(cofactor / det);
    }
  for (int r = 0; r < 3; ++r) {
    double sum = 0;
    for (int c = 0; c < 3; ++c) sum += double(f.rotation[c * 3 + r]) * camera.translation[c];
    // The view's origin taken back to the world: the inverse rotation applied to the translation,
    // negated. It uses the rotation filled in above.
    f.eye[r] = float(-sum);
  }
  // Length of the matrix's first column, which is the number of view units to one world unit. The
  // sprites divide by it.
  f.scale = float(std::sqrt(at(0, 0) * at(0, 0) + at(1, 0) * at(1, 0) + at(2, 0) * at(2, 0)));
  return f;
}

Vec3 WorldFrame::point(const Vec3& view) const {
  // Undoes the camera's step of rotating and then translating; a view position of zero gives the
  // eye itself.
  return add(transform_vector(rotation, view), eye);
}

DioramaSpace DioramaSpace::of(const qel_gpu::trace::Camera& camera, const Mat4& room_from_world,
                              const Mat4& room_from_table, const Table& table, const Mat4& anchor,
                              float picture_width, float picture_height, const Mat3& table_axes,
                              float world_scale) {
  // The pane takes the picture's proportions: 320 by 240 gives 0.75. The floor of 1 avoids
  // dividing by a width of zero.
  const Table::Pane pane = table.pane(anchor, picture_height / std::max(picture_width, 1.0f));
  DioramaSpace s;
  s.camera = camera;
  s.room_from_world = room_from_world;
  s.room_from_table = room_from_table;
  s.pane = pane.pose;
  s.anchor = anchor;
  s.pane_width = pane.width;
  s.pane_height = pane.height;
  s.picture_width = picture_width;
  s.picture_height = picture_height;
  s.table_axes = table_axes;
  s.tilt = table.tilt;
  s.world_scale = world_scale;
  return s;
}

// Expresses the camera's unit rows in the room's directions, leaving the anchor out. Gives nothing
// when a row is too short to have a direction.
std::optional<ListenerAxes> DioramaSpace::listener_axes() const {
  const std::optional<Rows3> rows = camera_rows(camera.rotation);
  if (!rows) return std::nullopt;
  const float c = std::cos(tilt), s = std::sin(tilt);
  Rows3 a{};
  for (int k = 0; k < 3; ++k) {
    // From the game's world into the table's axes; the next line then applies the table's tilt
    // about x.
    const Vec3 t = transform_vector(table_axes, (*rows)[k]);
    a[k] = {t[0], c * t[1] - s * t[2], s * t[1] + c * t[2]};
  }
  // Transposes the result: each entry gathers one room component from the three camera rows, with
  // the y and z components negated.
  const Rows3 axes{Vec3{a[0][0], a[1][0], a[2][0]}, Vec3{-a[0][1], -a[1][1], -a[2][1]},
                   Vec3{-a[0][2], -a[1][2], -a[2][2]}};
  return ListenerAxes{axes, *rows};
}

Target Target::create(qel_gfx::Device& device, const qel_gfx::BindGroupLayout& layout,
                      const qel_gfx::Texture& vram, const Capture& capture, std::uint32_t width,
                      std::uint32_t height) {
  namespace usage = qel_gfx::usage;
  // A texture cannot have a side of zero, so an empty eye gets one pixel, while the target still
  // keeps the size it was given.
  const std::uint32_t w = std::max(width, 1u), h = std::max(height, 1u);
  // Colour and aux can be drawn to, sampled and copied; depth is used just while rendering.
  constexpr std::uint32_t kColourUsage =
      usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding | usage::kRenderAttachment;
  qel_gfx::Texture colour =
      texture(device, "diorama", w, h, qel_gfx::TextureFormat::Rgba8Unorm, kColourUsage);
  qel_gfx::Texture aux =
      texture(device, "diorama aux", w, h, qel_gfx::TextureFormat::Rgba8Unorm, kColourUsage);
  qel_gfx::Texture depth = texture(device, "diorama depth", w, h,
                                   qel_gfx::TextureFormat::Depth32Float, usage::kRenderAttachment);
  qel_gfx::Buffer uniform = frame::uniform_buffer(device);
  qel_gfx::BindGroup group =
      enhanced::bind_group(device, layout, uniform, vram, capture, std::nullopt);
  qel_gfx::TextureView colour_view = colour.create_view();
  qel_gfx::TextureView aux_view = aux.create_view();
  qel_gfx::TextureView depth_view = depth.create_view();
  return Target{uniform, width, height,      std::move(group), colour,
                aux,     depth, colour_view, aux_view,         depth_view};
}

std::vector<Size> eye_sizes(std::span<const DioramaEye> eyes) {
  std::vector<Size> out;
  out.reserve(eyes.size());
  // Clamped in the same way as in Target::create(), so sizes taken from here match the textures
  // made for them.
  for (const DioramaEye& e : eyes) out.push_back({std::max(e.width, 1u), std::max(e.height, 1u)});
  return out;
}

std::vector<qel_gfx::TextureView> colour_views(std::span<const Target> targets) {
  std::vector<qel_gfx::TextureView> out;
  out.reserve(targets.size());
  for (const Target& t : targets) out.push_back(t.colour_view);
  return out;
}

// Makes one target per size in the same order, all reading the same VRAM texture and capture.
std::vector<Target> targets_for(qel_gfx::Device& device, const qel_gfx::BindGroupLayout& layout,
                                const qel_gfx::Texture& vram, const Capture& capture,
                                std::span<const Size> sizes) {
  std::vector<Target> out;
  out.reserve(sizes.size());
  for (const Size& s : sizes)
    out.push_back(Target::create(device, layout, vram, capture, s[0], s[1]));
  return out;
}

// Returns the rotation's rows at unit length, gathered from column-major storage.
std::optional<Rows3> camera_rows(const std::array<float, 9>& rotation) {
  Rows3 out{};
  for (int r = 0; r < 3; ++r) {
    const Vec3 row{rotation[r], rotation[3 + r], rotation[6 + r]};
    const float l = length(row);
    // The lengths are in stored units, where a full row measures 4096, so this turns away only
    // rows that have practically vanished.
    if (l < 1.0f) return std::nullopt;  // NaN passes, as a length that is not a number may
    out[r] = scaled(row, 1 / l);
  }
  return out;
}

std::optional<std::size_t> first_scene(std::span<const TraceOp> ops) {
  // Worked out from the whole list first, because each op is then compared with it.
  const std::optional<ScreenOffset> scene = scene_offset(ops);
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const auto* p = std::get_if<Primitive>(&ops[i]);
    // Writes and fills are passed over, so the index returned is that of a primitive.
    if (p && drawn_scene(*p, scene)) return i;
  }
  return std::nullopt;
}

// The flag alone is not enough: at least one combatant must be present. battle_table() needs that
// to get a finite box.
bool stands(const qel_gpu::trace::Stage& stage) {
  if (!stage.flag_a) return false;
  for (const auto& c : stage.combatants)
    if (c) return true;
  return false;
}

}  // namespace qel_render::enhanced::diorama

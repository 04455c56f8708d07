#pragma once

// The spaces the headset diorama works in: the room (metres, y up), the table (origin at its
// centre, the scene's box from (-0.45, -0.25, -0.45) to (0.45, 0.55, 0.45)) and the game's
// world as the traced camera sees it; the table's placement from the player's settings, the
// camera seen from the world, the snapshot of all of them for one frame, the per-eye render
// targets, and three questions of a frame's trace and camera.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/capture.h"

namespace qel_render::enhanced::diorama {

using Vec3 = std::array<float, 3>;
using Rows3 = std::array<Vec3, 3>;
using Mat3 = std::array<float, 9>;   // column-major
using Mat4 = std::array<float, 16>;  // column-major

inline constexpr Mat4 kIdentity4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
inline constexpr Vec3 kBoundsMin{-0.45f, -0.25f, -0.45f};
inline constexpr Vec3 kBoundsMax{0.45f, 0.55f, 0.45f};
inline constexpr float kPaneWidth = 0.6f;

Mat4 multiply(const Mat4& a, const Mat4& b);
// The cofactor inverse with one reciprocal of the determinant; a singular matrix gives
// infinities, not a refusal.
Mat4 inverse(const Mat4& m);
// m applied to (p, 1), w dropped.
Vec3 transform_point(const Mat4& m, const Vec3& p);
Vec3 transform_vector(const Mat3& m, const Vec3& v);
Mat4 translation(const Vec3& t);
// About the x axis: y turns toward z.
Mat4 rotation_x(float angle);

// The diorama's placement settings, from the headset view settings.
struct Table {
  static constexpr std::uint8_t kScreenView = 255;  // `turns` while the screen view is chosen

  float scale = 1;         // the player's size factor
  float height = 0;        // metres above the anchor
  float distance = 0;      // metres in front of it
  float tilt = 0;          // radians
  std::uint8_t turns = 0;  // 0 smooth, 1 snap, 2 fixed

  bool operator==(const Table&) const = default;

  // The table in the room: anchor x translation(0, height, -distance) x the tilt about x.
  Mat4 room_from_table(const Mat4& anchor) const;
  // Upright, facing like the anchor, 2 cm above the top of the tilted box's back edge.
  Mat4 above(const Mat4& anchor) const;

  struct Pane {
    Mat4 pose{};
    float width = 0, height = 0;
  };
  // The pane standing on that edge; `aspect` is the picture's height over its width.
  Pane pane(const Mat4& anchor, float aspect) const;
};

// The game camera seen from the world.
struct WorldFrame {
  Mat3 rotation{};  // world from view, the camera's scale undone
  Vec3 eye{};       // the camera's position in the world
  float scale = 0;  // the length of the rotation's first column over 4096

  // None when the camera's rotation is singular.
  static std::optional<WorldFrame> create(const qel_gpu::trace::Camera& camera);
  // rotation x v + eye.
  Vec3 point(const Vec3& view) const;
};

// Listener axes (right, down, forward) and the camera's rows.
using ListenerAxes = std::pair<Rows3, Rows3>;

// The diorama's spaces for one presented frame.
struct DioramaSpace {
  qel_gpu::trace::Camera camera;
  Mat4 room_from_world{};
  Mat4 room_from_table{};
  Mat4 pane{};
  Mat4 anchor{};
  Vec3 bounds_min = kBoundsMin;
  Vec3 bounds_max = kBoundsMax;
  float pane_width = kPaneWidth;
  float pane_height = 0;
  float picture_width = 0, picture_height = 0;
  Mat3 table_axes{};  // world directions to table directions before the tilt
  float tilt = 0;
  float world_scale = 0;  // room metres per world unit

  static DioramaSpace of(const qel_gpu::trace::Camera& camera, const Mat4& room_from_world,
                         const Mat4& room_from_table, const Table& table, const Mat4& anchor,
                         float picture_width, float picture_height, const Mat3& table_axes,
                         float world_scale);
  Mat4 world_from_room() const { return inverse(room_from_world); }
  Mat4 table_from_room() const { return inverse(room_from_table); }
  // None when the camera has no rows.
  std::optional<ListenerAxes> listener_axes() const;
};

// One headset eye as the diorama gets it.
struct DioramaEye {
  Mat4 view = kIdentity4;               // eye from room
  Mat4 projection = kIdentity4;         // clip from eye
  std::uint32_t width = 0, height = 0;  // 0 counts as 1
  bool operator==(const DioramaEye&) const = default;
};

// One eye's (or the pane's) render target.
struct Target {
  qel_gfx::Buffer uniform;              // "frame replay", one PassUniform
  std::uint32_t width = 0, height = 0;  // as requested
  qel_gfx::BindGroup bind_group;
  qel_gfx::Texture colour;  // "diorama", at least 1 x 1
  qel_gfx::Texture aux;     // "diorama aux"
  qel_gfx::Texture depth;   // "diorama depth"
  qel_gfx::TextureView colour_view, aux_view, depth_view;

  static Target create(qel_gfx::Device& device, const qel_gfx::BindGroupLayout& layout,
                       const qel_gfx::Texture& vram, const Capture& capture, std::uint32_t width,
                       std::uint32_t height);
};

using Size = std::array<std::uint32_t, 2>;
// One size per eye, 0 taken as 1.
std::vector<Size> eye_sizes(std::span<const DioramaEye> eyes);
std::vector<qel_gfx::TextureView> colour_views(std::span<const Target> targets);
std::vector<Target> targets_for(qel_gfx::Device& device, const qel_gfx::BindGroupLayout& layout,
                                const qel_gfx::Texture& vram, const Capture& capture,
                                std::span<const Size> sizes);

// The rotation's rows (stored column by column, 4096 for 1), each normalised; none when one
// is shorter than 1.
std::optional<Rows3> camera_rows(const std::array<float, 9>& rotation);
// The index of the first op that is a drawn 3-D scene primitive.
std::optional<std::size_t> first_scene(std::span<const qel_gpu::trace::TraceOp> ops);
// The stand flag is set and some combatant is present.
bool stands(const qel_gpu::trace::Stage& stage);

}  // namespace qel_render::enhanced::diorama

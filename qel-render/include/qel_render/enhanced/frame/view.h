#pragma once

// The frame renderer's camera maths: affine transforms in double precision, a traced camera
// decomposed for blending (rotation, uniform scale, residual, pivot, eye), the clocks and tracks
// of one blend, the screen projection of a frame's 3-D world, and the two records a caller
// hands to the frame preparation. Pure values; nothing here touches the GPU.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "qel_gpu/trace.h"

namespace qel_render::enhanced::frame {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;                  // three columns
using Rows = std::array<std::array<float, 4>, 3>;  // a transform as f32 rows (M | t)
using Quaternion = std::array<double, 4>;          // w, x, y, z

// M p + t. Equal when all twelve numbers are (IEEE).
struct Affine {
  Mat3 matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Vec3 translation{};

  // The placement's model-to-camera transform: its columns / 4096, its translation unscaled.
  static Affine of(const qel_gpu::trace::Placement& placement);
  // Nine 4.12 values as three columns and a plain translation.
  static Affine of(std::span<const float, 9> columns, std::span<const float, 3> translation);

  // This transform first, `next` second.
  Affine then(const Affine& next) const;
  // None unless |det| > 1e-12 (a NaN determinant gives none).
  std::optional<Affine> inverse() const;
  // Each of the twelve numbers moved a fraction s of the way to `other`'s.
  Affine lerp(const Affine& other, double s) const;
  Vec3 apply(const Vec3& p) const;
  Rows rows() const;

  bool operator==(const Affine&) const = default;
};

// The f32 rows applied to a point in f32.
std::array<float, 3> mapped(const Rows& rows, const std::array<float, 3>& p);

// A traced camera decomposed so that it blends as a turn about its pivot:
// affine.matrix = scale x R(rotation) x D + residual, D negating the third column when mirrored.
struct View {
  Affine affine;  // world to camera
  Quaternion rotation{1, 0, 0, 0};
  double scale = 1;
  Mat3 residual{};
  Vec3 pivot{};
  Vec3 eye{};
  std::uint8_t mode = 0;
  bool mirrored = false;

  // None for a degenerate camera (uniform scale not above 1e-6, or no inverse).
  static std::optional<View> of(const qel_gpu::trace::Camera& camera);
  // The camera a fraction alpha of the way: the rotation along the short arc, the pivot's
  // image on a straight line.
  static Affine between(const View& from, const View& to, double alpha);
  // Whether going to `next` is a cut rather than a movement.
  bool cut_to(const View& next) const;
};

// The rotation matrix of a unit quaternion.
Mat3 rotation_matrix(const Quaternion& q);
// The angle between two rotations in radians, insensitive to the quaternions' signs.
double turn(const Quaternion& a, const Quaternion& b);
// The world point x maps into camera space as M (x - origin) + translation. The traced camera
// has origin 0 and turns about its focus.
Affine camera_affine(const qel_gpu::trace::Camera& camera);
// Field-wise equality of two traced cameras, floats as IEEE numbers.
bool same_camera(const qel_gpu::trace::Camera& a, const qel_gpu::trace::Camera& b);

// The timing of one blend, from start to start + length.
struct Clock {
  static constexpr double kFirstLength = 1.0 / 30;
  static constexpr double kLongestGap = 1.0 / 15;
  static constexpr double kShortestLength = 1.0 / 60;

  double start = 0;
  double length = kFirstLength;

  // A blend with no predecessor.
  static Clock fresh(double now) { return {now, kFirstLength}; }
  // (now - start) / length within 0 ..= 1.
  double alpha(double now) const;
  // A blend starting now after one governed by `previous`: as long as the gap since it began,
  // at least 1/60 s, or the previous length after a gap of more than 1/15 s.
  static Clock moved(const Clock& previous, double now);
};

// One blended quantity; without `from` the value jumps to `to`.
template <typename T>
struct Track {
  Clock clock;
  std::optional<T> from;
  T to;

  bool moving(double now) const { return from && clock.alpha(now) < 1; }
};

// The first-person eye, in the game camera's space.
struct Look {
  std::optional<std::array<float, 3>> pivot;  // what sprite boards turn to face
  std::array<float, 3> eye{};
  std::array<std::array<float, 3>, 3> rows{};  // game camera space into the eye's
  std::array<float, 3> up{};
  std::array<float, 2> focal{};  // target pixels
  std::array<float, 2> shift{};  // of the screen centre, target pixels
  float near = 0;
  std::uint32_t subject = 0;  // the first-person character's sprite, 0 for none

  bool operator==(const Look&) const = default;
};

// How the interface is drawn with the frame.
enum class Interface : std::uint8_t { Shown = 0, Hidden = 1, Only = 2 };

// How one target wants the tracked frame prepared. Equality is field-wise, floats as IEEE
// numbers: a NaN is never equal, 0 equals -0.
struct Framing {
  std::uint32_t margin = 0;
  std::optional<double> now;  // present: motion between frames is smoothed
  float pull_back = 0;
  bool effects = false;
  std::optional<Look> look;
  Interface interface = Interface::Shown;
  bool hold = false;

  bool operator==(const Framing&) const = default;
};

// The screen centre and plane distance of the frame's 3-D world: those of its first world
// primitive projected at the scene offset.
std::optional<std::pair<std::array<float, 2>, float>> projection(
    std::span<const qel_gpu::trace::TraceOp> ops);
std::optional<std::array<float, 2>> projection_centre(std::span<const qel_gpu::trace::TraceOp> ops);

}  // namespace qel_render::enhanced::frame

#pragma once

// Coplanar layering for scenes rebuilt as depth-tested geometry: a polygon drawn over an
// earlier one lying in the same plane is lifted one step above the highest such layer it
// overlaps, so that the depth test keeps the console's drawing order. The placed polygons are
// filed by rounded normal, plane distance bucket and square cell of their plane.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace qel_render::enhanced::diorama {

using Vec3 = std::array<float, 3>;

// A 64-bit hash of written words: h = rotate_left((h ^ w) * 0x9E3779B97F4A7C15, 29).
class CellHasher {
 public:
  void write(std::uint64_t word);
  std::uint64_t finish() const { return state_; }

 private:
  std::uint64_t state_ = 0;
};

// The normal rounded to 1/512, the plane distance's bucket and the cell in the plane.
struct CellKey {
  std::array<std::int32_t, 3> normal{};
  std::int64_t bucket = 0;
  std::int32_t x = 0, y = 0;

  bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
  std::size_t operator()(const CellKey& key) const;
};

// One placed polygon, in its plane's axes.
struct Layered {
  std::array<std::array<float, 2>, 4> points{};
  float distance = 0;  // of the plane from the origin along its normal
  float level = 0;     // the depth it was given
  std::uint8_t count = 0;
};

// The layering state of one scene build.
class Layers {
 public:
  // A polygon spanning more cells than this is placed at its own distance, apart from all.
  static constexpr std::uint64_t kMostCells = 65'536;

  // The lift (a multiple of `step`) of the polygon with the unit normal: 0 unless it overlaps
  // an earlier one of its plane (normals equal after rounding, distances within `tolerance`).
  // Fewer than three points give 0 and change nothing.
  float place(const Vec3& normal, std::span<const Vec3> points, float tolerance, float step,
              float cell_size);

  std::size_t size() const { return layered_.size(); }

 private:
  std::vector<Layered> layered_;
  std::vector<std::uint32_t> stamps_;  // the last call that examined each, 0 when new
  std::unordered_map<CellKey, std::vector<std::uint32_t>, CellKeyHash> cells_;
  std::uint32_t calls_ = 0;
};

}  // namespace qel_render::enhanced::diorama

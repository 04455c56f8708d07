#pragma once

// A whole field as the host's field snapshot reads it, built from a compact description: walk-mesh
// layers as grids of square cells (heights per grid point, attribute words and holes per cell,
// one thickness), drawables with or without actors, the camera's part of `field_view` and the
// field work's members. The mesh is written by `WalkMesh::place`; triangles can still be added or
// relinked by hand through `mesh()`.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/walk_mesh.h"

namespace qel_testkit::field {

// An attribute word with this bit set marks a hole.
inline constexpr std::uint32_t kHoleWord = 0x800000;

// `columns` x `rows` square cells of `cell` units from (x0, z0); cell k = row x columns + column
// is triangles 2k and 2k + 1 of the grid (see `WalkMesh::grid`).
struct CellGrid {
  std::int16_t x0 = 0, z0 = 0, cell = 64;
  std::uint32_t columns = 1, rows = 1;
  std::int16_t y = 0;  // every grid point's height unless `height` gives one
  std::function<std::int16_t(std::uint32_t column, std::uint32_t row)> height;
  std::map<std::uint32_t, std::uint32_t> attributes;  // words by cell; others get word 0
  std::vector<std::uint32_t> holes;                   // cells whose word has the hole bit too
  std::int8_t thickness = 0;  // the stored byte of every triangle (a quarter of its thickness)
};

// One drawable and, unless `has_actor` is false, its actor record.
struct DrawableSpec {
  std::int32_t x = 0, y = 0, z = 0;  // the drawable matrix's translation
  bool has_actor = true;
  std::uint32_t flags = 0, layer_flags = 0;
  std::int16_t radius = 16, height = 96;
  std::int16_t layer = 0;
  std::array<std::int16_t, 4> triangles = {-1, -1, -1, -1};
  std::int16_t heading = 0, heading_goal = 0;
};

struct CameraSpec {
  DescriptorRecord::Matrix scaled_world;  // rotation in 4.12 fixed point, translation
  std::int32_t projection = 256;
  std::int16_t angle = 0;
};

struct WorkSpec {
  std::int32_t controlled = -1;
  std::uint16_t open_windows = 0;
  std::uint8_t party_processing_mode = 0;
  std::uint16_t half_turn = 0;  // the word at +732
  std::int32_t random_window = 0, random_period = 0, random_count = 0;
  std::array<std::uint16_t, 32> random_steps = {};
  std::int32_t map = 0;  // mode_field_map_id
};

struct PlacedField {
  PlacedMesh mesh;
  std::uint32_t descriptors = 0;
  std::vector<std::uint32_t> actors;  // each drawable's actor record, 0 for none
  std::uint32_t end = 0;
};

class SyntheticField {
 public:
  explicit SyntheticField(std::uint32_t layers = 1) : mesh_(layers) {}

  // Adds the grid's triangles to a layer; gives the first one's index.
  std::uint16_t grid(std::uint32_t layer, const CellGrid& grid);
  // Adds a drawable; gives its index.
  std::uint32_t drawable(const DrawableSpec& drawable);
  WalkMesh& mesh() { return mesh_; }

  CameraSpec camera;
  WorkSpec work;

  // Writes the mesh from `address`, then the descriptors and actor records, and sets the
  // members of `field_view` and `field_work` that point at them or describe them.
  std::expected<PlacedField, std::string> place(qel_core::memory::GameMemory& memory,
                                                std::uint32_t address);

 private:
  std::uint8_t attribute_index(std::uint32_t word);

  WalkMesh mesh_;
  std::map<std::uint32_t, std::uint8_t> attribute_indices_ = {{0, 0}};
  std::vector<DrawableSpec> drawables_;
};

}  // namespace qel_testkit::field

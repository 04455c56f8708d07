#pragma once

// The world map's placed objects as the area data and the overlay data hold them, with values
// of this kit's own: the object model group (the model kit's), the collision mesh table (each
// face with its neighbours across its three edges, worked out from shared edges, and its
// attribute, 1 for a wall), the placement list, and the overlay's draw-mode table, light
// matrices, per-area placement objects and object 69's child list. The retail data is disc data.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/worldmap/effect_tables.h"

namespace qel_testkit::worldmap {

inline constexpr std::int16_t kWallFace = 1;
inline constexpr std::int16_t kNoNeighbour = -1;
inline constexpr std::uint32_t kMeshFaceBytes = 14;
inline constexpr std::uint32_t kMeshHeaderBytes = 8;  // face count, vertex offset

struct MeshFace {
  std::array<std::int16_t, 3> vertices{};
  std::int16_t attribute = 0;
};

struct ObjectMesh {
  std::vector<models::Svector> vertices;
  std::vector<MeshFace> faces;
};

// The face across edge k (vertex k to vertex k + 1) of face f: the first other face with the
// same two vertices, in either order; kNoNeighbour where the mesh ends.
std::array<std::int16_t, 3> mesh_neighbours(const ObjectMesh& mesh, std::size_t face);

// One record: s32 face count, the vertex array's offset from the record's start, the 14-byte
// faces (three vertex indices, three neighbours, attribute), then the vertices, 4-aligned.
std::vector<std::uint8_t> mesh_record(const ObjectMesh& mesh);

struct MeshTable {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> records;  // each record's offset from the table's start
};
// A 4-byte header (the mesh count), one offset per mesh from the table's start, the records.
MeshTable mesh_table(std::span<const ObjectMesh> meshes);

struct ObjectPlacement {
  std::int16_t model = 0, draw_mode = 0, x = 0, y = 0, z = 0;
  std::array<std::int16_t, 3> rotation{};
};
// The s16 count, then one 16-byte entry per object.
std::vector<std::uint8_t> placement_list(std::span<const ObjectPlacement> placements);

struct ObjectArea {
  static constexpr std::uint32_t kDrawModes = game_globals::worldmap_object_draw_modes;  // s16[10]
  static constexpr std::uint32_t kLightColour =
      game_globals::worldmap_light_color_matrix;  // MATRIX
  static constexpr std::uint32_t kLightDirection =
      game_globals::worldmap_light_direction_matrix;  // MATRIX
  static constexpr std::uint32_t kObject69Children =
      game_globals::worldmap_object69_children;  // s16[10]
  static constexpr std::uint32_t kRaisedPlacementObjects =
      game_globals::worldmap_area_raised_placement_objects;  // u16[10]
  static constexpr std::uint32_t kGroundPlacementObjects =
      game_globals::worldmap_area_ground_placement_objects;  // u16[10]
  static constexpr std::size_t kChildEntries = 10;           // the list's end mark included

  std::vector<models::Model> models;
  std::vector<ObjectMesh> meshes;  // by model; a model past them gets an empty mesh
  std::vector<ObjectPlacement> placements;
  // The model drawer's variants every primitive kind has: by average, nearest, farthest depth.
  std::array<std::int16_t, 10> draw_modes{0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
  // Rotation parts, 4096 = 1.0: the colour of the three lights by column, their directions by
  // row.
  std::array<std::int16_t, 9> light_colour{3200, 0, 0, 3000, 0, 0, 2600, 0, 0};
  std::array<std::int16_t, 9> light_direction{2365, -2365, 2365, 0, 0, 0, 0, 0, 0};
  std::array<std::uint16_t, 10> ground_placement_objects{};
  std::array<std::uint16_t, 10> raised_placement_objects{};
  std::vector<std::int16_t> object69_children;  // the kit ends it with -1
  // The area data's emitter records by number; the others idle.
  std::vector<std::pair<std::uint32_t, EmitterRecord>> emitters;
  // The billboards' points by terrain block; the other blocks' lists empty.
  std::map<std::uint8_t, std::vector<BillboardPoint>> billboards;

  // The three area-data sections.
  models::Blob group() const;
  MeshTable mesh_table() const;
  std::vector<std::uint8_t> placement_list() const;
  // The overlay data at its addresses; a child list with no room for its end mark is refused.
  std::expected<std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>, std::string>
  overlay_runs() const;
};

}  // namespace qel_testkit::worldmap

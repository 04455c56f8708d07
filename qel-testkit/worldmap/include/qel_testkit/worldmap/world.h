#pragma once

// A synthetic world for tests, benchmarks and manual runs, read from a small JSON description
// with bounds on every size and count: the world map's areas, each with its ten files in disc
// directory 36 (area_files.h) and its terrain; and the synthetic disc that carries them with the
// party's model files.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/worldmap/objects.h"
#include "qel_testkit/worldmap/paths.h"
#include "qel_testkit/worldmap/terrain.h"

namespace qel_testkit::worldmap {

inline constexpr std::uint32_t kWorldmapDirectory = 36;
inline constexpr std::uint32_t kMaxAreas = 20;
inline constexpr std::uint32_t kAreaFiles = 10;
inline constexpr std::uint32_t kMaxFile = 1000;  // the highest file number an area may use

struct ArrivalSpot {
  std::int16_t x = 0, entry = 0, z = 0;
};

// One area: its files are `file` + 1 to `file` + 10, in the world map's order.
struct Area {
  std::uint32_t file = 0;
  std::int16_t default_result = 0;
  Terrain terrain;
  // What the area's images, data and sounds hold follows from this.
  std::uint32_t seed = 0;
  // The animations of each texture-animation set its data holds (up to the set's slots).
  std::array<std::uint32_t, 2> texture_animations = {2, 3};
  // The placed objects its data holds: with them the model group, mesh table and placement
  // list, 256 empty billboard lists and the emitter records (idle but for its own) take their
  // placeholders' places (the description leaves them out).
  std::optional<ObjectArea> objects;
  // The path tables its data holds, each ended by its end mark; an empty table is a placeholder
  // (the description leaves them out).
  std::array<std::vector<PathRegion>, 4> paths;
  // The arrival list's spots (whole units), by arrival entry: where an entry from the field
  // places the party. None: the list holds only its end mark.
  std::vector<ArrivalSpot> arrivals;
  // Each zone's encounter data (party.h's encounter_data); an empty one is a placeholder.
  std::array<Bytes, 16> encounter_sets;

  std::uint32_t row_file() const { return file + 9; }
  std::uint32_t column_file() const { return file + 10; }
};

struct World {
  std::vector<Area> areas;
  // The colour the terrain's palettes fade toward, overlay data.
  std::array<std::uint8_t, 3> background_color = {72, 96, 136};
};

// The description's JSON text:
//   {"areas": [{"file", "blocks_x", "blocks_z", "default_result", "seed",
//     "texture_animations": [first, second], "terrain": {...}}], "background_color": [r, g, b]}
// (1 to 20 areas, their files within 1 to 1000 and apart; the seed defaults to the area's file,
// each set's animations to its slots, 2 and 3). A terrain:
//   "height": every vertex's height to start with (-128 to 127);
//   "cell": {"texture_page", "palette_bank", "water", "texture_flip", "split", "tile_u",
//     "tile_v", "encounter_set"} and "attribute": {"shape", "front_layer", "back_layer"}: every
//     cell's fields to start with;
//   "regions": [{"x", "z", "width", "depth", fields...}] (at most 4096), applied in order over
//     cells x to x + width - 1 and z to z + depth - 1 around the wrap: any cell or attribute
//     field, as a number or a list that cycles over the region's cells row by row; "height" (a
//     number or a cycling list), "height_step": [per x, per z] and "height_noise": {"seed",
//     "amplitude"} over the corners of those cells (each once, a region all the way round
//     having no far edge), set, then stepped, then shaken.
// Every field must fit its width and every height -128 to 127.
std::expected<World, std::string> read_world(std::string_view json);

// The standard synthetic disc with each area's ten files in directory 36, the party's model
// files (party_model_file) at the numbers no area uses, the other numbers empty entries.
disc::TessaluneDisc world_disc(const World& world);
// The files of that disc's directory 36, from file 1 on.
std::vector<Bytes> world_directory(const World& world);

}  // namespace qel_testkit::worldmap

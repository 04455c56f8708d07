#pragma once
// A field map described in JSON, for tests, benchmarks and manual runs: the bundle's contents
// and the companion files of directory 4 (text and compass images, effect bank, the map's image
// file, layer files), read with bounds on every size and count; and the synthetic disc that
// carries them at their file numbers.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "qel_testkit/disc/sectors.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/field/map_bundle.h"

namespace qel_testkit::field {

struct MapDescription {
  std::uint32_t map = 0;  // the map number, 0 to 4095
  MapContents contents;
  Bytes text_images;               // file 167
  Bytes effect_bank;               // file 168
  Bytes map_image;                 // file 185 + 2m
  std::vector<Bytes> layer_files;  // files 1721 on
};

// The description's JSON text. Members:
//   "map": number; "slots": [{"x", "y", "shared"}] (at most 32);
//   "image_runs": [[image...]...]; an image: {"mode", "x", "y", "width", "height",
//     "pixel": word or "pixels": [words], "palette": {"x", "y", "width", "height", "color"}};
//   "sprite_image_entries", "sprite_sets", "encounter_set", "message_table", "zones",
//     "text_images", "effect_bank", "map_image": bytes; "layer_files": [bytes];
//   "geometry_groups": [{"packet_bytes", "box_min": [x, y, z], "box_max": [x, y, z]}];
//   "walk_mesh": {"layers": [{"x", "z", "cell", "columns", "rows", "y"}]} (one grid a layer);
//   "events": {"actors", "entries": [[actor, entry, pc]], "code": bytes};
//   "messages": [{"width", "lines", "text"}] (the message table, in place of "message_table");
//   "map_image_rects": [{"x", "y", "width", "height", "pixel" or "pixels"}] (the map's image
//     file, streamed, in place of "map_image");
//   "lights": [{"direction": [x, y, z], "color": [r, g, b]}] (three); "back_color": [r, g, b];
//   "descriptors": [{"flags", "rotation": [x, y, z], "position": [x, y, z], "group"}].
// Bytes are a hex string, or {"fill": byte, "size": count}.
std::expected<MapDescription, std::string> read_map_description(std::string_view json);

// Directory 4 of a synthetic disc holding the map's bundle and companion files at their numbers
// (files before them empty), on the standard disc with its file tables where `tables` says.
std::expected<disc::TessaluneDisc, std::string> field_disc(
    const MapDescription& description,
    disc::TessaluneDisc::Tables tables = disc::TessaluneDisc::Tables::kOnDisc);

// The field directory's file numbers.
inline constexpr std::uint32_t kFieldDirectory = 4;
inline constexpr std::uint32_t kTextImagesFile = 167;
inline constexpr std::uint32_t kEffectBankFile = 168;
inline constexpr std::uint32_t kLayerModuleFile = 1721;
inline std::uint32_t bundle_file(std::uint32_t map) { return 184 + ((2 * map) & 0x1FFE); }
inline std::uint32_t map_image_file(std::uint32_t map) { return 185 + ((2 * map) & 0x1FFE); }

}  // namespace qel_testkit::field

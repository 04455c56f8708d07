#pragma once

// The slice's world map: its world (one area of the world kit's making, with the arrival spot the
// field's exit names, the region back to the field and no battle on its ground), the overlay's
// image as its file carries it, directory 36 with the area's files and the party's models, and
// the executable's geometry tables the map reads.

#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qel_testkit/field/overlay.h"
#include "qel_testkit/worldmap/world.h"

namespace qel_testkit::slice {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kWorldmapEntry = 0x80070CFC;
inline constexpr std::uint32_t kWorldmapImageEnd = 0x8009D860;  // past the map's last global
inline constexpr std::uint32_t kWorldmapAreaEnd = 0x800A0000;

std::expected<worldmap::World, std::string> slice_world();

// The addresses where a world-map row and a field row check one same-code group.
std::expected<std::set<std::uint32_t>, std::string> shared_rows();

// The battle mode's code at each world-map row whose same-code group a battle row checks too
// (address, bytes): boot derives one digest of a group from both overlays.
std::expected<std::vector<std::pair<std::uint32_t, Bytes>>, std::string> battle_shared_code();

// The overlay's image from the overlay area on: the kit's code at every world-map row and its
// tables, the world's data, the party's and gears' tables, the objects', mode 1's handlers, the
// thresholds that keep the story in area 0 and the open map's spawn list. A row the field's
// code shares (one same-code group at one address in both overlays) holds the field's bytes, and
// one whose group the battle mode's code checks holds the battle's.
std::expected<Bytes, std::string> worldmap_overlay_image(const worldmap::World& world,
                                                         const field::FieldOverlay& field);

// Directory 36 from file 1: the world kit's area files and party models, the area's song the
// slice's own.
std::vector<Bytes> worldmap_directory(const worldmap::World& world);

// The executable's sine, root and arctangent tables (address, bytes).
std::vector<std::pair<std::uint32_t, Bytes>> geometry_tables();

}  // namespace qel_testkit::slice

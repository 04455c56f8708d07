#pragma once

// The overlay tables of the world map's rotating object pairs, airship and ferry, with values of
// this kit's own: the per-area pair, airship and ferry objects, the airship's link list and the
// ferry's eight waypoints; and a placement list holding the objects they name (the fixed
// spinning pair at 12 and 14, an area's spinning and rolling pairs, an airship of 13 objects
// and a ferry of five). The retail tables are disc data.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/worldmap/objects.h"

namespace qel_testkit::worldmap {

struct VesselTables {
  static constexpr std::uint32_t kWaypointsX = game_globals::worldmap_ferry_waypoints_x;  // u16[8]
  static constexpr std::uint32_t kWaypointsZ = game_globals::worldmap_ferry_waypoints_z;  // u16[8]
  static constexpr std::uint32_t kAirshipLinks =
      game_globals::worldmap_airship_object_links;  // s16[30]
  static constexpr std::uint32_t kSpinningPairs =
      game_globals::worldmap_area_spinning_pair_objects;  // u16[2][10]
  static constexpr std::uint32_t kRollingPairs =
      game_globals::worldmap_area_rolling_pair_objects;  // u16[2][10]
  static constexpr std::uint32_t kFerryObjects =
      game_globals::worldmap_area_ferry_objects;  // u16[10]
  static constexpr std::uint32_t kAirshipObjects =
      game_globals::worldmap_area_airship_objects;  // u16[10]
  static constexpr std::size_t kAreas = 10;
  static constexpr std::size_t kLinkEntries = 30;  // the list's end mark included
  static constexpr std::size_t kWaypoints = 8;

  std::array<std::array<std::uint16_t, 2>, kAreas> spinning_pairs{};
  std::array<std::array<std::uint16_t, 2>, kAreas> rolling_pairs{};
  std::array<std::uint16_t, kAreas> airship_objects{};
  std::array<std::uint16_t, kAreas> ferry_objects{};
  // (parent, child) offsets from the airship's first object; the kit ends the list with -1.
  std::vector<std::pair<std::int16_t, std::int16_t>> airship_links;
  std::array<std::uint16_t, kWaypoints> waypoints_x{}, waypoints_z{};

  // The tables at their addresses; a link list with no room for its end mark, or a parent of
  // -1 inside it, is refused.
  std::expected<std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>, std::string>
  overlay_runs() const;
};

// The objects of the kit's vessel area, by index in the placement list.
struct VesselObjects {
  static constexpr int kFixedFirst = 12, kFixedSecond = 14;
  static constexpr int kSpinning = 16;  // and 17
  static constexpr int kRolling = 18;   // and 19
  static constexpr int kAirship = 20;   // its first object; 13 objects
  static constexpr int kAirshipObjects = 13;
  static constexpr int kFerry = 37;  // the main object; its parts 33 to 36
  static constexpr int kFerryParts = 4;
  static constexpr int kCount = 38;
};

// An area whose every table entry names the kit's vessel objects: the placements (object i
// with its own heading 100 i + 7, so each object's placed heading tells it apart), the tables
// with the airship's parts all linked under its object 12, and a loop of eight waypoints round
// (`centre_x`, `centre_z`) at `radius` units, sailed counter-clockwise seen from above.
struct VesselArea {
  std::vector<ObjectPlacement> placements;
  VesselTables tables;
};
VesselArea vessel_area(std::uint16_t centre_x, std::uint16_t centre_z, std::uint16_t radius);

// The waypoints on a ring as above, or on a line: waypoint k at (`x0` + k `step`, `z`), so that
// in an area 8 `step` units across the way from the last back to the first crosses the edge.
void set_ring_route(VesselTables& tables, std::uint16_t centre_x, std::uint16_t centre_z,
                    std::uint16_t radius);
void set_line_route(VesselTables& tables, std::uint16_t x0, std::uint16_t z, std::uint16_t step);

}  // namespace qel_testkit::worldmap

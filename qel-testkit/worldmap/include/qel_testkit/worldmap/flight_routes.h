#pragma once

// The flying vehicle's own sequences' data with values of this kit's own: the two waypoint
// tables, the emitter groups the sequences and the surface cruise start (1 the wake, 3 the
// churn on leaving layer 3, 4 the waves, 43 the sea spray; the vehicle's own 2 and 63 come with
// `flying_vehicle_emitters`), the mode table's rows 2 to 5 running the open map, and an area
// with the water, the layer-3 channel round the arrival point, the high plateau and the low
// basin that the sequences and the flight reach, with places of kind 2 in the channel and a
// solid tower across the flight's way. The retail tables and effects are disc data.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/worldmap/effect_tables.h"
#include "qel_testkit/worldmap/objects.h"
#include "qel_testkit/worldmap/paths.h"

namespace qel_testkit::worldmap {

using Runs = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;

struct RoutePoint {
  std::int16_t x = 0, z = 0;  // whole units
};

// Mode 3's table holds five points and mode 4's eight; the routes use the first four and the
// first seven, so each table's last point lies far off, where no route goes. Mode 4's last leg
// (point 5 to point 6) is longer than its fade lasts at any speed the vehicle has, so the route
// is still under way when the map is left, as the described course goes. A route's step arrives
// only within 4 units of its point on each axis and may step past it, so every leg runs along
// one axis and is a whole number of both kinds' steps long (6 and 16 units: 48 divides it).
struct RouteTables {
  static constexpr std::uint32_t kMode3Route =
      game_globals::worldmap_flying_vehicle_route_mode3;  // SVECTOR[5]
  static constexpr std::uint32_t kMode4Route =
      game_globals::worldmap_flying_vehicle_route_mode4;  // SVECTOR[8]
  static constexpr std::size_t kMode3Used = 4, kMode4Used = 7;
  // Where each route's vehicle waits in the saved game, heading toward its first point.
  static constexpr RoutePoint kMode3Start{3000, 3000}, kMode4Start{3000, 5400};
  static constexpr std::int32_t kMode4LastLeg = 2400;
  static constexpr std::int32_t kStepMultiple = 48;
  std::array<RoutePoint, 5> mode3{};
  std::array<RoutePoint, 8> mode4{};
  // Each entry as an SVECTOR (x, 0, z, 0) at its table's address.
  Runs runs() const;
};
RouteTables route_tables();

struct RouteEmitters {
  static constexpr std::uint32_t kWake = 1, kLeaveChurn = 3, kWaves = 4, kSeaSpray = 43;
  static constexpr std::array<std::uint32_t, 4> kGroups{kWake, kLeaveChurn, kWaves, kSeaSpray};
};
// The groups' first two records each (group g's are 8 g to 8 g + 7), none running until
// started, each group a colour of its own and none the vehicle's groups' colour.
std::vector<std::pair<std::uint32_t, EmitterRecord>> route_emitters();

// Rows 2 to 5 of the world map's mode table: the open map's `enter`, start and leave, the
// vehicle's start routine choosing each mode's sequence.
struct FlightModes {
  static constexpr std::uint32_t kModeTable =
      game_globals::worldmap_mode_handlers;  // WorldmapMode {enter, start, leave}
  static constexpr std::uint32_t kOpenStart = 0x80072238, kOpenLeave = 0x8007299C;
  static constexpr std::uint32_t kFirst = 2, kLast = 5;
};
Runs flight_mode_rows(std::uint32_t enter);

// The area's features, in cells of 128 units. Its layers: 0 on land; 5 on the open water (the
// second surface kind's, and one the first kind may cross); 3 in the channel round mode 2's
// arrival point (18743, 8674), which lies inside the water. The plateau's top stands higher than
// the flight's ceiling allows, the basin's floor lower than its lowest floor.
struct FlightArea {
  struct Cells {
    std::int32_t x, z, width, depth;
  };
  static constexpr Cells kWater{120, 40, 56, 50}, kChannel{140, 60, 16, 12};
  static constexpr Cells kRouteWater{20, 38, 60, 10};  // under mode 4's course
  static constexpr Cells kPlateau{22, 8, 8, 8}, kBasin{60, 8, 24, 8};
  static constexpr std::int32_t kLandLayer = 0, kWaterLayer = 5, kChannelLayer = 3;
  static constexpr std::int32_t kPlateauHeight = -104, kBasinHeight = 20;  // in 8-unit steps
  static constexpr std::int32_t kHeightUnit = 8;
  // The tower's footprint centre and half side in whole units, its floors' heights.
  static constexpr std::int16_t kTowerX = 14000, kTowerZ = 1500, kTowerHalfSide = 200;
  static constexpr std::int16_t kTowerFloors = 8, kFloorSpacing = 96;
};
// The area's description for `read_world`: 16 x 12 blocks, file 200, gently shaken land.
const char* flight_world();

// Table 2's places of kind 2 (the dive's) inside the channel, each naming its scene, entry and
// name (`link`), the first round mode 2's arrival point.
std::vector<PathRegion> dive_places();

// A solid tower for `ObjectArea`: a drawn box and its mesh, horizontal floors every
// kFloorSpacing units from the ground up, the mesh's faces all solid. Placed with an odd draw
// mode its mesh blocks the flight; the map hides object 4 of a list of five or more, so it
// belongs at another place of the list.
models::Model tower_model();
ObjectMesh tower_mesh();

}  // namespace qel_testkit::worldmap

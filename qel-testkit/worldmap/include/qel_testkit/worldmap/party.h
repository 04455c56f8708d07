#pragma once

// The party's world-map data with values of this kit's own: a zone's encounter data (its 16
// formations, each marked with its zone and number, then one weight row per level bracket),
// the level brackets, the table of cylinder hits the leader may stand in, and the party in the
// game data (characters, who rides, each character's gear). The retail tables are disc data.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"

namespace qel_testkit::worldmap {

using Runs = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;

constexpr std::uint32_t kEncounterSetBytes = 512;
constexpr std::uint32_t kFormationBytes = 32;
using WeightRow = std::array<std::uint8_t, 16>;

// Formation j of zone `zone`: its first bytes are (zone, j), the rest a pattern of both.
std::vector<std::uint8_t> encounter_data(std::uint8_t zone, const std::vector<WeightRow>& rows);

struct PartyTables {
  static constexpr std::uint32_t kLevelBrackets =
      game_globals::worldmap_encounter_level_brackets;  // u16[5]
  static constexpr std::uint32_t kStandable =
      game_globals::worldmap_cylinder_hit_standable;  // s16[2][3]: by hit kind
  // Story progress at which rows 1 to 4 begin; entry 0 is not read.
  std::array<std::uint16_t, 5> level_brackets{};
  // Free ground may be stood on; a touched or entered cylinder may not, but the flying
  // vehicle's touched edge may.
  std::array<std::int16_t, 6> standable{};
  Runs runs() const;
};
const PartyTables& party_tables();

// The party in the game data: the characters in the three places (0xFF empty), who rides, and
// the gear each place's character pilots (255 none).
struct PartyState {
  std::array<std::uint8_t, 3> members{0, 1, 2};
  std::array<std::uint8_t, 3> in_gear{0, 0, 0};
  std::array<std::uint8_t, 3> gears{0, 1, 2};
  Runs runs() const;
};

// The gears' sprites: the four video-memory placement values of each party position's gear
// sprite (in free video memory beside the members' sprites), with their addresses.
struct GearTables {
  static constexpr std::uint32_t kX = game_globals::worldmap_gear_sprite_x,
                                 kY = game_globals::worldmap_gear_sprite_y,
                                 kWidth = game_globals::worldmap_gear_sprite_width,
                                 kY2 = game_globals::worldmap_gear_sprite_y2;  // s16[3] each
  std::array<std::int16_t, 3> x{}, y{}, width{}, y2{};
  Runs runs() const;
};
const GearTables& gear_tables();

// The gears' parked places in the game data: each member's spot (flags, x, z: bits 0x3C00 of
// the flags mean parked there; whole units) and its heading.
struct VehicleSpot {
  std::uint16_t flags = 0, x = 0, z = 0;
};
struct VehicleState {
  static constexpr std::uint32_t kSpots =
      game_globals::worldmap_vehicle_spots;                                   // 6 bytes per member
  static constexpr std::uint32_t kHeadings = game_globals::game_data + 6182;  // u16[3]
  std::array<VehicleSpot, 3> spots{};
  std::array<std::uint16_t, 3> headings{};
  Runs runs() const;
};

// The flying vehicle's saved state in the game data's world-map record: its place in whole
// units, its heading, its kind (kept to 13 bits) and whether the party is aboard.
struct FlyingVehicleState {
  static constexpr std::uint32_t kPlace =
      game_globals::game_data + 6188;  // s16 x, y, z, u16 heading, u16 flags
  std::int16_t x = 0, y = 0, z = 0;
  std::uint16_t heading = 0;
  std::uint16_t kind = 0;
  bool aboard = false;
  Runs runs() const;
};

}  // namespace qel_testkit::worldmap

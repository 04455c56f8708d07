#pragma once

// The flying vehicle's game data with values of this kit's own: its four objects at the head of
// an area's placement list (the body, a cabin that takes the body's rotation, and two rotors
// placed on the body's frame, above either end of its hull), their models, the emitter records
// of the groups its boarding, flight and landings start and stop (2 the surface splash, 60 and
// 63 the low flight's wash over water and over land, 61 the landing dust, 62 the landing
// spray), and the spawn entries that
// put it and its rotors in slots 7 and 8. The retail models and emitters are disc data.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/worldmap/effect_tables.h"
#include "qel_testkit/worldmap/objects.h"
#include "qel_testkit/worldmap/spawn_lists.h"

namespace qel_testkit::worldmap {

struct FlyingVehicleObjects {
  static constexpr int kBody = 0, kCabin = 1, kFirstRotor = 2, kSecondRotor = 3, kCount = 4;
  // Model sizes in whole units (objects are drawn at half scale).
  static constexpr std::int16_t kBodyHalfWidth = 40, kBodyHalfLength = 120, kBodyHeight = 48;
  static constexpr std::int16_t kRotorHalfSpan = 110, kRotorHalfWidth = 10, kRotorThickness = 6;
  static constexpr std::int16_t kCabinHeight = 36;
  // The rotors' hubs in the body's frame, in world units while the models are drawn at half
  // scale: clear above the cabin's top, over the hull, the first at z = kRotorHubZ, the second
  // at -kRotorHubZ.
  static constexpr std::int16_t kRotorHubY = -(kBodyHeight + kCabinHeight + 12) / 2;
  static constexpr std::int16_t kRotorHubZ = 45;
};

// The body (a hull box), the cabin (a pyramid on the hull's top) and the two rotor bars, each
// rotor turning about its own hub (its model's origin); every face of each model its own shade.
std::vector<models::Model> flying_vehicle_models();

// The four placements naming models `first_model` to `first_model` + 3: the body and the cabin
// at (x, y, z) with `heading` as their y angle, the rotors at their hubs (the rotor actor links
// them to the body), the second rotor's bar turned a quarter from the first's.
std::vector<ObjectPlacement> flying_vehicle_placements(std::int16_t first_model, std::int16_t x,
                                                       std::int16_t y, std::int16_t z,
                                                       std::int16_t heading);

struct FlyingVehicleEmitters {
  static constexpr std::uint32_t kSurfaceSplash = 2, kWaterWash = 60, kLandingDust = 61;
  static constexpr std::uint32_t kLandingSpray = 62, kLandWash = 63;
  static constexpr std::array<std::uint32_t, 5> kGroups{kSurfaceSplash, kWaterWash, kLandingDust,
                                                        kLandingSpray, kLandWash};
  static constexpr std::uint32_t kPerGroup = 8;
};

// The groups' records by record number (group g's are 8 g to 8 g + 7; the kit fills the first
// two of each), none running until started, for `emitter_records`.
std::vector<std::pair<std::uint32_t, EmitterRecord>> flying_vehicle_emitters();

// An area's objects holding the vehicle as its first four at (x, y, z) with `heading`, their
// models first in the group, and the vehicle's emitter groups.
ObjectArea flying_vehicle_area(std::int16_t x, std::int16_t y, std::int16_t z,
                               std::int16_t heading);

// Slot 7 and slot 8 of the open-map list: the vehicle's and its rotors' start and update rows.
inline constexpr SpawnEntry kFlyingVehicleSpawn{0x8008E190, 0x8008E76C};
inline constexpr SpawnEntry kRotorsSpawn{0x800906E0, 0x800907F4};

}  // namespace qel_testkit::worldmap

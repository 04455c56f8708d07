// What the world-map vehicles test module and its host share beyond the party module's places
// (the argument words, the doubles' log and sprites): its entries and the scripted frames'
// record.
#pragma once

#include "mode/global_addresses.h"
#include "tests/worldmap/party/worldmap_party_ids.h"

namespace worldmap_vehicles_test {

using namespace worldmap_party_test;

enum VehicleEntry : unsigned {
  kPlaceVehicle = 100,   // record address, member
  kGearSprite,           // record address, member
  kPlayerStart,          // slot
  kPlayerResume,         // slot
  kPlayerUpdate,         // slot
  kSecondVehicleStart,   // slot
  kThirdVehicleStart,    // slot
  kSecondVehicleResume,  // slot
  kThirdVehicleResume,   // slot
  kVehicleUpdate,        // slot
  kRunParty,     // count, pad words (held << 16 | pressed per frame), states (below), flags: 1
                 // to queue the parked player's gear's cylinder, 2 for the real flying vehicle
  kRunVehicles,  // count, pad words (held << 16): the three vehicles' updates, nothing else
};

// One frame of a scripted party run: slots 1 to 6 updated in order, the flying vehicle's slot
// taking its requests (logged as kRequestTaken) or the real vehicle and its rotors running, the
// parked player's gear's cylinder queued where it stands (when asked), then the riding toggle.
// Its record, after the actors and before the toggle: the phases of slots 1 to 6 (s16 at +0),
// their hidden words (+12), the trail index (+24), the movement mode (+28), their x and z (+32,
// 8 bytes a slot), who rides (+80, u8[3]) and the gears' animations (+84, u8[3]).
constexpr unsigned kPartyRecordBytes = 96;
// The flying vehicle's saved place in the game data.
constexpr unsigned kFlyingPlace = game_globals::game_data + 6176 + 12;  // s16 x, y, z

}  // namespace worldmap_vehicles_test

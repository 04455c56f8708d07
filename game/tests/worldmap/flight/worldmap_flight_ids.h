// What the flight picture's test module and its host share: the objects suite's entries (heap,
// build, draw, link) under the same numbers, so its fixture drives this module too, and the
// flying vehicle's and its rotors' entries.
#pragma once

#include "tests/worldmap/objects/worldmap_objects_ids.h"

namespace worldmap_flight_test {

using namespace worldmap_objects_test;

enum FlightEntry : unsigned {
  kSlotsAlloc = 100,  // -
  kVehicleStart,      // slot
  kVehicleUpdate,     // slot
  kRotorsStart,       // slot
  kRotorsUpdate,      // slot
  kRequest,           // slot, code
};

}  // namespace worldmap_flight_test

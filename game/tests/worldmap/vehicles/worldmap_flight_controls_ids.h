// What the flight and surface cruise cases share with the vehicles test module: their entries
// and the per-frame record of slot 7 under scripted pads.
#pragma once

#include "worldmap_flying_ids.h"

namespace worldmap_flight_controls_test {

using namespace worldmap_flying_test;

enum FlightEntry : unsigned {
  kRunVehicleFrames = 300,  // count, pad words (held << 16 | pressed per frame), records
  kGroundHeight,            // x, z (20.12): the terrain's height there
  kWaveHeight,              // x, z (20.12): the water's height there
};

// One frame of slot 7 after its update: phase (+0), heading (+4), heading_fine (+8), turn_rate
// (+12), the camera's roll (+16) and heading (+20), pitch_state (+24), pitch (+28), velocity
// (+32), x, y, z (+36), flight_started (+48), counter (+52), route_index (+56) and whether the
// visit still runs (+60).
constexpr unsigned kVehicleRecordBytes = 64;

}  // namespace worldmap_flight_controls_test

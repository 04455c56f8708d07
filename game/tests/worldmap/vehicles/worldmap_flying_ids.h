// What the flying vehicle's cases share with the vehicles test module: their entries, the log
// tags of the music and object doubles, and the per-frame record of a run of slots 7 and 8.
#pragma once

#include "worldmap_vehicles_ids.h"

namespace worldmap_flying_test {

using namespace worldmap_vehicles_test;

enum FlyingEntry : unsigned {
  kFlyingLoad = 200,  // VECTOR address
  kFlyingSave,        // VECTOR address
  kFlyingStart,       // slot
  kFlyingResume,      // slot
  kFlyingUpdate,      // slot
  kFlightLanding,     // -: 1 started, 0 refused
  kSurfaceLanding,    // -: 1 started, 0 refused
  kRotorsStart,       // slot
  kRotorsResume,      // -
  kRotorsUpdate,      // slot
  kRunFlying,         // count, records (below): slots 7 and 8 updated in turn
  kRequest,           // slot, code: the poster's answer
};

enum FlyingCall : unsigned {
  kMusicFaded = 20,  // sequence, level, ticks
  kMusicReplaced,    // source, file
  kObjectsLinked,    // parent, child
  kEffectPlayed,     // effect (bank id << 16 | number)
};

// One frame of a run of slots 7 and 8: the update's result (+0), slot 7's phase (+4, s16), its
// y (+8), the rotors' phase (+12, s16), their spins (+16, +20) and angles (+24, +28).
constexpr unsigned kFlyingRecordBytes = 32;

}  // namespace worldmap_flying_test

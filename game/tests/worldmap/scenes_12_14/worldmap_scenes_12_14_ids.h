// What the scenes 12 and 14 test module and its host share: the entries, the routines by number,
// the doubles' call log with its tags and the words the doubles answer from.
#pragma once

namespace worldmap_scenes_12_14_test {

constexpr unsigned kHeapNext = 0x80000F00;  // u32: the next block the heap gives

// The log: a count, then per call its tag and five argument words.
constexpr unsigned kLog = 0x80180000;
constexpr unsigned kLogWords = 6;
constexpr unsigned kLogCapacity = 4096;
constexpr unsigned kNoValue = 0xFFFFFFFF;  // an emitter call without a position or angles

enum Entry : unsigned {
  kAllocSlots = 1,
  kCall,  // a: the routine, b: the slot
};

enum Routine : unsigned {
  k12DirectorStart = 1,
  k12DirectorUpdate,
  k12CameraStart,
  k12CameraUpdate,
  k12Drift4Start,
  k12Drift4Update,
  k12Drift5Start,
  k12Drift5Update,
  k12Drift9Start,
  k12Drift9Update,
  k12Drift10Start,
  k12Drift10Update,
  k12Drift12Start,
  k12Drift12Update,
  k12Drift13Start,
  k12Drift13Update,
  k12Drift16Start,
  k12Drift16Update,
  k14DirectorStart,
  k14DirectorUpdate,
  k14CameraStart,
  k14CameraUpdate,
  k14Grow45Start,
  k14Grow45Update,
  k14Grow67Start,
  k14Grow67Update,
  k14TrailUpdate,
  k14RigStart,
  k14RigUpdate,
};

// One tag per routine a double stands for.
enum Tag : unsigned {
  kStartEmitters = 1,  // group, pair(x, y) or kNoValue, z, pair(angle x, y) or kNoValue, angle z
  kStopEmitters,       // group
  kObjectsLink,        // parent, child
  kPlaceOrbit,         // distance, pair(angle x, y), angle z
  kLookAt,
  kMatrixAngles,    // matrix, angles
  kPlayEffect,      // effect
  kPlayEffect1213,  // effect
  kWaveHeight,      // x, z
};

// What the orbit placement's double writes: the eye and the look-at point.
constexpr short kOrbitEye[4] = {11, -22, 33, 1};
constexpr short kOrbitAt[4] = {-44, 55, -66, 2};

// The wave height's double, 20.12: a ripple of the whole-unit place.
constexpr int wave_height(int x, int z) { return -((((x >> 12) + 3 * (z >> 12)) & 63) << 12); }

}  // namespace worldmap_scenes_12_14_test

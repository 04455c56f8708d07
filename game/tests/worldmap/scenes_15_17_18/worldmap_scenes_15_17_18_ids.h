// What the test module of scenes 15, 17 and 18 and its host share: the routines the entry
// calls, the doubles' call log with its tags, and the words the doubles answer from.
#pragma once

namespace worldmap_scenes_15_17_18_test {

// The doubles' inputs.
constexpr unsigned kQueuedCounts = 0x80000E08;  // s32: the queued count, one less a step
constexpr unsigned kGroundHeight = 0x80000E1C;  // s32: what the terrain height gives (20.12)
constexpr unsigned kMatrixAngles = 0x80000E20;  // SVECTOR: what the matrix angles give

// The log: a count, then per call its tag and three argument words.
constexpr unsigned kLog = 0x80180000;
constexpr unsigned kLogWords = 4;
constexpr unsigned kLogCapacity = 4096;

// The entry's first argument: the routine; the second: the slot.
enum Routine : unsigned {
  kDirectorStart = 1,
  kDirectorUpdate,
  kCamera15Start,
  kCamera15Update,
  kVehicleStart,
  kVehicleUpdate,
  kFlameStart,
  kFlameUpdate,
  kGrowStart,
  kGrowUpdate,
  kScript17Start,
  kCamera17Start,
  kCamera17Update,
  kPulseStart,
  kPulseUpdate,
  kReloadUpdate,
  kScript18Start,
  kCamera18Start,
  kCamera18Update,
  kLiftStart,
  kLiftUpdate,
  kStepToward,  // a, b, c: current, target, step
  kRequest,     // a: the slot, b: the code; gives what the request gives
};

// One tag per routine a double stands for.
enum Tag : unsigned {
  kStartEmitters = 1,  // group, (x, y) pair, (z, angles' y) pair
  kStopEmitters,       // group
  kStopParticles,      // group
  kPlayEffect,         // id
  kObjectsLink,        // parent, child
  kTerrainHeight,      // x, z
  kMatrixAnglesCall,   // the matrix's first row as an (x, y) pair, its z
  kFreeBlocks,
  kResetAt,  // the fixed point's x and z
  kStreamStep,
  kVSync,
  kSync,
  kCountQueued,  // the count given
};

}  // namespace worldmap_scenes_15_17_18_test

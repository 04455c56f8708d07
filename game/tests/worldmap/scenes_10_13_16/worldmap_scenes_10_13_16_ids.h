// What the test module of scenes 10, 13 and 16 and its host share beyond the scenes suite's
// log and inputs: the routines' entry numbers, the extra doubles' tags and their inputs.
#pragma once

namespace worldmap_scenes_10_13_16_test {

// The entry: a names the routine, b the slot.
constexpr unsigned kCallRoutine = 100;
// The quad builder of scene 16: arguments at the scenes suite's kArgs (object, quads, count,
// rate).
constexpr unsigned kBuildQuads16 = 101;
// Fresh actor slots.
constexpr unsigned kAllocSlots = 102;
// Scene 16's start and leave routines.
constexpr unsigned kStart16 = 103;
constexpr unsigned kLeave16 = 104;

enum Routine : unsigned {
  kScript10Start = 1,
  kScript10Update,
  kRig10Start,
  kRig10Update,
  kGrowStart,
  kGrowUpdate,
  kTrailStart,
  kTrailUpdate,
  kBurstUpdate,
  kFloatStart,
  kFloatUpdate,
  kDirector13Start,
  kDirector13Update,
  kCamera13Start,
  kCamera13Update,
  kEffectsStart,
  kEffectsUpdate,
  kHaloStart,
  kHaloUpdate,
  kDirector16Start,
  kDirector16Update,
  kCamera16Update,
  kObject2Start,
  kObject2Update,
  kObjects01Start,
  kObjects01Update,
  kHazeStart,
  kHazeUpdate,
  kStrengthStart,
  kStrengthUpdate,
  kHazeFree,
};

// Tags of the extra doubles, after the scenes suite's.
enum Tag : unsigned {
  kScaleMatrix = 200,  // the scale's x, y, z
  kWaveHeight,         // x, z
  kStopEmitters,       // group
};

// What the wave height's double gives (s32, 20.12).
constexpr unsigned kWaveHeightResult = 0x80000E40;

}  // namespace worldmap_scenes_10_13_16_test

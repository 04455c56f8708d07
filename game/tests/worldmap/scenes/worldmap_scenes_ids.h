// What the world-map scenes test module and its host share: the entries, the doubles' call log
// with its tags, and the words the doubles answer from.
#pragma once

#include "tests/worldmap/shared/worldmap_start_leave_ids.h"

namespace worldmap_scenes_test {

using namespace worldmap_start_leave;

// The doubles' inputs.
constexpr unsigned kBusyPolls = 0x80000E04;       // s32: polls until the sample upload ends
constexpr unsigned kMusicFileSize = 0x80000E14;   // s32: the music file's aligned size
constexpr unsigned kGroundDistance = 0x80000E18;  // s32: what the ground distance gives
// The arguments of the entries that take more than three.
constexpr unsigned kArgs = 0x80000F40;  // u32[6]

// The log: a count, then per call its tag and three argument words.
constexpr unsigned kLog = 0x80180000;
constexpr unsigned kLogWords = 4;
constexpr unsigned kLogCapacity = 4096;

enum Entry : unsigned {
  kStart = 1,          // a: the scene
  kLeave,              // a: the scene
  kTranslucent,        // a object, b quads, c count
  kBlueTranslucent,    // arguments at kArgs: object, quads, count, rate
  kQuadColors,         // arguments at kArgs: quads, count, r, g, b
  kStepToward,         // a, b, c
  kSpline,             // arguments at kArgs: t, p0, p1, p2, out
  kScene8CameraStart,  // a: the slot
  kScene8CameraUpdate,
  kScene9CameraStart,
  kScene9CameraUpdate,
  kScene9RigStart,
  kScene9RigUpdate,
  kAllocSlots,
};

// One tag per routine a suite's own double stands for, after the shared doubles'.
enum Tag : unsigned {
  kMoveImage = worldmap_start_leave::kStartLeaveTagsEnd,
  kFadeSavedScreen,
  kSpin,
  kUnpackSceneAreaData,
  kReadSoundBank,
  kReadSoundFiles,
  kBusyPoll,
  kFileSize,
  kStartEmitters,
  kPlaceOrbit,
  kGeomScreen,
  kMatrixAngles,
  kGroundDistanceCall,
  kObjectsLink,
  kPlayEffect,
  kSetEffectVolume,
  kSlideEffectVolume
};

// What the orbit placement's double writes: the eye and the look-at point.
constexpr short kOrbitEye[4] = {11, -22, 33, 1};
constexpr short kOrbitAt[4] = {-44, 55, -66, 2};

}  // namespace worldmap_scenes_test

// What the battle stage test module and its host share: the entries, the argument words and
// the doubles' log.
#pragma once

namespace battle_stage_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
// The doubles' log: a count, then records of a tag and eleven words.
constexpr unsigned kCalls = 0x80001000;
constexpr unsigned kCallWords = 12;
constexpr unsigned kCallCapacity = 2048;

enum Entry : unsigned {
  kInitGeom = 1,
  kSetFrame,       // ordering table, buffer
  kApplyLights,    // no arguments
  kDrawScenery,    // no arguments
  kDrawSky,        // no arguments
  kFrames,         // frames: lights, scenery and sky with the buffer flipped after each
  kRatan2,         // y, x
  kRotMatrixYXZ,   // angles, matrix
  kBuildRotation,  // angles, matrix
  kVectorNormalS,  // vector, result
  kSquareRoot,     // value
  // The picture module's own, with the real model routines:
  kRelocateModel,  // sprite model
  kBuildPackets,   // sprite model, packet buffer (unlit)
};

enum CallTag : unsigned {
  kCallDrawModel = 1,  // model, packets, ot, variant, depth shift, rotation (5 words), tx
  kCallPanorama,       // panorama, eye, target, view, entry, buffer
  kCallReveal,         // entry, end word, width, projection kind
  kCallQueue,          // worker, argument's words 0 and 1, size, parameter, words 2 to 4
  kCallDomeScreen,     // unused tag kept out of the way of the above
};

}  // namespace battle_stage_test

// What the battle drawing test module and its host share: the entries, the argument words and
// the doubles' log.
#pragma once

namespace battle_draw_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
// The doubles' log: a count, then records of a tag and eleven words.
constexpr unsigned kCalls = 0x80001000;
constexpr unsigned kCallWords = 12;
constexpr unsigned kCallCapacity = 1024;

enum Entry : unsigned {
  kInitGeom = 1,
  kUpdateTrackers,  // no arguments
  kDrawObjects,     // pulsed ambient
  kPointLights,     // object
  kShadow,          // object
  kMoveChains,      // object, surface
  kTrails,          // object
  kFrames,          // frames, pulsed ambient: the trackers then the pass, buffer flipped
  kSquareRoot,      // value
  kPollPasses,      // starting count, passes, 1 for the drawing's inline poll point
};

enum CallTag : unsigned {
  kCallDrawModel = 1,  // model, packets, ot, variant, rotation (5 words), tx, ty
  kCallLightMatrix,    // right after: tz, light matrix (5 words), back r, g, b, box-test mode
  kCallStepImageAnim,  // anim, ticks
  kCallAllocSprite,    // pool, semi, result
};

}  // namespace battle_draw_test

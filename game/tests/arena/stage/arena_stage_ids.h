// What the arena stage test module and its host share: the entries.
#pragma once

namespace arena_stage_test {

enum Entry : unsigned {
  kDistance = 1,  // a, b
  kFlatDistance,  // a, b
  kFlatLength,    // v
  kLength,        // v
  kGroundHeight,  // pos, fighter level
  kGroundSquare,  // pos
  kKeepInside,    // pos, step, limit
  kWidenSpans,    // the four values at kArgs
  kDrawShadow,    // actor, table, view
  kSetScreen,     // x offset, y offset, distance
  kHeights,       // count: that many height queries at fighter level over the stage; their sum
  kEaseStep,      // target, current, divisor
  kViewMode,      // mode
  kFrameBout,
  kOrbit,    // slow
  kVictory,  // actor
};

constexpr unsigned kArgs = 0x80000E00;  // u32[4]

}  // namespace arena_stage_test

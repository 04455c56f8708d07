// The field actors test module's entries and the cells its doubles use; shared by the module and
// the host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace field_actors_test {

enum Entry : unsigned {
  kHeapInit = 1,
  kGetControlledFacingOctant,
  kGetFloorAttribute,     // actor
  kGetPlanarDistance,     // index, index
  kHasPendingMotion,      // actor
  kIsJumpBlockedByFloor,  // actor
  kIsOutsideBox,          // x, z, actor, margin
  kSetControlledFlag80,
  kSetPlanarVelocity,   // sprite, angle, descriptor
  kFindFloorTriangle,   // x, z, layer, point out, normal out
  kWalk,                // step, position, actor, edge out, point out, mode
  kWalkAttributeAware,  // ... and attribute out
  kSlideAlongEdge,      // heading, edge, velocity
  kGetAttributeByte,    // index, which
  kSetAttributeByte,    // index, which, value
  kAbsViaGte,           // v
  kPlanarLength,        // a, b
  kVectorLength,        // a, b, c
  kXzHeading,           // vector
  kTurnAngleToward,     // current, goal, step
  kTurnAngleOrCut,      // current, goal, step
  kUpdatePosition,      // index, ground, actor, platform
  kMotionStep,
  kPlaneHeight,   // a, b, c, point, normal
  kVectorNormal,  // in, out
  kNothing,
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]
// What the doubles of routines not built yet were called with: a count, then per call a tag and
// three arguments.
constexpr unsigned kCalls = 0x80040000;
constexpr unsigned kCallCapacity = 200;
enum CallTag : unsigned {
  kCallSetDirection = 1,
  kCallSpriteAnimation,
  kCallActorAnimation,
  kCallMovementHistory,
};
// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80041000;
constexpr unsigned kConsoleText = 0x80041004;
constexpr unsigned kConsoleCapacity = 0xF00;

}  // namespace field_actors_test

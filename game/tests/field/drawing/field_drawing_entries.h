// The field drawing test module's entries, the cells its doubles answer from and the tags of the
// calls they log; shared by the module and the host-side tests.
#pragma once

namespace field_drawing_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kCompassStage,
  kInstanceStage,
  kSpriteStages,
  kActorSprites,
  kAnimationAndShadows,
  kMorphStep,    // instance
  kSetGeometry,  // the depth averages' scales, the scene's offset (160, 112), the plane at arg 0
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]

// Every double's call: a count, then per call a tag and eleven arguments.
constexpr unsigned kCalls = 0x80030000;
constexpr unsigned kCallWords = 12;
constexpr unsigned kCallCapacity = 600;

// clang-format off
#define FIELD_DRAWING_CALLS(X)                                                                     \
  X(VmTick)                                                                                        \
  X(SpriteDraw)                                                                                    \
  X(SpriteDrawCutAbove)                                                                            \
  X(SpriteDrawCutBelow)                                                                            \
  X(SetPartColor) X(QueueStartFill) X(SetOt) X(SetViewMatrix) X(BuildPendingFrames) X(DrawList)    \
      X(MainList) X(ActorView) X(WideRedraw) X(ModelSetColor) X(LoadLightMatrix) X(DrawModel)      \
          X(OffScreenTest) X(NodeMatrix) X(Lookat) X(Queue)
// clang-format on

enum CallTag : unsigned {
  kCallNone = 0,
#define FIELD_DRAWING_TAG(name) kCall##name,
  FIELD_DRAWING_CALLS(FIELD_DRAWING_TAG)
#undef FIELD_DRAWING_TAG
};

// Cells the doubles answer from.
constexpr unsigned kOctant = 0x80041F00;          // field_camera_get_octant
constexpr unsigned kOffScreenCount = 0x80041F04;  // how many of the instances below are off screen
constexpr unsigned kOffScreenInstances = 0x80041F08;    // u32[4]
constexpr unsigned kDrawnAlreadyInstance = 0x80041F18;  // the widened view drew it already
constexpr unsigned kNodeMatrix = 0x80041F20;            // MATRIX the node matrix double writes
constexpr unsigned kLookatMatrix = 0x80041F40;          // MATRIX the look-at double writes

}  // namespace field_drawing_test

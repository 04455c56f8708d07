// What the battle objects test module and its host share: the entries and the argument words.
#pragma once

namespace battle_objects_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[20]

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,           // size
  kHeapFree,            // block
  kHeapQuiet,           // flag
  kBuildModelTable,     // group, table
  kFreeModelTable,      // table, release owned
  kBuildHierarchy,      // table, list, mode, override, page x, page y, palette y
  kFreeHierarchy,       // hierarchy
  kPose,                // hierarchy, scale
  kPoseScaled,          // hierarchy, scale
  kBuildSurface,        // the twenty arguments
  kFreeSurface,         // surface
  kDotWithCrossNormal,  // p, a, b, d
  kTmdGetObject,        // tmd
  kTmdPacketSize,       // object
  kTmdBuildPackets,     // object, packets, blend, shading
  kTmdDrawObject,       // object, packets, ot, depth offset, blend
  kTmdAddBlendTpage,    // entry
  kCreatePool,          // pool, count
  kAllocEntry,          // pool
  kFreeEntry,           // pool, entry
  kFreePool,            // pool
  kReleaseOfKind,       // pool, hierarchy, tag
  kReleasePart,         // pool, hierarchy, part, slots
  kReleaseTransient,    // pool, hierarchy
  kStepTweens,          // pool, hierarchy, tag, move scale
  kStartTween,          // the fourteen arguments
  kTurnTo,              // pool, part, frames, x, y, z
  kStartHoming,         // the nine arguments
  kInitGeom,
  kLoadTransform,  // MATRIX address: rotation and translation
  kSetGeomOffset,  // x, y
  kSetGeomScreen,  // h
  kLoadLights,     // light matrix, colour matrix, back r, g, b
  kSquareRoot,     // value
  kStepFrames,     // pool, hierarchies (u32 list), count, frames, tag, status out
  // The ground queries.
  kInTriangle = 100,    // v0, v1, v2, point
  kFindTriangle,        // point
  kFindTriangleNear,    // point, start, depth
  kPlaneHeight,         // v0, v1, v2, point, normal
  kPutPointOnTriangle,  // point, triangle, normal
  kPutObjectOnGround,   // object
  kDistanceToPosition,  // object
  kGroundDistance,      // a, b
  kSpriteDirection,     // from, to
  kTargetDirection,     // sprite
  kKeepAway,            // index, px, pz, radius
  // Object animations and part placement.
  kGetAnimation = 120,  // object, number, mirror out
  kStartAnimation,      // object, record, loop
  kStopAnimation,       // object
  kApplyFrame,          // parts, record
  kStartTracks,         // pool, parts, record, flags, tag
  kTweenToFrame,        // pool, parts, record, frames, mode, repeat, tag
  kSetPartTransform,    // object, part, flags, x, y, z
  kShowPart,            // object, part, flags
  kDetachPart,          // pool, number, parts, copy parts
  kPlaceAtTarget,       // object
  // Image animations, frame curves, effect sprites, colour fades and light.
  kStartImageAnim = 140,  // the nineteen arguments
  kStepImageAnim,         // anim, elapsed
  kStopImageAnim,         // anim
  kCallCurve,             // address, t, divisor, base: through the dispatch
  kGetFrameCurve,         // index
  kLoadImage,             // rect, data (and the wait for it)
  kStoreImage,            // rect, data (and the wait for it)
  kAllocEffectSprite,     // pool, semi-transparent
  kDrawSpritePool,        // pool, view, step, ordering table, buffer
  kFreeSpritePool,        // pool
  kFindEffectSprites,     // owner, tag, mode
  kAllocColorFades,       // object
  kStopColorFade,         // record
  kApplyLight,            // destination, slot, source
  kGroundFrame,           // objects (u32 list), count, points (SVECTOR list), last triangles
                          // (s32 list), count: every object and point put on the ground
};
constexpr unsigned kFirstService = kInTriangle;

}  // namespace battle_objects_test

// What the battle objects' frame test module and its host share: the entries, the argument
// words, the doubles' answers and their log.
#pragma once

namespace battle_objects_frame_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
// The doubles' answers: heights and radii by object index, the tween results by call, the
// first selected slot, the scene triangle found and the height put on a point.
constexpr unsigned kHeights = 0x80000C00;        // s32[32]
constexpr unsigned kRadii = 0x80000C80;          // s32[32]
constexpr unsigned kTweenResults = 0x80000D00;   // u32[4], by call count modulo 4
constexpr unsigned kFirstSelected = 0x80000D10;  // u8
constexpr unsigned kTriangleFound = 0x80000D14;  // s32: both searches
constexpr unsigned kNearFound = 0x80000D18;      // s32: the neighbour walk
constexpr unsigned kPointHeight = 0x80000D1C;    // s32
constexpr unsigned kNewTask = 0x80000D20;        // u32: what sprite_task_create returns
constexpr unsigned kTweenCalls = 0x80000D24;     // u32
// The doubles' log: a count, then records of a tag and 23 words.
constexpr unsigned kCalls = 0x80001000;
constexpr unsigned kCallWords = 24;
constexpr unsigned kCallCapacity = 512;  // up to 0x8000D004, below the staging

enum Entry : unsigned {
  kClearance = 1,  // no arguments
  kUpdateObjects,  // stage steps
  kEvent,          // object, event: the next event's address
  kStepChannels,   // stage steps
  kAttached,       // no arguments
  kFrames,         // frames: the objects' steps in the frame's order, stage steps by ticks
};

enum CallTag : unsigned {
  kCallKeepAway = 1,     // index, x, z, distance, root y at the call
  kCallGround,           // object
  kCallPose,             // hierarchy, scale
  kCallPoseScaled,       // hierarchy, scale
  kCallTweens,           // pool, hierarchy, tag, scale
  kCallScript,           // object, pool, tweens, steps, ticks
  kCallResults,          //
  kCallBank,             // object, kind
  kCallPlay,             // id
  kCallVolume,           // id, volume
  kCallStopFade,         // record
  kCallStartScript,      // object, source, pool, script, selected index, selected mask
  kCallOwnScript,        // slot, mask, script
  kCallStartImage,       // the 19 arguments
  kCallStopImage,        // anim
  kCallFindTriangle,     // point x, z
  kCallFindNear,         // point x, z, start, depth
  kCallPutOnTriangle,    // triangle
  kCallFreeEntry,        // pool, entry
  kCallSprite,           // what the sprite calls got: kind, render, source (task create)
  kCallSpriteHeader,     // sprite, header
  kCallSpriteInit,       // task
  kCallSpriteDirection,  // sprite, direction
  kCallSpriteFacing,     // sprite, facing
  kCallSpriteScale,      // sprite, scale
  kCallDrawCallback,     // task, routine
};

}  // namespace battle_objects_frame_test

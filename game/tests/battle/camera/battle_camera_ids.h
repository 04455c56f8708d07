// What the battle camera test module and its host share: the entries, the argument words and the
// doubles' records.
#pragma once

namespace battle_camera_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[12]
// The doubles' call records: script ticks and moves, with the sprite of the last of each.
constexpr unsigned kTickCount = 0x80000F00, kMoveCount = 0x80000F04;
// A script byte of this value ends the script at its tick.
constexpr unsigned char kScriptEnd = 0xFF;

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,  // size
  kInitGeom,
  kSetGeomScreen,  // h
  kSetGeomOffset,  // x, y
  kSetMode,        // mode
  kStep,
  kLookAt,      // matrix, eye, target
  kFrameSlots,  // mask
  kStartMove,   // mask
  kSetFramingPitch,
  kCreatePool,    // pool, count
  kStartChannel,  // pool, n, kind, tag, p0 to p5, duration
  kClearChannels,
  kReleaseChannels,  // pool
  kRegisterSprite,   // task
  kSetResumeMode,    // mode
  kRunMainList,
  kRunDrawList,
  kFadeStart,       // duration, blend, r, g, b
  kQuakeStart,      // amplitude, duration
  kLinkSpriteTask,  // task: links its main and draw nodes, as the sprite layer does
  kFadeUpdate,      // record
  kFadeDraw,        // draw node
  kQuakeUpdate,     // quake
  kNothing,
  kAllocEffectSprite,  // pool, semi
  kFrame,              // pool, ordering table, buffer: the battle frame's camera, sprites, tasks
};

}  // namespace battle_camera_test

// What the battle sprites test module and its host share: the entries, the argument words, the
// doubles' call log and the settings the doubles read.
#pragma once

namespace battle_sprites_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
// The doubles' call log: a count, then records of four words (routine, a, b, c).
constexpr unsigned kLogCount = 0x80001000, kLog = 0x80001004, kLogLimit = 96;
// The doubles' settings: the flat or sloped test ground (height at x = 0, and the rise per 256
// units of x), a ground that is missing (no triangle), the pending disc reads, the direction
// the direction double answers, and the TMD packet size.
constexpr unsigned kGroundHeight = 0x80000F00, kGroundSlope = 0x80000F04;
constexpr unsigned kGroundMissing = 0x80000F08, kPendingReads = 0x80000F0C;
constexpr unsigned kDirectionAnswer = 0x80000F10, kPacketSize = 0x80000F14;
// The script an animation start gives its sprite (0: the script stays).
constexpr unsigned kAnimationScript = 0x80000F18;

// The routines the log names.
enum Logged : unsigned {
  kRequestFrame = 1,
  kShowIndexedFrame,
  kStartAnimation,  // sprite, animation
  kApplyHeader,     // sprite, entry
  kGenericCommand,  // sprite, opcode, operand
  kSpriteCommand,   // sprite, command, argument
  kShowResults,
  kObjectScript,    // index, mask, script
  kFadeStart,       // duration, blend, r | g << 8 | b << 16
  kQuakeStart,      // x | y << 8 | z << 16, duration
  kSetDirection,    // sprite, direction
  kSetFacing,       // sprite, facing
  kUpdateVelocity,  // sprite
  kBuildPackets,    // object, buffer, blend | shading << 8
  kFreeLater,       // block
  kDraw,            // sprite, ordering-table entry
  kRemovePending,   // sprite
  kMenuState,       // state
  kCallback,        // sprite
  kWatchRoutine,    // sprite
};

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,  // size
  kInitGeom,
  kRun,              // sprite: battle_sprite_vm_run
  kTick,             // sprite: sprite_vm_tick
  kTaskUpdate,       // node
  kTaskDraw,         // node
  kTaskDestroy,      // task
  kMakeTask,         // owner: a battle sprite task block as the creator makes it
  kSetHeading,       // sprite, angle
  kAimKeepRise,      // sprite
  kTargetDistance,   // sprite
  kNextTarget,       // sprite
  kFaceEachOther,    // a, b
  kUpdateGround,     // sprite
  kAnchorPoint,      // out, sprite, anchor
  kScriptVector,     // out, vector
  kAddScriptVector,  // io, vector
  kApproachWatch,    // watch
  kDistanceWatch,    // watch
  kCountFinished,
  kMove,  // sprite: sprite_move
  kRunMainList,
  kAllocMain,   // owner, size
  kSquareRoot,  // value: SquareRoot0, for the expected distances
  kClearLists,
  kSetGeomScreen,  // h
  kRunDrawList,
  kNothingEntry,
  kSetGeomOffset,  // x, y
  kSetDepthCue,    // the coprocessor's DQA and DQB
};

}  // namespace battle_sprites_test

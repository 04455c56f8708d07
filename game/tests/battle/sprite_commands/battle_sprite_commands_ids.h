// What the battle sprite commands test module and its host share beyond the battle sprites
// suite's entries, argument words and log (whose fixture this suite uses): its own entries,
// the routines its doubles log and the settings they read.
#pragma once

#include "tests/battle/sprites/battle_sprites_ids.h"

namespace battle_sprite_commands_test {

using namespace battle_sprites_test;

// The doubles' settings: the answer of the aligned file size (base + 16 x file), and the disc
// directory the selection reports.
constexpr unsigned kFileSizeBase = 0x80000F20;
constexpr unsigned kSelectedGroup = 0x80000F24, kSelectedSub = 0x80000F28;

// The routines the log names, after the battle sprites suite's.
enum Logged : unsigned {
  kSoundSource = 100,   // object (written by the host's import)
  kStopSound,           // id
  kPlaySound,           // id
  kPlayOnLastChannels,  // id
  kPlayOnChannel,       // id, channel
  kSeqFade,             // seq, level, ticks
  kCameraMove,          // mask
  kSlotResult,          // slot
  kObjectDrawing,       // on
  kBindResource,        // sprite, resource
  kAnimate,             // sprite, animation
  kFacing,              // sprite, facing
  kSingleAction,        // sprite
  kCreateObject,        // index, x | y << 16, palette y
  kObjectOwnScript,     // index, mask, script
  kFreeObject,          // index
  kImageList,           // list, the other six arguments ORed (all 0)
  kSelectDirectory,     // group, sub
  kReadFileList,        // list, next
  kOutsideCall,         // a routine no command calls
};

enum Entry : unsigned {
  kCommand = 100,  // sprite, command, argument: battle_sprite_command_run
  kHeapCoalesce,
  kHeapFreeEntry,   // block
  kReadGeomOffset,  // out x, out y (s32 each)
  kBlockSize,       // block: its size
  kRunSprites,      // list, count: each sprite's script runs once from a countdown of 0
  kDrawSync,        // waits for the GPU queue
};

}  // namespace battle_sprite_commands_test

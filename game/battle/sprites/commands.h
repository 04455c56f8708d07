// The battle sprite commands' groups, shared by the interpreter's dispatch and the files that
// hold each group. Every handler takes the sprite and the command's argument word: the address
// of its operand bytes, or of the variable that an operand names.
#pragma once

#include "runtime/memory.h"
#include "runtime/types.h"
#include "sprite/sprite.h"

namespace battle_sprite_commands {

// The slot number a battle sprite keeps in its motion and frame words, 0 to 15.
inline u32 slot_of(u32 sprite) {
  const Sprite& s = sprite::sprite_at(sprite);
  return ((s.motion & 3) << 2) | (s.frame_bits >> 30);
}
inline u32 slot_bit(u32 sprite) { return 1u << slot_of(sprite); }

inline u8 operand(u32 argument, u32 n) { return folded<u8>(argument + n); }
inline s8 signed_operand(u32 argument, u32 n) { return static_cast<s8>(operand(argument, n)); }
// A block found by the signed little-endian offset in the operand's first two bytes.
inline u32 relative_block(u32 argument) {
  const s16 offset = static_cast<s16>(operand(argument, 0) | operand(argument, 1) << 8);
  return argument + static_cast<u32>(static_cast<s32>(offset));
}

// Each answers false for a command that is not its own.
bool run_motion_command(u32 sprite, u32 command, u32 argument);
bool run_display_command(u32 sprite, u32 command, u32 argument);
bool run_state_command(u32 sprite, u32 command, u32 argument);
bool run_waiting_command(u32 sprite, u32 command, u32 argument);
bool run_camera_sound_command(u32 sprite, u32 command, u32 argument);
bool run_video_object_command(u32 sprite, u32 command, u32 argument);

}  // namespace battle_sprite_commands

// The sprite script machine: once a game frame the delay of the shown frame counts down, and
// when it runs out commands run until one shows the next frame or otherwise ends the step. The
// 16-byte script stack is bounded here: a push onto a full stack is dropped and a pop from an
// empty one reads 0, so no script writes outside the stack's bytes.
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/task.h"

namespace {

using namespace sprite;

u32 stack_byte(u32 sprite, s32 index) {
  return sprite + __builtin_offsetof(Sprite, stack) + static_cast<u32>(index);
}

// The delay that `units` stand for under the sprite's time divisor: at least one tick.
u32 delay(const Sprite& s, u32 units) {
  // The divisor is in 256ths: 3 units at 256 last 3 ticks, while 1 unit at 128 gives 128 and is
  // raised to 256, one tick. Zero units also give one tick.
  const u32 scaled = units * divisor(s);
  return (scaled > 256 ? scaled : 256) >> 8;
}

void add_delay(Sprite& s, u32 ticks) { s.countdown = static_cast<u16>(s.countdown + ticks); }

void call_back(u32 sprite) {
  const u32 callback = sprite_at(sprite).callback;
  if (callback != 0) qel_icall_void_i32_6a4c9609(callback, sprite);
}

void set_state(Sprite& s, u32 state) {
  s.frame_bits = with_field(s.frame_bits, kStateMask, kStateShift, state);
}

// The number is read as signed so that an alternate animation restarts as itself: 0xFE is -2.
s32 playing_animation(const Sprite& s) { return static_cast<s8>(s.motion >> kAnimationShift); }

// kContinue lets the next command run in the same step; kEnd leaves the rest for a later one.
enum class Next { kContinue, kEnd };

Next frame_command(u32 sprite, u32 b) {
  sprite_at(sprite).script += 1;
  change_frame(sprite, b);
  Sprite& s = sprite_at(sprite);
  // The low four bits plus one are the delay: 0x13 waits 4 units. Commands from 0x40 up pass 0
  // units and get the one-tick minimum.
  add_delay(s, delay(s, b < 0x40 ? (b & 0x0F) + 1 : 0));
  count_frame_command(s);
  return Next::kEnd;
}

// 0x80: the animation has ended; without a callback it chains to the one `b0` names.
Next end_animation(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  set_state(s, 0);
  if (s.callback != 0) {
    call_back(sprite);
    return Next::kEnd;
  }
  // A negative value names no next animation. The countdown then stays 0, so later steps do
  // nothing until something starts an animation.
  const s32 next = static_cast<s8>(s.b0 & kNextAnimationMask);
  if (next >= 0) {
    sprite_start_animation(sprite, next);
    // Starting the animation set the state to kStateStarted, so it is cleared a second time.
    set_state(sprite_at(sprite), 0);
  }
  return Next::kEnd;
}

Next finish_animation(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  // Animation 63 ends as with 0x80, so it can chain to the next animation.
  if ((s.motion >> kAnimationShift) == 63) return end_animation(sprite);
  // Zeroed before the callback, so that an animation started by the callback keeps its own
  // countdown of 1.
  s.countdown = 0;
  call_back(sprite);
  set_state(sprite_at(sprite), kStateFinished);
  return Next::kEnd;
}

Next loop_animation(u32 sprite) {
  call_back(sprite);
  // Read after the callback and put back after the restart, because a header without kKeepVelocity
  // zeroes the speed.
  const s32 speed_y = sprite_at(sprite).speed_y;
  sprite_start_animation(sprite, playing_animation(sprite_at(sprite)));
  Sprite& s = sprite_at(sprite);
  s.speed_y = speed_y;
  // The restart left the countdown at 1; with 0 the loop in `step` goes straight on to the first
  // command.
  s.countdown = 0;
  if (!in_battle()) return Next::kContinue;
  battle_sprite_vm_run(sprite);
  return Next::kEnd;
}

// A wait that holds the command until its test passes.
Next wait_unless(Sprite& s, bool passes, u32 p, u32 b) {
  if (passes) {
    s.script = p + command_length(b);
    return Next::kContinue;
  }
  // The script still points at this command, so the same test is repeated on the next step.
  s.countdown = 1;
  return Next::kEnd;
}

Next wait_for_parent(Sprite& s, u32 p, u32 b) {
  if (s.parent == 0) return wait_unless(s, true, p, b);
  // With a parent, the step ends even when the wait is over, and the following command runs one
  // tick later.
  s.countdown = 1;
  const Sprite& parent = sprite_at(s.parent);
  const bool playing = (parent.motion >> kAnimationShift) == s.parent_animation &&
                       field(parent.frame_bits, kStateMask, kStateShift) == kStateStarted;
  if (!playing) s.script = p + command_length(b);
  return Next::kEnd;
}

Next pause(Sprite& s, u32 p, u32 b) {
  s.script = p + command_length(b);
  const u32 n = folded<u8>(p + 1);
  // With the high bit set, the low seven bits plus one go to the main pause timer and the script
  // itself waits one tick: 0x83 sets 4. Otherwise the delay is n + 2 units.
  if ((n & 0x80) != 0) {
    at<s32>(task::kMainPauseTimer) = static_cast<s32>((n & 0x7F) + 1);
    add_delay(s, 1);
  } else {
    add_delay(s, delay(s, n + 2));
  }
  return Next::kEnd;
}

Next show_given_frame(u32 sprite, u32 p) {
  Sprite& s = sprite_at(sprite);
  const u32 lo = folded<u8>(p + 1), hi = folded<u8>(p + 2);
  // The second byte packs frame bit 8, the two flips, the delay and the lookup mark. Bytes 0x05
  // and 0x1B mean frame 0x105, flipped across, for 4 units.
  u32 frame = lo | (hi & 1) << 8;
  const u32 units = ((hi >> 3) & 0x0F) + 1;
  if ((s.render & kRenderSidesMask) != kRenderSidesParts) {
    s.frame = static_cast<u16>(frame);
  } else {
    // The lookup is numbered from 1, so frame 0 stays 0 and is not looked up.
    if ((hi & 0x80) != 0 && frame != 0) frame = folded<u8>(s.frame_bytes + frame - 1);
    set_bit(s.motion, kFrameFlip, (hi & 2) != 0);
    // A flip on a mirrored sprite cancels out.
    set_bit(s.render, kRenderFlip, ((hi & 2) != 0) != ((s.motion & kMirror) != 0));
    set_bit(s.render, kRenderFlipY, (hi & 4) != 0);
    sprite_request_frame(sprite, static_cast<u16>(frame));
  }
  Sprite& t = sprite_at(sprite);
  add_delay(t, delay(t, units));
  t.script += 3;
  return Next::kEnd;
}

Next counted_loop(u32 sprite, u32 p, u32 b) {
  // The loop's body must leave the stack as it found it, so that the count is on top here. A count
  // of 2 jumps back twice and is then gone, and an empty stack reads as 0 and falls through.
  const u32 n = sprite_stack_pop_byte(sprite);
  Sprite& s = sprite_at(sprite);
  if (n != 0) {
    sprite_stack_push_byte(sprite, n - 1);
    s.script = jump_target(p, 1);
  } else {
    s.script = p + command_length(b);
  }
  return Next::kContinue;
}

Next generic(u32 sprite, u32 b, u32 operand) {
  sprite_vm_run_generic_command(sprite, static_cast<u8>(b), operand);
  // The sprite is fetched again and the length added to its current script position, after the
  // command has run.
  sprite_at(sprite).script += command_length(b);
  return Next::kContinue;
}

// One opcode the tick runs itself, or the generic command's.
Next opcode(u32 sprite, u32 p, u32 b) {
  Sprite& s = sprite_at(sprite);
  switch (b) {
    case 0x80:
      return end_animation(sprite);
    case 0x81:
      return finish_animation(sprite);
    case 0x82:
      return loop_animation(sprite);
    case 0x85:
      // The stack keeps only 24 bits of a return address, so the top byte is taken from the
      // current position.
      s.script = sprite_stack_pop_three_bytes(sprite) | (p & 0xFF000000);
      return Next::kContinue;
    case 0x86:
      return wait_unless(s, s.speed_y >= 0, p, b);
    case 0x87:
      return wait_unless(s, (s.y >> 16) >= s.ground, p, b);
    case 0x8E:
      s.script = 0;
      return Next::kEnd;
    case 0x98:
      return wait_for_parent(s, p, b);
    case 0xA7:
      return pause(s, p, b);
    case 0xBE:
      return show_given_frame(sprite, p);
    case 0xC8:
      // Runs the command named by the next byte with a variable's address as its operand, then
      // skips by the length of 0xC8 itself.
      sprite_vm_run_generic_command(sprite, folded<u8>(p + 1),
                                    sprite_vm_resolve_variable(sprite, p + 2));
      sprite_at(sprite).script += command_length(b);
      return Next::kContinue;
    case 0xD4:
      // The jump is stored before the callback, so a script position set by the callback stands.
      s.script = jump_target(p, 1);
      call_back(sprite);
      return Next::kContinue;
    case 0xE1:
      s.script = jump_target(p, 1);
      return Next::kContinue;
    case 0xE2:
      // The return address is just past the opcode and its two-byte offset.
      sprite_stack_push_three_bytes(sprite, p + 3);
      sprite_at(sprite).script = jump_target(p, 1);
      return Next::kContinue;
    case 0xE4:
      return counted_loop(sprite, p, b);
    case 0xFA:
      s.script = folded<u8>(sprite_vm_resolve_variable(sprite, p + 1)) == 0 ? p + command_length(b)
                                                                            : jump_target(p, 2);
      return Next::kContinue;
    default:
      return generic(sprite, b, p + 1);
  }
}

Next command(u32 sprite) {
  const u32 p = sprite_at(sprite).script;
  const u32 b = folded<u8>(p);
  return b < 0x80 ? frame_command(sprite, b) : opcode(sprite, p, b);
}

void step(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  // A countdown of 0 means the script is idle; only the change from 1 to 0 runs commands.
  if (s.countdown == 0) return;
  s.countdown -= 1;
  if (s.countdown != 0) return;
  if (in_battle()) {
    battle_sprite_vm_run(sprite);
    return;
  }
  while (sprite_at(sprite).countdown == 0) {
    if (command(sprite) == Next::kEnd) return;
    qel_loop_poll();
  }
}

}  // namespace

namespace sprite {

void change_frame(u32 sprite, u32 command) {
  Sprite& s = sprite_at(sprite);
  // The high nibble picks the change: next frame, next indexed frame or previous frame; from 0x30
  // up the frame stays. The low nibble is the delay, which frame_command handles.
  if (command < 0x10) {
    sprite_request_frame(sprite, static_cast<u16>(s.frame + 1));
  } else if (command < 0x20) {
    s.frame_bits = with_field(s.frame_bits, kFrameIndexMask, kFrameIndexShift, frame_index(s) + 1);
    sprite_show_indexed_frame(sprite);
  } else if (command < 0x30) {
    sprite_request_frame(sprite, static_cast<u16>(s.frame - 1));
  }
}

void count_frame_command(Sprite& s) {
  const u32 count = field(s.frame_bits, kCountMask, kCountShift);
  // Stops at the maximum, so the count does not wrap round to 0.
  if (count < kCountMax)
    s.frame_bits = with_field(s.frame_bits, kCountMask, kCountShift, count + 1);
}

bool run_command(u32 sprite) { return command(sprite) == Next::kContinue; }

}  // namespace sprite

extern "C" {

void sprite_vm_tick(u32 sprite) {
  if (at<s32>(kFrameSkip) == -1) return;
  for (s32 steps = 1;; steps++) {
    step(sprite);
    qel_loop_poll();
    // Frame skip 2 gives three steps. The value is read again after each one, so a change made by
    // a script counts at once.
    if (at<s32>(kFrameSkip) == steps - 1) return;
  }
}

u32 sprite_vm_resolve_variable(u32 sprite, u32 operand) {
  const u32 b = folded<u8>(operand);
  if ((b & 0x80) != 0) return sprite_at(sprite).frames + (b & 0x7F);
  // Counted from the top of the stack, so operand 0 is the byte pushed last.
  return stack_byte(sprite, sprite_at(sprite).stack_top + static_cast<s32>(b));
}

void sprite_stack_push_byte(u32 sprite, u32 value) {
  Sprite& s = sprite_at(sprite);
  // The top is checked at both ends, because it is used as an index right after.
  if (s.stack_top < 1 || s.stack_top > static_cast<s32>(kStackEmpty)) return;
  s.stack_top -= 1;
  s.stack[s.stack_top] = static_cast<u8>(value);
}

u32 sprite_stack_pop_byte(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  if (s.stack_top < 0 || s.stack_top >= static_cast<s32>(kStackEmpty)) return 0;
  const u32 value = s.stack[s.stack_top];
  s.stack_top += 1;
  return value;
}

void sprite_stack_push_three_bytes(u32 sprite, u32 value) {
  Sprite& s = sprite_at(sprite);
  if (s.stack_top < 3 || s.stack_top > static_cast<s32>(kStackEmpty)) return;
  s.stack_top -= 3;
  // The low byte ends on top: pushing 0x123456 leaves 0x56, 0x34, 0x12 upward from the top, the
  // order the three-byte pop expects.
  s.stack[s.stack_top] = static_cast<u8>(value);
  s.stack[s.stack_top + 1] = static_cast<u8>(value >> 8);
  s.stack[s.stack_top + 2] = static_cast<u8>(value >> 16);
}

u32 sprite_stack_pop_three_bytes(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  // With fewer than three bytes left nothing is taken and the top does not move.
  if (s.stack_top < 0 || s.stack_top > static_cast<s32>(kStackEmpty) - 3) return 0;
  const u32 value =
      s.stack[s.stack_top] | s.stack[s.stack_top + 1] << 8 | s.stack[s.stack_top + 2] << 16;
  s.stack_top += 3;
  return value;
}

}  // extern "C"

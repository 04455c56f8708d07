// Pad input, decoded inside the vertical-blank interrupt and drained by the modes' frame loops.
#include "system/pad.h"

#include "dispatch/dispatchers.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

namespace {

using namespace pad;

// Turns controller replies into button words and stick values on every vertical blank, then copies
// the six button words into a 16-entry queue. The frame loop takes states back out with
// pad_dequeue_state or pad_merge_queued_states, which write them over the same current words that
// the interrupt fills. Edge detection therefore relies on separate last-held words. The same
// interrupt also advances the play-time clock and the two actuators, and calls an optional hook.
constexpr u32 kRepeatDelay = 32;
constexpr u32 kQueueWords = 6;

u32 buffer(u32 port) { return kReceiveBuffers + kReceiveBufferSize * port; }
u32 port_cell(u32 port0_address, u32 port) { return port0_address + kPortStride * port; }

// Queue word k, in queue order: held, pressed and repeated, each port 0 then port 1.
u32 current_word_address(u32 k) {
  u32 base = kPort0Held;
  // For example, k = 3 gives k / 2 = 1 and k % 2 = 1, the pressed word of port 1.
  switch (k / 2) {
    case 1:
      base = kPort0Pressed;
      break;
    case 2:
      base = kPort0Repeated;
      break;
    default:
      break;
  }
  return port_cell(base, k % 2);
}

u16& current_word(u32 k) { return at<u16>(current_word_address(k)); }
u16& queue_word(u32 k, u32 slot) {
  // The read and write indices run on without being wrapped; the remainder picks the entry, so
  // slot 17 uses entry 1.
  return at<u16>(kQueueArrays + kQueueArrayStride * k + 2 * (slot % kQueueEntries));
}
u16 button_bits(u32 i) { return at<u16>(kButtonBits + 2 * i); }

void set_sticks(u32 port, u8 right_x, u8 right_y, u8 left_x, u8 left_y) {
  at<u8>(port_cell(kPort0RightStickX, port)) = right_x;
  at<u8>(port_cell(kPort0RightStickY, port)) = right_y;
  at<u8>(port_cell(kPort0LeftStickX, port)) = left_x;
  at<u8>(port_cell(kPort0LeftStickY, port)) = left_y;
}

void analog_sticks(u32 port) {
  // The stick bytes follow the status, type and two button bytes of the reply.
  const u32 data = buffer(port) + 4;
  set_sticks(port, at<u8>(data), at<u8>(data + 1), at<u8>(data + 2), at<u8>(data + 3));
}

// Steps 2-5 of a vertical blank for one port.
void decode_port(u32 port) {
  u16& held_word = at<u16>(port_cell(kPort0Held, port));
  u16 held = static_cast<u16>(pad_read_buttons(port));
  held_word = held;
  held = static_cast<u16>(pad_remap_buttons(held));
  held_word = held;

  // pad_read_buttons leaves the type in one cell shared by both ports, so it must be used before
  // the other port is read.
  switch (at<u8>(kLastReadType)) {
    case 0:
      set_sticks(port, 0, 0, 0, 0);
      break;
    case 0x50:
      held = static_cast<u16>(pad_swap_button_layout(held));
      held_word = held;
      analog_sticks(port);
      break;
    case 0x70:
      analog_sticks(port);
      break;
    default:
      set_sticks(port, 0, 0, static_cast<u8>(pad_get_dpad_stick_x(held)),
                 static_cast<u8>(pad_get_dpad_stick_y(held)));
      break;
  }

  u32& last_held = at<u32>(port_cell(kPort0LastHeld, port));
  // Keeps bits that are down now but were up last time: last 0x0011 and now 0x0030 give 0x0020.
  const u16 pressed = static_cast<u16>((held ^ last_held) & held);
  at<u16>(port_cell(kPort0Pressed, port)) = pressed;
  last_held = held;
  s32& unchanged = at<s32>(port_cell(kPort0UnchangedFrames, port));
  // Only a new press restarts the delay; releasing a button does not.
  if (pressed) unchanged = 0;

  // Held buttons repeat once the delay has run, on every fourth vertical blank.
  const s32 frames = unchanged;
  // The press itself counts as the first of 32 waiting blanks, after which the counter stays at
  // 32. While waiting, the repeated word equals the pressed word.
  const bool waiting = frames < static_cast<s32>(kRepeatDelay);
  if (waiting) unchanged = frames + 1;
  const bool repeat_now = !waiting && (at<s32>(kVblankCount) & 3) == 0;
  at<u16>(port_cell(kPort0Repeated, port)) = repeat_now ? held : pressed;
}

void queue_state() {
  u32& count = at<u32>(kQueueCount);
  // When full, the queue keeps its 16 oldest states and drops the new one. The flag stays set
  // until pad_clear_queue.
  if (count > kQueueEntries - 1) {
    at<s32>(kQueueOverflowed) = 1;
    return;
  }
  count += 1;
  u32& write_index = at<u32>(kQueueWriteIndex);
  for (u32 k = 0; k < kQueueWords; k++) queue_word(k, write_index) = current_word(k);
  write_index += 1;
}

// Carries into the next unit when `unit` reads `limit`; the checks run one after another.
void carry(u32 unit, u32 limit, u32 next) {
  if (at<u8>(unit) != limit) return;
  at<u8>(unit) = 0;
  at<u8>(next) += 1;
}

void count_play_time() {
  if (at<u8>(kPlayTimeStopped)) return;
  u8& frames = at<u8>(kPlayTimeFrames);
  if (frames == 59) {
    frames = 0;
    at<u8>(kPlayTimeSeconds) += 1;
  } else {
    frames += 1;
  }
  // Seconds must carry before minutes: 1:59:59 with frame 59 becomes 1:59:60, then 1:60:00, then
  // 2:00:00, all in one call.
  carry(kPlayTimeSeconds, 60, kPlayTimeMinutes);
  carry(kPlayTimeMinutes, 60, kPlayTimeHours);
  if (at<u8>(kPlayTimeHours) == 100) at<u8>(kPlayTimeStopped) = 1;
}

void set_act(Actuator& actuator, u8 a0, u8 a1, u8 a2) {
  actuator.act[0] = a0;
  actuator.act[1] = a1;
  actuator.act[2] = a2;
  actuator.act[3] = 0;
}

}  // namespace

extern "C" {

void pad_vblank_callback() {
  at<s32>(kVblankCount) += 1;
  // Both ports are decoded before queue_state, which copies the words of both. The blank count
  // goes up first because the repeat timing reads it.
  decode_port(0);
  decode_port(1);
  queue_state();
  count_play_time();
  pad_step_actuator(kActuators);
  pad_step_actuator(kActuators + kActuatorSize);
  if (const u32 hook = at<u32>(kVblankHook)) qel_icall_void__aa9e61f5(hook);
  if (at<u32>(mode::kExecutableFirstWord) != 0xFFFFFFFF && at<s32>(kVblankPollsHost) != 0) {
    qel_debug_break(0x400);
  }
}

u32 pad_read_buttons(u32 port) {
  // Cleared first, so a failed reply leaves type 0 and decode_port zeroes the sticks.
  at<u8>(kLastReadType) = 0;
  const u32 reply = buffer(port);
  if (at<u8>(reply) != 0) return 0;
  const u8 type = at<u8>(reply + 1) & 0xF0;
  at<u8>(kLastReadType) = type;
  if (type != 0x40 && type != 0x50 && type != 0x70) return 0;
  // The controller sends 0 for a pressed button, so the bytes are inverted; 0xEF and 0xFF become
  // 0x1000.
  const u32 byte0 = static_cast<u8>(~at<u8>(reply + 2));
  const u32 byte1 = static_cast<u8>(~at<u8>(reply + 3));
  return (byte0 << 8) | byte1;
}

s32 pad_remap_buttons(u32 buttons) {
  // The high byte passes through unchanged; the low eight buttons are rebuilt from the assignment
  // table, and two buttons assigned to the same target simply merge.
  u32 result = buttons & 0xFF00;
  for (u32 i = 0; i < 8; i++) {
    if (buttons & button_bits(i)) result |= button_bits(at<u8>(kButtonAssignment + i));
    qel_loop_poll();
  }
  return static_cast<s16>(result);
}

s32 pad_swap_button_layout(u32 w) {
  // Moves bit 1 to 2, 2 to 7 and 7 to 1, and swaps bits 3 and 4. The other bits stay, so no button
  // is lost.
  const u32 swapped =
      (w & 0xFF61) | ((w << 1) & 0x14) | ((w << 5) & 0x80) | ((w >> 6) & 0x02) | ((w >> 1) & 0x08);
  return static_cast<s16>(swapped);
}

void pad_step_actuator(u32 address) {
  Actuator& actuator = folded<Actuator>(address);
  if (actuator.disabled) return;
  // A timer of 2 gives two steps with act 1, 0x40, 1, a third with the last byte 0, and a fourth
  // that clears the first byte and returns to state 0. A disabled record keeps its timer frozen.
  if (actuator.timer != 0) {
    set_act(actuator, 1, 0x40, 1);
    actuator.state = 1;
    actuator.timer -= 1;
  } else if (actuator.state == 1) {
    set_act(actuator, 1, 0x40, 0);
    actuator.state = 2;
  } else if (actuator.state == 2) {
    actuator.act[0] = 0;
    actuator.state = 0;
  }
}

s32 pad_get_controller_kind(u32 port) {
  const u32 reply = buffer(port);
  if (at<u8>(reply) == 0xFF) return 0;
  const u32 type = at<u8>(reply + 1);
  if (type < 0x10 || type > 0x7F) return -1;
  // Kind + 1 for each high nibble, four bits apiece: {2, -1, -1, 1, 3, -1, 4} for 1 to 7. An
  // immediate rather than a switch, which the compiler would turn into a table in module data.
  constexpr u32 kKindsPlusOne = 0x50420030;
  // Type 0x41 has high nibble 4: shifting by 16 leaves 2 in the low four bits, so the kind is 1.
  return static_cast<s32>((kKindsPlusOne >> (4 * (type >> 4))) & 0xF) - 1;
}

u32 pad_get_dpad_stick_x(u32 buttons) { return at<u8>(kDpadStickXTable + ((buttons >> 12) & 0xF)); }
u32 pad_get_dpad_stick_y(u32 buttons) { return at<u8>(kDpadStickYTable + ((buttons >> 12) & 0xF)); }

u32 pad_dequeue_state() {
  u32& count = at<u32>(kQueueCount);
  // The count from before the removal is returned, so the last state gives 1 and 0 means empty. An
  // empty queue leaves the current words untouched.
  const u32 before = count;
  if (before == 0) {
    qel_input_read(0);
    return 0;
  }
  count = before - 1;
  u32& read_index = at<u32>(kQueueReadIndex);
  for (u32 k = 0; k < kQueueWords; k++) current_word(k) = queue_word(k, read_index);
  read_index += 1;
  qel_input_read(before);
  return before;
}

void pad_merge_queued_states() {
  u16 merged[kQueueWords] = {};
  if (at<s32>(kQueueOverflowed)) {
    pad_clear_queue();
  } else {
    while (pad_dequeue_state() != 0) {
      // Combining the states with OR keeps a short press made between two frames.
      for (u32 k = 0; k < kQueueWords; k++) merged[k] |= current_word(k);
      qel_loop_poll();
    }
  }
  // Written last because each dequeue overwrites the current words. After an overflow, or with an
  // empty queue, all six become 0.
  for (u32 k = 0; k < kQueueWords; k++) current_word(k) = merged[k];
}

// Leaves the last-held words alone, so a button still down afterwards does not count as newly
// pressed.
void pad_clear_queue() {
  at<u32>(kQueueCount) = 0;
  at<u32>(kQueueWriteIndex) = 0;
  at<u32>(kQueueReadIndex) = 0;
  at<s32>(kQueueOverflowed) = 0;
  for (u32 k = 0; k < kQueueWords; k++) current_word(k) = 0;
}

void pad_set_vblank_hook(u32 hook) { at<u32>(kVblankHook) = hook; }

}  // extern "C"

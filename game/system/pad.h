// Pad input: the two ports decoded once per vertical blank into button words, sticks and a
// 16-entry state queue, with the play-time clock and the vibration records.
#pragma once

#include "mode/global_addresses.h"
#include "runtime/types.h"
#include "system/global_addresses.h"

namespace pad {
// Receive buffers (34 bytes per port, the console's controller reply).
constexpr u32 kReceiveBuffers = game_globals::pad_receive_buffers;
constexpr u32 kReceiveBufferSize = 34;

// Current words; port 1's sit 4 bytes above port 0's.
constexpr u32 kPort0Held = game_globals::pad_port0_held;                         // u16
constexpr u32 kPort0Pressed = game_globals::pad_port0_pressed;                   // u16
constexpr u32 kPort0Repeated = game_globals::pad_port0_repeated;                 // u16
constexpr u32 kPort0LastHeld = game_globals::pad_port0_last_held;                // u32
constexpr u32 kPort0UnchangedFrames = game_globals::pad_port0_unchanged_frames;  // s32
constexpr u32 kPort0LeftStickX = game_globals::pad_port0_left_stick_x;           // u8
constexpr u32 kPort0LeftStickY = game_globals::pad_port0_left_stick_y;           // u8
constexpr u32 kPort0RightStickX = game_globals::pad_port0_right_stick_x;         // u8
constexpr u32 kPort0RightStickY = game_globals::pad_port0_right_stick_y;         // u8
constexpr u32 kPortStride = 4;

constexpr u32 kLastReadType = game_globals::pad_last_read_type;  // u8
constexpr u32 kUnreadByte =
    game_globals::pad_unread_byte;  // u8 pad_unread_byte; written, never read
constexpr u32 kVblankCount = game_globals::pad_vblank_count;  // s32
constexpr u32 kVblankHook = game_globals::pad_vblank_hook;    // code address
constexpr u32 kVblankPollsHost = game_globals::pad_vblank_polls_host;

// The state queue: six parallel arrays of 16 u16 words, in the order of kPort0Held's list.
constexpr u32 kQueueArrays = game_globals::pad_queue_arrays;
constexpr u32 kQueueArrayStride = 32;
constexpr u32 kQueueCount = game_globals::pad_queue_count;
constexpr u32 kQueueWriteIndex = game_globals::pad_queue_write_index;
constexpr u32 kQueueReadIndex = game_globals::pad_queue_read_index;
constexpr u32 kQueueOverflowed = game_globals::pad_queue_overflowed;
constexpr u32 kQueueEntries = 16;

// Tables that come with the executable.
constexpr u32 kButtonBits = game_globals::pad_button_bits;              // u16[8]
constexpr u32 kButtonAssignment = game_globals::pad_button_assignment;  // u8[8]
constexpr u32 kDpadStickXTable = game_globals::pad_dpad_stick_x_table;  // u8[16]
constexpr u32 kDpadStickYTable = game_globals::pad_dpad_stick_y_table;  // u8[16]

constexpr u32 kActuators = game_globals::pad_actuators;  // two Actuator records
constexpr u32 kActuatorSize = 8;

// Play-time clock (u8 each).
constexpr u32 kPlayTimeFrames = game_globals::pad_play_time_frames;
constexpr u32 kPlayTimeSeconds = game_globals::pad_play_time_seconds;
constexpr u32 kPlayTimeMinutes = game_globals::pad_play_time_minutes;
constexpr u32 kPlayTimeHours = game_globals::pad_play_time_hours;
constexpr u32 kPlayTimeStopped = game_globals::pad_play_time_stopped;

// The console code address the boot registers as the VSync callback.
constexpr u32 kVblankCallbackAddress = 0x8003634C;
}  // namespace pad

struct Actuator {
  u8 act[4];
  s16 timer;
  u8 state;
  u8 disabled;
};
static_assert(sizeof(Actuator) == 8);

extern "C" {
void pad_vblank_callback();
u32 pad_read_buttons(u32 port);
s32 pad_remap_buttons(u32 buttons);
s32 pad_swap_button_layout(u32 buttons);
void pad_step_actuator(u32 actuator);
s32 pad_get_controller_kind(u32 port);
u32 pad_get_dpad_stick_x(u32 buttons);
u32 pad_get_dpad_stick_y(u32 buttons);
u32 pad_dequeue_state();
void pad_merge_queued_states();
void pad_clear_queue();
void pad_set_vblank_hook(u32 hook);
}

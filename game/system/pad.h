// Pad input: the two ports decoded once per vertical blank into button words, sticks and a
// 16-entry state queue, with the play-time clock and the vibration records.
#pragma once

#include "runtime/types.h"

namespace pad {
// Receive buffers (34 bytes per port, the console's controller reply).
constexpr u32 kReceiveBuffers = 0x800625FC;
constexpr u32 kReceiveBufferSize = 34;

// Current words; port 1's sit 4 bytes above port 0's.
constexpr u32 kPort0Held = 0x80059570;             // u16
constexpr u32 kPort0Pressed = 0x8005948C;          // u16
constexpr u32 kPort0Repeated = 0x800594A4;         // u16
constexpr u32 kPort0LastHeld = 0x80059374;         // u32
constexpr u32 kPort0UnchangedFrames = 0x8005022C;  // s32
constexpr u32 kPort0LeftStickX = 0x80059430;       // u8
constexpr u32 kPort0LeftStickY = 0x80059438;       // u8
constexpr u32 kPort0RightStickX = 0x80059444;      // u8
constexpr u32 kPort0RightStickY = 0x8005944C;      // u8
constexpr u32 kPortStride = 4;

constexpr u32 kLastReadType = 0x80059388;  // u8
constexpr u32 kUnreadByte = 0x8005938C;    // u8 pad_unread_byte; written, never read
constexpr u32 kVblankCount = 0x80059488;   // s32
constexpr u32 kVblankHook = 0x800501FC;    // code address
constexpr u32 kVblankPollsHost = 0x80059390;
constexpr u32 kHostPollWord = 0x80010000;

// The state queue: six parallel arrays of 16 u16 words, in the order of kPort0Held's list.
constexpr u32 kQueueArrays = 0x8005A0FC;
constexpr u32 kQueueArrayStride = 32;
constexpr u32 kQueueCount = 0x8005937C;
constexpr u32 kQueueWriteIndex = 0x80059380;
constexpr u32 kQueueReadIndex = 0x80059384;
constexpr u32 kQueueOverflowed = 0x80050208;
constexpr u32 kQueueEntries = 16;

// Tables that come with the executable.
constexpr u32 kButtonBits = 0x800501E8;        // u16[8]
constexpr u32 kButtonAssignment = 0x80050238;  // u8[8]
constexpr u32 kDpadStickXTable = 0x8005020C;   // u8[16]
constexpr u32 kDpadStickYTable = 0x8005021C;   // u8[16]

constexpr u32 kActuators = 0x8005A1BC;  // two Actuator records
constexpr u32 kActuatorSize = 8;

// Play-time clock (u8 each).
constexpr u32 kPlayTimeFrames = 0x80059370;
constexpr u32 kPlayTimeSeconds = 0x80059418;
constexpr u32 kPlayTimeMinutes = 0x80059420;
constexpr u32 kPlayTimeHours = 0x80059484;
constexpr u32 kPlayTimeStopped = 0x800501F8;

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

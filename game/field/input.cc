// The field's per-frame input and record steps: the pad queue merged into the field's own pad
// words under the field's masks, with the pointer fed from a mouse in the second port; the game
// data, clock and play-time variables kept up to date with the buttons seen; and the byte that
// tells other modes whether the party may ride its gears here.
#include "field/exits.h"
#include "field/frame.h"
#include "field/party/party.h"
#include "mode/mode.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/pad.h"

using namespace field_frame;

namespace {

// The six pad words in queue order: held, pressed, repeated, each port 1 then port 2.
constexpr u32 kFieldWords[6] = {field::kPadPort0Held,     field::kPadPort1Held,
                                field::kPadPort0Pressed,  field::kPadUnreadPort1Pressed,
                                field::kPadPort0Repeated, field::kPadPort1Repeated};
constexpr u32 kCurrentWords[6] = {pad::kPort0Held,     pad::kPort0Held + pad::kPortStride,
                                  pad::kPort0Pressed,  pad::kPort0Pressed + pad::kPortStride,
                                  pad::kPort0Repeated, pad::kPort0Repeated + pad::kPortStride};

void clear_field_words() {
  for (const u32 w : kFieldWords) at<u16>(w) = 0;
}

void merge_queued_states() {
  const u16 input_mask = at<u16>(field::kWorkInputMask);
  while (pad_dequeue_state() != 0) {
    for (u32 k = 0; k < 6; ++k) {
      const u16 mask = k % 2 == 0 ? input_mask : 0xFFFF;
      at<u16>(kFieldWords[k]) |= static_cast<u16>(at<u16>(kCurrentWords[k]) & mask);
    }
    qel_loop_poll();
  }
  const u16 allowed = at<u16>(globals::kFieldPadPort0AllowedMask);
  for (u32 k = 0; k < 6; k += 2) at<u16>(kFieldWords[k]) &= allowed;
}

s32 clamp(s32 v, s32 low, s32 high) {
  if (v > high) return high;
  if (v < low) return low;
  return v;
}

// Port 2's pointer: a mouse moves it within its bounds; any pad reports its motion bytes.
void update_pointer() {
  const u32 b = at<u32>(field::kPointerPads + 4);
  const bool mouse = folded<u8>(b) == 0 && folded<u8>(b + 1) == kMousePad;
  const s32 dx = folded<s8>(b + 4);
  const s32 dy = folded<s8>(b + 5);
  s32& x = at<s32>(field::kPointerX + 4);
  s32& y = at<s32>(field::kPointerY + 4);
  if (mouse) {
    x = clamp(x + dx, at<s32>(field::kPointerLeft), at<s32>(field::kPointerRight));
    y = clamp(y + dy, at<s32>(field::kPointerTop), at<s32>(field::kPointerBottom));
  }
  s32* state = &at<s32>(kModeFieldPointerState);
  state[0] = qel_mips_div(x, at<u16>(field::kPointerXDivisor));
  state[1] = qel_mips_div(y, at<u16>(field::kPointerYDivisor));
  state[2] = kNoPointerButtons;
  state[3] = dx;
  state[4] = dy;
  if (mouse) state[2] = static_cast<s32>(~static_cast<u32>(folded<u8>(b + 3)) & 0x0C);
}

s16& variable(u32 byte_offset) { return at<s16>(field::kEventVariables + byte_offset); }

// One tick of the clock variable: seconds in the low byte, minutes in the high byte.
u16 tick_clock(u16 v, bool counts_down) {
  const u32 seconds = v & 0xFF;
  const u32 minutes = v >> 8;
  if (!counts_down) {
    if (seconds < 60) return static_cast<u16>(v + 1);
    return static_cast<u16>(((minutes + 1) & 0xFF) << 8);
  }
  if (seconds != 0) return static_cast<u16>(v - 1);
  if (minutes != 0) return static_cast<u16>(((minutes - 1) << 8) | 59);
  return 0;
}

FieldActor& controlled_actor() {
  const u32 descriptors = field::view().components.descriptors;
  const u32 d = descriptors + sizeof(FieldDescriptor) * static_cast<u32>(field::work().controlled);
  return folded<FieldActor>(folded<FieldDescriptor>(d).actor);
}

s16 whole(s32 fixed) { return static_cast<s16>(fixed >> 16); }

}  // namespace

extern "C" {

void field_pad_drain_queue() {
  clear_field_words();
  merge_queued_states();
  pad_clear_queue();
  update_pointer();
  if (global(globals::kFieldCameraCutTimer) != 0) clear_field_words();
  if (global(field::kBattleNotRequested) == 0) {
    at<u16>(field::kPadPort0Pressed) &= static_cast<u16>(~kBattleButton);
  }
}

void field_update_play_record() {
  if (at<u8>(field::kPlayRecordStopped) == 1) return;
  at<u16>(field::kPlayRecordButtons) |= at<u16>(field::kPadPort0Held);
  GameData& data = folded<GameData>(at<u32>(mode::kGameCurrentData));
  for (u32 i = 0; i < mode::kPartySlots; ++i) {
    data.party[i] = static_cast<u8>(at<s32>(mode::kPartyMembers + 4 * i));
  }
  field_event_save_map_and_variables();
  global(kModeUnreadPlayRecordWord) = 0;
  global(kPlayClockFrameCount) += 1;
  for (u32 i = 0; i < mode::kPartySlots; ++i) {
    if (data.inGear[i] == 1) field_party_record_slot_position(static_cast<s32>(i));
  }
  if (global(kPlayClockFrameCount) > kClockPeriod) {
    global(kPlayClockFrameCount) = 0;
    const u32 flags = static_cast<u32>(global(kPlayClockFlags));
    if ((flags & kClockStopped) == 0) {
      s16& clock = variable(kClockVariable);
      clock =
          static_cast<s16>(tick_clock(static_cast<u16>(clock), (flags & kClockCountsDown) != 0));
    }
  }
  variable(kPlayTimeMinutesSecondsVariable) =
      static_cast<s16>(at<u8>(pad::kPlayTimeMinutes) << 8 | at<u8>(pad::kPlayTimeSeconds));
  variable(kPlayTimeHoursVariable) = at<u8>(pad::kPlayTimeHours);
  const FieldActor& a = controlled_actor();
  variable(kControlledXVariable) = whole(a.position[0]);
  variable(kControlledZVariable) = whole(a.position[2]);
  variable(kControlledYVariable) = whole(a.position[1]);
}

void field_update_gear_riding_lock() {
  u8 lock = 1;
  if (field::work().party_in_gears != 0) {
    lock = (controlled_actor().floor_attribute & 0xFF) > kRideableFloor ? 1 : 0;
  }
  at<u8>(kModeGearRidingLock) = lock;
  const s16 override_lock = field::work().gear_riding_lock_override;
  if (override_lock != kNoLockOverride)
    at<u8>(kModeGearRidingLock) = static_cast<u8>(override_lock);
}

}  // extern "C"

// Field script control flow: jumps, the jump table, calls and returns on the actor's four-deep
// call stack, the trigger-zone tests of the player's actor, yields, timed waits, the budget
// raise and the debug print.
#include "dispatch/routines.h"
#include "field/script/script.h"
#include "system/geometry.h"

using namespace field_script;

namespace {

constexpr u32 kJumpLength = 3;
constexpr u32 kCallLength = 3;
constexpr u32 kCallLongLength = 5;
constexpr u32 kZoneLength = 4;
constexpr u32 kWaitLength = 3;
constexpr u32 kDebugPrintLength = 3;
constexpr s32 kBudgetRaise = 32;

bool stack_full(const FieldActor& a) { return a.call_depth() >= FieldActor::kCallStackDepth; }

void push_and_jump(u32 length, u16 target) {
  FieldActor& a = current();
  const u32 depth = a.call_depth();
  a.call_stack[depth] = static_cast<u16>(a.pc + length);
  a.set_call_depth(depth + 1);
  a.pc = target;
}

// A full stack keeps the actor on the call, retrying at each run.
void call(u32 length) {
  if (stack_full(current())) {
    report_actor("STACKERR ACT=%d\n");
    yield_requested() = 1;
    return;
  }
  push_and_jump(length, field_event_read_u16(1));
}

// The console's normal-clip product of a, b and the point: 0 or more on the inner side.
s32 cross(const ZonePoint& a, const ZonePoint& b, s32 x, s32 z) {
  const auto pack = [](s32 px, s32 pz) {
    return static_cast<u32>(static_cast<u16>(px)) | static_cast<u32>(pz) << 16;
  };
  return NormalClip(pack(a.x, a.z), pack(b.x, b.z), pack(x, z));
}

// Whether the player's actor stands in the zone named at operand 1.
bool player_in_zone(bool with_height) {
  const Zone& zone = folded<Zone>(at<u32>(field::kTriggerZones) + sizeof(Zone) * operand_byte(1));
  const FieldActor& player = actor(at<s32>(field::kWorkControlled));
  const s32 x = player.position[0] >> 16;
  const s32 y = player.position[1] >> 16;
  const s32 z = player.position[2] >> 16;
  if (with_height) {
    const s32 floor = zone.corner[0].y;
    if (!(floor < y && y - static_cast<u16>(player.height) < floor)) return false;
  }
  for (u32 k = 0; k < 4; k++) {
    if (cross(zone.corner[k], zone.corner[(k + 1) % 4], x, z) < 0) return false;
  }
  return true;
}

// Zone calls: the not-calling step is free of the run's budget.
void call_in_zone(bool with_height) {
  if (player_in_zone(with_height) && !stack_full(current())) {
    push_and_jump(kZoneLength, field_event_read_u16(2));
    return;
  }
  batch_limit() += 1;
  advance(kZoneLength);
}

// Zone branches: the branch is free of the run's budget.
void branch_unless_in_zone(bool with_height) {
  if (player_in_zone(with_height)) {
    advance(kZoneLength);
    return;
  }
  current().pc = field_event_read_u16(2);
  batch_limit() += 1;
}

}  // namespace

extern "C" {

void field_event_jump() { current().pc = field_event_read_u16(1); }

void field_event_jump_table() {
  const s32 n = field_event_read_imm_or_var(1);
  advance(kJumpLength + 3 * static_cast<u32>(n));
}

void field_event_call() { call(kCallLength); }
void field_event_call_long() { call(kCallLongLength); }

void field_event_return() {
  FieldActor& a = current();
  const u32 depth = a.call_depth();
  if (depth > 0) {
    a.set_call_depth(depth - 1);
    a.pc = a.call_stack[depth - 1];
    return;
  }
  report_actor("STACKERR ACT=%d\n");
  end_running_slot();
  yield_ends_run() = 1;
}

void field_event_call_in_zone() { call_in_zone(false); }
void field_event_call_in_zone_height() { call_in_zone(true); }
void field_event_branch_unless_in_zone() { branch_unless_in_zone(false); }
void field_event_branch_unless_in_zone_height() { branch_unless_in_zone(true); }

void field_event_skip_2() { advance(3); }
void field_event_nop_0f() { advance(1); }

void field_event_yield() {
  yield_requested() = 1;
  advance(1);
}

// The count lives in the running slot, so a preempted slot keeps what is left of its wait.
void field_event_wait_countdown() {
  ScriptSlot& s = running_slot();
  if (s.countdown != 0) {
    s.countdown -= 1;
  } else {
    s.countdown = static_cast<u8>(field_event_read_imm_or_var(1));
  }
  if (s.countdown == 0) advance(kWaitLength);
  yield_requested() = 1;
}

void field_event_raise_batch_limit() {
  batch_limit() += kBudgetRaise;
  advance(1);
}

void field_event_debug_print() {
  if (monitor_attached()) {
    const s32 value = field_event_read_variable(field_event_read_u16(1));
    const s32 arguments[2] = {value, value};
    console_printf(reinterpret_cast<u32>("DEB=%xh %d \n"), reinterpret_cast<u32>(arguments));
  }
  advance(kDebugPrintLength);
}

}  // extern "C"

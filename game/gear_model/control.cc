// The effect script's control and synchronisation instructions: waits on ticks, tweens,
// distances, signals and the disc; entry calls on other actors and the queue flush; the
// current actor's switch; loops, jumps and random branches; and the three watches.
#include "battle/scene/scene.h"
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/clib.h"

using namespace gear_model;

namespace {

constexpr u32 kContinue = kGearModelContinue;
constexpr u32 kYield = kGearModelYield;
constexpr u32 kEnd = kGearModelEnd;

// Bits of the run's status word. An entry call's status of -1 has all four set, which holds a wait
// on a running bit but would satisfy one on a repeated bit, so `wait_repeats` tests `entry_call()`
// first.
constexpr s32 kTaggedRunning = 0x001;
constexpr s32 kTaggedRepeated = 0x004;
constexpr s32 kAnyRunning = 0x100;
constexpr s32 kAnyRepeated = 0x400;

// Ticks add up in the actor, so the wait can span several runs. Passing also zeroes the run's
// ticks, so a later wait in the same run starts from nothing: 8 counted plus 3 new passes a limit
// of 10, and the extra 1 is dropped.
u32 wait_ticks(const Instruction& in) {
  if (in.entry_call()) return in.yield_here();
  GearModelActor& a = in.actor();
  a.wait_ticks = static_cast<s16>(a.wait_ticks + in.run.ticks);
  if (a.wait_ticks < in.op(1)) return in.yield_here();
  a.wait_ticks = 0;
  in.run.ticks = 0;
  return in.next(4);
}

// A depth of n stands for n - 1 queued calls: n = 3 runs slots 0 and 1. The depth is cleared
// before the calls, since clearing it after them would wipe a mark set by an entry they run.
void flush_queue(GearModelRun& run, u32 n) {
  GearModelActor& a = actor(run.actor);
  if (n > kDeepestCall) n = kDeepestCall;
  a.call_depth = 0;
  const u32 run_address = reinterpret_cast<u32>(&run);
  for (u32 k = 1; k < n; k++) {
    const u32 owner = actor_in(a.queued_actors[k - 1]);
    gear_model_call_entry_within(run_address, run.actor, owner, a.queued_entries[k - 1]);
    qel_loop_poll();
  }
}

// `arg` picks the target slots; the low byte of operand 1 names the actor whose entry runs,
// kReferenceCalled giving each target its own. Detached copies are not visited. The caller's
// `call_depth` is put back afterwards, and a self-only call ends this run.
u32 call_entries(const Instruction& in) {
  GearModelActor& a = in.actor();
  const u32 o = in.op_low(1);
  const u32 e = in.op_high(1);
  u16 targets = 0;
  gear_model_resolve_actor_reference(in.run.actor, in.arg, reinterpret_cast<u32>(&targets));
  const u32 owner = actor_in(resolve(in.run.actor, o));
  const u8 saved = a.call_depth;
  if (in.arg == kReferenceSelfOnly) a.call_depth = 0;
  const u32 run_address = reinterpret_cast<u32>(&in.run);
  for (u32 k = 0; k < kFileSlots; k++) {
    const u32 target = (targets & (1u << k)) ? actor_in(k) : 0;
    if (target != 0) {
      gear_model_call_entry_within(run_address, target, o == kReferenceCalled ? target : owner, e);
    }
    qel_loop_poll();
  }
  a.call_depth = saved;
  return in.arg == kReferenceSelfOnly ? kEnd : in.next(4);
}

// The reference is resolved from the actor the run was given, so an earlier switch does not change
// its meaning. An empty slot leaves the current actor in place.
u32 switch_actor(const Instruction& in) {
  const u32 other = actor_in(resolve(in.run.given, in.arg));
  if (other != 0) in.run.actor = other;
  return in.next(2);
}

// Counts runs that find the repeated bit set, not ticks: with n = 2 the first such run stores 1
// and yields, the second clears the count and passes.
u32 wait_repeats(const Instruction& in) {
  if (in.entry_call()) return in.yield_here();
  GearModelActor& a = in.actor();
  const s16 n = in.op(1);
  if (in.arg == kReferenceCalled) {
    if ((in.run.status & kAnyRepeated) == 0) return in.yield_here();
    a.repeat_ticks = static_cast<s16>(a.repeat_ticks + 1);
    if (static_cast<u16>(a.repeat_ticks) < n) return in.yield_here();
  } else {
    a.wait_tag = static_cast<s16>(in.arg);
    if ((in.run.status & kTaggedRepeated) == 0) return in.yield_here();
    a.repeat_ticks = static_cast<s16>(a.repeat_ticks + 1);
    if (a.repeat_ticks < n) return in.yield_here();
  }
  a.repeat_ticks = 0;
  return in.next(4);
}

// Waits 40 and 41: the tween in the record's first slot (else its second) at time t, and the
// distance to `target` in units below (40) or at least (41) `arg`.
u32 wait_tween_distance(const Instruction& in, bool nearer) {
  GearModelActor& a = in.actor();
  const s32 d = battle_get_distance_to_position(in.run.actor);
  // A zero unit is replaced in the actor itself, which keeps the division defined. Distance 250
  // with unit 100 gives 2, enough for wait 40 with `arg` 3 and for wait 41 with `arg` 2.
  if (a.distance_unit == 0) a.distance_unit = 1;
  const s32 f = qel_mips_div(d, a.distance_unit);
  const u32 r = in.op_low(1);
  if (r >= record_count(a.nodes)) return in.yield_here();
  const ModelNode& n = record(a.nodes, r);
  const u32 tween = n.tweens[0] != 0 ? n.tweens[0] : n.tweens[1];
  if (tween == 0 || folded<EffectEntry>(tween).time != in.op_high(1)) return in.yield_here();
  const bool passes = nearer ? f < static_cast<s32>(in.arg) : f >= static_cast<s32>(in.arg);
  return passes ? in.next(4) : in.yield_here();
}

// Here `distance_unit` is the distance itself and both comparisons are strict: with 100, wait 42
// passes at 99 and wait 43 at 101, while exactly 100 holds either.
u32 wait_distance(const Instruction& in, bool nearer) {
  const GearModelActor& a = in.actor();
  const s32 d = battle_get_distance_to_position(in.run.actor);
  const bool passes = nearer ? d < a.distance_unit : a.distance_unit < d;
  return passes ? in.next(2) : in.yield_here();
}

u32 watch_address(const Instruction& in, u32 operand) {
  return in.arg != 0 ? in.pc + static_cast<u32>(static_cast<s32>(in.op(operand))) : 0;
}

// The loop's state lives in the script bytes of its start instruction: the count at start + 1, the
// counter at start + 2, zeroed by opcode 48. The jump goes to start + 4, past that reset, or the
// loop would not end. A count of 3 runs the body three times; 0 still runs it once.
u32 loop_end(const Instruction& in) {
  const u32 start = in.pc + static_cast<u32>(static_cast<s32>(in.op(1)));
  u16& counter = folded<u16>(start + 2);
  counter = static_cast<u16>(counter + 1);
  const s32 count = folded<u8>(start + 1);
  if (count - counter > 0) {
    in.run.pc = start + 4;
    return kContinue;
  }
  return in.next(4);
}

// Only when `arg` is among the queued entries does the whole queue run, in order, and end this
// script; otherwise the queue stays as it is.
u32 cancel_and_flush(const Instruction& in) {
  const GearModelActor& a = in.actor();
  const u32 n = a.call_depth > kDeepestCall ? kDeepestCall : a.call_depth;
  if (n < 2) return in.next(2);
  for (u32 k = 0; k + 2 <= n; k++) {
    if (a.queued_entries[k] == in.arg) {
      flush_queue(in.run, n);
      return kEnd;
    }
    qel_loop_poll();
  }
  return in.next(2);
}

// `n` keeps the old depth for the flush. Mark 1 leaves a depth above 1 alone, so queued calls are
// not lost; mark 2 clears the depth and runs what was queued.
u32 busy_mark(const Instruction& in) {
  GearModelActor& a = in.actor();
  const u32 n = a.call_depth;
  if (in.arg == 1 && n > 1) return in.next(2);
  a.call_depth = static_cast<u8>(in.arg > kDeepestCall ? kDeepestCall : in.arg);
  if (in.arg != 2) return in.next(2);
  a.call_depth = 0;
  if (n < 2) return in.next(2);
  flush_queue(in.run, n);
  return kEnd;
}

u32 branch_on_target(const Instruction& in) {
  const GearModelActor& a = in.actor();
  const ModelNode& root = node(a.nodes);
  for (u32 i = 0; i < 3; i++) {
    if (root.translation[i] != a.target[i]) return in.next(4);
  }
  return in.jump(in.op(1));
}

// Holds while the other actor's signal equals the operand's low bit; an empty slot passes at once,
// so the script cannot hang on it.
u32 wait_signal(const Instruction& in) {
  const u32 other = actor_in(resolve(in.run.actor, in.arg));
  if (other == 0 || actor(other).signal != (in.op(1) & 1)) return in.next(4);
  return in.yield_here();
}

// Opcode 111 stores the mask compared here, or -1, which cannot equal a mask widened from u16. The
// jump's own result is dropped: the run yields and resumes at the new place.
u32 jump_on_mark(const Instruction& in) {
  const s32 mark = in.actor().call_mark;
  if (mark != static_cast<s32>(current_actor_mask())) return in.next(4);
  in.jump(in.op(1));
  return kYield;
}

u32 timing(const Instruction& in, u32 op) {
  GearModelActor& a = in.actor();
  switch (op) {
    case 1:
      return wait_ticks(in);
    case 32:
      return (in.run.status & kAnyRunning) ? in.yield_here() : in.next(2);
    case 33:
      a.wait_tag = static_cast<s16>(in.arg);
      return (in.run.status & kTaggedRunning) ? in.yield_here() : in.next(2);
    case 34:
      return wait_repeats(in);
    case 40:
      return wait_tween_distance(in, true);
    case 41:
      return wait_tween_distance(in, false);
    case 42:
      return wait_distance(in, true);
    case 43:
      return wait_distance(in, false);
    case 108:
      return cd_get_pending_read_count() != 0 ? in.yield_here() : in.next(2);
  }
  return in.yield_here();
}

u32 flow(const Instruction& in, u32 op) {
  GearModelActor& a = in.actor();
  switch (op) {
    case 46:
      a.arrival_distance = a.distance_unit;
      a.arrival_watch = watch_address(in, 1);
      return in.next(4);
    case 48:
      folded<u16>(in.pc + 2) = 0;
      return in.next(4);
    case 49:
      return loop_end(in);
    case 50:
      return in.jump(in.op(1));
    case 53:
      return libc_rand() < 0x4000 ? in.next(4) : in.jump(in.op(1));
    case 54:
      a.timer = 0;
      a.timer_limit = in.op(1);
      a.timer_watch = watch_address(in, 2);
      return in.next(6);
    case 55:
      a.landing_watch = watch_address(in, 1);
      return in.next(4);
    case 92:
      return branch_on_target(in);
  }
  return in.yield_here();
}

u32 actors(const Instruction& in, u32 op) {
  GearModelActor& a = in.actor();
  switch (op) {
    case 20:
      return call_entries(in);
    case 31:
      return switch_actor(in);
    case 61:
      return cancel_and_flush(in);
    case 91:
      return busy_mark(in);
    case 109:
      a.signal = static_cast<u8>(in.arg & 1);
      return in.next(2);
    case 110:
      return wait_signal(in);
    case 111:
      a.call_mark = in.arg != 0 ? static_cast<s16>(current_actor_mask()) : -1;
      return in.next(2);
    case 112:
      return jump_on_mark(in);
  }
  return in.yield_here();
}

}  // namespace

extern "C" {

u32 gear_model_run_control(u32 run, u32 opcode) {
  GearModelRun& r = at<GearModelRun>(run);
  const Instruction in = instruction_at(r);
  switch (opcode) {
    case 1:
    case 32 ... 34:
    case 40 ... 43:
    case 108:
      return timing(in, opcode);
    case 46:
    case 48 ... 50:
    case 53 ... 55:
    case 92:
      return flow(in, opcode);
  }
  return actors(in, opcode);
}

}  // extern "C"

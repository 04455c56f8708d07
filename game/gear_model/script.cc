// The effect script's entry calls and its run: an entry starts at once or waits in the actor's
// queue of four; a run integrates the actor's motion, lets the first firing watch redirect the
// script, moves `target` with its anchor, then interprets words until an instruction yields
// or ends the run.
#include "battle/scene/scene.h"
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/system.h"

using namespace gear_model;

namespace {

constexpr u32 kLastOpcode = 112;
constexpr u8 kHomingTurn = 7;
constexpr u8 kHomingTurnOther = 8;

ModelNode& root_of(const GearModelActor& a) { return node(a.nodes); }

// The script's start address of entry d of the owner, or 0 when the owner has no table for it.
u32 entry_start(const GearModelActor& owner, u32 d) {
  if (d < kSharedEntries) return folded<u32>(owner.entry_table + 4 * d);
  if (owner.shared_script_file == 0) return 0;
  // The word at offset 4 of the shared file gives its table, whose first entry is number 78: entry
  // 80 reads the word at byte 8.
  return folded<u32>(folded<u32>(owner.shared_script_file + 4) + 4 * (d - 78));
}

// An actor whose `call_depth` is non-zero keeps its running script, and the new call is stored
// behind it. Depth 1 becomes 2 and fills index 0, so `call_depth` must be at least 1 on entry or
// the index would go below the arrays. Once the depth is at `kDeepestCall` it stays there, and a
// further call overwrites the last queued one.
void queue_call(GearModelActor& target, const GearModelActor& owner, u32 d) {
  if (target.call_depth > kDeepestCall) target.call_depth = kDeepestCall;
  if (target.call_depth < kDeepestCall) target.call_depth++;
  const u32 k = target.call_depth - 1u;
  target.queued_actors[k - 1] = owner.index;
  target.queued_entries[k - 1] = static_cast<u8>(d);
}

void run_script(u32 actor_address, u32 pool, s32 status, s32 ticks, u32 depth);

// Starts entry `d` of `owner` on `target`, or queues it while the target is occupied. The queue
// test comes first, so a queued call has not been checked for a shared file.
void call_entry_at(u32 target, u32 owner, u32 pool, u32 d, u32 depth) {
  if (target == 0 || owner == 0) return;
  GearModelActor& t = actor(target);
  const GearModelActor& o = actor(owner);
  if (t.call_depth != 0) return queue_call(t, o, d);
  if (d >= kSharedEntries && o.shared_script_file == 0) return;
  t.script_pc = entry_start(o, d);
  t.repeat_ticks = 0;
  t.wait_ticks = 0;
  // A watch left by the previous script would redirect the new one to an address of the old, so
  // all three are cleared before the run.
  t.timer_watch = 0;
  t.landing_watch = 0;
  t.arrival_watch = 0;
  t.call_mask = current_actor_mask();
  t.unk35 = 0;
  // The entry runs here and now with one tick, so the actor also moves one step within the call.
  // `depth` rises with each nested call and bounds the recursion.
  run_script(target, pool, kEntryCallStatus, 1, depth);
}

// One tick of motion. Velocities take their acceleration before they are used, so a new
// acceleration acts in the same tick. The step is scaled per axis by the root, turned by the
// root's `pose`, then scaled by the actor; scales have 12 fraction bits, so an actor scale of 2048
// turns a step of 100 into 50.
void integrate(GearModelActor& a) {
  ModelNode& root = root_of(a);
  SVECTOR v = {};
  s16* scaled = &v.vx;
  for (u32 i = 0; i < 3; i++) {
    a.angular_velocity[i] = static_cast<s16>(a.angular_velocity[i] + a.angular_acceleration[i]);
    a.velocity[i] = static_cast<s16>(a.velocity[i] + a.acceleration[i]);
    // Angular velocity has three fraction bits: 16 turns the root by 2 a tick. The shift rounds
    // down, so -1 still turns it by -1.
    root.angles[i] = static_cast<s16>(root.angles[i] + (a.angular_velocity[i] >> 3));
    scaled[i] = static_cast<s16>(root.scale[i] * a.velocity[i] >> 12);
  }
  VECTOR w = {};
  ApplyMatrix(reinterpret_cast<u32>(&root.pose), reinterpret_cast<u32>(&v),
              reinterpret_cast<u32>(&w));
  const s32 moved[3] = {w.vx, w.vy, w.vz};
  for (u32 i = 0; i < 3; i++) root.translation[i] += moved[i] * a.scale >> 12;
}

// The address a firing watch redirects the script to; the parked `script_pc` when none fires.
u32 watched_pc(u32 actor_address, s32 ticks) {
  // At most one watch fires in a run, tested in the order arrival, landing, timer, and it is
  // cleared so that it fires once. The timer does not advance in a run where an earlier watch
  // fires.
  GearModelActor& a = actor(actor_address);
  ModelNode& root = root_of(a);
  if (a.arrival_watch != 0 &&
      battle_get_distance_to_position(actor_address) <= a.arrival_distance) {
    const u32 pc = a.arrival_watch;
    a.arrival_watch = 0;
    return pc;
  }
  // Y grows downward, so a larger value is below the ground. The test follows all the ticks of the
  // run, and setting the height removes whatever overshoot they made.
  if (a.landing_watch != 0 && root.translation[1] > a.ground_y) {
    root.translation[1] = a.ground_y;
    const u32 pc = a.landing_watch;
    a.landing_watch = 0;
    return pc;
  }
  if (a.timer_watch != 0) {
    a.timer = static_cast<s16>(a.timer + ticks);
    // Both sides are compared as unsigned. With a timer of 5, a limit of 6 and 2 ticks, the timer
    // reaches 7 and fires; the limit need not be hit exactly.
    if (static_cast<u16>(a.timer) >= static_cast<u16>(a.timer_limit)) {
      const u32 pc = a.timer_watch;
      a.timer_watch = 0;
      return pc;
    }
  }
  return a.script_pc;
}

// The slot whose node places `target`, by `anchor_mode`.
u32 anchor_slot(const GearModelActor& a) {
  const u16 mode = static_cast<u16>(a.anchor_mode);
  // Modes 1 to 127 name a slot directly, counted from one: mode 3 is slot 2. Zero never gets here
  // from `run_script`, which skips the anchor then.
  if (mode >= 1 && mode <= 127) return mode - 1u;
  switch (mode) {
    case kReferenceNone:
      return kSlots;
    case kReferenceSource:
      return a.source_index;
    case kReferenceSelfOnly:
      return a.index;
    case kReferenceCurrent:
      return current_actor_index();
    case kReferenceCalled:
      return lowest_named_slot(a.call_mask);
  }
  return 0;
}

// Recomputes `target` as `anchor_offset` carried by a node of the reference actor. With no
// reference, the actor itself as reference, or a node outside the block, the previous `target`
// stays.
void follow_anchor(GearModelActor& a) {
  const u32 slot = anchor_slot(a);
  const u32 reference = actor_in(slot);
  if (reference == 0 || slot == a.index) return;
  const u32 block = actor(reference).nodes;
  const u32 base = block + __builtin_offsetof(ModelNode, local);
  MATRIX m = {};
  const u32 matrix = reinterpret_cast<u32>(&m);
  const u32 k = static_cast<u16>(a.anchor_node);
  if (k == 0) {
    m = node(block).local;
  } else if (k < record_count(block)) {
    CompMatrix(base, block + sizeof(ModelNode) * k + __builtin_offsetof(ModelNode, pose), matrix);
  } else {
    return;  // a node the reference's block does not have
  }
  SVECTOR offset = {a.anchor_offset[0], a.anchor_offset[1], a.anchor_offset[2], 0};
  VECTOR v = {};
  ApplyMatrix(matrix, reinterpret_cast<u32>(&offset), reinterpret_cast<u32>(&v));
  a.target[0] = static_cast<s16>(v.vx + m.t[0]);
  a.target[1] = static_cast<s16>(v.vy + m.t[1]);
  a.target[2] = static_cast<s16>(v.vz + m.t[2]);
  // A homing turn in progress on the root's angles holds its own copy of the goal in `params` 3 to
  // 5. It is refreshed here so that the turn tracks a moving anchor; other tween kinds use those
  // words differently and must not be touched.
  const u32 turn = root_of(a).tweens[0];
  if (turn == 0) return;
  EffectEntry& e = folded<EffectEntry>(turn);
  if (e.kind != kHomingTurn && e.kind != kHomingTurnOther) return;
  for (u32 i = 0; i < 3; i++) e.params[3 + i] = static_cast<u16>(a.target[i]);
}

// Opcodes without an instruction, skipped as one word; and those that skip one operand.
bool skipped(u32 op) {
  switch (op) {
    case 2 ... 7:
    case 9:
    case 15:
    case 18:
    case 27:
    case 28:
    case 44:
    case 45:
    case 47:
    case 58:
    case 62:
    case 63:
    case 81 ... 83:
    case 88 ... 90:
    case 96:
    case 97:
    case 101 ... 106:
      return true;
  }
  return false;
}
bool skipped_with_operand(u32 op) { return op == 51 || op == 52 || op == 59; }

bool control(u32 op) {
  switch (op) {
    case 1:
    case 20:
    case 31 ... 34:
    case 40 ... 43:
    case 46:
    case 48 ... 50:
    case 53 ... 55:
    case 61:
    case 91:
    case 92:
    case 108 ... 112:
      return true;
  }
  return false;
}

u32 step(GearModelRun& run) {
  const u32 op = folded<u16>(run.pc) & 0xFF;
  // The pc is not advanced, so the script parks on this word and yields there again in each later
  // run until a watch or a new entry moves it.
  if (op == 0 || op > kLastOpcode) return kGearModelYield;
  if (skipped(op)) {
    run.pc += 2;
    return kGearModelContinue;
  }
  if (skipped_with_operand(op)) {
    run.pc += 4;
    return kGearModelContinue;
  }
  const u32 r = reinterpret_cast<u32>(&run);
  return control(op) ? gear_model_run_control(r, op) : gear_model_run_command(r, op);
}

void interpret(GearModelRun& run) {
  for (;;) {
    qel_loop_poll();
    const u32 how = step(run);
    if (how == kGearModelContinue) continue;
    // Only a yield stores the pc. On any other ending `script_pc` is left as the instruction set
    // it, and writing `run.pc` here would undo that.
    if (how == kGearModelYield) actor(run.actor).script_pc = run.pc;
    return;
  }
}

void run_script(u32 actor_address, u32 pool, s32 status, s32 ticks, u32 depth) {
  GearModelActor& a = actor(actor_address);
  // Without ticks or a script nothing happens at all: the actor does not move and its watches are
  // not tested.
  if (ticks == 0 || a.script_pc == 0) return;
  heap_select_owner_tag(kOwnerTag, 0);
  for (s32 t = 0; t < ticks; t++) {
    integrate(a);
    qel_loop_poll();
  }
  // The watches must see the position after all the ticks, so the pc is chosen after the loop.
  // Instructions are then interpreted once per run, however many ticks it covers.
  GearModelRun run = {actor_address, actor_address, watched_pc(actor_address, ticks),
                      status,        ticks,         0,
                      pool,          depth};
  if (a.anchor_mode != 0) follow_anchor(a);
  interpret(run);
}

}  // namespace

extern "C" {

// Leaves the current index and mask changed, even when the slot is empty, so a caller that still
// needs its own must save them. The mask becomes the actor's `call_mask` if the entry starts at
// once.
void gear_model_select_and_call_entry(s32 slot, s32 mask, s32 entry) {
  current_actor_index() = static_cast<u16>(slot);
  current_actor_mask() = static_cast<u16>(mask);
  const u32 address = actor_in(static_cast<u16>(slot));
  if (address == 0) return;
  actor(address).busy = 0;
  gear_model_call_entry(address, address, kTweenPool, static_cast<u32>(entry));
}

void gear_model_call_entry(u32 target, u32 owner, u32 pool, u32 entry) {
  call_entry_at(target, owner, pool, entry, 1);
}

void gear_model_call_entry_within(u32 run, u32 target, u32 owner, u32 entry) {
  const GearModelRun& r = at<GearModelRun>(run);
  // At the nesting limit the call is dropped, not queued.
  if (r.depth >= kMostNestedRuns) return;
  call_entry_at(target, owner, r.pool, entry, r.depth + 1);
}

void gear_model_run_effect_script(u32 actor_address, u32 pool, s32 status, s32 ticks) {
  run_script(actor_address, pool, status, ticks, 1);
}

}  // extern "C"

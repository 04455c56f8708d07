// What the animator's own files share and no caller needs.
#pragma once

#include "gear_model/gear_model.h"
#include "runtime/memory.h"
#include "runtime/types.h"

namespace gear_model {

// The lowest of slots 0..7 whose bit the mask sets; 8 when none is.
u32 lowest_named_slot(u32 mask);

// The slot an actor reference names, without its mask.
inline u32 resolve(u32 actor_address, u32 reference) {
  u16 mask = 0;
  return gear_model_resolve_actor_reference(actor_address, reference, reinterpret_cast<u32>(&mask));
}

// The instruction at the run's pc: its argument byte, its operands (op1 is the word after the
// first), and the three ways it ends.
struct Instruction {
  GearModelRun& run;
  u32 pc;
  u32 arg;
  GearModelActor& actor() const { return gear_model::actor(run.actor); }
  s16 op(u32 n) const { return folded<s16>(pc + 2 * n); }
  u8 op_low(u32 n) const { return static_cast<u8>(op(n)); }
  u8 op_high(u32 n) const { return static_cast<u8>(static_cast<u16>(op(n)) >> 8); }
  u32 next(u32 bytes) const {
    run.pc = pc + bytes;
    return kGearModelContinue;
  }
  u32 jump(s32 offset) const {
    run.pc = pc + static_cast<u32>(offset);
    return kGearModelContinue;
  }
  u32 yield_here() const { return kGearModelYield; }
  bool entry_call() const { return run.status == kEntryCallStatus; }
};

inline Instruction instruction_at(GearModelRun& run) {
  return {run, run.pc, static_cast<u32>(folded<u16>(run.pc) >> 8)};
}

// The script commands, one function per family: each runs the command `op` of its family and
// says how it ends.
u32 run_motion_command(const Instruction& in, u32 op);
u32 run_pose_command(const Instruction& in, u32 op);
u32 run_turn_command(const Instruction& in, u32 op);
u32 run_attach_command(const Instruction& in, u32 op);
u32 run_flag_command(const Instruction& in, u32 op);
u32 run_detach_command(const Instruction& in, u32 op);
u32 run_image_sound_command(const Instruction& in, u32 op);

// The per-frame steps the draw pass runs for one enabled actor: its cloth surfaces (drawn with
// the view matrix into the ordering table's buffer packets) and its trail emitters.
void step_cloth_surfaces(u32 actor, u32 view, u32 ordering_table, u32 buffer);
void step_trails(u32 actor);
// The draw pass over the ten slots, after stepping and following.
void draw_actors(u32 view, u32 lights, u32 ordering_table, u32 buffer);

// The matrix's rotation and translation loaded into the coprocessor.
void load_matrix(u32 m);
// RT of an s16 vector with the loaded matrix; the three 32-bit results.
void transform_point(const s16 (&v)[3], s32 (&out)[3]);
// record `node`'s pose composed onto the root's local matrix, into the work scratch matrix.
u32 node_world_matrix(const GearModelActor& a, u32 node);

// Record k of the actor's node block, or 0 when the block has no such record.
inline u32 record_address(const GearModelActor& a, u32 k) {
  return k < record_count(a.nodes) ? a.nodes + sizeof(ModelNode) * k : 0;
}
}  // namespace gear_model

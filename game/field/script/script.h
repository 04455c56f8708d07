// The field event interpreter: the per-frame run and the runs outside the frame, the operand
// readers every instruction handler uses, and the script state of the current actor. The
// instruction handlers themselves are dispatch routines (dispatch/routines.h).
#pragma once

#include "field/field.h"
#include "runtime/types.h"

extern "C" {
// Runs and entry points.
void field_event_run_all_actors();
void field_event_run_instructions(s32 limit);
void field_event_run_actor0_event(s32 entry);
u16 field_event_get_entry_pc(s32 actor, s32 entry);
s32 field_event_has_slot_tag(u32 actor, s32 tag);

// Operand readers: offsets count from the current actor's pc. The selected-operand readers
// give 32-bit patterns of signed values (the dispatch map fixes the first one's result as u32).
u16 field_event_read_u16(u32 offset);
s16 field_event_read_s16(u32 offset);
s32 field_event_read_imm_or_var(u32 offset);
s32 field_event_read_variable(u32 offset);
void field_event_write_variable(u32 offset, s32 value);
s32 field_event_is_variable_unsigned(u32 offset);
u32 field_event_read_selected_operand_01(u32 offset, u32 flags);
u32 field_event_read_selected_operand_02(u32 offset, u32 flags);
u32 field_event_read_selected_operand_04(u32 offset, u32 flags);
u32 field_event_read_selected_operand_08(u32 offset, u32 flags);
u32 field_event_read_selected_operand_10(u32 offset, u32 flags);
u32 field_event_read_selected_operand_20(u32 offset, u32 flags);
u32 field_event_read_selected_operand_40(u32 offset, u32 flags);
u32 field_event_read_selected_operand_80(u32 offset, u32 flags);
s32 field_event_read_actor_index(u32 offset);
s32 field_event_read_actor_index_or_leader();
u16 field_event_read_code_half(u32 address);

// A new draw of the random encounters' step table, from the script command or when a cycle of
// steps has run out.
void field_encounter_draw_steps();

// The cores the specialised branches share: each tests the 16-bit value against the mask (or
// compared value) at 1 and takes the target of its form when the test fails.
void field_event_branch_unless_flags(u16 value);
void field_event_branch_unless_operand_equals(u16 value);
void field_event_branch_unless_actor_flags(u16 value);
}

namespace field_script {

// Interpreter globals, typed.
inline s32& batch_limit() { return at<s32>(field::kEventBatchLimit); }
inline s32& yield_requested() { return at<s32>(field::kEventYieldRequested); }
inline s32& yield_ends_run() { return at<s32>(field::kEventYieldEndsRun); }
inline s32& runs_per_frame() { return at<s32>(field::kEventRunsPerFrame); }
inline s32& current_index() { return at<s32>(field::kCurrentEventActorIndex); }
inline bool monitor_attached() { return at<s32>(field::kMonitorAbsent) == 0; }

inline u32 bytecode() { return at<u32>(field::kEventBytecode); }
inline u8 code_byte(u32 offset) { return folded<u8>(bytecode() + offset); }

inline u32 descriptor_address(s32 index) {
  return at<u32>(field::kViewDescriptors) + sizeof(FieldDescriptor) * static_cast<u32>(index);
}
inline FieldDescriptor& descriptor(s32 index) {
  return folded<FieldDescriptor>(descriptor_address(index));
}
inline u32 actor_address(s32 index) { return descriptor(index).actor; }
inline FieldActor& actor_record(u32 address) { return folded<FieldActor>(address); }
inline FieldActor& actor(s32 index) { return actor_record(actor_address(index)); }

inline FieldActor& current() { return actor_record(at<u32>(field::kCurrentEventActor)); }
inline ScriptSlot& running_slot() {
  FieldActor& a = current();
  return a.slots[a.slot];
}
inline u8 operand_byte(u32 offset) { return code_byte(current().pc + offset); }
inline void advance(u32 length) { current().pc = static_cast<u16>(current().pc + length); }

// A bit reference: bit (r & 15) of the variable at byte offset (r >> 4) & 0xFFF.
struct BitReference {
  u32 offset;
  s32 mask;
};
inline BitReference bit_reference(u32 r) {
  return {(r >> 4) & 0xFFF, static_cast<s32>(1u << (r & 15))};
}

// Whether a scripted battle, world-map exit or map change stands requested.
inline bool exit_requested() {
  return at<s32>(field::kScriptedBattleNotRequested) == 0 ||
         at<s32>(field::kWorldmapExitNotRequested) == 0 ||
         at<s32>(field::kMapChangeNotRequested) == 0;
}

// Ends the running slot: free priority, no tag, and the run ends.
inline void end_running_slot() {
  ScriptSlot& s = running_slot();
  s.set_priority(ScriptSlot::kPriorityFree);
  s.tag = ScriptSlot::kTagNone;
  yield_requested() = 1;
}

// Prints one of the interpreter's diagnostics, with the actor index, when a monitor is attached.
void report_actor(const char* format);

}  // namespace field_script

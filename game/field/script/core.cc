// The field event interpreter's core: the per-frame run over every actor's prioritised slots,
// the instruction loop with its budget, yield and guard, the extended prefix, and the one-off
// run of actor 0.
#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "field/script/script.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/system.h"

using namespace field_script;

namespace {

constexpr s32 kFrameBudget = 8;
constexpr s32 kOpenBudget = 0xFFFF;
// The run stops before the instruction after this many.
constexpr s32 kGuardCount = 1025;
constexpr s32 kDefaultEntry = 1;

// Handlers take no arguments and return nothing: dispatcher 9.
constexpr u32 kHandlerDispatcher = 9;
void call_handler(u32 address) { qel_icall_void__aa9e61f5(address); }

bool party_actor(s32 index) {
  for (u32 p = 0; p < field::kPartySlots; p++) {
    if (at<s32>(field::kModePartyActors + 4 * p) == index) return true;
  }
  return false;
}

// The lowest priority wins; among equals the later slot. Every slot at 15: the default script.
void choose_slot(FieldActor& a, s32 index) {
  u32 best = ScriptSlot::kPriorityFree;
  for (u32 k = 0; k < FieldActor::kSlotCount; k++) {
    qel_loop_poll();
    if (a.slots[k].priority() <= best) {
      a.slot = static_cast<u8>(k);
      best = a.slots[k].priority();
    }
  }
  if (best == ScriptSlot::kPriorityFree) {
    a.slots[0].resume_pc = field_event_get_entry_pc(index, kDefaultEntry);
    a.slots[0].set_priority(ScriptSlot::kPriorityDefault);
    a.slot = 0;
  }
}

// One actor's step of the frame; false when an exit request ends the whole run.
bool run_actor(s32 index) {
  FieldDescriptor& d = descriptor(index);
  if ((d.flags & FieldDescriptor::kScriptRuns) == 0) return true;
  const u32 address = d.actor;
  FieldActor& a = actor_record(address);
  if (a.layer_flags & FieldActor::kLayerRemoved) return true;
  if (runs_per_frame() != 0 && exit_requested()) return false;
  at<u32>(field::kCurrentEventDescriptor) = descriptor_address(index);
  a.flags &= ~FieldActor::kFlagScriptRan;
  current_index() = index;
  at<u32>(field::kCurrentEventActor) = address;
  if (at<u8>(field::kWorkPartyProcessingMode) != 0 && party_actor(index)) return true;
  choose_slot(a, index);
  a.pc = a.slots[a.slot].resume_pc;
  yield_ends_run() = 1;
  if ((a.flags & FieldActor::kFlagScriptSuspended) == 0) field_event_run_instructions(kFrameBudget);
  a.slots[a.slot].resume_pc = a.pc;
  return true;
}

void copy_record(u32 to, u32 from) {
  for (u32 i = 0; i < sizeof(FieldActor); i += 4) folded<u32>(to + i) = folded<u32>(from + i);
}

}  // namespace

namespace field_script {

void report_actor(const char* format) {
  if (!monitor_attached()) return;
  const s32 arguments[1] = {current_index()};
  console_printf(reinterpret_cast<u32>(format), reinterpret_cast<u32>(arguments));
}

}  // namespace field_script

extern "C" {

u16 field_event_get_entry_pc(s32 actor, s32 entry) {
  const u32 table = at<u32>(field::kEventPackage) + EventPackage::kEntries +
                    EventPackage::kEntryTableSize * static_cast<u32>(actor);
  return folded<u16>(table + 2 * static_cast<u32>(entry));
}

void field_event_run_all_actors() {
  const s32 count = at<s32>(field::kMovieMode) == 1 ? 1 : at<s32>(field::kEventActorCount);
  at<s32>(field::kPlayerControlPolled) = 0;
  at<s32>(field::kDialoguePassOpenCount) = 0;
  for (s32 i = 0; i < count; i++) {
    qel_loop_poll();
    if (!run_actor(i)) return;
  }
}

void field_event_run_instructions(s32 limit) {
  yield_requested() = 0;
  batch_limit() = limit;
  if (limit <= 0) return;
  for (s32 count = 0;;) {
    if (count == kGuardCount) {
      report_actor("EVENTLOOP ERROR ACT=%d\n");
      return;
    }
    call_handler(at<u32>(field::kPrimaryHandlers + 4 * code_byte(current().pc)));
    if (yield_ends_run() == 0) batch_limit() = kOpenBudget;
    if (runs_per_frame() != 0 && exit_requested()) return;
    if (yield_requested() == 1 && yield_ends_run() == 1) return;
    qel_loop_poll();
    count += 1;
    if (count >= batch_limit()) return;
  }
}

void field_event_run_extended_opcode() {
  advance(1);
  const u32 sub = code_byte(current().pc);
  const u32 entry = field::kExtendedHandlers + 4 * sub;
  if (sub >= field::kExtendedHandlerCount) {
    // No handler stands past the table: stop as an unmapped handler does, naming the entry.
    qel_bad_call(entry, kHandlerDispatcher);
    __builtin_trap();
  }
  call_handler(at<u32>(entry));
}

void field_event_run_actor0_event(s32 entry) {
  const u32 address = descriptor(0).actor;
  at<u32>(field::kCurrentEventDescriptor) = descriptor_address(0);
  at<u32>(field::kCurrentEventActor) = address;
  const u32 saved = heap_alloc(sizeof(FieldActor), heap::kFromTop);
  copy_record(saved, address);
  FieldActor& a = actor_record(address);
  for (ScriptSlot& s : a.slots) s.clear();
  current_index() = 0;
  runs_per_frame() = 0;
  yield_ends_run() = 0;
  a.pc = field_event_get_entry_pc(0, entry);
  field_event_run_instructions(kOpenBudget);
  runs_per_frame() = 1;
  copy_record(address, saved);
  heap_free(saved);
}

}  // extern "C"

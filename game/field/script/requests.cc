// Field script event requests between actors (fire and forget, wait for the start, wait for the
// end), the slot-ending and slot-reset instructions, and the switch between player and script
// control of the field.
#include "dispatch/routines.h"
#include "field/script/script.h"

using namespace field_script;

namespace {

constexpr u32 kRequestLength = 3;
constexpr u32 kEntryMask = 0x1F;
constexpr u32 kPriorityShift = 5;
constexpr u32 kNoSlot = FieldActor::kSlotCount;

enum RequestState : u32 { kNone = 0, kRequested = 1, kStarted = 2 };

// The target of a request, once the actor byte names one that was not removed.
struct Target {
  s32 index;
  u32 address;
  FieldActor* actor;
};

// Steps 1 and 2 of every request form: an empty party slot or a removed target ends the
// request there, releasing any reservation, and the script goes on after it.
bool find_target(Target& t) {
  t.index = field_event_read_actor_index(1);
  if (t.index == field::kNoActor) {
    advance(kRequestLength);
    return false;
  }
  t.address = actor_address(t.index);
  t.actor = &actor_record(t.address);
  if (t.actor->layer_flags & FieldActor::kLayerRemoved) {
    running_slot().set_request_state(kNone);
    t.actor->slots[current().request_slot].set_reserved(false);
    advance(kRequestLength);
    return false;
  }
  return true;
}

u32 first_free_slot(const FieldActor& a) {
  for (u32 k = 0; k < FieldActor::kSlotCount; k++) {
    if (a.slots[k].is_free()) return k;
  }
  return kNoSlot;
}

// Queues the entry in the target's first free slot and gives that slot. An entry already
// queued or running there drops the request (the script goes on at once); with no free slot
// the instruction stays to run again. Both give kNoSlot.
u32 fill(const Target& t) {
  const u32 request = operand_byte(2);
  const u32 entry = request & kEntryMask;
  if (field_event_has_slot_tag(t.address, static_cast<s32>(entry)) == -1) {
    advance(kRequestLength);
    return kNoSlot;
  }
  const u32 k = first_free_slot(*t.actor);
  if (k == kNoSlot) return kNoSlot;
  ScriptSlot& s = t.actor->slots[k];
  s.resume_pc = field_event_get_entry_pc(t.index, static_cast<s32>(entry));
  s.set_priority(request >> kPriorityShift);
  s.tag = static_cast<u8>(entry);
  return k;
}

// State 0 of the waiting forms: fill, hold the slot for this requester and wait at once.
void fill_and_reserve(const Target& t) {
  const u32 k = fill(t);
  if (k == kNoSlot) return;
  t.actor->slots[k].set_reserved(true);
  current().request_slot = static_cast<u8>(k);
  running_slot().set_request_state(kRequested);
}

// The requested script has started (the target runs its slot) or already ended.
bool request_started(const Target& t) {
  const u32 k = current().request_slot;
  return t.actor->slot == k || t.actor->slots[k].priority() == ScriptSlot::kPriorityFree;
}

bool request_ended(const Target& t) {
  return t.actor->slots[current().request_slot].priority() == ScriptSlot::kPriorityFree;
}

// A waiting form stays on its instruction, ending the run, until the condition holds.
bool waited_for(bool condition) {
  if (!condition) yield_requested() = 1;
  return condition;
}

void release_and_go_on(const Target& t) {
  running_slot().set_request_state(kNone);
  t.actor->slots[current().request_slot].set_reserved(false);
  advance(kRequestLength);
}

void set_script_control(u32 element, u8 value) {
  at<u8>(field::kWorkScriptControl + element) = value;
  advance(1);
}

}  // namespace

extern "C" {

s32 field_event_has_slot_tag(u32 actor, s32 tag) {
  const FieldActor& a = actor_record(actor);
  for (const ScriptSlot& s : a.slots) {
    if (s.tag == tag) return -1;
  }
  return 0;
}

void field_event_request_event() {
  Target t;
  if (!find_target(t)) return;
  if (fill(t) != kNoSlot) advance(kRequestLength);
}

void field_event_request_event_started() {
  Target t;
  if (!find_target(t)) return;
  switch (running_slot().request_state()) {
    case kNone:
      fill_and_reserve(t);
      return;
    case kRequested:
      if (waited_for(request_started(t))) release_and_go_on(t);
      return;
    default:
      return;  // not a state of this form: stays, without yielding
  }
}

void field_event_request_event_finished() {
  Target t;
  if (!find_target(t)) return;
  switch (running_slot().request_state()) {
    case kNone:
      fill_and_reserve(t);
      return;
    case kRequested:
      if (waited_for(request_started(t))) running_slot().set_request_state(kStarted);
      return;
    case kStarted:
      if (waited_for(request_ended(t))) release_and_go_on(t);
      return;
    default:
      return;
  }
}

void field_event_end_slot() {
  end_running_slot();
  yield_ends_run() = 1;
}

void field_event_reset_idle_and_end() {
  FieldActor& a = current();
  for (ScriptSlot& s : a.slots) {
    if (s.priority() == ScriptSlot::kPriorityDefault) {
      s.resume_pc = field_event_get_entry_pc(current_index(), 1);
    }
  }
  end_running_slot();
}

void field_event_reset_slots() {
  FieldActor& a = current();
  for (ScriptSlot& s : a.slots) s.clear();
  a.slot = 0;
  a.request_slot = 0;
  a.window_style = 0;
  a.set_call_depth(0);
  yield_requested() = 1;
}

// With a battle or world-map exit already requested the instruction stays and yields, to run
// again once the exit is done with.
void field_event_take_script_control() {
  at<s16>(field::kWorkEncounterInhibition) = -1;
  at<u8>(field::kWorkScriptControl) = 1;
  at<u8>(field::kWorkScriptControl + 1) = 1;
  at<u32>(field::kViewFlags) |= field::kViewEyeClamp | field::kViewHold;
  if (at<s32>(field::kBattleNotRequested) != 0 && at<s32>(field::kWorldmapExitNotRequested) != 0) {
    advance(1);
  } else {
    yield_requested() = 1;
  }
}

void field_event_release_script_control() {
  at<s16>(field::kWorkEncounterInhibition) = 0;
  at<u8>(field::kWorkScriptControl) = 0;
  at<u8>(field::kWorkScriptControl + 1) = 0;
  at<u32>(field::kViewFlags) &= field::kViewLowFlags;
  advance(1);
}

void field_event_set_script_control0() { set_script_control(0, 1); }
void field_event_set_script_control1() { set_script_control(1, 1); }
void field_event_clear_script_control0() { set_script_control(0, 0); }
void field_event_clear_script_control1() { set_script_control(1, 0); }

}  // extern "C"

// The actors' animation script commands: set, play and wait for an animation of the running
// actor, its idle animation, and a party member's sequencer state read into variables.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/script/script.h"

using field_script::advance;
using field_script::current;
using field_script::operand_byte;

namespace {

constexpr u32 kSequencerState = 12;
constexpr s16 kStateKept = 1;

// Shared by the four set and play commands. The complement form stores the operand's bitwise
// inverse, so operand 5 becomes -6, and it leaves the frozen bit as it was.
void set_override(bool complement, bool play) {
  FieldActor& a = current();
  const s16 n = operand_byte(1);
  if (complement) {
    a.animation_override = static_cast<s16>(~n);
  } else {
    a.animation_override = n;
    a.layer_flags &= ~FieldActor::kLayerAnimationFrozen;
  }
  // With the finished bit cleared, a later wait command holds the script until the bit is set
  // again.
  if (play) a.layer_flags &= ~FieldActor::kLayerAnimationFinished;
  advance(2);
}

}  // namespace

extern "C" {

void field_event_set_animation() { set_override(false, false); }
void field_event_set_animation_complement() { set_override(true, false); }
void field_event_play_animation() { set_override(false, true); }
void field_event_play_animation_complement() { set_override(true, true); }

void field_event_set_idle_animation() {
  current().idle_animation = operand_byte(1);
  advance(2);
}

void field_event_wait_animation() {
  FieldActor& a = current();
  // Returning without advancing pc makes this same command run again and repeat the test.
  if ((a.layer_flags & FieldActor::kLayerAnimationFinished) == 0) {
    field_script::yield_requested() = 1;
    return;
  }
  a.animation_override = 255;
  advance(1);
}

// A party slot outside 0 to 2 reads as an empty slot.
void field_event_store_member_animation() {
  field_script::batch_limit() += 4;
  const u32 state_variable = field_event_read_u16(1);
  const u32 actor_variable = field_event_read_u16(3);
  const s32 slot = field_event_read_imm_or_var(5);
  s32 member = field::kNoActor;
  // The range check comes before the table read, so a bad slot never indexes past the party array.
  if (slot >= 0 && static_cast<u32>(slot) < field::kPartySlots) {
    member = at<s32>(field::kModePartyActors + 4 * static_cast<u32>(slot));
  }
  if (member == field::kNoActor) {
    field_event_write_variable(state_variable, 0);
    field_event_write_variable(actor_variable, 0);
  } else {
    const Sprite& s = field_actors::sprite_of(field_script::descriptor(member));
    // A reference into the sequencer's own memory, so the reset below changes the live state.
    s16& state = folded<s16>(s.sequencer + kSequencerState);
    field_event_write_variable(state_variable, state);
    field_event_write_variable(actor_variable, member);
    // Reading consumes the state, except 1: a state of 3 is stored in the variable, then zeroed,
    // while 1 stays for later reads. The variable must be written first.
    if (state != kStateKept) state = 0;
  }
  advance(7);
}

}  // extern "C"

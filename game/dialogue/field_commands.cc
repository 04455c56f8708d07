// The field's message script commands: the six message commands, the two layout presets, closing
// the actor's window or forgetting its layout, the text speed, turning the actor's window into a
// choice, and waiting for the window to go with the choice's result. A command that must wait
// keeps its pc and yields, and runs again from its start next frame.
#include "dialogue/field_dialogue.h"
#include "dispatch/routines.h"
#include "field/field.h"
#include "field/script/script.h"
#include "runtime/memory.h"

using namespace field_dialogue;
using field_script::advance;
using field_script::current;
using field_script::current_index;
using field_script::operand_byte;
using field_script::yield_requested;

namespace {

constexpr u32 kWaits = 0xFFFFFFFF;  // the opening's result while it waits
constexpr u32 kNamedActorLength = 5;
constexpr u32 kChoiceColor[3] = {239, 30, 240};
constexpr u32 kSpeakerClosing = 0x200;  // `layer_flags`: windows attached to the actor close
constexpr u32 kStaysOpen = 0x0001;      // effective style: the window stays for such a speaker
constexpr u8 kEndOfMessage = 1;

void open_for_current(u32 kind) {
  field_event_open_message_window(static_cast<u32>(current_index()), kind);
}

// The opening finds its operands one byte further on, past the actor byte.
void open_for_named_actor() {
  const s32 actor = field_event_read_actor_index(1);
  if (actor == field::kNoActor) {
    advance(kNamedActorLength);
    return;
  }
  advance(1);
  if (field_event_open_message_window(static_cast<u32>(actor), 0) == kWaits) {
    current().pc = static_cast<u16>(current().pc - 1);
  }
}

// The high half when the last message's style byte was nonzero, else the standing style.
u32 effective_style(const FieldActor& a) {
  const u32 high = a.window_style >> 16;
  return high != 0 ? high : a.window_style & 0xFFFF;
}

}  // namespace

extern "C" {

s32 field_event_find_own_window(u32 out) {
  for (u32 k = 0; k < kWindowCount; k++) {
    const DialogueWindow& d = dialogue_window(k);
    if (d.owner == current_index() && d.busy == 0) {
      folded<s32>(out) = static_cast<s32>(k);
      return 0;
    }
  }
  return -1;
}

void field_event_message() { open_for_current(0); }
void field_event_message_fixed() { open_for_current(1); }
void field_event_message_box() { open_for_current(2); }
void field_event_message_centred() { open_for_current(3); }
void field_event_message_actor() { open_for_named_actor(); }

// The current actor keeps the named actor's portrait from now on.
void field_event_message_as_actor() {
  const s32 actor = field_event_read_actor_index(1);
  if (actor == field::kNoActor) {
    advance(kNamedActorLength);
    return;
  }
  current().character = field_script::actor(actor).character;
  open_for_named_actor();
}

void field_event_set_window_layout() {
  FieldActor& a = current();
  a.window_x = static_cast<s16>(operand_byte(1) * 2);
  a.window_y = operand_byte(2);
  a.window_width = static_cast<u8>(operand_byte(3) * 3);
  a.window_lines = operand_byte(4);
  advance(5);
}

// Unlike the byte form, x is not doubled and the standing style is set.
void field_event_set_window_layout_operands() {
  FieldActor& a = current();
  a.window_x = static_cast<s16>(field_event_read_imm_or_var(1));
  a.window_y = static_cast<s16>(field_event_read_imm_or_var(3));
  a.window_width = static_cast<u8>(field_event_read_imm_or_var(5) * 3);
  a.window_lines = static_cast<u8>(field_event_read_imm_or_var(7));
  a.window_style = static_cast<u32>(field_event_read_imm_or_var(9));
  advance(11);
}

void field_event_close_window() {
  if (operand_byte(1) == 0) {
    s32 k = 0;
    if (field_event_find_own_window(reinterpret_cast<u32>(&k)) == 0) {
      dialogue_window(static_cast<u32>(k)).cleared = 0;
    }
  } else {
    FieldActor& a = current();
    a.window_width = 0;
    a.window_x = 0;
    a.window_y = 0;
    a.window_lines = 0;
    a.window_style = 0;
  }
  advance(2);
  yield_requested() = 1;
}

// 0, 1 and 2 give openings of 8, 6 and 4 frames; any value is kept as the frame's extra wait.
void field_event_set_text_speed() {
  const s32 v = field_event_read_imm_or_var(1);
  FieldWork& work = field::work();
  work.speed_level = v;
  if (static_cast<u32>(v) <= 2) work.text_speed = static_cast<s16>(8 - 2 * v);
  advance(3);
}

// The lines byte: the first selectable line in the high four bits, the last in the low four.
// The choice starts once the reveal waits at the end of the message.
void field_event_start_choice() {
  const u8 lines = operand_byte(1);
  s32 k = 0;
  if (field_event_find_own_window(reinterpret_cast<u32>(&k)) != 0) {
    advance(2);
    yield_requested() = 1;
    return;
  }
  field_script::batch_limit() += 8;
  DialogueWindow& d = dialogue_window(static_cast<u32>(k));
  const u32 text = text_of(static_cast<u32>(k));
  // A timed pause with the message ending (the `done` code) counts as its end too.
  const bool at_end =
      window_get_wait_state(text) == kEndOfMessage || (d.text.hold != 0 && d.text.ending != 0);
  if (!at_end) {
    yield_requested() = 1;
    return;
  }
  d.choice.status = 0;
  d.choice.first = static_cast<s16>(lines >> 4);
  d.choice.count = static_cast<s16>((lines & 15) - (lines >> 4) + 1);
  d.choice.index = 0;
  current().choice_result = 255;
  window_set_color(text, kChoiceColor[0], kChoiceColor[1], kChoiceColor[2]);
  advance(2);
  yield_requested() = 1;
}

// Holds the script while the actor's window is open; then the choice result goes to variable 20
// and the next instruction runs in the same frame.
void field_event_wait_dialogue() {
  s32 k = 0;
  if (field_event_find_own_window(reinterpret_cast<u32>(&k)) == 0) {
    DialogueWindow& d = dialogue_window(static_cast<u32>(k));
    FieldActor& a = current();
    const bool speaker_closing =
        (field_script::actor(d.speaker).layer_flags & kSpeakerClosing) != 0;
    if (speaker_closing && (effective_style(a) & kStaysOpen) == 0) {
      if (field_script::running_slot().priority() != ScriptSlot::kPriorityDefault) {
        field_event_end_slot();
      }
      d.cleared = 0;
    }
    yield_requested() = 1;
    return;
  }
  field_script::batch_limit() += 8;
  field_event_write_variable(kChoiceVariable, current().choice_result);
  advance(1);
}

}  // extern "C"

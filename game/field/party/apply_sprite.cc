// Applying a joined member's sprite: once the join's read is in memory it is unpacked into the
// slot's sprite block and the member marked as joined; during frames the map actor whose entry
// 0 declares the member is rebuilt on the controlled actor's spot and runs that entry at once.
#include "dialogue/dialogue.h"
#include "dispatch/routines.h"
#include "field/party/party.h"
#include "system/cd.h"
#include "system/system.h"

using namespace field_party;

namespace {

constexpr u8 kDeclaresCharacter = 22;  // entry 0's first byte on a member's map actor
constexpr s32 kOpenBudget = 0xFFFF;

// Actor d's entry 0 begins with the byte 22 and the character.
bool declares(s32 d, s32 character) {
  const u16 e = field_event_get_entry_pc(d, 0);
  return field_script::code_byte(e) == kDeclaresCharacter &&
         field_script::code_byte(e + 1u) == static_cast<u8>(character);
}

// The actor is reset as the current actor and starts at its entry 0.
void reset_at_entry0(s32 d) {
  make_current(d);
  field_actor_reset(d);
  actor(d).pc = field_event_get_entry_pc(d, 0);
  field_script::yield_ends_run() = 0;
}

// Where the controlled actor stands, drawn and on the walk mesh, copied onto actor d.
void copy_placement(s32 d) {
  const s32 c = work().controlled;
  const FieldActor& from = actor(c);
  FieldActor& to = actor(d);
  for (u32 k = 0; k < FieldActor::kLayers; ++k) to.triangle[k] = from.triangle[k];
  to.layer = from.layer;
  for (u32 k = 0; k < 3; ++k) {
    to.floor_normal[k] = from.floor_normal[k];
    to.position[k] = from.position[k];
  }
  to.held_height = from.held_height;
  to.split_row = from.split_row;
  to.ground_y = from.ground_y;
  to.floor_attribute = from.floor_attribute;
  const FieldDescriptor& cd = descriptor(c);
  FieldDescriptor& dd = descriptor(d);
  const Sprite& cs = model_sprite(cd);
  Sprite& ds = model_sprite(dd);
  ds.ground = cs.ground;
  ds.x = cs.x;
  ds.y = cs.y;
  ds.z = cs.z;
  for (u32 k = 0; k < 3; ++k) dd.matrix.t[k] = cd.matrix.t[k];
}

// The first map actor that declares the member is rebuilt; in gear files the slot's counterpart
// runs its entry 0 again too, when one is bound.
void rebuild_member_actor(s32 character, u32 slot) {
  for (s32 d = 0; d < actor_count(); ++d) {
    if (!declares(d, character)) continue;
    reset_at_entry0(d);
    copy_placement(d);
    field_event_run_instructions(kOpenBudget);
    field_party_place_at_controlled();
    game_data().joined |= character_bit(character);
    const s32 k = stand_in_actor(slot);
    if (uses_gear_files() && k != kNone) {
      reset_at_entry0(k);
      field_event_run_instructions(kOpenBudget);
    }
    return;
  }
}

}  // namespace

// The running script ends its run for this frame after the command: the rebuilt actors' runs
// clear the interpreter's yield-ends-run word, which is put back with the rest of its state.
extern "C" void field_event_apply_party_sprite() {
  if (at<s32>(field::kPartySpriteLoadPending) == kNone || cd_get_pending_read_count() != 0) {
    retry_extended();
    return;
  }
  cd_sync_reads(0);
  const u32 slot = static_cast<u32>(at<s32>(kSpriteLoadSlot)) % kSlots;
  const s32 character = at<s32>(kSpriteLoadMember);
  const u32 buffer = at<u32>(kSpriteLoadBuffer);
  text_unpack_lzss(buffer, sprite_block(slot));
  heap_free(buffer);
  game_data().joined |= character_bit(character);
  if (field_script::runs_per_frame() != 0) {
    const InterpreterState kept = keep_interpreter();
    const s32 kept_ends_run = field_script::yield_ends_run();
    rebuild_member_actor(character, slot);
    restore_interpreter(kept);
    field_script::yield_ends_run() = kept_ends_run;
  }
  at<s32>(field::kPartySpriteLoadPending) = kNone;
  field_script::yield_requested() = 1;
  field_script::advance(1);
}

// Gears boarded and left: a slot's party actor and its counterpart exchange their models, the
// party actor taking the gear's when the member boards and the character's back when it leaves,
// the counterpart then parked as the gear where the member stood; every marked slot boarded or
// left at once; and the commands that board, leave, set and clear the in-gear bytes and
// override the riding lock. A slot without both actors changes nothing.
#include "dispatch/routines.h"
#include "field/map_load.h"
#include "field/party/party.h"
#include "field/view/effects.h"

using namespace field_party;

namespace {

constexpr u32 kFlagBoarded = 0x200;  // set on the party actor that shows the gear
constexpr u32 kFlagOnFoot = 0x400;   // set on the party actor that shows the character
constexpr u32 kFlagFirstSprite = 0x100;
constexpr u32 kFlagStateBits = 0x1800;
constexpr s16 kParkedAnimation = 6;

bool valid_actor(s32 index) { return index >= 0 && index < actor_count(); }

s16& refresh_flag(u32 slot) { return at<s16>(kGearRefreshFlags + 2 * slot); }

void place_sprite(const FieldDescriptor& d, const FieldActor& a) {
  Sprite& s = model_sprite(d);
  s.x = a.position[0];
  s.y = a.position[1];
  s.z = a.position[2];
}

void rest(FieldActor& a) { a.current_animation = a.idle_animation; }

void start_resting(s32 index) {
  const FieldActor& a = actor(index);
  field_actor_start_animation(descriptor(index).model, a.idle_animation, descriptor_address(index));
}

void swap_models(FieldDescriptor& a, FieldDescriptor& b) {
  const u32 model = a.model;
  a.model = b.model;
  b.model = model;
}

// The slot's party actor and counterpart when both are actors of the field.
bool both_actors(s32 slot, s32& party, s32& counterpart) {
  if (static_cast<u32>(slot) >= kSlots) return false;
  party = party_actor(static_cast<u32>(slot));
  counterpart = stand_in_actor(static_cast<u32>(slot));
  return valid_actor(party) && valid_actor(counterpart);
}

// Set and clear: a slot past 2 is slot 2; a negative one (from a variable) names none.
void set_in_gear_byte(u8 value) {
  const s32 slot = field_event_read_imm_or_var(1);
  if (slot >= 0) {
    const s32 s = slot > 2 ? 2 : slot;
    game_data().inGear[s] = value;
    field_party_record_slot_map(s);
  }
  field_script::advance(3);
}

}  // namespace

extern "C" {

// The counterpart is the running actor; it ends hidden, holding the character's model.
void field_party_board_gear(s32 slot) {
  s32 p, k;
  const s32 c = field_script::current_index();
  if (!both_actors(slot, p, k) || !valid_actor(c)) return;
  FieldDescriptor& dc = descriptor(c);
  FieldDescriptor& dp = descriptor(p);
  FieldActor& party = actor(p);
  FieldActor& counterpart = actor(k);
  swap_models(dc, dp);
  place_sprite(dp, party);
  dc.flags |= kDescriptorHidden;
  party.flags |= kFlagBoarded;
  party.flags &= ~(kFlagOnFoot | kFlagFirstSprite);
  game_data().inGear[slot] = 1;
  counterpart.flags &= ~kFlagStateBits;
  party.flags &= ~kFlagStateBits;
  rest(counterpart);
  rest(party);
  start_resting(k);
  start_resting(p);
  field_effect_stop_by_owner(k, 0);
  field_party_record_slot_position(slot);
}

// The counterpart takes the party actor's place and shows the parked gear.
void field_party_leave_gear(s32 slot) {
  s32 p, k;
  if (!both_actors(slot, p, k)) return;
  game_data().inGear[slot] = 0;
  FieldDescriptor& dp = descriptor(p);
  FieldDescriptor& dk = descriptor(k);
  FieldActor& party = actor(p);
  FieldActor& counterpart = actor(k);
  swap_models(dp, dk);
  make_moved_kind(dk);
  dk.flags &= static_cast<u16>(~kDescriptorHidden);
  counterpart.flags &= ~FieldActor::kFlagScriptSuspended;
  for (u32 i = 0; i < FieldActor::kLayers; ++i) counterpart.triangle[i] = party.triangle[i];
  counterpart.layer = party.layer;
  counterpart.held_height = party.held_height;
  counterpart.ground_y = party.ground_y;
  for (u32 i = 0; i < 3; ++i) counterpart.floor_normal[i] = party.floor_normal[i];
  for (u32 i = 0; i < 3; ++i) counterpart.position[i] = party.position[i];
  for (u32 r = 0; r < 3; ++r) {
    for (u32 col = 0; col < 3; ++col) dk.matrix.m[r][col] = dp.matrix.m[r][col];
  }
  for (u32 i = 0; i < 3; ++i) dk.matrix.t[i] = dp.matrix.t[i];
  place_sprite(dk, party);
  place_sprite(dp, party);
  party.flags |= kFlagOnFoot;
  party.flags &= ~(kFlagBoarded | kFlagFirstSprite);
  counterpart.flags &= ~kFlagStateBits;
  party.flags &= ~kFlagStateBits;
  counterpart.facing = party.facing;
  counterpart.heading_goal = party.heading_goal;
  rest(counterpart);
  rest(party);
  field_actor_start_animation(dk.model, kParkedAnimation, descriptor_address(k));
  start_resting(p);
  field_party_record_slot_position(slot);
  field_effect_stop_by_owner(k, 0);
}

// With toggle 0 each marked slot takes the state of its in-gear byte; with toggle 1 it changes
// state. The current actor index is left on the last handled slot's counterpart.
void field_party_board_or_leave_gears(s32 toggle) {
  if (work().party_gear_mode == 0) return;
  for (u32 s = 0; s < kSlots; ++s) {
    if (party_actor(s) == kNone || refresh_flag(s) != 1) continue;
    field_script::current_index() = stand_in_actor(s);
    if ((game_data().inGear[s] != 0) == (toggle != 0)) {
      field_party_leave_gear(static_cast<s32>(s));
    } else {
      field_party_board_gear(static_cast<s32>(s));
    }
  }
}

void field_event_board_gear() {
  const s32 c = field_script::current_index();
  for (u32 s = 0; s < kSlots; ++s) {
    if (stand_in_actor(s) != c) continue;
    if (game_data().inGear[s] == 0) field_party_board_gear(static_cast<s32>(s));
    break;
  }
  field_script::advance(1);
}

void field_event_leave_gear() {
  const u32 s = field_script::operand_byte(1);
  if (s < kSlots && member(s) != kNone && game_data().inGear[s] != 0) {
    field_party_leave_gear(static_cast<s32>(s));
  }
  field_script::advance(2);
}

void field_event_set_in_gear() { set_in_gear_byte(1); }
void field_event_clear_in_gear() { set_in_gear_byte(0); }

void field_event_set_gear_riding_lock_override() {
  work().gear_riding_lock_override = static_cast<s16>(field_event_read_imm_or_var(1));
  field_script::advance(3);
}

}  // extern "C"

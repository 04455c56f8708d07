// The follower trail: the controlled actor's state recorded at the end of each of its motion
// updates into a ring of 32 entries written downward, the followers put on the controlled
// actor's spot with the whole trail refilled, and the commands that hold and release the
// followers' positions.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/party/party.h"
#include "runtime/adapters.h"

using namespace field_party;

namespace {

bool valid_actor(s32 index) { return index >= 0 && index < actor_count(); }

}  // namespace

namespace field_party {

void refill_trail() {
  for (u32 s = 0; s < kSlots; ++s) trail_index(s) = 0;
  for (u32 k = 0; k < kTrailEntries; ++k) field_record_movement_history(work().controlled);
}

}  // namespace field_party

extern "C" {

void field_record_movement_history(s32 index) {
  if (index != work().controlled || work().party_processing_mode != 0) return;
  const FieldDescriptor& d = descriptor(index);
  const FieldActor& a = field_script::actor_record(d.actor);
  const Sprite& s = model_sprite(d);
  s32& write = trail_index(0);
  FieldHistory& e = trail_entry(static_cast<u32>(write));
  e.model_velocity[0] = s.speed_x;
  e.model_velocity[1] = s.speed_y;
  e.model_velocity[2] = s.speed_z;
  for (u32 k = 0; k < 3; ++k) e.motion[k] = a.floor_normal[k];
  e.heading = static_cast<s16>(a.heading_goal & 0xFFF);
  e.model84 = static_cast<u16>(s.ground);
  for (u32 k = 0; k < 3; ++k) e.position[k] = static_cast<s16>(a.position[k] >> 16);
  e.animation = a.current_animation;
  e.floor_attribute = a.floor_attribute;
  e.flags = a.flags;
  e.layer_flags = a.layer_flags;
  for (u32 k = 0; k < FieldActor::kLayers; ++k) e.triangle[k] = a.triangle[k];
  e.layer = static_cast<u8>(a.layer);
  at<s32>(field_frame::kMovementHistoryNotRecorded) = 0;
  write = static_cast<s32>((static_cast<u32>(write) - 1) & kTrailMask);
}

// Only the drawn spot of the followers moves here; the trail's replay moves their positions.
// A map without the controlled actor among its actors has no spot to put anybody on.
void field_party_place_at_controlled() {
  const s32 c = work().controlled;
  if (!valid_actor(c)) return;
  const FieldDescriptor& cd = descriptor(c);
  qel_adapt_field_actor_update_position(static_cast<u32>(c),
                                        static_cast<u32>(actor(c).position[1] >> 16), cd.actor);
  for (s32 i = 0; i < actor_count(); ++i) {
    FieldDescriptor& d = descriptor(i);
    if (d.kind() != FieldDescriptor::kKindMoved) continue;
    FieldActor& a = field_script::actor_record(d.actor);
    const s32 s = field_party_find_character_slot(a.party_character);
    if (s != 1 && s != 2) continue;
    qel_adapt_field_actor_update_position(static_cast<u32>(i),
                                          static_cast<u32>(a.position[1] >> 16), d.actor);
    const Sprite& from = model_sprite(cd);
    Sprite& to = model_sprite(d);
    to.x = from.x;
    to.y = from.y;
    to.z = from.z;
    for (u32 k = 0; k < 3; ++k) d.matrix.t[k] = cd.matrix.t[k];
  }
  refill_trail();
}

void field_event_force_party_position() {
  work().forced_position = 1;
  field_script::advance(1);
}

void field_event_release_party_position() {
  FieldWork& w = work();
  w.forced_position = 0;
  w.party_processing_mode = 0;
  w.preserve_nonplayer_motion = 0;
  refill_trail();
  field_script::advance(1);
}

}  // extern "C"

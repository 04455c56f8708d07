// The frame's follower stage: every party member the player does not steer replays, some
// entries behind, the trail the leader records, or settles on its idle animation once it has
// caught up, the leader stands still, or the field work asks the followers to stand idle.
#include "field/actors/actors.h"
#include "field/frame.h"
#include "field/map_load.h"
#include "field/party/party.h"
#include "runtime/runtime.h"

using namespace field_actors;
using field_party::FieldHistory;
using field_party::trail_entry;
using field_party::trail_index;

namespace {

constexpr u32 kFlagFollower = 1u << 24;  // set on the actors player control does not steer
constexpr u32 kFlagTrailBit = 0x800;     // copied from the replayed entry
constexpr u32 kLayerStandingStill = 0x1000;
constexpr u32 kReplayFloors = 0x420000;  // floor attribute bits 17 and 22: always replay
constexpr s16 kSpecialFloorAnimation = 6;

bool is_follower(s32 i, const FieldDescriptor& d, const FieldActor& a) {
  return (a.flags & kFlagFollower) != 0 && !is_controlled(i) &&
         (d.flags & field_party::kDescriptorHidden) == 0;
}

void start(FieldActor& a, s32 i, s16 animation) {
  a.current_animation = animation;
  field_actor_start_animation(descriptor(i).model, animation, descriptor_address(i));
}

void settle_idle(FieldActor& a, s32 i) {
  if (a.current_animation == a.idle_animation) return;
  start(a, i, (a.idle_animation & 0x8000) != 0 ? 0 : a.idle_animation);
}

// Replays entry index[s] and steps the index on; the trail bit comes from `first`, the entry
// the stage read before any forced jump.
void replay(FieldActor& a, s32 i, u32 s, const FieldHistory& first) {
  const FieldHistory& e = trail_entry(static_cast<u32>(trail_index(s)));
  a.flags = (a.flags & ~kFlagTrailBit) | (first.flags & kFlagTrailBit);
  if (a.current_animation != e.animation) start(a, i, e.animation < 1 ? 0 : e.animation);
  for (u32 k = 0; k < FieldActor::kLayers; ++k) {
    a.triangle[k] = e.triangle[k];
    qel_loop_poll();
  }
  a.layer = e.layer;
  FieldDescriptor& d = descriptor(i);
  Sprite& sp = sprite_of(d);
  for (u32 k = 0; k < 3; ++k) a.floor_normal[k] = e.motion[k];
  sp.speed_x = e.model_velocity[0];
  sp.speed_y = e.model_velocity[1];
  sp.speed_z = e.model_velocity[2];
  for (u32 k = 0; k < 3; ++k) {
    d.matrix.t[k] = e.position[k];
    a.position[k] = static_cast<s32>(static_cast<u32>(static_cast<s32>(e.position[k])) << 16);
  }
  sp.x = a.position[0];
  sp.y = a.position[1];
  sp.z = a.position[2];
  sp.ground = static_cast<s16>(e.model84);
  a.heading_goal = a.heading = e.heading;
  trail_index(s) =
      static_cast<s32>((static_cast<u32>(trail_index(s)) - 1) & field_party::kTrailMask);
}

// Whether the follower moves this frame when neither a forced position nor the entry's trail
// bit says so; a follower that stays may settle instead.
bool moves_unforced(FieldActor& a, s32 i, u32 s) {
  a.layer_flags &= ~kLayerStandingStill;
  if ((a.floor_attribute & kReplayFloors) != 0) return true;
  if (at<s32>(field_frame::kMovementHistoryNotRecorded) != -1) {
    const u32 behind = s == 1 ? field_party::kSlot1Behind : field_party::kSlot2Behind;
    return static_cast<u32>(trail_index(s)) ==
           ((static_cast<u32>(trail_index(0)) + behind) & field_party::kTrailMask);
  }
  if ((a.position[1] >> 16) != sprite_of(descriptor(i)).ground) return true;
  if (a.current_animation == kSpecialFloorAnimation) {
    a.layer_flags |= kLayerStandingStill;
  } else if (a.current_animation != a.idle_animation) {
    start(a, i, a.idle_animation < 0 ? 0 : a.idle_animation);
  }
  return false;
}

void follow(FieldActor& a, s32 i) {
  const s32 slot = field_party_find_character_slot(a.party_character);
  if (slot < 0) return;
  const u32 s = static_cast<u32>(slot);
  const FieldHistory& first = trail_entry(static_cast<u32>(trail_index(s)));
  field_actor_set_planar_velocity(descriptor(i).model, first.heading, descriptor_address(i));
  if (field::work().forced_position == 1) {
    trail_index(s) =
        static_cast<s32>((static_cast<u32>(trail_index(0)) + 1) & field_party::kTrailMask);
    replay(a, i, s, first);
    return;
  }
  if ((first.flags & kFlagTrailBit) == 0 && !moves_unforced(a, i, s)) return;
  if (trail_index(0) == trail_index(s)) {
    a.flags &= ~kFlagTrailBit;
    start(a, i, static_cast<s16>((a.idle_animation < 0 ? 0 : a.idle_animation) & 0x7FFF));
    return;
  }
  replay(a, i, s, first);
}

}  // namespace

extern "C" void field_run_follower_stage() {
  if (at<s32>(field::kEventActorCount) == 0) return;
  for (s32 i = 0; i < at<s32>(field::kEventActorCount); ++i) {
    const FieldDescriptor& d = descriptor(i);
    FieldActor& a = actor_of(d.actor);
    if (is_follower(i, d, a)) {
      if (field::work().followers_idle != 0) {
        settle_idle(a, i);
      } else {
        follow(a, i);
      }
    }
    qel_loop_poll();
  }
}

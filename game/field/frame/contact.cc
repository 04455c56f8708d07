// The controlled actor's contact pass: which actors it touches at its next position (platform
// polygons, boxes or radii), standing and riding on them, pushing or stopping those it walks
// into, the link to the platform it boards, and its move with the ground that results.
#include "field/actors/actors.h"
#include "field/frame.h"
#include "field/frame/stages.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "runtime/runtime.h"
#include "system/console.h"
#include "system/geometry.h"
#include "system/pad.h"
#include "system/system.h"

using namespace field_actors;
using namespace field_stages;
using field_script::monitor_attached;

namespace {

constexpr u32 kScratchWords = 32;
constexpr s32 kNoGround = 0x7FFFFFFF;
constexpr s32 kStepHeight = 16;  // c's feet this far below q's top still stand on q
constexpr u8 kPushFrom = 31;     // the resistance counter's value from which c pushes q
constexpr u8 kPushLimit = 48;
constexpr u8 kPushRise = 2;

// `flags` bits.
constexpr u32 kFlagRemoved = 0x1;
constexpr u32 kFlagUnpushable = 0x10;
constexpr u32 kFlagNoSolidContact = 0x80;
constexpr u32 kFlagsNoStanding = 0x800 | 0x40000;
constexpr u32 kFlagBox = 0x2000;
constexpr u32 kFlagNotMoved = 0x10000;
// `layer_flags` bits.
constexpr u32 kLayerPlatform = 0x80;
constexpr u32 kLayerNotMoved = 0x200000;
constexpr u32 kContactsOffFloor = 0x00400000;  // c's floor attribute bit 22

// The mode m of the move: bit 0 the scripts' ground, bit 1 standing on an actor.
constexpr s32 kModeGroundOverride = 1;
constexpr s32 kModeStanding = 2;

// The controlled actor c and what the pass has found so far.
struct Pass {
  s32 index;
  FieldActor& c;
  s32 probe_x, probe_z;
  s32 feet, head;
  s32 ground;
  s32 mode;
  s32 standing;
};

// q's height range where it stands: feet and top (y grows downward).
struct Extent {
  s32 feet, top;
};

void clear_motion(FieldActor& a) {
  for (u32 k = 0; k < 3; ++k) a.last_step[k] = a.velocity[k] = 0;
}

void stand(Pass& p, s32 i, FieldActor& q, const Extent& e) {
  q.layer_flags |= kLayerStoodOn;
  for (u32 k = 0; k < 3; ++k) p.c.velocity[k] = q.last_step[k];
  if ((p.c.flags & kFlagsNoStanding) != 0) return;
  p.c.ridden_actor = static_cast<u8>(i);
  ++p.standing;
  p.mode = kModeStanding;
  p.ground = e.top;
}

// c walks into q: q stops c at once, or resists for a while before c pushes it.
void walk_into(Pass& p, FieldActor& q) {
  if ((q.flags & kFlagUnpushable) == 0) {
    const u8 before = q.speed_ramp;
    if (before < kPushLimit) q.speed_ramp = static_cast<u8>(before + kPushRise);
    if (before >= kPushFrom) {
      q.velocity[0] += p.c.last_step[0] / 4;
      q.velocity[2] += p.c.last_step[2] / 4;
      clear_motion(p.c);
      return;
    }
  }
  clear_motion(q);
  clear_motion(p.c);
}

// Step 4 for a contact with q: ride on, stand, stop or push by the heights.
void resolve(Pass& p, s32 i, FieldActor& q, const Extent& e) {
  if ((p.c.flags & kFlagsNoStanding) == 0 && i == p.c.ridden_actor) {
    stand(p, i, q, e);
  } else if (e.feet < p.head || p.feet < e.top) {
    q.layer_flags &= ~kLayerOnPolygon;
    if (p.feet < e.top) {
      q.layer_flags |= kLayerStoodOn;
      if (e.top < p.ground) p.ground = e.top;
    }
  } else if (p.feet - kStepHeight < e.top || (q.layer_flags & kLayerStoodOn) != 0) {
    stand(p, i, q, e);
  } else {
    walk_into(p, q);
  }
  q.layer_flags |= kLayerTouched;
}

// Box and radius contacts are off for a controlled actor on a floor that disables them, for
// actors without solid contact and while the party is processed.
bool solid_contact(const Pass& p, const FieldActor& q) {
  if ((p.c.floor_attribute & kContactsOffFloor) != 0) {
    if (monitor_attached()) console_printf(address_of("HITOFF\n"), 0);
    return false;
  }
  return ((q.flags | p.c.flags) & kFlagNoSolidContact) == 0 && !party_processing();
}

bool within_radius(const Pass& p, const FieldActor& q, u32 scratch) {
  VECTOR& in = folded<VECTOR>(scratch);
  VECTOR& out = folded<VECTOR>(scratch + sizeof(VECTOR));
  in.vx = whole(q.position[0] + q.last_step[0]) - p.probe_x;
  in.vy = q.contact_radius + p.c.contact_radius;
  in.vz = whole(q.position[2] + q.last_step[2]) - p.probe_z;
  Square0(scratch, scratch + sizeof(VECTOR));
  return out.vx + out.vz < out.vy;
}

enum class Contact { kMissed, kDropped, kMet };

// A platform's polygons under the probe give its extent from the surface's height.
Contact meet_platform(Pass& p, s32 i, FieldActor& q, Extent& e) {
  VECTOR normal = {};
  const s32 h = field_platform_surface_height(i, p.probe_x, p.probe_z, address_of(&normal));
  if (h == kNoGround) return Contact::kMissed;
  e = {h + q.height, h};
  q.layer_flags |= kLayerOnPolygon;
  if (i == p.c.ridden_actor) {
    p.c.floor_normal[0] = normal.vx;
    p.c.floor_normal[1] = normal.vy;
    p.c.floor_normal[2] = normal.vz;
    q.layer_flags |= kLayerOnRiddenPolygon;
  }
  if (monitor_attached()) {
    const s32 arguments[1] = {i};
    console_printf(address_of("POLYCHECK %d\n"), address_of(arguments));
  }
  return Contact::kMet;
}

// A box or radius actor stands at its position's height.
Contact meet_solid(Pass& p, FieldActor& q, u32 scratch, Extent& e) {
  const bool inside = (q.flags & kFlagBox) != 0
                          ? field_actor_is_outside_box(p.probe_x, p.probe_z, address_of(&q), 0) == 0
                          : within_radius(p, q, scratch);
  if (!inside) return Contact::kMissed;
  if (!solid_contact(p, q)) return Contact::kDropped;
  e.feet = whole(q.position[1]);
  e.top = e.feet - q.height;
  return Contact::kMet;
}

void test_actor(Pass& p, s32 i, u32 scratch) {
  FieldActor& q = actor_of(descriptor(i).actor);
  if ((q.flags & kFlagRemoved) != 0) return;
  const bool platform = (q.layer_flags & kLayerPlatform) != 0;
  q.layer_flags &= ~(kLayerOnPolygon | kLayerOnRiddenPolygon | kLayerRidden);
  Extent e = {};
  switch (platform ? meet_platform(p, i, q, e) : meet_solid(p, q, scratch, e)) {
    case Contact::kMissed:
      q.layer_flags &= ~(kLayerTouched | kLayerStoodOn);
      return;
    case Contact::kDropped:
      return;
    case Contact::kMet:
      resolve(p, i, q, e);
      return;
  }
}

// After the loop: the scripts' ground overrides any other, no standing contact leaves c riding
// nobody, and a ride just begun fills c's link (made once) with the platform's rotation and
// distance.
void settle_ride(Pass& p, s32 previous_rider) {
  FieldActor& c = p.c;
  if (at<s32>(field::kGroundOverrideEnabled) != 0) {
    p.ground = at<s32>(field::kGroundOverrideHeight);
    p.mode += kModeGroundOverride;
    c.ridden_actor = FieldActor::kNoActor;
    return;
  }
  if (p.standing == 0) {
    c.ridden_actor = FieldActor::kNoActor;
    return;
  }
  const s32 k = c.ridden_actor;
  actor_of(descriptor(k).actor).layer_flags |= kLayerRidden;
  if (previous_rider != FieldActor::kNoActor) return;
  if ((c.split_flags & FieldActor::kSplitLinkMade) == 0) {
    c.link = heap_alloc(sizeof(PlatformLink), 0);
    c.split_flags |= FieldActor::kSplitLinkMade;
  }
  PlatformLink& link = folded<PlatformLink>(c.link);
  const SVECTOR& r = descriptor(k).rotation;
  link.rotation_x = r.vx;
  link.yaw = static_cast<u16>(r.vy);
  link.rotation_z = r.vz;
  link.distance = static_cast<s16>(field_actor_get_planar_distance(p.index, k));
}

}  // namespace

extern "C" void field_run_contact_stage() {
  const s32 index = field::work().controlled;
  const FieldDescriptor& d = descriptor(index);
  FieldActor& c = actor_of(d.actor);
  Pass p = {index,
            c,
            whole(c.position[0] + c.last_step[0]),
            whole(c.position[2] + c.last_step[2]),
            whole(c.position[1]),
            0,
            kNoGround,
            0,
            0};
  p.head = p.feet - c.height;
  const s32 previous_rider = c.ridden_actor;
  const u32 scratch = field_scratchpad_alloc(kScratchWords);
  for (s32 i = 0; i < at<s32>(field::kEventActorCount); ++i) {
    if (i != index) test_actor(p, i, scratch);
    qel_loop_poll();
  }
  settle_ride(p, previous_rider);
  if ((c.flags & kFlagNotMoved) == 0 && (c.layer_flags & kLayerNotMoved) == 0) {
    field_actor_update_position(index, p.ground, d.actor, static_cast<u32>(p.mode));
  }
  if (sequencer_word(d) == 1) {
    pad_clear_queue();
    c.flags &= ~FieldActor::kFlagJumpRequested;
  }
  field_scratchpad_free(kScratchWords);
}

// Gathering the party: each party actor steered toward a point, its own motion making the steps,
// until it arrives or, stuck or warped, is put there; the commands that gather the party at three
// points and behind the leader, retrying every frame until everyone has arrived, and the one that
// asks for the walkers to be put on their points at once.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/party/party.h"

using namespace field_party;

namespace {

constexpr s32 kStillWalking = -1;
constexpr s32 kArrived = 0;
constexpr u32 kFlagSteered = 0x400000;
constexpr u32 kFlagArriveResting = 0x8000;  // arrive facing the resting heading
constexpr u32 kArrivalClears = 0x2000000 | 0x200000 | 0x800;
constexpr u16 kMostStuckFrames = 64;
constexpr s32 kKeepHeading = 255;
constexpr s16 kHeadingSettled = static_cast<s16>(0x8000);
constexpr s32 kOwnSpeedDividend = 0x4000000;
constexpr s16 kEndForm = 0x7FFF;
constexpr u32 kGatherLength = 20;

bool valid_actor(s32 index) { return index >= 0 && index < actor_count(); }

// Direction numbers outside the table keep the heading the actor turns to, as 255 does.
s16 arrival_heading(const FieldActor& a, s32 direction) {
  if ((a.flags & kFlagArriveResting) != 0) return static_cast<s16>(a.locked_heading);
  if (static_cast<u32>(direction) >= kDirections) return a.heading_goal;
  return at<s16>(kDirectionTable + 2 * static_cast<u32>(direction));
}

// The placement works on the current actor: the walker is made current for it, and the
// interpreter's actor put back after.
void put_on_floor(s32 index, s32 x, s32 z) {
  const u32 kept_descriptor = at<u32>(field::kCurrentEventDescriptor);
  const u32 kept_actor = at<u32>(field::kCurrentEventActor);
  const s32 kept_index = field_script::current_index();
  make_current(index);
  field_event_place_actor_on_floor(x, z);
  at<u32>(field::kCurrentEventDescriptor) = kept_descriptor;
  at<u32>(field::kCurrentEventActor) = kept_actor;
  field_script::current_index() = kept_index;
}

void settle_headings() {
  for (u32 s = 0; s < kSlots; ++s) {
    if (!valid_actor(party_actor(s))) continue;
    FieldActor& a = actor(party_actor(s));
    a.heading_goal = static_cast<s16>(a.heading_goal | kHeadingSettled);
    a.heading = a.heading_goal;
  }
}

}  // namespace

extern "C" {

// A slot without an actor, or with its descriptor hidden, has nothing to walk: it has arrived.
s32 field_party_walk_member_toward(s32 slot, s32 x, s32 z, s32 direction) {
  if (static_cast<u32>(slot) >= kSlots) return kArrived;
  const s32 index = party_actor(static_cast<u32>(slot));
  if (!valid_actor(index)) return kArrived;
  const FieldDescriptor& d = descriptor(index);
  if ((d.flags & kDescriptorHidden) != 0) return kArrived;
  FieldActor& a = actor(index);
  Sprite& sprite = model_sprite(d);
  if (sprite.speed == 0) sprite.speed = qel_mips_div(kOwnSpeedDividend, a.motion_divisor);
  const s32 step = field_compute_abs_via_gte(sprite.speed >> 15);
  const s32 dx = x - (a.position[0] >> 16);
  const s32 dz = z - (a.position[2] >> 16);
  const s32 distance = field_compute_planar_length(dx, dz);
  a.flags |= kFlagSteered;
  if (distance > step + 1) {
    bool still = true;
    for (u32 k = 0; k < 3; ++k)
      still = still && a.last_position[k] == static_cast<s16>(a.position[k] >> 16);
    a.stuck = still ? static_cast<u16>(a.stuck + 1) : 0;
    VECTOR way = {dx, 0, dz, 0};
    const s16 h = static_cast<s16>(field_compute_xz_heading(address_of(&way)));
    a.heading = h;
    a.heading_goal = h;
    if (static_cast<s16>(a.stuck) <= static_cast<s16>(kMostStuckFrames) &&
        work().gather_warp_requests == 0) {
      return kStillWalking;
    }
    put_on_floor(index, x, z);
  }
  const s16 f = static_cast<s16>(arrival_heading(a, direction) | kHeadingSettled);
  a.heading = f;
  a.heading_goal = f;
  a.position[0] = static_cast<s32>(static_cast<u32>(x) << 16);
  a.position[2] = static_cast<s32>(static_cast<u32>(z) << 16);
  a.stuck = 0;
  a.flags &= ~kArrivalClears;
  return kArrived;
}

// The end form (slot 0's x 0x7FFF) walks nobody and does not wait: it settles the headings.
void field_event_gather_party() {
  const u32 flags = field_script::operand_byte(13);
  FieldWork& w = work();
  if (static_cast<s16>(field_actors::selected(0x80, 1, flags)) == kEndForm) {
    field_script::advance(kGatherLength);
    w.preserve_nonplayer_motion = 1;
    settle_headings();
    return;
  }
  bool all = true;
  for (u32 s = 0; s < kSlots; ++s) {
    const s32 x = field_actors::selected(0x80u >> (2 * s), 1 + 4 * s, flags);
    const s32 z = field_actors::selected(0x40u >> (2 * s), 3 + 4 * s, flags);
    const s32 direction = field_event_read_imm_or_var(14 + 2 * s);
    all = field_party_walk_member_toward(static_cast<s32>(s), x, z, direction) == kArrived && all;
  }
  field_script::yield_requested() = 1;
  if (all) {
    w.gather_warp_requests = 0;
    field_script::advance(kGatherLength);
    w.party_processing_mode = 0;
  } else {
    w.party_processing_mode = 1;
    retry_extended();
  }
  w.preserve_nonplayer_motion = 1;
}

// Without a leader there is nobody to gather behind: the party counts as gathered.
void field_event_wait_party_gathered() {
  const s32 leader = party_actor(0);
  bool all = true;
  if (valid_actor(leader)) {
    const FieldActor& l = actor(leader);
    const s32 x = l.position[0] >> 16;
    const s32 z = l.position[2] >> 16;
    for (u32 s = 0; s < kSlots; ++s) {
      all = field_party_walk_member_toward(static_cast<s32>(s), x, z, kKeepHeading) == kArrived &&
            all;
    }
  }
  field_script::yield_requested() = 1;
  FieldWork& w = work();
  if (!all) {
    w.party_processing_mode = 1;
    retry_extended();
    return;
  }
  field_script::advance(1);
  w.party_processing_mode = 0;
  w.gather_warp_requests = 0;
  w.preserve_nonplayer_motion = 0;
  refill_trail();
}

void field_event_warp_gathering() {
  work().gather_warp_requests = static_cast<u16>(work().gather_warp_requests + 1);
  field_script::advance(1);
}

}  // extern "C"

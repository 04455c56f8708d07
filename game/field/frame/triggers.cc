// The talk and touch triggers: the controlled actor talks to the actor it faces when the talk
// button goes down (entry 2) and touches the actors it meets (entry 3); platforms it stands on
// count as met. The entry is queued in a free script slot of the actor and runs from the next
// script run on.
#include "field/actors/actors.h"
#include "field/frame.h"
#include "field/frame/stages.h"
#include "field/global_addresses.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace field_actors;
using namespace field_stages;
using field_script::monitor_attached;

namespace {

constexpr u32 kTouchLatch = game_globals::field_touch_latch;           // s32
constexpr u32 kMonitorBoxWord = game_globals::field_monitor_box_word;  // s32, the debug monitor's
constexpr u16 kTalkButton = 0x0020;
constexpr s32 kTalkReach = 32;
constexpr s32 kTouchReach = 8;
constexpr s32 kBoxMargin = 16;

// `flags` bits.
constexpr u32 kFlagRemoved = 0x1;
constexpr u32 kFlagBox = 0x2000;
constexpr u32 kFlagsNoTalk = 0x220000;
constexpr u32 kFlagsNoTouch = 0xA20000;
constexpr u32 kFlagLatchedTouch = 0x8000000;
// `layer_flags` bits.
constexpr u32 kLayerPlatform = 0x80;
constexpr u32 kLayerTalkNeedsFacing = 0x40000;
constexpr u32 kLayerTalkOff = 0x4000000;

constexpr u32 kOctantShift = 9;  // `state` bits 9-11
constexpr s32 kFacingWindow = 700;

struct Request {
  u8 entry = ScriptSlot::kTagNone;  // none: suppressed
  u8 priority = 0;
};
constexpr Request kTalk = {2, 3};
constexpr Request kTouch = {3, 4};

// The controlled actor c and the frame's talk state.
struct Trigger {
  FieldActor& c;
  s32 index;
  s32 x, z, feet, head;
  s32 talk_reach, touch_reach;
  s32 heading;
  bool talk_down;
  bool windows_open;
  bool talked;
};

// Towards q's interaction centre from c, and its square.
struct Offset {
  s32 dx, dz;
  s32 angle() const { return ratan2(dz, dx); }
  s32 square() const { return dx * dx + dz * dz; }
};

bool faces(const Trigger& t, s32 a) {
  const s32 v = (a + t.heading) & 0xFFF;
  return v < kFacingWindow || v >= 0x1000 - kFacingWindow + 1;
}

void set_octant(FieldActor& q, u32 o) {
  q.state = (q.state & ~(7u << kOctantShift)) | (((8 - o) & 7) << kOctantShift);
}
void face_rounded(FieldActor& q, s32 a) { set_octant(q, static_cast<u32>((a + 511) & 0xFFF) >> 9); }
void face_truncated(FieldActor& q, s32 a) { set_octant(q, static_cast<u32>(a & 0xFFF) >> 9); }

// The talk button asks to talk to this actor (it takes the frame's one talk).
bool asks_to_talk(const Trigger& t, const FieldActor& q) {
  return t.talk_down && !t.talked && (q.layer_flags & kLayerTalkOff) == 0;
}

Request talk(Trigger& t, FieldActor& q, s32 a) {
  face_rounded(q, a);
  t.talked = true;
  return kTalk;
}

// Standing on q's polygons: talk, or touch (a latched touch once until c leaves the platform).
Request platform_request(Trigger& t, FieldActor& q, const Offset& o) {
  if (asks_to_talk(t, q)) {
    if ((q.flags & kFlagsNoTalk) != 0 || t.windows_open) return {};
    return talk(t, q, o.angle());
  }
  if ((q.flags & kFlagsNoTouch) != 0) return {};
  face_truncated(q, o.angle());
  if (at<s32>(kTouchLatch) == 0 && (q.flags & kFlagLatchedTouch) != 0) {
    at<s32>(kTouchLatch) = 1;
    sprite_of(descriptor(t.index)).speed_y = 0;
  }
  return kTouch;
}

// q's height range (from its interaction centre) overlaps c's, and q is not c.
bool level_with(const Trigger& t, s32 i, const FieldActor& q) {
  const s32 feet = whole(q.position[1]) + q.interaction_offset[1];
  return feet >= t.head && i != t.index && t.feet >= feet - q.height;
}

bool box_request(Trigger& t, s32 i, FieldActor& q, const Offset& o, Request& r) {
  if (!level_with(t, i, q) ||
      field_actor_is_outside_box(t.x, t.z, address_of(&q), kBoxMargin) != 0) {
    return false;
  }
  if (asks_to_talk(t, q)) {
    if ((q.flags & kFlagsNoTalk) != 0 || t.windows_open) return false;
    const s32 a = o.angle();
    if ((q.layer_flags & kLayerTalkNeedsFacing) != 0 && !faces(t, a)) return false;
    r = talk(t, q, a);
  } else {
    if ((q.flags & kFlagsNoTouch) != 0) return false;
    face_truncated(q, o.angle());
    r = kTouch;
  }
  if (monitor_attached()) at<s32>(kMonitorBoxWord) = 1;
  return true;
}

s32 square(s32 v) { return v * v; }

bool radius_request(Trigger& t, s32 i, FieldActor& q, const Offset& o, Request& r) {
  const s32 d = o.square();
  if (d >= square(t.talk_reach + q.contact_radius) || !level_with(t, i, q)) return false;
  if (asks_to_talk(t, q)) {
    if ((q.flags & kFlagsNoTalk) != 0) return false;
    const s32 a = o.angle();
    if (!faces(t, a) || t.windows_open) return false;
    r = talk(t, q, a);
    return true;
  }
  if ((q.flags & kFlagsNoTouch) != 0 || d >= square(t.touch_reach + q.contact_radius)) {
    return false;
  }
  face_truncated(q, o.angle());
  r = kTouch;
  return true;
}

// The entry goes into q's first free slot, unless q already has it in one; q stops turning.
void queue_entry(s32 i, FieldActor& q, const Request& r) {
  if (field_event_has_slot_tag(address_of(&q), r.entry) != 0) return;
  for (ScriptSlot& s : q.slots) {
    qel_loop_poll();
    if (!s.is_free()) continue;
    s.resume_pc = field_event_get_entry_pc(i, r.entry);
    s.tag = r.entry;
    s.set_priority(r.priority);
    q.heading_goal = static_cast<s16>(q.heading_goal | FieldActor::kNoHeading);
    q.heading = q.heading_goal;
    return;
  }
}

void trigger_actor(Trigger& t, s32 i) {
  FieldActor& q = actor_of(descriptor(i).actor);
  if ((q.flags & kFlagRemoved) != 0 || i == t.c.ridden_actor) return;
  const Offset o = {whole(q.position[0]) + q.interaction_offset[0] - t.x,
                    whole(q.position[2]) + q.interaction_offset[2] - t.z};
  Request r;
  if ((q.layer_flags & kLayerOnPolygon) != 0) {
    r = platform_request(t, q, o);
  } else if ((q.layer_flags & kLayerPlatform) != 0) {
    at<s32>(kTouchLatch) = 0;
  }
  if ((q.flags & kFlagBox) != 0) {
    box_request(t, i, q, o, r);
  } else {
    radius_request(t, i, q, o, r);
  }
  if (r.entry != ScriptSlot::kTagNone) queue_entry(i, q, r);
}

}  // namespace

// Inhibited encounters and the party's processing skip the pass; the frame tests them before it
// runs the stage.
extern "C" void field_run_trigger_stage() {
  const s32 index = field::work().controlled;
  FieldActor& c = actor_of(descriptor(index).actor);
  Trigger t = {c,
               index,
               whole(c.position[0]),
               whole(c.position[2]),
               whole(c.position[1]),
               whole(c.position[1]) - c.height,
               c.contact_radius + kTalkReach,
               c.contact_radius + kTouchReach,
               c.heading_goal,
               (at<u16>(field::kPadPort0Pressed) & kTalkButton) != 0,
               field::work().open_windows != 0,
               false};
  for (s32 i = 0; i < at<s32>(field::kEventActorCount); ++i) {
    trigger_actor(t, i);
    qel_loop_poll();
  }
}

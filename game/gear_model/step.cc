// The animator's frame: ticks from the half-frame accumulator and the wind, the step pass
// (pose, tweens and the timeline's frame events per tick, then the script), the following
// pass, the anchors and the light colours; then the draw pass.
#include "battle/objects/objects.h"
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace gear_model;

namespace {

constexpr s32 kMostHalfFrames = 6;
constexpr s16 kWindStep = 56;
constexpr s32 kWindDivisor = 800;
constexpr s32 kWindFloor = 4;

// Frame event types and their lengths.
enum EventType : u8 {
  kEventPlain = 1,
  kEventAnchor = 2,
  kEventTrailStop = 3,
  kEventTrailStopToo = 4,
  kEventPause = 5,
  kEventMark = 6,
  kEventShow = 7,
  kEventCalls = 8,
  kEventImageAnim = 9,
};
constexpr u32 kShortEvent = 6;
constexpr u32 kPlainBytes = 20, kAnchorBytes = 18, kLongBytes = 28, kPauseBytes = 8;
constexpr u32 kMarkBytes = 4, kCallsBytes = 10;

// The frame curves event 9 chooses, in the overlay's data.
constexpr u32 kCurveDefault = 0x801E0850;
constexpr u32 kCurve1 = 0x801E08D4;
constexpr u32 kCurve2 = 0x801E0938;
constexpr u32 kCurve3 = 0x801E0988;
constexpr u8 kRelativeSources = 0x80;
constexpr u8 kModeBits = 0x7F;
constexpr u8 kColorModeBits = 0x7C;
constexpr u32 kControlBase = 0x700;
constexpr u8 kCopyHighSource = 1;

u8 byte_at(u32 event, u32 offset) { return folded<u8>(event + offset); }
s16 half_at(u32 event, u32 offset) { return folded<s16>(event + offset); }

// 1. The ticks this call runs; an odd half-frame waits for the next call.
s32 take_ticks(s32 extra_half_frames) {
  // Each call adds one half-frame plus the extra ones, and two make a tick. From 0 with no extra,
  // the first call gives no tick and leaves 1, and the next gives one tick. The cap of 6 limits a
  // call to 3 ticks and discards the time beyond it.
  s32& pending = at<s32>(kPendingHalfFrames);
  s32 n = static_cast<s32>(static_cast<u32>(pending) + static_cast<u32>(extra_half_frames) + 1);
  if (n > kMostHalfFrames) n = kMostHalfFrames;
  pending = n;
  s32 ticks = 0;
  while (pending >= 2) {
    pending -= 2;
    ticks += 1;
    qel_loop_poll();
  }
  return ticks;
}

void advance_wind(s32 ticks) {
  s16& phase = at<s16>(kWindPhase);
  phase = static_cast<s16>(phase + kWindStep * ticks);
  // With a cosine between -4096 and 4096, the quotient runs from 0 to 10 and the strength from 4
  // to 14, so the wind never drops to zero.
  at<s16>(kWindStrength) =
      static_cast<s16>((gpu_get_cos(phase) + 4096) / kWindDivisor + kWindFloor);
}

// Event 2: an anchor on an actor's part (or at a world position) with its light colour.
void anchor_event(const GearModelActor& a, u32 e) {
  const u32 k = byte_at(e, 3);
  if (k >= kAnchorCount) return;
  Tracker& t = at<Tracker>(kAnchors + sizeof(Tracker) * k);
  // Switching an anchor off leaves its colour column as it was. The event is then only 6 bytes
  // long, so the fields after byte 5 must not be read.
  if (byte_at(e, 4) == 0) {
    t.active = 0;
    return;
  }
  // An object of -1 makes `place_anchor` take the offset as a world position.
  t.object = byte_at(e, 5) != 0 ? s16{-1} : static_cast<s16>(a.index);
  t.part = byte_at(e, 6);
  // Anchor `k` owns column `k + 1` of the colour matrix, and column 0 is not written here. A byte
  // of 255 becomes 4080, just under 4096, which is 1.0 in this format.
  MATRIX& colors = folded<MATRIX>(at<u32>(kColorMatrix));
  for (u32 row = 0; row < 3; row++)
    colors.m[row][k + 1] = static_cast<s16>(byte_at(e, 7 + row) * 16);
  t.offset.vx = half_at(e, 10);
  t.offset.vy = half_at(e, 12);
  t.offset.vz = half_at(e, 14);
  t.active = half_at(e, 16);
}

// Event 8: entry e called on every named slot, with the caller's index and mask kept.
void calls_event(const GearModelActor& a, u32 e) {
  const u32 entry = byte_at(e, 5);
  if (entry == 0) return;
  const u16 index = current_actor_index();
  const u16 mask = current_actor_mask();
  // The called actors get a mask with only the caller's bit, so they can refer back to it: a
  // caller in slot 2 passes 4.
  const s32 caller = static_cast<s32>(1u << (index & 31));
  for (u32 j = 0; j < kFileSlots; j++) {
    if ((a.call_mask & (1u << j)) != 0 && actor_in(j) != 0) {
      gear_model_select_and_call_entry(static_cast<s32>(j), caller, static_cast<s32>(entry));
    }
    qel_loop_poll();
  }
  // Each call above replaced the current index and mask, and whatever runs next for this actor
  // relies on its own.
  current_actor_index() = index;
  current_actor_mask() = mask;
}

u32 curve_of(u8 choice) {
  switch (choice) {
    case 1:
      return kCurve1;
    case 2:
      return kCurve2;
    case 3:
      return kCurve3;
  }
  return kCurveDefault;
}

// Event 9 with a start: false when it asks for relative sources on an actor without a texture
// area (the event then stays where it is).
bool start_image_anim(const GearModelActor& a, u32 e, u32 k) {
  // One byte carries the mode and the relative flag: 0x83 asks for relative sources and passes
  // mode 3. The colour matrix goes along only when a bit of 0x7C is set, so mode 3 gets none and
  // mode 4 does.
  const u8 mode_byte = byte_at(e, 6);
  const u8 sources = byte_at(e, 18);
  s16 x = half_at(e, 8), y = half_at(e, 10);
  s16 x2 = half_at(e, 12), y2 = half_at(e, 14);
  if ((mode_byte & kRelativeSources) != 0) {
    if (a.vram_x < 0) return false;
    x = static_cast<s16>(x + a.image_offset_x);
    y = static_cast<s16>(y + a.clut_y);
    // The second position is shifted only when the high half of `sources` is 1; otherwise it stays
    // as given, even in a relative event.
    if ((sources >> 4) == kCopyHighSource) {
      x2 = static_cast<s16>(x2 + a.image_offset_x);
      y2 = static_cast<s16>(y2 + a.clut_y);
    }
  }
  const u32 anim = a.image_anims + sizeof(ImageAnim) * k;
  // A running animation is not restarted, but the event still counts as consumed.
  if (at<ImageAnim>(anim).active != 0) return true;
  const u32 t = byte_at(e, 5);
  // An index outside the actor's animations gives a target of 0 instead of an address past the
  // array.
  const u32 target = t < a.image_anim_count ? a.image_anims + sizeof(ImageAnim) * t : 0;
  const u32 colors = (mode_byte & kColorModeBits) != 0 ? at<u32>(kColorMatrix) : 0;
  battle_start_image_anim(anim, target, mode_byte & kModeBits, kControlBase | sources, colors, x, y,
                          0, x2, y2, half_at(e, 16), x, y, byte_at(e, 19), byte_at(e, 20),
                          folded<u16>(e + 22), folded<u16>(e + 24), half_at(e, 26),
                          curve_of(byte_at(e, 7)));
  return true;
}

// Event 9: false when it is left unconsumed.
bool image_anim_event(const GearModelActor& a, u32 e) {
  const u32 k = byte_at(e, 3);
  if (k >= a.image_anim_count) return true;
  if (byte_at(e, 4) == 0) {
    battle_stop_image_anim(a.image_anims + sizeof(ImageAnim) * k);
    return true;
  }
  return start_image_anim(a, e, k);
}

// The event applied; its length, or 0 when it is not consumed.
u32 apply_event(GearModelActor& a, u32 e) {
  // For events 2, 3, 4 and 9, byte 4 also decides the length, since their off form ends after 6
  // bytes. A wrong length would put the cursor in the middle of an event and misread all that
  // follow.
  const bool on = byte_at(e, 4) != 0;
  switch (byte_at(e, 2)) {
    case kEventPlain:
      return kPlainBytes;
    case kEventAnchor:
      anchor_event(a, e);
      return on ? kAnchorBytes : kShortEvent;
    case kEventTrailStop:
    case kEventTrailStopToo:
      if (byte_at(e, 3) < a.trail_count) {
        battle_stop_color_fade(a.trails + sizeof(TrailEmitter) * byte_at(e, 3));
      }
      return on ? kLongBytes : kShortEvent;
    case kEventPause:
      return kPauseBytes;
    case kEventMark:
      return kMarkBytes;
    case kEventShow:
      // Here byte 4 is a record index and not a switch, so the length is fixed.
      if (byte_at(e, 4) < record_count(a.nodes)) {
        record(a.nodes, byte_at(e, 4)).shown = byte_at(e, 5) & 1;
      }
      return kShortEvent;
    case kEventCalls:
      calls_event(a, e);
      return kCallsBytes;
    case kEventImageAnim:
      if (!image_anim_event(a, e)) return 0;
      return on ? kLongBytes : kShortEvent;
  }
  return 0;
}

// The events of this tick's frame, then the timeline one frame on.
void run_frame_events(GearModelActor& a) {
  // Events must be sorted by frame, as the scan stops at the first one that is not for this frame.
  // The index rises even when the length is 0 and the cursor stays, which keeps the loop finite.
  while (a.anim_event_index < a.anim_event_count) {
    const u32 e = a.anim_event_cursor;
    if (folded<u16>(e) != static_cast<u16>(a.anim_frame)) break;
    a.anim_event_cursor = e + apply_event(a, e);
    a.anim_event_index += 1;
    qel_loop_poll();
  }
  a.anim_frame += 1;
  // A negative `anim_loop_frames` means no loop. With 10, frames 0 to 9 are played, and then the
  // frame, index and cursor go back together; resetting only some of them would pair frames with
  // the wrong events.
  if (a.anim_loop_frames >= 0 && a.anim_frame >= a.anim_loop_frames) {
    a.anim_frame = 0;
    a.anim_event_index = 0;
    a.anim_event_cursor = a.anim_events;
  }
}

void step_actor(u32 address, s32 ticks) {
  GearModelActor& a = actor(address);
  ModelNode& root = node(a.nodes);
  // Taken before anything moves the root, and also for actors that are not stepped any further.
  for (u32 i = 0; i < 3; i++) a.frame_start_translation[i] = root.translation[i];
  if (a.model_table == 0) return;
  // A disabled actor is neither posed nor tweened, and its timeline stands still, but its script
  // and motion go on.
  if (a.enabled == 0) return gear_model_run_effect_script(address, kTweenPool, 0, ticks);
  if (a.attached == 0) root.translation[1] = a.ground_y;
  if (a.scaled_pose != 0) {
    battle_pose_model_hierarchy_scaled(a.nodes, a.scale);
  } else {
    battle_pose_model_hierarchy(a.nodes, a.scale);
  }
  // The results of all ticks are merged, so the script, which runs once after them, still sees a
  // tween that reported in an earlier tick. With 0 ticks the actor is posed and the script call
  // does nothing.
  s32 status = 0;
  for (s32 t = 0; t < ticks; t++) {
    status |= static_cast<s32>(
        battle_step_part_tweens(kTweenPool, a.nodes, static_cast<u16>(a.wait_tag), a.scale));
    if (a.anim_frame >= 0) run_frame_events(a);
    qel_loop_poll();
  }
  gear_model_run_effect_script(address, kTweenPool, status, ticks);
}

void step_actors(s32 ticks) {
  for (u32 slot = 0; slot < kSlots; slot++) {
    if (actor_slot(slot) != 0) step_actor(actor_slot(slot), ticks);
    qel_loop_poll();
  }
}

// A follower placed at its offset from a node of the actor it follows, turned with it when
// asked.
void follow(GearModelActor& a) {
  // The leader is looked up again every frame; once its slot is empty the follower is detached for
  // good and stays where it was.
  const u32 leader = actor_in(a.attach_actor);
  if (leader == 0) {
    a.attach_actor = kNoActor;
    return;
  }
  const GearModelActor& f = actor(leader);
  // A follower takes over its leader's enabled state unless its flag says otherwise, and a
  // disabled one is not moved.
  if ((a.flags & kFlagKeepsEnabled) == 0) a.enabled = f.enabled;
  if (a.enabled == 0) return;
  const u32 n = static_cast<u16>(a.attach_node);
  ModelNode& own = node(a.nodes);
  const ModelNode& froot = node(f.nodes);
  if (a.attach_rotation != 0) {
    u32 r = address_of(&froot.pose);
    // Node 0 is the leader's root, whose matrix is used alone. Other nodes need the root's matrix
    // multiplied with their own pose, built in the shared scratch matrix, which must be used
    // before the next product overwrites it.
    if (n != 0) {
      MulMatrix0(r, address_of(&record(f.nodes, n).pose), kScratchWork);
      r = kScratchWork;
    }
    MulMatrix2(r, address_of(&own.local));
    MulMatrix2(r, address_of(&own.pose));
  }
  u32 w = address_of(&froot.local);
  if (n != 0) {
    CompMatrix(w, address_of(&record(f.nodes, n).pose), kScratchWork);
    w = kScratchWork;
  }
  load_matrix(w);
  s32 p[3];
  transform_point(a.attach_offset, p);
  // `translation` is written along with the matrix, so the next frame's motion and posing start
  // from the followed place.
  for (u32 i = 0; i < 3; i++) own.local.t[i] = own.translation[i] = p[i];
}

// Runs after all actors are stepped, so leaders have already moved. Slots go in rising order: a
// follower whose leader is itself a follower sees that leader's new place only if the leader's
// slot is lower.
void follow_actors() {
  for (u32 slot = 0; slot < kSlots; slot++) {
    const u32 address = actor_slot(slot);
    if (address != 0 && actor(address).attach_actor != kNoActor) follow(actor(address));
    qel_loop_poll();
  }
}

void place_anchor(Tracker& t) {
  const u32 object = t.object < 0 ? 0 : actor_in(static_cast<u32>(t.object));
  if (object == 0) {
    t.x = t.offset.vx;
    t.y = t.offset.vy;
    t.z = t.offset.vz;
    return;
  }
  const GearModelActor& p = actor(object);
  // Parts are counted without the root, so part 0 is record 1.
  CompMatrix(address_of(&node(p.nodes).local),
             address_of(&record(p.nodes, static_cast<u32>(t.part + 1)).pose), kScratchWork);
  load_matrix(kScratchWork);
  s32 r[3];
  const s16 offset[3] = {t.offset.vx, t.offset.vy, t.offset.vz};
  transform_point(offset, r);
  t.x = static_cast<s16>(r[0]);
  t.y = static_cast<s16>(r[1]);
  t.z = static_cast<s16>(r[2]);
}

void place_anchors() {
  for (u32 k = 0; k < kAnchorCount; k++) {
    Tracker& t = at<Tracker>(kAnchors + sizeof(Tracker) * k);
    if (t.active != 0) place_anchor(t);
    qel_loop_poll();
  }
  // The anchor events only edited the matrix in memory; this loads it for the drawing that
  // follows, whether or not an anchor is active.
  SetColorMatrix(at<u32>(kColorMatrix));
}

}  // namespace

namespace gear_model {

// The matrix stays in the GTE until another is loaded, and `transform_point` depends on it, so
// nothing that loads a matrix may come between them.
void load_matrix(u32 m) {
  qel_gte_SetRotMatrix(m);
  qel_gte_SetTransMatrix(m);
}

void transform_point(const s16 (&v)[3], s32 (&out)[3]) {
  const SVECTOR sv = {v[0], v[1], v[2], 0};
  qel_gte_ldv0(address_of(&sv));
  qel_gte_rt();
  // The MAC registers hold the full 32-bit sums, while the IR registers would clamp a far world
  // position to 16 bits.
  for (u32 i = 0; i < 3; i++) out[i] = gte::data(gte::MAC1 + i);
}

// The result lies in the shared scratch matrix and lasts only until the next product is written
// there.
u32 node_world_matrix(const GearModelActor& a, u32 k) {
  return CompMatrix(address_of(&node(a.nodes).local), address_of(&record(a.nodes, k).pose),
                    kScratchWork);
}

}  // namespace gear_model

extern "C" {

// The order matters: followers need stepped leaders, anchors need followers in place, and drawing
// needs both. A call that yields no tick still goes through every pass, so the picture is drawn on
// each call.
void gear_model_step_and_draw(u32 view, u32 lights, u32 ordering_table, u32 buffer_index,
                              s32 extra_half_frames) {
  const s32 ticks = take_ticks(extra_half_frames);
  advance_wind(ticks);
  step_actors(ticks);
  follow_actors();
  place_anchors();
  draw_actors(view, lights, ordering_table, buffer_index);
  battle_draw_sprite_pool(kParticlePool, view, ticks, ordering_table, buffer_index);
}

}  // extern "C"

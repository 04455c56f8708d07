// Part tweens and turns: every part's rotation, position and scale entries stepped once per
// frame by their kinds, with the status word the effect scripts wait on; and the starters.
#include "battle/objects/objects.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace battle_objects;

namespace {

// Drives part animation through pooled entries hung on each part's three slot links. A starter
// fills an entry with start, goal and timing; battle_step_part_tweens then hands every linked slot
// to step_slot, which lets step_track, step_tween or step_homing write the part's values, counts
// time, restarts or frees the entry, and marks the part dirty for posing. The six params words
// mean different things to different kinds, so a starter and its step function must agree on them.
// Starting on a busy slot overwrites its entry in place.
enum Slot : u32 { kRotation = 0, kPosition = 1, kScale = 2 };

// A subtree walk goes no deeper than this below the part it starts at: it stops a part list
// whose parents loop, and keeps the walk inside the call stack.
constexpr u32 kDeepestSubtree = 32;

s16 s16_of(u16 v) { return static_cast<s16>(v); }

// An angle difference as a signed 12-bit number: the shorter way round.
s32 signed12(s32 v) {
  // The mask makes negative differences wrap: -3900 becomes 196, so going from 4000 to 100 turns
  // forward by 196. Exactly half a turn comes out negative.
  v &= 0xFFF;
  return v >= 0x800 ? v - 0x1000 : v;
}

u32& link_of(ModelPart& p, u32 slot) { return (&p.rotationTween)[slot]; }

// The slot's value on an axis, and its store: angles and scales are 16-bit, positions 32-bit.
s32 value_of(const ModelPart& p, u32 slot, u32 axis) {
  if (slot == kRotation) return (&p.rotation.vx)[axis];
  if (slot == kPosition) return p.translation[axis];
  return p.scale[axis];
}
void store(ModelPart& p, u32 slot, u32 axis, s32 v) {
  if (slot == kRotation) {
    (&p.rotation.vx)[axis] = static_cast<s16>(v);
  } else if (slot == kPosition) {
    p.translation[axis] = v;
  } else {
    p.scale[axis] = static_cast<s16>(v);
  }
}

// Track kinds keep the address of the next data byte in params 2 and 3, low half first; params 0
// and 1 keep the start for a restart.
u32 cursor_of(const EffectEntry& e) { return e.params[2] | static_cast<u32>(e.params[3]) << 16; }
void set_cursor(EffectEntry& e, u32 c) {
  e.params[2] = static_cast<u16>(c);
  e.params[3] = static_cast<u16>(c >> 16);
}
// Put together from single bytes, low byte first, because one-byte deltas can leave the cursor on
// an odd address.
s16 read_s16(u32 at_cursor) {
  return static_cast<s16>(folded<u8>(at_cursor) | folded<u8>(at_cursor + 1) << 8);
}

// Applies one frame of track data and moves the cursor past it. A skipped axis has no bytes in the
// data, so wrong skip bits would shift every later value.
void step_track(ModelPart& p, EffectEntry& e, u32 slot, u32 kind, s16 move_scale) {
  u32 c = cursor_of(e);
  if (kind == kTrackDelta && slot == kPosition) {
    // Position deltas lie along the part's own axes: each is multiplied by the part's scale (4096
    // is 1.0), turned by the world matrix as posing last left it, then multiplied by move_scale.
    SVECTOR w = {0, 0, 0, 0};
    s16* wv = &w.vx;
    for (u32 axis = 0; axis < 3; axis++) {
      if (e.kind & (kSkipX << axis)) continue;
      wv[axis] = static_cast<s16>((p.scale[axis] * read_s16(c)) >> 12);
      c += 2;
    }
    VECTOR r;
    ApplyMatrix(reinterpret_cast<u32>(&p.worldMatrix), reinterpret_cast<u32>(&w),
                reinterpret_cast<u32>(&r));
    const s32* rv = &r.vx;
    for (u32 axis = 0; axis < 3; axis++) p.translation[axis] += (move_scale * rv[axis]) >> 12;
    set_cursor(e, c);
    return;
  }
  for (u32 axis = 0; axis < 3; axis++) {
    if (e.kind & (kSkipX << axis)) continue;
    if (kind == kTrackSet) {
      store(p, slot, axis, read_s16(c));
      c += 2;
    } else if (kind == kTrackDeltaByte) {
      const s8 b = static_cast<s8>(folded<u8>(c));
      c += 1;
      // -128 marks a 16-bit absolute value behind it: the hex bytes 80 10 01 set the axis to 272
      // and use up three bytes.
      if (b != -128) {
        store(p, slot, axis, value_of(p, slot, axis) + b);
      } else {
        store(p, slot, axis, read_s16(c));
        c += 2;
      }
    } else {
      store(p, slot, axis, value_of(p, slot, axis) + read_s16(c));
      c += 2;
    }
    set_cursor(e, c);
  }
}

void step_tween(ModelPart& p, EffectEntry& e, u32 slot, u32 kind) {
  const s32 duration = s16_of(e.duration);
  if (kind == kTweenLinear) {
    // Using time + 1 makes the last frame land exactly on the goal: from 100 by 50 over 4 frames
    // gives 112, 125, 137, 150. After a restart time is -1, so the first frame shows the start
    // value.
    const s32 f = static_cast<s16>(e.time + 1);
    for (u32 axis = 0; axis < 3; axis++) {
      store(p, slot, axis,
            s16_of(e.params[axis]) + qel_mips_div(f * s16_of(e.params[3 + axis]), duration));
    }
  } else if (kind == kTweenEase && slot != kScale) {
    // Each frame covers 1/duration of what is left, so duration is a divisor and not a frame
    // count: from 0 to 100 with duration 4 the values run 25, 43, 57.
    s32 s[3];
    for (u32 axis = 0; axis < 3; axis++) {
      s[axis] = qel_mips_div(s16_of(e.params[3 + axis]) - value_of(p, slot, axis), duration);
    }
    if (((s[0] | s[1] | s[2]) & 0xFFFF) != 0) {
      for (u32 axis = 0; axis < 3; axis++) {
        store(p, slot, axis, value_of(p, slot, axis) + static_cast<s16>(s[axis]));
      }
      e.time = 0;
    } else {
      // When every remaining distance is smaller than duration, all steps are 0. The values jump
      // to the goal, and the full time makes step_slot treat the entry as finished.
      e.time = e.duration;
      for (u32 axis = 0; axis < 3; axis++) store(p, slot, axis, s16_of(e.params[3 + axis]));
    }
  } else if (kind == kTweenEase) {
    s32 s[3];
    for (u32 axis = 0; axis < 3; axis++) {
      // Scale eases from the running value in params 0 to 2, not from the part, so a scale written
      // elsewhere meanwhile is overwritten.
      s[axis] = qel_mips_div(s16_of(e.params[3 + axis]) - s16_of(e.params[axis]), duration);
    }
    if (((s[0] | s[1] | s[2]) & 0xFFFF) != 0) {
      for (u32 axis = 0; axis < 3; axis++) {
        e.params[axis] = static_cast<u16>(e.params[axis] + s[axis]);
        store(p, slot, axis, s16_of(e.params[axis]));
      }
      e.time = 0;
    } else {
      e.time = e.duration;
      for (u32 axis = 0; axis < 3; axis++) store(p, slot, axis, s16_of(e.params[3 + axis]));
    }
  } else {
    for (u32 axis = 0; axis < 3; axis++) {
      // Params 0 to 2 are a speed, raised by params 3 to 5 before each move: speed 10 with gain 2
      // moves the part by 12, then 14.
      e.params[axis] = static_cast<u16>(e.params[axis] + e.params[3 + axis]);
      store(p, slot, axis, value_of(p, slot, axis) + s16_of(e.params[axis]));
    }
  }
}

void step_homing(ModelPart& p, EffectEntry& e, u32 kind) {
  const s32 dx = s16_of(e.params[3]) - p.translation[0];
  const s32 dy = s16_of(e.params[4]) - p.translation[1];
  const s32 dz = s16_of(e.params[5]) - p.translation[2];
  const s32 h2 = dz * dz + dx * dx;
  const s32 dist = SquareRoot0(h2 + dy * dy);
  const s32 heading =
      ratan2(p.translation[0] - s16_of(e.params[3]), p.translation[2] - s16_of(e.params[5]));
  // The largest turn this frame shrinks with the distance left and grows with time. Params 0 is
  // the starting distance plus 1, so starting 99 away with factor 64 and base 16 gives (99 + 0 +
  // 1) * 64 / 100 + 16 = 80.
  const s32 step =
      qel_mips_div((dist + s16_of(e.time) + 1) * s16_of(e.params[2]), s16_of(e.params[0])) +
      s16_of(e.params[1]);
  const s32 d = signed12(heading - p.rotation.vy);
  if ((d < 0 ? -d : d) < step) {
    p.rotation.vy = static_cast<s16>(p.rotation.vy + d);
  } else {
    p.rotation.vy = static_cast<s16>(d >= 0 ? p.rotation.vy + step : p.rotation.vy - step);
  }
  if (kind == kHomingTurnPitchYaw) {
    const s32 pitch = ratan2(dy, SquareRoot0(h2));
    const s32 ex = signed12(pitch - p.rotation.vx);
    const s32 turn = ex >= 0 ? (ex < step ? ex : step) : (ex > -step ? ex : -step);
    p.rotation.vx = static_cast<s16>(p.rotation.vx + turn);
  }
  // Duration is what time grows by here, not a length. Growth stops above 31999, which keeps time
  // within signed 16 bits for increments up to 768.
  if (s16_of(e.time) <= 31999) e.time = static_cast<u16>(e.time + e.duration);
}

// Where this is false no value changes, but step_slot still counts the time, so the entry works as
// a plain timer.
bool interpolates(u32 slot, u32 kind) {
  if (kind <= kTrackDelta) return slot != kScale;
  return kind <= kTweenAccelerate;
}

// One slot of one part; its status bits.
u32 step_slot(u32 pool, ModelPart& p, u32 slot, u32 tag, s16 move_scale) {
  u32& link = link_of(p, slot);
  if (link == 0) return 0;
  EffectEntry& e = entry(link);
  const u32 kind = e.kind & kKindMask;
  u32 status = 0;
  // Homing reports no status bits and never ends here: it steers until the entry is replaced or
  // freed elsewhere.
  if (slot == kRotation && (kind == kHomingTurnPitchYaw || kind == kHomingTurnYaw)) {
    step_homing(p, e, kind);
  } else {
    if (interpolates(slot, kind)) {
      if (kind <= kTrackDelta) {
        step_track(p, e, slot, kind, move_scale);
      } else {
        step_tween(p, e, slot, kind);
      }
    }
    const bool tagged = e.tag == tag;
    e.time = static_cast<u16>(e.time + 1);
    if (s16_of(e.time) < s16_of(e.duration)) {
      status = kAnyRunning | (tagged ? kTaggedRunning : 0);
    } else if (e.repeat != 0) {
      status = kAnyRestarted | (tagged ? kTaggedRestarted : 0);
      // A track rewinds its cursor and starts at time 0. The other kinds get -1, which the next
      // frame's increment brings to 0.
      if (kind <= kTrackDelta && slot != kScale) {
        e.time = 0;
        e.params[2] = e.params[0];
        e.params[3] = e.params[1];
      } else {
        e.time = 0xFFFF;
        if (kind == kTweenAccelerate) {
          for (u32 axis = 3; axis < 6; axis++) e.params[axis] = 0;
        }
      }
    } else {
      battle_free_effect_entry(pool, link);
      // link refers to the part's own field; left set, the next frame would step an entry already
      // given back to the pool.
      link = 0;
      status = kAnyFreed | (tagged ? kTaggedFreed : 0);
    }
  }
  p.transformDirty = 1;
  // Scale raises this flag too, because battle_pose_model_hierarchy_scaled builds the scale into
  // the matrix it remakes when the flag is set.
  if (slot != kPosition) p.rotationDirty = 1;
  return status;
}

// The part's linked entry for the slot, or a new one from the pool (0: none free).
u32 entry_for(u32 pool, ModelPart& p, u32 slot) {
  const u32 linked = link_of(p, slot);
  return linked != 0 ? linked : battle_alloc_effect_entry(pool);
}

void start_tween(u32 hierarchy, u32 pool, u32 part_address, u32 flags, u32 mode, u32 tag,
                 u32 repeat, const s32 (&from)[3], const s32 (&to)[3], s32 duration, u32 depth) {
  ModelPart& p = part(part_address);
  const u32 slot_number = flags & kTweenSlotMask;
  const u32 slot = slot_number < kScale ? slot_number : kScale;
  const u32 e_address = entry_for(pool, p, slot);
  if (e_address != 0) {
    EffectEntry& e = entry(e_address);
    e.used = 1;
    e.repeat = static_cast<u8>(repeat);
    e.kind = static_cast<u8>(mode + kTweenLinear);
    e.tag = static_cast<u8>(tag);
    u16 start[3], end[3];
    for (u32 axis = 0; axis < 3; axis++) {
      // Read before the start value is stored, so both relative ends count from the same place: at
      // 100, relative 0 to relative 50 gives start 100, end 150 and a linear change of 50.
      const u16 cur = static_cast<u16>(value_of(p, slot, axis));
      start[axis] = static_cast<u16>(from[axis] + ((flags & kTweenRelativeStart) ? cur : 0));
      end[axis] = static_cast<u16>(to[axis] + ((flags & kTweenRelativeEnd) ? cur : 0));
      e.params[axis] = start[axis];
      e.params[3 + axis] = mode != 0 ? end[axis] : static_cast<u16>(end[axis] - start[axis]);
    }
    e.time = 0;
    e.duration = static_cast<u16>(duration);
    if (mode < 2) {
      for (u32 axis = 0; axis < 3; axis++) store(p, slot, axis, s16_of(start[axis]));
    }
    link_of(p, slot) = e_address;
  }
  if ((flags & kTweenSubtree) == 0 || hierarchy == 0 || depth >= kDeepestSubtree) return;
  const u32 n = part(hierarchy).number;
  for (u32 k = 1; k < n; k++) {
    const u32 child = element(hierarchy, k);
    if (part(child).parent == part_address) {
      start_tween(hierarchy, pool, child, flags, mode, tag, repeat, from, to, duration, depth + 1);
    }
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

u32 battle_step_part_tweens(u32 pool, u32 hierarchy, u32 tag, s32 move_scale) {
  const u32 n = part(hierarchy).number;
  u32 status = 0;
  for (u32 k = 0; k < n; k++) {
    ModelPart& p = part(element(hierarchy, k));
    for (u32 slot = kRotation; slot <= kScale; slot++) {
      status |= step_slot(pool, p, slot, tag, static_cast<s16>(move_scale));
    }
    qel_loop_poll();
  }
  return status;
}

void battle_start_part_tween(u32 object, u32 pool, u32 part_address, u32 flags, u32 mode, u32 tag,
                             u32 repeat, s32 start_x, s32 start_y, s32 start_z, s32 end_x,
                             s32 end_y, s32 end_z, s32 duration) {
  const s32 from[3] = {start_x, start_y, start_z};
  const s32 to[3] = {end_x, end_y, end_z};
  const u32 hierarchy = object != 0 ? folded<u32>(object + kObjectHierarchy) : 0;
  start_tween(hierarchy, pool, part_address, flags, mode, tag, repeat, from, to, duration, 0);
}

void battle_turn_part_to(u32 pool, u32 part_address, s32 frames, s32 x, s32 y, s32 z) {
  ModelPart& p = part(part_address);
  const s16 to[3] = {static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(z)};
  s16* angles = &p.rotation.vx;
  if (frames < 2) {
    for (u32 axis = 0; axis < 3; axis++) angles[axis] = to[axis];
    p.rotationDirty = 1;
    p.transformDirty = 1;
    return;
  }
  if (angles[0] == to[0] && angles[1] == to[1] && angles[2] == to[2]) return;
  const u32 e_address = entry_for(pool, p, kRotation);
  if (e_address == 0) return;
  EffectEntry& e = entry(e_address);
  e.used = 1;
  e.kind = kTweenLinear;
  e.repeat = 0;
  e.tag = kTurnTag;
  for (u32 axis = 0; axis < 3; axis++) {
    e.params[axis] = static_cast<u16>(angles[axis]);
    // The short way round can end outside 0 to 4095: from 4000 to 100 the change is 196 and the
    // angle finishes at 4196.
    e.params[3 + axis] = static_cast<u16>(signed12(to[axis] - angles[axis]));
  }
  e.time = 0;
  e.duration = static_cast<u16>(frames);
  p.rotationTween = e_address;
}

void battle_start_homing_turn(u32 pool, u32 part_address, u32 variant, s32 base_step,
                              s32 step_factor, s32 time_step, s32 target_x, s32 target_y,
                              s32 target_z) {
  ModelPart& p = part(part_address);
  const u32 e_address = entry_for(pool, p, kRotation);
  if (e_address == 0) return;
  EffectEntry& e = entry(e_address);
  e.used = 1;
  e.kind = static_cast<u8>(variant + kHomingTurnPitchYaw);
  e.repeat = 0;
  e.tag = kTurnTag;
  const s32 dx = target_x - p.translation[0];
  const s32 dy = target_y - p.translation[1];
  const s32 dz = target_z - p.translation[2];
  // The added 1 keeps step_homing from dividing by 0 when the part starts exactly on its target.
  e.params[0] = static_cast<u16>(SquareRoot0(dy * dy + dx * dx + dz * dz) + 1);
  e.params[1] = static_cast<u16>(base_step);
  e.params[2] = static_cast<u16>(step_factor);
  e.params[3] = static_cast<u16>(target_x);
  e.params[4] = static_cast<u16>(target_y);
  e.params[5] = static_cast<u16>(target_z);
  e.time = 0;
  e.duration = static_cast<u16>(time_step);
  p.rotationTween = e_address;
}

}  // extern "C"

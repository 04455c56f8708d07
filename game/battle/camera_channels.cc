// The camera channels: timed moves of the camera's orbit and look parameters (channels 0 to 6)
// and of its view target and eye (7 and 8), one step per stage step. A channel approaches its
// target by a part of the way or follows a timed line; its target is given or lies on one or
// two combatants. The eye is kept clear of the combatants and never below the scene's ground.
#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/scene/scene.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace {

using namespace battle;
using battle_objects::object_address;

constexpr u32 kViewTargetChannel = 7;
constexpr u32 kViewEyeChannel = 8;
constexpr u32 kSlotCount = 11;
// Sines and cosines are scaled so that 4096 stands for one, which is why each product with them is
// divided by this.
constexpr s32 kUnit = 4096;
constexpr s32 kLookAhead = 512;
constexpr s32 kClearance = 128;
constexpr s32 kDirectionShare = 6;
constexpr s32 kGroundDepth = 5;
constexpr s32 kNotFound = 0x8000;
constexpr u8 kRunning = 0x01, kEnded = 0x02;
// The scene file's camera rectangle.
constexpr u32 kSceneXHigh = 844, kSceneXLow = 846, kSceneZLow = 848, kSceneZHigh = 850;

// The globals channels 0 to 6 drive, in channel order.
constexpr u32 kChannelValues[7] = {kCameraOrbitYaw,      kCameraLookYaw,      kCameraOrbitPitch,
                                   kCameraOrbitDistance, kCameraLookDistance, kCameraLookHeight,
                                   kCameraOrbitHeight};

struct Point {
  s32 x, y, z;
};

s16& global16(u32 address) { return at<s16>(address); }

// A combatant's place: its object's root, else its slot's stand position; past the eleven slots
// without an object, the origin.
Point combatant(s32 k) {
  // A negative index has neither an object nor a slot, so it ends at the origin.
  const u32 o = k >= 0 ? object_address(static_cast<u32>(k)) : 0;
  if (o != 0) {
    const ModelPart& root = battle_objects::part(folded<BattleObject>(o).hierarchy);
    return {static_cast<s16>(root.translation[0]), static_cast<s16>(root.translation[1]),
            static_cast<s16>(root.translation[2])};
  }
  if (k >= 0 && static_cast<u32>(k) < kSlotCount) {
    const BattleSlot& s = area().slots[k];
    return {s.x, s.y, s.z};
  }
  return {0, 0, 0};
}

// If any of bits 1 to 3 of the kind is set, params 3 to 5 are a point. Otherwise params 3 and 5
// are combatant indices and param 4 is a lift, subtracted because smaller y is higher. A negative
// second index leaves the first combatant alone as the target; else the midpoint is taken.
Point given_or_combatant_target(const EffectEntry& e) {
  if ((e.kind >> 1 & 7) != 0) {
    return {static_cast<s16>(e.params[3]), static_cast<s16>(e.params[4]),
            static_cast<s16>(e.params[5])};
  }
  const s32 lift = static_cast<s16>(e.params[4]);
  Point a = combatant(static_cast<s16>(e.params[3]));
  a.y -= lift;
  const s32 b_index = static_cast<s16>(e.params[5]);
  if (b_index < 0) return a;
  Point b = combatant(b_index);
  b.y -= lift;
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

SVECTOR& view_target() { return at<SVECTOR>(kCameraViewTarget); }
SVECTOR& view_eye() { return at<SVECTOR>(kCameraViewEye); }

// The eye's pushed place when a combatant stands in the way: the widest one in the way decides.
void keep_eye_clear(Point& eye) {
  const s32 dx = view_target().vx - eye.x;
  const s32 dz = view_target().vz - eye.z;
  // The added one keeps the divisor above zero when eye and target share x and z.
  const s32 n = SquareRoot0(dx * dx + dz * dz) + 1;
  const s32 ddx = qel_mips_div(dx * kLookAhead, n);
  const s32 ddz = qel_mips_div(dz * kLookAhead, n);
  bool chosen = false;
  s32 chosen_reach = 0;
  s32 px = 0, pz = 0;
  for (u32 k = 0; k < kSlotCount; k++) {
    const s32 r = battle_get_object_radius(k);
    const u32 o = object_address(k);
    if (o != 0 && folded<BattleObject>(o).visible != 0) {
      const ModelPart& root = battle_objects::part(folded<BattleObject>(o).hierarchy);
      // The root's y less the height is the combatant's top. With the root at 0 and a height of
      // 200 the top is -200, so an eye at -150 may be blocked while one at -250 looks over it.
      if (root.translation[1] - battle_get_object_height(k) < eye.y) {
        const s32 reach = r + kClearance;
        if (!chosen || reach > chosen_reach) {
          // The circle's centre is shifted from the root toward the eye's side by about 85 units,
          // a sixth of the 512-long view direction.
          const s32 cx = root.translation[0] - ddx / kDirectionShare;
          const s32 cz = root.translation[2] - ddz / kDirectionShare;
          const s32 ex = eye.x - cx, ez = eye.z - cz;
          const s32 s = SquareRoot0(ex * ex + ez * ez) + 1;
          // The eye is moved after the loop, so each combatant is tested against its incoming
          // place. With reach 200 and the eye 99 from the centre along x, s is 100 and the eye
          // lands 200 * 99 / 100 = 198 away.
          if (s < reach) {
            chosen = true;
            chosen_reach = reach;
            px = cx + qel_mips_div(reach * ex, s);
            pz = cz + qel_mips_div(reach * ez, s);
          }
        }
      }
    }
    qel_loop_poll();
  }
  if (chosen) {
    eye.x = px;
    eye.z = pz;
  }
}

// The ground height 512 units ahead of the eye, searched at most once a frame.
s16 ground_ahead() {
  // The stored eye is the one from an earlier step; the eye that eye_target is working out has not
  // been written yet.
  const SVECTOR eye = view_eye(), target = view_target();
  const s32 dx = static_cast<s16>(target.vx - eye.vx);
  const s32 dz = static_cast<s16>(target.vz - eye.vz);
  const s32 dy4 = (target.vy - eye.vy) / 4;
  const s32 n = SquareRoot0(dx * dx + dy4 * dy4 + dz * dz) + 1;
  SVECTOR ahead{static_cast<s16>(eye.vx + qel_mips_div(dx * kLookAhead, n)),
                static_cast<s16>(eye.vy + qel_mips_div(dy4 * kLookAhead, n)),
                static_cast<s16>(eye.vz + qel_mips_div(dz * kLookAhead, n)), 0};
  const u32 scene = at<u32>(kSceneData);
  const s16 key = static_cast<s16>(area().buffer);
  // The drawing buffer's number marks the frame. When it is unchanged, or the point lies outside
  // the scene's rectangle, the last height found is returned.
  if (folded<s16>(scene + kSceneXLow) < ahead.vx && ahead.vx < folded<s16>(scene + kSceneXHigh) &&
      folded<s16>(scene + kSceneZLow) < ahead.vz && ahead.vz < folded<s16>(scene + kSceneZHigh) &&
      global16(kCameraGroundKey) != key) {
    // Storing the key before the search means a failed search is not repeated under the same key;
    // the old height and triangle then stay in use.
    global16(kCameraGroundKey) = key;
    // The search starts from the last triangle found, and the search without a starting triangle
    // runs only if that fails.
    s32 triangle = battle_find_scene_triangle_near(address_of(&ahead),
                                                   global16(kCameraGroundTriangle), kGroundDepth);
    if ((triangle & kNotFound) != 0) triangle = battle_find_scene_triangle(address_of(&ahead));
    if ((triangle & kNotFound) == 0) {
      global16(kCameraGroundTriangle) = static_cast<s16>(triangle);
      SVECTOR normal{};
      battle_put_point_on_scene_triangle(address_of(&ahead), triangle, address_of(&normal));
      global16(kCameraGroundHeight) = ahead.vy;
    }
  }
  return global16(kCameraGroundHeight);
}

Point eye_target(Point t) {
  const s32 yaw = global16(kCameraOrbitYaw), pitch = global16(kCameraOrbitPitch);
  const s32 d = global16(kCameraOrbitDistance), h = global16(kCameraOrbitHeight);
  // The pitch splits the distance into a level part m and a vertical part, and the yaw turns m
  // around the target. With yaw, pitch and height 0 and distance 1000, the eye sits at the
  // target's z - 1000.
  const s32 m = gpu_get_cos(pitch) * d / kUnit;
  Point eye{t.x + -(gpu_get_sin(yaw) * m) / kUnit, t.y - h - gpu_get_sin(pitch) * d / kUnit,
            t.z + (-m * gpu_get_cos(yaw)) / kUnit};
  keep_eye_clear(eye);
  const s16 ground = ground_ahead();
  const s16 y = static_cast<s16>(eye.y);
  return {eye.x, y < ground ? y : ground, eye.z};
}

void step_channel(u32 i, u32 address) {
  EffectEntry& e = battle_objects::entry(address);
  Point t = given_or_combatant_target(e);
  if (i == kViewTargetChannel) {
    const s32 yaw = global16(kCameraLookYaw), d = global16(kCameraLookDistance);
    t.x += -(gpu_get_sin(yaw) * d) / kUnit;
    t.y -= global16(kCameraLookHeight);
    t.z += -(gpu_get_cos(yaw) * d) / kUnit;
  } else if (i == kViewEyeChannel) {
    t = eye_target(t);
  }
  const s32 target[3] = {t.x, t.y, t.z};
  // With the start put on the target, both kinds of motion below give the target itself in this
  // step.
  if (at<u8>(kCameraSnap) != 0 && i >= kViewTargetChannel) {
    for (u32 c = 0; c < 3; c++) e.params[c] = static_cast<u16>(target[c]);
  }
  const s32 duration = e.duration;
  s16 v[3];
  // Approach: each step covers 1/duration of what is left, and params 0 to 2 hold the current
  // place. With 100 to go and duration 4 the steps are 25, 18, 14 and so on, ending once all three
  // quotients are zero, which can leave up to 3 units per axis.
  if ((e.kind & 1) != 0) {
    s32 step[3];
    for (u32 c = 0; c < 3; c++) {
      step[c] = qel_mips_div(target[c] - static_cast<s16>(e.params[c]), duration);
    }
    if (step[0] == 0 && step[1] == 0 && step[2] == 0) {
      e.time = e.duration;
    } else {
      for (u32 c = 0; c < 3; c++) e.params[c] = static_cast<u16>(e.params[c] + step[c]);
      e.time = 0;
    }
    for (u32 c = 0; c < 3; c++) v[c] = static_cast<s16>(e.params[c]);
  } else {
    // Timed line: params 0 to 2 keep the start and the time counts steps. From 0 to 100 with
    // duration 4 the values are 25, 50, 75 and 100.
    for (u32 c = 0; c < 3; c++) {
      const s32 start = static_cast<s16>(e.params[c]);
      v[c] = static_cast<s16>(start + qel_mips_div((target[c] - start) * (e.time + 1), duration));
    }
  }
  const s32 taken = e.time + 1;
  e.time = static_cast<u16>(taken);
  const bool waited = e.tag == at<u8>(kCameraWaitKind);
  if (taken < duration) {
    if (waited) at<u8>(kCameraWaitState) |= kRunning;
  } else if (i >= kViewTargetChannel) {
    // View channels are not ended here. Holding the time one short of the duration makes the next
    // step use the full fraction, so the view stays on a target that may still move.
    e.time = static_cast<u16>(duration - 1);
  } else {
    if (waited) at<u8>(kCameraWaitState) |= kEnded;
    // The entry must not be read after this; the last value was already copied into v and is still
    // written below.
    battle_free_effect_entry(battle_objects::kEffectPool, address);
    at<u32>(battle_objects::kCameraChannels + 4 * i) = 0;
  }
  if (i < kViewTargetChannel) {
    global16(kChannelValues[i]) = v[0];
  } else {
    SVECTOR& out = i == kViewTargetChannel ? view_target() : view_eye();
    out.vx = v[0];
    out.vy = v[1];
    out.vz = v[2];
  }
}

}  // namespace

extern "C" void battle_step_camera_channels(s32 stage_steps) {
  at<u8>(kCameraWaitState) = 0;
  for (s32 step = 0; step < stage_steps; step++) {
    // Ascending order matters: channels 0 to 6 set the orbit and look values that 7 and 8 read,
    // and 7 writes the view target that 8 uses to clear the eye.
    for (u32 i = 0; i < battle_camera::kChannelCount; i++) {
      const u32 e = at<u32>(battle_objects::kCameraChannels + 4 * i);
      if (e != 0) step_channel(i, e);
      qel_loop_poll();
    }
    qel_loop_poll();
  }
  at<u8>(kCameraSnap) = 0;
}

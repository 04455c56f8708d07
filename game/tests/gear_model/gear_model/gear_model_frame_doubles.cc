// The frame's module: doubles of the battle objects' services the animator's frame calls. The
// poses, the particle pool (drawn and drawn from) and the trail stop do what their interfaces
// say, on the landed geometry library; the tween stepper returns the statuses the host set, one
// per call in turn; image animations are logged, a start marking its record active.
#include "battle/objects/objects.h"
#include "gear_model/gear_model.h"
#include "gear_model_ids.h"
#include "gear_model_log.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace gear_model;
using namespace gear_model_test;

namespace {

// The log holds unsigned words, so a signed argument goes in by its bit pattern: -1 is logged as
// 0xFFFFFFFF.
u32 w(s32 v) { return static_cast<u32>(v); }

void rotation_from_angles(ModelNode& n, u32 m) {
  if (n.order_yxz) {
    RotMatrixYXZ(address_of(&n.angles), m);
  } else {
    RotMatrix(address_of(&n.angles), m);
  }
}

void scale_rotation(u32 m, s32 x, s32 y, s32 z) {
  const VECTOR v = {x, y, z, 0};
  ScaleMatrix(m, address_of(&v));
}

// Record 0 is worked out first, then the others in index order, so a parent has to stand before
// its children for them to see this call's pose. The root's pose stays unscaled and its scaled
// copy goes into local. A record without a parent takes its own local as its pose, so the part
// poses are relative to the root.
void pose(u32 block, s32 scale, bool node_scales) {
  ModelNode& root = record(block, 0);
  rotation_from_angles(root, address_of(&root.pose));
  for (u32 i = 0; i < 3; i++) root.pose.t[i] = root.local.t[i] = root.translation[i];
  for (u32 r = 0; r < 3; r++) {
    for (u32 c = 0; c < 3; c++) root.local.m[r][c] = root.pose.m[r][c];
  }
  // Only the low 16 bits of the scale count, and 4096 stands for one: a scale of 2048 on a root
  // scale of 4096 gives 2048, half size.
  const s32 s = static_cast<s16>(scale);
  scale_rotation(address_of(&root.local), s * root.scale[0] / 4096, s * root.scale[1] / 4096,
                 s * root.scale[2] / 4096);
  for (u32 k = 1; k < record_count(block); k++) {
    ModelNode& n = record(block, k);
    if (n.angles_dirty) {
      rotation_from_angles(n, address_of(&n.local));
      n.angles_dirty = 0;
    }
    // Because parents come earlier, the flag runs down a whole chain in one pass.
    if (n.parent != 0 && node(n.parent).dirty) n.dirty = 1;
    if (n.dirty) {
      for (u32 i = 0; i < 3; i++) n.local.t[i] = n.translation[i];
    }
    // The scale goes on a copy: the local rotation is kept from call to call until the angles
    // change, so scaling it in place would compound.
    MATRIX local = n.local;
    if (node_scales) scale_rotation(address_of(&local), n.scale[0], n.scale[1], n.scale[2]);
    if (n.parent != 0) {
      CompMatrix(address_of(&node(n.parent).pose), address_of(&local), address_of(&n.pose));
    } else {
      n.pose = local;
    }
    qel_loop_poll();
  }
}

u32 depth_shift() { return at<u32>(models::kOtDepthShift) & 31; }

// A live particle's packet: its colour, its corners as screen positions or projected.
void draw_particle(EffectSprite& p, u32 ot, u32 buffer) {
  POLY_FT4& q = p.packets[buffer];
  // The colours carry six fraction bits: 8000 gives 125. The cast keeps eight bits, so values have
  // to stay below 16384.
  q.r0 = static_cast<u8>(p.color[0] >> 6);
  q.g0 = static_cast<u8>(p.color[1] >> 6);
  q.b0 = static_cast<u8>(p.color[2] >> 6);
  // These corners are screen positions already and have no depth, so the packet goes into the
  // table's first entry.
  if (p.projected == 0) {
    q.x0 = p.x0, q.y0 = p.y0, q.x1 = p.x1, q.y1 = p.y1;
    q.x2 = p.x2, q.y2 = p.y2, q.x3 = p.x3, q.y3 = p.y3;
    AddPrim(ot, address_of(&q));
    return;
  }
  const SVECTOR c[4] = {
      {p.x0, p.y0, p.z0, 0}, {p.x1, p.y1, p.z1, 0}, {p.x2, p.y2, p.z2, 0}, {p.x3, p.y3, p.z3, 0}};
  qel_gte_ldv3(address_of(&c[0]), address_of(&c[1]), address_of(&c[2]));
  qel_gte_rtpt();
  qel_gte_stsxy3(address_of(&q.x0), address_of(&q.x1), address_of(&q.x2));
  qel_gte_ldv0(address_of(&c[3]));
  qel_gte_rtps();
  qel_gte_stsxy2(address_of(&q.x3));
  // The last transform leaves the fourth corner's depth in SZ3, so that corner alone picks the
  // entry. The division binds before the shift: a depth of 2400 with a shift of 4 gives 600, then
  // entry 37.
  const u32 depth = static_cast<u32>(gte::data(gte::SZ3)) / 4 >> depth_shift();
  AddPrim(ot + 4 * depth, address_of(&q));
}

}  // namespace

extern "C" {

void battle_pose_model_hierarchy(u32 block, s32 scale) {
  log_call(kCallPose, {block, w(scale)});
  pose(block, scale, false);
}

void battle_pose_model_hierarchy_scaled(u32 block, s32 scale) {
  log_call(kCallPoseScaled, {block, w(scale)});
  pose(block, scale, true);
}

// The turn is found by counting the step calls already in the log, before this one is added, so
// the first call takes status 0. Past the last status the sequence starts again.
u32 battle_step_part_tweens(u32 pool, u32 block, u32 tag, s32 scale) {
  const u32 n = at<u32>(kCalls);
  u32 k = 0;
  for (u32 i = 0; i < n && i < kCallCapacity; i++) {
    if (at<u32>(kCalls + 4 + 4 * kCallWords * i) == kCallStepTweens) k++;
  }
  const u32 status = at<u32>(kTweenStatuses + 4 * (k % kTweenStatusCount));
  log_call(kCallStepTweens, {pool, block, tag, w(scale), status});
  return status;
}

void battle_step_image_anim(u32 anim, s32 steps) { log_call(kCallStepImageAnim, {anim, w(steps)}); }

void battle_start_image_anim(u32 anim, u32 target, u32 mode, u32 control, u32 colors, s32 x1,
                             s32 y1, s32 z1, s32 x2, s32 y2, s32 z2, s32 x, s32 y, s32 width,
                             s32 height, s32 speed, s32 divisor, s32 base, u32 curve) {
  // The arguments are split over two log records, both opening with the animation's address so
  // that they can be paired.
  log_call(kCallStartImageAnim,
           {anim, target, mode, control, colors, w(x1), w(y1), w(z1), w(x2), w(y2), w(z2)});
  log_call(kCallStartImageAnimRect,
           {anim, w(x), w(y), w(width), w(height), w(speed), w(divisor), w(base), curve});
  at<ImageAnim>(anim).active = 1;
}

void battle_stop_color_fade(u32 record) {
  log_call(kCallStopColorFade, {record});
  folded<s16>(record) = -1;
}

void battle_draw_sprite_pool(u32 pool, u32 view, s32 ticks, u32 ot, u32 buffer) {
  log_call(kCallDrawSpritePool, {pool, view, w(ticks), ot, buffer});
  SpritePool& s = at<SpritePool>(pool);
  qel_gte_SetRotMatrix(view);
  qel_gte_SetTransMatrix(view);
  for (s32 k = 0; k < s.count; k++) {
    EffectSprite& p = at<EffectSprite>(s.records + sizeof(EffectSprite) * static_cast<u32>(k));
    if (p.age == -1) continue;
    // Drawing comes before ageing, so a particle of age 0 is seen: with a lifetime of 12 and one
    // tick a frame it is drawn at ages 0 to 11, then freed.
    if (p.age < p.lifetime) draw_particle(p, ot, buffer);
    p.age = static_cast<s16>(p.age + ticks);
    for (u32 i = 0; i < 3; i++) p.color[i] = static_cast<u16>(p.color[i] - ticks * p.fade[i]);
    if (p.age >= p.lifetime) {
      p.age = -1;
      // Allocation searches upward from next, so a freed record below it has to pull it back, or
      // the record would not be found.
      if (s.next > k) s.next = static_cast<s16>(k);
    }
    qel_loop_poll();
  }
}

u32 battle_alloc_effect_sprite(u32 pool, u32 blend) {
  SpritePool& s = at<SpritePool>(pool);
  u32 found = 0;
  for (s32 k = s.next; k < s.count && found == 0; k++) {
    EffectSprite& p = at<EffectSprite>(s.records + sizeof(EffectSprite) * static_cast<u32>(k));
    if (p.age != -1) continue;
    SetSemiTrans(address_of(&p.packets[0]), static_cast<s32>(blend));
    SetSemiTrans(address_of(&p.packets[1]), static_cast<s32>(blend));
    // The record's age is still -1 here, so moving next past it is what keeps the following call
    // from handing out the same record. When none is free the result is 0, which is logged too.
    s.next = static_cast<s16>(k + 1);
    found = address_of(&p);
  }
  log_call(kCallAllocSprite, {pool, blend, found});
  return found;
}

}  // extern "C"

// The last steps of the camera phase, in every mode: the projection blend, the cut counter, the
// easing of the live eye and target toward their goals, the shake, the look-at (one frame behind
// except during a cut) and the matrices the rest of the frame draws with.
#include "field/view/view.h"
#include "gte/gte.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace field_view;

namespace {

constexpr s32 kScreenCentreX = 160;
constexpr s32 kScreenCentreY = 112;

void step_projection_blend(FieldView& v) {
  if ((v.flags & FieldView::kProjectionBlend) == 0) return;
  if (v.projection_steps == 0) {
    v.flags = static_cast<u16>(v.flags & ~FieldView::kProjectionBlend);
    return;
  }
  v.projection_value += v.projection_step;
  v.projection = static_cast<s16>(v.projection_value >> 16);
  v.projection_steps -= 1;
  if (v.projection_steps < 0) {
    v.flags = static_cast<u16>(v.flags & ~FieldView::kProjectionBlend);
    v.projection_steps = 0;
  }
}

void step_cut(FieldView& v) {
  s32& counter = work().camera_counter;
  if (counter == 0) return;
  v.target_a = v.target_b = 1;
  counter -= 1;
}

// 1/n of the way to the goal, until the integer parts agree or fewer than n units remain.
void ease(s32& live, s32 goal, s32 n) {
  if ((static_cast<u32>(live ^ goal)) < 0x10000) return;
  const s32 d = goal - live;
  if ((d >> 16) * (d >> 16) < n * n) return;
  live += qel_mips_div(d, n);
}

void ease_point(VECTOR& live, const VECTOR& goal, s32 n) {
  ease(live.vx, goal.vx, n);
  ease(live.vz, goal.vz, n);
  ease(live.vy, goal.vy, n);
}

// A fresh random multiple of each amplitude's integer part; only pushes in the positive
// direction survive, a negative one clearing its axis.
void step_shake(FieldView& v) {
  s32 offset[3] = {0, 0, 0};
  if (v.shake != 0) {
    if (v.shake_time != 0) {
      for (u32 i = 0; i < 3; ++i) v.shake_amplitude[i] += v.shake_step[i];
    } else if (v.shake_stop != 0) {
      for (s32& a : v.shake_amplitude) a = 0;
      v.shake = 0;
      v.shake_stop = 0;
    }
    for (u32 i = 0; i < 3; ++i) {
      offset[i] = static_cast<s16>(v.shake_amplitude[i] >> 16) * libc_rand();
    }
    for (u32 i = 0; i < 3; ++i) {
      if (offset[i] < 0) offset[i] = v.shake_amplitude[i] = 0;
    }
    if (v.shake_time >= 1) v.shake_time -= 1;
  }
  v.shake_offset.vx = offset[0];
  v.shake_offset.vy = offset[1];
  v.shake_offset.vz = offset[2];
}

VECTOR shaken(const VECTOR& p, const VECTOR& offset) {
  return {p.vx + offset.vx, p.vy + offset.vy, p.vz + offset.vz, 0};
}

// Outside a cut the frame draws with the look-at built the frame before.
void build_look_at(FieldView& v) {
  const VECTOR eye = shaken(v.eye, v.shake_offset);
  const VECTOR target = shaken(v.target, v.shake_offset);
  MATRIX& next = at<MATRIX>(field::kCameraNextView);
  if (at<s32>(globals::kFieldCameraCutTimer) != 0) {
    field_camera_build_lookat_matrix(address_of(&v.previous_view), address_of(&eye),
                                     address_of(&target));
    next = v.previous_view;
  } else {
    v.previous_view = next;
    field_camera_build_lookat_matrix(address_of(&next), address_of(&eye), address_of(&target));
  }
}

void rotation_of(const SVECTOR& angles, MATRIX& m) {
  gpu_build_rotation_matrix(address_of(&angles), address_of(&m));
  m.t[0] = m.t[1] = m.t[2] = 0;
}

void load(const MATRIX& m) {
  set_rotation(address_of(&m));
  qel_gte_SetTransMatrix(address_of(&m));
}

void build_matrices(FieldView& v) {
  rotation_of(v.orbit_angles, v.orbit);
  CompMatrix(address_of(&v.orbit), address_of(&v.previous_view), address_of(&v.previous_view));
  rotation_of(v.world_angles, v.world_matrix);
  gpu_build_rotation_matrix(address_of(&v.world_angles), address_of(&v.scaled_world));
  MulMatrix2(address_of(&v.previous_view), address_of(&v.scaled_world));
  load(v.previous_view);
  s32 flag;
  RotTrans(address_of(&v.anchor), address_of(v.scaled_world.t), address_of(&flag));
  VECTOR scale = {v.scale, v.scale, v.scale, 0};
  ScaleMatrix(address_of(&v.scaled_world), address_of(&scale));
  SetGeomOffset(kScreenCentreX, kScreenCentreY);
  SetGeomScreen(v.projection & 0xFFFF);
  load(v.scaled_world);
}

}  // namespace

namespace field_view {

void step_view() {
  FieldView& v = view();
  step_projection_blend(v);
  step_cut(v);
  ease_point(v.eye, v.eye_goal, v.target_b);
  ease_point(v.target, v.target_goal, v.target_a);
  step_shake(v);
  v.heading_angles.vy &= 0xFFF;
  build_look_at(v);
  build_matrices(v);
}

}  // namespace field_view

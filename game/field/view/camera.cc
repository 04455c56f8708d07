// The field camera's shared routines: elevation and projection blends, the look-at matrix, the
// camera octant, the point rotation, and a descriptor's screen point and model matrix. A blend
// of 0 frames never reaches a division: it takes 1 frame, or none, and asks for a cut.
#include "field/view/view.h"
#include "gte/gte.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace field_view;

namespace {

constexpr u32 kWorldDrawScale = 3;
constexpr s16 kScreenPointHeight = -64;

FieldDescriptor& descriptor(s32 index) {
  return folded<FieldDescriptor>(view().components.descriptors +
                                 sizeof(FieldDescriptor) * static_cast<u32>(index));
}

}  // namespace

namespace field_view {

Elevation elevation_angle(s32 degrees) {
  const s32 e = ((degrees * 91) >> 3) + 3072;
  return {gpu_get_cos(e), gpu_get_sin(e)};
}

void rotate_about(VECTOR& point, const VECTOR& centre, const SVECTOR& angles) {
  MATRIX r;
  VECTOR d = {centre.vx - point.vx, centre.vy - point.vy, centre.vz - point.vz, 0};
  VECTOR turned;
  PushMatrix();
  gpu_build_rotation_matrix(address_of(&angles), address_of(&r));
  ApplyMatrixLV(address_of(&r), address_of(&d), address_of(&turned));
  PopMatrix();
  point.vx = centre.vx + turned.vx;
  point.vz = centre.vz + turned.vz;
}

void project_point(u32 model, s16 height, u32 x_out, u32 y_out) {
  MATRIX m;
  CompMatrix(address_of(&view().scaled_world), model, address_of(&m));
  set_rotation(address_of(&m));
  qel_gte_SetTransMatrix(address_of(&m));
  const SVECTOR point = {0, height, 0, 0};
  u32 screen = 0;
  s32 depth_cue, flag;
  RotTransPers(address_of(&point), address_of(&screen), address_of(&depth_cue), address_of(&flag));
  folded<s32>(x_out) = static_cast<s16>(screen);
  folded<s32>(y_out) = static_cast<s16>(screen >> 16);
}

}  // namespace field_view

extern "C" {

void field_camera_blend_elevation(u16 target, s32 frames) {
  FieldView& v = view();
  if (frames == 0) {
    work().camera_counter = kCutFrames;  // set, where the projection blend and turns add
    frames = 1;
  }
  v.elevation_steps = static_cast<s16>(frames);
  v.elevation_value = static_cast<s32>(static_cast<u32>(v.elevation) << 16);
  v.flags |= FieldView::kElevationBlend;
  v.elevation_step = qel_mips_div(
      static_cast<s32>(static_cast<u32>(static_cast<s32>(target) - v.elevation) << 16), frames);
}

void field_camera_blend_projection(s32 target, s32 frames) {
  FieldView& v = view();
  if (frames != 0) {
    v.flags |= FieldView::kProjectionBlend;
    v.projection_steps = static_cast<s16>(frames);
    v.projection_value = static_cast<s32>(static_cast<u32>(v.projection) << 16);
    v.projection_step =
        qel_mips_div(static_cast<s32>(static_cast<u32>(target - v.projection) << 16), frames);
  } else {
    v.projection = target;
    v.projection_steps = 0;
    work().camera_counter += kCutFrames;
  }
  v.flags &= ~FieldView::kProjectionBlendStarted & 0xFFFF;
}

void field_camera_build_lookat_matrix(u32 out, u32 eye_address, u32 target_address) {
  const VECTOR& eye = folded<VECTOR>(eye_address);
  const VECTOR& target = folded<VECTOR>(target_address);
  const VECTOR& up = view().up;
  VECTOR d = {(target.vx - eye.vx) >> 16, (target.vy - eye.vy) >> 16, (target.vz - eye.vz) >> 16,
              0};
  VECTOR u = {up.vx >> 16, up.vy >> 16, up.vz >> 16, 0};
  VECTOR x, y, z, cross;
  VectorNormal(address_of(&d), address_of(&z));
  OuterProduct12(address_of(&u), address_of(&z), address_of(&cross));
  VectorNormal(address_of(&cross), address_of(&x));
  OuterProduct12(address_of(&z), address_of(&x), address_of(&cross));
  VectorNormal(address_of(&cross), address_of(&y));
  MATRIX& m = folded<MATRIX>(out);
  const VECTOR* rows[3] = {&x, &y, &z};
  for (u32 i = 0; i < 3; ++i) {
    m.m[i][0] = static_cast<s16>(rows[i]->vx);
    m.m[i][1] = static_cast<s16>(rows[i]->vy);
    m.m[i][2] = static_cast<s16>(rows[i]->vz);
  }
  // The world is drawn three times its size, so the eye's place is scaled with it.
  SVECTOR e3 = {static_cast<s16>(kWorldDrawScale * static_cast<u32>(eye.vx >> 16)),
                static_cast<s16>(kWorldDrawScale * static_cast<u32>(eye.vy >> 16)),
                static_cast<s16>(kWorldDrawScale * static_cast<u32>(eye.vz >> 16)), 0};
  VECTOR t;
  ApplyMatrix(out, address_of(&e3), address_of(&t));
  m.t[0] = -t.vx;
  m.t[1] = -t.vy;
  m.t[2] = -t.vz;
}

// Half an octant either side of each octant's heading, the half-way value to the lower octant.
s32 field_camera_get_octant() {
  return static_cast<s32>((static_cast<u32>(255 - view().angle) & 0xFFF) >> 9);
}

// The offset is reflected through the centre and turned: a rotation by angle + 2048.
void field_camera_rotate_point_about_center(u32 point, u32 centre, s16 angle) {
  const SVECTOR angles = {0, angle, 0, 0};
  rotate_about(folded<VECTOR>(point), folded<VECTOR>(centre), angles);
}

void field_descriptor_get_screen_point(s32 index, u32 x_out, u32 y_out) {
  project_point(address_of(&descriptor(index).matrix), kScreenPointHeight, x_out, y_out);
}

void field_descriptor_rebuild_matrix(s32 index) {
  FieldDescriptor& d = descriptor(index);
  const FieldActor& a = folded<FieldActor>(d.actor);
  gpu_build_rotation_matrix(address_of(&d.rotation), address_of(&d.matrix));
  VECTOR scale = {a.scale[0], a.scale[1], a.scale[2], 0};
  ScaleMatrix(address_of(&d.matrix), address_of(&scale));
}

}  // extern "C"

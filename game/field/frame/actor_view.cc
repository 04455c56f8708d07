// The host's actor view: after the game's actor sprites have marked each actor on or off screen,
// the actors that the host's pulled-back, wider view shows count as on screen again, so that
// everything the game decides from the mark treats them as visible.
#include "field/frame/drawing.h"
#include "gte/gte.h"
#include "runtime/imports.h"

using namespace field_drawing;

namespace {

constexpr u32 kLayerOffScreen = 0x200;
constexpr u32 kLayerGearModel = 0x2000;
constexpr s64 kNoPullBack = 100;
constexpr s64 kLeft = -39, kRight = 360;  // the right edge is outside
constexpr s64 kTop = -9, kBottom = 313;

// The view as the host widens it: sides, pull-back depth, and the field's projection.
struct WideActorView {
  s64 sides;
  s64 pull_back;
  s64 reference;  // the reference point's height above the feet
  s64 h, ofx, ofy;
};

s64 row_of(const MATRIX& w, u32 row, s64 x, s64 y, s64 z) {
  return w.m[row][0] * x + w.m[row][1] * y + w.m[row][2] * z;
}

WideActorView view_of(u32 setting) {
  const FieldView& view = field::view();
  const MATRIX& w = view.scaled_world;
  const s64 percent = setting & 0xFFFF;
  const s64 target_depth =
      w.t[2] +
      (row_of(w, 2, view.target.vx >> 16, view.target.vy >> 16, view.target.vz >> 16) >> 12);
  WideActorView v = {};
  v.sides = setting >> 16;
  v.pull_back = percent > kNoPullBack && target_depth >= 1
                    ? target_depth * (percent - kNoPullBack) / kNoPullBack
                    : 0;
  v.reference = -(static_cast<s16>(view.elevation) / 3) * 2;
  v.h = static_cast<u32>(gte::control(gte::H)) & 0xFFFF;
  v.ofx = gte::control(gte::OFX) >> 16;
  v.ofy = gte::control(gte::OFY) >> 16;
  return v;
}

// Whether the wider view shows the actor's reference point, pushed back by the pull-back.
bool shown(const FieldDescriptor& d, const WideActorView& v) {
  const MATRIX& w = field::view().scaled_world;
  const MATRIX& m = d.matrix;
  s64 origin[3], up[3];
  for (u32 k = 0; k < 3; ++k) {
    origin[k] = w.t[k] + (row_of(w, k, m.t[0], m.t[1], m.t[2]) >> 12);
    up[k] = row_of(w, k, m.m[0][1], m.m[1][1], m.m[2][1]) >> 12;
  }
  const s64 px = origin[0] + ((up[0] * v.reference) >> 12);
  const s64 py = origin[1] + ((up[1] * v.reference) >> 12);
  const s64 depth = origin[2] + v.pull_back + ((up[2] * v.reference) >> 12);
  if (v.h >= 2 * depth) return false;
  const s64 sx = v.ofx + v.h * px / depth;
  const s64 sy = v.h * py / depth + v.ofy;
  return sx >= kLeft - v.sides && sx < kRight + v.sides && sy >= kTop && sy <= kBottom;
}

}  // namespace

extern "C" {

void field_run_actor_view_step() {
  const u32 setting = qel_actor_view();
  if (setting == 0 || actor_count() < 1) return;
  const WideActorView v = view_of(setting);
  for (s32 i = 0; i < actor_count(); ++i) {
    const FieldDescriptor& d = descriptor(i);
    if ((d.flags & kDescriptorActorPass) == 0) continue;
    FieldActor& a = actor_of(d);
    if ((a.layer_flags & kLayerOffScreen) == 0 || (a.layer_flags & kLayerGearModel) != 0) continue;
    if (shown(d, v)) a.layer_flags &= ~kLayerOffScreen;
  }
}

}  // extern "C"

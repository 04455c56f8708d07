// The field's test whether a model instance is off screen: the console's, against the 320 x 224
// picture enlarged by the field's cull margins, and the public one that also lets through what
// the wider view shows (the field then draws it for the host alone, by the model replay).
#include "field/map_load.h"
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "runtime/memory.h"
#include "system/geometry.h"

namespace {

constexpr u32 kOffScreen = 0xFFFFFFFF;
constexpr u32 kOnScreen = 0;
constexpr s32 kWidth = 320;
constexpr s32 kHeight = 224;
constexpr u32 kMatrixWords = 8;

s32& margin_x() { return at<s32>(field::kModelCullMarginX); }
s32& margin_y() { return at<s32>(field::kModelCullMarginY); }

// A corner of the instance's square, projected; x and y are the packed word's signed halves.
struct Corner {
  s32 x, y;
};
Corner project_corner(s16 x, s16 y) {
  SVECTOR v{x, y, 0, 0};
  u32 sxy = 0;
  s32 cue = 0;
  u32 flag = 0;
  RotTransPers(address_of(&v), address_of(&sxy), address_of(&cue), address_of(&flag));
  return {static_cast<s16>(sxy), static_cast<s16>(sxy >> 16)};
}

struct MatrixCopy {
  u32 words[kMatrixWords];
};
MatrixCopy cull_matrix() {
  MatrixCopy m;
  for (u32 i = 0; i < kMatrixWords; i++) m.words[i] = at<u32>(field::kInstanceCullMatrix + 4 * i);
  return m;
}
void put_cull_matrix(const MatrixCopy& m) {
  for (u32 i = 0; i < kMatrixWords; i++) at<u32>(field::kInstanceCullMatrix + 4 * i) = m.words[i];
}

}  // namespace

extern "C" {

u32 qel_original_field_instance_is_off_screen(u32 instance) {
  const FieldInstance& record = folded<FieldInstance>(instance);
  VECTOR p{};
  u32 flag = 0;
  RotTrans(address_of(record.center), address_of(&p), address_of(&flag));
  MATRIX& cull = at<MATRIX>(field::kInstanceCullMatrix);
  cull.t[0] = p.vx;
  cull.t[1] = p.vy;
  cull.t[2] = p.vz;
  qel_gte_SetRotMatrix(field::kInstanceCullMatrix);
  qel_gte_SetTransMatrix(field::kInstanceCullMatrix);
  const s16 r = record.radius;
  const Corner a = project_corner(static_cast<s16>(-r), static_cast<s16>(-r));
  const Corner b = project_corner(r, r);
  const s32 mx = margin_x(), my = margin_y();
  const bool on = a.y < kHeight + my && b.y > -my && a.x < kWidth + mx && b.x > -mx;
  return on ? kOnScreen : kOffScreen;
}

u32 field_instance_is_off_screen(u32 instance) {
  scene::GteCopy before;
  return reveal::field_instance_sight(instance, before) == reveal::InstanceSight::kOffScreen
             ? kOffScreen
             : kOnScreen;
}

}  // extern "C"

namespace reveal {

InstanceSight field_instance_sight(u32 instance, scene::GteCopy& before) {
  const WideViewSettings& settings = scene::wide_view();
  if (settings.reach == 0 || scene::capturing()) {
    return qel_original_field_instance_is_off_screen(instance) == kOnScreen
               ? InstanceSight::kOnScreen
               : InstanceSight::kOffScreen;
  }
  const s32 mx = margin_x(), my = margin_y();
  scene::save_gte(before);
  if (qel_original_field_instance_is_off_screen(instance) == kOnScreen) {
    return InstanceSight::kOnScreen;
  }

  scene::GteCopy after;
  scene::save_gte(after);
  const MatrixCopy matrix = cull_matrix();
  bool kept;
  if (settings.pull_back != 0 || settings.around != 0) {
    const MATRIX& m = at<MATRIX>(field::kInstanceCullMatrix);
    const s32 radius = folded<FieldInstance>(instance).radius;
    kept = qel_present_square_visible(m.t[0], m.t[1], m.t[2], radius, kHeight, mx, my) != 0;
  } else {
    scene::load_gte(before);
    margin_x() = mx + scene::reach_x();
    margin_y() = my + scene::reach_y();
    kept = qel_original_field_instance_is_off_screen(instance) == kOnScreen;
    margin_x() = mx;
    margin_y() = my;
    put_cull_matrix(matrix);
    scene::load_gte(after);
  }
  return kept ? InstanceSight::kWidenedOnly : InstanceSight::kOffScreen;
}

}  // namespace reveal

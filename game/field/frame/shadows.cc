// The sprite animation step and the floor-aligned shadows: every eligible actor's sprite script
// runs one frame, then each shown sprite actor casts a textured quad lying on the floor under it,
// tilted to the floor's slope, scaled with the actor and sorted into the scene table by depth.
#include "field/frame/drawing.h"
#include "gte/gte.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"

using namespace field_drawing;

namespace {

constexpr u32 kFlagRemoved = 1u << 0;
constexpr u32 kFlagSmallShadow = 1u << 10;
constexpr u32 kFlagsNoShadow = (1u << 9) | (1u << 11) | (1u << 13) | (1u << 16) | (1u << 20);
constexpr u32 kLayerSpriteModeShift = 9;
constexpr u32 kLayerSpriteModeHeld = 1;  // bits 9-10 at 1: no step for a sprite actor
constexpr u32 kLayerNoStep = 1u << 12;
constexpr u32 kLayerStepAnyKind = 1u << 24;
constexpr s32 kUnitLength = 4096;
constexpr u32 kLinkMask = 0xFFFFFF;
// The last entry the frame's clearing resets: entry 4096 is never cleared, so a quad linked there
// would chain onto what earlier frames left, itself among them.
constexpr s32 kLastSceneEntry = FieldDrawBlock::kClearedEntries - 1;

bool steps_sprite(const FieldDescriptor& d, const FieldActor& a) {
  if (drawable_kind(d.flags) == kDrawableSprite) {
    return ((a.layer_flags >> kLayerSpriteModeShift) & 3) != kLayerSpriteModeHeld &&
           (a.layer_flags & kLayerNoStep) == 0 && (a.flags & kFlagRemoved) == 0;
  }
  return (a.layer_flags & kLayerStepAnyKind) != 0;
}

void step_sprites() {
  for (s32 i = 0; i < actor_count(); ++i) {
    const FieldDescriptor& d = descriptor(i);
    if (steps_sprite(d, actor_of(d))) sprite_vm_tick(d.model);
    qel_loop_poll();
  }
}

bool casts_shadow(const FieldDescriptor& d, const FieldActor& a) {
  return drawable_kind(d.flags) == kDrawableSprite && (a.flags & kFlagsNoShadow) == 0 &&
         (a.floor_attribute & kAttributeNoShadow) == 0;
}

// The floor's basis: r1 across the floor normal n from the z axis, r2 across n from r1.
MATRIX floor_matrix(const FieldDescriptor& d, const FieldActor& a) {
  const VECTOR n = {a.floor_normal[0], a.floor_normal[1], a.floor_normal[2], 0};
  const VECTOR z_axis = {0, 0, kUnitLength, 0};
  VECTOR across = {}, r1 = {}, r2 = {};
  OuterProduct12(address_of(&z_axis), address_of(&n), address_of(&across));
  VectorNormal(address_of(&across), address_of(&r1));
  OuterProduct12(address_of(&r1), address_of(&n), address_of(&across));
  VectorNormal(address_of(&across), address_of(&r2));
  const VECTOR* rows[3] = {&r1, &n, &r2};
  MATRIX m = {};
  for (u32 r = 0; r < 3; ++r) {
    m.m[r][0] = static_cast<s16>(rows[r]->vx);
    m.m[r][1] = static_cast<s16>(rows[r]->vy);
    m.m[r][2] = static_cast<s16>(rows[r]->vz);
  }
  m.t[0] = d.matrix.t[0];
  m.t[1] = folded<Sprite>(d.model).ground;
  m.t[2] = d.matrix.t[2];
  return m;
}

// A quarter of the actor's scale, or three sixteenths for small shadows while the party is in
// its gears.
VECTOR shadow_scale(const FieldActor& a) {
  const bool small = field::work().party_in_gears != 0 && (a.flags & kFlagSmallShadow) != 0;
  s32 s[3];
  for (u32 k = 0; k < 3; ++k) s[k] = small ? (a.scale[k] * 3072) >> 14 : (3 * a.scale[k]) >> 2;
  return {s[0], s[1], s[2], 0};
}

// The depth index is kept within the scene table's cleared entries.
u32 shadow_entry(s32 z) {
  s32 k = z >> depth_shift();
  if (k < 0) k = 0;
  if (k > kLastSceneEntry) k = kLastSceneEntry;
  return scene_ot() + 4 * static_cast<u32>(k);
}

void cast_shadow(const FieldDescriptor& d, const FieldActor& a) {
  MATRIX floor = floor_matrix(d, a), placed = {};
  compose_on_gte(field::kView + __builtin_offsetof(FieldView, scaled_world), address_of(&floor),
                 address_of(&placed));
  const VECTOR scale = shadow_scale(a);
  ScaleMatrix(address_of(&placed), address_of(&scale));
  load_matrix(address_of(&placed));
  FieldMarker& q = folded<FieldMarker>(d.shadow);
  POLY_FT4& p = q.poly[field::draw_buffer_index()];
  s32 cue = 0, flag = 0;
  const s32 z =
      RotAverage4(address_of(&q.v[0]), address_of(&q.v[1]), address_of(&q.v[2]),
                  address_of(&q.v[3]), address_of(&p.x0), address_of(&p.x1), address_of(&p.x2),
                  address_of(&p.x3), address_of(&cue), address_of(&flag));
  u32& entry = folded<u32>(shadow_entry(z));
  u32& tag = folded<u32>(address_of(&p));
  tag = (tag & ~kLinkMask) | (entry & kLinkMask);
  entry = (entry & ~kLinkMask) | (address_of(&p) & kLinkMask);
}

void cast_shadows() {
  if (at<s32>(kModeDebugHideSprites) != 0) return;
  for (s32 i = 0; i < actor_count(); ++i) {
    const FieldDescriptor& d = descriptor(i);
    const FieldActor& a = actor_of(d);
    if (casts_shadow(d, a)) cast_shadow(d, a);
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

void field_run_sprite_animation_and_shadows() {
  at<s32>(kActorSpritePass) = 0;
  step_sprites();
  cast_shadows();
}

}  // extern "C"

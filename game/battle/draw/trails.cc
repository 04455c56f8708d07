// An object's motion trails: each frame the two end points of a segment on a part are sampled,
// in world or screen space, and the open quad of the effect sprite pool follows them; after the
// trail's period a new quad starts from the last frame's points.
#include "battle/battle.h"
#include "battle/draw/draw.h"
#include "battle/objects/objects.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/poll_point.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace battle_draw;

namespace {

constexpr u32 kWorld = __builtin_offsetof(ModelPart, worldMatrix);
constexpr u32 kBase = __builtin_offsetof(ModelPart, localMatrix);
constexpr u32 kRing = 7;

void load_part(u32 first, u32 hierarchy, s16 part) {
  CompMatrix(first, battle_objects::element(hierarchy, static_cast<u16>(part)) + kWorld,
             kScratchWork);
  set_rotation(kScratchWork);
  qel_gte_SetTransMatrix(kScratchWork);
}

VECTOR& world_slot(u32* history, u32 slot) {
  return *reinterpret_cast<VECTOR*>(history + 4 * slot);
}

void sample(ObjectTrail& t, u32 hierarchy, u32 k) {
  if (t.world_space != 0) {
    load_part(hierarchy + kBase, hierarchy, t.part);
    qel_gte_ldv0(address_of(&t.point_a));
    qel_gte_rt();
    qel_gte_stlvnl(address_of(&world_slot(t.history_a, k & 1)));
    qel_gte_ldv0(address_of(&t.point_b));
    qel_gte_rt();
    qel_gte_stlvnl(address_of(&world_slot(t.history_b, k & 1)));
    return;
  }
  load_part(kScratchView, hierarchy, t.part);
  qel_gte_ldv0(address_of(&t.point_a));
  qel_gte_rtps();
  qel_gte_stsxy2(address_of(&t.history_a[k]));
  qel_gte_ldv0(address_of(&t.point_b));
  qel_gte_rtps();
  qel_gte_stsxy2(address_of(&t.history_b[k]));
}

// The pool hands out its spare record when no record is free: only one of its own is a quad.
bool in_pool(u32 pool, u32 sprite) {
  const SpritePool& p = folded<SpritePool>(pool);
  if (p.count <= 0 || sprite < p.records) return false;
  const u32 offset = sprite - p.records;
  return offset % sizeof(EffectSprite) == 0 &&
         offset / sizeof(EffectSprite) < static_cast<u32>(p.count);
}

void put_world(s16& x, s16& y, s16& z, const VECTOR& v) {
  x = static_cast<s16>(v.vx), y = static_cast<s16>(v.vy), z = static_cast<s16>(v.vz);
}
void put_screen(s16& x, s16& y, u32 word) {
  x = static_cast<s16>(word), y = static_cast<s16>(word >> 16);
}

void start_quad(ObjectTrail& t, EffectSprite& s, u32 k) {
  s.projected = t.world_space != 0 ? 1 : 0;
  s.age = 0;
  s.lifetime = t.lifetime;
  for (u32 i = 0; i < 3; i++) {
    s.color[i] = static_cast<u16>(t.color[i]);
    s.fade[i] = t.fade[i];
  }
  if (t.world_space != 0) {
    put_world(s.x0, s.y0, s.z0, world_slot(t.history_a, (k & 1) ^ 1));
    put_world(s.x2, s.y2, s.z2, world_slot(t.history_b, (k & 1) ^ 1));
  } else {
    const u32 last = (k + t.frames) & kRing;
    put_screen(s.x0, s.y0, t.history_a[last]);
    put_screen(s.x2, s.y2, t.history_b[last]);
  }
}

void stretch_quad(ObjectTrail& t, EffectSprite& s, u32 k) {
  if (t.world_space != 0) {
    put_world(s.x1, s.y1, s.z1, world_slot(t.history_a, k & 1));
    put_world(s.x3, s.y3, s.z3, world_slot(t.history_b, k & 1));
  } else {
    put_screen(s.x1, s.y1, t.history_a[k]);
    put_screen(s.x3, s.y3, t.history_b[k]);
  }
}

void update_trail(ObjectTrail& t, u32 hierarchy) {
  const u32 k = (t.history_index - 1u) & kRing;
  t.history_index = static_cast<u16>(k);
  sample(t, hierarchy, k);
  const u16 old = t.frames;
  t.frames = static_cast<u16>(old + 1);
  if (t.frames == 0) return;
  if (t.period < static_cast<s16>(t.frames) || t.open == 0) {
    const u32 s = battle_alloc_effect_sprite(t.pool, t.semi);
    // No free record: no quad this frame, the open one kept and the count left to retry.
    if (!in_pool(t.pool, s)) return;
    t.frames = 1;
    t.open = s;
    start_quad(t, folded<EffectSprite>(s), k);
  }
  stretch_quad(t, folded<EffectSprite>(t.open), k);
}

}  // namespace

extern "C" {

void battle_update_object_trails(u32 address) {
  const u32 hierarchy = folded<u32>(address + object::kHierarchy);
  const u32 n = folded<u8>(address + object::kTrailCount);
  const u32 trails = folded<u32>(address + object::kTrails);
  for (u32 i = 0; i < n; i++) {
    ObjectTrail& t = folded<ObjectTrail>(trails + sizeof(ObjectTrail) * i);
    if (t.part >= 0) update_trail(t, hierarchy);
    loop_poll_point();
  }
}

}  // extern "C"

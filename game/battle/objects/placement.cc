// Part placement: a part's rotation, translation or scale set or moved (its subtree too), parts
// shown or hidden, a part and its subtree handed over to a copy of the model, and the world
// point an object aims at from its target code, with a running homing turn steered to it.
#include "battle/battle.h"
#include "battle/objects/objects.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace battle_objects;

namespace {

constexpr u32 kSlotMask = 0x07;
constexpr u32 kAdd = 0x20;
constexpr u32 kSubtree = 0x80;
constexpr u32 kObjectCount = 32;
constexpr u32 kFormationSlots = 11;
constexpr u32 kMaskBits = 13;
// A subtree walk goes no deeper than this, whatever the parent links say.
constexpr u32 kDeepestSubtree = 32;
// The target's composed matrix is made in the scratchpad.
constexpr u32 kScratchMatrix = 0x1F800000;

u32 hierarchy_of(u32 object) { return folded<BattleObject>(object).hierarchy; }

// Calls `visit` on element `k` and, when `subtree`, on every element below it.
template <class Visit>
void walk(u32 h, u32 k, bool subtree, Visit visit, u32 depth = 0) {
  visit(part(element(h, k)));
  if (!subtree || depth >= kDeepestSubtree) return;
  const u32 n = part(h).number;
  const u32 at = element(h, k);
  for (u32 i = 1; i < n; i++) {
    if (part(element(h, i)).parent == at) walk(h, i, subtree, visit, depth + 1);
    qel_loop_poll();
  }
}

void apply(s16& value, s32 v, bool add) { value = static_cast<s16>(add ? value + v : v); }
void apply(s32& value, s32 v, bool add) {
  value = add ? static_cast<s32>(static_cast<u32>(value) + static_cast<u32>(v)) : v;
}

void detach(u32 pool, u32 number, u32 parts, u32 copy, u32 depth) {
  const u32 n = part(parts).number;
  if (number >= n || number >= part(copy).number) return;
  ModelPart& e = part(element(parts, number));
  e.visible = 0;
  part(element(copy, number)).visible = 1;
  u32* links = &e.rotationTween;  // rotation, position, scale
  for (u32 slot = 0; slot < 3; slot++) {
    if (links[slot] == 0) continue;
    battle_free_effect_entry(pool, links[slot]);
    links[slot] = 0;
  }
  if (n < 2 || depth >= kDeepestSubtree) return;
  const u32 at = element(parts, number);
  for (u32 i = 1; i < n; i++) {
    const ModelPart& p = part(element(parts, i));
    if (p.parent == at) detach(pool, p.number, parts, copy, depth + 1);
    qel_loop_poll();
  }
}

u32 target_object_number(const BattleObject& o) {
  const s32 code = o.targetCode;
  if (code >= 1 && code <= 127) return static_cast<u32>(code - 1);
  switch (code) {
    case 250:
      return 31;
    case 252:
      return o.sourceIndex;
    case 253:
      return o.index;
    case 254:
      return folded<u16>(kSelectedObjectIndex);
    case 255:
      for (u32 bit = 0; bit < kMaskBits; bit++) {
        qel_loop_poll();
        if ((o.targetMask & (1 << bit)) != 0) return bit;
      }
      return kMaskBits;
  }
  return 0;
}

}  // namespace

extern "C" {

void battle_set_part_transform(u32 object, u32 number, u32 flags, s32 x, s32 y, s32 z) {
  const u32 h = hierarchy_of(object);
  if (number >= part(h).number) return;
  const u32 slot = flags & kSlotMask;
  const bool add = (flags & kAdd) != 0;
  walk(h, number, (flags & kSubtree) != 0, [&](ModelPart& p) {
    if (slot == 0) {
      apply(p.rotation.vx, x, add);
      apply(p.rotation.vy, y, add);
      apply(p.rotation.vz, z, add);
    } else if (slot == 1) {
      apply(p.translation[0], x, add);
      apply(p.translation[1], y, add);
      apply(p.translation[2], z, add);
    } else {
      apply(p.scale[0], x, add);
      apply(p.scale[1], y, add);
      apply(p.scale[2], z, add);
    }
    p.transformDirty = 1;
    p.rotationDirty = 1;
  });
}

void battle_show_part(u32 object, u32 number, u32 flags) {
  const u32 h = hierarchy_of(object);
  if (number >= part(h).number) return;
  const u8 shown = static_cast<u8>(flags & 1);
  walk(h, number, (flags & kSubtree) != 0, [shown](ModelPart& p) { p.visible = shown; });
}

void battle_detach_part_to_copy(u32 pool, u32 number, u32 parts, u32 copy) {
  detach(pool, number, parts, copy, 0);
}

void battle_place_object_at_target(u32 object) {
  BattleObject& o = folded<BattleObject>(object);
  const u32 m = target_object_number(o);
  const u32 t = m < kObjectCount ? folded<u32>(battle::kObjects + 4 * m) : 0;
  if (t == 0 || m == o.index) {
    // Objects past the formation's eleven slots have no standing point: the point stays.
    if (m >= kFormationSlots) return;
    const BattleSlot& s = folded<BattleArea>(battle::kArea).slots[m];
    o.targetPoint[0] = s.x;
    o.targetPoint[1] = s.y;
    o.targetPoint[2] = s.z;
    return;
  }
  const u32 h = hierarchy_of(t);
  u32 matrix = element(h, 0) + __builtin_offsetof(ModelPart, localMatrix);
  const u32 k = static_cast<u16>(o.targetPart);
  if (k != 0 && k < part(h).number) {
    CompMatrix(matrix, element(h, k) + __builtin_offsetof(ModelPart, worldMatrix), kScratchMatrix);
    matrix = kScratchMatrix;
  }
  set_rotation(matrix);
  qel_gte_SetTransMatrix(matrix);
  const SVECTOR offset = {o.targetOffset[0], o.targetOffset[1], o.targetOffset[2], 0};
  VECTOR point;
  qel_gte_ldv0(address_of(&offset));
  qel_gte_rt();
  qel_gte_stlvnl(address_of(&point));
  o.targetPoint[0] = static_cast<s16>(point.vx);
  o.targetPoint[1] = static_cast<s16>(point.vy);
  o.targetPoint[2] = static_cast<s16>(point.vz);
  const u32 turn = part(o.hierarchy).rotationTween;
  if (turn == 0) return;
  EffectEntry& e = entry(turn);
  const u8 kind = e.kind & kKindMask;
  if (kind != kHomingTurnPitchYaw && kind != kHomingTurnYaw) return;
  for (u32 a = 0; a < 3; a++) e.params[3 + a] = static_cast<u16>(o.targetPoint[a]);
}

}  // extern "C"

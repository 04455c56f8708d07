// The wait until every slot sprite rests, running battle frames meanwhile, and the following
// sprite: placed on a point of a battle object (or of one of its parts) just before its own
// update runs.
#include "battle/battle.h"
#include "battle/objects/objects.h"
#include "battle/sprites/sprites.h"
#include "battle/turn/turn.h"
#include "dispatch/dispatchers.h"
#include "gte/gte.h"
#include "runtime/adapters.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/geometry.h"

namespace {

using namespace battle_sprites;

// Animations 0, 1, 5, 7, 14, 15, 20, 21, 22 and 24.
constexpr u32 kRestingAnimations = 0x170C0A3;
constexpr u32 kLastResting = 24;
constexpr u32 kConditionAtRest = 8;
constexpr u32 kScratchMatrix = 0x1F800000;

bool slot_busy(u32 i) {
  const u32 sprite = battle::area().sprites[i];
  if (sprite == 0) return false;
  const Sprite& s = sprite::sprite_at(sprite);
  const BattleSlot& slot = battle::area().slots[i];
  // A gear is judged by its script alone, hidden or not.
  if (slot.gear != 0) return s.script != 0;
  const u32 condition = qel_adapt_battle_status_get_shown_condition_i32_i32(i);
  if (condition == kConditionAtRest) return false;
  const u8 a = static_cast<u8>(s.motion >> sprite::kAnimationShift);
  if (a <= kLastResting && (kRestingAnimations >> a & 1) != 0) return false;
  if (slot.hidden != 0) return false;
  if (condition < kConditionAtRest) {
    const u16 idle = at<u16>(battle::kConditionAnimations + 2 * condition);
    if (static_cast<s8>(a) == static_cast<s32>(idle)) return false;
  }
  return a != static_cast<u8>(s.b0);
}

bool any_busy() {
  bool busy = false;
  for (u32 i = 0; i < battle::kSlotCount; ++i) busy = slot_busy(i) || busy;
  return busy;
}

// The part's matrix composed onto the object's; a part the object does not have leaves the
// object's own.
u32 follow_matrix(const SpriteFollow& f) {
  const u32 hierarchy = folded<BattleObject>(f.object).hierarchy;
  const u32 world = hierarchy + __builtin_offsetof(ModelPart, localMatrix);
  if (f.part == 0) return world;
  const u32 parts = battle_objects::part(hierarchy).number;
  if (f.part < 0 || static_cast<u32>(f.part) >= parts) return world;
  const u32 part = battle_objects::element(hierarchy, static_cast<u32>(f.part));
  CompMatrix(world, part + __builtin_offsetof(ModelPart, worldMatrix), kScratchMatrix);
  return kScratchMatrix;
}

}  // namespace

extern "C" {

void battle_wait_sprites_settled() {
  while (any_busy()) {
    battle_run_frame();
    qel_loop_poll();
  }
}

void battle_update_following_sprite(u32 task) {
  const u32 sprite = folded<Task>(task).data;
  Sprite& s = sprite::sprite_at(sprite);
  const u32 record = task + s.size;
  const SpriteFollow& f = folded<SpriteFollow>(record);
  const u32 m = follow_matrix(f);
  set_rotation(m);
  qel_gte_SetTransMatrix(m);
  VECTOR p{};
  qel_gte_ldv0(record + __builtin_offsetof(SpriteFollow, offset));
  qel_gte_rt();
  qel_gte_stlvnl(address_of(&p));
  if (f.on_ground != 0) p.vy = folded<BattleObject>(f.object).groundHeight;
  Sprite& placed = sprite::sprite_at(sprite);
  placed.x = sprite::shifted(p.vx, 16);
  placed.y = sprite::shifted(p.vy, 16);
  placed.z = sprite::shifted(p.vz, 16);
  qel_icall_void_i32_6a4c9609(f.next_update, task);
}

}  // extern "C"

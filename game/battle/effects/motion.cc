// The orbit, which places a sprite on a circle about its target from its speed fields after its
// script ran, and the link, which pins the sprite's partner by an anchor onto one of the sprite's.
#include "battle/effects/effects.h"
#include "battle/sprites/sprites.h"
#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/task.h"

namespace {

using namespace sprite;

struct Point {
  s16 x, y;
};

Point anchor_point(u32 sprite, s32 index) {
  Point p = {};
  battle_sprite_get_anchor_point(address_of(&p), sprite, index);
  return p;
}

}  // namespace

extern "C" {

void battle_orbit_update(u32 task) {
  const u32 sprite = folded<Task>(task).data;
  sprite_vm_tick(sprite);
  Sprite& s = sprite_at(sprite);
  SVECTOR angles = {0, static_cast<s16>(s.speed_y >> 13), static_cast<s16>(s.speed_z >> 13), 0};
  const s16 radius = static_cast<s16>(sprite_scale_by_rate(sprite, s.speed_x >> 13));
  MATRIX m = {};
  gpu_build_rotation_matrix(address_of(&angles), address_of(&m));
  SVECTOR arm = {radius, 0, 0, 0};
  VECTOR v = {};
  ApplyMatrix(address_of(&m), address_of(&arm), address_of(&v));
  s.x = static_cast<s32>(static_cast<u32>(s.target_x + v.vx) << 16);
  s.y = static_cast<s32>(static_cast<u32>(s.target_y + v.vy) << 16);
  s.z = static_cast<s32>(static_cast<u32>(s.target_z + v.vz) << 16);
  if (s.script == 0) qel_icall_void_i32_6a4c9609(folded<Task>(task).destroy, task);
}

u32 battle_link_start(u32 sprite, u8 anchors) {
  const Sprite& s = sprite_at(sprite);
  const u32 block = task_alloc_main_task(s.block, battle_effects::kLinkBytes - sizeof(Task));
  if (block == 0) return 0;
  BattleLink& l = folded<BattleLink>(block);
  l.task.update = battle_effects::kLinkUpdate;
  l.sprite = sprite;
  l.partner = s.partner;
  l.anchor = anchors & 15;
  l.partner_anchor = anchors >> 4;
  l.frame = s.frame;
  l.motion_tag = static_cast<s8>(s.motion >> 24);
  battle_link_update(block);
  return block;
}

// A sprite without a partner has nothing to move; the end test still runs.
void battle_link_update(u32 task) {
  const BattleLink& l = folded<BattleLink>(task);
  const Sprite& s = sprite_at(l.sprite);
  if (s.partner != 0) {
    const Point a = anchor_point(l.sprite, l.anchor);
    const Point b = anchor_point(s.partner, l.partner_anchor);
    Sprite& p = sprite_at(s.partner);
    p.x = static_cast<s32>(static_cast<u32>(p.x) +
                           (static_cast<u32>(static_cast<s16>(a.x - b.x)) << 16));
    p.y = static_cast<s32>(static_cast<u32>(p.y) +
                           (static_cast<u32>(static_cast<s16>(a.y - b.y)) << 16));
  }
  if (l.motion_tag == static_cast<s8>(s.motion >> 24) &&
      (s.frame_bits & battle_effects::kScriptRunning) != 0)
    return;
  qel_icall_void_i32_6a4c9609(l.task.destroy, task);
}

}  // extern "C"

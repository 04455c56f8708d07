// The sprite scripts' and battle sprites' doubles both battle menu suites use, each world
// keeping its own cells: a running animation or walk leg counts down once a frame and, when it
// ends, puts a walk leg's sprite on its target point and calls the completion callback the
// sprite holds; a walk leg sets the menu's state as the battle sprites' walks do; the first
// target of the current event is faced and linked as the menu's target.
#pragma once

#include "battle/battle.h"
#include "battle/resolve/resolve.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"

namespace battle_menu_doubles {

inline Sprite& sprite_of(u32 sprite) { return folded<Sprite>(sprite); }
inline BattleMenu* menu() {
  const u32 m = at<u32>(battle::kCurrentMenu);
  return m == 0 ? nullptr : &folded<BattleMenu>(m);
}

inline void step_sprite(Sprite& p) {
  if (p.countdown == 0) return;
  p.countdown -= 1;
  if (p.countdown != 0) return;
  const u32 kind = p.motion >> 24;
  if (kind == 2 || kind == 3 || kind == 4) {
    p.x = static_cast<s32>(static_cast<u32>(static_cast<u16>(p.target_x)) << 16);
    p.z = static_cast<s32>(static_cast<u32>(static_cast<u16>(p.target_z)) << 16);
  }
  if (p.callback == battle::kMenuMarkSpriteDoneCode) battle_menu_mark_sprite_done();
}

// A walk leg of `frames` under `animation`, the menu in `state` with no distance walked yet.
inline void start_walk(u32 sprite, s32 state, u32 animation, u32 frames) {
  battle_menu_set_state(state);
  if (BattleMenu* m = menu()) m->walkDistance = 0x7FFFFFFF;
  Sprite& p = sprite_of(sprite);
  p.motion = (p.motion & 0x00FFFFFF) | animation << 24;
  p.countdown = static_cast<u16>(frames);
}

inline void face_first_target(u32 sprite) {
  BattleMenu* m = menu();
  const u32 index = static_cast<u32>(at<s32>(battle::kAreaEventIndex)) % battle::kEventCount;
  const u16 mask = battle::event(index).targetMask;
  u32 target = sprite, slot = battle::sprite_slot(sprite);
  for (u32 s = 0; s < battle::kSlotCount; ++s) {
    if ((mask >> s & 1) != 0 && battle::area().sprites[s] != 0) {
      target = battle::area().sprites[s];
      slot = s;
      break;
    }
  }
  at<u32>(battle::kAreaEventTargetSprites) = target;
  sprite_of(sprite).partner = target;
  sprite_of(target).partner = sprite;
  if (m != nullptr) {
    m->target = target;
    m->targetSlot = static_cast<s32>(slot);
  }
}

inline s32 ground_distance(s32 a, s32 b) {
  const s32 dx = static_cast<s16>(a & 0xFFFF) - static_cast<s16>(b & 0xFFFF);
  const s32 dz = static_cast<s16>(a >> 16) - static_cast<s16>(b >> 16);
  return (dx < 0 ? -dx : dx) + (dz < 0 ? -dz : dz);
}

}  // namespace battle_menu_doubles

// The battle HUD suite's doubles for the list pages and the command menus: the text images from
// the heap double, the battle messages at their marked addresses, the drawing queue's wait and
// the sprite animation start, each logged.
#include "battle/battle.h"
#include "battle_hud_ids.h"
#include "runtime/memory.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_hud_test;

extern "C" {

u32 battle_heap_alloc_text_image(s32 width) {
  return battle_heap_alloc(static_cast<u32>(width + 3) * 26, 0);
}

u32 text_get_battle_message(u32 n) { return kBattleMessageBase + n; }

s32 _sync() {
  append_call(kLog, kLogCapacity, {kTagSync, 0, 0, 0, 0, 0, 0, 0});
  return 0;
}

u32 sprite_start_animation(u32 sprite, s32 animation) {
  append_call(kLog, kLogCapacity,
              {kTagAnimation, sprite, static_cast<u32>(animation), 0, 0, 0, 0, 0});
  return 0;
}

}  // extern "C"

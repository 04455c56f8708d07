// The battle objects run's doubles, for a module with the real frame loop, object update,
// object machinery and effect banks: the battle parts the objects reach that are built elsewhere
// (the first selected slot, the results window, the camera mode, the camera sprites' machine,
// the single action that the frame loads and starts), and the suite's entries.
#include "battle/battle.h"
#include "battle/mode/event_script.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle_object_run_ids.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/battle/loads/battle_loads_ids.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_object_run_test;

namespace {

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  append_call(kRunLog, kRunLogCapacity, {tag, a, b, c});
}

[[noreturn]] void not_here(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

u32 arg(u32 i) { return at<u32>(battle_loads_test::kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// A read lasts a few blanks; far more than that is a drive that stopped.
constexpr u32 kMostReadBlanks = 1200;

u32 read_whole(s32 file) {
  const u32 block = heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), 0);
  cd_read_file(file, block, 0, 0);
  for (u32 k = 0; k < kMostReadBlanks && cd_get_pending_read_count() != 0; ++k) VSync(0);
  return block;
}

}  // namespace

extern "C" {

u8 battle_get_first_selected_slot() {
  const u16 mask = at<u16>(game_globals::battle_selected_slot_mask);
  for (u8 k = 0; k < 13; k++) {
    if ((mask & (1u << k)) != 0) return k;
  }
  return 13;
}
void battle_show_results_if_menu_open() { log(kTagShowResults); }
void battle_camera_set_mode(s32 mode) { log(kTagCameraMode, static_cast<u32>(mode)); }
// The battle frame's single action: loaded and started at once, logged.
void battle_single_action_load(u32 request) { log(kTagSingleAction, request); }
u32 battle_single_action_start() { return 0; }
// No camera sprite runs here: the camera channels' file links it for its sprite steps only.
// Weak, as the next one, so that a module with the real sprite machine keeps that.
__attribute__((weak)) void sprite_vm_tick(u32) {}
// No sprite of this module falls to the ground.
__attribute__((weak)) void battle_sprite_update_ground(u32) { __builtin_trap(); }
// The model drawing's face hooks: this module draws no objects.
void qel_reveal_kept(u32, u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped(u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped_quad(u32, u32, u32, u32, u32) {}
// The animation events that make sprites, which these scripts' animations never hold.
u32 sprite_task_create(u32, u32, u32, u32, u32) { not_here(0xB120); }
void sprite_task_init_by_kind(u32) { not_here(0xB121); }
u32 sprite_get_render_kind(u32) { not_here(0xB122); }

// The entries of a module built on this one.
__attribute__((weak)) u32 battle_object_run_more(u32) { return 0xFFFFFFFF; }

u32 battle_loads_run_more(u32 entry) {
  switch (entry) {
    case kCreatePool:
      battle_create_effect_pool(battle_objects::kEffectPool, sarg(0));
      return 0;
    case kReadWhole:
      return read_whole(sarg(0));
    case kCreateFromFiles:
      battle_create_object_from_files(sarg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kFreeObject:
      battle_free_object(arg(0));
      return 0;
    case kFindEffectBank:
      return sound_find_effect_bank(arg(0));
  }
  return battle_object_run_more(entry);
}

}  // extern "C"

// The battle loads test module's doubles (the sprite drawing's are in
// battle_loads_sprite_doubles.cc, which a module with the real sprite drawing leaves out): every
// step the frame hands to another battle part does nothing, but the frame's own tick logs how the
// frame stood and runs the real tick when the host asks for it (the tick's adapter, whose file
// needs the whole program, converting as it does); the battle objects' and HUD's routines that
// the loads call log themselves; the sprite calls the frame makes and the sprite routines the
// real resource and sheet code reach but these tests never do, and one task double that stays
// active for some frames (behind the menu update's dispatch row).
#include "battle/battle.h"
#include "battle/mode/event_script.h"
#include "battle/results/results.h"
#include "battle_loads_ids.h"
#include "dialogue/dialogue.h"
#include "dispatch/routines.h"
#include "runtime/adapters.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/pad.h"
#include "system/task.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_loads_test;

namespace {

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d, e});
}

u32& cell(u32 address) { return at<u32>(address); }

[[noreturn]] void not_here(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

FrameEntry* log_frame() {
  const u32 n = cell(kFramesRun);
  cell(kFramesRun) = n + 1;
  if (n >= kFrameLogCapacity) return nullptr;
  FrameEntry& entry = at<FrameEntry>(kFrameLog + sizeof(FrameEntry) * n);
  entry = {
      static_cast<u32>(battle::frame_nesting()),
      static_cast<u32>(cd_get_pending_read_count()),
      at<u8>(sprite::kBattleModuleLoaded),
      at<u8>(battle::kGearObjectsLoaded),
      static_cast<u32>(at<s32>(battle::kGearObjectLoadCount)),
      static_cast<u32>(at<s32>(task::kActiveMainCount)),
      at<u32>(pad::kVblankCount),
      at<u32>(pad::kVblankCount),
  };
  return &entry;
}

}  // namespace

extern "C" {

__attribute__((weak)) void boot_check_soft_reset() {}
void mode_dispatch(s32 code) { qel_restart(1, static_cast<u32>(code)); }

// The sprite calls of the frame (weak: the battle sprites run links the real packet queue).
__attribute__((weak)) void sprite_queue_start_fill(s32) {}
__attribute__((weak)) void sprite_build_pending_frames() {}
__attribute__((weak)) void sprite_queue_run_uploads() {}

// The frame's steps of the other battle parts; the objects' weak, so that a module with the real
// objects keeps those.
void battle_camera_step() {}
void battle_camera_look_at(u32, u32, u32) {}
__attribute__((weak)) void battle_step_image_anim(u32, s32) {}
void battle_apply_stage_lights() {}
void battle_draw_stage_scenery() {}
void battle_draw_stage_sky() {}
void battle_keep_selected_object_clear() {}
__attribute__((weak)) void battle_update_objects(s32) {}
void battle_step_camera_channels(s32) {}
void battle_update_attached_objects() {}
void battle_update_light_trackers() {}
void battle_draw_objects(u32) {}
__attribute__((weak)) void battle_draw_sprite_pool(u32, u32, s32, u32, u32) {}
// Weak, so that a module with the real results HUD keeps that.
__attribute__((weak)) void battle_draw_results_hud() {}
__attribute__((weak)) void battle_update_party_panel() {}
void battle_draw_hud_prims() {}
void battle_draw_late_hud() {}
void qel_adapt_battle_tick_frame_void_i32(u32 catch_up) {
  FrameEntry* entry = catch_up == 0 ? log_frame() : nullptr;
  if (cell(kTickRuns) == 0) return;
  battle_tick_frame(static_cast<u8>(catch_up));
  if (entry != nullptr) entry->play_time_after = at<u32>(pad::kVblankCount);
}
// Weak, so that a module with the battle menu can put its own single actions in place.
__attribute__((weak)) void battle_single_action_load(u32) { not_here(0xB100); }
__attribute__((weak)) u32 battle_single_action_start() { not_here(0xB101); }

// The battle objects' and HUD's routines the loads call (the objects' weak, as above).
__attribute__((weak)) void battle_wait_objects_idle() { log(kTagObjectsIdle); }
u32 battle_is_total_popup_shown() { return cell(kPopupShown); }
__attribute__((weak)) void battle_create_object_from_files(s32 slot, s32 x, s32 y,
                                                           s32 palette_row) {
  log(kTagCreateObject, static_cast<u32>(slot), static_cast<u32>(x), static_cast<u32>(y),
      static_cast<u32>(palette_row), at<u32>(battle::kObjectFileList));
}
void battle_object_follower_create(s32 slot) { log(kTagFollower, static_cast<u32>(slot)); }

// Reached by the real sprite code only on paths these tests never take; weak, so that a module
// with the real sprite record and facing code keeps those.
__attribute__((weak)) void sprite_clear_group_entries(u32) { not_here(0xB110); }
__attribute__((weak)) void sprite_rebuild_orientation(u32) { not_here(0xB111); }
__attribute__((weak)) void sprite_set_facing(u32, s16) { not_here(0xB112); }
__attribute__((weak)) void sprite_set_scale(u32, s16) { not_here(0xB113); }

// The task double, at the menu update's dispatch row: active until the frames in its data are
// up (0: for good). Weak, so that a module with the real battle menu keeps that.
__attribute__((weak)) void battle_menu_update(u32 task) {
  u32& left = folded<u32>(task + sizeof(Task));
  if (left == 0) return;
  left -= 1;
  if (left == 0) task_destroy_main_task(task);
}

}  // extern "C"

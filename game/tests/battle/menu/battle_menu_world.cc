// The battle menu and action list test module's doubles: a battle frame that runs the open
// menu's update at its outermost level, counts every started animation and walk leg down and
// fires the sprite's completion callback when one ends; the walking routines that set the menu's
// states as the battle sprites' own would; a resolution that adds the host's use-count gains and
// can change the targets; and the loads, camera, HUD and sounds logging themselves.
#include "battle/actions/actions.h"
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/mode/event_script.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "battle_menu_ids.h"
#include "battle_menu_sprite_doubles.h"
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "runtime/adapters.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/console.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_menu_test;

namespace {

constexpr u32 kMissingFrames = 0xB184;
constexpr u32 kBlockBytes = 256;
s32 nesting = 0;

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d, e});
}
u32& cell(u32 address) { return at<u32>(address); }
Sprite& sprite_of(u32 sprite) { return folded<Sprite>(sprite); }
BattleMenu* menu() {
  const u32 m = at<u32>(battle::kCurrentMenu);
  return m == 0 ? nullptr : &folded<BattleMenu>(m);
}
void set_state(s32 state) { battle_menu_set_state(state); }

// The sprites' scripts.
void step_sprites() {
  for (u32 s = 0; s < battle::kSlotCount; ++s) {
    if (const u32 sprite = battle::area().sprites[s])
      battle_menu_doubles::step_sprite(sprite_of(sprite));
  }
}

}  // namespace

extern "C" {

void battle_run_frame() {
  cell(kFramesRun) += 1;
  if (cell(kFramesRun) > cell(kFrameLimit)) {
    qel_missing(kMissingFrames);
    __builtin_trap();
  }
  nesting += 1;
  step_sprites();
  if (nesting == 1) {
    if (const u32 m = at<u32>(battle::kCurrentMenu)) battle_menu_update(m);
  }
  nesting -= 1;
  const BattleMenu* m = menu();
  log(kTagRunFrame, m == nullptr ? 0xFFFFFFFF : static_cast<u32>(m->state));
}
void battle_wait_frame() { battle_run_frame(); }
void battle_wait_for_disc() {}
u8 battle_find_next_turn_slot(u8 skip) { return static_cast<u8>((skip + 1) % battle::kSlotCount); }

// The resolution: the host's gains on the party's use counts, its targets if it set them, and a
// hit of 10 on every target.
void qel_original_battle_resolve_action() {
  BattleWork& w = battle::area().work;
  log(kTagResolve, w.attackerIndex, w.targetMask, w.shownCommand, w.commandIndex);
  cell(kResolutions) += 1;
  if (w.commandIndex < 7) {
    for (u32 s = 0; s < 3; ++s)
      w.records[s].pilot.useCounts[w.commandIndex] += at<u16>(kUseGains + 2 * s);
  }
  battle::area().knockedOut |= static_cast<u16>(cell(kResolveKnocksOut));
  if (cell(kResolvedTargets) != 0) w.targetMask = static_cast<u16>(cell(kResolvedTargets));
  for (u32 s = 0; s < battle::kSlotCount; ++s) {
    if ((w.targetMask >> s & 1) == 0) continue;
    w.damage[s] = 10;
    w.resultCode[s] = 0;
  }
}

u32 text_get_resource_entry(u32 table, u32 n) { return table + 16 * n; }
s32 window_render_text_line(u32 text, u32 pixels, s16 columns, u32 plane) {
  log(kTagRender, text, pixels, static_cast<u32>(columns), plane);
  return 40 + plane;
}
void battle_upload_image_and_wait(u32 rect, u32 image) { log(kTagUpload, rect, image); }
u32 battle_plan_approach_route(u8 slot, u8 target) {
  log(kTagPlan, slot, target);
  return 0;
}
void battle_join_target_group(u8 mover, u8 target) { log(kTagJoin, mover, target, 0); }
void battle_join_empty_target_group(u8 mover, u8 target) { log(kTagJoin, mover, target, 1); }
void battle_leave_formation_group(u8) {}
void battle_camera_start_move(s32 mask) { log(kTagCameraMove, static_cast<u32>(mask)); }
s32 console_printf(u32 format, u32 arguments) {
  if (arguments == 0) {
    log(kTagPrint, format);
  } else {
    log(kTagPrint, format, at<u32>(arguments), at<u32>(arguments + 4));
  }
  return 0;
}

// The battle sprites' walks and facings, as they set the menu's states.
void battle_walk_next_path_point(u32 sprite) {
  log(kTagWalkNext, sprite);
  battle_menu_doubles::start_walk(sprite, battle::kMenuWalking, 2, cell(kWalkFrames));
}
void battle_walk_beside_target(u32 sprite, u32 target) {
  log(kTagWalkBeside, sprite, target);
  battle_menu_doubles::start_walk(sprite, battle::kMenuBesideTarget, 3, cell(kWalkFrames));
}
void battle_sprite_arrive_at_target(u32 sprite, u32 target) {
  log(kTagArrive, sprite, target);
  set_state(battle::kMenuEvents);
  sprite_start_animation(sprite, 1);
}
// The first target of the current event: listed, linked as partners, the menu's target.
void battle_face_first_target(u32 sprite) {
  log(kTagFaceFirst, sprite);
  battle_menu_doubles::face_first_target(sprite);
}
void battle_sprites_face_each_other(u32, u32) {}
void battle_slot_sprite_face_side(u8 slot) { log(kTagFaceSide, slot); }
void battle_camera_frame_slots(s32 mask) { log(kTagFrameSlots, static_cast<u32>(mask)); }
void battle_camera_set_framing_pitch() {}
void battle_camera_set_resume_mode(s32) {}
void battle_wait_sprites_settled() { log(kTagSettled); }
s32 battle_get_ground_distance(s32 a, s32 b) { return battle_menu_doubles::ground_distance(a, b); }
void battle_sprite_update_ground(u32 sprite) { sprite_of(sprite).ground = 7; }

// The HUD's acting slot and windows.
u32 qel_adapt_battle_menu_set_acting_slot(u32 slot) {
  log(kTagActingSlot, slot);
  const u32 sprite = battle::area().sprites[slot % battle::kSlotCount];
  if (BattleMenu* m = menu()) {
    m->slot = static_cast<s32>(slot);
    m->sprite = sprite;
  }
  return sprite;
}
void battle_total_popup_hide() { log(kTagPopupHide); }
void battle_ammo_window_release(u8) {}
void battle_upload_requested_images() {}

// The battle mode's area events and single actions.
void battle_area_event_run_control(u32 sprite, u32 type) { log(kTagControl, sprite, type); }
void battle_area_event_step_gear() { log(kTagStepGear); }
void battle_request_single_action_start(u32) {
  log(kTagSingleRequest);
  at<s32>(battle::kSingleActionStartRequest) = 1;
}
void battle_single_action_set_actor(u32 sprite) {
  log(kTagSingleActor, sprite);
  cell(kSingleActor) = sprite;
}
void battle_single_action_load_during_motion(u32 action, u32 sprite) {
  log(kTagSingleLoad, action, sprite);
}
// Started on the acting sprite itself: its command file's first animation.
u32 battle_single_action_start() {
  log(kTagSingleStart);
  if (cell(kSingleActor) != 0) sprite_start_animation(cell(kSingleActor), -1);
  return 1;
}
u32 battle_start_command_file_once() { return 0x1234; }
s32 battle_knock_down_slots() {
  log(kTagKnockDown);
  return static_cast<s32>(cell(kKnockDown));
}
void battle_start_object_script_on_own_stack(u32 object, u32 mask, u32 script) {
  log(kTagObjectScript, object, mask, script);
}
void battle_restart_party_gears() { log(kTagRestartGears); }

// The sprites.
u32 sprite_is_cell_directory(u32) { return cell(kCellDirectory); }
u32 sprite_start_animation(u32 sprite, s32 animation) {
  log(kTagStartAnimation, sprite, static_cast<u32>(animation));
  Sprite& p = sprite_of(sprite);
  p.motion = (p.motion & 0x00FFFFFF) | static_cast<u32>(animation) << 24;
  p.countdown = static_cast<u16>(cell(kAnimationFrames));
  return 0;
}
void sprite_set_completion_callback(u32 sprite, u32 callback) {
  log(kTagCallback, sprite, callback);
  sprite_of(sprite).callback = callback;
}
void sprite_set_alternate_resource(u32 sprite, u32 resource) {
  log(kTagAlternate, sprite, resource);
}

// The loads, the wave banks and the sounds.
void battle_release_wave_bank() {}
void battle_load_wave_bank_5() {}
void battle_finish_loads() { log(kTagFinishLoads); }
void battle_stop_reads_finish_loads() {}
void battle_load_slot_command_file(u32 sprite) { log(kTagLoadCommandFile, sprite); }
void battle_end_turn_and_preload_slot(s32 slot) { log(kTagPreload, static_cast<u32>(slot)); }
void battle_command_menu_release_module_block() {}
void battle_command_menu_release_file3_block() {}
void cd_select_directory(u32, u32) {}
s32 cd_get_aligned_file_size(s32) { return 64; }
void cd_read_file(s32 file, u32 block, s32, s32) {
  log(kTagReadFile, static_cast<u32>(file), block);
}
u32 sound_load_wave_bank(u32 block) {
  log(kTagWaveBank, block);
  return 99;
}
u32 sound_sync_transfer(u32) { return 0; }
void sound_set_seq_fade(u32 seq, s32 level, s32 ticks) {
  log(kTagFade, seq, static_cast<u32>(level), static_cast<u32>(ticks));
}
s32 _sync() { return 0; }

// The heap: blocks handed out upward.
u32 heap_alloc(u32, s32) {
  u32& next = cell(kNextBlock);
  if (next == 0) next = kHeap;
  const u32 block = next;
  next += kBlockBytes;
  return block;
}
void heap_free(u32 block) { log(kTagFree, block); }
s32 heap_get_block_size(u32) { return kBlockBytes; }

}  // extern "C"

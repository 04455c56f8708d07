// The battle frame test module's doubles: every step the frame hands to another battle part,
// the sprite and task calls (the sprites' scripts counting each battle sprite's countdown down
// a frame) and the kernel's pad, disc and heap calls log themselves and their
// arguments; the camera builds the view the host asks for, the late HUD links one quad, the
// frame's tick (its adapter) takes a pending read and can burn vertical blanks, or is the
// battle's own tick when the host asks. For the real tick and input reader: a pad queue of
// scripted states, a controller that can be missing for some calls, and the sounds, the pause
// picture, the results cards and the debug console logging themselves.
#include "battle/battle.h"
#include "battle/mode/event_script.h"
#include "battle/results/results.h"
#include "battle_frame_ids.h"
#include "dispatch/routines.h"
#include "runtime/adapters.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"
#include "system/task.h"
#include "tests/battle/shared/module/battle_sprite_doubles.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_frame_test;

// The debug console's two calls of the input reader, declared here: its header's widths differ
// from the dispatch map's declarations of its other routines.
extern "C" {
void console_set_external_block(u32 block);
void console_open(s32 x, s32 y, s32 w, s32 h, s32 capacity, u32 flags, s32 tex_x, s32 tex_y,
                  s32 clut_x, s32 clut_y);
}

namespace {

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d, e});
}

u32& cell(u32 address) { return at<u32>(address); }

void link_quad(const BattleArea& a) {
  const u32 quad = kQuads + kQuadBytes * static_cast<u32>(a.buffer);
  SetPolyF4(quad);
  POLY_F4& p = at<POLY_F4>(quad);
  p.r0 = kQuadColour & 0xFF;
  p.g0 = (kQuadColour >> 8) & 0xFF;
  p.b0 = (kQuadColour >> 16) & 0xFF;
  const s16 l = kQuadLeft, t = kQuadTop, r = kQuadLeft + kQuadSize, b = kQuadTop + kQuadSize;
  p.x0 = l, p.y0 = t, p.x1 = r, p.y1 = t, p.x2 = l, p.y2 = b, p.x3 = r, p.y3 = b;
  AddPrim(a.ot + 4 * battle::kHudEntry, quad);
}

// The frame's own tick: a pending read completes, and in every n-th frame the blanks asked for
// pass before the frame goes on.
void own_tick() {
  const u32 frame = cell(kFramesTicked);
  cell(kFramesTicked) = frame + 1;
  if (frame < kCatchUpSeenCapacity) {
    at<s32>(kCatchUpSeen + 4 * frame) = at<s16>(task::kCatchUpFrameCount);
  }
  if (at<s32>(kPendingReads) > 0) at<s32>(kPendingReads) -= 1;
  const u32 every = cell(kBurnEvery);
  if (every != 0 && (frame + 1) % every == 0) {
    for (u32 k = 0; k < cell(kBurnBlanks); ++k) VSync(0);
  }
  vblank_count() += cell(kJumpBlanks);
  cell(kJumpBlanks) = 0;
}

}  // namespace

extern "C" {

// The kernel's calls.
void boot_check_soft_reset() { log(kTagSoftReset); }
u32 pad_read_buttons(u32 port) {
  log(kTagPadRead, port);
  return cell(port == 0 ? kPad0 : kPad1);
}
s32 cd_get_pending_read_count() { return at<s32>(kPendingReads); }
void heap_free(u32 block) {
  cell(kHeapFreed) = block;
  cell(kQueueAtFree) = (at<u32>(gpu::kQueueWrite) + gpu::kQueueLength - at<u32>(gpu::kQueueRead)) %
                       gpu::kQueueLength;
}
void qel_spu_transfer_done() {}
void mode_dispatch(s32 code) { qel_restart(1, static_cast<u32>(code)); }

// The sprites' and the task lists' calls.
void sprite_queue_start_fill(s32 index) { log(kTagQueueFill, static_cast<u32>(index)); }
void sprite_set_view_matrix(u32 matrix) { log(kTagViewMatrix, matrix); }
void sprite_set_ot(u32 ot) { log(kTagSpriteOt, ot); }
void sprite_build_pending_frames() { log(kTagPendingFrames); }
void sprite_queue_run_uploads() { log(kTagUploads); }
void task_run_draw_list() { log(kTagDrawList); }
// The sprites' scripts: each battle sprite's countdown steps down once a frame.
void task_run_main_list() {
  log(kTagMainList);
  step_sprite_countdowns();
}

// The other battle parts' steps.
void battle_camera_step() { log(kTagCameraStep); }
void battle_camera_look_at(u32 matrix, u32 eye, u32 target) {
  log(kTagLookAt, matrix, eye, target);
  for (u32 k = 0; k < 3; ++k) folded<MATRIX>(matrix).t[k] = at<s32>(kLookAtTranslation + 4 * k);
}
void battle_step_image_anim(u32 anim, s32 ticks) {
  log(kTagImageAnim, anim, static_cast<u32>(ticks));
}
void battle_apply_stage_lights() { log(kTagStageLights); }
void battle_draw_stage_scenery() { log(kTagStageScenery); }
void battle_draw_stage_sky() { log(kTagStageSky); }
// Weak: the objects-in-the-frame suite links the real object steps in their place.
__attribute__((weak)) void battle_keep_selected_object_clear() { log(kTagClearance); }
__attribute__((weak)) void battle_update_objects(s32 steps) {
  log(kTagUpdateObjects, static_cast<u32>(steps));
}
__attribute__((weak)) void battle_step_camera_channels(s32 steps) {
  log(kTagCameraChannels, static_cast<u32>(steps));
}
__attribute__((weak)) void battle_update_attached_objects() { log(kTagAttached); }
void battle_update_light_trackers() { log(kTagLightTrackers); }
void battle_draw_objects(u32 ambient) { log(kTagDrawObjects, ambient); }
void battle_draw_sprite_pool(u32 pool, u32 view, s32 ticks, u32 ot, u32 buffer) {
  log(kTagSpritePool, pool, view, static_cast<u32>(ticks), ot, buffer);
}
void battle_draw_results_hud() { log(kTagResultsHud); }
void battle_update_party_panel() { log(kTagPartyPanel); }
void battle_draw_hud_prims() { log(kTagHudPrims); }
void battle_draw_late_hud() {
  log(kTagLateHud);
  if (cell(kLinkQuad) != 0) link_quad(battle::area());
}
void qel_adapt_battle_tick_frame_void_i32(u32 catch_up) {
  log(kTagTick, catch_up, static_cast<u32>(at<s16>(task::kCatchUpFrameCount)));
  if (cell(kRealTick) != 0) {
    battle_tick_frame(static_cast<u8>(catch_up));
  } else if (catch_up == 0) {
    own_tick();
  } else {
    cell(kCatchUpTicks) += 1;
  }
}
void battle_load_module() { log(kTagLoadModule); }

// The pad layer: the scripted states in order, then an empty queue; time passes as it is read.
s32 pad_get_controller_kind(u32) {
  u32& absent = cell(kControllerAbsentCalls);
  if (absent == 0) return 1;
  absent -= 1;
  return 0;
}
u32 pad_dequeue_state() {
  at<u32>(pad::kVblankCount) += cell(kBlanksPerDequeue);
  const u32 taken = cell(kPadStatesTaken);
  const u32 count = cell(kPadStates);
  if (taken >= count || taken >= kPadStateCapacity) return 0;
  const u32 state = kPadStates + 4 + 4 * taken;
  at<u16>(pad::kPort0Pressed) = at<u16>(state);
  at<u16>(pad::kPort0Repeated) = at<u16>(state + 2);
  cell(kPadStatesTaken) = taken + 1;
  return count - taken;
}
void pad_clear_queue() {
  log(kTagClearQueue);
  cell(kPadStatesTaken) = cell(kPadStates);
  at<s32>(pad::kQueueOverflowed) = 0;
}

// The sound, the pause picture, the menu sounds, the results cards and the debug console.
void sound_silence_voices() { log(kTagSilence); }
void sound_restore_voices() { log(kTagRestore); }
void sprite_upload_pause_image(s32 y) {
  log(kTagPauseImage, static_cast<u32>(y), at<u32>(pad::kVblankCount));
}
void battle_play_menu_sound(u32 sound) { log(kTagMenuSound, sound); }
void battle_results_build_card_exp_totals() { log(kTagCardTotals); }
void battle_results_build_card_exp_to_count() { log(kTagCardToCount); }
void console_set_external_block(u32 block) { log(kTagConsoleBlock, block); }
void console_open(s32 x, s32 y, s32 w, s32 h, s32 capacity, u32 flags, s32 tex_x, s32 tex_y,
                  s32 clut_x, s32 clut_y) {
  const auto u = [](s32 v) { return static_cast<u32>(v); };
  log(kTagConsoleOpen, u(x), u(y), u(w), u(h), u(capacity));
  log(kTagConsoleOpenRest, flags, u(tex_x), u(tex_y), u(clut_x), u(clut_y));
}
void battle_single_action_load(u32 request) { log(kTagSingleLoad, request); }
u32 battle_single_action_start() {
  log(kTagSingleStart);
  return 0;
}
void battle_wait_objects_idle() { log(kTagObjectsIdle); }
u32 battle_is_total_popup_shown() { return cell(kPopupShown); }
void battle_total_popup_hide() {}

}  // extern "C"

// The battle frame: one call moves, draws, ticks and presents the battle, catching up the task
// updates and ticks of the vertical blanks the last frame overran; and the waits every battle
// loop runs frames through.
#include "battle/battle.h"
#include "battle/draw/draw.h"
#include "battle/hud/hud.h"
#include "battle/mode/event_script.h"
#include "battle/objects/objects.h"
#include "battle/results/results.h"
#include "battle/scene/scene.h"
#include "battle/stage/stage.h"
#include "battle/stage_marks.h"
#include "dispatch/dispatchers.h"
#include "mode/mode.h"
#include "runtime/adapters.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"
#include "system/task.h"

namespace {

using namespace battle;

constexpr s32 kFromDisc = -1;  // the disc-mode word in normal play
constexpr u16 kSelect = 0x0100;
constexpr s32 kSelectWait = 8;
constexpr s16 kMostCatchUp = 4;
constexpr u32 kDebugStop = 1;
constexpr u32 kMissingWaitFrame = 0;
constexpr u32 kMissingFrame = 1;

s16& catch_up_count() { return at<s16>(task::kCatchUpFrameCount); }
// The count VSync(-1) gives, read without its poll: that poll lets time pass for loops that
// wait on the count, and in the frame, which is no such loop, it would pass a blank that the
// frame then counts as overrun whenever no wait came between its two readings.
s32 vertical_blanks() { return static_cast<s32>(vblank_count()); }
s32 frame_skip() { return at<s32>(sprite::kFrameSkip); }
bool from_disc_word() { return at<s32>(mode::kExecutableFirstWord) == kFromDisc; }

// Only a benchmark build marks the stages.
void mark([[maybe_unused]] battle_stage_marks::Mark m) {
#ifdef QEL_BATTLE_STAGE_MARKS
  qel_debug_break(battle_stage_marks::kBase + m);
#endif
}

// The pad fields follow pad 0 and pad 1, and each change of pad 0 goes to the front of the
// history; the frame then stops the game.
[[noreturn]] void run_development_path(BattleArea& a) {
  const u16 pad0 = static_cast<u16>(pad_read_buttons(0));
  a.pressed = pad0 & ~a.held;
  a.released = a.held & ~pad0;
  a.held = pad0;
  const u16 pad1 = static_cast<u16>(pad_read_buttons(1));
  a.pressed2 = pad1 & ~a.held2;
  a.held2 = pad1;
  a.heldOnly = a.held & ~a.held2;
  if (a.held != a.history[0].held) {
    for (u32 k = 3; k > 0; --k) a.history[k] = a.history[k - 1];
    a.history[0] = {a.held, a.pressed, a.released, static_cast<u16>(camera().start)};
  }
  if (a.held & kSelect) {
    VSync(kSelectWait);
    catch_up_count() = 0;
  }
  qel_debug_break(kDebugStop);
  qel_missing(kMissingFrame);
  __builtin_trap();
}

void swap_frame_buffers(BattleArea& a) {
  swap_buffers();
  a.buffer = 1 - a.buffer;
}

// The view matrix from the camera's points, moved by the screen quake.
void place_camera() {
  BattleCamera& c = camera();
  battle_camera_step();
  battle_camera_look_at(kCameraMatrix, kCameraViewEye, kCameraViewTarget);
  const SVECTOR& quake = at<SVECTOR>(kQuakeViewOffset);
  c.matrix.t[0] += quake.vx;
  c.matrix.t[1] += quake.vy;
  c.matrix.t[2] += quake.vz;
}

// The stage object's image animations (none while the object is not there), then the stage's
// lights, scenery and sky.
void draw_stage(const BattleArea& a) {
  if (at<u8>(kStageDrawingOff) != 0) return;
  if (const u32 object = at<u32>(kObjects + 4 * kStageObject)) {
    const u32 count = folded<u8>(object + kObjectImageAnimCount);
    const u32 anims = folded<u32>(object + kObjectImageAnims);
    for (u32 k = 0; k < count; ++k) {
      battle_step_image_anim(anims + kImageAnimBytes * k, a.frameTicks);
      qel_loop_poll();
    }
  }
  battle_apply_stage_lights();
  battle_draw_stage_scenery();
  battle_draw_stage_sky();
}

void update_objects(s32 stage_steps) {
  battle_keep_selected_object_clear();
  battle_update_objects(stage_steps);
  if (at<u8>(kCameraChannelsActive) != 0) battle_step_camera_channels(stage_steps);
  battle_update_attached_objects();
}

void draw_objects(u32 pulsed_ambient) {
  battle_update_light_trackers();
  if (at<u8>(kObjectDrawingOn) != 0) battle_draw_objects(pulsed_ambient);
}

// The task lists, once for the frame and once more for every blank the last frame overran.
void run_tasks(const BattleArea& a) {
  battle_draw_sprite_pool(kEffectSpritePool, kCameraMatrix, a.frameTicks, a.ot,
                          static_cast<u32>(a.buffer));
  sprite_build_pending_frames();
  mark(battle_stage_marks::kEffectSprites);
  task_run_draw_list();
  mark(battle_stage_marks::kDrawList);
  task_run_main_list();
  const s32 overran = catch_up_count();
  for (s32 k = 0; k < overran; ++k) {
    battle_camera_step();
    task_run_main_list();
    qel_loop_poll();
  }
}

// Every HUD links its primitives to entry 1, drawn after the whole scene.
void draw_hud() {
  switch (at<u8>(kFrameMode)) {
    case 0:
      at<u8>(kDebugPage) = 0;
      battle_draw_results_hud();
      return;
    case 1:
      if (at<u8>(kTurnHudHidden) != 0) return;
      battle_update_party_panel();
      battle_draw_hud_prims();
      return;
    case 2:
      battle_draw_late_hud();
      return;
  }
}

// The frame's own tick, then one per blank the last frame overran; the count ends at -1.
void tick() {
  qel_adapt_battle_tick_frame_void_i32(0);
  for (;;) {
    const s16 left = catch_up_count();
    catch_up_count() = static_cast<s16>(left - 1);
    if (left == 0) return;
    qel_adapt_battle_tick_frame_void_i32(1);
    qel_loop_poll();
  }
}

// The blanks this frame overran, as the next frame's catch-up count. Work that ends before the
// blanks the frame steps by have passed (the pacing wait then waits them out) overran nothing;
// any other difference below 0 as 16 bits (a long pause inside the tick) counts as the most.
void measure_frame(BattleArea& a) {
  const s32 now = vertical_blanks();
  const s16 d = static_cast<s16>(now - (camera().start + frame_skip()));
  const bool within_step = d < 0 && d >= -frame_skip();
  catch_up_count() = within_step ? 0 : d >= 0 && d <= kMostCatchUp ? d : kMostCatchUp;
  a.frameTicks = frame_skip() + catch_up_count();
}

// The table is drawn from its last entry down to entry 0.
void present(const BattleArea& a) {
  PutDispEnv(a.current + __builtin_offsetof(FrameBuffer, dispEnv));
  PutDrawEnv(a.current + __builtin_offsetof(FrameBuffer, drawEnv));
  sprite_queue_run_uploads();
  DrawOTag(a.current + kOtOffset + 4 * (kOtEntries - 1));
}

// Only the outermost frame: the open menu, a requested single action, finished gear loads.
void run_tail() {
  if (const u32 menu = at<u32>(kCurrentMenu)) {
    qel_icall_void_i32_6a4c9609(folded<u32>(menu + kMenuUpdate), menu);
  }
  if (const u16 request = at<u16>(sprite::kSingleActionRequest)) {
    at<u16>(sprite::kSingleActionRequest) = 0;
    battle_single_action_load(request);
    battle_single_action_start();
    at<u8>(sprite::kSingleActionDone) = 1;
  }
  if (at<u8>(kGearObjectsLoaded) != 0 && cd_get_pending_read_count() == 0) {
    at<u8>(kGearObjectsLoaded) = 0;
    battle_wait_objects_idle();
  }
}

}  // namespace

extern "C" {

void battle_wait_frame() {
  if (folded<s32>(at<u32>(mode::kDiscModePointer)) != kFromDisc) {
    qel_missing(kMissingWaitFrame);
    __builtin_trap();
  }
  battle_run_frame();
}

void battle_run_frame() {
  namespace m = battle_stage_marks;
  mark(m::kFrameStart);
  BattleArea& a = area();
  frame_nesting() += 1;
  boot_check_soft_reset();
  camera().start = vertical_blanks();
  swap_frame_buffers(a);
  if (!from_disc_word()) run_development_path(a);
  sprite_queue_start_fill(a.buffer);
  place_camera();
  mark(m::kCamera);
  draw_stage(a);
  sprite_set_view_matrix(kCameraMatrix);
  sprite_set_ot(a.ot);
  const s32 stage_steps = battle_count_stage_steps();
  const u32 pulsed_ambient = battle_update_stage_pulses(stage_steps);
  mark(m::kStage);
  update_objects(stage_steps);
  mark(m::kObjects);
  draw_objects(pulsed_ambient);
  mark(m::kObjectDraw);
  run_tasks(a);
  mark(m::kMainList);
  draw_hud();
  mark(m::kHud);
  tick();
  mark(m::kTick);
  camera().cpu = VSync(1);
  _sync();
  camera().gpu = VSync(1);
  mark(m::kDrawSync);
  measure_frame(a);
  VSync(frame_skip() == 0 ? 0 : frame_skip() + 1);
  mark(m::kVerticalBlank);
  present(a);
  mark(m::kPresent);
  battle_load_module();
  mark(m::kModule);
  if (frame_nesting() == 1) run_tail();
  mark(m::kTail);
  frame_nesting() -= 1;
  mark(m::kFrameEnd);
}

void battle_wait_for_disc() {
  while (cd_get_pending_read_count() != 0) {
    battle_run_frame();
    qel_loop_poll();
  }
}

void battle_cd_wait_for_reads() {
  while (cd_get_pending_read_count() != 0) {
    battle_wait_frame();
    qel_loop_poll();
  }
}

s32 battle_count_active_tasks() {
  const s32 active = at<s32>(task::kActiveMainCount);
  return battle_is_total_popup_shown() != 0 ? active - 1 : active;
}

void battle_free_after_drawsync(u32 block) {
  _sync();
  heap_free(block);
}

}  // extern "C"

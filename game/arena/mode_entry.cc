// The arena mode's entry on the main line, which drives the frames around the task's resume,
// and the routines reached through dispatch: the vertical-blank hook, the draw-sync callback
// and the exit, which runs the mode switch from the task's fiber.
#include "arena/arena.h"
#include "dispatch/routines.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sound/sound.h"
#include "system/gpu.h"
#include "system/pad.h"

using namespace arena;

extern "C" {

void arena_mode_main() {
  DISPENV shown{};  // the draw buffer's display environment, put when its frame is drawn
  u32 last_vblanks = 0;
  arena_mode_set_up();
  const u32 record = arena_mode_create_task();
  arena_task_resume(record);
  for (;;) {
    arena_mode_frame_start(address_of(&shown));
    arena_task_resume(record);
    arena_mode_frame_finish(address_of(&shown), address_of(&last_vblanks));
  }
}

void arena_mode_vblank_hook() {
  if (at<s32>(kGlowInVblank) != 0 && (at<u32>(pad::kVblankCount) & 1) != 0) arena_glow_step();
}

void arena_debug_draw_sync_callback() { at<s32>(kDebugGpuTime) = VSync(1); }

void arena_mode_exit() {
  sound_remove_effect_bank(at<u32>(kSoundBank));
  if (at<s32>(kOwnSeq) != 0) {
    sound_stop_seq(static_cast<u32>(at<s32>(kMusicSeq)));
    sound_release_seq(static_cast<u32>(at<s32>(kMusicSeq)));
  }
  arena_settings_save_to_game_data();
  mode_select_next_mode(1);
  _sync();
  VSync(2);
  at<u8>(kStartByte) = 1;
  // The game goes on in the fiber that called the exit: the task's.
  mode_dispatch(0);
}

}  // extern "C"

// The battle's pause as the tick and the input reader share it. While the game waits, paused or
// for a controller, the sound stands still and the pad's play time is put back afterwards, so the
// wait does not count as play.
#include "battle/battle.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/pad.h"

namespace {

// The same place in the upper and the lower display area.
constexpr s32 kPictureRows[] = {100, 324};

s32& play_time() { return at<s32>(pad::kVblankCount); }

}  // namespace

namespace battle {

void show_pause_picture() {
  for (const s32 y : kPictureRows) sprite_upload_pause_image(y);
}

// Only the host changes what the wait reads, so each pass may hand the host its frame at once.
void wait_for_controller() {
  if (pad_get_controller_kind(0) != 0) return;
  show_pause_picture();
  sound_silence_voices();
  const s32 kept = play_time();
  while (pad_get_controller_kind(0) == 0) qel_loop_spin_settled();
  sound_restore_voices();
  play_time() = kept;
}

void hold_pause() {
  at<s32>(kPauseVblankCount) = play_time();
  paused() = 1;
}

void end_pause() {
  sound_restore_voices();
  play_time() = at<s32>(kPauseVblankCount);
  paused() = 0;
}

}  // namespace battle

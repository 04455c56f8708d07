// The arena's pause screen: the frame on screen frozen in video memory beside the second display
// buffer and copied into a heap block, softened there by a 2 x 2 box blur and uploaded again,
// moved under the menu panel every frame while paused; the two pause handlers (resume, give up)
// and the reset of the display buffers' background tiles. Without memory for the copy the pause
// still opens, unblurred.
#include "arena/actor.h"
#include "arena/effects.h"
#include "arena/menus.h"
#include "arena/task.h"
#include "dispatch/routines.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/poll_point.h"
#include "sound/sound.h"
#include "system/system.h"

using namespace arena;

namespace {

constexpr u32 kRedBlue = 0x7C1F, kGreen = 0x03E0;

const RECT& drawing_area(u32 b) { return at<ArenaDisplayBuffer>(display_buffer(b)).draw.clip; }

void show_pause_page(s32 kind) {
  at<u32>(kCurrentMenu) = 0;
  if (kind == 1) {
    arena_menu_show_page(0);
    folded<Menu>(menu_page(0)).cursor = 0;
    folded<Menu>(menu_page(2)).cursor = 1;
  } else {
    arena_menu_show_page(kPracticePausePage);
    folded<Menu>(menu_page(kPracticePausePage)).cursor = 1;
  }
}

void freeze_shown_frame() {
  u32& copy = at<u32>(kScreenCopy);
  if (copy == 0) {
    heap_set_quiet_failures(1);
    copy = heap_alloc(kScreenCopyBytes, 0);
    heap_set_quiet_failures(0);
  }
  _sync();
  const u32 area = address_of(&drawing_area(1 - (at<u8>(kBufferIndex) & 1)));
  MoveImage(area, kFrozenX, kFrozenY);
  if (copy != 0) StoreImage(area, copy);
  _sync();
}

}  // namespace

extern "C" {

void arena_menu_open_pause(s32 kind) {
  const bool opening = kind == 1 || kind == 2;
  if (opening) qel_pause_reached();
  sound_stop_all_effects();
  arena_sound_play_effect(kSoundPause);
  if (!opening) {
    arena_mode_set_state(kStateRunning);
    at<u32>(kCurrentMenu) = 0;
    arena_menu_hide_captions();
    return;
  }
  show_pause_page(kind);
  arena_mode_set_state(kStatePaused);
  at<u8>(kMenuPaused) = 1;
  at<u8>(kBlurCount) = 0;
  at<u8>(kBlurPending) = 1;
  freeze_shown_frame();
}

void arena_menu_blur_screen_copy() {
  const u32 copy = at<u32>(kScreenCopy);
  if (copy == 0) return;
  _sync();
  // In place in increasing order: pixel i is written after its three later neighbours were
  // read, so every average takes the values from before the pass.
  u16* p = &folded<u16>(copy);
  constexpr s32 kLast = kFrozenW * (kFrozenH - 1) - 1;
  for (s32 row = 0; row * kFrozenW < kLast; row++) {
    const s32 end = (row + 1) * kFrozenW < kLast ? (row + 1) * kFrozenW : kLast;
    for (s32 i = row * kFrozenW; i < end; i++) {
      const u32 a = p[i], b = p[i + 1], c = p[i + kFrozenW], d = p[i + kFrozenW + 1];
      const u32 rb = (a & kRedBlue) + (b & kRedBlue) + (c & kRedBlue) + (d & kRedBlue);
      const u32 g = (a & kGreen) + (b & kGreen) + (c & kGreen) + (d & kGreen);
      p[i] = static_cast<u16>(((rb >> 2) & kRedBlue) | ((g >> 2) & kGreen));
    }
    loop_poll_point();
  }
  const RECT area = {kFrozenX, kFrozenY, kFrozenW, kFrozenH};
  LoadImage(address_of(&area), copy);
}

void arena_menu_free_screen_copy(s32 keep) {
  u32& copy = at<u32>(kScreenCopy);
  if (keep == 0 && copy != 0) heap_free(copy);
  copy = 0;
}

void arena_menu_reset_background() {
  for (u32 b = 0; b < 2; b++) {
    TILE& t = at<TILE>(address_of(at<ArenaDisplayBuffer>(display_buffer(b)).screen_tile));
    t.r0 = t.g0 = t.b0 = 0;
    t.y0 = 0;
    t.h = at<s16>(kDisplayHeight);
  }
}

void arena_menu_draw_screen_copy(u32 ot, u32 b) {
  const u32 move = kScreenCopyMoves + (b & 1) * sizeof(DrMove);
  const RECT frozen = {kFrozenX, kFrozenY, kFrozenW, kFrozenH};
  const RECT& area = drawing_area(b & 1);
  SetDrawMove(move, address_of(&frozen), area.x, area.y);
  AddPrim(ot, move);
}

void arena_menu_resume_bout() {
  at<s32>(kCopyOneMoreFrame) = 1;
  arena_mode_set_state(kStateRunning);
  at<u32>(kCurrentMenu) = 0;
  arena_menu_hide_captions();
  at<Actor>(kFirstActor).unkD4 |= 0xC;
  at<Actor>(kSecondActor).unkD4 |= 0xC;
}

void arena_menu_give_up() {
  arena_menu_open_pause(0);
  s32& match = at<s32>(kMatchNumber);
  if (at<ArenaSettings>(kSettings).rounds_to_win == 0 && match != 1) {
    match -= 1;
    arena_mode_set_state(kStateWinner);
    return;
  }
  arena_mode_set_state(kStateLeave);
}

}  // extern "C"

// The world map's frame loop: pad states ORed since the last frame, the stream held while it
// recovers, the buffer swap, the actors, a picture every second vertical blank, then the map's
// events in a fixed order (the riding toggle, the Start and controller pauses, an encounter,
// Select, a menu request), the texture animations and the start of drawing. The loop ends by
// abandoning the frame just started and showing the last finished picture at y 0.
#include "field/frame.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "worldmap/party.h"

namespace {

using namespace worldmap;
using namespace worldmap::party;

constexpr u16 kSelect = 0x0100;
constexpr u16 kStart = 0x0800;
constexpr u32 kFixedExit = 2;
constexpr u16 kLeftByFixedExit = 0x2000;
constexpr s32 kPauseImageY = 100;
constexpr s32 kGeomOffsetX = 160;

// The world map's six pad words and the pad handler's words each gathers.
struct PadWord {
  u32 mine;
  u32 source;
};
constexpr PadWord kPadWords[] = {
    {worldmap_pad_port0_held, pad::kPort0Held},
    {worldmap_pad_unread_port1_held, pad::kPort0Held + pad::kPortStride},
    {worldmap_pad_port0_pressed, pad::kPort0Pressed},
    {worldmap_pad_unread_port1_pressed, pad::kPort0Pressed + pad::kPortStride},
    {worldmap_pad_unread_port0_repeated, pad::kPort0Repeated},
    {worldmap_pad_unread_port1_repeated, pad::kPort0Repeated + pad::kPortStride},
};

u16 pressed() { return at<u16>(worldmap_pad_port0_pressed); }
bool running() { return word(worldmap_loop_running) != 0; }
bool fading() { return word(worldmap_screen_fade_active) != 0; }
bool menu_requested() { return word(worldmap_menu_requested) != 0; }

void show(const DisplayBuffer& b) {
  PutDispEnv(address_of(&b.disp));
  PutDrawEnv(address_of(&b.draw));
}
// The last finished picture lies at y 216 while buffer 0 is being filled.
void bring_last_picture_to_top() {
  if (display_buffer_index() == 0) move_image(0, kScreenHeight, kScreenWidth, kScreenHeight, 0, 0);
}

// Every state queued since the last frame, so a press is seen however many blanks went by.
void gather_pads() {
  for (const PadWord& w : kPadWords) at<u16>(w.mine) = 0;
  while (pad_dequeue_state() != 0) {
    for (const PadWord& w : kPadWords) at<u16>(w.mine) |= at<u16>(w.source);
  }
}

enum class PauseEnd { kStartPressed, kControllerAnswers };

bool pause_ended(PauseEnd end) {
  if (end == PauseEnd::kStartPressed) return (pressed() & kStart) != 0;
  return pad_get_controller_kind(0) != 0;
}

// The pause shows the last picture at y 0 with its label; the blanks it lasts are not counted.
void pause(PauseEnd end) {
  const s32 vblanks = at<s32>(pad::kVblankCount);
  _sync();
  VSync(0);
  bring_last_picture_to_top();
  show(display_buffer(1));
  sound_silence_voices();
  do {
    _sync();
    VSync(0);
    sprite_upload_pause_image(kPauseImageY);
    gather_pads();
    qel_loop_poll();
  } while (!pause_ended(end));
  sound_restore_voices();
  _sync();
  VSync(0);
  move_image(0, 0, kScreenWidth, kScreenHeight, 0, kScreenHeight);
  show(current_display_buffer());
  at<s32>(pad::kVblankCount) = vblanks;
}

bool pause_allowed() { return running() && word(worldmap_encounter_expired_count) == 0; }

void swap_buffers() {
  const bool was_first = cell(worldmap_current_display_buffer) == address_of(&display_buffer(0));
  cell(worldmap_current_display_buffer) = address_of(&display_buffer(was_first ? 1 : 0));
  word(worldmap_display_buffer_index) = 1 - word(worldmap_display_buffer_index);
  ClearOTagR(current_display_buffer().ot, kOtEntries);
}

// A request on foot or in gears opens the menu; in a special vehicle it leaves by the fixed
// exit, the request left standing; in any other mode it waits.
void take_menu_request() {
  if (fading() || !menu_requested() || !running()) {
    word(worldmap_menu_requested) = 0;
    return;
  }
  const s32 m = movement_mode();
  if (m >= 1 && m <= 3) {
    worldmap_menu_visit();
  } else if (m >= 4 && m <= kInFlight) {
    word(worldmap_loop_running) = 0;
    word(worldmap_loop_result) = 0;
    cell(worldmap_current_path) = worldmap_fixed_path_regions + sizeof(PathRegion) * kFixedExit;
    saved_return().flags |= kLeftByFixedExit;
  }
}

// Each animation counts its frame down and, at 0, shows its next image (the list starts over
// at a negative duration); the first set's images are 16 bytes apart, the second's a whole
// rectangle.
void step_texture_anims(u32 count_word, u32 records, bool whole_rectangles) {
  const s32 n = word(count_word);
  for (s32 i = 0; i < n; i++) {
    TexAnim& a = folded<TexAnim>(cell(records) + sizeof(TexAnim) * static_cast<u32>(i));
    a.countdown = static_cast<s16>(a.countdown - 1);
    if (a.countdown == 0) {
      const TexAnimSlot& slot = folded<TexAnimSlot>(a.slot);
      const auto frame = [&](s32 k) -> const TexAnimFrame& {
        return folded<TexAnimFrame>(slot.frames + sizeof(TexAnimFrame) * static_cast<u32>(k));
      };
      a.frame = static_cast<s16>(a.frame + 1);
      a.countdown = frame(a.frame).duration;
      if (a.countdown < 0) {
        a.frame = 0;
        a.countdown = frame(0).duration;
      }
      const s32 image = frame(a.frame).image;
      const s32 stride = whole_rectangles ? slot.rect.w * slot.rect.h * 2 : 16;
      LoadImage(address_of(&slot.rect), a.pixels + static_cast<u32>(image * stride));
    }
    qel_loop_poll();
  }
}

void run_frame() {
  gather_pads();
  while (worldmap_stream_step() == kStepRecovering) {
    VSync(0);
    qel_loop_poll();
  }
  CD_sync(1, worldmap_cd_sync_result);
  swap_buffers();
  sprite_queue_start_fill(display_buffer_index());
  sprite_build_pending_frames();
  worldmap_actor_run_all();
  _sync();
  VSync(2);
  boot_check_soft_reset();
  show(current_display_buffer());
  worldmap_riding_toggle();
  if (!fading() && !menu_requested()) {
    if (pause_allowed() && qel_pause_start(pressed()) != 0) pause(PauseEnd::kStartPressed);
    if (pause_allowed() && pad_get_controller_kind(0) == 0) pause(PauseEnd::kControllerAnswers);
    worldmap_encounter_check();
  }
  word(worldmap_encounter_expired_count) = 0;
  if ((pressed() & kSelect) != 0)
    saved_return().map_hidden = saved_return().map_hidden == 0 ? 1 : 0;
  take_menu_request();
  sprite_queue_run_uploads();
  step_texture_anims(worldmap_texture_anim_count, worldmap_texture_anims, false);
  step_texture_anims(worldmap_texture_anim2_count, worldmap_texture_anims2, true);
  SetGeomOffset(kGeomOffsetX, word(worldmap_view_center_y));
  DrawOTag(ot_entry(kOtEntries - 1));
}

}  // namespace

extern "C" void worldmap_run_frame_loop() {
  worldmap_actor_run_all();
  _sync();
  VSync(0);
  pad_clear_queue();
  word(worldmap_resuming) = word(worldmap_loop_result);
  cell(worldmap_current_display_buffer) = address_of(&display_buffer(1));
  word(worldmap_display_buffer_index) = 1;
  word(worldmap_loop_running) = 1;
  do {
    run_frame();
    qel_loop_poll();
  } while (running());
  // The drawing just started is abandoned; the last finished picture is shown from y 0.
  ResetGraph(1);
  bring_last_picture_to_top();
  worldmap_stream_drain();
  _sync();
  VSync(0);
  PutDispEnv(address_of(&display_buffer(1).disp));
}

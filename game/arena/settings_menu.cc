// The arena's settings as the menus change and show them: one step of a value by Left and
// Right, the ten item handlers built on it, the tutorial's handler, and the value columns the
// bonus battling, practice and settings pages draw beside their items. The tables are disc
// data: a level past the three names shows the last name, and the indexed values are kept in
// their ranges by the handlers' steps.
#include "arena/actor.h"
#include "arena/effects.h"
#include "arena/menus.h"
#include "arena/motion.h"
#include "arena/pose.h"
#include "arena/scene_script.h"
#include "dispatch/routines.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/clib.h"

using namespace arena;

namespace {

ArenaSettings& settings() { return at<ArenaSettings>(kSettings); }

void step(u8& value, u8 top, u32 flags) {
  value = static_cast<u8>(arena_menu_step_setting(value, top, flags));
}

// The value column: right-aligned at 10 pixels inside the panel's right edge, a row per item.
void start_column(u32 page) {
  const Menu& m = folded<Menu>(page);
  arena_text_set_highlight(0);
  arena_text_move_cursor(m.panel[0].x0 + m.panel[0].w - 10, m.y);
}
void row(u32 page, s32 k, u32 text) {
  arena_menu_highlight_entry(page, k);
  arena_text_draw_line_right_aligned(text);
}

// A number formatted into the caller's buffer (16 bytes hold any s32).
u32 number(char (&out)[16], u32 format, s32 value) {
  libc_sprintf(address_of(out), format, address_of(&value));
  return address_of(out);
}

u32 frame_rate_text(char (&out)[16]) {
  return number(out, address_of("%dFPS"), at<u8>(kFrameRates + settings().frame_rate));
}

}  // namespace

extern "C" {

s32 arena_menu_step_setting(s32 value, s32 max, u32 flags) {
  const u32 word = at<u32>((flags & kStepRepeated) ? kButtonsRepeated : kButtonsPressed);
  const s32 right = (word & kButtonRight) ? 1 : 0, left = (word & kButtonLeft) ? 1 : 0;
  const bool sideways = (word & (kButtonLeft | kButtonRight)) != 0;
  const s32 next = (flags & kStepReversed) ? value + left - right : value + right - left;
  if (flags & kStepWraps) {
    const s32 wrapped = next == -1 ? max : (next > max ? 0 : next);
    if (sideways) arena_sound_play_effect(kSoundStep);
    return wrapped;
  }
  if (next == -1) return 0;
  if (next > max) return max;
  if (sideways) arena_sound_play_effect(kSoundStep);
  return next;
}

void arena_menu_step_level() { step(settings().level, kTopLevel, 0); }
void arena_menu_step_frame_rate() { step(settings().frame_rate, kTopFrameRate, kStepRepeated); }
void arena_menu_step_match_count() {
  step(settings().rounds_to_win, kTopMatchCount, kStepRepeated);
}
void arena_menu_step_motion_speed() {
  step(settings().motion_speed, kTopMotionSpeed, kStepRepeated);
}
void arena_menu_step_ai_command() {
  step(settings().command, kTopCommand, kStepRepeated | kStepWraps);
}
void arena_menu_toggle_first_actor_com() { step(settings().computer_first, 1, kStepWraps); }
void arena_menu_toggle_second_actor_com() { step(settings().computer_second, 1, kStepWraps); }
void arena_menu_toggle_port1_vibration() { step(settings().vibration_port1, 1, kStepWraps); }
void arena_menu_toggle_port2_vibration() { step(settings().vibration_port2, 1, kStepWraps); }
void arena_menu_toggle_rubber_band() { step(at<u8>(kBoutRubberBand), 1, kStepWraps); }

void arena_menu_choose_tutorial() {
  at<s32>(kStartRequested) = 1;
  arena_scene_start_tutorial();
  arena_actor_load_model(0, 0);
  arena_actor_load_model(1, 1);
}

void arena_menu_draw_bonus_battling_values(u32 page) {
  char text[16];
  start_column(page);
  for (s32 k = 0; k < 4; k++) row(page, k, address_of(""));
  const u8 matches = settings().rounds_to_win;
  row(page, 4, matches == 0 ? address_of("#") : number(text, address_of("%d"), matches));
  row(page, 5, arena_menu_get_level_name());
  row(page, 6, address_of(at<u8>(kBoutRubberBand) != 0 ? "ON" : "OFF"));
  arena_text_set_highlight(0);
}

void arena_menu_draw_practice_values(u32 page) {
  char text[16];
  start_column(page);
  row(page, 0, address_of(""));
  const u8 command = settings().command <= kTopCommand ? settings().command : kTopCommand;
  row(page, 1, at<u32>(kAiCommandNames + 4u * command));
  arena_menu_show_caption(kCommandCaptionBase + command, 1);
  row(page, 2, frame_rate_text(text));
  arena_text_set_highlight(0);
}

void arena_menu_draw_settings_values(u32 page) {
  char text[16];
  ArenaSettings& s = settings();
  start_column(page);
  row(page, 0, arena_menu_get_level_name());
  const u8 speed = s.motion_speed <= kTopMotionSpeed ? s.motion_speed : kTopMotionSpeed;
  row(page, 1, number(text, address_of("%d"), speed + 1));
  const s32 factor = at<s32>(kMotionSpeeds + 4u * speed);
  at<s32>(kModeAnimSpeed) = factor;
  s.motion_speed_factor = static_cast<s16>(factor);
  row(page, 2, frame_rate_text(text));
  row(page, 3, address_of(s.computer_first != 0 ? "COM" : "USER1"));
  row(page, 4, address_of(s.computer_second != 0 ? "COM" : "USER2"));
  arena_text_set_highlight(0);
}

u32 arena_menu_get_level_name() {
  const u8 level = settings().level <= kTopLevel ? settings().level : kTopLevel;
  return at<u32>(kLevelNames + 4u * level);
}

}  // extern "C"

// The battle sprite commands' interpreter: the public entry, which names the sprite to the host
// as the source of the sounds its sound commands start, and the body's dispatch on the command
// number.
#include "battle/sprites/commands.h"

#include "battle/effects/effects.h"
#include "battle/effects/screen_effects.h"
#include "battle/sprites/sprites.h"
#include "runtime/imports.h"
#include "runtime/not_yet_built.h"

namespace {

using namespace battle_sprite_commands;

constexpr u32 kCommandCount = 107;
constexpr u32 kPlayOwnSound = 79, kPlayOwnSoundOnChannel = 82, kGearSound = 86;

bool names_sound_source(u32 command) {
  return command == kPlayOwnSound || command == kPlayOwnSoundOnChannel || command == kGearSound;
}

// The effect commands other parts of the battle build.
bool run_effect_command(u32 sprite, u32 command, u32 argument) {
  switch (command) {
    case 1:
      battle_sprite_command_start_trail(sprite, argument);
      return true;
    case 2:
      battle_sprite_command_stop_trail(sprite, argument);
      return true;
    case 3:
      battle_sprite_command_start_link(sprite, argument);
      return true;
    case 4:
      battle_sprite_command_clear_links(sprite, argument);
      return true;
    case 5:
      battle_sprite_command_draw_as_streak(sprite, argument);
      return true;
    case 6:
      battle_sprite_command_frame_acting_slot(sprite, argument);
      return true;
    case 7:
      battle_sprite_command_frame_partner_slot(sprite, argument);
      return true;
    case 24:
      battle_sprite_command_screen_shatter(sprite, argument);
      return true;
    case 25:
      battle_sprite_command_start_waving_strips(sprite, argument);
      return true;
    case 26:
      battle_sprite_command_destroy_owned_tasks(sprite, argument);
      return true;
    case 29:
      battle_sprite_command_break_model_into_debris(sprite, argument);
      return true;
    case 30:
      battle_sprite_command_draw_line_to_parent(sprite, argument);
      return true;
    case 32:
      battle_sprite_command_orbit(sprite, argument);
      return true;
    case 36:
      battle_sprite_command_start_hold_module(sprite, argument);
      return true;
    case 37:
      battle_sprite_command_start_scroll_module(sprite, argument);
      return true;
    case 44:
      battle_sprite_command_draw_as_unlit_model(sprite, argument);
      return true;
    case 58:
      battle_sprite_command_light_fade(sprite, argument);
      return true;
    case 84:
      battle_sprite_command_screen_burst(sprite, argument);
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" {

void battle_sprite_command_run(u32 sprite, u32 command, u32 argument) {
  const bool sound = names_sound_source(command);
  if (sound) qel_spu_sound_source(sprite);
  qel_original_battle_sprite_command_run(sprite, command, argument);
  if (sound) qel_spu_sound_source(0);
}

// Command 0, numbers past the last command and command 57 do nothing.
void qel_original_battle_sprite_command_run(u32 sprite, u32 command, u32 argument) {
  if (command - 1 >= kCommandCount) return;
  if (run_motion_command(sprite, command, argument)) return;
  if (run_display_command(sprite, command, argument)) return;
  if (run_state_command(sprite, command, argument)) return;
  if (run_waiting_command(sprite, command, argument)) return;
  if (run_camera_sound_command(sprite, command, argument)) return;
  if (run_video_object_command(sprite, command, argument)) return;
  run_effect_command(sprite, command, argument);
}

}  // extern "C"

// For test modules that link the battle sprite commands without the whole-screen effects
// (game/battle/effects/screen_effects.h): their four commands as weak stand-ins that stop the
// test with a routine code, so any call shows. The codes are the ones these commands stopped the
// game with before they were built.
#include "battle/effects/screen_effects.h"
#include "runtime/imports.h"

namespace {
constexpr u32 kFirstStandIn = 0xF000;

[[noreturn]] void absent(u32 index) {
  qel_missing(kFirstStandIn + index);
  __builtin_trap();
}
}  // namespace

#pragma clang attribute push(__attribute__((weak)), apply_to = function)
extern "C" {
void battle_sprite_command_screen_shatter(u32, u32) { absent(2957); }
void battle_sprite_command_break_model_into_debris(u32, u32) { absent(2960); }
void battle_sprite_command_light_fade(u32, u32) { absent(2966); }
void battle_sprite_command_screen_burst(u32, u32) { absent(2967); }
}
#pragma clang attribute pop

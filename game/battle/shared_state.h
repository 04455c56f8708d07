// The battle's globals the layers below it read by address (the kernel's pause, the sprite
// routines), named once here for them and for the battle alike.
#pragma once

#include "battle/global_addresses.h"
#include "mode/global_addresses.h"
#include "runtime/types.h"

namespace battle {
constexpr u32 kTurnsActive = game_globals::battle_turns_active;   // u8
constexpr u32 kSceneData = game_globals::mode_battle_scene_data;  // u8*
constexpr u32 kCameraViewTarget = game_globals::battle_camera_view_target;
}  // namespace battle

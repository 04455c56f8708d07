// The whole-screen effects and the model debris: the screen shatter (the picture cut into 560
// flying shards), the screen burst (the picture rippled as a sheet inside its command's own
// drawing loop), the light fade that relights the stage, and the debris a model breaks into.
// Globals lie at their console addresses, written in battle/globals.table; records keep their
// console layout.
#pragma once

#include "battle/global_addresses.h"
#include "runtime/types.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/task.h"

namespace screen_effects {

constexpr u32 kShatterUpperLeft = game_globals::battle_shatter_upper_left_triangle;    // SVECTOR[3]
constexpr u32 kShatterLowerRight = game_globals::battle_shatter_lower_right_triangle;  // SVECTOR[3]
constexpr u32 kShatterLaunch = game_globals::battle_shatter_launch_velocity;           // VECTOR
constexpr u32 kShatterOt = game_globals::battle_shatter_ot;                            // u32*
constexpr u32 kCurrentLightFade = game_globals::battle_current_light_fade;             // LightFade*
constexpr u32 kStageImageX = game_globals::battle_stage_image_x;                       // s16
constexpr u32 kStageImageY = game_globals::battle_stage_image_y;                       // s16
// The burst module's data, while it is resident.
constexpr u32 kBurstVariant = game_globals::battle_module_burst_variant;  // u8
constexpr u32 kBurstUpperLeft =
    game_globals::battle_module_burst_upper_left_triangle;  // SVECTOR[3]
constexpr u32 kBurstLowerRight =
    game_globals::battle_module_burst_lower_right_triangle;                    // SVECTOR[3]
constexpr u32 kBurstCurrentOt = game_globals::battle_module_burst_current_ot;  // u32*
// The debris module's data, while it is resident.
constexpr u32 kDebrisOrigin = game_globals::battle_module_debris_origin;  // SVECTOR

// The task routines' console addresses.
constexpr u32 kShatterUpdate = 0x800B6F0C, kShatterDraw = 0x800B7134, kShatterDestroy = 0x800B7364;
constexpr u32 kLightFadeUpdate = 0x800B3B94, kLightFadeApply = 0x800B3C74;
constexpr u32 kLightFadeDestroy = 0x800B3C2C;

constexpr u32 kRows = 14, kColumns = 20;

}  // namespace screen_effects

// One shard of the shatter: a triangle of half a 16-pixel cell, one packet per drawing buffer.
struct ScreenShard {
  SVECTOR rotation;
  SVECTOR spin;     // added to `rotation` at every update
  VECTOR position;  // camera space, 32 units a pixel at the starting depth
  u32 unused_20;
  POLY_FT3 prims[2];
  s32 delay;        // updates to wait before moving
  VECTOR velocity;  // 16.16
  s32 gravity;      // 16.16, added to velocity.vy
};
static_assert(sizeof(ScreenShard) == 124);
static_assert(__builtin_offsetof(ScreenShard, prims) == 36);
static_assert(__builtin_offsetof(ScreenShard, delay) == 100);
static_assert(__builtin_offsetof(ScreenShard, gravity) == 120);

// Set 0 the upper-left halves, set 1 the lower-right ones, rows top to bottom.
struct ScreenShatter {
  Task task;
  Task draw_task;
  s32 frame_count;
  ScreenShard shards[2][screen_effects::kRows][screen_effects::kColumns];
};
static_assert(sizeof(ScreenShatter) == 69500);

struct BurstShard {
  u32 unused_00;
  POLY_GT3 prims[2];
  SVECTOR vertices[3];
  s32 radii[3];  // each vertex's wave argument
  u32 unused_78;
};
static_assert(sizeof(BurstShard) == 124);
static_assert(__builtin_offsetof(BurstShard, vertices) == 84);
static_assert(__builtin_offsetof(BurstShard, radii) == 108);

// The burst's record: never linked; both `data` words hold the record.
struct BurstState {
  Task task;
  Task draw_task;
  s32 shade;   // base brightness of every vertex
  s32 phase;   // wave phase of the variant motion
  s32 radius;  // wave amplitude
  s32 frame;
  s32 speed;
  VECTOR position;
  s16 rotation[3];
  u16 pad_62;
  BurstShard shards[2][screen_effects::kRows][screen_effects::kColumns];
};
static_assert(sizeof(BurstState) == 69540);
static_assert(__builtin_offsetof(BurstState, position) == 76);
static_assert(__builtin_offsetof(BurstState, rotation) == 92);
static_assert(__builtin_offsetof(BurstState, shards) == 100);

// The light fade's record: a level from 0 (the stage's own colours) to 32 (the tint alone).
struct LightFade {
  Task task;
  Task draw;
  s32 total;
  s32 left;
  s16 from;
  s16 to;
  s16 applied;  // the level last handed to light slot 0
  s16 level;
  s16 red;      // the slot's mixing mode; negative switches the slot off
  s16 blue;     // tint of colour byte 0
  s16 field4C;  // tint of colour byte 1
  s16 field4E;  // tint of colour byte 2
};
static_assert(sizeof(LightFade) == 80);
static_assert(__builtin_offsetof(LightFade, from) == 64);
static_assert(__builtin_offsetof(LightFade, field4E) == 78);

extern "C" {
// The shatter: the cut of a block whose task headers are set (answers the block), its task
// routines, and the drawing of the shards of the block in the node's `data` into the table at
// `battle_shatter_ot`. The battle entry runs a block it never links: it cuts it, and every frame
// sets the table and calls the update and the shard drawing itself.
u32 battle_shatter_cut_shards(u32 block);
void battle_shatter_update(u32 node);
void battle_shatter_draw(u32 node);
void battle_shatter_draw_shards(u32 node);
void battle_shatter_destroy(u32 node);

// One step of the burst module's motion on the burst record.
void battle_module_burst_update(u32 state);
// Command 84's pieces: the cut of the record's 560 triangles from the module's templates, and
// one frame's drawing of the sheet into the module's current table on the current buffer.
void battle_screen_burst_cut_shards(u32 state);
void battle_screen_burst_draw_sheet(u32 state);

// The light fade's task routines.
void battle_light_fade_update(u32 fade);
void battle_light_fade_apply(u32 node);
void battle_light_fade_destroy(u32 fade);

// The sprite commands: the sprite and the address of the command's operand bytes.
void battle_sprite_command_screen_shatter(u32 sprite, u32 argument);
void battle_sprite_command_break_model_into_debris(u32 sprite, u32 argument);
void battle_sprite_command_light_fade(u32 sprite, u32 argument);
void battle_sprite_command_screen_burst(u32 sprite, u32 argument);
}

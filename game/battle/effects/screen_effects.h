// The whole-screen effects and the model debris: the screen shatter (the picture cut into 560
// flying shards), the screen burst (the picture rippled as a sheet inside its command's own
// drawing loop), the light fade that relights the stage, and the debris a model breaks into.
// Globals lie at their console addresses, written in battle/globals.table; records keep their
// console layout.
//
// The files:
// - The whole-screen effects and the model debris (`effects/screen_effects.h`): the screen shatter
//   with command 24 and the battle entry's unlinked block (`shatter.cc`), the screen burst, whose
//   command 84 runs its own 164-frame drawing loop with the burst module's step (`burst.cc`), the
//   light fade with command 58 and its snapshot of the stage colours (`light_fade.cc`), and command
//   29, which breaks a sprite's TMD model into the debris module's pieces (`debris_command.cc`).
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

// The burst's sheet: 560 triangles, two per 16-pixel cell of the grabbed picture, that ripple,
// brighten and rush toward the viewer. The screen burst and the burst transition into battle
// both cut it and draw it with draw_burst_sheet; it is never linked, both tasks' `data` hold it.
struct BurstPiece {
  u32 unused0;
  POLY_GT3 prims[2];    // one per frame buffer
  SVECTOR vertices[3];  // the corners in sheet space
  s32 phases[3];        // each corner's wave phase
  u32 unused78;
};
static_assert(sizeof(BurstPiece) == 124);
static_assert(__builtin_offsetof(BurstPiece, vertices) == 84);
static_assert(__builtin_offsetof(BurstPiece, phases) == 108);

struct BurstSheet {
  Task main;
  Task draw;
  s32 brightness;  // of every corner before its wave
  s32 phase;       // the rolling variant's wave phase, 4096 a turn
  s32 amplitude;   // of the wave
  s32 frame;
  s32 speed;  // the plain variant's distance step
  VECTOR position;
  SVECTOR rotation;
  // Half (upper-left, lower-right), row, column.
  BurstPiece pieces[2][screen_effects::kRows][screen_effects::kColumns];
};
static_assert(sizeof(BurstSheet) == 69540);
static_assert(__builtin_offsetof(BurstSheet, position) == 76);
static_assert(__builtin_offsetof(BurstSheet, rotation) == 92);
static_assert(__builtin_offsetof(BurstSheet, pieces) == 100);

namespace screen_effects {
// One frame of the sheet into `ot` with the current buffer's primitives, at the sheet's place
// built in the matrix at `matrix`: each corner's wave, the sine of its phase plus the sheet's
// when `rolling`, else the cosine of its own, times the amplitude, lifts it toward the viewer
// and sets its brightness. `polling` polls the loop at every piece and corner, as the
// transition's drawing does between its set-up steps.
void draw_burst_sheet(BurstSheet& sheet, bool rolling, u32 ot, u32 matrix, bool polling);
}  // namespace screen_effects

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

// The effect modules: small images resident one at a time at 0x801FC000, each answering its
// console addresses through the dispatch. Their task blocks and the pieces they share: a module
// task ends itself through its destroy word, and the band and strip copies are POLY_FT4 packets
// from the sprite packet queue linked into the sprite ordering table.
//
// The files:
// - The effect modules resident one at a time at 0x801FC000 (`effects/modules.h`): their task
//   blocks, the self-ending task, the depth and matrices of a band or strip column and the copies'
//   packets (`modules.cc`); the held band with the frame bounds and copy queue (`hold.cc`), the
//   scrolling band (`scroll.cc`), the waving strips (`spin.cc`), the screen tiles (`tiles.cc`) and
//   the debris (`debris.cc`). A frame without parts or of no width is not swept by the held band:
//   it draws nothing.
#pragma once

#include "battle/global_addresses.h"
#include "runtime/types.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/task.h"

namespace battle_modules {

constexpr u32 kSpinUpdate = 0x801FC000, kSpinDraw = 0x801FC020;
constexpr u32 kBandUpdate = 0x801FC0EC, kHoldDraw = 0x801FC508, kScrollDraw = 0x801FC5C4;
constexpr u32 kTilesUpdate = 0x801FC000, kTilesDraw = 0x801FC064, kTilesDestroy = 0x801FC278;
constexpr u32 kDebrisUpdate = 0x801FC0CC, kDebrisDraw = 0x801FC1A8, kDebrisDestroy = 0x801FC074;
constexpr u32 kCellBytes = 40;
constexpr u32 kBehind = 0x8000;  // projection flag: the point lies behind the screen
constexpr u32 kTileCount = 512;

struct DebrisPiece {
  s16 angles[3];
  u16 pad_06;
  s16 spin[3];
  u16 pad_0e;
  s32 position[3];  // 16.16
  u32 pad_1c;
  s32 velocity[3];  // 16.16
  u32 unused_2c;
  s32 gravity;
  SVECTOR vertices[4];
};
static_assert(sizeof(DebrisPiece) == 84);
static_assert(__builtin_offsetof(DebrisPiece, velocity) == 32);
static_assert(__builtin_offsetof(DebrisPiece, vertices) == 52);

struct DebrisTask {
  Task task;
  Task draw_task;
  MATRIX matrix;
  s32 piece_count;
  s32 countdown;
  u32 unused_60;
  u32 packets[2];
  u32 object;  // TMD object-table entry
  u32 pieces;  // DebrisPiece[piece_count]
};
static_assert(sizeof(DebrisTask) == 116);
static_assert(__builtin_offsetof(DebrisTask, packets) == 100);

struct HoldTask {
  Task task;
  Task draw_task;
  s32 offset[3];  // the sprite's collected motion, 16.16
  u32 unused_44;
  u32 sprite;
};
static_assert(sizeof(HoldTask) == 76);

struct ScrollTask {
  Task task;
  Task draw_task;
  s32 scroll;  // 16.16, part units
  s32 unused_3c[2];
  u32 unused_44;
  s32 anchor[3];
  u32 unused_54;
  u32 sprite;
};
static_assert(sizeof(ScrollTask) == 92);
static_assert(__builtin_offsetof(ScrollTask, anchor) == 72);

struct SpinTask {
  Task task;
  Task draw_task;
  u32 sprite;
  s32 amplitude;
  s32 amplitude_step;
  s32 phase_step;
  s32 phase_step_growth;
  s32 phase;
  s32 phase_speed;
};
static_assert(sizeof(SpinTask) == 84);

struct ScreenTile {
  u8 unused[8];
  u8 packets[2][32];
  u32 first_corners[6];
  u32 corners[5];  // corner k's x, y (s16) in word 2k, screen less 64; the last ends the tile
};
static_assert(sizeof(ScreenTile) == 116);

struct TilesTask {
  Task task;
  Task draw_task;
  s32 frame;
  ScreenTile tiles[kTileCount];
};
static_assert(__builtin_offsetof(TilesTask, tiles) == 60);

// A module task that ends by itself: its destroy word, through the dispatch.
void end_task(u32 task);

// The sprite's position projected under the view sets its depth; then the depth the band or
// strips draw at, with the matrices loaded for it, or 0 when nothing is drawn this frame.
s32 project_and_load(u32 sprite);

// A copy's packet from the queue: length, colour word, texture page and palette of the part.
u32 take_cell(const SpritePart& part);
// The part's corners in part units moved by (dx, dy), mirrored by the part's flags, then scaled.
void cell_corners(const SpritePart& part, s32 dx, s32 dy, u32 shift, SVECTOR (&c)[4]);
// The texture corners of a whole part; flips do not change them.
void cell_texture(u32 packet, const SpritePart& part);
// Projects the corners in the packet's order (corner 2 to xy3, 3 to xy2); answers the averaged
// depth, with the flags at `flag`.
s32 project_cell(u32 packet, SVECTOR (&c)[4], u32& flag);

inline u32 ot_entry(s32 depth) { return at<u32>(sprite::kSpriteOt) + 4 * static_cast<u32>(depth); }
inline u32 frame_parts(const Sprite& s) { return sprite::renderer_of(s).parts[1]; }

}  // namespace battle_modules

extern "C" {
// The frame bounds of the sprite's current frame: width and height words and the box (top,
// left, bottom, right as s16); answers the part count.
u32 battle_module_hold_get_cell_bounds(u32 sprite, u32 width, u32 height, u32 box);
// One copy of the frame's parts moved by (dx, dy), at one ordering-table depth.
void battle_module_hold_queue_cells(u32 parts, u32 count, s32 dx, s32 dy, s32 depth, u32 sprite);
}

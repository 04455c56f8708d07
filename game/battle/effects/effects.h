// Battle effects drawn from a sprite: the trail ribbon behind a sprite's frame with its curve, the
// streak and parent-line draws, and the orbit and link motions.
// Globals lie at their console addresses, written in battle/globals.table.
//
// The files:
// - The effects drawn from a sprite (`effects/`, its door `effects/effects.h`): the trail with its
//   curve points, anchors, easing and strip of quads (`trail.cc`), the streak and parent-line draws
//   (`lines.cc`), the orbit and the link with their starts (`motion.cc`); the sprite commands that
//   attach effects, redirect the sprite's own nodes, start the resident module's tasks and frame a
//   slot with the camera (`commands.cc`).
#pragma once

#include "battle/global_addresses.h"
#include "runtime/types.h"
#include "system/geometry.h"
#include "system/task.h"

// A ribbon dragged behind five anchor points of its sprite's current frame (184 bytes, two
// nodes).
struct BattleTrail {
  Task task;
  Task draw_task;
  u32 sprite;
  s32 frame;       // the sprite's frame when the anchors were last read
  s32 motion_tag;  // the sprite's animation number at creation
  s32 blend;
  s32 width;   // screen pixels
  u32 params;  // u8*: the depth flags of the two halves, byte 0 also the width
  SVECTOR anchors[5];
  SVECTOR points[5];  // eased toward the anchors
  u8 unused[24];
};
static_assert(sizeof(BattleTrail) == 184);
static_assert(__builtin_offsetof(BattleTrail, params) == 76);
static_assert(__builtin_offsetof(BattleTrail, points) == 120);

// Keeps a sprite's partner pinned by one of its anchor points onto one of the sprite's.
struct BattleLink {
  Task task;
  u32 sprite;
  u32 partner;  // at creation, not read afterwards
  s32 anchor;
  s32 partner_anchor;
  s32 frame;  // at creation, not read afterwards
  s32 motion_tag;
};
static_assert(sizeof(BattleLink) == 52);
static_assert(__builtin_offsetof(BattleLink, motion_tag) == 48);

namespace battle_effects {
constexpr u32 kTrailAnchorIndices = game_globals::battle_trail_anchor_indices;  // u8[5]
constexpr u32 kScreenSpaceMatrix = game_globals::battle_screen_space_matrix;    // MATRIX
constexpr u32 kCurveCellWeights = game_globals::battle_curve_cell_weights;      // s32(*)[4]
constexpr u32 kTrailColors = game_globals::battle_trail_colors;                 // u8*
constexpr u32 kTrailColorCount = game_globals::battle_trail_color_count;        // s16
constexpr u32 kTrailBlend = game_globals::battle_trail_blend;                   // s16
constexpr u32 kTrailDepth = game_globals::battle_trail_depth;                   // s16
constexpr u32 kCurveSegmentsDrawn = game_globals::battle_curve_segments_drawn;  // s32
constexpr u32 kTrailLastCornerX2 = game_globals::battle_trail_last_corner_x2;  // s16 x2, y2, x3, y3
constexpr u32 kTrailSegmentRoutine = 0x800B51B0;
constexpr u32 kTrailUpdate = 0x800B5588, kTrailDraw = 0x800B56E4;
constexpr u32 kLinkUpdate = 0x800B5B3C, kOrbitUpdate = 0x800B5CC0;
constexpr u32 kStreakDraw = 0x800B5DF4, kParentLineDraw = 0x800B6004;
constexpr u32 kTrailBytes = 184, kLinkBytes = 52;
constexpr u32 kScriptRunning = 1u << 29;  // in `frame_bits`
}  // namespace battle_effects

extern "C" {
// The creations commands 1 and 3 make: a trail owned by the sprite's task with its parameter
// bytes, and a link from the operand byte (anchor in the low nibble, the partner's in the high)
// run once at once. Both answer the block, 0 when the heap refused it.
u32 battle_trail_start(u32 sprite, u32 params);
u32 battle_link_start(u32 sprite, u8 anchors);
void battle_curve_eval_point(s32 group, s32 step, u32 points, u32 out);
void battle_trail_get_anchors(u32 sprite, u32 out);
void battle_trail_update(u32 task);
void battle_trail_draw(u32 task);
void battle_trail_draw_segment(u32 from, u32 to);
void battle_streak_draw(u32 node);
void battle_parent_line_draw(u32 node);
void battle_orbit_update(u32 task);
void battle_link_update(u32 task);
// The sprite commands of the effects: the sprite and the address of the command's operand bytes.
void battle_sprite_command_start_trail(u32 sprite, u32 argument);
void battle_sprite_command_stop_trail(u32 sprite, u32 argument);
void battle_sprite_command_start_link(u32 sprite, u32 argument);
void battle_sprite_command_clear_links(u32 sprite, u32 argument);
void battle_sprite_command_draw_as_streak(u32 sprite, u32 argument);
void battle_sprite_command_frame_acting_slot(u32 sprite, u32 argument);
void battle_sprite_command_frame_partner_slot(u32 sprite, u32 argument);
void battle_sprite_command_start_waving_strips(u32 sprite, u32 argument);
void battle_sprite_command_destroy_owned_tasks(u32 sprite, u32 argument);
void battle_sprite_command_draw_line_to_parent(u32 sprite, u32 argument);
void battle_sprite_command_orbit(u32 sprite, u32 argument);
void battle_sprite_command_start_hold_module(u32 sprite, u32 argument);
void battle_sprite_command_start_scroll_module(u32 sprite, u32 argument);
void battle_sprite_command_draw_as_unlit_model(u32 sprite, u32 argument);
}

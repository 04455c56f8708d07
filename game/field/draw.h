// The field's two draw blocks, the routines that switch, clear and present them, the frame's
// fade stage, and the dimmed picture around the menu. Pointers are console addresses.
#pragma once

#include "field/field.h"
#include "field/global_addresses.h"
#include "runtime/memory.h"
#include "system/gpu.h"

// One of the two draw blocks (33,012 bytes): the environments of its buffer and its three
// ordering tables.
struct FieldDrawBlock {
  static constexpr u32 kSceneEntries = 4097;
  static constexpr s32 kClearedEntries = 4096;  // entry 4096 is never cleared
  static constexpr u32 kOverlayEntries = 8;

  DRAWENV draw;
  DRAWENV draw2;  // its clip is the area the frame end clears
  DISPENV disp;
  u32 ot[kSceneEntries];
  u32 ot2[kSceneEntries];  // the backdrop table, in use while the second table is enabled
  u32 overlay_ot[kOverlayEntries];
};
static_assert(sizeof(FieldDrawBlock) == 33012);
static_assert(__builtin_offsetof(FieldDrawBlock, disp) == 184);
static_assert(__builtin_offsetof(FieldDrawBlock, overlay_ot) == 32980);

namespace field {

constexpr u32 kDrawBlocks = game_globals::field_draw_blocks;               // FieldDrawBlock[2]
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;  // FieldDrawBlock*
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;    // s32, 0 or 1
constexpr u32 kDrawSecondOtEnabled = game_globals::field_draw_second_ot_enabled;  // s32
constexpr u32 kDrawBlockSwitchBreak = 1024;  // the debug stop a monitor sees per switch
constexpr s32 kBufferRowStep = 256;          // block 1's picture lies 256 rows below

// The dimmed menu picture (prepared by field_main).
constexpr u32 kMenuFadeTiles = game_globals::field_menu_fade_tiles;             // TILE[2]
constexpr u32 kMenuFadeDrawModes = game_globals::field_menu_fade_draw_modes;    // DR_MODE[2]
constexpr u32 kMenuFadeSourceRect = game_globals::field_menu_fade_source_rect;  // RECT

inline s32& draw_buffer_index() { return at<s32>(kDrawBufferIndex); }
inline u32 current_draw_block_address() { return at<u32>(kCurrentDrawBlock); }
inline FieldDrawBlock& current_draw_block() {
  return folded<FieldDrawBlock>(current_draw_block_address());
}
inline FieldDrawBlock& draw_block(u32 index) {
  return at<FieldDrawBlock>(kDrawBlocks + sizeof(FieldDrawBlock) * index);
}
// The current block's overlay table entry k, as the address primitives are linked at.
inline u32 overlay_entry(u32 k) {
  return current_draw_block_address() + __builtin_offsetof(FieldDrawBlock, overlay_ot) + 4 * k;
}

}  // namespace field

extern "C" {
void field_draw_switch_block();
void field_draw_swap_and_clear_ots();
void field_draw_set_clip_areas(s16 x, s16 y, s16 w, s16 h);
void field_draw_set_display_areas();
void field_draw_present_overlay();
void field_draw_link_ot(u32 entry, u32 table, s32 n);
// Waits until the drawing queue has drained and the GPU is idle, then for the next vertical
// blank.
void field_sync_draw_and_vsync();

// The frame's fade stage: the fade channels step and link into the current overlay table.
void field_run_fade_stage();

// One frame of the saved field picture darkened by `level` x 4 per channel.
void field_menu_present_dimmed(s32 level);
}

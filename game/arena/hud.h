// The arena's heads-up display (`hud.cc`): the name plates and charge bars built from their TIM
// images, the health gauges bent along the layout's points (the right one turned a half turn
// against the left), the charge marks; and a fighter's move information (`move_info.cc`).
// Records keep their console layouts; the images, layout points and palette are disc data.
//
// hud.cc: the plates, gauge mapping and bars, charge marks and draw mode. move_info.cc: a fighter's
// move information in the replay, each line cut to 15 characters.
#pragma once

#include "arena/arena.h"
#include "system/gpu.h"

namespace arena {

struct SpritePair {
  SPRT s[2];
};
static_assert(sizeof(SpritePair) == 40);

struct Hud {
  POLY_FT4 name_l[2];
  POLY_FT4 name_r[2];
  SpritePair icon[4];
  SpritePair gauge[4];
  POLY_FT4 bar_l[2];
  POLY_FT4 bar_r[2];
};
static_assert(sizeof(Hud) == 640);
static_assert(__builtin_offsetof(Hud, bar_l) == 480);

// A four-point polyline with its terminator word.
struct HudLine4 {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 xy[8];
  u32 terminator;
};
static_assert(sizeof(HudLine4) == 28);

// One frame buffer's HUD overlay packets.
struct HudOverlay {
  DR_TPAGE blend2;
  DR_TPAGE overlay_mode;
  HudLine4 frame_l[2];
  HudLine4 frame_r[2];
  POLY_F4 bar_l[3];
  POLY_F4 bar_r[3];
  DR_TPAGE blend1;
  POLY_F4 frames[6];
  POLY_F4 flash[6];
  SPRT marks[6];
  POLY_F4 quads[2];
  POLY_F4 mark_l;
  POLY_F4 mark_r;
};
static_assert(sizeof(HudOverlay) == 784);
static_assert(__builtin_offsetof(HudOverlay, bar_l) == 128);
static_assert(__builtin_offsetof(HudOverlay, flash) == 424);
static_assert(__builtin_offsetof(HudOverlay, marks) == 568);
static_assert(__builtin_offsetof(HudOverlay, mark_l) == 736);

constexpr u32 kHudPackets = game_globals::arena_hud_packets;
constexpr u32 kHudTpages = game_globals::arena_hud_tpages;  // DR_TPAGE[4]
constexpr u32 kHudGaugeFrameLayout = game_globals::arena_hud_gauge_frame_layout;
constexpr u32 kHudGaugePalette = game_globals::arena_hud_gauge_palette;
// The v of the left and right charge bars' images.
constexpr u32 kChargeBarV = game_globals::arena_hud_charge_bar_v;
constexpr u32 kHudOverlayBuffers = game_globals::arena_hud_overlay_buffers;  // HudOverlay[2]

}  // namespace arena

extern "C" {
// arena/hud.cc: TimImage descriptors, quad pairs, Actor*, POLY_F4*, DVECTOR* and s16* arguments.
void arena_hud_build_tim_quad(u32 image, s32 y, u32 pair);
void arena_hud_build_mirrored_tim_quad(u32 image, s32 x, s32 y, u32 pair);
s32 arena_hud_color_charge_mark(u32 actor, u32 mark);
void arena_hud_draw_gauge_bar(u32 ot, u32 bar, u32 length, s32 side);
void arena_hud_link_overlay_tpage();
void arena_hud_place_left_gauge_point(u32 point, u32 vertex);
void arena_hud_place_right_gauge_point(u32 point, u32 vertex);
void arena_hud_set_gauge_x(s32 side, u32 address, s32 value);
void arena_hud_set_gauge_y(s32 side, u32 address, s32 value);
// arena/move_info.cc
void arena_actor_draw_move_info(u32 actor);
}

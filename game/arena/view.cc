// The arena view: one frame of the fight drawn with the arena's light rig. The body draws the
// HUD or the move information, the blinking banner, the menu overlay, both fighters lit, the
// frame's positional sound, the effects, the stage, then links the rig's layer, the HUD's draw
// mode and the sky into the frame's root word. The public routine runs the body and, while the
// host's widened view is on, repeats the frame's full-width fills and the background band in
// the margins beside the 4:3 picture.
#include "arena/actor.h"
#include "arena/camera.h"
#include "arena/effects.h"
#include "arena/hud.h"
#include "arena/menus.h"
#include "arena/pose.h"
#include "arena/scene.h"
#include "arena/stage.h"
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "system/gpu.h"
#include "system/pad.h"

using namespace arena;

namespace {

constexpr u32 kBannerRecordBytes = 28;  // DR_TPAGE, then SPRT
constexpr s32 kPracticePlay = 4;
constexpr s32 kStateNoHud1 = 4, kStateNoHud2 = 8;
constexpr u16 kKeyLight = 2048;
constexpr s32 kFullCharge = 3647;
constexpr u32 kSkyTag = 8u << 24;
constexpr u32 kDeferredLinks = scene::kCaptureFlag;
constexpr u32 kWideMarginCap = 512;
constexpr u32 kEndMarker = 0xFFFFFF;

u8 buffer() { return at<u8>(kBufferIndex) & 1; }
u32 xy_word(s32 x, s32 y) {
  return static_cast<u16>(x) | static_cast<u32>(static_cast<u16>(y)) << 16;
}
u32 root() { return at<u32>(kOrderTable); }
void link(u32 primitive) { AddPrim(root(), primitive); }
Actor& actor(u32 side) { return at<Actor>(side == 0 ? kFirstActor : kSecondActor); }
u32 hud_packet(u32 offset) { return kHudPackets + offset + 40 * buffer(); }

// The fighter's fields the HUD shows, under the record's own names: the round marks, the main
// and flash gauges' fills, and the flash strength the status step lowers each frame.
s16 marks_of(const Actor& a) { return a.unkF2; }
u8 main_fill_of(const Actor& a) { return a.unkC0; }
u8 flash_fill_of(const Actor& a) { return a.unkC1; }
u8 flash_of(const Actor& a) { return a.level; }

void link_marks(u32 ovl, const Actor& a, u32 first) {
  const s16 marks = marks_of(a);
  if (marks <= 0) return;
  link(ovl + first);
  if (marks == 1) return;
  link(ovl + first + 0x14);
  if (marks == 2) return;
  link(ovl + first + 0x28);
}

// The bar grows upward a pixel per 64 charge; past a full special it pulses.
void set_charge_bar(u32 bar, const Actor& a) {
  POLY_FT4& q = folded<POLY_FT4>(bar);
  const s32 c = a.charge;
  q.r0 = c > kFullCharge ? static_cast<u8>(at<s32>(pad::kVblankCount) * 8) : 255;
  q.y0 = q.y1 = static_cast<s16>(96 - (c >> 6));
  q.v0 = q.v1 = static_cast<u8>(at<u8>(kChargeBarV) + 64 - (c >> 6));
}

// Grey-blue turning red as the flash strength grows; none at all without a flash.
void draw_flash_gauge(u32 ovl, const Actor& a, u32 first, s32 side) {
  const s32 f = flash_of(a);
  if (f == 0) return;
  const s32 g = (3 * (256 - f)) >> 3, b = (256 - f) >> 1, r = ((255 * f) >> 8) + g;
  for (u32 k = 0; k < 3; k++) {
    POLY_F4& q = folded<POLY_F4>(ovl + first + 24 * k);
    q.r0 = static_cast<u8>(r);
    q.g0 = static_cast<u8>(g);
    q.b0 = static_cast<u8>(b);
  }
  arena_hud_draw_gauge_bar(root(), ovl + first, flash_fill_of(a), side);
}

void draw_hud() {
  const u32 ovl = kHudOverlayBuffers + sizeof(HudOverlay) * buffer();
  const Actor& first = actor(0);
  const Actor& second = actor(1);
  link_marks(ovl, first, 0x238);
  link_marks(ovl, second, 0x274);
  if (arena_hud_color_charge_mark(kFirstActor, ovl + 0x2E0) != 0) link(ovl + 0x2E0);
  if (arena_hud_color_charge_mark(kSecondActor, ovl + 0x2F8) != 0) link(ovl + 0x2F8);
  constexpr u32 kPlates[4] = {0, 80, 160, 240};
  for (const u32 offset : kPlates) link(hud_packet(offset));
  link(kHudTpages + sizeof(DR_TPAGE) * buffer());
  link(hud_packet(320));
  link(hud_packet(400));
  link(kHudTpages + sizeof(DR_TPAGE) * (2 + buffer()));
  link(hud_packet(560));
  link(hud_packet(480));
  constexpr u32 kFrameLines[4] = {0x2B0, 0x2C8, 0x10, 0x48};
  for (const u32 offset : kFrameLines) link(ovl + offset);
  arena_hud_draw_gauge_bar(root(), ovl + 0x80, main_fill_of(first), 0);
  arena_hud_draw_gauge_bar(root(), ovl + 0xC8, main_fill_of(second), 1);
  set_charge_bar(hud_packet(480), first);
  set_charge_bar(hud_packet(560), second);
  draw_flash_gauge(ovl, first, 0x1A8, 0);
  draw_flash_gauge(ovl, second, 0x1F0, 1);
  constexpr u32 kGaugeFrames[7] = {0x118, 0x130, 0x148, 0x160, 0x178, 0x190, 0};
  for (const u32 offset : kGaugeFrames) link(ovl + offset);
}

void draw_screen_overlay() {
  if (at<s32>(kMatchKind) == kPracticePlay) {
    arena_actor_draw_move_info(kFirstActor);
    if (at<s32>(kDebugEnabled) != 0) arena_actor_draw_move_info(kSecondActor);
    return;
  }
  const s32 state = at<s32>(kModeState);
  if (state != kStateNoHud1 && state != kStateNoHud2) draw_hud();
}

void draw_banner() {
  u8& timer = at<u8>(kBannerTimer);
  if (timer == 0) return;
  if (at<u32>(kFrameCounter) & 2) {
    const u32 record = kBannerSprites + kBannerRecordBytes * buffer();
    link(record + sizeof(DR_TPAGE));
    link(record);
  }
  timer = static_cast<u8>(timer - 1);
}

void load_view(u32 m) {
  qel_gte_SetRotMatrix(m);
  qel_gte_SetTransMatrix(m);
}

// The fighters lit and drawn under the camera's view, which the caller keeps as M.
void draw_fighters(const LightRig& rig, u32 rig_address, MATRIX& m) {
  m = folded<Node>(rig.camera).view;
  folded<Node>(actor(1).object).view = m;
  folded<Node>(actor(0).object).view = m;
  const u32 key = folded<Node>(rig.lights[0]).data;
  ModelLight& light = folded<ModelLight>(key);
  light.color[0] = light.color[1] = light.color[2] = kKeyLight;
  model_set_light(0, key);
  qel_gte_SetBackColor(at<s32>(kViewBackR), at<s32>(kViewBackG), at<s32>(kViewBackB));
  arena_view_light_actor(rig_address, kFirstActor);
  arena_node_draw_tree(actor(0).node);
  arena_view_light_actor(rig_address, kSecondActor);
  arena_node_draw_tree(actor(1).node);
  load_view(address_of(&m));
}

void link_sky() {
  const u32 sky = kSkyGradients + sizeof(POLY_G4) * buffer();
  u32& head = folded<u32>(root());
  at<u32>(sky) = head | kSkyTag;
  head = sky & 0xFFFFFF;
}

// The clear tile as a flat quad across the picture, when the frame clears the whole width.
void reveal_background_band(u32 w, u32 buffer_record, u32 margin) {
  if ((at<u8>(kDriverFlags) & kDriverScreenTile) == 0) return;
  const TILE& tile =
      folded<TILE>(buffer_record + __builtin_offsetof(ArenaDisplayBuffer, screen_tile));
  if (tile.x0 != 0 || tile.w != 320 || tile.h == 0) return;
  const u32 colour = folded<u32>(address_of(&tile) + 4);
  const s32 y = tile.y0, h = tile.h;
  const u32 quad[5] = {(colour & 0x02FFFFFF) | 0x28000000, xy_word(0, y), xy_word(320, y),
                       xy_word(0, y + h), xy_word(320, y + h)};
  const u32 head = folded<u32>(w) & kEndMarker;
  qel_reveal_beside(head == kEndMarker ? w : head, address_of(&quad[0]), 5, margin);
}

}  // namespace

extern "C" {

void qel_original_arena_view_draw_arena(u32 rig_address) {
  const LightRig& rig = folded<LightRig>(rig_address);
  arena_display_start_layer(rig.layer);
  arena_node_aim_rig_camera(rig_address);
  draw_screen_overlay();
  draw_banner();
  arena_menu_draw_overlay(root());
  MATRIX m;
  draw_fighters(rig, rig_address, m);
  arena_view_update_sound_voices(address_of(&m));
  arena_sound_age_voices();
  arena_view_draw_effects(address_of(&m));
  load_view(address_of(&m));
  const u32 layer_ot = folded<OtPair>(rig.layer).ot[buffer()];
  arena_effect_draw_lines(layer_ot);
  arena_effect_emit_hit_sparks(layer_ot, address_of(&m));
  arena_view_draw_stage(address_of(&m));
  arena_display_link_layer(rig.layer);
  arena_hud_link_overlay_tpage();
  link_sky();
}

void arena_view_draw_arena(u32 rig) {
  const u32 w = root();
  const u32 h0 = folded<u32>(w);
  const u32 b = at<u32>(kDrawBuffer);
  const u32 flags = scene::wide_view().reach;
  if (flags == 0 || at<u32>(kDeferredLinks) != 0) {
    qel_original_arena_view_draw_arena(rig);
    return;
  }
  qel_original_arena_view_draw_arena(rig);
  u32 margin = flags & 0xFFFF;
  if (margin == 0) return;
  if (margin & 0xFE00) margin = kWideMarginCap;
  qel_reveal_backdrop_fills(w, h0, margin);
  reveal_background_band(w, b, margin);
}

}  // extern "C"

// The overlay sprite set: 33 screen-space sprites, each with a draw mode and a sprite per draw
// buffer, that a script makes, places and tints frame by frame and frees again. A sprite shows
// only in the frames in which the show form runs for it.
#include "dispatch/routines.h"
#include "field/draw.h"
#include "field/global_addresses.h"
#include "field/script/script.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

using field_script::advance;
using field_script::operand_byte;

namespace {

constexpr u32 kOverlaySprites =
    game_globals::field_overlay_sprites;  // FieldSprites*, 0 while no set was made
constexpr u32 kSpriteCount = 33;
constexpr u32 kBuffers = 2;
constexpr u32 kSpritesOffset = sizeof(DR_MODE) * kSpriteCount * kBuffers;
constexpr u32 kSetBytes = kSpritesOffset + sizeof(SPRT) * kSpriteCount * kBuffers;
static_assert(kSetBytes == 2112);

enum SubCode : u8 { kCreate = 0, kShow = 1, kFree = 2, kColor = 3 };

u32 set_address() { return at<u32>(kOverlaySprites); }
u32 draw_mode_address(u32 i, u32 b) { return set_address() + sizeof(DR_MODE) * (kBuffers * i + b); }
u32 sprite_address(u32 i, u32 b) {
  return set_address() + kSpritesOffset + sizeof(SPRT) * (kBuffers * i + b);
}
SPRT& sprite(u32 i, u32 b) { return folded<SPRT>(sprite_address(i, b)); }

s32 value(u32 offset) { return field_event_read_imm_or_var(offset); }

void create_set() {
  at<u32>(kOverlaySprites) = heap_alloc(kSetBytes, heap::kFirstFit);
  RECT window = {0, 0, 255, 255};
  for (u32 i = 0; i < kSpriteCount; ++i) {
    SetDrawMode(draw_mode_address(i, 0), 0, 0, GetTPage(0, 0, 960, 256), address_of(&window));
    SetDrawMode(draw_mode_address(i, 1), 0, 0, GetTPage(0, 0, 960, 320), address_of(&window));
    SetSprt(sprite_address(i, 0));
    SPRT& s = sprite(i, 0);
    s.x0 = 160;
    s.y0 = 112;
    s.r0 = s.g0 = s.b0 = 128;
    s.clut = GetClut(256, 247);
    const bool large = i == 0;
    s.u0 = 224;
    s.v0 = large ? 112 : 96;
    s.w = s.h = large ? 16 : 8;
    sprite(i, 1) = s;
    qel_loop_poll();
  }
}

// The anchor mode places the sprite's corner against the given point.
void show_sprite(u32 i, s32 x, s32 y, u32 mode) {
  const u32 b = static_cast<u32>(field::draw_buffer_index());
  SPRT& s = sprite(i, b);
  s.x0 = static_cast<s16>(mode == 0 || mode == 1 ? x - 4 : x);
  s.y0 = static_cast<s16>(mode == 0 ? y - 12 : mode == 1 ? y - 4 : y);
  AddPrim(field::overlay_entry(0), sprite_address(i, b));
  AddPrim(field::overlay_entry(0), draw_mode_address(i, b));
}

void color_sprite(u32 i, s32 r, s32 g, s32 bl) {
  for (u32 b = 0; b < kBuffers; ++b) {
    SPRT& s = sprite(i, b);
    s.r0 = static_cast<u8>(r);
    s.g0 = static_cast<u8>(g);
    s.b0 = static_cast<u8>(bl);
  }
}

// The forms that reach into the set: without a set, or for a sprite past the 33, they change
// nothing (the set has no such entry).
void set_sprite_form(u8 sub) {
  const u32 i = static_cast<u32>(value(2));
  if (set_address() != 0 && i < kSpriteCount) {
    if (sub == kShow) {
      show_sprite(i, value(4), value(6), static_cast<u32>(value(8)));
    } else {
      color_sprite(i, value(4), value(6), value(8));
    }
  }
  advance(10);
}

}  // namespace

extern "C" {

// An unknown sub-code stays, so the command runs again at the next step.
void field_event_overlay_sprites() {
  const u8 sub = operand_byte(1);
  switch (sub) {
    case kCreate:
      create_set();
      advance(2);
      return;
    case kShow:
    case kColor:
      set_sprite_form(sub);
      return;
    case kFree:
      if (set_address() != 0) {
        heap_free(set_address());
        _sync();
      }
      advance(2);
      return;
    default:
      return;
  }
}

}  // extern "C"

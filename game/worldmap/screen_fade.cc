// The screen fade: an actor that lays a full-screen semi-transparent quad over the picture and
// moves its level a step a frame toward 0 or 255 when asked (request 12 or 13).
#include "system/system.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s16 kTowardDark = 12;
constexpr s16 kTowardBright = 13;
constexpr s32 kStartLevel = 248;
constexpr s32 kFullLevel = 255;
constexpr u8 kQuadLength = 8;
constexpr u8 kGouraudQuad = 0x38;
constexpr u32 kQuads = 2;

u32 quad(s32 buffer) {
  return worldmap_screen_fade_quads + kPolyG4Bytes * static_cast<u32>(buffer);
}

void set_level(u32 packet, s32 level) {
  POLY_G4& p = folded<POLY_G4>(packet);
  const u8 l = static_cast<u8>(level);
  p.r0 = p.g0 = p.b0 = l;
  p.r1 = p.g1 = p.b1 = l;
  p.r2 = p.g2 = p.b2 = l;
  p.r3 = p.g3 = p.b3 = l;
}

// The blend packet: drawing on the shown area allowed, no dithering, the fade's rate.
void build_blend() {
  SetDrawTPage(worldmap_screen_fade_blend, 1, 0,
               GetTPage(0, word(worldmap_screen_fade_rate), 896, 256));
}

}  // namespace

extern "C" {

u32 worldmap_screen_fade_start(u32 slot) {
  actor_at(actor_record(static_cast<s32>(slot))).fade_level = kStartLevel;
  build_blend();
  const u32 first = quad(0);
  folded<u8>(first + 3) = kQuadLength;
  folded<POLY_G4>(first).code = kGouraudQuad;
  set_level(first, kStartLevel);
  SetSemiTrans(first, 1);
  folded<POLY_G4>(quad(1)) = folded<POLY_G4>(first);
  for (u32 b = 0; b < kQuads; b++) {
    POLY_G4& p = folded<POLY_G4>(quad(static_cast<s32>(b)));
    p.x0 = 0, p.y0 = 0;
    p.x1 = kScreenWidth, p.y1 = 0;
    p.x2 = 0, p.y2 = kScreenHeight;
    p.x3 = kScreenWidth, p.y3 = kScreenHeight;
  }
  return kActorUpdating;
}

u32 worldmap_screen_fade_update(u32 slot) {
  WorldmapActor& a = actor_at(actor_record(static_cast<s32>(slot)));
  if (a.request == kTowardDark || a.request == kTowardBright) {
    a.phase = static_cast<s16>(a.request - kTowardDark);
    a.request = 0;
    word(worldmap_screen_fade_active) = 1;
    build_blend();
  }
  if (a.phase != 0 && a.phase != 1) return kActorUpdating;
  // The level drawn is the one before this frame's step.
  const u32 packet = quad(display_buffer_index());
  set_level(packet, a.fade_level);
  AddPrim(ot_entry(0), packet);
  AddPrim(ot_entry(0), worldmap_screen_fade_blend);
  u32 result = kActorUpdating;
  const s32 step = word(worldmap_screen_fade_step);
  if (a.phase == 0) {
    a.fade_level -= step;
    if (a.fade_level < 0) {
      a.fade_level = 0;
      word(worldmap_screen_fade_active) = 0;
      result = kActorIdle;
    }
  } else {
    a.fade_level += step;
    if (a.fade_level >= kFullLevel) {
      a.fade_level = kFullLevel;
      word(worldmap_screen_fade_active) = 0;
    }
  }
  a.counter = static_cast<s16>(a.counter + 1);
  return result;
}

}  // extern "C"

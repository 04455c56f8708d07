// The screen burst: command 84 grabs the picture, cuts it into 560 textured triangles that
// cover the screen, and for 164 frames of two vertical blanks ripples them in depth and
// brightness while the burst module's step moves, turns and darkens the sheet; it runs its own
// drawing loop inside the call, so nothing else of the battle runs meanwhile, and puts the gear
// images, video memory and the buffers' backgrounds back before it returns.
#include "battle/battle.h"
#include "battle/effects/screen_effects.h"
#include "dispatch/routines.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace screen_effects;
using battle::area;

// Takes over the battle's two frame buffers for the length of one call. The command saves the gear
// images, copies the picture into texture memory, fills a BurstSheet with triangles and start
// values, then repeats swap, wait, update, draw and present. The steps share the buffer state in
// the battle area and the table address in kBurstCurrentOt, so swap_burst_buffers has to come
// first in each frame. kBurstVariant is read at the cutting and again in each frame, choosing both
// phases and motion.
constexpr s16 kScreenWidth = 320, kScreenHeight = 224;
constexpr s16 kPictureX = 704, kPictureY = 256;
// A gear image is 64 * 256 pixels of two bytes, 32768 bytes. The picture needs 320 * 224 * 2 =
// 143360, which fits in its 196608.
constexpr u32 kScratchBytes = 8192, kGearImageBytes = 32768, kPictureBytes = 196608;
constexpr s16 kGearImageWidth = 64, kGearImageHeight = 256;
constexpr u16 kMaskBit = 0x8000;
constexpr u32 kFrames = 164;
constexpr s32 kDarken = -12;
constexpr u8 kSemiTransparentCode = 0x02;
constexpr u8 kNeutral = 128;
constexpr s32 kDirectColour = 2;
constexpr s32 kCell = 16, kStride = 256;
// The sheet is centred on the origin at 16 units to a pixel. Across 20 columns the upper-left set
// runs from -2480 to -2480 + 19 * 256 = 2384, and the lower-right set mirrors it from -2384 to
// 2480.
constexpr s32 kOffsetX[2] = {-2480, -2384}, kOffsetY[2] = {-1712, -1616};
constexpr u32 kIdlePolls = 295;
constexpr u32 kBlackQuadEntry = 4094;

u8 clamp_add(u8 value, s32 delta) {
  return static_cast<u8>(sprite_add_clamp_byte(value, static_cast<u32>(delta)));
}

u32 buffer_address(u32 k) {
  return battle::area_field(__builtin_offsetof(BattleArea, buffers)) + sizeof(FrameBuffer) * k;
}

void make_prim(POLY_GT3& p, u32 set, u32 r, u32 c) {
  const u32 prim = address_of(&p);
  SetPolyGT3(prim);
  SetShadeTex(prim, 0);
  p.r0 = p.g0 = p.b0 = kNeutral;
  p.r1 = p.g1 = p.b1 = kNeutral;
  p.r2 = p.g2 = p.b2 = kNeutral;
  p.code |= kSemiTransparentCode;
  const s32 left = kCell * static_cast<s32>(c);
  // Texture pages start on multiples of 64 pixels, so the page takes the coarse part of the column
  // and u the rest: column 5 lies at 704 + 80 = 784, in the page at 768, with u = 80 & 48 = 16.
  p.tpage = GetTPage(kDirectColour, 0, kPictureX + left, kPictureY);
  const s32 u = left & 48, v = kCell * static_cast<s32>(r);
  const s32 us[2][3] = {{u, u + kCell, u}, {u + kCell, u + kCell, u}};
  const s32 vs[2][3] = {{v, v, v + kCell}, {v, v + kCell, v + kCell}};
  p.u0 = static_cast<u8>(us[set][0]), p.v0 = static_cast<u8>(vs[set][0]);
  p.u1 = static_cast<u8>(us[set][1]), p.v1 = static_cast<u8>(vs[set][1]);
  p.u2 = static_cast<u8>(us[set][2]), p.v2 = static_cast<u8>(vs[set][2]);
}

void cut_shards(BurstSheet& b) {
  const bool plain = at<u8>(kBurstVariant) == 0;
  const u32 templates[2] = {kBurstUpperLeft, kBurstLowerRight};
  for (u32 set = 0; set < 2; ++set) {
    for (u32 r = 0; r < kRows; ++r) {
      for (u32 c = 0; c < kColumns; ++c) {
        BurstPiece& s = b.pieces[set][r][c];
        const s32 ox = kOffsetX[set] + kStride * static_cast<s32>(c);
        const s32 oy = kOffsetY[set] + kStride * static_cast<s32>(r);
        for (u32 k = 0; k < 3; ++k) {
          const SVECTOR& t = at<SVECTOR>(templates[set] + sizeof(SVECTOR) * k);
          SVECTOR& v = s.vertices[k];
          v.vx = static_cast<s16>(t.vx + ox);
          v.vy = static_cast<s16>(t.vy + oy);
          v.vz = t.vz;
          VECTOR flat = {v.vx, v.vy, 0, 0}, squares = {};
          Square0(address_of(&flat), address_of(&squares));
          const s32 root = SquareRoot0(squares.vx + squares.vy);
          // The phase grows with the distance from the sheet's centre, so corners on one ring
          // share a phase. A distance of 1000 gives 600 in the plain variant and 2000 in the
          // other.
          s.phases[k] = plain ? root * 3 / 5 : root * 2;
        }
        for (POLY_GT3& p : s.prims) make_prim(p, set, r, c);
      }
    }
  }
}

// What finish needs to undo the set-up. One set of background values serves both buffers: isbg
// comes from buffer 0, the colours from buffer 1.
struct Saved {
  u32 scratch, gear_images[2];
  u8 isbg, r0, g0, b0;
};

void grab_picture() {
  RECT rect = {0, 0, kScreenWidth, kScreenHeight};
  const u32 picture = heap_alloc(kPictureBytes, heap::kFromTop);
  StoreImage(address_of(&rect), picture);
  _sync();
  const u32 pixels = static_cast<u32>(kScreenWidth) * static_cast<u32>(kScreenHeight);
  // The GPU skips a texel of 0, so black pixels would leave holes without this bit. It also marks
  // the texel for blending, which the semi-transparent code set in make_prim turns on.
  for (u32 i = 0; i < pixels; ++i) at<u16>(picture + 2 * i) |= kMaskBit;
  rect = {kPictureX, kPictureY, kScreenWidth, kScreenHeight};
  LoadImage(address_of(&rect), picture);
  _sync();
  heap_free(picture);
}

RECT gear_rect(u32 k) {
  const ImagePlace& p =
      at<ImagePlace>(game_globals::battle_gear_image_places + sizeof(ImagePlace) * k);
  return {p.x, p.y, kGearImageWidth, kGearImageHeight};
}

void set_up_buffers(Saved& saved) {
  BattleArea& a = area();
  const u32 first = buffer_address(0), second = buffer_address(1);
  const u32 other = a.current == first ? second : first;
  a.current = other;
  a.ot = other + battle::kOtOffset;
  ClearOTagR(a.ot, battle::kOtEntries);
  saved.isbg = a.buffers[0].drawEnv.isbg;
  saved.r0 = a.buffers[1].drawEnv.r0;
  saved.g0 = a.buffers[1].drawEnv.g0;
  saved.b0 = a.buffers[1].drawEnv.b0;
  a.buffer = 0;
  // Buffer number 0 goes with the first frame buffer. swap_burst_buffers flips both values
  // together, so the first frame is built in the second buffer.
  a.current = first;
  for (FrameBuffer& f : a.buffers) {
    f.drawEnv.isbg = 0;
    f.drawEnv.r0 = f.drawEnv.g0 = f.drawEnv.b0 = 0;
  }
}

void swap_burst_buffers() {
  BattleArea& a = area();
  DRAWENV& env = a.buffers[static_cast<u32>(a.buffer) & 1].drawEnv;
  env.r0 = clamp_add(env.r0, kDarken);
  env.g0 = clamp_add(env.g0, kDarken);
  env.b0 = clamp_add(env.b0, kDarken);
  const u32 next = a.current == buffer_address(0) ? buffer_address(1) : buffer_address(0);
  a.current = next;
  a.ot = next + battle::kOtOffset;
  ClearOTagR(a.ot, battle::kOtEntries);
  a.buffer = 1 - a.buffer;
  // battle_screen_burst_draw_sheet takes its table from here; without this store the sheet would
  // be linked into an earlier frame's table.
  at<u32>(kBurstCurrentOt) = a.ot;
}

void present() {
  const u32 current = area().current;
  PutDispEnv(current + __builtin_offsetof(FrameBuffer, dispEnv));
  PutDrawEnv(current + __builtin_offsetof(FrameBuffer, drawEnv));
  // ClearOTagR chains the entries from last to first, so drawing starts at the last one and higher
  // entries end up behind lower ones.
  DrawOTag(current + battle::kOtOffset + 4 * (battle::kOtEntries - 1));
}

void finish(const Saved& saved) {
  BattleArea& a = area();
  _sync();
  VSync(2);
  // Unlinks the sheet's triangles from this table before the command frees the memory they live
  // in.
  ClearOTagR(a.ot, battle::kOtEntries);
  _sync();
  VSync(2);
  for (u32 k = 0; k < 2; ++k) {
    RECT rect = gear_rect(k + 1);
    LoadImage(address_of(&rect), saved.gear_images[k]);
  }
  heap_free(saved.gear_images[0]);
  heap_free(saved.gear_images[1]);
  _sync();
  RECT screens = {0, 0, 320, 448};
  ClearImage(address_of(&screens), 0, 0, 0);
  _sync();
  VSync(2);
  // A black quad over the screen, drawn first of the next frame.
  POLY_F4& quad = at<POLY_F4>(sprite::queue_take(sizeof(POLY_F4)));
  SetPolyF4(address_of(&quad));
  quad.r0 = quad.g0 = quad.b0 = 0;
  quad.x0 = 0, quad.y0 = 0, quad.x1 = 320, quad.y1 = 0;
  quad.x2 = 0, quad.y2 = 240, quad.x3 = 320, quad.y3 = 240;
  AddPrim(a.ot + 4 * kBlackQuadEntry, address_of(&quad));
  for (FrameBuffer& f : a.buffers) {
    f.drawEnv.isbg = saved.isbg;
    f.drawEnv.r0 = saved.r0;
    f.drawEnv.g0 = saved.g0;
    f.drawEnv.b0 = saved.b0;
  }
}

}  // namespace

extern "C" {

void battle_screen_burst_cut_shards(u32 state) { cut_shards(folded<BurstSheet>(state)); }

void battle_screen_burst_draw_sheet(u32 state) {
  MATRIX m = {};
  draw_burst_sheet(folded<BurstSheet>(state), at<u8>(kBurstVariant) != 0, at<u32>(kBurstCurrentOt),
                   address_of(&m), false);
}

void battle_module_burst_update(u32 state) {
  BurstSheet& b = folded<BurstSheet>(folded<Task>(state).data);
  s32 threshold = 0, fade = 0;
  if (at<u8>(kBurstVariant) == 0) {
    b.speed += 10;
    b.amplitude += 1536;
    b.frame += 1;
    b.rotation.vz = static_cast<s16>(b.rotation.vz + 10);
    b.position.vz -= b.speed;
    threshold = 25, fade = 20;
  } else {
    b.speed += 1;
    b.phase += 128 + (b.speed >> 2);
    b.amplitude += 64;
    b.frame += 1;
    b.position.vz -= 30;
    threshold = 101, fade = 4;
  }
  // The plain variant starts fading at frame 25, from 128 to 108, and is at 8 by frame 30. The
  // other starts at frame 101 and reaches 0 at frame 132, after 32 steps of 4.
  if (b.frame >= threshold) b.brightness -= fade;
  for (u32 run = 0; run < 2; ++run)
    for (u32 i = 0; i < kIdlePolls; ++i) qel_loop_poll();
}

void battle_sprite_command_screen_burst(u32, u32) {
  Saved saved{};
  saved.scratch = heap_alloc(kScratchBytes, heap::kFirstFit);
  for (u32 k = 0; k < 2; ++k) {
    saved.gear_images[k] = heap_alloc(kGearImageBytes, heap::kFromTop);
    RECT rect = gear_rect(k + 1);
    StoreImage(address_of(&rect), saved.gear_images[k]);
  }
  _sync();
  grab_picture();
  set_up_buffers(saved);
  const u32 state = heap_alloc(sizeof(BurstSheet), heap::kFromTop);
  BurstSheet& b = folded<BurstSheet>(state);
  // The update step treats the state address as a Task and finds the sheet through its data, so
  // this has to be set before the first update.
  b.main.data = state;
  b.draw.data = state;
  b.brightness = 128;
  b.phase = 0;
  b.amplitude = 0;
  b.frame = 0;
  b.speed = 64;
  b.position.vx = 0, b.position.vy = 0, b.position.vz = 8192;
  b.rotation.vx = b.rotation.vy = b.rotation.vz = 0;
  battle_screen_burst_cut_shards(state);
  for (u32 frame = 0; frame < kFrames; ++frame) {
    swap_burst_buffers();
    _sync();
    VSync(2);
    battle_module_burst_update(state);
    battle_screen_burst_draw_sheet(state);
    present();
  }
  finish(saved);
  battle_free_after_drawsync(state);
  heap_free(saved.scratch);
}

}  // extern "C"

// The saved-screen fade: the picture the caller left at (704, 256) shown frame after frame on the
// two display buffers under a full-screen grey veil, added to it or taken from it at a level
// that moves by a step each frame. Nothing else of the world map runs meanwhile.
#include "runtime/runtime.h"
#include "system/system.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr u32 kImageQuads = 3;
constexpr u32 kVeils = 2;
constexpr u8 kImageLength = 9;
constexpr u8 kRawTexturedQuad = 0x2D;
constexpr u8 kVeilLength = 8;
constexpr u8 kGouraudQuad = 0x38;
constexpr u8 kVeilCodeBit = 0x01;
constexpr u8 kNeutral = 128;
constexpr s32 kDirectColour = 2;
constexpr s16 kVeilHeight = 240;
constexpr s16 kPictureBottom = 239;

// Each image quad copies a strip of video memory x 704 to 1,023 from its own texture page.
struct ImageStrip {
  s16 page_x;
  s16 left, right;
  u8 width;
};
constexpr ImageStrip kStrips[kImageQuads] = {
    {704, 0, 128, 128}, {832, 128, 256, 128}, {960, 256, 320, 64}};

void build_image(u32 quad, const ImageStrip& s) {
  POLY_FT4& p = folded<POLY_FT4>(quad);
  folded<u8>(quad + 3) = kImageLength;
  p.code = kRawTexturedQuad;
  p.r0 = p.g0 = p.b0 = kNeutral;
  p.tpage = GetTPage(kDirectColour, 0, s.page_x, 256);
  p.x0 = s.left, p.y0 = 0, p.u0 = 0, p.v0 = 0;
  p.x1 = s.right, p.y1 = 0, p.u1 = s.width, p.v1 = 0;
  p.x2 = s.left, p.y2 = kPictureBottom, p.u2 = 0, p.v2 = kPictureBottom;
  p.x3 = s.right, p.y3 = kPictureBottom, p.u3 = s.width, p.v3 = kPictureBottom;
}

void set_level(POLY_G4& v, u8 level) {
  v.r0 = v.g0 = v.b0 = level;
  v.r1 = v.g1 = v.b1 = level;
  v.r2 = v.g2 = v.b2 = level;
  v.r3 = v.g3 = v.b3 = level;
}

void build_veil(u32 veil) {
  POLY_G4& v = folded<POLY_G4>(veil);
  folded<u8>(veil + 3) = kVeilLength;
  v.code = kGouraudQuad;
  set_level(v, 0);
  v.x0 = 0, v.y0 = 0;
  v.x1 = kScreenWidth, v.y1 = 0;
  v.x2 = 0, v.y2 = kVeilHeight;
  v.x3 = kScreenWidth, v.y3 = kVeilHeight;
  SetSemiTrans(veil, 1);
  v.code |= kVeilCodeBit;
}

void show(s32 buffer) {
  _sync();
  VSync(0);
  PutDispEnv(address_of(&display_buffer(buffer).disp));
}

// One frame into buffer `x`: the image quads in entry 1, then the veil at `level` and the blend
// in entry 0, drawn after them.
void draw_frame(s32 x, u32 images, u32 veil, u32 blend, s32 level) {
  DisplayBuffer& b = display_buffer(x);
  ClearOTagR(b.ot, kOtEntries);
  for (u32 k = 0; k < kImageQuads; k++) AddPrim(b.ot + 4, images + kPolyFt4Bytes * k);
  set_level(folded<POLY_G4>(veil), static_cast<u8>(level));
  AddPrim(b.ot, veil);
  AddPrim(b.ot, blend);
  show(x);
  PutDrawEnv(address_of(&b.draw));
  DrawOTag(b.ot + 4 * (kOtEntries - 1));
}

}  // namespace

extern "C" {

void worldmap_fade_saved_screen(s32 frames, s32 level, s32 step, s32 blend) {
  const u32 images = heap_alloc(kImageQuads * kPolyFt4Bytes, heap::kFromTop);
  const u32 veils = heap_alloc(kVeils * kPolyG4Bytes, heap::kFromTop);
  const u32 mode = heap_alloc(sizeof(DR_TPAGE), heap::kFromTop);
  for (u32 k = 0; k < kImageQuads; k++) build_image(images + kPolyFt4Bytes * k, kStrips[k]);
  build_veil(veils);
  folded<POLY_G4>(veils + kPolyG4Bytes) = folded<POLY_G4>(veils);
  SetDrawTPage(mode, 0, 1, GetTPage(0, blend, 0, 0));

  show(1);
  PutDrawEnv(address_of(&display_buffer(1).draw));
  // Buffer 1 and the second veil first, then each the other in turn.
  for (s32 f = 0; f < frames; f++) {
    const s32 x = 1 - (f & 1);
    draw_frame(x, images, veils + kPolyG4Bytes * static_cast<u32>(x), mode, level);
    level += step;
    qel_loop_poll();
  }
  show(1);
  heap_free(images);
  heap_free(veils);
  heap_free(mode);
}

}  // extern "C"

// The quad buffers of the clouds, the billboards and the particles: two per layer, one for each
// display buffer, with the fields no draw changes written once; the draws write the rest.
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/system.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr u8 kQuadLength = 9;
constexpr u8 kTexturedQuad = 0x2C;
constexpr u32 kCloudQuads = 288;
constexpr u32 kBillboardQuads = 512;
constexpr u32 kEffectQuads = 256;

// What a layer fixes in each quad.
struct Fixed {
  bool coloured;
  u8 level;
  s32 depth, rate, page_x, clut_x, clut_y;
  bool semi_transparent;
  bool billboard_cell;  // the one 32 x 48 cell every billboard shows
};

constexpr Fixed kClouds = {true, 38, 0, 1, 960, 304, 510, true, false};
constexpr Fixed kBillboards = {true, 128, 0, 0, 896, 240, 511, false, true};
constexpr Fixed kEffects = {false, 0, 1, 1, 832, 256, 511, true, false};

void set_billboard_cell(POLY_FT4& p) {
  p.u0 = 0, p.v0 = 64;
  p.u1 = 31, p.v1 = 64;
  p.u2 = 0, p.v2 = 111;
  p.u3 = 31, p.v3 = 111;
}

void prepare(u32 quad, const Fixed& f) {
  POLY_FT4& p = folded<POLY_FT4>(quad);
  folded<u8>(quad + 3) = kQuadLength;
  if (f.coloured) p.r0 = p.g0 = p.b0 = f.level;
  p.code = kTexturedQuad;
  p.tpage = GetTPage(f.depth, f.rate, f.page_x, 256);
  p.clut = GetClut(f.clut_x, f.clut_y);
  if (f.billboard_cell) set_billboard_cell(p);
  if (f.semi_transparent) SetSemiTrans(quad, 1);
}

// Both buffers from the top of the heap; buffer 0 prepared, buffer 1 its copy.
void alloc(u32 pointers, u32 count, const Fixed& f) {
  const u32 bytes = count * kPolyFt4Bytes;
  cell(pointers) = heap_alloc(bytes, heap::kFromTop);
  cell(pointers + 4) = heap_alloc(bytes, heap::kFromTop);
  const u32 first = cell(pointers);
  for (u32 k = 0; k < count; k++) {
    prepare(first + kPolyFt4Bytes * k, f);
    qel_loop_poll();
  }
  libc_memcpy(cell(pointers + 4), first, static_cast<s32>(bytes));
}

}  // namespace

extern "C" {

void worldmap_clouds_alloc_quads() { alloc(worldmap_cloud_quads, kCloudQuads, kClouds); }

void worldmap_clouds_free_quads() {
  heap_free(cell(worldmap_cloud_quads + 4));
  heap_free(cell(worldmap_cloud_quads));
}

void worldmap_billboards_alloc_quads() {
  alloc(worldmap_billboard_quads, kBillboardQuads, kBillboards);
}

void worldmap_billboards_free_quads() {
  heap_free(cell(worldmap_billboard_quads + 4));
  heap_free(cell(worldmap_billboard_quads));
}

void worldmap_effects_alloc_quads() { alloc(worldmap_effect_quads, kEffectQuads, kEffects); }

void worldmap_effects_free_quads() {
  heap_free(cell(worldmap_effect_quads));
  heap_free(cell(worldmap_effect_quads + 4));
}

}  // extern "C"

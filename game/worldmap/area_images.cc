// The area's two images: the terrain image with its 64 depth-faded palettes and seven texture
// pages, and the area image with its 16 palettes faded toward the sky's colour. Each unpacks its
// TIM list into video memory, then fades the palettes the list brought.
#include "dialogue/dialogue.h"
#include "models/models.h"
#include "runtime/runtime.h"
#include "system/system.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s16 kTerrainSourceRow = 480;  // two palettes, rows 480 and 481
constexpr s16 kTerrainFadedRow = 432;
constexpr s32 kTerrainLevels = 32;
constexpr s16 kTerrainPalettes = 64;
constexpr s16 kAreaRow = 496;
constexpr s32 kAreaLevels = 16;
constexpr s16 kAreaRowsLoaded = 15;  // level 15 stays in memory only
constexpr u32 kTerrainPages = 7;
constexpr s32 kEightBit = 1;

struct PagePlace {
  s16 x, y;
};
constexpr PagePlace kTerrainPagePlaces[kTerrainPages] = {
    {512, 0}, {640, 0}, {768, 0}, {896, 0}, {384, 256}, {512, 256}, {640, 256}};

// The packed TIM list in `packed` into video memory; both blocks freed.
void load_packed_images(u32 packed) {
  const u32 list = text_unpack_lzss_alloc(cell(packed), heap::kFromTop);
  model_load_tim_list(list);
  _sync();
  heap_free(list);
  heap_free(cell(packed));
}

void store_rows(s16 y, s16 rows, u32 buffer) {
  const RECT area = {0, y, static_cast<s16>(kPaletteColours), rows};
  StoreImage(address_of(&area), buffer);
  _sync();
}

void load_rows(s16 y, s16 rows, u32 buffer) {
  const RECT area = {0, y, static_cast<s16>(kPaletteColours), rows};
  LoadImage(address_of(&area), buffer);
  _sync();
}

}  // namespace

extern "C" {

void worldmap_terrain_upload_image() {
  load_packed_images(worldmap_terrain_image);
  const u32 sources = heap_alloc(2 * kPaletteBytes, heap::kFromTop);
  const u32 fades = heap_alloc(kTerrainPalettes * kPaletteBytes, heap::kFromTop);
  store_rows(kTerrainSourceRow, 2, sources);
  const u32 bank_bytes = kTerrainLevels * kPaletteBytes;
  worldmap_build_palette_fades(sources, fades, kTerrainLevels, worldmap_background_color);
  worldmap_build_palette_fades(sources + kPaletteBytes, fades + bank_bytes, kTerrainLevels,
                               worldmap_background_color);
  load_rows(kTerrainFadedRow, kTerrainPalettes, fades);
  for (s16 i = 0; i < kTerrainPalettes; i++) {
    at<u16>(worldmap_terrain_cluts + 2 * static_cast<u32>(i)) = GetClut(0, kTerrainFadedRow + i);
    qel_loop_poll();
  }
  for (u32 j = 0; j < kTerrainPages; j++) {
    const PagePlace& p = kTerrainPagePlaces[j];
    at<u16>(worldmap_terrain_tpages + 2 * j) = GetTPage(kEightBit, 0, p.x, p.y);
    qel_loop_poll();
  }
  heap_free(fades);
  heap_free(sources);
}

void worldmap_upload_area_image() {
  load_packed_images(worldmap_area_image);
  const u32 source = heap_alloc(kPaletteBytes, heap::kFromTop);
  const u32 fades = heap_alloc(kAreaLevels * kPaletteBytes, heap::kFromTop);
  store_rows(kAreaRow, 1, source);
  const u8 sky[3] = {224, 245, 255};
  worldmap_build_palette_fades(source, fades, kAreaLevels, address_of(sky));
  load_rows(kAreaRow, kAreaRowsLoaded, fades);
  for (s16 i = 0; i < kAreaLevels; i++) {
    at<u16>(worldmap_area_image_cluts + 2 * static_cast<u32>(i)) = GetClut(0, kAreaRow + i);
    qel_loop_poll();
  }
  heap_free(fades);
  heap_free(source);
}

}  // extern "C"

// The world-map disc test module's entries for the display buffers, the layers' quad buffers,
// the saved-screen fade, the sky, the horizon and the screen fade: one case per routine, and
// the steps around them that the world map's main loop and its callers take.
#include "system/geometry.h"
#include "system/gpu.h"
#include "worldmap/worldmap.h"
#include "worldmap_display_ids.h"

using namespace worldmap_display_test;

namespace {

using namespace worldmap;

u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }

// As the graphics are when the world map starts: reset, the display on, the geometry's screen
// centred on the picture, each display buffer with its ordering table.
void set_up() {
  ResetGraph(0);
  SetDispMask(1);
  SetGeomOffset(kScreenWidth / 2, kScreenHeight / 2);
  for (s32 b = 0; b < 2; b++)
    display_buffer(b).ot = kOrderingTables + kTableBytes * static_cast<u32>(b);
}

void save_screen() {
  const RECT shown = {0, 0, kScreenWidth, kScreenHeight};
  MoveImage(address_of(&shown), 704, 256);
  _sync();
}

void draw_buffer(s32 b) {
  DisplayBuffer& d = display_buffer(b);
  PutDrawEnv(address_of(&d.draw));
  DrawOTag(d.ot + 4 * (kOtEntries - 1));
  _sync();
}

void frame_layers(u32 frames) {
  for (u32 k = 0; k < frames; k++) {
    worldmap_sky_draw();
    worldmap_horizon_draw();
    worldmap_screen_fade_update(0);
  }
}

}  // namespace

u32 worldmap_display_routine(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kDisplaySetUp:
      set_up();
      return 0;
    case kInitDisplay:
      worldmap_init_display();
      return 0;
    case kCloudsAlloc:
      worldmap_clouds_alloc_quads();
      return 0;
    case kCloudsFree:
      worldmap_clouds_free_quads();
      return 0;
    case kBillboardsAlloc:
      worldmap_billboards_alloc_quads();
      return 0;
    case kBillboardsFree:
      worldmap_billboards_free_quads();
      return 0;
    case kEffectsAlloc:
      worldmap_effects_alloc_quads();
      return 0;
    case kEffectsFree:
      worldmap_effects_free_quads();
      return 0;
    case kLoadPicture:
      LoadImage(a, b);
      _sync();
      return 0;
    case kSaveScreen:
      save_screen();
      return 0;
    case kFadeSaved:
      worldmap_fade_saved_screen(static_cast<s32>(a), static_cast<s32>(b), static_cast<s32>(c),
                                 static_cast<s32>(arg(0)));
      return 0;
    case kSkyInit:
      worldmap_sky_init();
      return 0;
    case kSkyDraw:
      worldmap_sky_draw();
      return 0;
    case kHorizonInit:
      worldmap_horizon_init();
      return 0;
    case kHorizonDraw:
      worldmap_horizon_draw();
      return 0;
    case kFadeStart:
      return worldmap_screen_fade_start(a);
    case kFadeUpdate:
      return worldmap_screen_fade_update(a);
    case kClearTable:
      ClearOTagR(ot_entry(0), kOtEntries);
      return 0;
    case kDrawBuffer:
      draw_buffer(static_cast<s32>(a));
      return 0;
    case kShow:
      PutDispEnv(address_of(&display_buffer(static_cast<s32>(a)).disp));
      return 0;
    case kFrameLayers:
      frame_layers(a);
      return 0;
  }
  return 0xFFFFFFFF;
}

// The bout benchmark module's entries and doubles over the real arena view: the screen, the
// effects the mode task sets up, and the harness's rig over a layer, and the harness's frame drawn
// as the mode task draws one (the buffer's order table cleared, the bout update, the camera and rig
// aimed, the view); the menu overlay and the sound driver, outside this module, do nothing.
#include "arena/arena.h"
#include "arena/bout.h"
#include "arena/camera.h"
#include "arena/effects.h"
#include "arena/scene.h"
#include "arena/task.h"
#include "arena_rounds_ids.h"
#include "runtime/memory.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/arena/fighting/arena_fighting_ids.h"

using namespace arena_rounds_test;

extern "C" void arena_view_draw_arena(u32 rig);
// Entries a module adds over these.
extern "C" u32 arena_rounds_view_more_entries(u32 entry);

namespace {
u32 arg(u32 k) { return at<u32>(arena_fighting_test::kArgs + 4 * k); }
s32 sarg(u32 k) { return static_cast<s32>(arg(k)); }
u32 frames = 0;

// The effects the mode task's set-up makes: the hit spark and burst emitters with their pools,
// the ground particles' pool and tiles, the scene's line packets.
void set_up_effects() {
  using namespace arena;
  const u32 hits = arena_spark_create_emitter(3);
  Emitter& h = folded<Emitter>(hits);
  h.r = 128, h.g = 128, h.b = 192;
  arena_spark_alloc_pool(hits, 96);
  h.gravity = 4, h.spread = 768, h.speed = 8, h.speed_range = 32, h.unk68 = 0, h.life = 32;
  at<u32>(kHitSparkEmitter) = hits;
  const u32 bursts = arena_spark_create_emitter(1);
  Emitter& b = folded<Emitter>(bursts);
  b.r = 255, b.g = 160, b.b = 112;
  arena_spark_alloc_pool(bursts, 256);
  b.gravity = 4, b.spread = 96, b.speed_range = 96, b.speed = 4, b.unk68 = 0, b.life = 32;
  at<u32>(kBurstEmitter) = bursts;

  const u32 particles = heap_alloc(kGroundParticleCount * sizeof(SceneCell10), 0);
  at<u32>(arena::kGroundParticles) = particles;
  for (u32 k = 0; k < kGroundParticleCount * sizeof(SceneCell10); k += 2) {
    folded<u16>(particles + k) = 0;
  }
  for (u32 side = 0; side < 2; side++) {
    const u32 tiles = heap_alloc(kGroundParticleCount * sizeof(Tile1), 0);
    at<u32>(kGroundParticleTiles + 4 * side) = tiles;
    for (u32 k = 0; k < kGroundParticleCount; k++) {
      folded<u32>(tiles + sizeof(Tile1) * k) = 2u << 24;
      folded<u32>(tiles + sizeof(Tile1) * k + 4) = 0x688050F0;
    }
  }
  for (u32 k = 0; k < kLineCount; k++) {
    SceneLine& l = at<SceneLine>(kEffectLines + k * sizeof(SceneLine));
    l.tag = 3u << 24;
    l.code = 0x40;
  }
}
}  // namespace

extern "C" {
u32 arena_rounds_more_entries(u32 entry) {
  switch (entry) {
    case kViewSetUp:
      InitGeom();
      SetGeomOffset(160, 109);
      SetGeomScreen(192);
      set_up_effects();
      at<u32>(kHarnessRig) = arena_node_alloc_light_rig(arena_display_alloc_layer(sarg(0)));
      return at<u32>(kHarnessRig);
    case kViewFrame: {
      const u32 b = frames++ & 1;
      at<u8>(arena::kBufferIndex) = static_cast<u8>(b);
      at<u32>(arena::kOrderTable) = arena::display_buffer(b) + 112;
      ClearOTagR(arena::display_buffer(b) + 112, 1);
      arena_bout_update();
      const u32 rig = at<u32>(kHarnessRig);
      arena_camera_frame_actors_for_bout();
      arena_node_aim_rig_camera(rig);
      arena_view_draw_arena(rig);
      return 0;
    }
  }
  return arena_rounds_view_more_entries(entry);
}
__attribute__((weak)) u32 arena_rounds_view_more_entries(u32) { return 0xFFFFFFFF; }
void arena_menu_draw_overlay(u32) {}
void sound_stop_all_effects() {}
void sound_stop_effect_on_channel(s32) {}
void sound_play_effect_on_channel_volume_pan(s32, s32, s32, s32) {}
void sound_set_effect_volume_on_channel(s32, s32) {}
void sound_set_effect_pan_on_channel(s32, s32) {}
}  // extern "C"

// The actors of scenes 10, 13 and 16 and what they share: scene 10's landing rig with its
// director, burst, trail, growing and floating objects; scene 13's director, swooping camera,
// effects and halo; scene 16's director, camera, fading objects and screen haze.
#pragma once

#include "runtime/types.h"

struct WorldmapActor;

namespace worldmap::scenes {

// Moves `shown` toward `wanted` by the difference shifted right, when they differ.
inline bool ease(s32& shown, s32 wanted, s32 shift) {
  if (shown == wanted) return false;
  shown += (wanted - shown) >> shift;
  return true;
}

// A scene object's quad count (the u16 at +4 of its model) and its packet array for the
// current display buffer.
s32 quad_count(s32 object);
u32 current_packets(s32 object);

// The swooping cameras' shake: an offset drawn from the size (20.12) added to the y of the eye
// and the look-at point.
void shake_view(s32 size);

// The strips of the haze, their spreads and their copies.
constexpr s32 kHazeStrips = 192;
constexpr u32 kHazeStripBytes = 7680;
constexpr u32 kHazeSpreadBytes = 384;
constexpr u32 kDrawMoveBytes = 24;

}  // namespace worldmap::scenes

extern "C" {

// Scene 10: every routine takes the slot and returns its next state (1, or 3 for idle).
u32 worldmap_scene10_script_start(u32 slot);
u32 worldmap_scene10_script_update(u32 slot);
u32 worldmap_scene10_landing_rig_start(u32 slot);
u32 worldmap_scene10_landing_rig_update(u32 slot);
u32 worldmap_scene10_grow_sprites_14_15_start(u32 slot);
u32 worldmap_scene10_grow_sprites_14_15_update(u32 slot);
u32 worldmap_scene10_group9_trail_start(u32 slot);
u32 worldmap_scene10_group9_trail_update(u32 slot);
u32 worldmap_scene10_group10_burst_update(u32 slot);
u32 worldmap_scene10_ground_object16_start(u32 slot);
u32 worldmap_scene10_ground_object16_update(u32 slot);

// Scene 13 (its camera start also starts scene 16's camera).
u32 worldmap_scene13_director_start(u32 slot);
u32 worldmap_scene13_director_update(u32 slot);
u32 worldmap_scene13_camera_start(u32 slot);
u32 worldmap_scene13_camera_update(u32 slot);
u32 worldmap_scene13_effects_start(u32 slot);
u32 worldmap_scene13_effects_update(u32 slot);
u32 worldmap_scene13_grow_objects_0_1_start(u32 slot);
u32 worldmap_scene13_grow_objects_0_1_update(u32 slot);

// Scene 16. The haze's two routines work on globals only and take no slot.
void worldmap_scene16_build_translucent_quads(u32 object, u32 quads, s32 count, s32 rate);
u32 worldmap_scene16_director_start(u32 slot);
u32 worldmap_scene16_director_update(u32 slot);
u32 worldmap_scene16_camera_update(u32 slot);
u32 worldmap_scene16_fade_object2_start(u32 slot);
u32 worldmap_scene16_fade_object2_update(u32 slot);
u32 worldmap_scene16_fade_objects_0_1_start(u32 slot);
u32 worldmap_scene16_fade_objects_0_1_update(u32 slot);
u32 worldmap_scene16_haze_start();
u32 worldmap_scene16_haze_update();
u32 worldmap_scene16_haze_strength_start(u32 slot);
u32 worldmap_scene16_haze_strength_update(u32 slot);
// Scene 16's leave: the haze's three blocks given back (those that were made).
void worldmap_scene16_haze_free();

}  // extern "C"

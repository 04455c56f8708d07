// The world map's scripted scenes (world-map modes 8, 9, 10 and 12 to 18): their start and leave
// routines, the drawing and path routines their actors share, and the actors of scenes 8 and 9.
#pragma once

#include "runtime/memory.h"
#include "runtime/types.h"
#include "sound/sound.h"
#include "worldmap/effects.h"
#include "worldmap/worldmap.h"

namespace worldmap::scenes {

// Pad bits of the world map's pad words.
constexpr u16 kPadL1 = 0x0004;
constexpr u16 kPadR1 = 0x0008;
constexpr u16 kPadCross = 0x0040;
constexpr u16 kPadUp = 0x1000;
constexpr u16 kPadRight = 0x2000;
constexpr u16 kPadDown = 0x4000;
constexpr u16 kPadLeft = 0x8000;

// The screen fade actor's request codes (slot 0 of every scene).
constexpr s32 kFadeIn = 12;
constexpr s32 kFadeOut = 13;

// The engine sound of scene 9: effect 164 of the current bank.
constexpr s32 kEngineEffect = 164;

}  // namespace worldmap::scenes

struct WorldmapActor;
namespace worldmap::scenes {
// A word of an actor's slot by its byte offset: the scenes keep their own values past the shared
// layout.
inline s32& slot_word(WorldmapActor& a, u32 offset) { return folded<s32>(address_of(&a) + offset); }
// Effect n of the scene's bank: the bank's identifier above its number.
inline s32 scene_effect(s32 n) {
  const u32 bank = cell(field_audio::kSoundEffectBank);
  return static_cast<s32>(static_cast<u32>(folded<SoundBank>(bank).id) << 16 | static_cast<u32>(n));
}
// Scene 9's rig spin (its angles from slot word +80) on objects 1 to 13; scene 10's rig uses it.
void spin_rig_parts(WorldmapActor& a);
}  // namespace worldmap::scenes

extern "C" {

// The shared routines. `object` is a SceneObject's address, `quads` the first quad of one of its
// packet arrays; a path point is an SVECTOR and the path's result a VECTOR in 65536ths.
void worldmap_build_translucent_quads(u32 object, u32 quads, s32 count);
void worldmap_build_blue_translucent_quads(u32 object, u32 quads, s32 count, s32 rate);
void worldmap_set_quad_colors(u32 quads, s32 count, s32 r, s32 g, s32 b);
s32 worldmap_step_value_toward(s32 current, s32 target, s32 step);
void worldmap_eval_quadratic_bspline(s32 t, u32 p0, u32 p1, u32 p2, u32 out);

// The scenes' start and leave routines, one of each per scene (there is no scene 11).
void worldmap_scene8_start();
void worldmap_scene8_leave();
void worldmap_scene9_start();
void worldmap_scene9_leave();
void worldmap_scene10_start();
void worldmap_scene10_leave();
void worldmap_scene12_start();
void worldmap_scene12_leave();
void worldmap_scene13_start();
void worldmap_scene13_leave();
void worldmap_scene14_start();
void worldmap_scene14_leave();
void worldmap_scene15_start();
void worldmap_scene15_leave();
void worldmap_scene16_start();
void worldmap_scene16_leave();
void worldmap_scene17_start();
void worldmap_scene17_leave();
void worldmap_scene18_start();
void worldmap_scene18_leave();

// Scene 8's look-around camera and scene 9's flying camera and rig; each returns 1.
u32 worldmap_scene8_camera_start(u32 slot);
u32 worldmap_scene8_camera_update(u32 slot);
u32 worldmap_scene9_camera_flight_start(u32 slot);
u32 worldmap_scene9_camera_flight_update(u32 slot);
u32 worldmap_scene9_rig_start(u32 slot);
u32 worldmap_scene9_rig_update(u32 slot);

}  // extern "C"

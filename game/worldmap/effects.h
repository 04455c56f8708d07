// The world map's effect emitters and particles, its billboards and its script-driven actors:
// their records and their routines.
//
// The files:
// - The effect emitters and particles (`effects.cc`, records and routines in `effects.h`): the
//   area's 512 emitter records started, moved and stopped by group of 8, timed and periodic
//   spawning into the pool of 256 particles, their motion, fading and growth, and their drawing as
//   camera-facing semi-transparent quads; the billboards (`billboards.cc`): the area data's lists
//   relocated once, drawn over the visible window with the wrap, the depth limit and a palette by
//   depth cue, the points beside the picture offered to the widened view with the coprocessor's
//   state kept; the script runner with its twelve operations (`actor_scripts.cc`), three of them
//   carried out in place behind the rows that hand their work back.
#pragma once

#include "worldmap/worldmap.h"

// One emitter record of the area data; group g is records 8g to 8g + 7.
struct AreaObject {
  s16 delay;
  s16 duration;
  s16 delay_left;
  s16 duration_left;  // only 0 ends a timed emitter
  s16 max_particles;
  s16 live_particles;
  s16 life;
  s16 shape;  // 0: spawns nothing
  s16 period;
  s16 period_left;
  SVECTOR position;  // whole units
  SVECTOR angles;
  SVECTOR spawn_offset;
  SVECTOR target_offset;
  s32 speed;  // 20.12 a frame
  SVECTOR acceleration;
  u16 spawn_spread;
  u16 target_spread;
  u16 scale_x, scale_y;
  s16 scale_step_x, scale_step_y;
  u8 r, g, b;
  u8 flags;
  s8 r_step, g_step, b_step;
  u8 options;  // bit 0: the quad turns to the particle's direction
};
static_assert(sizeof(AreaObject) == 84);
static_assert(__builtin_offsetof(AreaObject, position) == 20);
static_assert(__builtin_offsetof(AreaObject, speed) == 52);
static_assert(__builtin_offsetof(AreaObject, spawn_spread) == 64);
static_assert(__builtin_offsetof(AreaObject, r) == 76);
static_assert(__builtin_offsetof(AreaObject, r_step) == 80);

// One particle of the pool; a `shape` of 0 marks the slot free.
struct EffectSlot {
  s16 emitter;
  s16 angle;
  s16 life;
  s16 shape;
  VECTOR position;  // 20.12
  VECTOR velocity;
  VECTOR acceleration;
  u16 scale_x, scale_y;
  s16 scale_step_x, scale_step_y;
  u8 r, g, b, flags;
  s8 r_step, g_step, b_step;
  u8 options;
  u16 tpage;
  u16 pad;
};
static_assert(sizeof(EffectSlot) == 76);
static_assert(__builtin_offsetof(EffectSlot, position) == 8);
static_assert(__builtin_offsetof(EffectSlot, scale_x) == 56);
static_assert(__builtin_offsetof(EffectSlot, r) == 64);
static_assert(__builtin_offsetof(EffectSlot, tpage) == 72);

// One block's entry of the billboard list table: its points' offset (an address once resolved)
// and their count.
struct BillboardList {
  u32 points;
  s32 count;
};
static_assert(sizeof(BillboardList) == 8);

namespace worldmap {
constexpr u32 kEmitters = 512;
constexpr u32 kEmittersPerGroup = 8;
constexpr u32 kEffectSlots = 256;
constexpr u32 kParticleShapes = 10;
constexpr u8 kEmitterRunning = 0x80;
constexpr u8 kEmitterTimed = 0x10;
constexpr u32 kBillboardLists = 256;
constexpr s32 kBillboardQuadLimit = 512;
}  // namespace worldmap

extern "C" {
// The particle pool and the emitters' requests, spawning, motion and drawing.
void worldmap_effects_alloc_slots();
void worldmap_effects_free_slots();
u32 worldmap_effects_start_emitters(s32 group, u32 position, u32 angles);
u32 worldmap_effects_stop_emitters(s32 group);
void worldmap_effects_stop_particles(s32 group);
void worldmap_effects_run_emitters();
void worldmap_effects_draw_particles();

// The billboards: the lists resolved once per area data, drawn once a frame.
void worldmap_billboards_resolve_lists();
void worldmap_billboards_draw();

// The script runner: a slot's update routine (its record's `script` the current instruction).
u32 worldmap_actor_script_run(u32 slot);
}

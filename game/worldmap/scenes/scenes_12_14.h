// Scenes 12 and 14: their actors' routines, and the timeline and sound helpers both scenes use.
#pragma once

#include "runtime/memory.h"
#include "runtime/types.h"
#include "sound/sound.h"
#include "worldmap/effects.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/worldmap.h"

namespace worldmap::scenes {

inline WorldmapActor& scene_actor(u32 slot) {
  return actor_at(actor_record(static_cast<s32>(slot)));
}

inline void play_scene_effects(s32 first, s32 count) {
  for (s32 n = first; n < first + count; n++) sound_play_effect(scene_effect(n));
}

// Starts an emitter group at a whole-unit point with no angles.
inline void start_group_at(s32 group, s32 x, s32 y, s32 z) {
  SVECTOR p{static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(z), 0};
  worldmap_effects_start_emitters(group, address_of(&p), 0);
}

// The timeline both directors run: the cue's state is the action, run once; waiting (phase 1)
// counts the cue's duration down and loads the next cue once it goes below 0; a table of
// `entries` cues that runs out without its end code ends the scene as `end` would. `act` (a
// template argument, so the call is direct) runs an action and says whether it knew the state
// (an unknown state is left standing).
constexpr s16 kCueWaiting = 1;
constexpr u32 kCueIndex = 80;

inline u32 cue_start(WorldmapActor& a, u32 states, u32 durations) {
  slot_word(a, kCueIndex) = 0;
  a.phase = folded<s16>(states);
  a.counter = folded<s16>(durations);
  slot_word(a, kCueIndex) = 1;
  return kActorUpdating;
}

template <bool (*act)(s16)>
u32 cue_update(WorldmapActor& a, u32 states, u32 durations, u32 entries, s16 end) {
  if (a.phase == kCueWaiting) {
    a.counter = static_cast<s16>(a.counter - 1);
    if (a.counter >= 0) return kActorUpdating;
    const u32 i = static_cast<u32>(slot_word(a, kCueIndex));
    if (i >= entries) {
      a.phase = end;
      return kActorUpdating;
    }
    a.phase = folded<s16>(states + 2 * i);
    a.counter = folded<s16>(durations + 2 * i);
    slot_word(a, kCueIndex) = static_cast<s32>(i + 1);
    return kActorUpdating;
  }
  if (act(a.phase)) a.phase = kCueWaiting;
  return kActorUpdating;
}

}  // namespace worldmap::scenes

extern "C" {

// Scene 12: the director, the camera on its two shot paths, the seven drifting objects.
u32 worldmap_scene12_director_start(u32 slot);
u32 worldmap_scene12_director_update(u32 slot);
u32 worldmap_scene12_camera_shots_start(u32 slot);
u32 worldmap_scene12_camera_shots_update(u32 slot);
u32 worldmap_scene12_drift_object4_start(u32 slot);
u32 worldmap_scene12_drift_object4_update(u32 slot);
u32 worldmap_scene12_drift_object5_start(u32 slot);
u32 worldmap_scene12_drift_object5_update(u32 slot);
u32 worldmap_scene12_drift_object9_start(u32 slot);
u32 worldmap_scene12_drift_object9_update(u32 slot);
u32 worldmap_scene12_drift_object10_start(u32 slot);
u32 worldmap_scene12_drift_object10_update(u32 slot);
u32 worldmap_scene12_drift_object12_start(u32 slot);
u32 worldmap_scene12_drift_object12_update(u32 slot);
u32 worldmap_scene12_drift_object13_start(u32 slot);
u32 worldmap_scene12_drift_object13_update(u32 slot);
u32 worldmap_scene12_drift_object16_start(u32 slot);
u32 worldmap_scene12_drift_object16_update(u32 slot);

// Scene 14: the director, the camera, the two growing pairs, the exhaust trail, the rig flight.
u32 worldmap_scene14_director_start(u32 slot);
u32 worldmap_scene14_director_update(u32 slot);
u32 worldmap_scene14_camera_start(u32 slot);
u32 worldmap_scene14_camera_update(u32 slot);
u32 worldmap_scene14_grow_objects_4_5_start(u32 slot);
u32 worldmap_scene14_grow_objects_4_5_update(u32 slot);
u32 worldmap_scene14_grow_objects_6_7_start(u32 slot);
u32 worldmap_scene14_grow_objects_6_7_update(u32 slot);
u32 worldmap_scene14_exhaust_trail_update(u32 slot);
u32 worldmap_scene14_rig_flight_start(u32 slot);
u32 worldmap_scene14_rig_flight_update(u32 slot);

}  // extern "C"

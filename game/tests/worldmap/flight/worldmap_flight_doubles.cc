// The flight picture module's doubles of what the picture does not look at: the effects, the
// music, the encounter timers, the footprints and the landing's heading search do nothing.
#include "runtime/memory.h"
#include "sound/sound.h"
#include "worldmap/effects.h"
#include "worldmap/flying_vehicle.h"
#include "worldmap/worldmap.h"

extern "C" {
u32 worldmap_effects_start_emitters(s32, u32, u32) { return 0; }
u32 worldmap_effects_stop_emitters(s32) { return 0; }
void sound_set_seq_fade(u32, s32, s32) {}
void worldmap_replace_music(u32, s32) {}
void worldmap_encounter_reset_timers() {}
void worldmap_footprints_add(s32, u32) {}
s32 worldmap_find_clear_heading(u32) { return -1; }
}

// The picture holds the vehicle where it was started: its phases' movement stays still.
namespace worldmap::flying {
void fly(Vehicle&) {}
void cruise_on_layer3(Vehicle&) {}
void cruise_elsewhere(Vehicle&) {}
void run_sequence(Vehicle&) {}
}  // namespace worldmap::flying

// The entry of the test module of scenes 10, 13 and 16: each actor routine by number with its
// slot, scene 16's quad builder and fresh actor slots.
#include "runtime/memory.h"
#include "tests/worldmap/scenes/worldmap_scenes_ids.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/scenes/scenes_10_13_16.h"
#include "worldmap/worldmap.h"
#include "worldmap_scenes_10_13_16_ids.h"

using namespace worldmap_scenes_10_13_16_test;

namespace {

// Reads word k of the argument block at kArgs. Words lie four bytes apart, so arg(3) comes from
// kArgs + 12. Nothing here bounds k, and the block has to be filled before qel_test is called with
// an entry that reads it.
u32 arg(u32 k) { return at<u32>(worldmap_scenes_test::kArgs + 4 * k); }

// Direct calls only: the module makes no indirect calls of its own.
u32 call(u32 routine, u32 slot) {
  // The slot goes to the routine unchecked and the routine's own result comes back unchanged. A
  // new routine needs its own case here, or its number ends in the 0xFFFFFFFF below.
  switch (routine) {
    case kScript10Start:
      return worldmap_scene10_script_start(slot);
    case kScript10Update:
      return worldmap_scene10_script_update(slot);
    case kRig10Start:
      return worldmap_scene10_landing_rig_start(slot);
    case kRig10Update:
      return worldmap_scene10_landing_rig_update(slot);
    case kGrowStart:
      return worldmap_scene10_grow_sprites_14_15_start(slot);
    case kGrowUpdate:
      return worldmap_scene10_grow_sprites_14_15_update(slot);
    case kTrailStart:
      return worldmap_scene10_group9_trail_start(slot);
    case kTrailUpdate:
      return worldmap_scene10_group9_trail_update(slot);
    case kBurstUpdate:
      return worldmap_scene10_group10_burst_update(slot);
    case kFloatStart:
      return worldmap_scene10_ground_object16_start(slot);
    case kFloatUpdate:
      return worldmap_scene10_ground_object16_update(slot);
    case kDirector13Start:
      return worldmap_scene13_director_start(slot);
    case kDirector13Update:
      return worldmap_scene13_director_update(slot);
    case kCamera13Start:
      return worldmap_scene13_camera_start(slot);
    case kCamera13Update:
      return worldmap_scene13_camera_update(slot);
    case kEffectsStart:
      return worldmap_scene13_effects_start(slot);
    case kEffectsUpdate:
      return worldmap_scene13_effects_update(slot);
    case kHaloStart:
      return worldmap_scene13_grow_objects_0_1_start(slot);
    case kHaloUpdate:
      return worldmap_scene13_grow_objects_0_1_update(slot);
    case kDirector16Start:
      return worldmap_scene16_director_start(slot);
    case kDirector16Update:
      return worldmap_scene16_director_update(slot);
    case kCamera16Update:
      return worldmap_scene16_camera_update(slot);
    case kObject2Start:
      return worldmap_scene16_fade_object2_start(slot);
    case kObject2Update:
      return worldmap_scene16_fade_object2_update(slot);
    case kObjects01Start:
      return worldmap_scene16_fade_objects_0_1_start(slot);
    case kObjects01Update:
      return worldmap_scene16_fade_objects_0_1_update(slot);
    // The haze start and update take no slot, so whatever the caller passed as b is ignored for
    // them, unlike the strength pair below.
    case kHazeStart:
      return worldmap_scene16_haze_start();
    case kHazeUpdate:
      return worldmap_scene16_haze_update();
    case kStrengthStart:
      return worldmap_scene16_haze_strength_start(slot);
    case kStrengthUpdate:
      return worldmap_scene16_haze_strength_update(slot);
    // No result is taken from the free, so 0 is returned to tell a handled number from an
    // unmatched one.
    case kHazeFree:
      worldmap_scene16_haze_free();
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

// Exported from the WebAssembly module under the plain name qel_test, which the caller looks up.
// Only kCallRoutine uses a (routine number) and b (slot); the fourth parameter is ignored.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32) {
  switch (entry) {
    case kCallRoutine:
      return call(a, b);
    case kBuildQuads16:
      // Four arguments do not fit in a and b, so they come from the block at kArgs. The last two
      // are signed: a stored 0xFFFFFFFF arrives as -1.
      worldmap_scene16_build_translucent_quads(arg(0), arg(1), static_cast<s32>(arg(2)),
                                               static_cast<s32>(arg(3)));
      return 0;
    case kAllocSlots:
      worldmap_actor_alloc_slots();
      return 0;
    case kStart16:
      worldmap_scene16_start();
      return 0;
    case kLeave16:
      worldmap_scene16_leave();
      return 0;
  }
  // An unmatched entry gives the same value as kCallRoutine with an unmatched routine, so the
  // result alone does not show which number was wrong.
  return 0xFFFFFFFF;
}

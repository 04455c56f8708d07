// The world-map scenes test module's entry: the scenes' start and leave routines, the shared
// routines, scene 8's camera and scene 9's camera and rig.
#include "runtime/memory.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/worldmap.h"
#include "worldmap_scenes_ids.h"

using namespace worldmap_scenes_test;

namespace {

// The host writes these words with args() before the call. k counts words, not bytes, so arg(4)
// reads kArgs + 16.
u32 arg(u32 k) { return at<u32>(kArgs + 4 * k); }
s32 sarg(u32 k) { return static_cast<s32>(arg(k)); }

// Direct calls only: the module makes no indirect calls of its own.
u32 run_handler(u32 scene, bool start) {
  // There is no case for 11. Any number outside 8 to 10 and 12 to 18 ends in 0xFFFFFFFF, while a
  // handled scene gives 0 whatever its routine did, so a mistyped scene can be told from a run
  // one.
  switch (scene) {
    case 8:
      start ? worldmap_scene8_start() : worldmap_scene8_leave();
      return 0;
    case 9:
      start ? worldmap_scene9_start() : worldmap_scene9_leave();
      return 0;
    case 10:
      start ? worldmap_scene10_start() : worldmap_scene10_leave();
      return 0;
    case 12:
      start ? worldmap_scene12_start() : worldmap_scene12_leave();
      return 0;
    case 13:
      start ? worldmap_scene13_start() : worldmap_scene13_leave();
      return 0;
    case 14:
      start ? worldmap_scene14_start() : worldmap_scene14_leave();
      return 0;
    case 15:
      start ? worldmap_scene15_start() : worldmap_scene15_leave();
      return 0;
    case 16:
      start ? worldmap_scene16_start() : worldmap_scene16_leave();
      return 0;
    case 17:
      start ? worldmap_scene17_start() : worldmap_scene17_leave();
      return 0;
    case 18:
      start ? worldmap_scene18_start() : worldmap_scene18_leave();
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

// The export name and C linkage let the host find this one function by name. The entry decides
// which of a, b and c count; the rest are ignored.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kStart:
      return run_handler(a, true);
    case kLeave:
      return run_handler(a, false);
    case kTranslucent:
      worldmap_build_translucent_quads(a, b, static_cast<s32>(c));
      return 0;
    case kBlueTranslucent:
      // Four arguments do not fit in a, b and c, so all of them come from kArgs, and the words
      // there must be fresh for this call.
      worldmap_build_blue_translucent_quads(arg(0), arg(1), sarg(2), sarg(3));
      return 0;
    case kQuadColors:
      worldmap_set_quad_colors(arg(0), sarg(1), sarg(2), sarg(3), sarg(4));
      return 0;
    case kStepToward:
      // The signed result crosses as its bit pattern, and the host casts it back: -3 travels as
      // 0xFFFFFFFD.
      return static_cast<u32>(worldmap_step_value_toward(static_cast<s32>(a), static_cast<s32>(b),
                                                         static_cast<s32>(c)));
    case kSpline:
      worldmap_eval_quadratic_bspline(sarg(0), arg(1), arg(2), arg(3), arg(4));
      return 0;
    case kScene8CameraStart:
      // The camera and rig entries hand back the routine's own result, which the tests compare
      // with 1.
      return worldmap_scene8_camera_start(a);
    case kScene8CameraUpdate:
      return worldmap_scene8_camera_update(a);
    case kScene9CameraStart:
      return worldmap_scene9_camera_flight_start(a);
    case kScene9CameraUpdate:
      return worldmap_scene9_camera_flight_update(a);
    case kScene9RigStart:
      return worldmap_scene9_rig_start(a);
    case kScene9RigUpdate:
      return worldmap_scene9_rig_update(a);
    case kAllocSlots:
      // The camera and rig tests call this first, since their routines work on a slot of the
      // allocated table.
      worldmap_actor_alloc_slots();
      return 0;
  }
  return 0xFFFFFFFF;
}

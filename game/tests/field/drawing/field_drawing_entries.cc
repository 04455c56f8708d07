// The field drawing test module's entry: one case per stage under test, its arguments from the
// argument block.
#include "field_drawing_entries.h"

#include "dispatch/dispatchers.h"
#include "field/frame/drawing.h"
#include "gte/gte.h"
#include "system/geometry.h"

using namespace field_drawing_test;

namespace {

// Reads word i of the argument block, which holds eight; the index is not checked.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kCompassStage:
      field_run_compass_stage();
      return 0;
    case kInstanceStage:
      field_run_instance_stage();
      return 0;
    case kSpriteStages:
      field_run_sprite_stages();
      return 0;
    case kActorSprites:
      field_draw_actor_sprites();
      return 0;
    case kAnimationAndShadows:
      field_run_sprite_animation_and_shadows();
      return 0;
    case kMorphStep:
      field_morph_step_instance(arg(0));
      return 0;
    case kSetGeometry:
      // These weights turn a sum of three or four depths into a quarter of their average: for
      // depths of 1200, 3600 * 341 / 4096 gives 299 and 4800 * 256 / 4096 gives 300.
      qel_gte_write_control(gte::ZSF3, 341);
      qel_gte_write_control(gte::ZSF4, 256);
      SetGeomOffset(160, 112);
      SetGeomScreen(static_cast<s32>(arg(0)));
      return 0;
  }
  // An unknown entry answers all ones, apart from the 0 of each handled case.
  return 0xFFFFFFFF;
}

// The field views test module's entry: one case per step under test, its arguments from the
// argument block.
#include "field_views_entries.h"

#include "dispatch/dispatchers.h"
#include "field/frame/drawing.h"
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "system/geometry.h"

using namespace field_views_test;

namespace {

// The argument block holds eight words, so i runs from 0 to 7.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }

}  // namespace

// Arguments travel through the block, so the three unnamed parameters are ignored. Steps without a
// result return 0.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kSetGeometry:
      // These scales make the average depth of three or four corners a quarter of their z: four
      // corners at 500 give 4 * 500 * 256 / 4096 = 125.
      qel_gte_write_control(gte::ZSF3, 341);
      qel_gte_write_control(gte::ZSF4, 256);
      SetGeomOffset(static_cast<s32>(arg(1)), static_cast<s32>(arg(2)));
      SetGeomScreen(static_cast<s32>(arg(0)));
      return 0;
    case kHostCamera:
      field_run_host_camera_stage();
      return 0;
    case kInstanceTest:
      // The matrix is loaded first because the test starts from the geometry unit's registers.
      field_drawing::load_matrix(arg(1));
      return field_test_instance_visibility(arg(0));
    case kGameInstanceTest:
      field_drawing::load_matrix(arg(1));
      return qel_original_field_instance_is_off_screen(arg(0));
    case kActorSprites:
      field_draw_actor_sprites();
      return 0;
    case kActorView:
      field_run_actor_view_step();
      return 0;
    case kWideRedraw:
      field_run_wide_actor_redraw();
      return 0;
    case kLoadMatrix:
      field_drawing::load_matrix(arg(0));
      return 0;
  }
  // The game's own instance test also returns this value for an off-screen instance, so it does
  // not by itself mean an unknown entry.
  return 0xFFFFFFFF;
}

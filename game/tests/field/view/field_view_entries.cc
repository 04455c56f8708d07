// The field view test module's entry: one case per routine under test, its arguments from the
// argument block.
#include "field_view_entries.h"

#include "dispatch/dispatchers.h"
#include "field/script/script.h"
#include "field/view/view.h"
#include "system/geometry.h"
#include "system/system.h"

using namespace field_view_test;

namespace {

// Word i of the argument block as unsigned; arg(2) is at kArguments + 8. The block holds eight
// words and nothing checks i, so it must stay below 8.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

}  // namespace

// Returns the octant for kGetOctant and 0 for the other known entries, whose effects the host
// reads from memory.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kHeapInit:
      heap_init();
      return 0;
    case kRunInstructions:
      field_event_run_instructions(sarg(0));
      return 0;
    case kStep:
      // The opcode byte indexes a table of 4-byte handler addresses, so opcode 5 takes the one at
      // kPrimaryHandlers + 20. This runs a single handler, with pc and the yield flag set
      // beforehand by the fixture's step_from.
      qel_icall_void__aa9e61f5(at<u32>(field::kPrimaryHandlers +
                                       4 * field_script::code_byte(field_script::current().pc)));
      return 0;
    case kCameraStep:
      field_run_camera_step();
      return 0;
    case kBlendElevation:
      field_camera_blend_elevation(static_cast<u16>(arg(0)), sarg(1));
      return 0;
    case kBlendProjection:
      field_camera_blend_projection(sarg(0), sarg(1));
      return 0;
    case kBuildLookat:
      field_camera_build_lookat_matrix(arg(0), arg(1), arg(2));
      return 0;
    case kGetOctant:
      return static_cast<u32>(field_camera_get_octant());
    case kRotatePoint:
      // The angle is the low half of its word, sign-extended: 0xFFFF arrives as -1.
      field_camera_rotate_point_about_center(arg(0), arg(1), static_cast<s16>(arg(2)));
      return 0;
    case kTurnOneOctant:
      field_camera_turn_one_octant(arg(0), arg(1));
      return 0;
    case kTurnToOctant:
      field_camera_turn_to_octant(sarg(0), sarg(1));
      return 0;
    case kScreenPoint:
      field_descriptor_get_screen_point(sarg(0), arg(1), arg(2));
      return 0;
    case kRebuildMatrix:
      field_descriptor_rebuild_matrix(sarg(0));
      return 0;
    case kSetGeometry:
      // The fixture's view_descriptor_at counts on this offset for its expected screen points.
      SetGeomOffset(160, 112);
      SetGeomScreen(sarg(0));
      return 0;
  }
  // An unknown entry gets a value distinct from the 0 of a finished one.
  return 0xFFFFFFFF;
}

// The battle objects' frame test module's entry: one case per routine under test, its arguments
// from the argument words, and frames of the objects' steps in the battle frame's order.
#include "battle/battle.h"
#include "battle_objects_frame_ids.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace battle_objects_frame_test;

namespace {
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
}  // namespace

extern "C" s32 battle_count_stage_steps();

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kClearance:
      battle_keep_selected_object_clear();
      return 0;
    case kUpdateObjects:
      battle_update_objects(static_cast<s32>(arg(0)));
      return 0;
    case kEvent:
      return battle_run_object_animation_event(arg(0), arg(1));
    case kStepChannels:
      battle_step_camera_channels(static_cast<s32>(arg(0)));
      return 0;
    case kAttached:
      battle_update_attached_objects();
      return 0;
    case kFrames:
      // The frame's order: stage steps by the frame's ticks, clearance, objects, channels when
      // active, attachments; the ticks of frame f are byte f of the tick list at argument 1.
      for (u32 f = 0; f < arg(0); f++) {
        battle::area().frameTicks = folded<u8>(arg(1) + f);
        const s32 steps = battle_count_stage_steps();
        battle_keep_selected_object_clear();
        battle_update_objects(steps);
        if (at<u8>(battle::kCameraChannelsActive) != 0) battle_step_camera_channels(steps);
        battle_update_attached_objects();
      }
      return 0;
  }
  return 0xFFFFFFFF;
}

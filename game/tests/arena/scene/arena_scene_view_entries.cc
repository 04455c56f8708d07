// The arena scene picture module's entries, over the bout view's: the scene entries, and each
// scene frame drawn as the tutorial frame draws it (the buffer's order table cleared, the camera
// in the script's view mode, the rig aimed, the view), the order table last drawn and its
// drawing area's top kept.
#include "arena/arena.h"
#include "arena/bout.h"
#include "arena/camera.h"
#include "arena/scene.h"
#include "arena/task.h"
#include "arena_scene_ids.h"
#include "runtime/memory.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "tests/arena/rounds/arena_rounds_ids.h"

extern "C" void arena_view_draw_arena(u32 rig);
extern "C" u32 arena_scene_entry(u32 entry);

namespace {
u32 frames = 0;
}  // namespace

extern "C" {
u32 arena_bout_view_more_entries(u32 entry) { return arena_scene_entry(entry); }

void arena_scene_draw_frame() {
  using namespace arena;
  // The screen's buffers and their drawing areas, as the mode's set-up leaves them.
  if (frames == 0) arena_display_set_resolution(320);
  const u32 b = frames++ & 1;
  at<u8>(kBufferIndex) = static_cast<u8>(b);
  at<u32>(kDrawBuffer) = display_buffer(b);
  const u32 table = display_buffer(b) + 112;
  at<u32>(kOrderTable) = table;
  ClearOTagR(table, 1);
  const u32 rig = at<u32>(arena_rounds_test::kHarnessRig);
  arena_camera_apply_view_mode(at<s32>(kCameraViewMode));
  arena_node_aim_rig_camera(rig);
  SetGeomScreen(192);
  arena_view_draw_arena(rig);
  at<u32>(arena_scene_test::kDrawnOrderTable) = table;
  at<u32>(arena_scene_test::kDrawnTop) =
      static_cast<u32>(at<ArenaDisplayBuffer>(display_buffer(b)).draw.clip.y);
}
}  // extern "C"

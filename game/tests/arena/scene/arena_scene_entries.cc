// The arena scene test modules' entries, above the rounds suite's: the scene routines one by
// one, and whole scenes run frame by frame through the task's yield, each frame drawn by the
// module that draws (the picture's, over the real view).
#include "arena/arena.h"
#include "arena/bout.h"
#include "arena/camera.h"
#include "arena/scene_script.h"
#include "arena/task.h"
#include "arena_scene_ids.h"
#include "runtime/memory.h"
#include "tests/arena/fighting/arena_fighting_ids.h"

using namespace arena_scene_test;

extern "C" void arena_scene_draw_frame();

namespace {
u32 arg(u32 k) { return at<u32>(arena_fighting_test::kArgs + 4 * k); }

u32 run_scene(u32 scene, u32 limit) {
  const bool story = scene == kStoryEndingRun;
  if (story) {
    arena_scene_start_script(arena::kStoryEndingScript);
    at<u8>(arena::kBoutSceneRunning) = 1;
  } else {
    arena_scene_enter(static_cast<s32>(scene));
  }
  u32& frames = at<u32>(kSceneFrames);
  for (frames = 0; frames < limit;) {
    // The tutorial frame runs the script before the bout; the story's bout runs it itself.
    if (!story) arena_scene_run_script();
    arena_bout_update();
    arena_scene_draw_frame();
    frames++;
    if (folded<u8>(at<u32>(arena::kScriptPc)) == 0) return frames;
    arena_task_yield();
  }
  return 0xFFFFFFFF;
}
}  // namespace

extern "C" {
__attribute__((weak)) void arena_scene_draw_frame() {}

u32 arena_scene_entry(u32 entry) {
  switch (entry) {
    case kStartScript:
      arena_scene_start_script(arg(0));
      return 0;
    case kRunScript:
      arena_scene_run_script();
      return 0;
    case kEnter:
      arena_scene_enter(static_cast<s32>(arg(0)));
      return 0;
    case kStartTutorial:
      arena_scene_start_tutorial();
      return 0;
    case kSettle:
      arena_scene_settle_actor_on_floor(arg(0));
      return 0;
    case kRunScene:
      return run_scene(arg(0), arg(1));
    default:
      return 0xFFFFFFFF;
  }
}
}  // extern "C"

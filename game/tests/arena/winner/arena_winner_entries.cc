// The arena winner test module's entries over the bout benchmark module's: the text quads, the
// mode's state change, one frame of the mode's frame loop (the replay, victory and winner frames
// with the view), and the winner screen's opening and closing.
#include "arena/arena.h"
#include "arena/bout.h"
#include "arena/menus.h"
#include "arena/pose.h"
#include "arena/scene.h"
#include "arena/stage.h"
#include "arena/task.h"
#include "arena_winner_ids.h"
#include "runtime/memory.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/arena/fighting/arena_fighting_ids.h"
#include "tests/arena/rounds/arena_rounds_ids.h"

using namespace arena_winner_test;

namespace {
u32 arg(u32 k) { return at<u32>(arena_fighting_test::kArgs + 4 * k); }

void set_up_text() {
  for (u32 b = 0; b < 2; b++) {
    const u32 quads = heap_alloc(arena::kTextQuadBytes, 0);
    for (u32 k = 0; k < arena::kTextQuadBytes; k += 4) folded<u32>(quads + k) = 0;
    at<u32>(arena::kTextQuads + 4 * b) = quads;
  }
  at<s32>(arena::kTextQuadCount) = 0;
  at<s32>(arena::kTextWidthScale) = 256;
}

// A frame of the mode's loop for the state requested last, into display buffer `b`.
void mode_frame(u32 b) {
  using namespace arena;
  at<u8>(kBufferIndex) = static_cast<u8>(b);
  at<u32>(kOrderTable) = display_buffer(b) + 112;
  ClearOTagR(display_buffer(b) + 112, 1);
  at<u32>(kFrameCounter) += 1;
  at<s32>(kNarrowFan) = 0;
  const s32 state = at<s32>(kNextState);
  at<s32>(kModeState) = state;
  const u32 rig = at<u32>(arena_rounds_test::kHarnessRig);
  if (state == kStateReplay) arena_mode_replay_frame(rig);
  if (state == kStateVictory) arena_mode_victory_frame(rig);
  if (state == kStateWinner) arena_mode_winner_frame(rig);
}
}  // namespace

extern "C" {
u32 arena_bout_view_more_entries(u32 entry) {
  switch (entry) {
    case kTextSetUp:
      set_up_text();
      return 0;
    case kSetState:
      arena_mode_set_state(static_cast<s32>(arg(0)));
      return 0;
    case kModeFrame:
      mode_frame(arg(0) & 1);
      return 0;
    case kOpenWinner:
      arena_winner_open_screen(arg(0));
      return 0;
    case kCloseWinner:
      arena_winner_close_screen();
      return 0;
    case kGroundUnderCamera:
      return static_cast<u32>(arena_stage_get_ground_height(arena::kCameraPosition, 0));
    case kSetResolution:
      arena_display_set_resolution(static_cast<s32>(arg(0)));
      return 0;
  }
  return 0xFFFFFFFF;
}
}  // extern "C"

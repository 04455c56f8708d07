// The arena mode's state changes: a request takes effect at the next frame, while its entry
// action runs at once (the replay's rewind into the pose rings, the winner screen for the side
// with more round wins, the victory scene's positions and camera, the background reset).
#include "arena/actor.h"
#include "arena/camera.h"
#include "arena/menus.h"
#include "arena/scene.h"
#include "arena/task.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace arena;

namespace {

Actor& first() { return at<Actor>(kFirstActor); }
Actor& second() { return at<Actor>(kSecondActor); }
VECTOR& saved(u32 k) { return at<VECTOR>(kBoutSavedPositions + sizeof(VECTOR) * k); }

// The replay plays the ring back from where the round began, at most the whole ring.
void rewind_replay() {
  const s32 frames = at<s32>(kBoutFrameCount);
  if (frames > 254) {
    at<s32>(kBoutReplayTimer) = 255;
  } else {
    at<s32>(kBoutReplayTimer) = frames - 2;
    u8& index = at<u8>(kPoseRingIndex);
    index = static_cast<u8>(index - frames);
  }
  saved(0) = first().pos;
  saved(1) = second().pos;
  saved(2) = first().home;
  saved(3) = second().home;
  for (u32 k = 0; k < 4; k++) saved(k).vy = 256;
}

void open_winner_screen() {
  const bool first_wins = first().unkF2 >= second().unkF2;
  arena_winner_open_screen(first_wins ? kFirstActor : kSecondActor);
}

void place_victory() {
  at<s32>(kBoutReplayTimer) = 150;
  at<s32>(kAnimSpeed) = 256;
  SetGeomScreen(512);
  first().pos = saved(0);
  second().pos = saved(1);
  first().home = saved(2);
  second().home = saved(3);
  static constexpr u32 kSides[2] = {kFirstActor, kSecondActor};
  for (const u32 side : kSides) {
    Actor& a = at<Actor>(side);
    a.start_home = a.home;
    a.start = a.pos;
  }
  const u32 winner = at<s32>(kBoutWinnerSide) == 0 ? kFirstActor : kSecondActor;
  const Actor& w = at<Actor>(winner);
  const SceneHeader& h = folded<SceneHeader>(w.header);
  at<s32>(kVictoryAngle) = h.unk24;
  at<s32>(kVictoryHeight) = h.unk26;
  at<s32>(kVictoryFocusHeight) = h.unk28;
  at<s32>(kVictoryDistance) = h.unk2A;
  SetGeomScreen(512);
  const s32 r = libc_rand();
  VECTOR& focus = at<VECTOR>(kCameraFocus);
  VECTOR& eye = at<VECTOR>(kCameraPosition);
  focus.vx = w.pos.vx;
  focus.vy = w.pos.vy;
  focus.vz = w.pos.vz;
  const s32 distance = at<s32>(kVictoryDistance);
  eye.vy = focus.vy - at<s32>(kVictoryHeight) - 1024;
  eye.vx = focus.vx + ((gpu_get_sin(r) * distance * 4) >> 12);
  eye.vz = focus.vz + ((gpu_get_cos(r) * distance * 4) >> 12);
}

}  // namespace

extern "C" {

void arena_mode_set_state(s32 state) {
  at<s32>(kNextState) = state;
  switch (static_cast<u32>(state)) {
    case kStateLeave:
      arena_menu_reset_background();
      break;
    case kStateReplay:
      rewind_replay();
      break;
    case kStateWinner:
      open_winner_screen();
      break;
    case kStateVictory:
      place_victory();
      break;
    default:
      break;
  }
}

}  // extern "C"

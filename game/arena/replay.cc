// The replay frame (mode state 4): the round's last frames played back from both pose rings
// under the orbiting camera, with the blinking caption; the player's right face button skips to
// the victory scene and the direction buttons turn the orbit. A full-length replay (timer 255)
// marks its first poses as started and seeds the orbit; a shorter one carries on the orbit of
// the replay before it.
#include "arena/actor.h"
#include "arena/anchors.h"
#include "arena/camera.h"
#include "arena/effects.h"
#include "arena/fighting.h"
#include "arena/menus.h"
#include "arena/motion.h"
#include "arena/pose.h"
#include "arena/scene.h"
#include "arena/stage.h"
#include "arena/task.h"
#include "runtime/memory.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/pad.h"

using namespace arena;

namespace {

constexpr s32 kFullReplay = 255;
constexpr u16 kPoseStarted = 0x1000;
constexpr u32 kFloorBits = 3u << kActorFloorKindShift;
constexpr s32 kOrbitTurn = 32;

constexpr u32 kSides[2] = {kFirstActor, kSecondActor};

void point_into_rings(u8 i) {
  for (const u32 side : kSides) {
    Actor& a = at<Actor>(side);
    a.pose = address_of(&a.unk9CC[i]);
    a.move = address_of(&a.unk9CC[static_cast<u8>(i + 1)]);
    if (at<s32>(kBoutReplayTimer) == kFullReplay) {
      Pose& m = a.unk9CC[static_cast<u8>(i + 1)];
      m.flags |= kPoseStarted;
      m.unk8 = static_cast<u16>((m.unk8 & 0x00FF) | 1u << 8);
      m.unkA = static_cast<u16>((m.unkA & 0xFF00) | 1u);
    }
  }
}

void play_back() {
  for (const u32 side : kSides) arena_actor_apply_recorded_pose(side);
  for (const u32 side : kSides) arena_actor_place_model(side);
  for (const u32 side : kSides) {
    Actor& a = at<Actor>(side);
    const u32 kept = a.flags;
    const u32 square = arena_stage_get_ground_square(side);
    a.flags = (kept & ~kFloorBits) | ((square >> 24) & 3) << kActorFloorKindShift;
  }
  for (const u32 side : kSides) arena_actor_load_pose_flags(side);
  for (const u32 side : kSides) arena_actor_update_anchors(side);
  for (const u32 side : kSides) arena_actor_test_hits(side);
  arena_effect_advance_frame();
}

void seed_orbit() {
  at<s32>(kCameraOrbitAngle) = libc_rand();
  s32 speed = libc_rand() % 12 + 4;
  if (libc_rand() & 1) speed = -speed;
  at<s32>(kCameraOrbitSpeed) = speed;
  arena_camera_update_orbit(0);
}

}  // namespace

extern "C" {

u16 arena_mode_human_pressed() {
  return at<u16>(at<u8>(kMenuPadPort) == 1 ? pad::kPort0Pressed + pad::kPortStride
                                           : pad::kPort0Pressed);
}

void arena_mode_replay_frame(u32 rig) {
  SetGeomScreen(2048);
  const u8 i = at<u8>(kPoseRingIndex);
  at<u8>(kPoseRingIndex) = static_cast<u8>(i + 1);
  point_into_rings(i);
  if (at<u32>(kFrameCounter) & 8) {
    arena_text_move_cursor(16, 16);
    arena_text_draw_line(address_of("REPLAY"));
  }
  for (const u32 side : kSides) arena_actor_update_shots(side);
  for (const u32 side : kSides) arena_actor_start_frame(side);
  for (const u32 side : kSides) {
    Actor& a = at<Actor>(side);
    a.start_home = a.home;
    a.start = a.pos;
  }
  at<s32>(kHitSparkCount) = 0;
  u8& divisor = at<u8>(kCameraEaseDivisor);
  if (divisor >= 2) divisor = 1;

  pad_merge_queued_states();
  if (arena_mode_human_pressed() & kPadRightFace) arena_mode_set_state(kStateVictory);
  const u16 held =
      at<u16>(at<u8>(kMenuPadPort) == 1 ? pad::kPort0Held + pad::kPortStride : pad::kPort0Held);
  if (held & kButtonLeft) at<s32>(kCameraOrbitAngle) += kOrbitTurn;
  if (held & kButtonRight) at<s32>(kCameraOrbitAngle) -= kOrbitTurn;

  play_back();
  if (at<u8>(kBoutRubberBand) != 0) {
    arena_effect_queue_bolt_by_type(kFirstActor + __builtin_offsetof(Actor, core),
                                    kSecondActor + __builtin_offsetof(Actor, core), 19);
  }
  if (at<s32>(kBoutReplayTimer) == kFullReplay) seed_orbit();
  if (at<s32>(kBoutReplayTimer) == 0) arena_mode_set_state(kStateVictory);
  at<s32>(kBoutReplayTimer) -= 1;
  if (at<s32>(kNextState) != kStateVictory) {
    arena_camera_update_orbit(1);
    at<s32>(kNarrowFan) = 1;  // the view's outline for an orbiting camera
  }
  arena_view_draw_arena(rig);
}

}  // extern "C"

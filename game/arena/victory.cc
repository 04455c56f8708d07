// The victory scene (mode state 8): both fighters back where the round ended, the camera turning
// round the round's winner and kept above the floor, the winner's and the loser's closing poses
// and the banner by the kind of match. It lasts 150 frames from the timer's 149; the right face
// button skips it, and with the overlay's debug switch (any match but computer against
// computer) it starts over instead of ending.
#include "arena/actor.h"
#include "arena/anchors.h"
#include "arena/bout.h"
#include "arena/camera.h"
#include "arena/effects.h"
#include "arena/fighting.h"
#include "arena/menus.h"
#include "arena/motion.h"
#include "arena/pose.h"
#include "arena/scene.h"
#include "arena/separation.h"
#include "arena/stage.h"
#include "arena/task.h"
#include "runtime/memory.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/pad.h"

using namespace arena;

namespace {

constexpr s32 kSceneStart = 149;
constexpr s32 kWinnerPoseFrom = 120;  // the winner strikes its pose once the timer is below
constexpr u8 kClosingRule = 16, kLoserAnim = 9;
constexpr s32 kStandingY = 256;

constexpr u32 kSides[2] = {kFirstActor, kSecondActor};
Actor& first() { return at<Actor>(kFirstActor); }
Actor& second() { return at<Actor>(kSecondActor); }

void open_scene() {
  arena_effect_clear_ground_effects();
  arena_spark_stop_all(at<u32>(kHitSparkEmitter));
  arena_effect_clear_sparkles();
  arena_menu_hide_captions();
  arena_sound_reset();
  const Actor& w = at<s32>(kBoutWinnerSide) != 0 ? second() : first();
  const SceneHeader& h = folded<SceneHeader>(w.header);
  // Rule 16 closes the winner's pose: looping on itself, or held where the header says none.
  const bool loops = h.unk2C != 0;
  at<u8>(kAnimRules + 2 * kClosingRule) = loops ? 1 : 2;
  at<s8>(kAnimRules + 2 * kClosingRule + 1) = static_cast<s8>(loops ? kClosingRule : -1);
  for (const u32 side : kSides) {
    at<Actor>(side).pos.vy = kStandingY;
    at<Actor>(side).start.vy = kStandingY;
  }
}

void count_down() {
  s32& timer = at<s32>(kBoutReplayTimer);
  const s32 was = timer;
  timer -= 1;
  if (was != 0) return;
  if (at<s32>(kDebugEnabled) != 0 && at<s32>(kMatchKind) != kMatchComputers) {
    for (const u32 side : kSides) at<Actor>(side).flags |= kActorQuickBlend;
    timer = kSceneStart;
  } else {
    arena_mode_set_state(kStateDecision);
  }
}

u32 gear_name(const Actor& a) {
  return folded<u32>(kSelectGears + kSelectGearBytes * a.model_id + 8);
}

void banner() {
  arena_text_move_cursor(160, 160);
  const s32 kind = at<s32>(kMatchKind);
  if (at<s32>(kBoutWinnerSide) == 0) {
    arena_camera_update_victory_view(kFirstActor);
    if (kind == kMatchPlayers) arena_text_draw_line_centered(address_of("1PLAYER VICTORY"));
    if (kind == kMatchComputers) arena_text_draw_line_centered(address_of("COM1 VICTORY"));
    if (kind == kMatchPlayerComputer)
      arena_text_draw_line_centered(address_of("YOU WERE VICTORIOUS"));
    return;
  }
  arena_camera_update_victory_view(kSecondActor);
  if (kind == kMatchPlayers) arena_text_draw_line_centered(address_of("2PLAYER VICTORY"));
  if (kind == kMatchComputers) arena_text_draw_line_centered(kSecondComputerBanner);
  if (kind == kMatchPlayerComputer) {
    arena_text_draw_line_centered(address_of("YOU WERE DEFEATED"));
    char name[kNameChars + 1], line[48];
    arena_mode_copy_name(address_of(name), gear_name(second()));
    const u32 argument = address_of(name);
    libc_sprintf(address_of(line), address_of("     BY %s"), address_of(&argument));
    arena_text_draw_line_centered(address_of(line));
  }
}

// The camera stays at least the victory height above the floor under it.
void keep_camera_up() {
  VECTOR& eye = at<VECTOR>(kCameraPosition);
  const s32 lowest = arena_stage_get_ground_height(kCameraPosition, 0) - at<s32>(kVictoryHeight);
  if (lowest < eye.vy) eye.vy = lowest;
}

void move_fighters() {
  for (const u32 side : kSides) at<Actor>(side).state = 0;
  for (const u32 side : kSides) arena_actor_clear_inputs(side);
  for (const u32 side : kSides) arena_actor_start_frame(side);
  at<s32>(kHitSparkCount) = 0;
  for (const u32 side : kSides) arena_actor_update_motion(side);
  arena_actor_apply_velocity(kSecondActor);
  arena_actor_apply_velocity(kFirstActor);
  arena_actors_push_apart();
  arena_actor_place_model(kSecondActor);
  arena_actor_place_model(kFirstActor);
  at<s32>(kModeAnimSpeed) = 256;
}

void closing_poses() {
  // X is the round's winner, Y the fighter knocked out.
  const bool first_out = (first().flags & kActorKnockedOut) != 0;
  Actor& x = first_out ? second() : first();
  Actor& y = first_out ? first() : second();
  x.unk4F = kClosingRule;
  x.unk52 = 0;
  x.anim = at<s32>(kBoutReplayTimer) < kWinnerPoseFrom ? kClosingRule : 0;
  x.flags |= kActorHoldMayEnd;
  y.unk4F = kClosingRule;
  y.unk52 = 0;
  y.anim = kLoserAnim;
  y.flags |= kActorQuickBlend | kActorHoldMayEnd;
}

}  // namespace

extern "C" {

// Names come from the disc: a formatted line never takes more than kNameChars of one.
void arena_mode_copy_name(u32 out, u32 name) {
  u32 n = 0;
  for (; n < kNameChars; n++) {
    const u8 c = folded<u8>(name + n);
    if (c == 0) break;
    folded<u8>(out + n) = c;
  }
  folded<u8>(out + n) = 0;
}

void arena_mode_victory_frame(u32 rig) {
  SetGeomScreen(512);
  if (at<s32>(kBoutReplayTimer) == kSceneStart) open_scene();
  for (const u32 side : kSides) at<Actor>(side).flags &= ~kActorComputer;
  for (const u32 side : kSides) arena_actor_start_frame(side);
  at<s32>(kHitSparkCount) = 0;
  pad_merge_queued_states();
  if (arena_mode_human_pressed() & kPadRightFace) arena_mode_set_state(kStateDecision);
  count_down();
  banner();
  keep_camera_up();
  move_fighters();
  closing_poses();
  for (const u32 side : kSides) arena_actor_record_pose_and_animate(side);
  for (const u32 side : kSides) arena_actor_update_anchors(side);
  arena_frame_event_run(kFirstActor, first().unk998, first().unk99A);
  arena_frame_event_run(kSecondActor, second().unk998, second().unk99A);
  arena_effect_advance_frame();
  arena_view_draw_arena(rig);
}

}  // extern "C"

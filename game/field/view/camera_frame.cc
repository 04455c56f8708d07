// The field frame's camera phase: the sprite view matrix, the view angles and pitch, the camera
// modes with their counters, and the heading control (shoulder-button turns by an octant, the
// push out of octants the camera may not rest in and the turn away from those it may not turn
// into, and the 8-frame interpolation of a turn); then the goals, the view and the facings.
#include "field/actors/actors.h"
#include "field/map_load.h"
#include "field/view/view.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace field_view;

namespace {

constexpr s32 kTurnVelocity = 0x400000;  // an octant in 8 frames, 16.16
constexpr s16 kTurnFrames = 8;
constexpr s32 kOctantTurn = 512;
constexpr u8 kOctantLogicOff = 0xFF;
constexpr u16 kPadL1 = 0x04;
constexpr u16 kPadR1 = 0x08;
constexpr s32 kReleaseFrames = 64;
constexpr s32 kSettledDivisor = 8;
constexpr s32 kQuarterTurn = 1024;

s32& settle_frames() { return at<s32>(field::kCameraSettleFrames); }
s32& release_frames() { return at<s32>(field::kCameraReleaseFrames); }

bool octant_blocked(u8 mask, s32 octant) {
  return (mask & at<u8>(field::kCameraOctantBits + static_cast<u32>(octant & 7))) != 0;
}

void start_turn(FieldView& v, s32 direction) {
  v.heading_velocity = direction * kTurnVelocity;
  v.heading += static_cast<u32>(direction * kOctantTurn);
  v.heading_steps = kTurnFrames;
}

// Out of an octant the camera may not rest in, on in the direction it was turning (forward when
// it was not turning an octant).
void push_out(FieldView& v) {
  const bool turning = v.heading_velocity == kTurnVelocity || v.heading_velocity == -kTurnVelocity;
  start_turn(v, turning && v.heading_velocity < 0 ? -1 : 1);
}

// The position (1 to 7) of the first octant in the search order that the mask leaves open, 0
// when it closes them all.
s32 first_open(u8 mask, s32 octant, const s8 (&order)[7]) {
  for (u32 i = 0; i < 7; ++i) {
    qel_loop_poll();
    if (!octant_blocked(mask, octant + order[i])) return static_cast<s32>(i) + 1;
  }
  return 0;
}

// Away from an octant the camera may not turn into, toward the nearer open one (ties forward).
void turn_away(FieldView& v, u8 mask, s32 octant) {
  static constexpr s8 kForward[7] = {1, 2, 3, 4, -3, -2, -1};
  static constexpr s8 kBackward[7] = {-1, -2, -3, 4, 3, 2, 1};
  const s32 forward = first_open(mask, octant, kForward);
  const s32 backward = first_open(mask, octant, kBackward);
  start_turn(v, backward >= forward ? 1 : -1);
}

// L1 turns to the lower heading, R1 to the higher; with both held L1's turn is already running.
void player_turns(FieldView& v, u8 mask, s32 octant) {
  const u16 held = at<u16>(field::kPadPort0Held);
  const bool free = (v.flags & FieldView::kHold) == 0;
  if ((held & kPadL1) && free && v.heading_steps == 0 && !octant_blocked(mask, octant - 1)) {
    start_turn(v, -1);
  }
  if ((held & kPadR1) && free && v.heading_steps == 0 && !octant_blocked(mask, octant + 1)) {
    start_turn(v, 1);
  }
}

// A running turn steps the displayed heading; it ends exactly on the goal heading.
void advance_turn(FieldView& v) {
  if (v.heading_steps != 0) {
    v.heading_high += v.heading_velocity;
    v.heading_angles.vy = static_cast<s16>(v.heading_high >> 16);
    v.heading_steps -= 1;
  }
  if (v.heading_steps == 0) v.heading_angles.vy = static_cast<s16>(v.heading);
}

void measure_angles(FieldView& v) {
  v.view_angle =
      static_cast<s16>(ratan2(v.target.vz - v.eye.vz, v.target.vx - v.eye.vx) - kQuarterTurn);
  v.angle = static_cast<s16>(
      ratan2(v.target_goal.vz - v.eye_goal.vz, v.target_goal.vx - v.eye_goal.vx) - kQuarterTurn);
  const s32 planar =
      field_compute_planar_length((v.target.vx - v.eye.vx) >> 16, (v.target.vz - v.eye.vz) >> 16);
  at<s32>(field::kCameraPitch) = ratan2(planar, static_cast<s16>((v.target.vy - v.eye.vy) >> 16));
}

// Every fourth frame of the follow mode the chase divisors come down by 2 toward 8.
s32 relaxed(s32 divisor) { return divisor <= kSettledDivisor ? kSettledDivisor : divisor - 2; }

void step_mode(FieldView& v) {
  switch (v.mode) {
    case FieldView::kReturning:
      settle_frames() = 0;
      release_frames() += 1;
      if (release_frames() > kReleaseFrames) v.mode = FieldView::kFollow;
      step_heading();
      step_follow_goals();
      return;
    case FieldView::kFollow:
      release_frames() = 0;
      if ((settle_frames() & 3) == 0) {
        v.target_a = relaxed(v.target_a);
        v.target_b = relaxed(v.target_b);
      }
      settle_frames() += 1;
      step_heading();
      step_follow_goals();
      return;
    case FieldView::kScripted:
      settle_frames() = 0;
      release_frames() = 0;
      step_scripted_goals();
      return;
    default:
      return;  // goals frozen
  }
}

}  // namespace

namespace field_view {

void step_heading() {
  FieldView& v = view();
  const u8 rest = v.heading_blocks[0], turn = v.heading_blocks[1];
  if (rest != kOctantLogicOff && turn != kOctantLogicOff) {
    const s32 o = (v.heading_angles.vy >> 9) & 7;
    if (v.heading_steps == 0) {
      if (octant_blocked(rest, o)) push_out(v);
      if (octant_blocked(turn, o)) turn_away(v, turn, o);
    }
    player_turns(v, turn, o);
  }
  advance_turn(v);
}

}  // namespace field_view

extern "C" {

// With a debug monitor attached the CPU-time mark stops the game, so the monitor's own camera
// routines after it are never reached.
void field_run_camera_step() {
  if (at<s32>(field::kMonitorAbsent) == 0) field_debug_mark_cpu_time();
  FieldView& v = view();
  MATRIX& sprite_view = at<MATRIX>(field::kSpriteViewMatrix);
  gpu_build_rotation_matrix(address_of(&work().sprite_angles), address_of(&sprite_view));
  sprite_view.t[0] = sprite_view.t[1] = sprite_view.t[2] = 0;
  measure_angles(v);
  step_mode(v);
  step_view();
  if (at<s32>(field::kEventActorCount) >= 1) step_facing();
}

}  // extern "C"

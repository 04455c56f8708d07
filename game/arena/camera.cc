// The arena camera's frame steps. Every length times a sine or cosine is shifted down by 12 as
// a 32-bit product; divisions truncate as the console's do. The horizontal moves stay inside the
// stage by the floor's boundary; the heights are kept above the floor.
#include "arena/camera.h"

#include "arena/actor.h"
#include "arena/scene.h"
#include "arena/stage.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/console.h"
#include "system/gpu.h"
#include "system/pad.h"

using namespace arena;

namespace {

constexpr s32 kPositionLimit = 15616, kFramingLimit = 14848;
constexpr s32 kQuarterTurn = 1024;
constexpr s32 kAbovePair = 160;
constexpr s32 kFarApart = 3072, kFarLift = 768;
constexpr s32 kFloorClearance = 256;
constexpr u8 kRestingDivisor = 100;
constexpr s32 kOrbitRadius = 3072;
constexpr s32 kVictoryNearest = 511;

Actor& first() { return folded<Actor>(kFirstActor); }
Actor& second() { return folded<Actor>(kSecondActor); }
VECTOR& focus() { return at<VECTOR>(kCameraFocus); }
VECTOR& position() { return at<VECTOR>(kCameraPosition); }

// 4096 stands for 1.0, so 208 at a sine of 2048 gives 104. The unsigned multiply wraps on
// overflow, where a signed one would be undefined, and the cast back keeps the sign for the shift.
// Negative results round down, unlike those of div.
s32 turned(s32 length, s32 angle, bool cosine) {
  const s32 t = cosine ? gpu_get_cos(angle) : gpu_get_sin(angle);
  return static_cast<s32>(static_cast<u32>(t) * static_cast<u32>(length)) >> 12;
}
s32 div(s32 a, s32 b) { return qel_mips_div(a, b); }

// Direction from the second fighter to the first, measured from the z axis because x is passed
// first.
s32 heading() { return ratan2(first().pos.vx - second().pos.vx, first().pos.vz - second().pos.vz); }

// Which side of the fighters' line the camera takes: the candidate nearer the camera.
void choose_side(s32 h, const VECTOR& f, s32 radius) {
  // Both candidates lie on the circle around the focus, a quarter turn to either side of the
  // fighters' line, and are stored relative to the camera so that their flat lengths can be
  // compared.
  VECTOR a = {f.vx + turned(radius, h - kQuarterTurn, false) - position().vx, -position().vy,
              f.vz + turned(radius, h - kQuarterTurn, true) - position().vz, 0};
  VECTOR b = {f.vx + turned(radius, h + kQuarterTurn, false) - position().vx, -position().vy,
              f.vz + turned(radius, h + kQuarterTurn, true) - position().vz, 0};
  // Keeping the nearer side stops the camera from swinging across when the fighters trade places.
  // On a tie the strict comparison picks the first candidate, at minus a quarter turn.
  const bool nearer_b =
      arena_vector_get_flat_length(address_of(&b)) < arena_vector_get_flat_length(address_of(&a));
  at<s32>(kCameraSideOffset) = nearer_b ? kQuarterTurn : -kQuarterTurn;
  at<u8>(kCameraMirrored) = nearer_b ? 0 : 1;
}

void focus_on_pair() {
  focus().vx = (first().pos.vx + second().pos.vx) / 2;
  // Smaller y is higher, so the subtraction raises the focus above the midpoint.
  focus().vy = (first().pos.vy + second().pos.vy) / 2 - kAbovePair;
  focus().vz = (first().pos.vz + second().pos.vz) / 2;
}

// A quarter of the distance, held at 768 from 3072 on. Since 3072 / 4 is 768, the lift has no jump
// at the limit.
s32 pair_lift(s32 apart) { return apart >= kFarApart ? kFarLift : apart / 4; }

s32 floor_under(VECTOR& p) { return arena_stage_get_ground_height(address_of(&p), 0); }

void view_mode_zero() {
  const s32 h = heading();
  const s32 apart = arena_vector_get_distance(kFirstActor, kSecondActor);
  // Two thirds of the distance plus 192, so fighters 1200 apart give a radius of 992 and the
  // camera keeps some room when they touch.
  const s32 radius = (2 * apart) / 3 + 192;
  at<s32>(kCameraRadius) = radius;
  focus_on_pair();
  choose_side(h, focus(), radius);
  // Read only after choose_side has stored this frame's side; reading it earlier would place the
  // target by the last frame's choice.
  const s32 side = at<s32>(kCameraSideOffset);
  VECTOR target = {focus().vx + turned(radius, h + side, false), 0,
                   focus().vz + turned(radius, h + side, true), 0};
  target.vy = focus().vy - at<s32>(kCameraPairLift) - pair_lift(apart);
  const s32 g = floor_under(target);
  // The floor is sampled at the target, not at the camera, and the target stays at least 256 above
  // it.
  if (g - kFloorClearance < target.vy) target.vy = g - kFloorClearance;
  // The divisor must not be 0. It serves for one frame and is then put back to 100, so a smaller
  // one stored beforehand gives a single quick move; 1 covers the whole gap.
  const s32 d = at<u8>(kCameraEaseDivisor);
  // These divisions truncate, so at a divisor of 100 a gap of 99 or less gives no movement and the
  // camera comes to rest slightly short of its target.
  VECTOR step = {div(target.vx - position().vx, d), div(target.vy - position().vy, d),
                 div(target.vz - position().vz, d), 0};
  // Receives the step by address and may shorten it, so it has to run before the step is added to
  // the position.
  arena_stage_keep_step_inside(kCameraPosition, address_of(&step), kPositionLimit);
  at<u8>(kCameraEaseDivisor) = kRestingDivisor;
  position().vx += step.vx;
  position().vy += step.vy;
  position().vz += step.vz;
}

void follow_fighter(const Actor& a, s32 lift) {
  at<s32>(kCameraViewLift) = lift;
  VECTOR target = a.core;
  // Cancels the kCameraViewLift that arena_camera_ease_focus subtracts, so the focus settles on
  // the fighter's core itself.
  target.vy += lift;
  arena_camera_ease_focus(address_of(&target), 16);
  VECTOR behind = {a.pos.vx + turned(208, a.angle + 2688, false), a.pos.vy - lift - 32,
                   a.pos.vz + turned(208, a.angle + 2688, true), 0};
  arena_camera_ease_position(address_of(&behind), 70);
  const s32 g = floor_under(position());
  // Keeps the camera at least lift + 64 above the floor, 224 for a lift of 160. It is applied
  // after easing because the floor is sampled at the new position.
  if (g - lift - 64 < position().vy) position().vy = g - lift - 64;
}

void ease_focus_to(const Actor& a, s32 lift_to_zero) {
  at<s32>(kCameraViewLift) = lift_to_zero;
  VECTOR target = a.pos;
  target.vy -= kAbovePair;
  arena_camera_ease_focus(address_of(&target), 4);
}

struct DebugButton {
  u16 mask;
  u32 value;
  s32 change;
};
// Entries come in pairs that change one value in opposite directions. Every held bit is applied,
// so holding both of a pair cancels out.
constexpr DebugButton kVictoryButtons[] = {
    {0x1000, kVictoryFocusHeight, 4}, {0x4000, kVictoryFocusHeight, -4},
    {0x0010, kVictoryHeight, 4},      {0x0040, kVictoryHeight, -4},
    {0x2000, kVictoryAngle, -32},     {0x8000, kVictoryAngle, 32},
    {0x0008, kVictoryDistance, -16},  {0x0002, kVictoryDistance, 16}};

void print_value(const char* format, s32 value) {
  // The console gets a block of exactly one value, so the format must have a single conversion.
  const s32 arguments[1] = {value};
  console_printf(address_of(format), address_of(arguments));
}

}  // namespace

extern "C" {

// Rounds away from zero so that easing reaches its target: with divisor 16 a gap of 5 gives 20 /
// 16 = 1, one of -5 gives -1 and 0 gives 0. Plain division would stall at gaps below the divisor.
// The divisor must be at least 1.
s32 arena_camera_ease_step(s32 target, s32 current, s32 divisor) {
  const s32 d = target - current;
  return div(d + (d < 0 ? 1 - divisor : divisor - 1), divisor);
}

void arena_camera_ease_focus(u32 target, s32 divisor) {
  const VECTOR& t = folded<VECTOR>(target);
  VECTOR& f = focus();
  f.vx += arena_camera_ease_step(t.vx, f.vx, divisor);
  f.vz += arena_camera_ease_step(t.vz, f.vz, divisor);
  // Uses the view lift as last stored, so a caller that depends on it has to set it before
  // calling.
  f.vy += arena_camera_ease_step(t.vy - at<s32>(kCameraViewLift), f.vy, divisor);
}

void arena_camera_ease_position(u32 target, s32 divisor) {
  const VECTOR& t = folded<VECTOR>(target);
  VECTOR& p = position();
  VECTOR s = {arena_camera_ease_step(t.vx, p.vx, divisor),
              arena_camera_ease_step(t.vy, p.vy, divisor),
              arena_camera_ease_step(t.vz, p.vz, divisor), 0};
  // All three steps are worked out from the old position and limited together before any is added.
  arena_stage_keep_step_inside(kCameraPosition, address_of(&s), kPositionLimit);
  p.vx += s.vx;
  p.vy += s.vy;
  p.vz += s.vz;
}

void arena_camera_apply_view_mode(s32 mode) {
  switch (mode) {
    case 0:
      view_mode_zero();
      break;
    case 1:
      ease_focus_to(first(), 0);
      break;
    case 2:
      ease_focus_to(second(), 0);
      break;
    case 3:
      follow_fighter(first(), 160);
      break;
    case 4:
      follow_fighter(first(), 128);
      break;
    // Unlike the other views this one places focus and camera directly, with no easing, stage
    // limit or floor test.
    case 5: {
      const Actor& b = second();
      focus() = b.pos;
      focus().vy -= 192;
      position().vx = focus().vx + turned(224, b.angle + 2304, false);
      position().vy = b.pos.vy - 208;
      position().vz = focus().vz + turned(224, b.angle + 2304, true);
      break;
    }
    default:
      break;
  }
}

void arena_camera_frame_actors_for_bout() {
  // While a scene runs, the pair's heading and flat distance below are not refreshed either, and
  // the brain's range tests then read their last values.
  if (at<u8>(kBoutSceneRunning) != 0) return;
  const s32 h = heading();
  // Stored ahead of the camera work because the fighters' brains use both values, for the retreat
  // heading and for nearly all range tests.
  at<s32>(kBoutPairHeading) = h;
  at<s32>(kBoutPairFlatDistance) = arena_vector_get_flat_distance(kFirstActor, kSecondActor);
  const s32 apart = arena_vector_get_distance(kFirstActor, kSecondActor);
  focus_on_pair();
  const s32 radius = (2 * apart) / 3 + 192;
  choose_side(h, focus(), radius);
  const s32 side = at<s32>(kCameraSideOffset);
  VECTOR target = {focus().vx + turned(radius, h + side, false), focus().vy - pair_lift(apart) - 64,
                   focus().vz + turned(radius, h + side, true), 0};
  const s32 d = at<u8>(kCameraEaseDivisor);
  VECTOR step = {div(target.vx - position().vx, d), 0, div(target.vz - position().vz, d), 0};
  // Only the horizontal step is limited here, with the tighter framing limit. The height follows
  // separately, since its floor is sampled where the camera has arrived.
  arena_stage_keep_step_inside(kCameraPosition, address_of(&step), kFramingLimit);
  position().vx += step.vx;
  position().vz += step.vz;
  const s32 g = floor_under(position());
  if (g - kFloorClearance < target.vy) target.vy = g - kFloorClearance;
  position().vy += div(target.vy - position().vy, d);
  at<u8>(kCameraEaseDivisor) = kRestingDivisor;
}

void arena_camera_update_orbit(s32 slow) {
  const s32 u = at<s32>(kBoutReplayTimer);
  const bool first_wins = at<s32>(kBoutWinnerSide) == 0;
  const Actor& s = first_wins ? first() : second();
  const Actor& o = first_wins ? second() : first();
  // Weight in 256ths of the move from the winner to the other fighter: 0 up to a timer of 160, 16
  // at 161, 128 at 168 and 256 from 176 on.
  const s32 v = u > 176 ? 256 : (u <= 160 ? 0 : 16 * u - 2560);
  at<s32>(kCameraRadius) = kOrbitRadius;
  VECTOR target = {s.pos.vx + div(v * (o.pos.vx - s.pos.vx), 256),
                   s.pos.vy + div(v * (o.pos.vy - s.pos.vy), 256) - kAbovePair,
                   s.pos.vz + div(v * (o.pos.vz - s.pos.vz), 256), 0};
  // With slow set, the focus covers a third of the gap each frame; otherwise it lands on the
  // target at once.
  const s32 share = slow != 0 ? 3 : 1;
  focus().vx += div(target.vx - focus().vx, share);
  focus().vy += div(target.vy - focus().vy, share);
  focus().vz += div(target.vz - focus().vz, share);
  // Cut to 16 bits so that a growing timer only wraps the angle. 65536 is a multiple of the
  // 4096-unit turn, so the direction is unaffected.
  const s32 k = static_cast<s16>(at<s32>(kCameraOrbitAngle) + at<s32>(kCameraOrbitSpeed) * u);
  // The whole way to the orbit point, without easing, so only the stage limit can hold the camera
  // off the circle.
  VECTOR step = {focus().vx + turned(kOrbitRadius, k, false) - position().vx, 0,
                 focus().vz + turned(kOrbitRadius, k, true) - position().vz, 0};
  arena_stage_keep_step_inside(kCameraPosition, address_of(&step), kPositionLimit);
  position().vx += step.vx;
  position().vz += step.vz;
  const s32 g = floor_under(position());
  // Rises by 6 per timer unit: at 100 the camera is 600 + 512 = 1112 above the focus. The smaller
  // value wins below, so it does not sink under the floor.
  const s32 sink = focus().vy - 6 * u - 512;
  position().vy = g < sink ? g : sink;
}

void arena_camera_update_victory_view(u32 actor) {
  const Actor& a = folded<Actor>(actor);
  // Adjusts the stored view values before they are read below, so a press shows in the same frame
  // and the change remains afterwards.
  if (at<s32>(kDebugEnabled) != 0) {
    const u16 held = at<u16>(pad::kPort0Held);
    for (const DebugButton& b : kVictoryButtons) {
      if (held & b.mask) at<s32>(b.value) += b.change;
    }
    print_value("ANG %x\n", at<s32>(kVictoryAngle) & 0xFFF);
    print_value("REF %x\n", at<s32>(kVictoryFocusHeight));
    print_value("CAM %x\n", at<s32>(kVictoryHeight));
    print_value("LEN %x\n", at<s32>(kVictoryDistance));
  }
  VECTOR f = {a.core.vx, a.pos.vy - at<s32>(kVictoryFocusHeight), a.core.vz, 0};
  arena_camera_ease_focus(address_of(&f), 8);
  const s32 angle = a.angle + at<s32>(kVictoryAngle), distance = at<s32>(kVictoryDistance);
  VECTOR p = {a.pos.vx + turned(distance, angle, false), a.pos.vy - at<s32>(kVictoryHeight),
              a.pos.vz + turned(distance, angle, true), 0};
  arena_camera_ease_position(address_of(&p), 16);
  // Pushes the camera up and along x until it is at least 512 from the fighter. Both coordinates
  // drop by 2 on each pass, so the distance must grow in the end and the loop finishes.
  while (arena_vector_get_distance(kCameraPosition, actor) <= kVictoryNearest) {
    position().vy -= 2;
    position().vx -= 2;
    qel_loop_poll();
  }
}

}  // extern "C"

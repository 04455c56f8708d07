// A player's pad steering its fighter: new presses queued as commands, held buttons as the
// guard and the dash, the stick (or the direction pad) fed into the four drive accumulators
// whose difference gives the drive magnitude and heading; the back dash asked for on the
// stick's first backward frame. And the pad's vibration, which only a player's own side feels.
#include "arena/actor.h"
#include "arena/camera.h"
#include "arena/fighting.h"
#include "arena/pose.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/pad.h"

using namespace arena;

namespace {

// Each frame the pad is turned into three things on the actor: queued commands, held flags, and a
// drive magnitude with a heading. The drive is not the stick itself: four accumulators, one per
// direction, rise by a gain and fall by a loss, which gives the fighter its run-up and slowing.
// The guard is handled before the drive because it raises the loss and stops the growth. The back
// dash is judged from the raw stick angle, not from the accumulators, so it answers without that
// delay.
constexpr u32 kGuardRaiseMask = 7u << 3;
constexpr u32 kBrake = 1u << 8;
constexpr u32 kCameraSide = 1u << 17;
constexpr u8 kKindSlowOnSand = 1u << 2;

constexpr u16 kL1 = 0x04;
constexpr u16 kR1 = 0x08;
constexpr u16 kTop = 0x10;
constexpr u16 kRight = 0x20;
constexpr u16 kBottom = 0x40;
constexpr u16 kLeft = 0x80;
constexpr u16 kUp = 0x1000;
constexpr u16 kDirectionRight = 0x2000;
constexpr u16 kDown = 0x4000;
constexpr u16 kDirectionLeft = 0x8000;
constexpr u16 kDirections = kUp | kDirectionRight | kDown | kDirectionLeft;

constexpr s32 kAnalogKinds[] = {3, 4};
constexpr s32 kFull = 256;
constexpr s32 kDeadZone = 48;
constexpr s32 kReplayState = 4;

s32 max0(s32 v) { return v < 0 ? 0 : v; }
s32 smaller(s32 a, s32 b) { return a < b ? a : b; }
s32 magnitude(s32 v) { return v < 0 ? -v : v; }

// One stick axis into its two accumulators: `low` grows while the axis is below the centre,
// `high` while above; both decay otherwise.
void feed_axis(s32 value, s32 span, s32& low, s32& high, s32 gain, s32 loss, bool grow) {
  // `span` is twice the distance from the centre, so it caps an accumulator at the stick's own
  // tilt. At value 192 the span is 128: 120 with a gain of 20 becomes 128, not 140. Easing the
  // stick back pulls a larger accumulator straight down to the new cap.
  bool high_grew = false;
  if (value >= 128) {
    low = max0(low - loss);
    if (value > 128 && grow) {
      high = smaller(high + gain, span);
      high_grew = true;
    }
  } else if (grow) {
    low = smaller(low + gain, magnitude(span));
  } else {
    low = max0(low - loss);
  }
  if (!high_grew) high = max0(high - loss);
}

void feed_button(bool held, s32& v, s32 gain, s32 loss, bool grow) {
  v = held && grow ? smaller(v + gain, kFull) : max0(v - loss);
}

}  // namespace

extern "C" {

void arena_actor_read_pad(u32 actor) {
  Actor& a = folded<Actor>(actor);
  const u32 port = (a.flags & kActorSecondSide) != 0 ? 1 : 0;
  const s32 controller = pad_get_controller_kind(port);
  const u16 held = at<u16>(pad::kPort0Held + pad::kPortStride * port);
  // The cast keeps the low byte, which holds the shoulder and face buttons; the directions lie in
  // the high byte and are read from `held`.
  const u8 pressed = static_cast<u8>(at<u16>(pad::kPort0Pressed + pad::kPortStride * port));
  s32 x, y;
  if (controller == kAnalogKinds[0] || controller == kAnalogKinds[1]) {
    x = at<u8>(pad::kPort0LeftStickX + pad::kPortStride * port);
    y = at<u8>(pad::kPort0LeftStickY + pad::kPortStride * port);
  } else {
    x = static_cast<s32>(pad_get_dpad_stick_x(held));
    y = static_cast<s32>(pad_get_dpad_stick_y(held));
  }
  // A computer's fighter leaves here with its fields untouched by the pad.
  if ((a.flags & kActorComputer) != 0) return;

  // The camera went round: the stick turns with it, the fighter keeps its facing.
  const bool side = at<u8>(kCameraMirrored) != 0;
  // Runs only when the side changes, so the half turn (2048 of 4096 units) is added once per
  // change and not every frame.
  if (((a.flags & kCameraSide) != 0) != side) {
    a.unkCE = static_cast<s16>(side ? -a.unkCC : a.unkCC);
    a.unk648 += 2048;
    a.unkFC += 2048;
    a.flags = (a.flags & ~kCameraSide) | (side ? kCameraSide : 0);
  }

  if ((pressed & kTop) != 0) {
    arena_actor_queue_input(actor, kCommandAttackA);
    a.unk1660 += 1;
  }
  if ((pressed & kRight) != 0) {
    arena_actor_queue_input(actor, kCommandAttackB);
    a.unk1660 += 1;
  }
  if ((pressed & kR1) != 0) {
    arena_actor_queue_input(actor, kCommandSpecial);
    a.unk165C += 1;
  }
  if ((pressed & kLeft) != 0) {
    // Cleared first, so the jump does not wait behind commands queued earlier.
    arena_actor_clear_inputs(actor);
    arena_actor_queue_input(actor, kCommandJump);
  }
  if ((held & kBottom) != 0) a.flags |= kActorDashHeld;
  if ((pressed & kBottom) != 0) arena_actor_clear_inputs(actor);

  s32 brake = a.brake;
  if ((held & kL1) != 0) {
    a.flags |= kActorGuardHeld | kBrake;
    arena_actor_clear_inputs(actor);
    brake *= 4;
  } else {
    a.flags &= ~kGuardRaiseMask;
  }

  const u32 floor = (a.flags >> kActorFloorKindShift) & 3;
  const bool slow_kind = (a.kind & kKindSlowOnSand) != 0;
  s32 gain = a.accel;
  if ((floor == 3 && !slow_kind) || (floor == 1 && slow_kind)) gain /= 2;
  const bool grow = (a.flags & kBrake) == 0;
  // With growth stopped the loss is two thirds of the brake, which L1 has already multiplied by 4:
  // a brake of 12 costs 12 a frame when running free and 2 * 48 / 3 = 32 under guard.
  const s32 loss = grow ? brake : (2 * brake) / 3;

  const s32 sy = 2 * y - 256;
  const s32 sx = 2 * x - 256;
  s16 sigma = static_cast<s16>(ratan2(sy, sx) + a.unkCE);
  // A held direction button takes the accumulators over from the stick; `sigma` still comes from x
  // and y.
  if ((held & kDirections) == 0) {
    const s32 m = SquareRoot0(sy * sy + sx * sx);
    feed_axis(y, sy, a.unk8C, a.unk94, gain, loss, grow);
    // Near the centre the angle means nothing, and unkCE alone could place it in the backward
    // sector. The limit of 48 is in doubled units: x = 148, y = 128 gives 40 and counts as rest.
    if (m < kDeadZone) sigma = 0;
    feed_axis(x, sx, a.unk88, a.unk90, gain, loss, grow);
  } else {
    feed_button((held & kUp) != 0, a.unk8C, gain, loss, grow);
    feed_button((held & kDirectionRight) != 0, a.unk90, gain, loss, grow);
    feed_button((held & kDown) != 0, a.unk94, gain, loss, grow);
    feed_button((held & kDirectionLeft) != 0, a.unk88, gain, loss, grow);
  }

  const s32 dx = a.unk90 - a.unk88;
  const s32 dz = a.unk8C - a.unk94;
  const s32 heading = ratan2(dx, dz);
  const s32 n = SquareRoot0(dz * dz + dx * dx);
  // The magnitude is 0, or from 48 to 256. Two full accumulators at right angles give about 362
  // and are cut to 256, so a diagonal is no faster than a straight run.
  if (n > 255) {
    a.state = kFull;
    a.target_angle = heading + a.unkCE;
  } else if (n < kDeadZone) {
    a.state = 0;
    a.target_angle = 0;
  } else {
    a.state = n;
    a.target_angle = heading + a.unkCE;
  }

  // The mask brings negative angles into one turn: -3000 becomes 1096, inside the backward quarter
  // turn centred on 1024.
  const s32 back = sigma & 0xFFF;
  if (back >= 513 && back <= 1535) {
    arena_actor_queue_back_dash(actor);
    // Set after the call, so during it the flag still tells how the stick stood on the previous
    // frame.
    a.flags |= kActorStickBack;
  } else {
    a.flags &= ~kActorStickBack;
  }
}

void arena_actor_vibrate_pad(u32 actor, s32 frames) {
  if (at<s32>(kModeState) == kReplayState) return;
  const Actor& a = folded<Actor>(actor);
  const bool computer = (a.flags & kActorComputer) != 0;
  const ArenaSettings& settings = at<ArenaSettings>(kSettings);
  if ((a.flags & kActorSecondSide) != 0) {
    // The second port's motor runs only in match kinds 2 and 4. The timer is overwritten, not
    // added to, so a new request replaces what was left of the last.
    const s32 match = at<s32>(kMatchKind);
    if ((match != 2 && match != 4) || computer) return;
    if ((settings.vibration_port2 & 1) != 0) {
      at<Actuator>(pad::kActuators + pad::kActuatorSize).timer = static_cast<s16>(frames);
    }
    return;
  }
  if (computer) return;
  if ((settings.vibration_port1 & 1) != 0)
    at<Actuator>(pad::kActuators).timer = static_cast<s16>(frames);
}

}  // extern "C"

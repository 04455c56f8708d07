// The actors' shake, swing, stop and sync commands. Shakes slide the running actor's drawn model
// out and back, swings turn it about its vertical axis like a door; `flags` bit 0x100000 says the
// model is out, so each command of a pair is skipped in the state it would produce.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/script/script.h"
#include "field/view/audio.h"
#include "field/view/view.h"
#include "system/gpu.h"

using field_actors::whole;
using field_script::advance;
using field_script::current;
using field_script::current_index;
using field_script::operand_byte;

namespace {

constexpr u32 kFlagHidden = 0x1;
constexpr u32 kFlagModelOut = 0x100000;
constexpr u32 kStateUnderWay = 0x20;
constexpr s32 kShakeUp = 0x1000;
constexpr s32 kShakeDown = 0x1001;
constexpr s32 kQuarterTurn = 1024;
constexpr u32 kCounterLimit = 256;  // the 8-bit counter's steps end a longer shake at 255
constexpr u32 kSwingSteps = 31;
constexpr s16 kSwingStep = 32;
constexpr u16 kFacingOnly = 0x8000;

FieldDescriptor& event_descriptor() {
  return folded<FieldDescriptor>(at<u32>(field::kCurrentEventDescriptor));
}

// One pair's shared run: a skipped command advances at once; the first run starts the sound
// (and `start` its own set-up); later runs count and `step` until `frames` counts are reached,
// then the model's state is `out` and the command ends. Every run rebuilds the matrix.
struct Motion {
  bool out;
  u32 length;
  s32 frames;
};
template <class Start, class Step>
void run_motion(const Motion& m, Start start, Step step) {
  FieldActor& a = current();
  if (((a.flags & kFlagModelOut) != 0) == m.out) {
    advance(m.length);
  } else if ((a.state & kStateUnderWay) == 0) {
    a.state |= kStateUnderWay;
    a.shake_step = 0;
    field_sound_play_effect(field_actors::kShakeSound, field_actors::kShakeSoundSlot);
    start(a);
  } else {
    const u32 next = a.shake_step + 1u;
    a.shake_step = static_cast<u8>(next);
    const s32 limit = m.frames < static_cast<s32>(kCounterLimit) ? m.frames : kCounterLimit;
    if (static_cast<s32>(next) < limit) {
      step(a);
    } else {
      a.shake_step = 0;
      a.flags = m.out ? a.flags | kFlagModelOut : a.flags & ~kFlagModelOut;
      a.state &= ~kStateUnderWay;
      advance(m.length);
    }
  }
  field_descriptor_rebuild_matrix(current_index());
}

// One shake step of `amount` along `direction`; `sign` 1 shakes out, -1 back (the vertical
// forms move the same way either way).
void shake_step(FieldActor& a, s32 amount, s32 direction, s32 sign) {
  MATRIX& m = event_descriptor().matrix;
  if (direction == kShakeUp || direction == kShakeDown) {
    const s32 dy = 16 * amount;
    a.target[1] += direction == kShakeUp ? -dy : dy;
    m.t[1] = whole(a.target[1]);
    return;
  }
  const s32 angle = event_descriptor().rotation.vy + direction - kQuarterTurn;
  a.target[0] += sign * gpu_get_cos(angle) * amount;
  a.target[2] -= sign * gpu_get_sin(angle) * amount;
  m.t[0] = whole(a.target[0]);
  m.t[2] = whole(a.target[2]);
}

void shake(bool out) {
  const s32 amount = field_event_read_imm_or_var(1);
  const s32 frames = field_event_read_imm_or_var(3);
  const s32 direction = field_event_read_imm_or_var(5);
  run_motion(
      {out, 7, frames},
      [out](FieldActor& a) {
        if (!out) return;
        for (u32 k = 0; k < 3; ++k) a.target[k] = a.position[k];
      },
      [=](FieldActor& a) { shake_step(a, amount, direction, out ? 1 : -1); });
}

// Opening with B1 non-zero turns toward lower angles; closing with the same B1 turns back.
void swing(bool out) {
  const bool lower = operand_byte(1) != 0;
  const s16 turn = lower == out ? -kSwingStep : kSwingStep;
  run_motion(
      {out, 2, kSwingSteps}, [](FieldActor&) {},
      [turn](FieldActor&) {
        s16& vy = field_script::descriptor(current_index()).rotation.vy;
        vy = static_cast<s16>(vy + turn);
      });
}

void stop_moving(FieldActor& a) {
  for (u32 k = 0; k < 3; ++k) {
    a.last_step[k] = 0;
    a.velocity[k] = 0;
  }
  const s16 h = static_cast<s16>(a.heading | kFacingOnly);
  a.heading_goal = h;
  a.heading = h;
}

}  // namespace

extern "C" {

void field_event_shake_actor() { shake(true); }
void field_event_shake_actor_back() { shake(false); }
void field_event_swing_open() { swing(true); }
void field_event_swing_close() { swing(false); }

void field_event_stop_hold() {
  field_script::yield_requested() = 1;
  stop_moving(current());
  Sprite& s = field_actors::sprite_of(field_script::descriptor(current_index()));
  s.speed_x = 0;
  s.speed_z = 0;
  s.speed = 0;
}

void field_event_stop() {
  field_event_stop_hold();
  advance(1);
}

// The window asked to close is the running actor's, which may not be the one stopped.
void field_event_stop_hide_actor() {
  const s32 i = field_event_read_actor_index(1);
  if (i != field::kNoActor) {
    FieldActor& a = field_script::actor(i);
    stop_moving(a);
    a.flags |= kFlagHidden;
    field_actors::clear_own_window();
  }
  advance(2);
}

void field_event_sync_actor_position() {
  FieldActor& a = current();
  FieldDescriptor& d = field_script::descriptor(current_index());
  for (u32 k = 0; k < 3; ++k) {
    d.matrix.t[k] = whole(a.position[k]);
    d.transform.t[k] = whole(a.position[k]);
  }
  Sprite& s = field_actors::sprite_of(d);
  s.x = a.position[0];
  s.y = a.position[1];
  s.z = a.position[2];
  s.speed_y = 0;
  s.ground = static_cast<s16>(whole(a.position[1]));
  a.ground_y = static_cast<s16>(whole(a.position[1]));
}

}  // extern "C"

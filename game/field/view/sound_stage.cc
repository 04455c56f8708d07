// The field frame's positional-sound stage: the three sound-carrying actors nearest the listener
// (the controlled actor, the camera eye or the camera target) play on the three emitter slots;
// a slot whose actor is no longer among them stops, the others are refreshed or started.
#include "field/actors/actors.h"
#include "field/map_load.h"
#include "field/view/audio.h"
#include "field/view/view.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"

using namespace field_audio;

namespace {

constexpr u8 kSilent = 255;
constexpr s32 kFarthest = 0xFFFF;

struct Candidate {
  s32 distance = kFarthest;
  s32 actor = 0;
  s32 sound = -1;
  s32 volume = 0;
  bool placed = false;
};

struct Point {
  s32 x, y, z;
};

// The listener's whole-unit position, or false for a choice that updates nothing.
bool listener(Point& p) {
  const FieldWork& w = field::work();
  s32 fixed[3];
  if (w.listener == 0) {
    const FieldDescriptor& d = field_actors::descriptor(w.controlled);
    const FieldActor& a = field_actors::actor_of(d.actor);
    for (u32 k = 0; k < 3; ++k) fixed[k] = a.position[k];
  } else if (w.listener == 1 || w.listener == 2) {
    const VECTOR& v = w.listener == 1 ? field::view().eye : field::view().target;
    fixed[0] = v.vx;
    fixed[1] = v.vy;
    fixed[2] = v.vz;
  } else {
    return false;
  }
  p = {fixed[0] >> 16, fixed[1] >> 16, fixed[2] >> 16};
  return true;
}

// The farthest entry: 2 only when strictly beyond both others, then 1 when beyond 0, so among
// equal distances entry 0 goes first.
u32 farthest(const Candidate (&c)[kEmitterSlotCount]) {
  const s32 nearer_pair = c[0].distance > c[1].distance ? c[0].distance : c[1].distance;
  if (c[2].distance > nearer_pair) return 2;
  return c[1].distance > c[0].distance ? 1 : 0;
}

void choose_nearest(const Point& l, Candidate (&c)[kEmitterSlotCount]) {
  const s32 count = at<s32>(field::kEventActorCount);
  for (s32 i = 0; i < count; ++i) {
    qel_loop_poll();
    const FieldActor& a = field_actors::actor_of(field_actors::descriptor(i).actor);
    if (a.sound_mode == kSilent) continue;
    const s32 d = field_compute_vector_length(
        l.x - (a.position[0] >> 16), l.y - (a.position[1] >> 16), l.z - (a.position[2] >> 16));
    Candidate& k = c[farthest(c)];
    if (d < k.distance) k = {d, i, a.sound, a.sound_volume, false};
  }
}

}  // namespace

extern "C" {

void field_run_sound_stage() {
  if (at<s32>(field::kMonitorAbsent) == 0) field_debug_mark_cpu_time();
  Point l;
  if (!listener(l)) return;
  Candidate c[kEmitterSlotCount];
  bool kept[kEmitterSlotCount] = {false, false, false};
  choose_nearest(l, c);
  for (Candidate& k : c) {
    qel_loop_poll();
    const s32 s = field_sound_find_emitter_slot(k.sound, k.actor);
    if (s == -1) continue;
    kept[s] = true;
    k.placed = true;
  }
  for (u32 s = 0; s < kEmitterSlotCount; ++s) {
    qel_loop_poll();
    EmitterSlot& slot = emitter_slot(s);
    if (kept[s] || slot.sound == kFree) continue;
    sound_stop_effect_on_channel(voice_channel(static_cast<s32>(s)));
    slot.sound = kFree;
    slot.actor = kFree;
  }
  for (const Candidate& k : c) {
    qel_loop_poll();
    if (k.sound == -1) continue;
    if (k.placed) {
      field_sound_update_emitter_voices(k.volume, k.distance, k.actor);
    } else {
      field_sound_start_emitter(k.sound, k.volume, k.distance, k.actor);
    }
  }
}

}  // extern "C"

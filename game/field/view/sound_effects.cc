// The field's sound effects on its eight effect voices, and the three emitter slots that give up
// to three actors' looping sounds voices 0 to 2, quieter with distance from the listener and
// panned by the actor's place on the screen. Clearing the slots spares the voices a script
// asked to keep.
#include "field/field.h"
#include "field/view/audio.h"
#include "field/view/view.h"
#include "runtime/runtime.h"
#include "sound/sound.h"

using namespace field_audio;

namespace {

// Sounds start in two ways: one-shot effects go to a chosen voice, while an actor's looping sound
// goes to the first free slot, whose index is also its voice. The sound stage looks an actor up,
// refreshes it if found, otherwise starts it, and frees dropped slots first so that newcomers find
// room. Volume and pan are computed afresh on each start and refresh.
constexpr s32 kFullVolume = 127;
constexpr s32 kCentrePan = 64;
constexpr u32 kVoiceMask = 7;
constexpr s32 kScreenRight = 320;
constexpr s32 kRightmost = 319;
constexpr s32 kPanScale = 26214;  // 0 to 320 onto 0 to 127
constexpr u32 kKeptVoices = 4;

s32 signed16(s32 v) { return static_cast<s16>(v); }

void play_on_channel(s32 sound, s32 channel, s32 volume, s32 pan) {
  qel_adapt_sound_play_effect_on_channel_volume_pan_void_i32i32i32i32(
      static_cast<u32>(sound), static_cast<u32>(channel), static_cast<u32>(signed16(volume)),
      static_cast<u32>(signed16(pan)));
}

s32 pan_of_screen_x(s32 x) {
  // An x of exactly 320 passes through, yet 319 and 320 both scale to 127; 160 gives 63.
  if (x > kScreenRight) x = kRightmost;
  if (x < 0) x = 0;
  return (x * kPanScale) >> 16;
}

struct Heard {
  s32 volume;
  s32 pan;
};

Heard heard(s32 base, s32 distance, s32 actor) {
  s32 volume = 0, x = 0, y = 0;
  field_sound_compute_emitter_volume(distance, address_of(&volume), base);
  field_sound_get_descriptor_screen_xy(actor, address_of(&x), address_of(&y));
  return {volume, pan_of_screen_x(x)};
}

bool holds(const EmitterSlot& s, s32 actor) { return s.actor == static_cast<u16>(actor); }

}  // namespace

extern "C" {

// Sound 0 silences the voice and leaves `last_sound_effect` as it was. Voice numbers wrap at
// eight, so 9 means voice 1.
void field_sound_play_effect(s32 sound, s32 voice) {
  const s32 v = voice & kVoiceMask;
  if (sound == 0) {
    sound_stop_effect_on_channel(voice_channel(v));
    return;
  }
  field::work().last_sound_effect = sound;
  field_sound_play_effect_volume_pan(sound, kFullVolume, kCentrePan, v);
}

void field_sound_play_effect_volume_pan(s32 sound, s32 volume, s32 pan, s32 voice) {
  const s32 channel = voice_channel(voice & kVoiceMask);
  sound_stop_effect_on_channel(channel);
  play_on_channel(sound, channel, volume, pan);
}

// Linear from `base` at distance 0 down to 0 or 1 at the range, in the game's fixed point: a
// range of 0 divides to -1 and so keeps the full base.
void field_sound_compute_emitter_volume(s32 distance, u32 out, s32 base) {
  const s32 range = field::work().emitter_range;
  // Without this cap a distance past the range would take `fallen` above 0x800000 and the unsigned
  // subtraction would wrap. With range 1000, base 100 and distance 500, the fall is 63 whole steps
  // and the result is 51.
  const s32 d = distance < range ? distance : range;
  const s32 per_unit = qel_mips_div(0x7F0000, range);
  const u32 fallen = static_cast<u32>(d * per_unit) & 0xFFFF0000u;
  const u32 scaled = (0x800000u - fallen) / 127u;
  folded<s32>(out) = static_cast<s32>((scaled * static_cast<u32>(base)) >> 16);
}

void field_sound_get_descriptor_screen_xy(s32 descriptor, u32 x_out, u32 y_out) {
  const u32 record =
      field::view().components.descriptors + sizeof(FieldDescriptor) * static_cast<u32>(descriptor);
  field_view::project_point(record + __builtin_offsetof(FieldDescriptor, matrix), 0, x_out, y_out);
}

s32 field_sound_find_emitter_slot(s32 sound, s32 actor) {
  // The stage's unfilled candidates carry sound -1 with actor 0, so without this test they would
  // claim actor 0's slot. Beyond that the match is by actor alone.
  if (sound == -1) return -1;
  for (u32 k = 0; k < kEmitterSlotCount; ++k) {
    if (holds(emitter_slot(k), actor)) return static_cast<s32>(k);
  }
  return -1;
}

// With no slot free, nothing plays and nothing is recorded.
void field_sound_start_emitter(s32 sound, s32 base, s32 distance, s32 actor) {
  for (u32 k = 0; k < kEmitterSlotCount; ++k) {
    EmitterSlot& s = emitter_slot(k);
    if (s.sound != kFree) continue;
    s.actor = static_cast<u16>(actor);
    s.sound = static_cast<u16>(sound);
    const Heard h = heard(base, distance, actor);
    const s32 channel = voice_channel(static_cast<s32>(k));
    // A one-shot effect may be using this voice, since those can be sent to voices 0 to 2 as well.
    sound_stop_effect_on_channel(channel);
    play_on_channel(sound, channel, h.volume, h.pan);
    return;
  }
}

// Adjusts the voice without restarting its sound; an actor holding no slot is ignored.
void field_sound_update_emitter_voices(s32 base, s32 distance, s32 actor) {
  for (u32 k = 0; k < kEmitterSlotCount; ++k) {
    if (!holds(emitter_slot(k), actor)) continue;
    const Heard h = heard(base, distance, actor);
    const s32 channel = voice_channel(static_cast<s32>(k));
    sound_set_effect_volume_on_channel(channel, h.volume);
    sound_set_effect_pan_on_channel(channel, h.pan);
  }
}

void field_sound_stop_emitter(s32 actor) {
  for (u32 k = 0; k < kEmitterSlotCount; ++k) {
    EmitterSlot& s = emitter_slot(k);
    if (!holds(s, actor)) continue;
    sound_stop_effect_on_channel(voice_channel(static_cast<s32>(k)));
    s.actor = kFree;
    s.sound = kFree;
    return;
  }
}

// Slots are freed even for kept voices, which then get no more distance or pan updates.
void field_sound_clear_emitters_stop_voices() {
  for (u32 k = 0; k < kEmitterSlotCount; ++k) {
    emitter_slot(k).actor = kFree;
    emitter_slot(k).sound = kFree;
  }
  FieldWork& w = field::work();
  for (u32 v = 0; v < kKeptVoices; ++v) {
    if ((w.effects_kept & 1) == 0) sound_stop_effect_on_channel(voice_channel(static_cast<s32>(v)));
    // Each pass consumes one bit, so a request lasts for one clearing: 5 keeps voices 0 and 2,
    // stops 1 and 3, and ends as 0.
    w.effects_kept = static_cast<u16>(w.effects_kept >> 1);
  }
}

}  // extern "C"

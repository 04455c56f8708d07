// Script-driven actors: the runner executes a slot's instructions back to back each frame until
// one asks to wait, through the handler table of the overlay's data; the twelve operations.
#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "mode/global_addresses.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "worldmap/effects.h"

namespace {

using namespace worldmap;

constexpr u32 kShortLength = 2;  // halfwords of a 4-byte instruction
constexpr u32 kLongLength = 4;
constexpr u32 kOperations = 12;  // the handler table's rows

// The handler table's three rows whose work needs the third operand the dispatcher cannot pass:
// the runner carries it out itself.
enum InPlace : u32 {
  kSetPlayerPosition = 1,
  kSetEmitterPosition = 2,
  kSlideSoundVolume = 3,
};

// An effect of the current bank: its id in the high half, the sign-extended number ORed whole.
s32 effect_id(s32 number) {
  const u32 bank = at<u32>(field_audio::kSoundEffectBank);
  const u32 id = folded<SoundBank>(bank).id;
  return static_cast<s32>(id << 16 | static_cast<u32>(number));
}

u32 in_place(u32 work, s32 arg, s32 arg_b, s32 arg_c) {
  switch (work) {
    case kSetPlayerPosition: {
      VECTOR& p = at<VECTOR>(worldmap_player_position);
      p.vx = static_cast<s32>(static_cast<u32>(arg) << 12);
      p.vy = static_cast<s32>(static_cast<u32>(arg_b) << 12);
      p.vz = static_cast<s32>(static_cast<u32>(arg_c) << 12);
      return kLongLength;
    }
    case kSetEmitterPosition: {
      SVECTOR& v = at<SVECTOR>(kEmitterPosition);
      v.vx = static_cast<s16>(arg), v.vy = static_cast<s16>(arg_b), v.vz = static_cast<s16>(arg_c);
      return kLongLength;
    }
    case kSlideSoundVolume:
      sound_slide_effect_volume(effect_id(arg), arg_b, arg_c);
      return kLongLength;
  }
  // A number the map does not give stays on its instruction.
  return 0;
}

}  // namespace

extern "C" {

u32 worldmap_actor_script_run(u32 slot) {
  const u32 record = actor_record(static_cast<s32>(slot));
  u32 length = 0;
  for (;;) {
    WorldmapActor& a = actor_at(record);
    a.script += 2 * length;
    const u32 first = folded<u32>(a.script), second = folded<u32>(a.script + 4);
    const u32 op = first & 0xFFFF;
    const s32 arg = static_cast<s32>(first) >> 16;
    const s32 arg_b = static_cast<s16>(second), arg_c = static_cast<s32>(second) >> 16;
    // The words after the table are other data: an operation past it names no handler, which the
    // dispatcher reports as it does a handler the map does not know.
    const u32 handler = op < kOperations ? at<u32>(worldmap_actor_script_handlers + 4 * op) : 0;
    length = worldmap_actor_script_run_dispatch(handler, record, static_cast<u32>(arg),
                                                static_cast<u32>(arg_b));
    if ((length & 0xFFFF0000) == kDispatchHandBack)
      length = in_place(length & 0xFFFF, arg, arg_b, arg_c);
    qel_loop_poll();
    if (length == 0) return 1;
  }
}

u32 worldmap_actor_script_exit_worldmap() {
  word(worldmap_loop_running) = 0;
  word(worldmap_loop_result) = 0;
  return 0;
}

u32 worldmap_actor_script_wait(u32 record, s16 frames) {
  WorldmapActor& a = actor_at(record);
  const s16 c = a.counter;
  if (c == 0) {
    a.counter = frames;
    return 0;
  }
  a.counter = static_cast<s16>(c - 1);
  return a.counter <= 0 ? kShortLength : 0;
}

u32 worldmap_actor_script_send_actor(u32, u32 slot, u32 code) {
  worldmap_actor_request(static_cast<s32>(slot), static_cast<s32>(code));
  return kLongLength;
}

u32 worldmap_actor_script_start_emitters(u32 group) {
  worldmap_effects_start_emitters(static_cast<s32>(group), kEmitterPosition, 0);
  return kShortLength;
}

u32 worldmap_actor_script_stop_emitters(u32 group) {
  worldmap_effects_stop_emitters(static_cast<s32>(group));
  return kShortLength;
}

u32 worldmap_actor_script_stop_effects(u32 group) {
  worldmap_effects_stop_particles(static_cast<s32>(group));
  return kShortLength;
}

u32 worldmap_actor_script_fade_music(u32, u32 level, u32 ticks) {
  sound_set_seq_fade(at<u32>(mode::kMusicSeq), static_cast<s32>(level), static_cast<s32>(ticks));
  return kLongLength;
}

u32 worldmap_actor_script_play_sound(u32 number) {
  sound_play_effect(effect_id(static_cast<s32>(number)));
  return kShortLength;
}

u32 worldmap_actor_script_set_fade(u32, u32 rate, u32 step) {
  word(worldmap_screen_fade_rate) = static_cast<s32>(rate);
  word(worldmap_screen_fade_step) = static_cast<s32>(step);
  return kLongLength;
}

}  // extern "C"

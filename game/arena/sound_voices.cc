// The arena's four sound voices, each on one pair of the driver's effect channels: a new effect
// takes a free voice or the oldest, plain effects play at once in the middle, positional ones
// start at the view's next update with a volume from their depth and a pan from their screen x.
// The fighters' command sounds map a command to up to two effects of a pair table.
#include "arena/actor.h"
#include "arena/effects.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/clib.h"
#include "system/pad.h"

using namespace arena;

namespace {

constexpr u16 kAgeLimit = 0xFFFF;
constexpr u32 kSideBit = 1u << 27;
constexpr u32 kCommandCount = 16;
constexpr u32 kPairCount = 64;

SoundVoice& voice(u32 i) { return at<SoundVoice>(kSoundVoices + i * sizeof(SoundVoice)); }

s32 actor_tag(u32 actor, s32 id) {
  const u32 side = (folded<Actor>(actor).flags & kSideBit) != 0 ? 1 : 0;
  return (id & 0x7F) | static_cast<s32>(0x80 * side);
}

// The pair of effect ids for a fighter's command, or none: the command table has 16 entries and
// the pair table 64 pairs, whatever the record or the table says.
const u8* command_pair(u32 actor, s32 command) {
  if (command < 0 || command >= static_cast<s32>(kCommandCount)) return nullptr;
  const u8 p = folded<u8>(folded<Actor>(actor).sounds + static_cast<u32>(command));
  if (p == kNoCommandSound || p >= kPairCount) return nullptr;
  return &at<u8>(kCommandEffectPairs + 2u * p);
}

}  // namespace

extern "C" {

void arena_sound_reset() {
  sound_stop_all_effects();
  for (u32 i = 0; i < kSoundVoiceCount; i++) {
    SoundVoice& v = voice(i);
    v.mask = static_cast<s32>(0x300u << (2 * i));
    v.active = 0;
    v.age = 0;
    v.voice = static_cast<u8>(2 * i);
  }
}

void arena_sound_age_voices() {
  for (u32 i = 0; i < kSoundVoiceCount; i++) {
    SoundVoice& v = voice(i);
    if (v.age != kAgeLimit) v.age = static_cast<u16>(v.age + 1);
  }
}

void arena_sound_start_voice(s32 sound, s32 mode, u32 follow, s32 tag) {
  u32 chosen = kSoundVoiceCount;
  for (u32 i = 0; i < kSoundVoiceCount && chosen == kSoundVoiceCount; i++) {
    if (voice(i).active == 0 || (mode == 0 && voice(i).mode == 0)) chosen = i;
  }
  if (chosen == kSoundVoiceCount) {
    chosen = kSoundVoiceCount - 1;
    u32 oldest = 0;
    for (u32 i = 0; i < kSoundVoiceCount; i++) {
      if (voice(i).age > oldest) {
        chosen = i;
        oldest = voice(i).age;
      }
    }
  }
  arena_sound_age_voices();
  SoundVoice& v = voice(chosen);
  v.mode = static_cast<u8>(mode);
  v.sound = sound;
  v.active = 1;
  v.tag = static_cast<u8>(tag);
  v.follow = follow;
  if (follow != 0) {
    for (u32 k = 0; k < 4; k++) v.pos[k] = folded<s32>(follow + 4 * k);
  }
  v.age = 0;
  if (mode == 0) sound_play_effect_on_channel_volume_pan(sound, v.voice, 127, 64);
}

void arena_sound_play_effect(s32 id) {
  if (id == 0) return;
  arena_sound_start_voice(kArenaEffectBase + id, 0, 0, at<s32>(pad::kVblankCount) & 0xFF);
}

void arena_sound_play_actor_effect(u32 actor, s32 id, u32 follow) {
  if (id == 0) return;
  arena_sound_start_voice(kArenaEffectBase + id, 2, follow, actor_tag(actor, id));
}

void arena_sound_play_command_sound(u32 actor, s32 command, u32 follow, s32 mode) {
  if (command == 0) command = libc_rand() % 6 + 1;
  const u8* pair = command_pair(actor, command);
  if (pair == nullptr) return;
  for (u32 k = 0; k < 2; k++) {
    const s32 e = pair[k];
    if (e != 0) arena_sound_start_voice(kArenaEffectBase + e, mode, follow, actor_tag(actor, e));
  }
}

void arena_sound_stop_command_sound(u32 actor, s32 command) {
  const u8* pair = command_pair(actor, command);
  if (pair == nullptr) return;
  for (u32 k = 0; k < 2; k++) {
    if (pair[k] != 0) arena_sound_stop_tag(actor_tag(actor, pair[k]));
  }
}

void arena_sound_stop_tag(s32 tag) {
  for (u32 i = 0; i < kSoundVoiceCount; i++) {
    SoundVoice& v = voice(i);
    if (v.active != 0 && v.tag == static_cast<u8>(tag)) {
      sound_stop_effect_on_channel(v.voice);
      v.active = 0;
    }
  }
}

// The view's positional update: volume from the projected depth, pan from the screen x.
void arena_view_update_sound_voices(u32 view) {
  qel_gte_SetRotMatrix(view);
  qel_gte_SetTransMatrix(view);
  const VECTOR& o = at<VECTOR>(kViewOrigin);
  for (u32 i = 0; i < kSoundVoiceCount; i++) {
    SoundVoice& v = voice(i);
    if (v.active != 0 && v.mode != 0) {
      const s32* p = v.mode == 1 ? v.pos : &folded<s32>(v.follow);
      const SVECTOR rel = {static_cast<s16>(p[0] - o.vx), static_cast<s16>(p[1] - o.vy),
                           static_cast<s16>(p[2] - o.vz), 0};
      qel_gte_ldv0(address_of(&rel));
      qel_gte_rtps();
      s32 sz = 0, sxy = 0;
      qel_gte_stsz(address_of(&sz));
      qel_gte_stsxy2(address_of(&sxy));
      const s32 q = (12288 - sz) * 127;
      const s32 volume = q < 503808 ? 40 : (q > 1560575 ? 127 : q / 12288);
      const s32 sx = static_cast<s16>(sxy & 0xFFFF);
      const s32 pan = sx < 1 ? 0 : (sx > 319 ? 127 : sx * 127 / 320);
      if (v.age == 0) {
        sound_play_effect_on_channel_volume_pan(v.sound, v.voice, volume, pan);
      } else {
        sound_set_effect_pan_on_channel(v.voice, pan);
        sound_set_effect_volume_on_channel(v.voice, volume);
      }
    }
    qel_loop_poll();
  }
}

}  // extern "C"

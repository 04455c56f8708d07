// The field's sound script commands: effect voices' volume, pan and volume slides, the wait for
// silent channels, a wave bank loaded into one of the four slots in two commands, the wait for
// a music change, one-shot effects, actors' emitters, the emitter range and the listener; and
// the one preset particle emitter started on the running actor.
#include "dispatch/routines.h"
#include "field/script/script.h"
#include "field/view/audio.h"
#include "field/view/effects.h"
#include "field/view/sound_script.h"
#include "runtime/runtime.h"
#include "sound/seq_access.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/system.h"

using namespace field_audio;
using field_script::advance;
using field_script::operand_byte;

namespace {

constexpr s32 kScriptVoice = 3;
constexpr u8 kFinishForm = 1;
constexpr u8 kEmitterOn = 0;
constexpr u8 kEmitterOn80 = 0x80;
constexpr u8 kNoEmitter = 255;
constexpr u16 kPlaying = 0x0001;
constexpr s32 kFlaggedBank = 0x80;
constexpr s32 kFirstMusicBankFile = 2;
constexpr s32 kFirstFlaggedBankFile = 31;
constexpr s32 kStandaloneBankFile = 6;
constexpr s32 kPlacementOrdinary = 0;
// The preset emitter's template 0.
constexpr s16 kPresetWord0 = 1;
constexpr u16 kPresetEmitFrames = 4096;
constexpr s16 kPresetCount = 16;
constexpr u16 kPresetFlags = 0x14;
constexpr s32 kPresetKindOnNode32 = 39;
constexpr s16 kPresetNodeOfKind = 32;
constexpr s16 kPresetNodeOtherwise = 34;

// Channel k (0 or 1) of a script voice's pair, or 0 past the driver's effect channels.
u32 voice_channel_record(s32 voice, u32 k) {
  const u32 seq = at<u32>(sound_driver::kEffectChannels);
  const u32 c = ((static_cast<u32>(voice_channel(voice)) & 0xFF) ^ 8) + k;
  if (seq == 0 || static_cast<s32>(c) >= at<s32>(sound_driver::kEffectChannelCount)) return 0;
  return sound_seq::channel_address(seq, c);
}

struct BankFile {
  u32 group, sub;
  s32 number;
};

BankFile bank_file(s32 f) {
  if ((f & kFlaggedBank) == 0) return {kMusicGroup, 0, f + kFirstMusicBankFile};
  if (at<s32>(kFieldStandalone) == 1) return {kMusicGroup, 0, kStandaloneBankFile};
  return {kSoundBankGroup, kSoundBankSub, (f & 0x7F) + kFirstFlaggedBankFile};
}

u32& wave_bank_slot(u32 slot) { return at<u32>(kWaveBankSlots + 4 * slot); }

// The finish form lists the bank read by the start form; without a prepared read it only
// advances.
void finish_bank_load() {
  const u32 buffer = at<u32>(kBankLoadBuffer);
  const u32 slot = static_cast<u32>(global(kBankLoadSlot));
  if (buffer == 0 || slot >= kWaveBankSlotCount) {
    advance(2);
    return;
  }
  wave_bank_slot(slot) = sound_load_wave_bank(buffer);
  sound_sync_transfer(sound_driver::kSyncWait);
  heap_free(buffer);
  at<u32>(kBankLoadBuffer) = 0;
  if (slot == 3) at<u32>(kWaveBank5) = wave_bank_slot(3);
  yield();
  advance(2);
}

// A slot past the four changes nothing: the slot table has no entry to release or fill.
void start_bank_load() {
  const u32 slot = static_cast<u32>(operand(2));
  if (slot >= kWaveBankSlotCount) {
    advance(6);
    return;
  }
  global(kBankLoadSlot) = static_cast<s32>(slot);
  sound_release_wave_bank(wave_bank_slot(slot));
  const s32 f = operand(4);
  global(kBankLoadFile) = f;
  const BankFile file = bank_file(f);
  cd_select_directory(file.group, file.sub);
  global(kBankLoadFile) = file.number;
  const s32 size = cd_get_aligned_file_size(file.number);
  const u32 buffer = heap_alloc(static_cast<u32>(size), kPlacementOrdinary);
  at<u32>(kBankLoadBuffer) = buffer;
  cd_read_file(file.number, buffer, 0, kReadWhole);
  cd_select_directory(kFieldGroup, 0);
  advance(6);
}

void set_sound_emitter(u8 mode) {
  FieldActor& a = field_script::current();
  a.sound = static_cast<u16>(operand(1));
  a.sound_mode = mode;
  a.sound_volume = static_cast<u8>(operand(3));
  advance(5);
  field_sound_stop_emitter(field_script::current_index());
  if (a.sound == 0) a.sound_mode = kNoEmitter;
}

}  // namespace

extern "C" {

void field_event_set_voice_pan() {
  sound_set_effect_pan_on_channel(voice_channel(operand(3)), operand(1));
  advance(5);
}

void field_event_set_voice_volume() {
  sound_set_effect_volume_on_channel(voice_channel(operand(3)), operand(1));
  advance(5);
}

void field_event_slide_voice_volume() {
  const s32 target = operand(1) * 256;
  const s32 voice = operand(3);
  s32 frames = operand(5);
  for (u32 k = 0; k < 2; ++k) {
    const u32 record = voice_channel_record(voice, k);
    if (record == 0) continue;
    SoundSeqChannel& c = sound_seq::channel_at(record);
    if ((c.flags & kPlaying) == 0 || c.volume == target) continue;
    c.volume_target = static_cast<s16>(target);
    if (frames == 0) frames = 1;
    c.volume_frames = static_cast<u16>(frames);
    c.volume_step = static_cast<s16>(qel_mips_div(target - c.volume, frames));
    c.flags3 |= sound_seq::kVolumeSlide;
  }
  advance(7);
}

void field_event_sound_bank() {
  if (field_music_is_stream_or_disc_busy() != 0) {
    stay_on_prefix();
    return;
  }
  if (operand_byte(1) == kFinishForm) {
    finish_bank_load();
  } else {
    start_bank_load();
  }
}

void field_event_wait_sound_channels() {
  const u32 mask = static_cast<u32>(operand(1)) << 8;
  if ((mask & sound_get_active_effect_mask(-1)) != 0) {
    stay_on_prefix();
    return;
  }
  advance(3);
  yield();
}

void field_event_wait_music_load() {
  if (global(kLoadPending) == -1) {
    stay_on_prefix();
    return;
  }
  advance(1);
  yield();
}

void field_event_play_sound() {
  field_sound_play_effect(operand(1), kScriptVoice);
  advance(3);
}

void field_event_play_sound_effect_pair() {
  field_sound_play_effect(operand(1), operand(3));
  advance(5);
}

// Pan comes before volume in the operands.
void field_event_play_sound_effect() {
  field_sound_play_effect_volume_pan(operand(1), operand(5), operand(3), kScriptVoice);
  advance(7);
}

void field_event_play_sound_effect_full() {
  field_sound_play_effect_volume_pan(operand(1), operand(5), operand(3), operand(7));
  advance(9);
}

void field_event_set_sound_emitter() { set_sound_emitter(kEmitterOn); }
void field_event_set_sound_emitter_80() { set_sound_emitter(kEmitterOn80); }

void field_event_set_emitter_range() {
  field::work().emitter_range = static_cast<s16>(operand(1));
  advance(3);
}

void field_event_set_listener() {
  field::work().listener = static_cast<s16>(operand(1));
  advance(3);
}

// Sub-code 0 steps over the command; any sub-code but 0 and 1 leaves pc where it is, so the
// command runs again at the actor's next step. Of the three operands only the kind counts.
void field_event_emitter() {
  const u8 sub_code = operand_byte(1);
  if (sub_code == 0) {
    advance(2);
    return;
  }
  if (sub_code != 1) return;
  const s32 kind = operand(4);
  const s32 actor = field_script::current_index();
  field_effect_reset_templates(actor);
  EffectTemplate& t = field_effects::edited_template(0);
  t.unused_00 = kPresetWord0;
  t.emit_frames = kPresetEmitFrames;
  t.count = kPresetCount;
  t.flags = kPresetFlags;
  t.gear_actor = 0;
  t.gear_node = kind == kPresetKindOnNode32 ? kPresetNodeOfKind : kPresetNodeOtherwise;
  field_effect_start(actor);
  advance(8);
}

}  // extern "C"

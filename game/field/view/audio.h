// The field's music and sound: the track change with its wave bank streamed from the disc a
// sector at a time, the shared wave bank, the disc-busy test, sound effects on the effect voices
// and the three positional emitter slots, and the frame's emitter stage. The sound and music
// script commands are dispatch routines (dispatch/routines.h). Globals at their console
// addresses; pointers are console addresses.
//
// The files: the track change and the shared wave bank in music.cc, effects and the three emitter
// slots in sound_effects.cc, the frame's positional-sound stage in sound_stage.cc, the sound and
// music commands in sound_commands.cc and music_commands.cc.
#pragma once

#include "field/global_addresses.h"
#include "mode/global_addresses.h"
#include "runtime/memory.h"
#include "runtime/types.h"

namespace field_audio {

// The sound driver's effect bank in use, which the menu and the world map load too.
constexpr u32 kSoundEffectBank = game_globals::field_sound_effect_bank;  // SoundBank*
// The stream's globals (field overlay).
constexpr u32 kStreamRunning = game_globals::field_music_stream_running;  // s32
constexpr u32 kStreamRing = game_globals::field_stream_ring;              // the sector ring (heap)
constexpr u32 kStreamArrival =
    game_globals::field_stream_arrival;  // the chunk the last step took, or 0
constexpr u32 kStreamCallback = game_globals::field_stream_callback;  // console code address
constexpr u32 kChunkCount = game_globals::field_chunk_count;          // s32, 0 to 4
constexpr u32 kGatherBuffer = game_globals::field_gather_buffer;      // 8,192 bytes on the heap
constexpr u32 kSharedWaveBankFile =
    game_globals::field_shared_wave_bank_file;  // the shared bank's file buffer (heap)
constexpr u32 kSeqReadPending = game_globals::field_seq_read_pending;  // s32
constexpr u32 kWaveTable =
    game_globals::field_music_wave_table;     // u8[146]: 2 a track, overlay data
constexpr u32 kGatherWaveChunk = 0x800859DC;  // the stream callback's code address

// The mode kernel's music and wave bank globals (s32 unless noted).
constexpr u32 kLoadPending = game_globals::mode_music_load_pending;  // s32; -1 while a change loads
constexpr u32 kSelectedTrack = game_globals::field_selected_track;   // s32
constexpr u32 kWaveStreaming = game_globals::mode_music_wave_streaming;  // s32
constexpr u32 kStartFullVolume =
    game_globals::mode_music_start_full_volume;  // s32; -1 full, 0 silent
constexpr u32 kWaveBankSlots =
    game_globals::field_wave_bank_slots;  // s32[4]; slot 1 the shared bank
constexpr u32 kSharedWaveBank = game_globals::field_shared_wave_bank;  // s32
constexpr u32 kSharedState =
    game_globals::field_shared_state;  // s32; 0 out, 128 being read, 1 loaded
constexpr u32 kSharedReleased = game_globals::mode_shared_wave_bank_released;  // s32
constexpr u32 kSharedNeedsReload = game_globals::field_shared_needs_reload;    // s16
constexpr u32 kWaveBank5 =
    game_globals::field_wave_bank5;  // s32; slot 3's bank, whenever a load finishes
constexpr u32 kFieldStandalone = game_globals::mode_field_standalone;  // s32

// The sound-bank load of the script (field overlay).
constexpr u32 kBankLoadBuffer = game_globals::field_bank_load_buffer;
constexpr u32 kBankLoadFile = game_globals::field_bank_load_file;
constexpr u32 kBankLoadSlot = game_globals::field_bank_load_slot;

// The emitter slots (field overlay): EmitterSlot[3].
constexpr u32 kEmitterSlots = game_globals::field_sound_emitter_slots;

constexpr u32 kTracks = 73;
constexpr s32 kNoTrack = 255;
constexpr u8 kNoWaveBank = 255;
constexpr u8 kReleasesShared = 1;
constexpr u8 kPlaysWithShared = 0;
constexpr u32 kWaveBankSlotCount = 4;
constexpr u32 kSharedSlot = 1;
constexpr s32 kSharedLoaded = 1;
constexpr s32 kSharedBeingRead = 128;
constexpr s32 kBusy = -1;
constexpr s32 kStreamEnded = -1;

// Directories: the field's own, the music directory, the flagged sound banks'.
constexpr u32 kFieldGroup = 4;
constexpr u32 kMusicGroup = 28;
constexpr u32 kSoundBankGroup = 44;
constexpr u32 kSoundBankSub = 1;
constexpr s32 kSharedWaveBankFileNumber = 3;
constexpr s32 wave_bank_file(s32 w) { return 2 * w + 19; }
constexpr s32 sequence_file(s32 t) { return 2 * t + 20; }

// Reads: into a stream ring, or whole into a buffer.
constexpr s32 kReadIntoRing = 0x100;
constexpr s32 kReadWhole = 0x80;
constexpr s32 kRingChunks = 8;
constexpr s32 kPlacementHigh = 1;
constexpr s32 kChunkSize = 2048;
constexpr s32 kGatheredChunks = 4;
constexpr s32 kGatherSize = kChunkSize * kGatheredChunks;

// One emitter slot (6 bytes): free while `sound` is 0xFFFF.
struct EmitterSlot {
  u16 actor;
  u16 sound;
  u16 unread;
};
static_assert(sizeof(EmitterSlot) == 6);
constexpr u32 kEmitterSlotCount = 3;
constexpr u16 kFree = 0xFFFF;

inline s32& global(u32 address) { return at<s32>(address); }
inline EmitterSlot& emitter_slot(u32 k) { return at<EmitterSlot>(kEmitterSlots + 6 * k); }
// Byte 2t (the wave bank) or 2t + 1 (the shared bank's use) of track t, read as the game reads
// it: a track past the table reads the overlay data after it.
inline u8 wave_bank_of(s32 track) { return folded<u8>(kWaveTable + 2 * static_cast<u32>(track)); }
inline u8 shared_use_of(s32 track) {
  return folded<u8>(kWaveTable + 2 * static_cast<u32>(track) + 1);
}

// The driver's channel argument of effect voice v.
constexpr s32 voice_channel(s32 v) { return 2 * v; }

}  // namespace field_audio

extern "C" {
// Music and wave streaming.
void field_music_change_track(s32 track);
void field_music_gather_wave_chunk(u32 chunk);
s32 field_music_step_stream();
s32 field_music_is_stream_or_disc_busy();
void field_music_wait_stream_and_disc_idle();
void field_music_read_shared_wave_bank();
s32 field_music_open_shared_wave_bank();
void field_music_release_cached_seq();
// The track selection the two select commands share: reads the track at pc + 1.
void field_event_select_music_track();

// Sound effects and emitters.
void field_sound_play_effect(s32 sound, s32 voice);
void field_sound_play_effect_volume_pan(s32 sound, s32 volume, s32 pan, s32 voice);
void field_sound_compute_emitter_volume(s32 distance, u32 out, s32 base);
void field_sound_get_descriptor_screen_xy(s32 descriptor, u32 x_out, u32 y_out);
s32 field_sound_find_emitter_slot(s32 sound, s32 actor);
void field_sound_start_emitter(s32 sound, s32 base, s32 distance, s32 actor);
void field_sound_update_emitter_voices(s32 base, s32 distance, s32 actor);
void field_sound_stop_emitter(s32 actor);
void field_sound_clear_emitters_stop_voices();

// The frame's positional-sound stage: the three sound actors nearest the listener on the slots.
void field_run_sound_stage();
}

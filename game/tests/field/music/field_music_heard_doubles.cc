// The double for the movie mode's main routine, the game program's first mode, which here plays a
// field music change the way the field's per-frame loader completes it: the track's wave bank
// streams in (at most five sectors a frame), then its sequence is read and played; or, in the
// emitter scene, an effect bank is listed and the frame's positional-sound stage runs.
#include "field/view/audio.h"
#include "field_music_heard_ids.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_audio;
using namespace field_music_heard_test;

namespace {

constexpr s32 kStepsPerFrame = 5;
constexpr s32 kFullVolume = 127;

void stream_wave_bank(s32 track) {
  while (global(kWaveStreaming) == 1) {
    for (s32 k = 0; k < kStepsPerFrame; ++k) {
      if (field_music_step_stream() != kStreamEnded) continue;
      sound_sync_transfer(sound_driver::kSyncWait);
      heap_free(at<u32>(kGatherBuffer));
      global(kWaveStreaming) = 0;
      global(mode::kMusicWaveBankLoaded) = 1;
      global(mode::kMusicLoadedWave) = wave_bank_of(track);
      break;
    }
    VSync(0);
  }
}

void play_sequence(s32 track) {
  cd_select_directory(kMusicGroup, 0);
  cd_read_file(sequence_file(track), mode::kMusicBuffer, 0, kReadWhole);
  cd_select_directory(kFieldGroup, 0);
  global(kSeqReadPending) = 0;
  cd_sync_reads(0);
  const u32 seq = sound_create_seq(mode::kMusicBuffer);
  sound_play_seq(seq, kFullVolume);
  at<u32>(mode::kMusicSeq) = seq;
  at<u32>(kSequence) = seq;
  global(mode::kMusicSeqActive) = 1;
  global(mode::kMusicLoadedTrack) = track;
  global(mode::kMusicStarted) = 1;
  global(kLoadPending) = 0;
}

void list_effect_bank() {
  cd_select_directory(kMusicGroup, 0);
  const s32 size = cd_get_aligned_file_size(kEffectBankFile);
  const u32 bank = heap_alloc(static_cast<u32>(size), 0);
  cd_read_file(kEffectBankFile, bank, 0, kReadWhole);
  cd_select_directory(kFieldGroup, 0);
  cd_sync_reads(0);
  sound_add_effect_bank(bank);
}

[[noreturn]] void run_emitters() {
  list_effect_bank();
  at<u32>(kRecords) = heap_alloc(kRecordBytes, 0);
  at<u32>(kStage) = 3;
  while (at<u32>(kStage) != 4) VSync(0);
  SetGeomOffset(160, 112);
  SetGeomScreen(512);
  for (;;) {
    field_run_sound_stage();
    VSync(0);
  }
}

}  // namespace

extern "C" {

void movie_mode_main() {
  const s32 track = at<s32>(kTrack);
  mode_stop_music();
  global(kSelectedTrack) = track;
  global(kLoadPending) = -1;
  field_music_change_track(track);
  at<u32>(kStage) = 1;
  stream_wave_bank(track);
  if (at<u32>(kScene) == 1) run_emitters();
  play_sequence(track);
  at<u32>(kStage) = 2;
  for (;;) VSync(0);
}

}  // extern "C"

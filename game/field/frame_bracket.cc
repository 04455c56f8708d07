// The field frame's bracket: the pre-frame step opens a frame (timing, the other draw block,
// the frame's input and play record), the post-frame step closes it (the random generator, one
// step of a pending music change, the camera cut's countdown). Beside them the drawing-complete
// callback, the two waits field code uses between frames and the scratchpad's bump allocator.
#include "field/draw.h"
#include "field/frame.h"
#include "field/view/audio.h"
#include "mode/mode.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_frame;

namespace {

bool monitor_attached() { return at<s32>(field::kMonitorAbsent) == 0; }

// The wave bank streams in at most five chunks a frame; once it has ended, the bank is
// recorded as loaded in the same frame.
bool wave_stream_done(s32 track) {
  if (global(field_audio::kWaveStreaming) != 1) return true;
  for (s32 k = 0; k < kStreamStepsPerFrame; ++k) {
    if (field_music_step_stream() != field_audio::kStreamEnded) continue;
    sound_sync_transfer(sound_driver::kSyncWait);
    heap_free(at<u32>(field_audio::kGatherBuffer));
    global(field_audio::kWaveStreaming) = 0;
    global(mode::kMusicWaveBankLoaded) = 1;
    global(mode::kMusicLoadedWave) = field_audio::wave_bank_of(track);
    return true;
  }
  return false;
}

// A track that plays with the shared wave bank waits until that bank is read and opened.
bool shared_bank_ready(s32 track) {
  if (field_audio::shared_use_of(track) != field_audio::kPlaysWithShared) return true;
  const s32 state = global(field_audio::kSharedState);
  if (state == 0) {
    field_music_read_shared_wave_bank();
    return false;
  }
  if ((state & 0x80) != 0) return field_music_open_shared_wave_bank() != kPending;
  return true;
}

void request_sequence(s32 track) {
  cd_select_directory(field_audio::kMusicGroup, 0);
  cd_read_file(field_audio::sequence_file(track), mode::kMusicBuffer, 0, field_audio::kReadWhole);
  global(kModeMusicSeqReadPending) = 1;
  cd_select_directory(field_audio::kFieldGroup, 0);
  global(field_audio::kSeqReadPending) = 0;
}

void start_sequence() {
  if (global(mode::kMusicReuseSeq) == 0) {
    const u32 seq = sound_create_seq(mode::kMusicBuffer);
    at<u32>(mode::kMusicSeq) = seq;
    if (global(field_audio::kStartFullVolume) == -1) {
      sound_play_seq(seq, kFullVolume);
    } else {
      sound_play_seq(seq, 0);
      sound_set_seq_fade(seq, 0, 0);
    }
  } else {
    const u32 seq = at<u32>(mode::kMusicCachedSeq);
    at<u32>(mode::kMusicSeq) = seq;
    sound_restart_seq(seq);
    global(mode::kMusicReuseSeq) = 0;
    global(mode::kMusicCachedSeq) = 0;
  }
  global(kModeMusicSeqReadPending) = 0;
  global(mode::kMusicSeqActive) = 1;
}

}  // namespace

extern "C" {

void field_run_pre_frame() {
  global(kFrameStartTime) = VSync(1);
  field_draw_swap_and_clear_ots();
  field_pad_drain_queue();
  if (monitor_attached()) field_debug_mark_cpu_time();
  field_update_play_record();
}

void field_run_post_frame() {
  libc_rand();
  if (global(field_audio::kLoadPending) == kPending) {
    global(field_audio::kLoadPending) = field_music_load_step();
  }
  s32& cut = global(globals::kFieldCameraCutTimer);
  if (cut != 0) cut -= 1;
}

s32 field_music_load_step() {
  const s32 track = global(field_audio::kSelectedTrack);
  if (!wave_stream_done(track)) return kPending;
  if (!shared_bank_ready(track)) return kPending;
  if (global(field_audio::kSeqReadPending) == 1) {
    // The track already loaded needs no read: the next frame finds nothing and finishes.
    if (track == global(mode::kMusicLoadedTrack)) {
      global(field_audio::kSeqReadPending) = 0;
    } else {
      request_sequence(track);
    }
    return kPending;
  }
  if (cd_get_pending_read_count() != 0) return kPending;
  if (global(kModeMusicSeqReadPending) == 1) {
    start_sequence();
    global(mode::kMusicLoadedTrack) = track;
  }
  global(field_audio::kStartFullVolume) = -1;
  global(mode::kMusicStarted) = 1;
  return 0;
}

void field_record_gpu_time() { global(kFrameGpuTime) = VSync(1); }

void field_sync_draw_and_vsync() {
  _sync();
  VSync(0);
}

void field_sync_and_flush_cache() {
  field_sync_draw_and_vsync();
  EnterCriticalSection();
  ExitCriticalSection();
}

u32 field_scratchpad_alloc(s32 words) {
  s32& used = global(kScratchpadUsedWords);
  const u32 address = kScratchpad + 4 * static_cast<u32>(used);
  used += words;
  return address;
}

void field_scratchpad_free(s32 words) { global(kScratchpadUsedWords) -= words; }

}  // extern "C"

// The field's music change: the old music stops, the shared wave bank is released when the new
// track needs its sound memory, and the track's own wave bank streams from the disc a sector at
// a time: the first four sectors are gathered for the bank's header, each later one is uploaded
// from the gather buffer's first sector once the previous upload has finished, so main memory
// never holds the whole bank. The shared bank's reading and opening, the disc-busy test and the
// cached sequence's release are here too.
#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "field/view/audio.h"
#include "mode/mode.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_audio;

namespace {

void select_music_directory() { cd_select_directory(kMusicGroup, 0); }
void select_field_directory() { cd_select_directory(kFieldGroup, 0); }

// A track that needs the shared bank's sound memory frees it, once for a run of such tracks.
void release_shared_wave_bank() {
  if (global(kSharedReleased) != 1) {
    at<s16>(kSharedNeedsReload) = 1;
    sound_release_wave_bank(static_cast<u32>(at<s32>(kWaveBankSlots + 4 * kSharedSlot)));
    global(kSharedReleased) = 1;
  }
  global(kSharedState) = 0;
}

void start_wave_stream(s32 wave_bank) {
  global(kStreamRunning) = 1;
  const u32 ring = stream_create_ring(kRingChunks, kPlacementHigh);
  at<u32>(kStreamRing) = ring;
  cd_read_file(wave_bank_file(wave_bank), ring, 0, kReadIntoRing);
  at<u32>(kStreamCallback) = kGatherWaveChunk;
  global(kWaveStreaming) = 1;
  global(kChunkCount) = 0;
  at<u32>(kGatherBuffer) = heap_alloc(kGatherSize, kPlacementHigh);
}

void fail_wave_bank(s32 error) {
  sound_report_error(error);
  global(mode::kMusicWaveBank) = 0;
}

// The gather buffer holds the bank file's first 8,192 bytes: list the bank's header and upload
// the samples gathered so far; the rest follow chunk by chunk.
void open_streamed_wave_bank() {
  const u32 buffer = at<u32>(kGatherBuffer);
  const SoundSequence& file = folded<SoundSequence>(buffer);
  if (sound_find_wave_bank(file.key) != 0) {
    fail_wave_bank(sound_driver::kErrorWaveBankIdListed);
    return;
  }
  const u32 samples = sound_alloc_wave_bank_spu_memory(buffer);
  if (samples == 0) {
    fail_wave_bank(sound_driver::kErrorNoSoundMemory);
    return;
  }
  at<u32>(sound_driver::kWaveBankStreamAddress) = samples;
  at<s32>(sound_driver::kWaveBankStreamBytesLeft) = file.size;
  sound_transfer_wave_bank_part(buffer + static_cast<u32>(file.offset),
                                static_cast<u32>(kGatherSize - file.header_size));
  const u32 header_size = static_cast<u32>(file.header_size);
  const u32 header = sound_alloc_memory_high(header_size);
  if (header == 0) {
    // The rest of the stream must not upload into the sound memory just freed.
    sound_free_spu_memory(samples);
    at<s32>(sound_driver::kWaveBankStreamBytesLeft) = 0;
    fail_wave_bank(sound_driver::kErrorNoPoolMemory);
    return;
  }
  sound_copy_memory(header, buffer, header_size);
  SoundSequence& kept = folded<SoundSequence>(header);
  kept.address = static_cast<s32>(samples);
  const u32 tick = at<u32>(sound_driver::kTickEvent);
  DisableEvent(tick);
  kept.next = 0;
  u32 link = sound_driver::kWaveBankList;
  // The list is the driver's; its banks are at least their headers long in 2 MiB of memory.
  for (u32 n = 0; folded<u32>(link) != 0 && n < 0x200000 / sizeof(SoundSequence); ++n) {
    link = folded<u32>(link) + __builtin_offsetof(SoundSequence, next);
  }
  folded<u32>(link) = header;
  EnableEvent(tick);
  global(mode::kMusicWaveBank) = static_cast<s32>(header);
}

}  // namespace

extern "C" {

void field_music_change_track(s32 track) {
  cd_sync_reads(0);
  mode_stop_music();
  if (track == kNoTrack) {
    global(kLoadPending) = 0;
    return;
  }
  select_music_directory();
  if (shared_use_of(track) == kReleasesShared) release_shared_wave_bank();
  const u8 wave_bank = wave_bank_of(track);
  if (wave_bank != kNoWaveBank && wave_bank != global(mode::kMusicLoadedWave)) {
    start_wave_stream(wave_bank);
  }
  select_field_directory();
  global(kLoadPending) = -1;
  global(kSeqReadPending) = 1;
}

void field_music_gather_wave_chunk(u32 chunk) {
  const s32 n = global(kChunkCount);
  const u32 buffer = at<u32>(kGatherBuffer);
  if (n < kGatheredChunks) {
    sound_copy_memory(buffer + static_cast<u32>(n * kChunkSize), chunk, kChunkSize);
    global(kChunkCount) = n + 1;
    stream_release_chunk(chunk);
    if (n + 1 == kGatheredChunks) open_streamed_wave_bank();
    return;
  }
  if (n != kGatheredChunks) return;
  // The previous upload reads the buffer's first sector until it has finished.
  sound_sync_transfer(sound_driver::kSyncWait);
  sound_copy_memory(buffer, chunk, kChunkSize);
  sound_transfer_wave_bank_part(buffer, kChunkSize);
  stream_release_chunk(chunk);
}

s32 field_music_step_stream() {
  const u32 chunk = stream_get_next_chunk();
  at<u32>(kStreamArrival) = chunk;
  if (chunk != 0) {
    qel_icall_void_i32_67cb7ab2(at<u32>(kStreamCallback), chunk);
    return 0;
  }
  if (cd_get_pending_read_count() != 0) return 0;
  heap_free(at<u32>(kStreamRing));
  global(kStreamRunning) = 0;
  return kStreamEnded;
}

s32 field_music_is_stream_or_disc_busy() {
  if (global(kStreamRunning) != 0) return kBusy;
  if (cd_get_pending_read_count() != 0) return kBusy;
  return 0;
}

void field_music_wait_stream_and_disc_idle() {
  while (field_music_is_stream_or_disc_busy() == kBusy) VSync(0);
}

void field_music_read_shared_wave_bank() {
  select_music_directory();
  const s32 size = cd_get_aligned_file_size(kSharedWaveBankFileNumber);
  const u32 buffer = heap_alloc(static_cast<u32>(size), kPlacementHigh);
  at<u32>(kSharedWaveBankFile) = buffer;
  cd_read_file(kSharedWaveBankFileNumber, buffer, 0, kReadWhole);
  select_field_directory();
  global(kSharedState) = kSharedBeingRead;
}

s32 field_music_open_shared_wave_bank() {
  if (cd_get_pending_read_count() != 0) return kBusy;
  const u32 bank = sound_load_wave_bank(at<u32>(kSharedWaveBankFile));
  at<u32>(kWaveBankSlots + 4 * kSharedSlot) = bank;
  at<u32>(kSharedWaveBank) = bank;
  sound_sync_transfer(sound_driver::kSyncWait);
  heap_free(at<u32>(kSharedWaveBankFile));
  global(kSharedState) = kSharedLoaded;
  at<s16>(kSharedNeedsReload) = 0;
  global(kSharedReleased) = 0;
  return 0;
}

void field_music_release_cached_seq() {
  const u32 seq = at<u32>(mode::kMusicCachedSeq);
  if (seq == 0) return;
  sound_stop_seq(seq);
  sound_release_seq(seq);
  at<u32>(mode::kMusicCachedSeq) = 0;
}

}  // extern "C"

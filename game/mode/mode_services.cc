// Services the field, battle and world map share: reading the next field map ahead into a kept
// block while the current field still runs, and stopping the field's or world map's music.
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/system.h"

namespace {

using namespace mode;

constexpr s32 kReadWhole = 128;

s32& music(u32 address) { return at<s32>(address); }

}  // namespace

extern "C" {

// 0 once the map's file is the one read ahead for that slot; -1 while a read is started or the
// disc is still busy. Callers repeat it every frame.
s32 mode_read_map_ahead(s32 map, s32 slot) {
  s32& kept_slot = at<s32>(kReadAheadSlot);
  s32& kept_map = at<s32>(kReadAheadMap);
  if (slot == kept_slot && map == kept_map) return 0;
  if (cd_get_pending_read_count() != 0) return -1;
  cd_sync_reads(0);
  u32& block = at<u32>(kReadAheadBlock);
  if (kept_slot != -1) {
    heap_unprotect_block(block);
    heap_free(block);
  }
  const s32 file = map + kFirstMapFile;
  const s32 size = cd_get_aligned_file_size(file);
  at<s32>(kReadAheadSize) = size;
  block = heap_alloc(static_cast<u32>(size), heap::kFromTop);
  heap_protect_block(block);
  cd_read_file(file, block, 0, kReadWhole);
  kept_slot = slot;
  kept_map = map;
  return -1;
}

void mode_stop_music() {
  const bool started = music(kMusicStarted) != 0;
  if (started && music(kMusicSeqActive) == 1) {
    const u32 sequence = static_cast<u32>(music(kMusicSeq));
    sound_stop_seq(sequence);
    if (music(kMusicReuseSeq) == 0) {
      sound_release_seq(sequence);
    } else {
      music(kMusicCachedSeq) = static_cast<s32>(sequence);
    }
    music(kMusicSeqActive) = 0;
    music(kMusicReuseSeq) = 0;
  }
  if (started && music(kMusicWaveBankLoaded) == 1) {
    sound_release_wave_bank(static_cast<u32>(music(kMusicWaveBank)));
    music(kMusicWaveBankLoaded) = 0;
  }
  music(kMusicLoadedWave) = -1;
  music(kMusicLoadedTrack) = -1;
  music(kMusicStarted) = 0;
}

}  // extern "C"

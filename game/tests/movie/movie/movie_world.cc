// The world of the movie player's unit module: recording doubles of the CD library, the movie
// decoder library, the graphics upload, the heap and the sound driver's CD volume, steered by
// cells the tests write.
#include "movie_log.h"
#include "runtime/memory.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/sdk.h"
#include "system/system.h"

using namespace movie_test;

namespace {

// A drive command the test wants refused: the count goes down once per refusal.
s32 taken() {
  if (at<u32>(kRefusals) == 0) return 1;
  at<u32>(kRefusals) -= 1;
  return 0;
}

u32 first_word(u32 address) { return address == 0 ? 0 : folded<u32>(address); }

}  // namespace

extern "C" {

void sound_set_cd_volume(s32 level, s32 ticks) {
  log(kSoundCdVolume, static_cast<u32>(level), static_cast<u32>(ticks));
}

void DecDCTReset() { log(kDecReset); }
void DecDCToutCallback(u32 routine) { log(kDecOutCallback, routine); }
void DecDCTout(u32 address, u32 words) { log(kDecOut, address, words); }
void MDEC_in_sync() { log(kMdecInSync); }

s32 LoadImage(u32 rect, u32 data) {
  const RECT& r = folded<RECT>(rect);
  log(kLoadImage, static_cast<u16>(r.x) | static_cast<u32>(static_cast<u16>(r.y)) << 16,
      static_cast<u16>(r.w) | static_cast<u32>(static_cast<u16>(r.h)) << 16, data);
  return 0;
}

s32 CdControlB(u8 command, u32 parameter, u32) {
  log(kControl, command, first_word(parameter));
  return taken();
}

s32 CdRead2(s32 mode) {
  log(kRead2, static_cast<u32>(mode));
  return taken();
}

void cd_stop_read() { log(kStopRead); }

s32 cd_sync_reads(s32) {
  log(kSyncReads);
  return 0;
}

void cd_set_mode(u8 mode) { log(kSetMode, mode); }

void cd_get_selected_directory(u32 group_out, u32 index_out) {
  folded<u32>(group_out) = at<u32>(kSelectedGroup);
  folded<u32>(index_out) = at<u32>(kSelectedIndex);
}

void cd_select_directory(u32 group, u32 index) {
  log(kSelectDir, group, index);
  at<u32>(kSelectedGroup) = group;
  at<u32>(kSelectedIndex) = index;
}

u32 cd_get_file_sector(s32 file) {
  log(kFileSector, static_cast<u32>(file));
  return at<u32>(kFileSectorBase) + static_cast<u32>(file);
}

// Positions here are the sector number's bytes, so a test reads the sector back from them.
void CdIntToPos(s32 sector, u32 position) {
  log(kIntToPos, static_cast<u32>(sector));
  folded<u32>(position) = static_cast<u32>(sector);
}

s32 CdPosToInt(u32 position) { return folded<s32>(position); }

void cd_read_file(s32 file, u32 destination, s32 mode, s32 flags) {
  log(kReadFile, static_cast<u32>(file), destination, static_cast<u32>(mode),
      static_cast<u32>(flags));
}

s32 PClseek() {
  log(kPcLseek);
  return -1;
}

u32 stream_create_ring(s32 count, s32 placement) {
  log(kCreateRing, static_cast<u32>(count), static_cast<u32>(placement));
  const u32 ring = at<u32>(kHeapNext);
  at<u32>(kHeapNext) = ring + 0x10000;
  return ring;
}

void stream_reset_ring() { log(kResetRing); }

s32 stream_get_next_movie_frame(u32 data_out, u32 header_out) {
  log(kNextFrame);
  if (at<u32>(kHostFrameData) == 0) return 1;
  folded<u32>(data_out) = at<u32>(kHostFrameData);
  folded<u32>(header_out) = at<u32>(kHostFrameHeader);
  at<u32>(kHostFrameData) = 0;
  return 0;
}

void stream_release_movie_frame(u32 header) { log(kReleaseFrame, header); }

u32 heap_alloc(u32 size, s32 policy) {
  const u32 block = at<u32>(kHeapNext);
  at<u32>(kHeapNext) = block + ((size + 3) & ~3u);
  log(kHeapAlloc, size, static_cast<u32>(policy), block);
  return block;
}

void heap_free(u32 block) { log(kHeapFree, block); }

void StCdInterrupt() { log(kStInterrupt); }

}  // extern "C"

// The unit module has no system entries of its own.
u32 movie_test_system_entry(u32, u32, u32, u32) { return 0; }

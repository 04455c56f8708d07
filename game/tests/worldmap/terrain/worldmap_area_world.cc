// The world-map terrain test module's doubles for the area's files and music: the CD file calls
// and the sound driver's sequence calls, each logged; file sizes by cells the host sets, and
// sequence handles counted from a cell the host sets. The text palette's upload, which the LZSS
// unpacker's file brings, is never reached.
#include "runtime/imports.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "tests/shared/module/call_log_append.h"
#include "tests/worldmap/shared/worldmap_area_ids.h"
#include "worldmap_terrain_ids.h"

using namespace worldmap_area_test;

namespace {

constexpr u32 kFileMask = 1023;

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  const u32 words[worldmap_terrain_test::kLogWords] = {tag, a, b, c};
  append_call(worldmap_terrain_test::kLog, worldmap_terrain_test::kLogCapacity, words);
}

}  // namespace

extern "C" {

s32 cd_get_aligned_file_size(s32 file) {
  return at<s32>(kFileSizes + 4 * (static_cast<u32>(file) & kFileMask));
}

void cd_read_file_list(u32 list, s32 next) {
  log_call(kReadFileList, list, static_cast<u32>(next));
}

// The flags word does not fit the log's three arguments; the world map passes 0 for both.
void cd_read_file(s32 file, u32 destination, s32 next, s32 flags) {
  log_call(kReadFile, static_cast<u32>(file), destination, static_cast<u32>(next | flags));
}

void sound_stop_all_seqs() { log_call(kStopAllSeqs); }
void sound_release_seq(u32 seq) { log_call(kReleaseSeq, seq); }
u32 sound_create_seq(u32 data) {
  log_call(kCreateSeq, data);
  return at<u32>(kNextSeq)++;
}
void sound_play_seq(u32 seq, s32 level) { log_call(kPlaySeq, seq, static_cast<u32>(level)); }

s32 LoadImage(u32, u32) {
  qel_missing(0xE2);
  __builtin_trap();
}

}  // extern "C"

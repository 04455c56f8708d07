// The field distortion test module's doubles: the CD file calls of the status panel's build
// (the read copies the file the host placed), the instances' bounds refresh of the fog command,
// each logging its arguments; the text palette's upload and the music stream's disc-busy test,
// which nothing here reaches; and the debug console's output routine.
#include "dialogue/dialogue.h"
#include "field/map_load.h"
#include "field/view/audio.h"
#include "field_distortion_entries.h"
#include "system/cd.h"
#include "tests/shared/module/console_capture.h"

using namespace field_distortion_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  const u32 n = at<u32>(kCalls);
  if (n < kCallCapacity) {
    const u32 entry = kCalls + 4 + 4 * kCallWords * n;
    const u32 words[kCallWords] = {tag, a, b, c, d, 0, 0};
    for (u32 i = 0; i < kCallWords; ++i) at<u32>(entry + 4 * i) = words[i];
  }
  at<u32>(kCalls) = n + 1;
}

u32 widened(s32 v) { return static_cast<u32>(v); }

}  // namespace

extern "C" {

void text_load_palette(s32, s32) {}
s32 field_music_is_stream_or_disc_busy() { return 0; }

void field_instance_refresh_bounds_modes() { log_call(kCallRefreshBounds); }

void cd_select_directory(u32 group, u32 sub) { log_call(kCallSelectDirectory, group, sub); }

s32 cd_get_aligned_file_size(s32 file) {
  log_call(kCallAlignedSize, widened(file));
  return static_cast<s32>((at<u32>(kFile) + 3) & ~3u);
}

void cd_read_file(s32 file, u32 destination, s32 next, s32 flags) {
  log_call(kCallReadFile, widened(file), destination, widened(next), widened(flags));
  const u32 n = at<u32>(kFile);
  for (u32 i = 0; i < n; ++i) folded<u8>(destination + i) = at<u8>(kFile + 4 + i);
}

s32 cd_sync_reads(s32 mode) {
  log_call(kCallSyncReads, widened(mode));
  return 0;
}

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}
void qel_spu_transfer_done() {}

}  // extern "C"

// The field draw test module's doubles: the field routines of other issues' Parts that these
// routines call (the frame bracket's wait, the loader's picture upload, the music stream's
// disc-busy test), the CD file calls of the picture command and the monitor's CPU-time mark,
// each logging its arguments; and the debug console's output routine.
#include "field/view/audio.h"
#include "field_draw_entries.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "tests/shared/module/console_capture.h"

using namespace field_draw_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0, u32 f = 0) {
  const u32 n = at<u32>(kCalls);
  if (n < kCallCapacity) {
    const u32 entry = kCalls + 4 + 4 * kCallWords * n;
    const u32 words[kCallWords] = {tag, a, b, c, d, e, f};
    for (u32 i = 0; i < kCallWords; ++i) at<u32>(entry + 4 * i) = words[i];
  }
  at<u32>(kCalls) = n + 1;
}

u32 widened(s32 v) { return static_cast<u32>(v); }

}  // namespace

extern "C" {

void field_debug_mark_cpu_time() { log_call(kCallCpuMark); }

// As the frame bracket has it: drawing finished, then the next vertical blank.
void field_sync_draw_and_vsync() {
  log_call(kCallSyncAndVsync);
  _sync();
  VSync(0);
}

void field_load_tim_at(u32 tim, s32 x, s32 y, s32 palette_x, s32 palette_y, s32 palette_w,
                       s32 palette_h) {
  log_call(kCallLoadTim, tim, widened(x), widened(y), widened(palette_x), widened(palette_y),
           widened(palette_w | palette_h << 16));
}

s32 field_music_is_stream_or_disc_busy() { return at<s32>(kDiscBusy); }

void cd_select_directory(u32 group, u32 sub) { log_call(kCallSelectDirectory, group, sub); }

s32 cd_get_aligned_file_size(s32 file) {
  log_call(kCallAlignedSize, widened(file));
  return at<s32>(kFileSize);
}

void cd_read_file(s32 file, u32 destination, s32 next, s32 flags) {
  log_call(kCallReadFile, widened(file), destination, widened(next), widened(flags));
}

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}
void qel_spu_transfer_done() {}

}  // extern "C"

// The world-map paths test module's message windows: doubles that log each call with its
// window, so the host sees which names were queued, when the window was reset and that the
// frame was drawn.
#include "dialogue/dialogue.h"
#include "tests/shared/module/call_log_append.h"
#include "worldmap_paths_ids.h"

using namespace worldmap_paths_test;

namespace {
void log_call(u32 tag, u32 window, u32 a = 0, u32 b = 0) {
  const u32 words[kLogWords] = {tag, window, a, b};
  append_call(kLog, kLogCapacity, words);
}
}  // namespace

extern "C" {

void window_open(u32 window, s32 image_x, s32 image_row, s32 screen_x, s32 screen_y, s32 width,
                 s32 lines) {
  log_call(kOpenCalled, window, static_cast<u32>(image_x) << 16 | static_cast<u32>(image_row),
           static_cast<u32>(screen_x) << 24 | static_cast<u32>(screen_y) << 16 |
               static_cast<u32>(width) << 8 | static_cast<u32>(lines));
}
void window_queue_message(u32 window, u32 text) { log_call(kQueueCalled, window, text); }
void window_reset_if_idle(u32 window) { log_call(kResetCalled, window); }
void window_draw_frame(u32 window, u32 ot, s32 buffer) {
  log_call(kDrawCalled, window, ot, static_cast<u32>(buffer));
}
void window_close(u32 window) { log_call(kCloseCalled, window); }
// The text lookup's line drawing is not reached here.
void window_reveal_text(u32) {}

}  // extern "C"

// The heap's report of an external block goes to a console this module has not.
extern "C" void console_set_external_block(u32) {}

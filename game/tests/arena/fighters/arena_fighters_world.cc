// The arena fighters test module's doubles of what stays out of it: the wide view's reveals, the
// debug console and the sound transfers do nothing.
#include "runtime/types.h"

extern "C" {
void qel_reveal_kept(u32, u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped(u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped_quad(u32, u32, u32, u32, u32) {}
void qel_reveal_model(u32, u32, u32, u32, u32) {}
void console_output_char(s32) {}
void console_set_external_block(u32) {}
void qel_spu_transfer_done() {}
}  // extern "C"

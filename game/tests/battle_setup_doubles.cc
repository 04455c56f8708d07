// The battle set-up test module's doubles beyond the battle loads module's: the single-line
// text renderer's adapter converts as the program's adapter does (its file needs the whole
// program).
#include "hooks/hooks.h"
#include "runtime/adapters.h"

extern "C" {
void qel_adapt_window_render_text_line_void_i32i32i32i32(u32 text, u32 image, u32, u32) {
  window_render_text_line(text, image, 2, 0);
}
}

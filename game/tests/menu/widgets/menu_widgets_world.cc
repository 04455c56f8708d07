// The menu widget test module's doubles: the text lookup and the text line renderer (a
// synthetic font whose glyphs fill their plane, see menu_widgets_entries.h), the dispatch of
// the GPU queue's runner, and the console calls this module does not carry.
#include "dispatch/dispatchers.h"
#include "menu_widgets_entries.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "system/gpu.h"

using namespace menu_widgets_test;

namespace {

constexpr u32 kRows = 13;

void log_render(u32 text, u32 image, s32 width, u32 plane) {
  const u32 n = at<u32>(kRenders);
  if (n < kRenderCapacity) {
    const u32 entry = kRenders + 4 + 16 * n;
    at<u32>(entry) = text;
    at<u32>(entry + 4) = image;
    at<u32>(entry + 8) = static_cast<u32>(width);
    at<u32>(entry + 12) = plane;
    at<u32>(kRenderTexts + 4 * n) = folded<u32>(text);
  }
  at<u32>(kRenders) = n + 1;
}

}  // namespace

extern "C" {

u32 text_get_resource_entry(u32 table, u32 n) { return table + n; }

// A row of the image holds (width | 1) + 3 16-bit units, four pixels each, as the window's.
s32 window_render_text_line(u32 text, u32 image, s16 width, u32 plane) {
  log_render(text, image, width, plane);
  const u32 pixels = 4 * ((static_cast<u32>(width) | 1) + 3);
  const u32 drawn = rendered_width(folded<u8>(text));
  const u8 bit = static_cast<u8>(1u << (plane & 1));
  for (u32 y = 0; y < kRows; y++) {
    for (u32 x = 0; x < pixels; x++) {
      u8& byte = folded<u8>(image + y * pixels / 2 + x / 2);
      const u8 mask = static_cast<u8>(x % 2 == 0 ? bit : bit << 4);
      byte = static_cast<u8>(x < drawn ? byte | mask : byte & ~mask);
    }
  }
  return static_cast<s32>(drawn);
}

void qel_spu_transfer_done() {}
void console_set_external_block(u32) {}

void qel_icall_void__aa9e61f5(u32 address) {
  if (address == gpu::kExeque) {
    _exeque();
    return;
  }
  qel_bad_call(address, 9u);
  __builtin_trap();
}

void qel_icall_i32__6bba4b70(u32 address) {
  qel_bad_call(address, 0u);
  __builtin_trap();
}

}  // extern "C"

// The hooks test module's doubles: the message windows' text reveal, which draws a line glyph by
// glyph through the hooks as the window code will; the mode switch, which only counts the fatal
// errors the heap raises; and the dispatch of the GPU queue's runner. Nothing else is reached.
#include "dialogue/dialogue.h"
#include "dispatch/dispatchers.h"
#include "hooks/hooks.h"
#include "hooks_ids.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/console.h"
#include "system/gpu.h"

using namespace hooks_test;

namespace {

// Lead bytes of two-byte characters: the added language's 240 to 248, the game's 254 and 255.
bool lead_byte(u8 byte) { return (byte >= 240 && byte <= 248) || byte >= 254; }

// Bytes a control code takes, the code included.
u32 control_bytes(u32 text) {
  if (folded<u8>(text) != 15) return 1;
  const u8 next = folded<u8>(text + 1);
  return next == 4 || next == 11 ? 2 : next == 3 ? 4 : 3;
}

// Draws one character; its width in halfwords.
u32 draw_character(u32 lead, u32 code, u32 destination, s32 stride, s32 plane) {
  u32 width = 0;
  const u32 supplied = qel_japanese_glyph(lead, code, reinterpret_cast<u32>(&width));
  if (supplied == 0) {
    width = static_cast<u32>(
        qel_original_text_get_glyph_width(static_cast<s32>(lead), static_cast<s32>(code)));
    qel_original_text_draw_glyph(static_cast<s32>(lead), static_cast<s32>(code), destination,
                                 stride, plane);
    return width;
  }
  u8 saved[text::kGlyphBytes];
  for (u32 i = 0; i < text::kGlyphBytes; i++) {
    saved[i] = folded<u8>(text::kScratchGlyph + i);
    folded<u8>(text::kScratchGlyph + i) = folded<u8>(supplied + i);
  }
  qel_original_text_draw_glyph(text::kScratchLead, text::kScratchLead, destination, stride, plane);
  for (u32 i = 0; i < text::kGlyphBytes; i++) folded<u8>(text::kScratchGlyph + i) = saved[i];
  return width;
}

}  // namespace

extern "C" {

// The whole text on one line, until the image's row would overflow.
void window_reveal_text(u32 window_address) {
  const Window& window = folded<Window>(window_address);
  WindowLine& line = folded<WindowLine>(window.layout);
  u32 text = window.text;
  for (u32 n = 0; n < locale::kTextLimit; n++) {
    const u8 byte = folded<u8>(text);
    if (byte == 0) break;
    if (byte < 16) {
      text += control_bytes(text);
      continue;
    }
    u32 lead = 0;
    u32 code = byte;
    if (lead_byte(byte)) {
      lead = byte;
      code = folded<u8>(text + 1);
      text += 1;
    }
    text += 1;
    const u32 x = static_cast<u32>(line.width);
    if (x + 3 > static_cast<u32>(window.stride)) break;
    const u32 destination = window.image + 2 * x;
    line.width =
        static_cast<s16>(x + draw_character(lead, code, destination, window.stride, line.plane));
  }
  line.width = static_cast<s16>(line.width + at<s32>(kClaimedExtraWidth));
}

void mode_dispatch(s32 code) {
  at<u32>(kDispatchCount) += 1;
  at<s32>(kDispatchCode) = code;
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

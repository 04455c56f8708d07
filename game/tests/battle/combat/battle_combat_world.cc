// The battle combat test module's doubles of the HUD, text and image services the chain rows
// use, and of the frame wait: each logs itself as its caller sees it.
#include "battle/battle.h"
#include "battle/scene/scene.h"
#include "battle_combat_ids.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "system/gpu.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_combat_test;

namespace {

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0, u32 f = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d, e, f});
}
u32 in_lists(u32 address) { return address - kHudLists; }
void log_rect(u32 tag, u32 rect, u32 data) {
  const RECT& r = at<RECT>(rect);
  log(tag, static_cast<u32>(r.x), static_cast<u32>(r.y), static_cast<u32>(r.w),
      static_cast<u32>(r.h), data);
}
u32 images_given = 0;

}  // namespace

extern "C" {

u32 battle_heap_alloc_text_image(s32 width) {
  const u32 block = kImageBlocks + 0x400 * (images_given++ % 16);
  log(kTagAllocImage, static_cast<u32>(width), block);
  return block;
}
void heap_free(u32 block) { log(kTagFreeImage, block); }
s32 battle_build_glyph(u32 cell, u32 destination, s32 x, s32 y) {
  log(kTagGlyph, cell, in_lists(destination), static_cast<u32>(x), static_cast<u32>(y));
  return 2;
}
void battle_init_text_quad_pair(u32 quads, u8 plane, u8 page) {
  log(kTagInitQuads, in_lists(quads), plane, page);
}
void battle_quad_place_text_row(u32 quad, s32 x, s32 y, s32 u, s32 v, s32 width) {
  log(kTagPlaceRow, in_lists(quad), static_cast<u32>(x), static_cast<u32>(y), static_cast<u32>(u),
      static_cast<u32>(v), static_cast<u32>(width));
}
u32 text_get_resource_entry(u32 table, u32 n) {
  log(kTagResource, table, n);
  return 0x80170000 + 0x100 * table + n;
}
u32 text_get_system_resource_entry(u32 table, u32 n) {
  log(kTagSystemResource, table, n);
  return 0x80160000 + 0x100 * table + n;
}
s32 window_render_text_line(u32 text, u32 image, s16 width, u32 plane) {
  log(kTagRender, text, image, static_cast<u32>(width), plane);
  return kRenderedWidth;
}
s32 LoadImage(u32 rect, u32 data) {
  log_rect(kTagLoadImage, rect, data);
  return 0;
}
void battle_upload_image_and_wait(u32 rect, u32 image) { log_rect(kTagUploadDigit, rect, image); }
void battle_wait_frame() { log(kTagWaitFrame); }

// What the action list reaches only when it plays a list or shows an error, which the module's
// callers never ask for.
[[noreturn]] void not_here(u32 code) {
  qel_missing(code);
  __builtin_trap();
}
void battle_menu_open_turn(s32, s32, s32, s32) { not_here(0xC184); }
u8 battle_find_next_turn_slot(u8) { not_here(0xC185); }
s32 console_printf(u32, u32) { not_here(0xC186); }
void battle_camera_start_move(s32) { not_here(0xC187); }
// Weak: the strike benchmark's module links a double that answers.
__attribute__((weak)) u32 battle_plan_approach_route(u8, u8) { not_here(0xC188); }

// The HUD's digits: nine, most significant first, leading zeros blank up to the eighth.
void battle_split_decimal_digits(u32 value) {
  u8* d = &at<u8>(game_globals::battle_decimal_digits);
  for (s32 i = 8; i >= 0; --i) d[i] = static_cast<u8>(value % 10), value /= 10;
  for (u32 i = 0; i < 8 && d[i] == 0; ++i) d[i] = 255;
}

}  // extern "C"

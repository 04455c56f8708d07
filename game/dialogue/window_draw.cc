// A message window's frame: the next queued message and the page start, the line sprites, draw
// modes and background tile linked into the caller's ordering-table entry, the reveal timers,
// this frame's reveal step and the upload of the line image.
#include "dialogue/window_parts.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace window;

constexpr u8 kRawTexture = 0x01;
constexpr u16 kPageFlags = kWaiting | kNewPage;
constexpr u16 kNoReveal = kWaiting | kHeld | kNewPage;

void start_message(Window& w) {
  const u32 node = w.queue;
  w.text = folded<WindowQueue>(node).message;
  w.queue = folded<WindowQueue>(node).next;
  heap_free(node);
  w.queued = static_cast<s16>(w.queued - 1);
  w.flags = static_cast<u16>((w.flags & kNoTile) | kActive | kPageStart);
  if (w.saved_speed != 0) {
    w.speed = w.saved_speed;
    w.saved_speed = 0;
  }
  w.delay_frames = 0;
  w.delay = 0;
  w.budget = w.speed;
  w.nested = 0;
}

void start_page(Window& w) {
  w.top = 0;
  w.page_lines = 0;
  w.y = 0;
  w.x = 0;
  WindowLine& first = ring_entry(w, 0);
  first.row = static_cast<u8>(w.image_row);
  first.clut = at<u16>(text::kPlane0Clut);
  first.plane = 0;
  first.rect.y = w.image_row;
  for (s32 j = 0; j < w.lines; j++) {
    ring_entry(w, j).width = 0;
    qel_loop_poll();
  }
  w.flags = static_cast<u16>(w.flags & ~(kWrapped | kPageStart));
}

void set_raw(SPRT& sprite, bool highlighted) {
  sprite.code =
      static_cast<u8>(highlighted ? sprite.code & ~kRawTexture : sprite.code | kRawTexture);
}

// The sprite of one half of a displayed row, at that row's place on screen.
void link_half(u32 ot, const Window& w, const WindowLine& l, SPRT& sprite, s32 row, s16 pixels) {
  sprite.v0 = l.row;
  sprite.clut = l.clut;
  sprite.y0 = static_cast<s16>(w.screen_y + row * w.line_height);
  sprite.w = pixels;
  gpu_ot_link_sprt(ot, address_of(&sprite));
}

// Rows from the top: ring entries from `top`, wrapping at `lines`.
void link_right_halves(u32 ot, const Window& w, s32 buffer) {
  s32 r = w.top;
  for (s32 c = 0; c < w.lines; c++) {
    WindowLine& l = ring_entry(w, r);
    SPRT& sprite = l.sprite[buffer][1];
    set_raw(sprite, c == w.highlight);
    if (l.width > kHalfWidth) {
      link_half(ot, w, l, sprite, c, static_cast<s16>(l.width * 4 - 256));
    }
    if (++r >= w.lines) r = 0;
    qel_loop_poll();
  }
}

void link_left_halves(u32 ot, const Window& w, s32 buffer) {
  s32 r = w.top;
  for (s32 c = 0; c < w.lines; c++) {
    WindowLine& l = ring_entry(w, r);
    SPRT& sprite = l.sprite[buffer][0];
    set_raw(sprite, c == w.highlight);
    if (l.width != 0) {
      const s16 units = l.width < kHalfWidth ? l.width : kHalfWidth;
      link_half(ot, w, l, sprite, c, static_cast<s16>(units * 4));
    }
    if (++r >= w.lines) r = 0;
    qel_loop_poll();
  }
}

void run_timers(u32 window, Window& w) {
  if (w.hold != 0) {
    w.hold = static_cast<s16>(w.hold - 1);
  } else if (w.delay != 0) {
    w.delay = static_cast<s16>(w.delay - 1);
  } else {
    w.delay = w.delay_frames;
    if ((w.flags & kNoReveal) == 0) {
      window_reveal_text(window);
      LoadImage(address_of(&ring_entry(w, w.y).rect), w.image);
    }
  }
  if (w.hold != 0) w.hold = static_cast<s16>(w.hold - 1);
}

void link_tile(u32 ot, Window& w, s32 buffer) {
  TILE& tile = w.tile[buffer];
  tile.x0 = static_cast<s16>(w.screen_x - kTileLeft);
  tile.y0 = static_cast<s16>(w.screen_y - kTileAbove);
  tile.w = static_cast<s16>((w.width * 4 | 4) + kTileExtraWidth);
  tile.h = static_cast<s16>(w.line_height * w.lines + kTileExtraHeight);
  AddPrim(ot, address_of(&tile));
}

}  // namespace

extern "C" {

// Each link goes to the head of the entry, so the GPU draws in the reverse order: the left
// mode, the tile, the left halves bottom row first, the right mode, the right halves.
void window_draw_frame(u32 window, u32 ot, s32 buffer) {
  Window& w = record(window);
  if ((w.flags & kActive) == 0) {
    if (w.queued == 0) return;
    start_message(w);
  }
  w.budget = static_cast<u8>((w.flags & kFast) != 0 ? w.speed * 3 : w.speed);
  if ((w.flags & kPageFlags) == kNewPage) {
    w.flags = static_cast<u16>((w.flags & ~(kWaiting | kPageStart | kNewPage)) | kPageStart);
  }
  if ((w.flags & kPageStart) != 0) start_page(w);
  link_right_halves(ot, w, buffer);
  AddPrim(ot, address_of(&w.right_mode));
  link_left_halves(ot, w, buffer);
  run_timers(window, w);
  if ((w.flags & kNoTile) == 0) link_tile(ot, w, buffer);
  w.flags = static_cast<u16>(w.flags & ~kFast);
  AddPrim(ot, address_of(&w.left_mode));
}

}  // extern "C"

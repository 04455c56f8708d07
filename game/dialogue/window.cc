// The message window: opening it with its line ring, line image, draw modes and background
// tile; its queue of messages; the waits for the player; highlight and colour of a line; resets
// and closing.
#include "dialogue/window_parts.h"
#include "hooks/hooks.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace window;

constexpr u8 kSpriteWords = 4;
constexpr u8 kTileWords = 3;
constexpr u8 kRawTexturedSprite = 0x65;
constexpr u8 kTileCode = 0x60;
constexpr u32 kImageBytesPerStrideWord = 28;  // 14 rows of a halfword
constexpr s32 kSecondPage = 64;               // halfwords of image to the next texture page

// The tag's low 24 bits link to the next primitive and are kept; the high byte is the number of
// words that follow the tag.
void set_tag_words(u32& tag, u8 words) { tag = (tag & 0x00FFFFFF) | u32{words} << 24; }

void open_tile(Window& w) {
  TILE& tile = w.tile[0];
  set_tag_words(tile.tag, kTileWords);
  tile.r0 = tile.g0 = tile.b0 = 0;
  tile.code = kTileCode;
  SetSemiTrans(reinterpret_cast<u32>(&tile), 1);
  tile.x0 = static_cast<s16>(w.screen_x - kTileLeft);
  tile.y0 = static_cast<s16>(w.screen_y - kTileAbove);
  // Width counts 4-pixel units, so it is scaled to pixels here.
  tile.w = static_cast<s16>(w.width * 4 + kTileExtraWidth);
  tile.h = static_cast<s16>(w.lines * w.line_height + kTileExtraHeight);
  w.tile[1] = tile;
}

// Width and clut are not set here, nor are the colour bytes, which have no effect while the code
// asks for the raw texture.
void open_sprite(SPRT& sprite, s16 x, s16 y, u8 u, u8 v) {
  set_tag_words(sprite.tag, kSpriteWords);
  sprite.code = kRawTexturedSprite;
  sprite.x0 = x;
  sprite.y0 = y;
  sprite.u0 = u;
  sprite.v0 = v;
  sprite.h = kSlotRows;
}

// Ring entry J starts in slot J; two slots share each band of 13 VRAM rows, one per plane.
void open_line(const Window& w, s32 j, s32 image_x, s32 image_row) {
  WindowLine& l = ring_entry(w, j);
  // With image_row 0, entries 0 and 1 get row 0, entries 2 and 3 row 13.
  const s16 band_y = static_cast<s16>(image_row + (j >> 1) * kSlotRows);
  const s16 y = static_cast<s16>(w.screen_y + j * w.line_height);
  // A halfword of image is four 4-bit pixels, and the byte keeps the offset within a 64-halfword
  // page: image_x 70 gives 280, stored as 24, which is halfword 6 of the second page.
  const u8 u = static_cast<u8>(image_x * 4);
  const u8 v = static_cast<u8>(band_y);
  open_sprite(l.sprite[0][0], w.screen_x, y, u, v);
  // A texture coordinate reaches only 256 pixels, so the rest of the line is a second sprite. It
  // keeps the same u because right_mode selects the page 64 halfwords further on.
  open_sprite(l.sprite[0][1], static_cast<s16>(w.screen_x + 256), y, u, v);
  l.sprite[1][0] = l.sprite[0][0];
  l.sprite[1][1] = l.sprite[0][1];
  l.rect = RECT{static_cast<s16>(image_x), band_y, w.stride, kSlotRows};
  l.width = 0;
  l.plane = static_cast<u8>(j & 1);
  l.slot = static_cast<u8>(j);
  l.row = v;
  // Both planes share the same 4-bit pixels; the palette decides which one shows.
  l.clut = at<u16>((j & 1) != 0 ? text::kPlane1Clut : text::kPlane0Clut);
}

void open_mode(DR_MODE& mode, s32 image_x, s32 image_row) {
  SetDrawMode(reinterpret_cast<u32>(&mode), 0, 0, GetTPage(0, 0, image_x, image_row), 0);
}

}  // namespace

extern "C" {

void window_open(u32 window, s32 image_x, s32 image_row, s32 screen_x, s32 screen_y, s32 width,
                 s32 lines) {
  Window& w = record(window);
  w.screen_x = static_cast<s16>(screen_x);
  w.flags = 0;
  w.hold = 0;
  w.queue = 0;
  w.queued = 0;
  w.line_height = kLineHeight;
  w.speed = 1;
  w.budget = 1;
  w.width = static_cast<s16>(width);
  w.ending = 0;
  w.saved_speed = 0;
  w.mark = 0;
  w.wait_kind = 0;
  w.highlight = kNoHighlight;
  w.image_row = static_cast<s16>(image_row);
  w.screen_y = static_cast<s16>(screen_y);
  w.lines = static_cast<s16>(lines);
  // An odd width makes the stride even: 60 becomes 61 and the stride 64. This has to come before
  // the image width, stride and tile are worked out from it.
  w.width |= 1;
  w.image_width = static_cast<s16>(w.width * 4);
  w.stride = static_cast<s16>(w.width + 3);
  heap_set_next_class(kBlockClassLayout);
  w.layout = heap_alloc(sizeof(WindowLine) * static_cast<u32>(w.lines), heap::kBestFit);
  heap_set_next_class(kBlockClassImage);
  // Room for one line only, as characters are drawn into it by x alone; stride 64 takes 1792
  // bytes.
  w.image = heap_alloc(kImageBytesPerStrideWord * static_cast<u32>(w.stride), heap::kBestFit);
  open_tile(w);
  for (s32 j = 0; j < w.lines; j++) {
    open_line(w, j, image_x, image_row);
    qel_loop_poll();
  }
  open_mode(w.left_mode, image_x, image_row);
  open_mode(w.right_mode, image_x + kSecondPage, image_row);
}

// First in, first out.
void window_queue_message(u32 window, u32 text) {
  Window& w = record(window);
  // Translated on queueing; the node holds the resulting address, not a copy of the text.
  const u32 message = qel_translate(text);
  w.queued = static_cast<s16>(w.queued + 1);
  heap_set_next_class(kBlockClassQueue);
  const u32 node = heap_alloc(sizeof(WindowQueue), heap::kBestFit);
  folded<WindowQueue>(node).message = message;
  folded<WindowQueue>(node).next = 0;
  if (w.queue == 0) {
    w.queue = node;
    return;
  }
  u32 tail = w.queue;
  while (folded<WindowQueue>(tail).next != 0) {
    tail = folded<WindowQueue>(tail).next;
    qel_loop_poll();
  }
  folded<WindowQueue>(tail).next = node;
}

// One place to go back to: insertions do not nest.
void window_insert_text(u32 window, u32 text) {
  Window& w = record(window);
  const u32 inserted = qel_translate(text);
  // For a name code at 100 to 102, the reveal step has set the text to 102, and the inserted
  // text's end goes on at 103.
  w.resume = w.text;
  w.text = inserted;
  w.flags |= kInserted;
}

// After an ordinary end of message, ending stays set, so the next reveal step clears kActive. A
// skippable end instead loses its hold and its ending, and the text after the code is read on.
void window_end_wait(u32 window) {
  Window& w = record(window);
  const u16 old = w.flags;
  w.flags = static_cast<u16>(old & ~kWaiting);
  if ((old & kSkippable) == 0) return;
  w.hold = 0;
  w.ending = 0;
  w.flags = static_cast<u16>(w.flags & ~kSkippable);
}

u8 window_get_wait_state(u32 window) {
  const Window& w = record(window);
  // The kind outlasts the wait, so the flag decides whether it counts.
  return (w.flags & kWaiting) != 0 ? w.wait_kind : 0;
}

void window_highlight_line(u32 window, u32 row) { record(window).highlight = static_cast<u8>(row); }

// Only the highlighted row blends its texture with this colour.
void window_set_color(u32 window, u32 r, u32 g, u32 b) {
  const Window& w = record(window);
  for (s32 j = 0; j < w.lines; j++) {
    for (auto& halves : ring_entry(w, j).sprite) {
      for (SPRT& sprite : halves) {
        sprite.r0 = static_cast<u8>(r);
        sprite.g0 = static_cast<u8>(g);
        sprite.b0 = static_cast<u8>(b);
      }
    }
    qel_loop_poll();
  }
}

void window_release_queue_if_idle(u32 window) {
  Window& w = record(window);
  if (w.hold != 0) return;
  for (u32 node = w.queue; node != 0;) {
    // Read before the node is freed.
    const u32 next = folded<WindowQueue>(node).next;
    heap_free(node);
    node = next;
    qel_loop_poll();
  }
  w.queue = 0;
  w.queued = 0;
}

void window_reset(u32 window) {
  Window& w = record(window);
  w.ending = 0;
  w.hold = 0;
  // Keeps kNoTile alone; active, waiting, inserted and wrapped states all go. With hold already 0,
  // the release below cannot be refused.
  w.flags &= kNoTile;
  window_release_queue_if_idle(window);
}

// Unlike window_reset, this respects a running hold and leaves queued messages in place.
void window_reset_if_idle(u32 window) {
  Window& w = record(window);
  if (w.hold != 0) return;
  w.ending = 0;
  w.flags &= kNoTile;
}

// The record keeps its fields; it is opened again before further use.
void window_close(u32 window) {
  window_reset(window);
  const Window& w = record(window);
  heap_free(w.layout);
  heap_free(w.image);
}

}  // extern "C"

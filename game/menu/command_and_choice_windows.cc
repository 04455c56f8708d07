// The command window and the choice windows: two lists of sprite-sheet cells each, a cursor
// column and a label column, built entry by entry while frames run as a window opens, and
// rebuilt at once with one entry highlighted (its cursor cell 13 further on) when the cursor
// moves. The frame's list drawers draw the recorded halves.
#include "menu/menu.h"
#include "menu/sheet_cells.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"

namespace {

using namespace menu;

constexpr s16 kCellX = 160, kCellY = 150;
constexpr s32 kHighlightedCell = 13;
constexpr u32 kChoiceEntries = 4;
constexpr u32 kChoiceRowBytes = 32;
constexpr s32 kEmptyEntry = 0xFFFF;
constexpr s32 kFirstChoiceSlot = 7;

// One cell into the next free pair of a list of `N` pairs; the parts it wrote lengthen the list.
template <u32 N>
void draw_into(POLY_FT4 (&list)[N][2], s32& count, s32 cell) {
  const u32 used = static_cast<u32>(count);
  if (used >= N) return;
  count += static_cast<s32>(
      draw_sheet_cell(static_cast<u32>(cell), address_of(list[used]), N - used, kCellX, kCellY));
}

const MenuCommandImages& command(u32 images, s32 k) {
  return folded<MenuCommandImages>(images + sizeof(MenuCommandImages) * static_cast<u32>(k));
}

// Entry k of choice row `kind` + `top_cursor`.
const MenuCommandImages& choice(s32 kind, u32 k) {
  const u32 row = static_cast<u32>(kind + state().command_cursor);
  return folded<MenuCommandImages>(kChoiceWindowImages + kChoiceRowBytes * row +
                                   sizeof(MenuCommandImages) * k);
}

void two_frames() {
  menu_run_frame();
  qel_loop_poll();
  menu_run_frame();
  qel_loop_poll();
}

MenuScreenImages& command_lists() { return folded<MenuScreenImages>(state().screen_images); }
MenuSpriteLists& choice_lists() { return folded<MenuSpriteLists>(state().sprite_lists); }

// The cursor column leads the label column by one step.
void build_command_step(u32 images, s32 step, s32 steps) {
  MenuScreenImages& w = command_lists();
  if (step != steps) {
    w.cursor_count = 0;
    for (s32 k = 0; k < step; k++) {
      draw_into(w.cursor_quads, w.cursor_count, command(images, k).cursor);
      qel_loop_poll();
    }
    w.cursor_buffer = layout_copy();
  }
  w.label_count = 0;
  if (step > 1) {
    for (s32 k = 0; k < step - 1; k++) {
      draw_into(w.label_quads, w.label_count, command(images, k).label);
      qel_loop_poll();
    }
    w.label_buffer = layout_copy();
  }
}

// A cleared entry stops the growth for good: frames pass only while entries appear.
void build_choice_step(s32 kind, u32 step, bool& growing) {
  MenuState& s = state();
  MenuSpriteLists& w = choice_lists();
  w.cursor_count = 0;
  s.choice_count = 0;
  for (u32 k = 0; k < step; k++) {
    const MenuCommandImages& e = choice(kind, k);
    if (e.cursor == kEmptyEntry) {
      growing = false;
    } else {
      draw_into(w.cursor_quads, w.cursor_count, e.cursor);
      s.choice_count = static_cast<u8>(s.choice_count + 1);
    }
    qel_loop_poll();
  }
  w.cursor_buffer = layout_copy();
  if (growing) two_frames();
  w.label_count = 0;
  for (u32 k = 0; k < step; k++) {
    const MenuCommandImages& e = choice(kind, k);
    if (e.cursor != kEmptyEntry) draw_into(w.label_quads, w.label_count, e.label);
    qel_loop_poll();
  }
  w.label_buffer = layout_copy();
  if (growing) two_frames();
  qel_loop_poll();
}

}  // namespace

extern "C" {

void menu_command_window_open(s32 steps, u32 images) {
  MenuScreenImages& w = command_lists();
  w.dim_request = 0;
  w.dim_state = 0;
  flags().command_window_shown = 1;
  for (s32 step = 1; step <= steps; step++) {
    build_command_step(images, step, steps);
    two_frames();
    qel_loop_poll();
  }
}

void menu_command_window_set_cursor(s32 count, s32 cursor, u32 images) {
  MenuScreenImages& w = command_lists();
  w.cursor_count = 0;
  w.label_count = 0;
  for (s32 k = 0; k < count; k++) {
    const MenuCommandImages& e = command(images, k);
    draw_into(w.cursor_quads, w.cursor_count, k == cursor ? e.cursor + kHighlightedCell : e.cursor);
    draw_into(w.label_quads, w.label_count, e.label);
    qel_loop_poll();
  }
  w.cursor_buffer = w.label_buffer = layout_copy();
  menu_highlight_place(cursor);
  flags().highlight_sprite_shown = 1;
}

void menu_choice_window_open(s32 kind) {
  MenuSpriteLists& w = choice_lists();
  w.cursor_count = 0;
  w.label_count = 0;
  flags().choice_window_shown = 1;
  bool growing = true;
  for (u32 step = 1; step <= kChoiceEntries; step++) build_choice_step(kind, step, growing);
}

// The first `choice_count` entries of a row are its used ones.
void menu_choice_window_set_cursor(s32 kind) {
  MenuState& s = state();
  MenuSpriteLists& w = choice_lists();
  w.cursor_count = 0;
  w.label_count = 0;
  for (u32 k = 0; k < s.choice_count; k++) {
    const MenuCommandImages& e = choice(kind, k);
    draw_into(w.cursor_quads, w.cursor_count,
              k == s.choice_cursor ? e.cursor + kHighlightedCell : e.cursor);
    draw_into(w.label_quads, w.label_count, e.label);
    qel_loop_poll();
  }
  w.cursor_buffer = w.label_buffer = layout_copy();
  menu_highlight_place(kFirstChoiceSlot + s.choice_cursor);
  flags().highlight_sprite_shown = 1;
}

}  // extern "C"

// Notices: panel 2 grown open over the screen with three lines of the menu's text resource on
// it, two labels sharing one uploaded image and the third on an image of its own; closed again
// with its labels freed; and the question asked on a notice, with its confirming second one, or
// on a notice of given lines whose third shows the answers with their markers.
#include "hooks/hooks.h"
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace menu;

constexpr s32 kX = 122, kY = 150, kWidth = 188, kHeight = 64;
constexpr u32 kLines = 3, kLabels = 4;
constexpr s16 kImageX = 320, kImageY = 78, kImageUnits = 58;
constexpr u32 kImageBytes = kImageUnits * kTextLineHeight * 2;
constexpr s16 kRenderWidth = 54;
constexpr s32 kLineX = 132, kLineY = 160, kLineGap = 16;
constexpr u32 kOpenFrames = 2;
constexpr u32 kNoSecondQuestion = 255;
constexpr u32 kMarkers = 4, kYesMark = 2, kNoMark = 3;
// The answers' line, spaced as the shops' questions space theirs; each marker points at its
// word from the left, on the line's middle.
constexpr const char* kAnswers = "    Yes          No";
constexpr s32 kGlyphAdvance = 8;
constexpr s32 kYesColumn = 4, kNoColumn = 17;
constexpr s32 kMarkerLeft = 10, kMarkerDown = 3;

MenuLabel& notice_label(u32 k) { return folded<MenuLabel>(state().notice_labels[k]); }

// Labels 0 and 2 own the images, 1 and 3 share them.
void alloc_labels() {
  MenuState& s = state();
  for (u32 k = 0; k < kLabels; k++) {
    s.notice_labels[k] = alloc_zeroed(sizeof(MenuLabel));
    MenuLabel& l = notice_label(k);
    if (k % 2 == 0) {
      l.image = alloc_zeroed(kImageBytes);
      l.vram_rect = {kImageX, static_cast<s16>(kImageY + kTextLineHeight * (k / 2)), kImageUnits,
                     kTextLineHeight};
    } else {
      l.image = notice_label(k - 1).image;
    }
    qel_loop_poll();
  }
}

void lay_out_line(u32 entry, u32 c) {
  MenuLabel& l = notice_label(c);
  l.width = static_cast<u8>(window_render_text_line(entry, l.image, kRenderWidth, c & 1));
  const u32 label = address_of(&l);
  menu_label_init_quads(label, static_cast<s32>(c), 0, 0);
  const s32 y = kLineY + kLineGap * static_cast<s32>(c);
  menu_quad_place(address_of(&l.quads[layout_copy()]), kLineX, y, 0,
                  kImageY + kTextLineHeight * static_cast<s32>(c / 2), l.width);
  member_change_set_rect_verts(address_of(l.verts), kLineX, y, l.width, kTextLineHeight);
  l.buffer = layout_copy();
  l.projected = 1;
}

void run_frames(u32 n) {
  for (u32 k = 0; k < n; k++) menu_run_frame();
}

s32 ask_on_notice(s32 text, s32 mode) {
  menu_notice_open(text);
  folded<MenuMarkers>(state().marker_block).marker_shown[kNoMark] = 1;
  const s32 answer = menu_ask_yes_no(mode);
  menu_notice_close();
  return answer;
}

MenuMarkers& markers() { return folded<MenuMarkers>(state().marker_block); }

void place_answer_marker(u32 k, s32 column) {
  place_marker(k, kLineX + kGlyphAdvance * column - kMarkerLeft,
               kLineY + 2 * kLineGap + kMarkerDown);
}

}  // namespace

namespace menu {

void notice_open_lines(const u32 (&lines)[3]) {
  menu_panel_open(kNoticePanelSlot, kX, kY, kWidth, kHeight, 1, 1, 0);
  while (folded<MenuPanelGrow>(state().panel_grow_records[kNoticePanelSlot]).done == 0) {
    menu_run_frame();
    qel_loop_poll();
  }
  alloc_labels();
  for (u32 c = 0; c < kLines; c++) {
    lay_out_line(lines[c], c);
    qel_loop_poll();
  }
  MenuLabel& first = notice_label(0);
  MenuLabel& third = notice_label(2);
  LoadImage(address_of(&first.vram_rect), first.image);
  LoadImage(address_of(&third.vram_rect), third.image);
  _sync();
  flags().notice_shown = 1;
  heap_free(first.image);
  heap_free(third.image);
  run_frames(kOpenFrames);
}

u8 notice_ask_lines(const u32 (&question)[2]) {
  const u32 lines[kLines] = {question[0], question[1], address_of(kAnswers)};
  notice_open_lines(lines);
  MenuFlagBlock& f = flags();
  MenuMarkers& m = markers();
  const u8 shown = f.markers_shown;
  u8 kept[kMarkers] = {};
  for (u32 k = 0; k < kMarkers; k++) kept[k] = m.marker_shown[k], m.marker_shown[k] = 0;
  place_answer_marker(kYesMark, kYesColumn);
  place_answer_marker(kNoMark, kNoColumn);
  m.marker_shown[kNoMark] = 1;
  f.markers_shown = 1;
  const u8 answer = menu_ask_yes_no(1);
  for (u32 k = 0; k < kMarkers; k++) m.marker_shown[k] = kept[k];
  f.markers_shown = shown;
  menu_notice_close();
  return answer;
}

}  // namespace menu

extern "C" {

void menu_notice_open(s32 text) {
  u32 lines[kLines] = {};
  for (u32 c = 0; c < kLines; c++)
    lines[c] = text_get_resource_entry(state().text_resource, static_cast<u32>(text) + c);
  notice_open_lines(lines);
}

void menu_notice_close() {
  if (flags().panel_shown[kNoticePanelSlot] != 0) {
    member_change_panel_close(kNoticePanelSlot);
    flags().notice_shown = 0;
    for (u32 k = 0; k < kLabels; k++) {
      heap_free(state().notice_labels[k]);
      qel_loop_poll();
    }
  }
  menu_run_frame();
}

// The second question follows only an answer other than 0.
s32 menu_notice_ask_yes_no(s32 first, s32 second, s32 mode) {
  const s32 answer = ask_on_notice(first, mode);
  if (static_cast<u32>(second) == kNoSecondQuestion || answer == 0) return answer;
  return ask_on_notice(second, mode);
}

}  // extern "C"

// The menu widget test module's entries: one case per routine under test, its arguments from the
// argument block; the widgets' frame for the scene on the real GPU device (the screen's
// placements, the frame's swap and growth, the drawers in the frame's order, the show); and the
// benchmark's layout and drawing.
#include "menu_widgets_entries.h"

#include "gear_shop/gear_shop.h"
#include "gte/gte.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "menu_widgets_dispatch.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace menu_widgets_test;

namespace {

// Runs one menu routine per call from outside the module. The caller writes 32-bit words into the
// block at kArguments, and dispatch() picks one of three switches by the entry's number, which
// reads the words its routine needs. Routines without a result answer 0, and an unknown entry
// answers 0xFFFFFFFF. The scene and benchmark entries chain several routines on the shared
// MenuState: swap buffers, load the view, then link the widgets into the cleared table. Sending
// that table to the GPU is a separate entry.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
// Gives the same word as signed: a count of -3 arrives as 0xFFFFFFFD and is read back as -3.
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// Scratch room for the two GPU environments behind the arguments. The first starts 0x100 bytes in,
// which leaves 64 argument words before they would overlap.
constexpr u32 kDrawEnv = kArguments + 0x100, kDispEnv = kArguments + 0x180;

// Sets up a 320 by 224 screen and the projection. Projected points are moved by (x, y), so 160,
// 112 puts the origin in the middle, and h is the depth at which one unit covers one pixel. It
// loads no matrix; the kGpuStart entry does that next.
void gpu_start(s32 x, s32 y, s32 h) {
  SetDefDrawEnv(kDrawEnv, 0, 320, 224);
  PutDrawEnv(kDrawEnv);
  SetDefDispEnv(kDispEnv, 0, 320, 224);
  PutDispEnv(kDispEnv);
  SetDispMask(1);
  SetGeomOffset(x, y);
  SetGeomScreen(h);
}

// Looked up on each call, because swap() changes which table is current.
u32 current_ot() { return menu::ot_entry(0); }

// The frame's swap: the other draw buffer and copy, its table cleared.
void swap() {
  MenuState& s = menu::state();
  const u32 first = address_of(&s.draw_buffers[0]);
  // Any value other than the first buffer's address leads back to the first. The buffer and the
  // copy index flip separately, so they stay in step only if they started so.
  s.draw_buffer = s.draw_buffer == first ? address_of(&s.draw_buffers[1]) : first;
  s.buffer_index = s.buffer_index == 0 ? 1 : 0;
  // Must follow the switch above, so that the new buffer's table is the one emptied. The reversed
  // clear chains entry 15 down to 0, which is why drawing starts at 15.
  ClearOTagR(current_ot(), 16);
}

// The widgets of the frame's main list, in its order.
void draw_widgets() {
  // The order of these calls is the layering: among primitives at one depth, those linked later
  // are painted earlier. Panels go last and so lie under the labels and cursors that share their
  // depth.
  MenuState& s = menu::state();
  menu_draw_label_layers();
  menu_draw_markers();
  item_shop_draw_highlight_sprite();
  // The panel pointers are read only while this byte is set. Each panel then still has its own
  // shown byte to pass.
  if (menu::flags().target_panels_shown != 0) {
    for (u32 k = 0; k < 3; k++) menu_draw_status_panel(s.target_panels[k]);
  }
  item_shop_draw_list_cursors();
  item_shop_draw_scroll_bar();
  menu_draw_panels();
}

void scene_draw() {
  // The swap comes first so that everything after it links into an empty table. Growth runs before
  // the drawing, so the panels are drawn at their new size.
  swap();
  load_view();
  menu_panel_grow_opening();
  draw_widgets();
}

void scene_show() {
  _sync();
  RECT screen = {0, 0, 320, 224};
  // Blackens the screen area first, since the table paints only where its primitives lie and an
  // earlier picture would show through elsewhere.
  ClearImage(address_of(&screen), 0, 0, 0);
  DrawOTag(menu::ot_entry(15));
  _sync();
}

// Two panels, eight labels, the highlight, two cursors, four markers and a scroll bar laid out
// and drawn once.
void bench_layout_and_draw() {
  MenuState& s = menu::state();
  // Swaps before the layout, because a list cursor keeps the copy that was current when it was
  // placed. The table is built but not sent, so the time measured leaves out the GPU's painting.
  swap();
  load_view();
  menu_panel_layout(0, 16, 16, 180, 120, 1, 4, 1);
  menu_panel_layout(1, 200, 40, 100, 60, 0, 4, 0);
  const u32 labels = address_of(s.list_screen_labels);
  const u32 shown = address_of(menu::flags().list_screen_labels_shown);
  // The last two arguments alternate with k: 0 and 2 for even labels, 1 and 3 for odd ones.
  for (s32 k = 0; k < 8; k++) menu_label_place(8, labels, 0, shown, k, k % 2, 2 + k % 2);
  menu_highlight_place(2);
  menu_list_cursor_place(3, 0, 0, 0);
  menu_list_cursor_place(5, 1, 1, 1);
  menu_markers_layout(0);
  menu_scroll_bar_show(300, 40, 120);
  draw_widgets();
}

u32 system_entry(u32 entry) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      // The address goes back as the entry's result, which is how the host learns where its blocks
      // are.
      return heap_alloc(arg(0), heap::kFirstFit);
    case kHeapFree:
      heap_free(arg(0));
      return 0;
    case kGpuStart:
      gpu_start(sarg(0), sarg(1), sarg(2));
      // Loads the view from the state as it stands now, so a test that changes the angles or
      // offset must do so before this entry.
      load_view();
      return 0;
    case kLoadImage:
      LoadImage(arg(0), arg(1));
      return 0;
    case kSync:
      _sync();
      return 0;
    case kClearOt:
      ClearOTagR(current_ot(), 16);
      return 0;
    case kDrawOt:
      // Sends the table as it is, without the clearing and syncing that scene_show() adds.
      DrawOTag(menu::ot_entry(15));
      return 0;
    case kSwap:
      swap();
      return 0;
    case kDrawScaled:
      // The narrowing keeps the low 16 bits: 0xFFFFFFF0 becomes -16 in the two signed arguments,
      // while the last stays unsigned.
      return sprite_sheet_draw_scaled(arg(0), arg(1), arg(2), arg(3), static_cast<s16>(arg(4)),
                                      static_cast<s16>(arg(5)), static_cast<u16>(arg(6)));
    case kSceneFrame:
      // Leaves the table unsent, so its primitives can be read before kSceneShow paints them.
      scene_draw();
      return 0;
    case kSceneShow:
      scene_show();
      return 0;
    case kBenchLayoutAndDraw:
      bench_layout_and_draw();
      return 0;
    case kNothing:
      // Does no work, which gives the benchmark the bare cost of a call into the module.
      return 0;
  }
  return 0xFFFFFFFF;
}

// Addresses are read with arg() and numbers that may be negative with sarg(). The argument order
// is the routine's own, so a changed signature has to be followed here and by the callers that
// fill the block.
u32 menu_entry(u32 entry) {
  switch (entry) {
    case kPanelOpen:
      menu_panel_open(sarg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5), sarg(6), sarg(7));
      return 0;
    case kPanelLayout:
      menu_panel_layout(sarg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5), sarg(6), sarg(7));
      return 0;
    case kGrowOpening:
      menu_panel_grow_opening();
      return 0;
    case kSetDimmed:
      menu_panel_set_dimmed(sarg(0), sarg(1));
      return 0;
    case kQuadInit:
      menu_quad_init(arg(0));
      return 0;
    case kQuadPlace:
      menu_quad_place(arg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5));
      return 0;
    case kQuadSetBlending:
      menu_quad_set_blending(arg(0), sarg(1));
      return 0;
    case kTintQuads:
      menu_tint_quads(arg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kLabelInitQuads:
      menu_label_init_quads(arg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kLabelPlace:
      menu_label_place(sarg(0), arg(1), arg(2), arg(3), sarg(4), sarg(5), sarg(6));
      return 0;
    case kLabelRenderPairs:
      menu_label_render_pairs(arg(0), arg(1), sarg(2), sarg(3));
      return 0;
    case kLabelRenderTable:
      menu_label_render_table(sarg(0), arg(1), arg(2));
      return 0;
    case kRowLabelsHide:
      menu_row_labels_hide();
      return 0;
    case kHighlightPlace:
      menu_highlight_place(sarg(0));
      return 0;
    case kListCursorAlloc:
      menu_list_cursor_alloc(sarg(0));
      return 0;
    case kListCursorPlace:
      menu_list_cursor_place(sarg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kMarkersLayout:
      menu_markers_layout(sarg(0));
      return 0;
    case kMarkersHide:
      menu_markers_hide();
      return 0;
    case kScrollBarShow:
      menu_scroll_bar_show(sarg(0), sarg(1), sarg(2));
      return 0;
    case kMoverStart:
      menu_mover_start(sarg(0), sarg(1), sarg(2), sarg(3), sarg(4));
      return 0;
    case kMoverStep:
      menu_mover_step(sarg(0));
      return 0;
    case kDrawProjectedQuad:
      menu_draw_projected_quad(arg(0), arg(1), sarg(2), sarg(3));
      return 0;
    case kDrawPanel:
      menu_draw_panel(sarg(0), sarg(1));
      return 0;
    case kDrawPanels:
      menu_draw_panels();
      return 0;
    case kDrawLabelLayers:
      menu_draw_label_layers();
      return 0;
    case kDrawMarkers:
      menu_draw_markers();
      return 0;
    case kDrawStatusPanel:
      menu_draw_status_panel(arg(0));
      return 0;
  }
  return 0xFFFFFFFF;
}

// Puts six paired allocators behind one entry: kind picks the block and allocate is handed on, so
// {1, 1} allocates the flags. An unknown kind does nothing, and the entry still answers 0.
void alloc_or_free(u32 kind, s32 allocate) {
  switch (kind) {
    case 0:
      member_change_alloc_or_free_card_state(allocate);
      return;
    case 1:
      member_change_alloc_or_free_flags(allocate);
      return;
    case 2:
      member_change_alloc_or_free_prims(allocate);
      return;
    case 3:
      member_change_alloc_or_free_screen_images(allocate);
      return;
    case 4:
      member_change_alloc_or_free_sprite_lists(allocate);
      return;
    case 5:
      member_change_alloc_or_free_table_directory(allocate);
      return;
  }
}

u32 shared_entry(u32 entry) {
  switch (entry) {
    case kAllocOrFree:
      alloc_or_free(arg(0), sarg(1));
      return 0;
    case kReadSheetEntries:
      member_change_read_sheet_entries();
      return 0;
    case kResetBufferIndex:
      member_change_reset_buffer_index();
      return 0;
    case kUploadLabelPalette:
      member_change_upload_label_palette();
      return 0;
    case kSplitDigits:
      member_change_split_digits(arg(0));
      return 0;
    case kSetRectVerts:
      member_change_set_rect_verts(arg(0), sarg(1), sarg(2), sarg(3), sarg(4));
      return 0;
    // Takes the same five arguments as kSetRectVerts but runs the item shop's own routine, so both
    // can be tested.
    case kShopSetRectVerts:
      item_shop_set_rect_verts(arg(0), sarg(1), sarg(2), sarg(3), sarg(4));
      return 0;
    case kQuadSetSemiTransparent:
      member_change_quad_set_semi_transparent(arg(0));
      return 0;
    case kPanelClose:
      member_change_panel_close(sarg(0));
      return 0;
    case kDrawCommandLabels:
      member_change_draw_command_labels();
      return 0;
    case kInitHighlightAndFade:
      member_change_init_highlight_and_fade_prims();
      return 0;
    case kHighlightHide:
      member_change_highlight_hide();
      return 0;
    case kDrawFade:
      member_change_draw_fade();
      return 0;
    case kPanelInit:
      item_shop_panel_init(sarg(0));
      return 0;
    case kDrawQuads:
      item_shop_draw_quads(sarg(0), arg(1), sarg(2));
      return 0;
    case kDrawProjectedQuads:
      item_shop_draw_projected_quads(sarg(0), arg(1), arg(2), sarg(3));
      return 0;
    case kDrawHighlightSprite:
      item_shop_draw_highlight_sprite();
      return 0;
    case kDrawListCursors:
      item_shop_draw_list_cursors();
      return 0;
    case kDrawScrollBar:
      item_shop_draw_scroll_bar();
      return 0;
    case kListCursorFree:
      item_shop_list_cursor_free(sarg(0));
      return 0;
    case kScrollBarHide:
      item_shop_scroll_bar_hide();
      return 0;
    case kLabelClearShown:
      gear_shop_label_clear_shown(sarg(0), arg(1));
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

namespace menu_widgets_test {

// The order matters: the rotation is built into the view matrix, the offset is added to it as the
// translation, and only then are both parts loaded for projection. A change to the angles or
// offset has no effect on drawing until this runs again.
void load_view() {
  MenuState& s = menu::state();
  gpu_build_rotation_matrix(address_of(&s.view_angles), address_of(&s.view_matrix));
  TransMatrix(address_of(&s.view_matrix), address_of(&s.view_offset));
  set_rotation(address_of(&s.view_matrix));
  qel_gte_SetTransMatrix(address_of(&s.view_matrix));
}

}  // namespace menu_widgets_test

u32 menu_widgets_test::dispatch(u32 entry) {
  // Routing relies on the numbering: from kPanelOpen up to kAllocOrFree goes to menu_entry(), from
  // there up to kSceneFrame to shared_entry(), and the rest to system_entry(). A new entry
  // numbered outside its group's range reaches the wrong switch and answers 0xFFFFFFFF.
  if (entry < kPanelOpen || entry >= kSceneFrame) return system_entry(entry);
  if (entry < kAllocOrFree) return menu_entry(entry);
  return shared_entry(entry);
}

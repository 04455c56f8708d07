// The member change widgets test module's entry: one case per routine under test, its
// arguments from the widget suite's argument block; the screens' frame for the scene on the real
// GPU device (the swap, the view, the growth and the drawers in the frames' order, the status
// panels among them); the status panels' blocks and build the scene sets up with; the
// benchmark's opening frame; and the widget entries for everything else.
#include "menu_member_change_entries.h"

#include "member_change/member_change.h"
#include "menu/menu.h"
#include "menu/screens/screens.h"
#include "system/gpu.h"
#include "tests/menu/widgets/menu_widgets_dispatch.h"
#include "tests/menu/widgets/menu_widgets_entries.h"

using namespace menu_member_change_test;

namespace {

u32 arg(u32 i) { return at<u32>(menu_widgets_test::kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

void draw_part(u32 part, s32 slot) {
  switch (part) {
    case 0:
      member_change_draw_panel_corners(slot);
      return;
    case 1:
      member_change_draw_panel_scroll_bar(slot);
      return;
    case 2:
      member_change_draw_panel_top_edge(slot);
      return;
    case 3:
      member_change_draw_panel_bottom_edge(slot);
      return;
    case 4:
      member_change_draw_panel_left_edge(slot);
      return;
    case 5:
      member_change_draw_panel_right_edge(slot);
      return;
    case 6:
      member_change_draw_panel_fill(slot);
      return;
  }
}

// The status panels as the member change frame draws them once the party's are built: the
// member list's rows, then the party's slots.
void draw_status_panels() {
  using namespace menu::screens;
  const MenuState& s = menu::state();
  if (menu::flags().target_panels_shown == 0) return;
  for (u32 row = 0; row < kCandidateRows; row++) {
    member_change_draw_status_panel(s.reserve_status_panels[row]);
  }
  for (u32 slot = 0; slot < menu::kPartySlots; slot++)
    member_change_draw_status_panel(s.target_panels[slot]);
}

// The drawers in the order the screens' frames call them: labels on top, the status panels
// below them, the panels beneath.
void scene_frame() {
  menu_widgets_test::dispatch(menu_widgets_test::kSwap);
  name_entry_view_update();
  member_change_panel_grow_opening();
  name_entry_draw_label_layers();
  menu_draw_markers();
  draw_status_panels();
  member_change_draw_panels();
  member_change_draw_fade();
}

// A panel's first frame, its heaviest: opened, grown and laid out, drawn with the label layers;
// then closed again, so every pass starts alike.
void bench_open_and_draw() {
  ClearOTagR(menu::ot_entry(0), 16);
  member_change_panel_open(2, 120, 80, 188, 64, 0);
  member_change_panel_grow_opening();
  name_entry_draw_label_layers();
  member_change_draw_panels();
  member_change_panel_close(2);
}

u32 entry(u32 e) {
  switch (e) {
    case kPanelOpen:
      member_change_panel_open(sarg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5));
      return 0;
    case kGrowOpening:
      member_change_panel_grow_opening();
      return 0;
    case kDrawPanels:
      member_change_draw_panels();
      return 0;
    case kDrawPanelPart:
      draw_part(arg(0), sarg(1));
      return 0;
    case kLabelInitQuads:
      member_change_label_init_quads(arg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kLabelRenderPairs:
      member_change_label_render_pairs(arg(0), arg(1));
      return 0;
    case kDrawListLabels:
      member_change_draw_list_labels();
      return 0;
    case kDrawRowLabels:
      member_change_draw_row_labels();
      return 0;
    case kNameImageRender:
      member_change_name_image_render(sarg(0), sarg(1));
      return 0;
    case kMarkerPlace:
      member_change_marker_place(sarg(0), sarg(1), sarg(2));
      return 0;
    case kMemberChangeSound:
      member_change_play_sound(sarg(0));
      return 0;
    case kReadInput:
      name_entry_read_input();
      return 0;
    case kNameEntrySound:
      name_entry_play_sound(sarg(0));
      return 0;
    case kCountCodes:
      return static_cast<u32>(name_entry_count_codes(arg(0)));
    case kRenderName:
      name_entry_render_name(arg(0));
      return 0;
    case kDrawLabelLayers:
      name_entry_draw_label_layers();
      return 0;
    case kDrawNoticeLabels:
      name_entry_draw_notice_labels();
      return 0;
    case kStartZoomIn:
      name_entry_view_start_zoom_in();
      return 0;
    case kViewUpdate:
      name_entry_view_update();
      return 0;
    case kAllocNameEntryBlock:
      name_entry_alloc_or_free_name_entry_block(sarg(0));
      return 0;
    case kSceneFrame:
      scene_frame();
      return 0;
    case kBenchOpenAndDraw:
      bench_open_and_draw();
      return 0;
    case kAllocStatusPanels:
      member_change_alloc_or_free_status_panels(sarg(0));
      return 0;
    case kStatusPanelBuild:
      member_change_status_panel_build(arg(0), sarg(1), sarg(2), arg(3), arg(4), sarg(5));
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 e, u32, u32, u32) {
  if (e >= kPanelOpen) return entry(e);
  return menu_widgets_test::dispatch(e);
}

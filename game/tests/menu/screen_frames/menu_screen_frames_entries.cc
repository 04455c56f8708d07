// The screen frames test module's entry: the member change status panels, the bit test and the
// two screens' frames, with the widgets they are set up with, each from the widget suite's
// argument block; the menu frame suite's pad queue and display set-up; the widget entries for
// the rest.
#include "menu_screen_frames_entries.h"

#include "member_change/member_change.h"
#include "menu/screens/screens.h"
#include "tests/menu/frame/menu_frame_world.h"
#include "tests/menu/widgets/menu_widgets_dispatch.h"
#include "tests/menu/widgets/menu_widgets_entries.h"

using namespace menu_screen_frames_test;

namespace {

u32 arg(u32 i) { return at<u32>(menu_widgets_test::kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

u32 entry(u32 e) {
  switch (e) {
    case kTestBit:
      return static_cast<u32>(member_change_test_bit(sarg(0), sarg(1)));
    case kAllocStatusPanels:
      member_change_alloc_or_free_status_panels(sarg(0));
      return 0;
    case kStatusPanelBuild:
      member_change_status_panel_build(arg(0), sarg(1), sarg(2), arg(3), arg(4), sarg(5));
      return 0;
    case kDrawStatusPanel:
      member_change_draw_status_panel(arg(0));
      return 0;
    case kMemberChangeFrame:
    case kBenchFrame:
      member_change_run_frame();
      return 0;
    case kNameEntryFrame:
      name_entry_run_frame();
      return 0;
    case kPanelOpen:
      member_change_panel_open(sarg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5));
      return 0;
    case kMarkerPlace:
      member_change_marker_place(sarg(0), sarg(1), sarg(2));
      return 0;
    case kLabelRenderPairs:
      member_change_label_render_pairs(arg(0), arg(1));
      return 0;
    case kNameImageRender:
      member_change_name_image_render(sarg(0), sarg(1));
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 e, u32, u32, u32) {
  switch (e) {
    case menu_frame_test::kQueuePad:
      menu_frame_test::queue_pad_state(static_cast<u16>(arg(0)), static_cast<u16>(arg(1)));
      return 0;
    case menu_frame_test::kSetUpDisplay:
      menu_frame_test::set_up_display();
      return 0;
  }
  if (e >= kTestBit) return entry(e);
  return menu_widgets_test::dispatch(e);
}

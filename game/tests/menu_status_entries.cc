// The menu status test module's entry: the detail page and tabs, the deathblow list and the
// sound mode command, each from the argument block; the frame and widget entries for the rest.
#include "tests/menu_status_entries.h"

#include "menu/detail/detail.h"
#include "menu/equip/equip.h"
#include "tests/menu_frame_dispatch.h"
#include "tests/menu_widgets_entries.h"

using namespace menu_status_test;

namespace {

u32 arg(u32 i) { return at<u32>(menu_widgets_test::kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kPageBuild:
      menu_member_page_build(sarg(0), sarg(1));
      return 0;
    case kBenchPage:
      menu::detail::build_areas(sarg(0), sarg(1));
      menu_detail_layout_tabs(sarg(1), 0);
      menu_equip_panel_build(0, 0, sarg(1));
      menu_equip_labels_layout_parts(sarg(0), 0, 0, sarg(1));
      return 0;
    case kLayoutTabs:
      menu_detail_layout_tabs(sarg(0), sarg(1));
      return 0;
  }
  return menu_frame_test::dispatch(entry);
}

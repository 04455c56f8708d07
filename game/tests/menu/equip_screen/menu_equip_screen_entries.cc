// The equipment screen test module's entry: the screen's routines and steps, each from the
// argument block or the screen state at kScreen, the data set load, the derived values, and the
// benchmark's runs; the frame and widget entries for the rest.
#include "menu_equip_screen_entries.h"

#include "menu/equip/equip.h"
#include "menu/menu.h"
#include "tests/menu/frame/menu_frame_dispatch.h"
#include "tests/menu/widgets/menu_widgets_entries.h"

using namespace menu_equip_screen_test;

namespace {

u32 arg(u32 i) { return at<u32>(menu_widgets_test::kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
MenuEquipScreen& screen() { return at<MenuEquipScreen>(kScreen); }

// A cursor move in the list as a pass does it, without the frame: the rebuild when the scroll
// moves, the preview, the values, the description and the panel.
void bench_move() {
  MenuEquipScreen& s = screen();
  s.list_row = (s.list_row + 1) % static_cast<s32>(menu::equip::kListRows);
  menu::equip::preview(s);
  if (s.gear_mode == 0) {
    const u32 c = menu::equip::member_character(s.member);
    menu_compute_character_equipment(menu::state().table_directory, c);
    menu_compute_character_stats(menu::state().table_directory, c);
  } else {
    menu_compute_slot_gear_stats(s.member);
  }
  menu_equip_screen_show_description(s.part, s.list_row, s.scroll, s.part_page, s.gear_mode, 0,
                                     s.member);
  menu_equip_panel_build(1, 1, s.gear_mode);
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kKeepParts:
      menu_equip_screen_keep_parts(sarg(0), sarg(1));
      return 0;
    case kClose:
      menu_equip_screen_close();
      return 0;
    case kLabelsLayout:
      menu_equip_labels_layout_parts(sarg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kShowDescription:
      menu_equip_screen_show_description(sarg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5),
                                         sarg(6));
      return 0;
    case kRebuild:
      menu::equip::rebuild_candidates(screen());
      return 0;
    case kPreview:
      menu::equip::preview(screen());
      return 0;
    case kConfirm:
      menu::equip::confirm(screen());
      return 0;
    case kCancel:
      menu::equip::cancel(screen());
      return 0;
    case kSetUp:
      menu::equip::set_up(screen(), sarg(0), sarg(1), sarg(2));
      return 0;
    case kRunPass:
      return menu::equip::run_pass(screen()) ? 1 : 0;
    case kCloseList:
      menu::equip::close_list(screen());
      return 0;
    case kRun:
      menu_equip_screen_run(sarg(0), sarg(1), sarg(2));
      return 0;
    case kDataSet:
      menu_load_or_release_data_set(sarg(0));
      return 0;
    case kReserveTop:
      return heap_alloc(arg(0), heap::kFromTop);
    case kComputeCharacter:
      menu_compute_character_equipment(arg(0), arg(1));
      menu_compute_character_stats(arg(0), arg(1));
      return 0;
    case kComputeSlotGear:
      menu_compute_slot_gear_stats(sarg(0));
      return 0;
    case kBenchMove:
      bench_move();
      return 0;
    case kBenchRebuild:
      menu::equip::rebuild_candidates(screen());
      return 0;
    case kAllocFieldBlocks:
      menu_alloc_or_free_field_blocks(sarg(0));
      return 0;
  }
  return menu_frame_test::dispatch(entry);
}

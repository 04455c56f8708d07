// The menu items test module's entry: the item screen, the item's effect, the target panels,
// the item command and the arts screen with its use step, each from the argument block, with
// the clean-up the top command loop does after the item command; the resources entries the fixture
// sets up with; the frame and widget entries for the rest.
#include "menu_items_entries.h"

#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/arts/arts.h"
#include "menu/items/items.h"
#include "menu/menu.h"
#include "tests/menu/frame/menu_frame_dispatch.h"
#include "tests/menu/resources/menu_resources_entries.h"

using namespace menu_items_test;

namespace {

u32 arg(u32 i) { return at<u32>(menu_resources_test::kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// The item clean-up of the top command loop, which is not built: the scroll bar, panels 3 and
// 4, the list's shown byte, data set 0 and the label block.
void clean_up() {
  item_shop_scroll_bar_hide();
  member_change_panel_close(3);
  member_change_panel_close(4);
  menu::flags().item_labels_shown = 0;
  menu_load_or_release_data_set(16);
  heap_free(menu::state().item_label_block);
}

void use_records(u32 count) {
  const u32 directory = menu::state().table_directory;
  for (u32 k = 0; k < count; k++) {
    const u32 r = kRecords + 4 * kRecordWords * k;
    at<u32>(r + 8) =
        qel_adapt_menu_use_item_on_character_i32_i32i32i32(directory, at<u32>(r), at<u32>(r + 4));
  }
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  using namespace menu_resources_test;
  switch (entry) {
    case kUseItem:
      return qel_adapt_menu_use_item_on_character_i32_i32i32i32(arg(0), arg(1), arg(2));
    case kBuildList:
      menu_item_screen_build_list(sarg(0));
      return 0;
    case kShowDescription:
      menu_item_screen_show_description(sarg(0), sarg(1));
      return 0;
    case kSetDimmed:
      menu_item_screen_set_dimmed(sarg(0));
      return 0;
    case kPanelsBuild:
      menu_target_panels_build(sarg(0));
      return 0;
    case kItemCommand:
      menu_item_command_run();
      return 0;
    case kItemCleanUp:
      clean_up();
      return 0;
    case kUseItemRecords:
      use_records(arg(0));
      return 0;
    case kArtsRun:
      menu_arts_screen_run(sarg(0), sarg(1), sarg(2));
      return 0;
    case kArtsBuildList:
      menu_arts_screen_build_list(sarg(0), sarg(1));
      return 0;
    case kArtsShowDescription:
      menu_arts_screen_show_description(sarg(0), sarg(1), sarg(2));
      return 0;
    case kArtsSetDimmed:
      menu_arts_screen_set_dimmed(sarg(0));
      return 0;
    case kArtsClose:
      menu_arts_screen_close(sarg(0));
      return 0;
    case kUseArt:
      menu::arts::use_art(sarg(0), static_cast<u8>(arg(1)), arg(2), folded<ArtRecord>(arg(3)));
      return 0;
    case kMarksHide:
      menu_member_marks_hide();
      return 0;
    case kLoadResources:
      menu_load_resources();
      return 0;
    case kDataSet:
      menu_load_or_release_data_set(sarg(0));
      return 0;
    case kAllocFieldBlocks:
      menu_alloc_or_free_field_blocks(sarg(0));
      return 0;
    case kNameImageRender:
      menu_name_image_render(sarg(0), sarg(1));
      return 0;
    case kReserveTop:
      return heap_alloc(arg(0), heap::kFromTop);
  }
  return menu_frame_test::dispatch(entry);
}

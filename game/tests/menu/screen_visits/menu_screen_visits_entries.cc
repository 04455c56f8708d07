// The screen visits test module's entry: the two screens' main routines, the name-entry block and
// a block from the heap's top under the menu screens suite's numbers, the pad queue and the menu
// mode's display set-up under the menu frame suite's, the widget entries for the rest.
#include "member_change/member_change.h"
#include "menu/screens/screens.h"
#include "system/system.h"
#include "tests/menu/frame/menu_frame_entries.h"
#include "tests/menu/frame/menu_frame_world.h"
#include "tests/menu/screens/menu_screens_entries.h"
#include "tests/menu/widgets/menu_widgets_dispatch.h"

namespace {

u32 arg(u32 i) { return at<u32>(menu_screens_test::kArguments + 4 * i); }

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case menu_screens_test::kAllocNameEntryBlock:
      name_entry_alloc_or_free_name_entry_block(static_cast<s32>(arg(0)));
      return 0;
    case menu_screens_test::kMemberChangeMain:
      member_change_main();
      return 0;
    case menu_screens_test::kNameEntryMain:
      name_entry_main();
      return 0;
    case menu_screens_test::kReserveTop:
      return heap_alloc(arg(0), heap::kFromTop);
    case menu_frame_test::kQueuePad:
      menu_frame_test::queue_pad_state(static_cast<u16>(arg(0)), static_cast<u16>(arg(1)));
      return 0;
    case menu_frame_test::kSetUpDisplay:
      menu_frame_test::set_up_display();
      return 0;
  }
  return menu_widgets_test::dispatch(entry);
}

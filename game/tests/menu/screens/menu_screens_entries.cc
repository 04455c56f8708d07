// The menu screens test module's entry: the name entry's grid moves, cells and cursor, the name
// edit's commands and quad, the name-entry block, and the two screens' main routines, each from
// the argument block; the widget entries for the rest.
#include "menu_screens_entries.h"

#include "member_change/member_change.h"
#include "menu/screens/screens.h"
#include "system/system.h"
#include "tests/menu/widgets/menu_widgets_dispatch.h"

using namespace menu_screens_test;
using namespace menu::screens;

namespace {

u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
GridCursor cursor_arg() { return {sarg(1), sarg(2)}; }
NameEdit& edit_arg() { return folded<NameEdit>(arg(0)); }

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kGridMove: {
      const GridCursor to = grid_move({sarg(0), sarg(1)}, static_cast<u8>(arg(2)));
      at<s32>(kArguments + 16) = to.column;
      at<s32>(kArguments + 20) = to.row;
      return 0;
    }
    case kGridBuildCells:
      grid_build_cells();
      return 0;
    case kGridDrawCursor:
      grid_draw_cursor({sarg(0), sarg(1)});
      return 0;
    case kNameEditStart:
      name_edit_start(edit_arg(), arg(1));
      return 0;
    case kNameEditCommand:
      return name_edit_command(edit_arg(), cursor_arg(), static_cast<u8>(arg(3))) ? 1 : 0;
    case kNameBuildQuad:
      name_build_quad();
      return 0;
    case kAllocNameEntryBlock:
      name_entry_alloc_or_free_name_entry_block(sarg(0));
      return 0;
    case kMemberChangeMain:
      member_change_main();
      return 0;
    case kNameEntryMain:
      name_entry_main();
      return 0;
    case kReserveTop:
      return heap_alloc(arg(0), heap::kFromTop);
  }
  return menu_widgets_test::dispatch(entry);
}

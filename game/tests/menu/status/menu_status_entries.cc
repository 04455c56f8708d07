// The menu status test module's entry: the detail page and tabs, the deathblow list and the
// sound mode command, each from the argument block; the frame and widget entries for the rest.
#include "menu_status_entries.h"

#include "menu/commands/commands.h"
#include "menu/detail/detail.h"
#include "menu/equip/equip.h"
#include "tests/menu/frame/menu_frame_dispatch.h"
#include "tests/menu/widgets/menu_widgets_entries.h"

using namespace menu_status_test;

namespace {

// Arguments come from a block of 32-bit words at kArguments, so argument 2 is read 8 bytes in. The
// block has to be filled before qel_test is called.
u32 arg(u32 i) { return at<u32>(menu_widgets_test::kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

}  // namespace

// Only the entry number is taken from the parameters; the other three are unnamed and unused.
// Numbers without a case here fall through to the frame dispatcher, so a new entry must not reuse
// a number that one handles.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kPageBuild:
      menu_member_page_build(sarg(0), sarg(1));
      return 0;
    case kBenchPage:
      menu::detail::build_areas(sarg(0), sarg(1));
      // The page kind doubles as the show flag: kind 0 hides the tabs, kind 1 shows them with tab
      // 0 active.
      menu_detail_layout_tabs(sarg(1), 0);
      menu_equip_panel_build(0, 0, sarg(1));
      menu_equip_labels_layout_parts(sarg(0), 0, 0, sarg(1));
      return 0;
    case kDeathblowRows:
      // Each row fills 8 bytes of the output, progress first and then named as 0 or 1, so row 3
      // starts at byte 24. The caller's buffer must hold 8 * kDeathblows bytes.
      for (u32 e = 0; e < menu::commands::kDeathblows; e++) {
        const menu::commands::DeathblowRow r = menu::commands::deathblow_row(arg(0), arg(1), e);
        at<u32>(arg(2) + 8 * e) = r.progress;
        at<u32>(arg(2) + 8 * e + 4) = r.named ? 1 : 0;
      }
      return 0;
    case kPercentCodes: {
      u8 codes[3];
      menu::commands::deathblow_percent_codes(arg(0), codes);
      // Packs the codes lowest byte first, so codes 1, 2, 3 would return 0x030201.
      return codes[0] | static_cast<u32>(codes[1]) << 8 | static_cast<u32>(codes[2]) << 16;
    }
    case kDeathblowList:
      menu::commands::run_deathblow_list(sarg(0));
      return 0;
    case kDeathblowBuild:
      menu::commands::build_deathblow_rows(sarg(0));
      return 0;
    case kStatusSetUp:
      // The flow sits at a fixed address rather than on the stack, so what set-up leaves there is
      // still present when later calls run the passes.
      return menu::commands::status_set_up(at<menu::commands::CommandFlow>(kFlow)) ? 1 : 0;
    case kStatusPass:
      return menu::commands::status_pass(at<menu::commands::CommandFlow>(kFlow)) ? 1 : 0;
    case kGearSetUp:
      return menu::commands::gear_set_up(at<menu::commands::CommandFlow>(kFlow)) ? 1 : 0;
    case kGearPass:
      return menu::commands::gear_pass(at<menu::commands::CommandFlow>(kFlow)) ? 1 : 0;
    case kGearRun:
      menu_gear_command_run();
      return 0;
    case kStatusRun:
      menu_status_command_run();
      return 0;
    case kDataSet:
      menu_load_or_release_data_set(sarg(0));
      return 0;
    case kReserveTop:
      return heap_alloc(arg(0), heap::kFromTop);
    case kAllocFieldBlocks:
      menu_alloc_or_free_field_blocks(sarg(0));
      return 0;
    case kDeathblowOpen:
      menu::commands::deathblow_open();
      return 0;
    case kDeathblowPass:
      return menu::commands::deathblow_pass(at<menu::commands::CommandFlow>(kFlow)) ? 1 : 0;
    case kSoundMode:
      menu_sound_mode_command_run();
      return 0;
    case kLayoutTabs:
      menu_detail_layout_tabs(sarg(0), sarg(1));
      return 0;
  }
  return menu_frame_test::dispatch(entry);
}

// The menu main test module's entry: the top command loop, the gear command's release and the
// main menu program, their arguments from the argument block.
#include "menu_main_entries.h"

#include "menu/main/main.h"
#include "runtime/memory.h"

using namespace menu_main_test;

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kTopCommand:
      return static_cast<u32>(menu_top_command_run(at<s32>(kArguments)));
    case kGearClose:
      menu_gear_command_close();
      return 0;
    case kMain:
      menu_main();
      return 0;
  }
  return 0xFFFFFFFF;
}

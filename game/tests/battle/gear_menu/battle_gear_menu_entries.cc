// The gear command menu's test module's entry, from the argument block.
#include "battle/turn/turn.h"
#include "battle_gear_menu_ids.h"
#include "runtime/memory.h"

using namespace battle_gear_menu_test;

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  if (entry != kRunMenu) return 0xFFFFFFFF;
  battle_gear_command_menu_run(static_cast<u8>(at<u32>(kArgs)));
  return 0;
}

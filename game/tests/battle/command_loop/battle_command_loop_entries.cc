// The command loop's test module's entry, from the argument block.
#include "battle/turn/turn.h"
#include "battle_command_loop_ids.h"
#include "runtime/memory.h"

using namespace battle_command_loop_test;

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  if (entry != kRunLoop) return 0xFFFFFFFF;
  battle_run_party_command_loop(static_cast<u8>(at<u32>(kArgs)));
  return 0;
}

// The command executors' test module's entries, each from the argument block.
#include "battle/turn/turn.h"
#include "battle_commands_ids.h"
#include "runtime/memory.h"

using namespace battle_commands_test;

namespace {
u8 barg(u32 i) { return static_cast<u8>(at<u32>(kArgs + 4 * i)); }
}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kAttackStep:
      return battle_execute_attack_step(barg(0), barg(1));
    case kArt:
      battle_execute_chosen_art(barg(0));
      return 0;
    case kItem:
      battle_execute_chosen_item(barg(0));
      return 0;
  }
  return 0xFFFFFFFF;
}

// The actor turn's test module's entries, each from the argument block.
#include "battle/turn/turn.h"
#include "battle_actor_turn_ids.h"
#include "runtime/memory.h"

using namespace battle_actor_turn_test;

namespace {
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kPrepare:
      return battle_prepare_party_turn(static_cast<u8>(arg(0)));
    case kLeave:
      battle_leave_command_loop(static_cast<u8>(arg(0)));
      return 0;
    case kActorTurn:
      battle_run_actor_turn(arg(0));
      return 0;
  }
  return 0xFFFFFFFF;
}

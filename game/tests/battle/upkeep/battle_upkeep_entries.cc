// The turn upkeep test module's entries, each from the argument block.
#include "battle/turn/turn.h"
#include "battle_upkeep_ids.h"
#include "runtime/memory.h"

using namespace battle_upkeep_test;

namespace {
// Argument i is a whole word at kArgs + 4 * i, so the third sits at kArgs + 8; barg keeps its low
// byte.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
u8 barg(u32 i) { return static_cast<u8>(arg(i)); }
}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kCountDown:
      battle_count_down_status_timers(barg(0));
      return 0;
    case kDrain:
      battle_drain_statuses_at_turn_end(barg(0));
      return 0;
    case kTidy:
      battle_tidy_sprites_at_turn_end();
      return 0;
    case kAuto:
      battle_run_automatic_action(barg(0));
      return 0;
    case kUpkeepAll:
      // One slot finishes both steps before the next begins, and no argument is read.
      for (u8 s = 0; s < 11; ++s) {
        battle_count_down_status_timers(s);
        battle_drain_statuses_at_turn_end(s);
      }
      return 0;
  }
  // An unlisted number such as 0xFFFF reaches here without touching the battle.
  return 0xFFFFFFFF;
}

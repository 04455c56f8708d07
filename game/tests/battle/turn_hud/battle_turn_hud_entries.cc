// The turn HUD test module's entries, each from the argument block.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle_turn_hud_ids.h"
#include "runtime/memory.h"

using namespace battle_turn_hud_test;

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kPanel:
      battle_update_party_panel();
      return 0;
    case kTurnHudPrims:
      battle_draw_hud_prims();
      return 0;
    case kLateHud:
      battle_draw_late_hud();
      return 0;
    case kSetBuffer: {
      // The mask keeps the index at 0 or 1, and both places get the same value so that their
      // readers agree.
      const u32 b = at<u32>(kArgs) & 1;
      at<u32>(battle::kDrawingBufferByte) = b;
      battle::area().buffer = static_cast<s32>(b);
      return 0;
    }
    case kTurnHudStep:
      // The panel goes first, because the links read the counts and buffer bytes it updates.
      battle_update_party_panel();
      battle_draw_hud_prims();
      return 0;
  }
  // An unknown entry number gives all ones, where a handled one gives 0.
  return 0xFFFFFFFF;
}

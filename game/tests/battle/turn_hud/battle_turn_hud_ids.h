// Shared by the turn HUD test module and its hosts: entry numbers, the doubles' log tags and the
// places of the marks they link; the blocks and the call log are the battle HUD suite's.
#pragma once

#include "tests/battle/hud/battle_hud_ids.h"

namespace battle_turn_hud_test {

using namespace battle_hud_test;

// The doubles of the menus' routines: each logs its tag and links its own mark (16 bytes at
// kMarks + 16 x (tag - kTagGrow)) into the HUD entry.
enum TurnHudTag : unsigned {
  kTagGrow = 200,
  kTagGaugesAndWindows,
  kTagSteppedLine,
  kTagHudLists,
  kTagMessages,
  kTagPageGlyphs,
  kTagPageImage,
  kTagPageText,
  kTagPageIcons,
  kTagFrame,  // window, ot entry, buffer
};
constexpr unsigned kMarks = 0x801C0100;
// The message window frame's double links this many 8-byte primitives from kFrameChain.
constexpr unsigned kFrameLinks = 0x801C0400;
constexpr unsigned kFrameChain = 0x801E0000;
constexpr unsigned kFrameChainCapacity = 5000;

enum TurnHudEntry : unsigned {
  kPanel = 1,     // battle_update_party_panel
  kTurnHudPrims,  // battle_draw_hud_prims
  kLateHud,       // battle_draw_late_hud
  kSetBuffer,     // b: the drawing buffer byte and the battle area's buffer
  kTurnHudStep,   // the mode-1 HUD step: the panel, then the links
};

}  // namespace battle_turn_hud_test

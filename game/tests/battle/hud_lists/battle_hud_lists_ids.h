// Shared by the HUD lists test module and its hosts: entry numbers and the rotated draw's log
// tag; the blocks, the doubles' cells and the call log are the battle HUD suite's.
#pragma once

#include "tests/battle/hud/battle_hud_ids.h"

namespace battle_hud_lists_test {

using namespace battle_hud_test;

// The rotated sheet draw: cell, area, buffer, x, y, scale x | scale y << 16, angle.
constexpr unsigned kTagRotated = 100;

// Every entry takes its arguments from kArgs.
enum ListsEntry : unsigned {
  kAllocLists = 1,
  kDrawLists,
  kPanels,
  kClearRefresh,
  kPublishRefresh,
  kTint,         // list, first, end, mode
  kCondition,    // slot: the code through the adapter's narrowing to a byte
  kFormat,       // value, buffer
  kSplit,        // value
  kGearShow,     // slot
  kFuel,         // slot
  kSteppedLine,  // frames: that many draws, at most 4,096
  kListsFrame,   // one frame: panels, stepped line, HUD lists
  kLinkPanels,   // the panel lists and the marker list into the HUD entry, as the frame links
};

}  // namespace battle_hud_lists_test

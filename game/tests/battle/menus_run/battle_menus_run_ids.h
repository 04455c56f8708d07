// Shared by the battle menus' run module and its host, beside the menus suites' cells
// (battle_menus_ids.h): the run's entries, the heap's span, the two ordering tables, the turn
// doubles' cells and the frame double's yield.
#pragma once

#include "tests/battle/menus/battle_menus_ids.h"

namespace battle_menus_run_test {

// The game heap lies over this span only, clear of the host's blocks and cells.
constexpr unsigned kHeapStart = 0x80110000;
constexpr unsigned kHeapEnd = 0x80170000;
// Staging for the host: texts of its own and the digits' rendering.
constexpr unsigned kRunStaging = 0x80100000;

// The frame double's two ordering tables of four entries, the HUD in entry 1.
constexpr unsigned kOts = 0x801A0800;
constexpr unsigned kOtEntries = 4;
constexpr unsigned kOtBytes = 4 * kOtEntries;
// Its cells: frames run, the current frame's table.
constexpr unsigned kFrameCount = 0x801A0840;
constexpr unsigned kFrameOt = 0x801A0844;
// The turn doubles' cells: the target choice's candidates (u8[12]), its neighbour table
// (u8[11][4], slot by direction), the combo page's AP figure shown by the meter, and the
// turn's end (1 chosen, 0 backed out).
constexpr unsigned kChoiceCandidates = 0x801A0850;
constexpr unsigned kNeighbours = 0x801A0860;
constexpr unsigned kComboAp = 0x801A0890;
constexpr unsigned kTurnResult = 0x801A0894;
constexpr unsigned kComboNames = 0x801A08A0;  // u8[8], the costs at +8

constexpr unsigned kYieldPresent = 0xF7A3F;  // after each frame's table is built

enum Tag : unsigned {
  kTagSound = 100,    // a sound the menus or the turn ask for
  kTagCameraMove,     // mask
  kTagSlotHighlight,  // mask
  kTagChoice,         // flags, actor, 1 confirmed or 0 backed out
  kTagTurnCancel,     // slot
};

enum Entry : unsigned {
  kSetUpHud = 100,  // the battle mode's draw modes of both buffers
  kHeapInit,        // the game heap over the span above
  kHeapCoalesce,    // free neighbours merged, as the heap's own walks leave them
  kArtMenu,         // slot
  kItemMenu,        // slot
  kAttackTurn,      // slot
  kComboTurn,       // slot
  kRender,          // text, image, width, plane
};

}  // namespace battle_menus_run_test

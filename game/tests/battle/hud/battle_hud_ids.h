// Shared by the battle HUD test module and its hosts: entry numbers, the argument cell, the
// blocks the tests fill, the doubles' cells and the call log with its tags.
#pragma once

namespace battle_hud_test {

constexpr unsigned kArgs = 0x80180000;  // eight words

constexpr unsigned kUiBlock = 0x80181000;        // BattleUi, 268 bytes
constexpr unsigned kGraphicsBlock = 0x80182000;  // BattleGraphics, 41,652 bytes
constexpr unsigned kTextImages = 0x80190000;     // the message pairs' four text images
constexpr unsigned kSheet = 0x80192000;          // the glyph sheet

// The heap double hands out blocks from this area, each filled with kHeapFill first so that only
// a routine's own zeroing leaves zeros; past the area's end it returns 0.
constexpr unsigned kHeapArea = 0x80100000;
constexpr unsigned kHeapAreaBytes = 0x70000;
constexpr unsigned kHeapNext = 0x801A0000;  // the next free byte's offset in the area
constexpr unsigned char kHeapFill = 0xA5;

// The sheet double: the parts of each cell (u8[256]); part k of a cell drawn at (x, y) becomes a
// quad with x0 = x, y0 = y, u0 = the cell's low byte and v0 = k.
constexpr unsigned kCellParts = 0x801A0100;

// The frame wait's key script: a count, the next index, then the keys; past its end the wait
// leaves no key (8). The text renderer double returns the width in kRenderWidth (battle
// messages aside, below).
constexpr unsigned kKeyScript = 0x801A0200;
constexpr unsigned kKeyScriptKeys = kKeyScript + 8;
constexpr unsigned kKeyScriptCapacity = 64;
constexpr unsigned kRenderWidth = 0x801A0300;
constexpr unsigned kTurnStateBlock = 0x8018C400;  // 760 bytes
constexpr unsigned kTextBase = 0x80175000;        // the text double's entry n lies at base + n

// The call log: a count, then for each call its tag and seven argument words.
constexpr unsigned kLog = 0x801B0000;
constexpr unsigned kLogWords = 8;
constexpr unsigned kLogCapacity = 2048;

enum Tag : unsigned {
  kTagAlloc = 1,           // size, mode, address
  kTagFree,                // block
  kTagWaitFrame,           // window_shown bits, window_growing bits, entry 7 shown, input block
  kTagDraw,                // sheet, cell, area, buffer, x, y, scale
  kTagDrawFlip,            // sheet, cell, area, buffer, x, y
  kTagText,                // table, n
  kTagRender,              // text, image, width, plane
  kTagQueue,               // worker, argument, size, parameter, rect x | y << 16, rect w | h << 16
  kTagSync,                // the drawing queue waited for
  kTagAnimation,           // sprite, animation
  kTagTaskMade,            // task, owner, size
  kTagTaskOwnedDestroyed,  // owner
  kTagTaskUnlinked,        // task
  kTagPacketsBuilt,        // object, packets, blend | shading << 8
  kTagRecolor,             // sprite, red | green << 8 | blue << 16 | colour flags << 24
  kTagFreeLater,           // block
};

// The task doubles' live tasks: a count, then their blocks. The ring model's packets are
// kRingPacketBytes long.
constexpr unsigned kLiveTasks = 0x801A0500;
constexpr unsigned kLiveTaskCapacity = 64;
constexpr unsigned kRingPacketBytes = 96;

// The object drawer double keeps its last call: object, packets, table, depth offset, blend,
// then the coprocessor's rotation and translation registers (control 0-7) as it found them,
// and a count of calls.
constexpr unsigned kRingDrawn = 0x801A0700;
constexpr unsigned kRingDrawnWords = 13;
constexpr unsigned kRingDrawCount = kRingDrawn + 4 * kRingDrawnWords;

// Every entry takes its arguments from kArgs and returns the routine's result.
enum Entry : unsigned {
  kOpen = 1,          // slot, x, y, width, height, grow, wait
  kClose,             // slot
  kPlace,             // slot, x, y, width, height
  kGrow,              // count: that many growth steps
  kInitPrims,         // slot
  kInitEdgeQuads,     // first quad, image
  kQuadInit,          // which (0 additive, 1 subtractive, 2 window blend, 3 half, 4 semi), quad
  kQuadPlace,         // quad, x, y, u, v, width, height
  kQuadPlaceTextRow,  // quad, x, y, u, v, width
  kBuildGlyph,        // cell, destination, x, y
  kBuildGlyphHalf,    // cell, destination, x, y
  kMessageFrame,      // top y, bottom y, first middle y, middle count
  kDrawPass,
  kMessageInit,  // entry address, number
  kShowWindow,   // number
  kHideWindow,   // number
  kHideMessages,
  kRenderPending,
  kShowPending,
  kDrawMessages,
  kTextQuadPair,    // quads, plane, page
  kHudFrame,        // the HUD entry emptied, then the message lines and the draw pass
  kInitPrimsByRow,  // slot: through the window primitives' dispatch row
  kHudPrims,        // the draw modes and gauge-bar quads the battle mode and set-up build
  kAllocListPage,
  kReleaseListPage,
  kListPageFrame,  // the HUD entry emptied, then the glyphs and the block by the page's kind
  kAnimateCursor,  // x, y, frame address, tick address
  kCommandNames,
  kCommandNamesByRow,
  kHideCommandWindows,  // stay
  kGearMenuHide,        // stay
  kSetActingSlot,       // slot
  kShowArrows,
  kHideArrows,
  kHighlight,    // mask
  kPulseUpdate,  // task
  kPulseDestroy,
  kRingUpdate,  // task
  kRingDraw,    // draw node
  kRingsFrame,  // every live ring's update, then every draw, in the order the tasks were made
};

// The battle message double's text n lies at kBattleMessageBase + n; a text image of size n from
// the heap double is (n + 3) x 26 bytes.
constexpr unsigned kBattleMessageBase = 0x80176000;
// The renderer double gives battle message n the width at kBattleMessageWidths + n.
constexpr unsigned kBattleMessageWidths = 0x801A0400;
constexpr unsigned kBattleMessageWidthCount = 64;

}  // namespace battle_hud_test

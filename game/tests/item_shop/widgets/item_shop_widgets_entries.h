// The item shop widget test module's entries (after the menu widget entries, which it answers
// too) and the places its doubles use; shared by the module and the host-side tests. Every
// entry takes its arguments from the widget suite's argument block.
#pragma once

#include "tests/menu/widgets/menu_widgets_entries.h"

namespace item_shop_widgets_test {

enum Entry : unsigned {
  kShopBlock = 300,  // block (the eight in order, 0 card state .. 7 shop details), allocate
  kDataSet,          // mode
  kTestBit,          // value, index
  kTintQuads,        // count, list, mode
  kPanelOpen,        // index, x, y, width, height, animate, scroll_bar
  kPanelLayout,      // index, x, y, width, height, keep_view, ot_entry, scroll_bar
  kGrowOpening,
  kDrawPanels,
  kListCursorAlloc,
  kListCursorPlace,     // row
  kScrollBarShow,       // total_rows, first_row
  kLabelRenderPairs,    // labels, ids, base_line, count
  kLabelRenderOrClear,  // render, count, labels, ids, shown
  kLabelPlace,          // count, labels, ids, x_offsets, shown, index, position_base, mode
  kRevealPortraits,
  kDrawScreenImages,
  kShopFrame,         // the buy list's frame up to its show: swap, view, growth, drawers
  kBenchShopWidgets,  // the benchmark's three panels, cursor, bar and eight labels, once
};

// The data archive the CD doubles serve as file 2 (its byte size first), and what they saw.
constexpr unsigned kArchiveSize = 0x80044000;
constexpr unsigned kArchive = 0x80044010;
constexpr unsigned kArchiveCapacity = 0x3000;
constexpr unsigned kCdReads = 0x80043F00;  // reads of file 2 started, then the syncs
constexpr unsigned kCdSyncs = 0x80043F04;
// The frame double: frames run, and per frame the portrait count and the stamped half.
constexpr unsigned kFrames = 0x80043F10;
constexpr unsigned kFrameLog = 0x80043F20;  // u8 pairs
constexpr unsigned kFrameLogCapacity = 64;

}  // namespace item_shop_widgets_test

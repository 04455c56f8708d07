// The item shop test module's entries (after the widget entries and the menu screens suite's
// heap reservation, whose fixture it shares) and the places and tags its doubles use; shared by
// the module and the host-side tests.
#pragma once

#include "menu_screens_entries.h"

namespace menu_item_shop_test {

enum Entry : unsigned {
  kItemShopMain = 430,  // the shop as the menu mode runs it, directory (16, 0) selected first
  kSetUp,               // the set-up alone (directory (16, 0) selected first)
  kBuildDetails,        // stock index: the unit price
  kPriceCodes,          // price: its five codes at arguments 4 to 8
  kBuyListStart,        // the buy list's entry into the list record at kBuyList
  kBuyListPass,         // one pass over the list record: 1 while the list goes on
  kClose,
  kDrawScene,  // the shop's prepared lists and lines into the current table, as a frame does
};

// The buy list's record for the benchmark's passes.
constexpr unsigned kBuyList = 0x80042600;

// The last member list the sell list double was given: ids, counts and shown bytes (8 each).
constexpr unsigned kSellListCopy = 0x80042700;

// The doubles' tags past the menu screens suite's. A frame (kTagFrame) logs the action it leaves,
// the buffer index after its flip, and `screen_running` plus 2 while the primitive and
// screen-image blocks are both in use.
enum Tag : unsigned {
  kTagRenderPairs = 32,  // labels, ids, count
  kTagRenderOrClear,     // render, count, ids
  kTagLabelPlace,        // ids, index, base (and keep: kTagLabelPlaceKeep)
  kTagLabelPlaceKeep,    // count, x offsets, keep
  kTagHighlight,         // position
  kTagHideDetails,       // close panels, close panel 5
  kTagDataSet,           // mode
  kTagReveal,            // portraits counted
  kTagNoticeOpen,        // text
  kTagNoticeClose,       // the portrait frames shown then, bit p for frame p
  kTagSellList,          // slots, ids, counts
  kTagSellListKind,      // kind, inventory, shown (member: kTagSellListMember)
  kTagSellListMember,    // member
  kTagListCursorAlloc,
  kTagListCursorPlace,  // row
  kTagScrollBar,        // total, first
  kTagShopPanelOpen,    // panel, x, y
  kTagShopPanelSize,    // width, height, grow and value (grow << 16 | value)
  kTagGoldNumbers,      // gold, total, remaining
  kTagNoticeTotal,      // total
  kTagMarkersOpen,
  kTagMarkersClose,
  kTagQuestion,  // text, answer
  kTagZoomStart,
  kTagQuadPlace,         // quad, x, y (u, v, width and height: kTagQuadPlaceTexture)
  kTagQuadPlaceTexture,  // u, v, width << 16 | height
  kTagShopLabelInit,     // label, index, v base << 16 | mode
};

}  // namespace menu_item_shop_test

// The item shop test module's entries (after the widget entries and the menu screens suite's
// heap reservation, whose fixture it shares) and the places and tags its doubles use; shared by
// the module and the host-side tests.
#pragma once

#include "tests/menu/screens/menu_screens_entries.h"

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
  // The gear shop.
  kGearShopMain,     // the shop as the menu mode runs it, directory (16, 0) selected first
  kGearSetUp,        // the set-up alone (directory (16, 0) selected first)
  kGearRefuel,       // gear: refuel and repair alone
  kGearRefuelCases,  // gear, count: refuel and repair over the RefuelCase records at kRefuelCases
  kGearDrawScene,    // the gear shop's prepared strip, title, marks, frames and gold digits
  kGearLeave,        // the leaving alone, MenuState freed last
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
  kTagShopLabelInit,  // label, index, v base << 16 | mode
};

// The gear shop doubles' tags, and what they log.
enum GearTag : unsigned {
  kTagGearFrame = 64,  // action, buffer index after the flip, screen_running | blocks live << 1 |
                       // marks shown << 2 | flag 101 << 3 | flag 102 << 4 | view_zoom << 8 |
                       // part panel 1 << 16 | part panel 3 << 24
  kTagSwitchMember,    // direction, index after, member shown (255: refused)
  kTagReadFiles,       // gear, script block, model block
  kTagLoadGear,        // gear
  kTagGearDataSet,     // mode
  kTagGearScreen,      // allocate
  kTagBuyList,         // a, b
  kTagGearSellList,    // count, ids, counts (kind: kTagGearSellKind)
  kTagGearSellKind,    // kind
  kTagRebuild,         // table, gear
  kTagLayoutValues,
  kTagGearNoticeTotal,  // amount, mode
  kTagGearQuestion,     // message, colour, has_choice
  kTagGearAnswer,       // answer
  kTagGearMarkersOpen,
  kTagGearMarkersClose,
  kTagCameraFrom,          // from x, y, z (planned: the move's from)
  kTagCameraTo,            // to x, y, z
  kTagGearHighlight,       // position
  kTagGearLabelPlace,      // x offsets, cursor, a (count, shown, b: kTagGearLabelPlaceRest)
  kTagGearLabelPlaceRest,  // count, shown, b
  kTagGearLabelRender,     // count, labels, ids
  kTagGearHideDetails,     // mode
  kTagAnimatorInit,        // tween entries, the colour matrix pointer before
  kTagAnimatorShutDown,    // the colour matrix pointer then, the animator's block
  kTagLetterRow,           // images, xs, width << 16 | start << 8 | count
  kTagGearLists,           // before each frame that draws the screen: the strip's cursor and label
                           // counts, the window's cursor count | label count << 16
};

// Refuel and repair cases for kGearRefuelCases: what the gear and the gold hold and the two
// answers (circle or cross), then what the shop left and asked.
struct RefuelCase {
  unsigned short fuel, max_fuel;
  unsigned hp, max_hp, gold;
  unsigned char answers[2];
  unsigned char unused[2];
  unsigned short fuel_after, message;  // the first question's message
  unsigned hp_after, gold_after;
  unsigned total;                    // the notice total laid out, 0xFFFFFFFF for none
  unsigned char second_asked, paid;  // message 169 asked; sound 209 played
  unsigned char has_choice;          // of the first question
  unsigned char unused2;
};
static_assert(sizeof(RefuelCase) == 40);
constexpr unsigned kRefuelCases = 0x80020000;
constexpr unsigned kRefuelCaseCapacity = 1000;
constexpr unsigned kNoTotal = 0xFFFFFFFF;

// The animator double's colour matrix word (the gear model program's).
constexpr unsigned kAnimatorColorMatrix = 0x801E8644;

}  // namespace menu_item_shop_test

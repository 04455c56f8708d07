// The gear shop screen test module's entries (after the item shop widget entries, which it
// answers too) and the places its doubles use; shared by the module and the host-side tests.
// Every entry takes its arguments from the widget suite's argument block.
#pragma once

#include "tests/item_shop/widgets/item_shop_widgets_entries.h"

namespace gear_shop_screen_test {

enum Entry : unsigned {
  kDataSet = 500,     // request
  kGearScreenBlock,   // allocate
  kRunFrames,         // count
  kLabelRenderTable,  // count, labels, ids
  kLabelPlace,        // count, labels, x_offsets, shown, index, place_base, mode
  kNoticeOpen,        // first label
  kNoticeClose,
  kAskYesNo,        // wait, choice
  kNoticeAskYesNo,  // first, second, wait
  kNoticeTotal,     // amount, lower
  kHighlightPlace,  // index
  kMarkersOpen,
  kMarkersClose,
  kRevealPortraits,
  kHideDetails,       // close
  kSetRectVerts,      // verts, x, y, width, height (through the call adapter)
  kSetUpDrawBuffers,  // both draw buffers' environments at the top of video memory
  kCameraPlanMove,
  kSwitchMember,  // direction
  kLayoutGearValues,
  kLayoutGoldNumbers,  // gold, total, gold after, trade-in, install
  kRebuildGearValues,  // directory, gear
  kTestBit32,          // value, index
  kModelReadFiles,     // gear
  kModelLoadGear,      // gear
  kGearSummary,        // directory, gear
  kFindPartHolders,    // item, kind
  kSellListRun,        // capacity, ids, counts, kind
  kBuyListRun,         // group, install
  kPriceCodes,         // price: its five codes at arguments 4 to 8
  kBuyRunStart,        // group, install: a buy list run kept for the steps
  kBuyRunStep,         // row: the cursor there and one pass's work without its frame
  kLayOutChanges,      // slot, attack amount, lowered, defence amount, lowered
};

// The pad double's queue: a count and the next entry, then (repeated, pressed) halfword pairs;
// a pair of 0xFFFF, 0xFFFF is a frame that finds the queue empty. The frames without a
// controller before one answers.
constexpr unsigned kPadQueue = 0x80048000;
constexpr unsigned kPadStates = kPadQueue + 8;
constexpr unsigned kPadCapacity = 256;
constexpr unsigned kPadAbsentPolls = 0x80048410;
// Random bytes the double hands out in order (the range's top once they run out).
constexpr unsigned kRandoms = 0x80048420;  // count, next, then bytes
constexpr unsigned kRandomBytes = kRandoms + 8;
constexpr unsigned kRandomCapacity = 256;
// The doubles' log: a count, then (tag, value) pairs.
constexpr unsigned kLog = 0x80048600;
constexpr unsigned kLogCapacity = 1000;
enum Tag : unsigned {
  kTagVsync = 1,  // the frame's input code
  kTagSound,      // the effect number
  kTagSilence,
  kTagRestore,
  kTagSoftReset,
  kTagClearQueue,
  kTagModel,       // the buffer index
  kTagFrameMarks,  // per frame with the markers block: yes mark | no mark << 1
  kTagPortraits,   // per frame with the lists shown: the portrait count
  kTagFreeActor,   // the actor slot
  kTagDirectory,   // group << 8 | sub
  kTagCdRead,      // the file
  kTagCdSync,
  kTagCreateActor,  // the actor slot
  kTagCallEntry,    // the entry
  kTagChanges,      // per frame with the lists shown: attack and defence digit slots of
                    // portraits 0 and 1, a byte each, with 0x80 for a lowered value
};
// The model double's quad pair, linked into entry 512 of the big table it is given.
constexpr unsigned kModelQuads = 0x8004A800;
constexpr unsigned kModelEntry = 512;
// The model directory's files: a count, then (file, size, data) triples.
constexpr unsigned kModelDisc = 0x8004B000;
constexpr unsigned kModelDiscCapacity = 4;
constexpr unsigned kModelDiscData = 0x8004B100;
constexpr unsigned kModelDiscDataCapacity = 0x1000;
// The animator double: the actor it puts in the slot it is asked for (the test lays it out) and
// the arguments of the last creation (slot, script, model, image x, image y, palette y, start).
constexpr unsigned kActorGiven = 0x8004C100;
constexpr unsigned kCreateArgs = 0x8004C110;
// A cap on the frames of one call (0: none), and the frames counted: past it the vertical
// blank double stops the module, so a list that never ends fails its test.
constexpr unsigned kFrameCap = 0x8004C300;
// The names the name doubles give: part or accessory n's text is the byte at +n.
constexpr unsigned kNames = 0x8004C200;
// The word `mode_disc_mode_pointer` points to.
constexpr unsigned kDiscModeWord = 0x8004A900;

}  // namespace gear_shop_screen_test

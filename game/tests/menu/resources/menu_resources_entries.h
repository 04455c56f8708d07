// The menu resources test module's entries (after the frame and widget entries it builds on)
// and the places its doubles use; shared by the module and the host-side tests.
#pragma once

namespace menu_resources_test {

enum Entry : unsigned {
  kLoadResources = 300,
  kDataSet,             // set
  kBlockLayout,         // block, id
  kBlocksSlide,         // direction
  kAllocFieldBlocks,    // allocate
  kAllocGoldBlock,      // allocate
  kAllocPlayTimeBlock,  // allocate
  kShutDown,
  kPartyLabelsShow,  // show
  kNameImageRender,  // name, slot
  kNameLabelLayout,  // label, slot, gear, row
  kMarksShow,        // row, gear
  kMarksHide,
  kStepPartySlot,    // slot, direction, gear
  kReserveTop,       // size: a block from the heap's top
  kGameDataOffsets,  // writes the offsets of GameData's fields at the argument block
  kBenchSlideFrame,  // one frame of a slide in of three blocks, without its vertical blank
};

constexpr unsigned kArguments = 0x80042000;

// The disc's files the CD doubles serve: a count, then per file its directory-table entry, its
// number, its address in memory and its size.
constexpr unsigned kDiscFiles = 0x80047400;
constexpr unsigned kDiscFileCapacity = 16;

// Tags of the calls these doubles log (the frame suite's log, after its tags).
enum Tag : unsigned {
  kTagSelect = 20,  // group, sub
  kTagFileSize,     // file
  kTagRead,         // file, destination
  kTagSyncReads,
  kTagAddBank,       // bank
  kTagRemoveBank,    // bank
  kTagStopBank,      // bank
  kTagLocaleLabels,  // sheet
  kTagLocaleWords,   // sheet
  kTagLetterRow,     // first, count
};

// The GameData fields whose offsets the module reports, in this order.
constexpr unsigned kGameDataFields = 12;

}  // namespace menu_resources_test

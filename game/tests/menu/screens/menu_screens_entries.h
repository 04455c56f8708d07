// The menu screens test module's entries (after the widget entries it builds on) and the places
// its doubles use; shared by the module and the host-side tests.
#pragma once

#include "menu/global_addresses.h"

namespace menu_screens_test {

enum Entry : unsigned {
  kGridMove = 400,  // column, row, action: the new column and row at arguments 4 and 5
  kGridBuildCells,
  kGridDrawCursor,   // column, row
  kNameEditStart,    // edit, name
  kNameEditCommand,  // edit, column, row, action: 1 when the name was confirmed
  kNameBuildQuad,
  kAllocNameEntryBlock,  // allocate
  kMemberChangeMain,
  kNameEntryMain,
  kReserveTop,  // size: a block from the heap's top
};

constexpr unsigned kArguments = 0x80042000;

// The doubles' call log: a count, then per call a tag and three arguments.
constexpr unsigned kLog = 0x80044000;
constexpr unsigned kLogWords = 4;
constexpr unsigned kLogCapacity = 1536;

// The frame doubles' script: the action codes the frames leave in turn once the input loop has
// shown its markers (8 before, and once the script has run out), the frames run, and how many
// frames a panel takes to open. A run past kFrameLimit frames
// stops the module.
constexpr unsigned kScript = 0x8004B000;  // u32 count, u32 next, u32 frames, u32 open frames
constexpr unsigned kScriptActions = kScript + 16;  // u8[kScriptCapacity]
constexpr unsigned kScriptCapacity = 1024;
constexpr unsigned kFrameLimit = 4000;

// The disc's files the CD doubles serve: a count, then per file its directory-table entry, its
// number, its address in memory and its size.
constexpr unsigned kDiscFiles = 0x8004B800;
constexpr unsigned kDiscFileCapacity = 8;

// The member change program's bit table the test-bit double reads.
constexpr unsigned kMemberChangeBitMasks = game_globals::member_change_bit_masks;

// Tags of the calls the doubles log.
enum Tag : unsigned {
  kTagFrame = 1,       // action left, buffer index after the flip, view z
  kTagSound,           // effect, 1 member change or 2 name entry, effect bank
  kTagPanelOpen,       // panel, x, y (width, height, flag: kTagPanelSize)
  kTagPanelSize,       // width, height, flag
  kTagStatusPanel,     // panel block, character, row
  kTagStatusPlace,     // x table, y table, spacing
  kTagMarker,          // side, row, kind
  kTagNameImage,       // first, place
  kTagLabelPairs,      // labels, ids
  kTagLabelInitQuads,  // label, index, mode
  kTagRenderName,      // first four text bytes, the next four, the next four
  kTagZoomIn,
  kTagSelect,    // group, sub
  kTagFileSize,  // file
  kTagRead,      // file, destination
  kTagSyncReads,
  kTagAddBank,     // bank
  kTagRemoveBank,  // bank
  kTagStopBank,    // bank
  kTagLocale,      // sheet
};

}  // namespace menu_screens_test

// What the dialogue test module and its host share: the module's entries, the argument words
// the host writes before a call, and where tests stage their data.
#pragma once

namespace dialogue_test {

// The entry's arguments, one word each.
constexpr unsigned kArgs = 0x80000E00;
// Where tests stage texts, tables, fonts and windows: below the heap.
constexpr unsigned kStaging = 0x80010000;
constexpr unsigned kStagingEnd = 0x8004E000;
// The frames' ordering-table entry, and the draw and display environments of the screen.
constexpr unsigned kFrameOt = 0x80000F00;
constexpr unsigned kDrawEnv = 0x80000F10;
constexpr unsigned kDispEnv = 0x80000F70;

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,
  kSetQuietFailures,
  kSetNextClass,
  kUnpackLzss,
  kUnpackLzssAlloc,
  kRelocateOffsetTable,
  kDecodeCodes,
  kLoadPalette,
  kSystemResourceEntry,
  kNamedGetter,  // getter number (in the order of dialogue.h), n
  kWindowOpen,
  kQueueMessage,
  kInsertText,
  kEndWait,
  kGetWaitState,
  kHighlightLine,
  kSetColor,
  kReset,
  kResetIfIdle,
  kReleaseQueueIfIdle,
  kClose,
  kDrawFrame,
  kRevealText,
  kRenderTextLine,
  kStartScreen,  // width, height: draw and display environments at (0, 0), the display on
  kDrawFrames,   // windows, count, buffer: the screen cleared, each window's frame, drawn
};

}  // namespace dialogue_test

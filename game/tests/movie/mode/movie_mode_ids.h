// The movie mode suite's entries, the cells its doubles read and the log they keep, shared by
// the module and its host.
#pragma once
#include "system/global_addresses.h"

namespace movie_mode_test {

using word = unsigned;

enum Entry : word {
  kMain = 1,   // the mode's entry, until it dispatches or the frame limit stops it
  kPlay,       // movie_mode_play_movie
  kFrameDone,  // frame, x, y
  kNextRandom,
  kDrawBackdrop,   // entry, quad; x, y, w, h at kArgs
  kDrawMenuFrame,  // entry, quad; x, y, w, h at kArgs
  kStartFades,
  kReadMenuInput,    // max; the action lands in kAction
  kFileIndexSize,    // entry
  kFindStartSector,  // kind, number, frame
  kReadLastFrame,
  kSetUpBuffers,  // width
};

// Cells of the module's world.
constexpr word kArgs = 0x80000F00;  // 8 words
constexpr word kAction = 0x80000F20;
constexpr word kFrames = 0x80000F24;      // vertical blanks waited
constexpr word kFrameLimit = 0x80000F28;  // the run stops at this many (0: never)
constexpr word kPadReads = 0x80000F2C;
constexpr word kPadLength = 0x80000F30;     // words in the pad script; past it the last one
constexpr word kHeapNext = 0x80000F34;      // first-fit blocks upward
constexpr word kHeapTop = 0x80000F38;       // from-the-top blocks downward
constexpr word kAudioCount = 0x80000F3C;    // the count entry of directory (24, 1)
constexpr word kPictureCount = 0x80000F40;  // the count entry of directory (24, 0)
constexpr word kFileSize = 0x80000F44;      // every file's size
constexpr word kFileSector = 0x80000F48;    // every file's first sector
constexpr word kSelectedGroup = 0x80000F4C;
constexpr word kSelectedSub = 0x80000F50;
constexpr word kDiscNumber = 0x80000F54;
constexpr word kPolls = 0x80000F58;
constexpr word kPlayerFrame = 0x80000F5C;  // the last frame the player double finished
constexpr word kPlayerRunning = 0x80000F60;
constexpr word kPlayerArea = 0x80000F64;
constexpr word kStartArgs = 0x80000F68;  // movie_start's 13 arguments
constexpr word kConsoleCount = 0x80000FA0;
constexpr word kFrameTextLength = 0x80000FA4;
constexpr word kSectorReads = 0x80000FA8;
constexpr word kDiscBase = 0x80000FAC;            // the synthetic disc's first sector
constexpr word kSwapAfterReads = 0x80000FB0;      // reads from kOtherDisc once this many are done
constexpr word kControls = 0x80000FB4;            // drive commands sent
constexpr word kControlLength = 0x80000FB8;       // replies in kControlScript
constexpr word kPending = 0x80000FBC;             // queries a read stays pending
constexpr word kReadPending = 0x80000FC0;         // what a new read sets kPending to
constexpr word kReadsFill = 0x80000FC4;           // non-zero: reads copy the disc's bytes
constexpr word kControlScript = 0x80036000;       // replies: accepted, first and second result byte
constexpr word kOtherDisc = 0x80070000 + 0x8000;  // a second disc's sectors, past the overlay
constexpr word kPadScript = 0x80030000;           // 1024 words
constexpr word kConsoleText = 0x80032000;
constexpr word kFrameText = 0x80034000;  // the text of the last frame flushed
constexpr word kConsoleCapacity = 0x2000;
constexpr word kDisc = 0x80090000;  // 2048-byte sectors from kDiscBase on
constexpr word kDiscSectors = 48;
constexpr word kHeapBase = 0x80100000;
constexpr word kHeapEnd = game_globals::heap_boot_sentinel;

// The log: a count, then five words a call (tag and four arguments).
constexpr word kLog = 0x80001000;
constexpr word kLogWords = 5;
constexpr word kLogCapacity = 4096;

enum Tag : word {
  kOwnerTag = 1,  // tag
  kSelectDir,     // group, sub
  kCdVolume,      // level, ticks
  kVSync,         // mode
  kDispMask,      // on
  kHeapAlloc,     // size, policy, block
  kHeapFree,      // block
  kReadFile,      // file, destination, mode, flags
  kSyncReads,
  kOpen,     // height, colour mode
  kStarted,  // file, first frame, last frame, kind
  kStop,
  kClose,
  kPoll,
  kFrameShown,  // frame, y, result
  kPutDrawEnv,  // clip y, width, isbg
  kPutDispEnv,  // disp y, width, isrgb24
  kClearImage,  // x | y << 16, w | h << 16
  kMoveImage,   // x | y << 16, w | h << 16, to x, to y
  kDrawSync,
  kDrawOTag,  // address
  kNextMode,  // mode
  kDispatch,  // code
  kSoftReset,
  kConsoleOpen,
  kConsoleFlush,  // entry
  kHeapReport,
  kRawRead,        // sector, destination, bytes
  kPcCall,         // 0 open, 1 seek, 2 read, 3 close
  kFileSizeAsked,  // file
  kControl,        // command, parameter word
  kSetMode,        // mode
  kStopRead,
};

// The routine codes of the doubles' stops.
constexpr word kStopDispatch = 0xD15;
constexpr word kStopFrames = 0xF4A;

}  // namespace movie_mode_test

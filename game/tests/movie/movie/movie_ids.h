// The movie test modules' entries, the cells their doubles read and the log they keep, shared
// by the module and its host.
#pragma once

namespace movie_test {

using word = unsigned;

// Entries of the test modules. Routines of more than three arguments take them from kArgs.
enum Entry : word {
  kOpen = 100,  // height, colour mode
  kStart,       // thirteen words at kArgs
  kRestart,     // five words at kArgs
  kStop,
  kClose,
  kPoll,  // a: polls to run
  kDataReady,
  kSliceDecoded,
  kBitstreamStart,  // bitstream, output
  kBitstreamResume,
  kPlay,  // a: polls, b: polls per wait, c: stop once this frame is shown (0: none)
};

// The end-to-end module's system entries, numbered as the CD modules number theirs so that the
// CD suite's runner boots it.
enum SystemEntry : word {
  kCdInitEntry = 4,
  kSelectDirectoryEntry = 17,
  kReadRawSectorsEntry = 28,  // sector, destination, bytes
  kSyncReadsEntry = 29,
  kSetModeEntry = 33,
  kHeapInitEntry = 39,
  kGraphicsResetEntry = 58,
  kDrawSyncEntry = 59,
};

// Cells of the module's world.
constexpr word kArgs = 0x80000F00;            // 13 words
constexpr word kRefusals = 0x80000F40;        // drive commands refused before one is taken
constexpr word kHeapNext = 0x80000F44;        // where the heap double allocates next
constexpr word kFileSectorBase = 0x80000F48;  // the file sector double: base + file
constexpr word kSelectedGroup = 0x80000F4C;   // the directory the doubles select
constexpr word kSelectedIndex = 0x80000F50;
constexpr word kHostFrameData = 0x80000F54;  // the host-file ring double's next frame
constexpr word kHostFrameHeader = 0x80000F58;
constexpr word kRecordingRoutine = 0x801F0000;  // a frame callback the dispatch logs

// The log: a count, then five words a call (tag and four arguments).
constexpr word kLog = 0x80001000;
constexpr word kLogWords = 5;
constexpr word kLogCapacity = 8192;

enum Tag : word {
  kSoundCdVolume = 1,  // level, ticks
  kDecReset,
  kDecOutCallback,  // routine
  kDecOut,          // address, words
  kMdecInSync,
  kLoadImage,  // x | y << 16, w | h << 16, pixels
  kControl,    // command, parameter bytes
  kRead2,      // mode
  kStopRead,
  kSyncReads,
  kSetMode,     // mode
  kSelectDir,   // group, index
  kFileSector,  // file
  kIntToPos,    // sector
  kReadFile,    // file, destination, mode, flags
  kPcLseek,
  kCreateRing,  // slots, policy
  kResetRing,
  kNextFrame,
  kReleaseFrame,  // header
  kHeapAlloc,     // size, policy, address
  kHeapFree,      // address
  kStInterrupt,
  kFrameCallback,  // routine, frame, x, y
  kReadyCallback,  // routine
};

}  // namespace movie_test

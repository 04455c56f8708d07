// The world-map terrain test module's entries, the cells its doubles read and write and the
// log they keep, shared by the module and its host.
#pragma once

namespace worldmap_terrain_test {

using word = unsigned;

// Entries of the test module; routines of four arguments take them from kArgs.
enum Entry : word {
  kInitDigests = 1,
  kHeapInit,
  kStreamSetUp,  // as the world map's main routine sets the stream up
  kAddDisc,      // sector, size, destination
  kAddHost,      // four words at kArgs
  kSubmitDisc,
  kSubmitHost,
  kStep,
  kCountQueued,
  kWaitForSlot,
  kDrain,
  kSyncAndFlush,
  kCommandDone,  // status, drive status: the installed completion callback, as the library
  kDataReady,    // status, drive status: the installed data-ready callback
  kResetAt,
  kUpdateGrid,  // position
  kWrapOrigin,
  kLoadNewEdges,
  kQueueMissing,
  kFreeBlocks,
  kWrapPosition,     // position
  kWrapOffset,       // difference
  kWrapWorldOffset,  // difference
  kMove,             // dx, dz: the frame's terrain steps for a camera move; the crossed edges
};

// Cells of the module's world.
constexpr word kArgs = 0x80000F00;           // 4 words
constexpr word kSyncInstalled = 0x80000F10;  // the completion callback the doubles hold
constexpr word kReadyInstalled = 0x80000F14;
constexpr word kResult = 0x80000F18;        // the result bytes handed to a callback
constexpr word kSectorCursor = 0x80000F20;  // the next byte CdGetSector takes
constexpr word kVSyncLimit = 0x80000F24;    // VSync calls before the double stops the game
constexpr word kCamera = 0x80000F40;        // VECTOR: the camera target kMove keeps wrapped
constexpr word kFileSectors = 0x80001000;   // u32[64]: the file sector double, by file
constexpr word kPcNames = 0x80001100;       // 64-byte host name records, by file
constexpr word kSectorAtHand = 0x80002100;  // 2,340 bytes: header, subheader, data
constexpr word kScratch = 0x80003000;       // the tests' own records and buffers
constexpr word kScratchEnd = 0x8006F000;
// The heap's first block reaches past the world map's globals, as the overlay lies below it.
constexpr word kOverlayEnd = 0x8009E000;

// The log: a count, then four words a call (tag and three arguments).
constexpr word kLog = 0x80070000;
constexpr word kLogWords = 4;
constexpr word kLogCapacity = 4096;

enum Tag : word {
  kControl = 1,       // command, the parameter's four bytes as a word (0 without one)
  kSyncCallbackSet,   // routine
  kReadyCallbackSet,  // routine
  kGetSector,         // destination, words
  kIntToPos,          // sector, position
  kVSync,
  kDrawSync,
  kEnterCritical,
  kExitCritical,
};

}  // namespace worldmap_terrain_test

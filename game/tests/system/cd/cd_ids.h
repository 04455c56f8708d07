// The CD test modules' entries, and the console addresses and drive commands their tests use:
// the CD library's and the file system's from the game's own header.
#pragma once

#include <cstdint>

#include "runtime/cells.h"
#include "runtime/global_addresses.h"
#include "system/cd.h"
#include "system/global_addresses.h"

namespace cd_test {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

// Entries of the test module.
enum Entry : u32 {
  // Numbering starts at 1 and runs on without gaps, so kCdSync is 2 and the last entry,
  // kWaitForDiscIdlePassByPass, is 65. Inserting or moving an enumerator renumbers those after it,
  // so whatever was built against the old numbers has to be rebuilt with this header.
  kCdCw = 1,
  kCdSync,
  kCdInitLow,
  kCdInit,
  kCdControlB,
  kCdControlF,
  kLibcdControl,
  kLibcdWait,
  kGetintr,
  kCallback,
  kCdGetSector,
  kCdRead2,
  kCdIntToPos,
  kCdPosToInt,
  kRoundTrip,
  kStCdInterrupt,
  kSelectDirectory,
  kGetSelectedDirectory,
  kGetDiscNumber,
  kGetFileSector,
  kGetFileSize,
  kGetAlignedFileSize,
  kGetDirectoryFileCount,
  kGetPcFileName,
  kAllocDirectoryFileTable,
  kFreeFileTable,
  kReadFile,
  kReadRawSectors,
  kSyncReads,
  kGetPendingReadCount,
  kStopRead,
  kSeekOrPause,
  kSetMode,
  kReadFileList,
  kDrawErrorIndicator,
  kKrom2RawAdd,
  kPcCall,
  kDefCallback,
  kHeapInit,
  kSyncCallback,
  kReadyCallback,
  kReadCallback,
  kDataCallback,
  kDataSync,
  kStartRead,
  kAlignedSizeInReadingDirectory,
  kCreateRing,
  kSelectRing,
  kResetRing,
  kMergeFreeSlots,
  kReleaseChunk,
  kGetNextChunk,
  kGetNextMovieFrame,
  kReleaseMovieFrame,
  kDropFrame,
  kStartImageLoad,
  kConsumeChunks,
  kGraphicsReset,
  kDrawSync,
  kLoadImageStrip,
  kStoreSector,
  kPollOneByOne,
  kSyncReadsPassByPass,
  kWaitForDiscIdle,
  kWaitForDiscIdlePassByPass,
};

// Console addresses the tests use.
constexpr u32 kExtraArgument = 0x80000F00;
// Matches kRecordingCallbacks in cd_log.h, the first of 64 code addresses, 4 bytes apart, that are
// answered by logging. Tests install kRecording, kRecording + 4 and so on as callbacks, and the
// address in the log then tells which one ran.
constexpr u32 kRecording = 0x801F0000;
// Repeats the value of the tag in cd_log.h and has to be kept equal to it by hand. Both headers
// declare this name in cd_test, here as a constant and there as an enumerator, so a source file
// cannot include the two together. The low bits take the dispatcher number, as in kTagCallback |
// 12.
constexpr u32 kTagCallback = 0xCA110000;
constexpr u32 kTagRoutine = 0x0A000000;
constexpr u32 kFileTable = game_globals::system_file_index_load;
// An array of halfwords: entry n is at kDirectoryTable + 2 * n. The halfword at byte 120, entry
// 60, is the one kGetDiscNumber answers from.
constexpr u32 kDirectoryTable = game_globals::system_directory_table_load;

// The suffix Cell is needed because Entry is an unscoped enum: its kSyncCallback, kReadyCallback
// and kReadCallback already occupy those names in cd_test, and they are entry numbers, not
// addresses.
constexpr u32 kSyncCallbackCell = ::cd::kSyncCallback;
constexpr u32 kReadyCallbackCell = ::cd::kReadyCallback;
constexpr u32 kReadCallbackCell = ::cd::kReadCallback;
constexpr u32 kLastStatus = ::cd::kLastStatus;
constexpr u32 kLastResponse1 = ::cd::kLastResponse1;
constexpr u32 kShellOpenCount = ::cd::kShellOpenCount;
constexpr u32 kLastPosition = ::cd::kLastPosition;
constexpr u32 kLastMode = ::cd::kLastMode;
constexpr u32 kCurrentCommand = ::cd::kCurrentCommand;
// The tests read it as a byte: 2 is complete, 3 is acknowledged with a second response still due,
// 5 is an error.
constexpr u32 kSyncStatus = ::cd::kSyncStatus;
constexpr u32 kReadyStatus = ::cd::kReadyStatus;
constexpr u32 kDataEnd = ::cd::kDataEnd;
constexpr u32 kSyncResult = ::cd::kSyncResult;
constexpr u32 kReadyResult = ::cd::kReadyResult;
constexpr u32 kDataEndResult = ::cd::kDataEndResult;
constexpr u32 kTimeoutDeadline = ::cd::kTimeoutDeadline;
constexpr u32 kVblankCount = game_globals::runtime_vblank_count;
constexpr u32 kStreamHeaderless = ::cd::kStreamHeaderless;
constexpr u32 kPositionFirst = ::cd::kPositionFirst;
constexpr u32 kHasSecondResponse = ::cd::kHasSecondResponse;
constexpr u32 kClearsReady = ::cd::kClearsReady;
// The base of a table with one word per drive command, so the entry of command c is at
// kChecksStatus + 4 * c. Clearing an entry makes that command's acknowledge leave the recorded
// status alone.
constexpr u32 kChecksStatus = ::cd::kChecksStatus;
constexpr u32 kParameterCount = ::cd::kParameterCount;

constexpr u32 kIntrMask = cells::kIntrMask;
constexpr u32 kPollCount = cells::kPollCount;
// Event records of 28 bytes, seven words: class, spec, mode and handler come first, and the word
// at offset 24 becomes 1 when the event is delivered.
constexpr u32 kEvents = cells::kEvents;
constexpr u32 kCdIntrDepth = cells::kCdIntrDepth;
constexpr u32 kCdDmaDeferred = cells::kCdDmaDeferred;
constexpr u32 kIntrCallbacks = cells::kIntrCallbacks;
// One word per DMA channel. The CD drive is channel 3, hence the + 12 of kDataCallbackCell;
// kIntrCallbacks works alike, with the CD at interrupt 2, offset 8.
constexpr u32 kDmaCallbacks = cells::kDmaCallbacks;
constexpr u32 kWaitCount = cells::kWaitCount;
constexpr u32 kIntrPending = cells::kIntrPending;
constexpr u32 kDmaPending = cells::kDmaPending;
constexpr u32 kInInterrupt = cells::kInInterrupt;
// Base of the sound registers as the tests address them: adding 0x180 gives 0x1F801D80, the left
// main volume, and adding 0x1AA gives 0x1F801DAA, the control register.
constexpr u32 kSpuWindow = 0x1F801C00;

// The game's file system globals.
constexpr u32 kFileIndexCell = ::cd::kFileIndex;
constexpr u32 kDirectoryTableCell = ::cd::kDirectoryTable;
// Holds the base added to file numbers, not a directory number: a directory whose table entry is
// 41 leaves 40 here.
constexpr u32 kSelectedDirectory = ::cd::kSelectedDirectory;
constexpr u32 kReadingDirectory = ::cd::kReadingDirectory;
constexpr u32 kPcFileNames = ::cd::kPcFileNames;
constexpr u32 kPcFileDescriptor = ::cd::kPcFileDescriptor;
constexpr u32 kMaxListGapSectors = ::cd::kMaxListGapSectors;
constexpr u32 kFileOutOfOrderCount = ::cd::kFileOutOfOrderCount;
constexpr u32 kListOutOfOrderCount = ::cd::kListOutOfOrderCount;
constexpr u32 kReadBytesLeft = ::cd::kReadBytesLeft;
constexpr u32 kPendingReadCount = ::cd::kPendingReadCount;
constexpr u32 kRemainingListFileCount = ::cd::kRemainingListFileCount;
constexpr u32 kNextSector = ::cd::kNextSector;
constexpr u32 kReadDestination = ::cd::kReadDestination;
constexpr u32 kCurrentFileList = ::cd::kCurrentFileList;
constexpr u32 kReadCursor = ::cd::kReadCursor;
constexpr u32 kCommandState = ::cd::kCommandState;
constexpr u32 kRetryReason = ::cd::kRetryReason;
constexpr u32 kStopRequested = ::cd::kStopRequested;
constexpr u32 kReadMode = ::cd::kReadMode;
constexpr u32 kSectorBuffer = ::cd::kSectorBuffer;
constexpr u32 kSectorHeader = ::cd::kSectorHeader;
constexpr u32 kFileBeingRead = ::cd::kFileBeingRead;
constexpr u32 kSetlocParameter = ::cd::kSetlocParameter;
constexpr u32 kSetmodeParameter = ::cd::kSetmodeParameter;
constexpr u32 kErrorCount = ::cd::kErrorCount;
constexpr u32 kStatSetlocCount = ::cd::kStatSetlocCount;
constexpr u32 kStatCommandOkCount = ::cd::kStatCommandOkCount;
constexpr u32 kStatErrorLimitCount = ::cd::kStatErrorLimitCount;
constexpr u32 kStatStopOkCount = ::cd::kStatStopOkCount;

// The sector stream ring's globals, and the code addresses of its callbacks.
constexpr u32 kStreamNextChunkSequence = ::cd::kStreamNextChunkSequence;
constexpr u32 kStreamNextStoreSequence = ::cd::kStreamNextStoreSequence;
constexpr u32 kStreamNextCompleteSequence = ::cd::kStreamNextCompleteSequence;
constexpr u32 kStreamSlots = ::cd::kStreamSlots;
constexpr u32 kStreamCurrentRing = ::cd::kStreamCurrentRing;
constexpr u32 kStreamSlotCount = ::cd::kStreamSlotCount;
constexpr u32 kStreamOutOfOrderCount = ::cd::kStreamOutOfOrderCount;
constexpr u32 kSavedReadyCallback = ::cd::kSavedReadyCallback;
constexpr u32 kDataCallbackCell = kDmaCallbacks + 12;
constexpr u32 kQuietFailures = game_globals::heap_quiet_failures;

constexpr u32 kStoreSectorCode = ::cd::kStreamStoreSector;
constexpr u32 kStoreImageSectorCode = ::cd::kStreamStoreImageSector;
constexpr u32 kMarkCompleteCode = ::cd::kStreamMarkSectorComplete;
constexpr u32 kLoadImageStripCode = ::cd::kStreamLoadImageStrip;
constexpr u32 kAdvanceCommandStateCode = ::cd::kAdvanceCommandState;

// The movie stream intake's state in the movie overlay's data.
constexpr u32 kStStatus = ::cd::kStStatus;
constexpr u32 kStCurrentHeader = ::cd::kStCurrentHeader;
constexpr u32 kStCurrentFrame = ::cd::kStCurrentFrame;
constexpr u32 kStSectorCount = ::cd::kStSectorCount;
constexpr u32 kStCheckMdec = ::cd::kStCheckMdec;
constexpr u32 kStEndCallback = ::cd::kStEndCallback;
constexpr u32 kStMdecBusySeen = ::cd::kStMdecBusySeen;
constexpr u32 kStNextChannel = ::cd::kStNextChannel;
constexpr u32 kStStartFrame = ::cd::kStStartFrame;
constexpr u32 kStChannel = ::cd::kStChannel;
constexpr u32 kStTransferBusy = ::cd::kStTransferBusy;
constexpr u32 kStWriteIndex = ::cd::kStWriteIndex;
constexpr u32 kStFrameFirstSlot = ::cd::kStFrameFirstSlot;
constexpr u32 kStEndFrame = ::cd::kStEndFrame;
constexpr u32 kStResync = ::cd::kStResync;
constexpr u32 kStRingHeaders = ::cd::kStRingHeaders;
constexpr u32 kStRingSlots = ::cd::kStRingSlots;

// Drive commands, as the CD library numbers them.
using Command = ::cd::Command;
using enum ::cd::Command;

}  // namespace cd_test

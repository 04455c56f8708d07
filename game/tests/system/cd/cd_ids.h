// The CD test modules' entries, and the console addresses and drive commands their tests use.
#pragma once

#include <cstdint>

namespace cd_test {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

// Entries of the test module.
enum Entry : u32 {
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
constexpr u32 kRecording = 0x801F0000;
constexpr u32 kTagCallback = 0xCA110000;
constexpr u32 kTagRoutine = 0x0A000000;
constexpr u32 kFileTable = 0x80010004;
constexpr u32 kDirectoryTable = 0x80018004;

constexpr u32 kSyncCallbackCell = 0x800564A8;
constexpr u32 kReadyCallbackCell = 0x800564AC;
constexpr u32 kReadCallbackCell = 0x80056844;
constexpr u32 kLastStatus = 0x800564B8;
constexpr u32 kLastResponse1 = 0x800564BC;
constexpr u32 kShellOpenCount = 0x800564C0;
constexpr u32 kLastPosition = 0x800564C4;
constexpr u32 kLastMode = 0x800564C8;
constexpr u32 kCurrentCommand = 0x800564C9;
constexpr u32 kSyncStatus = 0x80056788;
constexpr u32 kReadyStatus = 0x80056789;
constexpr u32 kDataEnd = 0x8005678A;
constexpr u32 kSyncResult = 0x8005A210;
constexpr u32 kReadyResult = 0x8005A218;
constexpr u32 kDataEndResult = 0x8005A220;
constexpr u32 kTimeoutDeadline = 0x8005A228;
constexpr u32 kVblankCount = 0x80058960;
constexpr u32 kStreamHeaderless = 0x8005A470;
constexpr u32 kPositionFirst = 0x80056420;
constexpr u32 kHasSecondResponse = 0x80056570;
constexpr u32 kClearsReady = 0x800565F0;
constexpr u32 kChecksStatus = 0x80056670;
constexpr u32 kParameterCount = 0x800566F0;

constexpr u32 kIntrMask = 0x10000FBC;
constexpr u32 kPollCount = 0x10000FC8;
constexpr u32 kEvents = 0x100C0FF0;
constexpr u32 kCdIntrDepth = 0x100C11D0;
constexpr u32 kCdDmaDeferred = 0x100C11D4;
constexpr u32 kIntrCallbacks = 0x100C11DC;
constexpr u32 kDmaCallbacks = 0x100C1208;
constexpr u32 kWaitCount = 0x100C1228;
constexpr u32 kIntrPending = 0x100C122C;
constexpr u32 kDmaPending = 0x100C1230;
constexpr u32 kInInterrupt = 0x100C1234;
constexpr u32 kSpuWindow = 0x1F801C00;

// The game's file system globals.
constexpr u32 kFileIndexCell = 0x8004FDF0;
constexpr u32 kDirectoryTableCell = 0x8004FDF4;
constexpr u32 kSelectedDirectory = 0x8004FE14;
constexpr u32 kReadingDirectory = 0x8004FE18;
constexpr u32 kPcFileNames = 0x8004FE48;
constexpr u32 kPcFileDescriptor = 0x8004FE4C;
constexpr u32 kMaxListGapSectors = 0x8004FDE0;
constexpr u32 kFileOutOfOrderCount = 0x8004FDE4;
constexpr u32 kListOutOfOrderCount = 0x8004FDE8;
constexpr u32 kReadBytesLeft = 0x8004FDF8;
constexpr u32 kPendingReadCount = 0x8004FDFC;
constexpr u32 kRemainingListFileCount = 0x8004FE00;
constexpr u32 kNextSector = 0x8004FE04;
constexpr u32 kReadDestination = 0x8004FE08;
constexpr u32 kCurrentFileList = 0x8004FE0C;
constexpr u32 kReadCursor = 0x8004FE10;
constexpr u32 kCommandState = 0x8004FE1C;
constexpr u32 kRetryReason = 0x8004FE20;
constexpr u32 kStopRequested = 0x8004FE34;
constexpr u32 kReadMode = 0x8004FE38;
constexpr u32 kSectorBuffer = 0x800596F8;
constexpr u32 kSectorHeader = 0x80059EF8;
constexpr u32 kFileBeingRead = 0x80059F0C;
constexpr u32 kSetlocParameter = 0x80059F10;
constexpr u32 kSetmodeParameter = 0x80059F18;
constexpr u32 kErrorCount = 0x8005A4DC;
constexpr u32 kStatSetlocCount = 0x8005A488;
constexpr u32 kStatCommandOkCount = 0x8005A48C;
constexpr u32 kStatErrorLimitCount = 0x8005A4A4;
constexpr u32 kStatStopOkCount = 0x8005A4A8;

// The sector stream ring's globals, and the code addresses of its callbacks.
constexpr u32 kStreamNextChunkSequence = 0x8004FE24;
constexpr u32 kStreamNextStoreSequence = 0x8004FE26;
constexpr u32 kStreamNextCompleteSequence = 0x8004FE28;
constexpr u32 kStreamSlots = 0x8004FE2C;
constexpr u32 kStreamCurrentRing = 0x8004FE30;
constexpr u32 kStreamSlotCount = 0x8004FE40;
constexpr u32 kStreamOutOfOrderCount = 0x8004FDEC;
constexpr u32 kSavedReadyCallback = 0x80059F08;
constexpr u32 kDataCallbackCell = kDmaCallbacks + 12;
constexpr u32 kQuietFailures = 0x80059330;

constexpr u32 kStoreSectorCode = 0x8002B2F0;
constexpr u32 kStoreImageSectorCode = 0x8002B5D0;
constexpr u32 kMarkCompleteCode = 0x8002BA58;
constexpr u32 kLoadImageStripCode = 0x8002BB50;
constexpr u32 kAdvanceCommandStateCode = 0x8002A68C;

// The movie stream intake's state in the movie overlay's data.
constexpr u32 kStStatus = 0x801E8908;
constexpr u32 kStCurrentHeader = 0x801E89B4;
constexpr u32 kStCurrentFrame = 0x801E89B8;
constexpr u32 kStSectorCount = 0x801E89BC;
constexpr u32 kStCheckMdec = 0x801E89C4;
constexpr u32 kStEndCallback = 0x801E89CC;
constexpr u32 kStMdecBusySeen = 0x801E89D0;
constexpr u32 kStNextChannel = 0x801E89D8;
constexpr u32 kStStartFrame = 0x801E89DC;
constexpr u32 kStChannel = 0x801E89E4;
constexpr u32 kStTransferBusy = 0x801E89E8;
constexpr u32 kStWriteIndex = 0x801E89F8;
constexpr u32 kStFrameFirstSlot = 0x801E89FC;
constexpr u32 kStEndFrame = 0x801E8A08;
constexpr u32 kStResync = 0x801E8A0C;
constexpr u32 kStRingHeaders = 0x801E8A14;
constexpr u32 kStRingSlots = 0x801E8A18;

// Drive commands.
enum Command : u32 {
  kNop = 1,
  kSetloc = 2,
  kReadN = 6,
  kStandby = 7,
  kStop = 8,
  kPause = 9,
  kInit = 10,
  kDemute = 12,
  kSetmode = 14,
  kGetTN = 19,
  kSeekL = 21,
  kReadS = 27,
};

}  // namespace cd_test

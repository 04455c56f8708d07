// What the mode test module and its host share: the marks its doubles leave in the import
// trace, the cells that steer them, and the module's entries.
#pragma once

namespace mode_test {

// A double announces itself with the `debug_break` import: kMark | id << 16 | argument.
constexpr unsigned kMark = 0xD0000000;
constexpr unsigned kMarkMask = 0xFF000000;
enum Id : unsigned {
  kCdSelect = 1,  // group << 8 | sub
  kCdRead,        // file << 8 | flags
  kCdReadList,    // entries before the end entry
  kCdSync,
  kStopSeq,
  kReleaseSeq,
  kReleaseWaveBank,
  kEntered,  // low half of the mode entry's address
};

// Cells in console RAM that the code under test leaves alone.
constexpr unsigned kPendingReads = 0x80001000;  // counted down by each query
constexpr unsigned kSelectedGroup = 0x80001004;
constexpr unsigned kSelectedSub = 0x80001008;
// The "disc": per file number, the address and size of its bytes.
constexpr unsigned kDiscTable = 0x80001100;
constexpr unsigned kDiscFiles = 256;
// Where tests stage file contents and other data.
constexpr unsigned kStaging = 0x80020000;
constexpr unsigned kStagingEnd = 0x80040000;
// The console's character output, recorded.
constexpr unsigned kOutputCount = 0x80002000;
constexpr unsigned kOutputText = 0x80002004;
constexpr unsigned kOutputCapacity = 0x1FFC;
constexpr unsigned kRecordingChar = 0x80DEAD04;
// Mode entries at these code addresses mark themselves and return.
constexpr unsigned kRecordingEntries = 0x80DE0000;

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,
  kHeapProtect,
  kDispatch,
  kSelectNextMode,
  kLoadOverlayBlock,
  kSetArenaTask,
  kInitGameData,
  kGearId,
  kRandomByte,
  kSyncPartyFiles,
  kReloadPartyFiles,
  kUnpackPartyFiles,
  kReadMapAhead,
  kStopMusic,
  kRunKernelMenu,
  kUnpackLzss,
  kDecodeCodes,
};

}  // namespace mode_test

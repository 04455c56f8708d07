// What the boot test module and its host share: the marks its doubles leave in the import
// trace, the cells that steer them and the entries of the module.
#pragma once

namespace boot_test {

// A double announces itself with the `debug_break` import: kMark | id << 16 | argument.
constexpr unsigned kMark = 0xB0000000;
constexpr unsigned kMarkMask = 0xFF000000;
enum Id : unsigned {
  kCdInit = 1,
  kCdDataCallback,
  kCdSyncCallback,
  kCdReadyCallback,
  kLibcdControl,
  kCdControlB,
  kCdSetMode,
  kCdSyncReads,
  kCdReadRaw,
  kCdReadFile,
  kCdSelectDirectory,
  kCdGetFileSize,
  kCdGetDiscNumber,
  kCdStopRead,
  kSoundReportError,
  kSoundSetOutputMode,
  kSoundGetOutputMode,
  kSoundSetStereoVolume,
  kSoundSetCdVolume,
  kSoundSetCdMixVolume,
  kSoundGetSeqSize,
  kSoundResetSeq,
  kSoundLinkSeq,
  kSoundSetReverb,
  kSoundLoadWaveBank,
  kSoundSyncTransfer,
  kSoundVoiceRelease,
  kModeInitGameData,
  kModeSelectNextMode,
  kModeSetArenaTask,
  kModeDispatch,
  kTextUnpack,
  kTextRelocate,
  kSpriteClearPending,
  kTaskClearLists,
};

// Cells that steer the doubles (console RAM the boot does not touch).
constexpr unsigned kCdInitFailures = 0x80001000;
constexpr unsigned kDiscNumber = 0x80001004;
constexpr unsigned kOutputMode = 0x80001008;
constexpr unsigned kUnpackFails = 0x8000100C;
constexpr unsigned kEffectPoolFull = 0x80001010;
constexpr unsigned kReportColumns = 0x80001014;
// Non-zero: the mode switch's double runs a frame loop that checks the reset chord.
constexpr unsigned kFrameLoop = 0x80001018;
constexpr unsigned kModeSwitchArrivals = 0x8000101C;
// The report output's record: a byte count, then the pieces' text.
constexpr unsigned kOutputCount = 0x80002000;
constexpr unsigned kOutputText = 0x80002004;
constexpr unsigned kOutputCapacity = 0x3000;
constexpr unsigned kRecordingOutput = 0x80DEAD00;
constexpr unsigned kRecordingChar = 0x80DEAD04;  // the console's character output
constexpr unsigned kMissingCode = 0x30DE;

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,
  kHeapFree,
  kPrintReport,
  kCheckSoftReset,
  kRestart,
  kStartLibrary,
};

}  // namespace boot_test

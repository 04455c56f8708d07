// The field movies test module's entries, the cells its doubles answer from and the tags of the
// calls they log; shared by the module and the host-side tests.
#pragma once

namespace field_movies_test {

enum Entry : unsigned {
  kRunPicture = 1,
  kRunMovie,
  kRunFrames,  // n
  kWaitDiscIdle,
  kOnFrame,  // frame, buffer
  kRollSetUp,
  kRollRun,
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]

// Every double's call: a count, then per call a tag and four arguments.
constexpr unsigned kCalls = 0x80030000;
constexpr unsigned kCallWords = 5;
constexpr unsigned kCallCapacity = 3200;

// clang-format off
#define FIELD_MOVIES_CALLS(X)                                                                      \
  X(HeapAlloc)                                                                                     \
  X(HeapFree)                                                                                      \
  X(HeapProtect)                                                                                   \
  X(HeapUnprotect)                                                                                 \
  X(HeapCoalesce)                                                                                  \
  X(OwnerTag) X(SelectDirectory) X(ReadFile) X(ReadFileList) X(SyncReads) X(IntToPos)              \
      X(SyncCallback) X(ControlF) X(DataSync) X(StoreImage) X(LoadImage) X(MoveImage)              \
          X(ClearImage) X(Sync) X(VSync) X(PutDispEnv) X(PutDrawEnv) X(DrawOTag) X(AddPrim)        \
              X(SwitchBlock) X(SwapAndClear) X(PresentOverlay) X(PictureDraw) X(PadDrain)          \
                  X(LoadTim) X(PreFrame) X(RunFrame) X(RunAllActors) X(CloseExpired)               \
                      X(DrawWindows) X(FlushCache) X(SyncDrawAndVsync) X(ReleaseSlots)             \
                          X(GearShutDown) X(LayerLoad) X(LayerStart) X(Convert24) X(StreamStart)   \
                              X(StreamStop) X(Unpack) X(StopAllEffects) X(AddBank) X(RemoveBank)   \
                                  X(SyncTransfer) X(CdVolume) X(PlayEffect) X(MovieOpen)           \
                                      X(MovieStart) X(MovieClose) X(MoviePoll) X(SoftReset)        \
                                          X(DefDrawEnv) X(DefDispEnv) X(MovieStartMore)
// clang-format on

enum CallTag : unsigned {
  kCallNone = 0,
#define FIELD_MOVIES_TAG(name) kCall##name,
  FIELD_MOVIES_CALLS(FIELD_MOVIES_TAG)
#undef FIELD_MOVIES_TAG
};

// Cells the doubles answer from.
constexpr unsigned kHeapNext = 0x80041F00;      // the bump allocator's next block
constexpr unsigned kPendingReads = 0x80041F04;  // counted down per ask; a wait clears it
constexpr unsigned kAlignedFileSize = 0x80041F08;
constexpr unsigned kFileSize = 0x80041F0C;
constexpr unsigned kFileSector = 0x80041F10;     // the sector every file starts at
constexpr unsigned kFrameStep = 0x80041F14;      // frames a player step decodes (0: none)
constexpr unsigned kEndCountFrame = 0x80041F18;  // a field frame counts the end up from here
constexpr unsigned kRollOffFrame = 0x80041F1C;   // a player step clears the roll from here
constexpr unsigned kKanjiBitmap = 0x80041F20;    // Krom2RawAdd's answer
constexpr unsigned kPlayerBuffer = 0x80041F24;   // the buffer the next decoded frame names
constexpr unsigned kLinkedCount = 0x80041F28;    // primitives linked into any table
// The pad answers: count, next, then the repeated words in turn (0 once they run out).
constexpr unsigned kPadAnswers = 0x80041F40;
constexpr unsigned kPadAnswerCapacity = 40;
// Files a read fills: count, then per file its number and the address of its bytes (the first
// word their size).
constexpr unsigned kFiles = 0x80041400;
constexpr unsigned kFileCapacity = 8;

}  // namespace field_movies_test

// The field transitions test module's entries, the cells its doubles answer from and the tags of
// the calls they log; shared by the module and the host-side tests.
#pragma once

namespace field_transitions_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kCommand,  // command number (below)
  kDrawSteps,
  kTransition,
  kMenuExit,
};

// The commands, by number.
// clang-format off
#define FIELD_TRANSITIONS_COMMANDS(X)                                                              \
  X(allow_encounters)                                                                              \
  X(inhibit_encounters)                                                                            \
  X(draw_random_picks)                                                                             \
  X(set_play_clock)                                                                                \
  X(set_play_clock_mode) X(stop_play_clock) X(set_pause_disabled) X(set_vehicle_flags)             \
      X(set_vehicle_place) X(set_flight_place) X(store_bout_outcome) X(store_disc_number)          \
          X(store_ferry_place) X(store_flight_place) X(store_movie_frame) X(store_vehicle_flags)   \
              X(store_vehicle_place)
// clang-format on

enum Command : unsigned {
#define FIELD_TRANSITIONS_COMMAND(name) kCommand_##name,
  FIELD_TRANSITIONS_COMMANDS(FIELD_TRANSITIONS_COMMAND)
#undef FIELD_TRANSITIONS_COMMAND
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]

// Every double's call: a count, then per call a tag and four arguments.
constexpr unsigned kCalls = 0x80030000;
constexpr unsigned kCallWords = 5;
constexpr unsigned kCallCapacity = 3000;

// clang-format off
#define FIELD_TRANSITIONS_CALLS(X)                                                                 \
  X(Poll)                                                                                          \
  X(Rand)                                                                                          \
  X(HeapAlloc)                                                                                     \
  X(HeapFree)                                                                                      \
  X(SelectDirectory) X(ReadFile) X(ReadFileList) X(SyncReads) X(Memcpy) X(MoveImage) X(StoreImage) \
      X(LoadImage) X(Sync) X(PutDispEnv) X(PutDrawEnv) X(ConsoleClose) X(ScreenCopy)               \
          X(VramMoveRect) X(PresentDimmed) X(SyncDrawAndVsync) X(FlushCache) X(GearRidingLock)     \
              X(StreamStart) X(StreamStop) X(RunMenu) X(CloseWindows) X(FreeSpriteBlocks)          \
                  X(AllocSpriteBlocks) X(HeapOwnerTag) X(Unpack) X(ActorEvent)                     \
                      X(BoardOrLeaveGears) X(SyncPartyFiles) X(UnpackPartyFiles)                   \
                          X(LoadTextPalette) X(GeomOffset) X(GeomScreen) X(ResetPortraits)         \
                              X(ColumnSave) X(ColumnRestore) X(SwapAndClear) X(PreFrame)           \
                                  X(RunFrame) X(PostFrame) X(PiecesInit) X(PiecesShow)             \
                                      X(PiecesDraw) X(PiecesShade) X(StpBits) X(GridCorner)        \
                                          X(FadeIn) X(FadeOut) X(ListAtSync)
// clang-format on

enum CallTag : unsigned {
  kCallNone = 0,
#define FIELD_TRANSITIONS_TAG(name) kCall##name,
  FIELD_TRANSITIONS_CALLS(FIELD_TRANSITIONS_TAG)
#undef FIELD_TRANSITIONS_TAG
};

// Cells the doubles answer from.
constexpr unsigned kHeapNext = 0x80041F00;  // the next block the bump allocator hands out
constexpr unsigned kDiscNumber = 0x80041F04;
constexpr unsigned kRandAnswers = 0x80041F08;  // count, next, then the answers in turn
constexpr unsigned kRandAnswerCapacity = 32;
constexpr unsigned kRandSeed = 0x80041FA0;  // past the answers, a generator of its own
constexpr unsigned kAlignedFileSize = 0x80041FA4;
constexpr unsigned kLogPolls = 0x80041FA8;  // non-zero: the loop polls are logged
// A frame double sets the transition kind to this cell's value at the frame numbered in the next
// one (counted over the frame doubles' calls), then stops doing so.
constexpr unsigned kKindChangeValue = 0x80041FAC;
constexpr unsigned kKindChangeFrame = 0x80041FB0;
constexpr unsigned kFrameCount = 0x80041FB4;
constexpr unsigned kMenuResult = 0x80041FB8;  // what the menu's double leaves as its result
constexpr unsigned kMenuInGear = 0x80041FBC;  // u8[3]: GameData inGear after the menu, 255 kept
constexpr unsigned kGridCornerCalls = 0x80041FC0;  // the grid's corner calls, counted
constexpr unsigned kFileList = 0x80041FC4;         // the last list read, which each wait logs

}  // namespace field_transitions_test

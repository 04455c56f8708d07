// The field exits test module's entries, the cells its doubles answer from and the tags of the
// calls they log; shared by the module and the host-side tests.
#pragma once

namespace field_exits_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kSaveSnapshot,
  kRestoreRecords,
  kRestoreAfterLayers,
  kTeardown,
  kIsExitBlocked,
  kSaveMapAndVariables,
  kRecordDeparture,
  kRunRequests,  // loop state address
  kCommand,      // command number (below)
};

// The commands, by number.
// clang-format off
#define FIELD_EXITS_COMMANDS(X)                                                                    \
  X(change_map)                                                                                    \
  X(change_map_entry)                                                                              \
  X(change_map_menu)                                                                               \
  X(change_map_transition)                                                                         \
  X(end_field_mode) X(request_battle) X(request_battle_field) X(open_menu0) X(open_menu1)          \
      X(open_menu2) X(open_menu3) X(open_menu4) X(open_menu5) X(open_menu6) X(set_menu_parameter)  \
          X(open_menu_task) X(play_movie) X(play_movie_sound) X(play_movie_window)                 \
              X(end_window_movie) X(enable_movie_overlay) X(request_transition1)                   \
                  X(request_transition2) X(request_transition3) X(read_map_ahead) X(soft_reset)    \
                      X(wait_battle_request) X(wait_menus_done) X(wait_movie_mode)                 \
                          X(wait_movie_start)
// clang-format on

enum Command : unsigned {
#define FIELD_EXITS_COMMAND(name) kCommand_##name,
  FIELD_EXITS_COMMANDS(FIELD_EXITS_COMMAND)
#undef FIELD_EXITS_COMMAND
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]

// Every double's call: a count, then per call a tag and four arguments.
constexpr unsigned kCalls = 0x80030000;
constexpr unsigned kCallWords = 5;
constexpr unsigned kCallCapacity = 3000;

// clang-format off
#define FIELD_EXITS_CALLS(X)                                                                       \
  X(HeapAlloc)                                                                                     \
  X(HeapFree)                                                                                      \
  X(HeapProtect)                                                                                   \
  X(HeapUnprotect)                                                                                 \
  X(HeapFreeTag) X(HeapCoalesce) X(ConsolePrintf) X(ConsoleClose) X(CreateSprite)                  \
      X(SequencerBuffer) X(StartAnimation) X(VmTick) X(AlternateResource) X(SelectDirectory) X(    \
          ReadFile) X(SyncReads) X(DistortionStart) X(DistortionStop) X(StorePartyMembers)         \
          X(RebuildMatrix) X(ResetGraph) X(DestroyTasks) X(RunUploads) X(StartFill) X(FreeQueues)  \
              X(Sync) X(SpriteDestroy) X(FreeOwnedBlock) X(FreePanorama) X(FreeTextureScroll) X(   \
                  GearShutDown) X(FlushCache) X(VSync) X(MoveImage) X(PlayRecord) X(ReadMapAhead)  \
                  X(SetArenaTask) X(BootRestart) X(GearRidingLock) X(CloseWindows) X(ReleaseSlots) \
                      X(ClearEmitters) X(ColumnSave) X(ColumnRestore) X(ColumnRelocate)            \
                          X(ScreenCopy) X(SwapAndClear) X(SyncDrawAndVsync) X(PresentOverlay)      \
                              X(PiecesInit) X(PiecesShow) X(PiecesDraw) X(PiecesShade) X(FadeIn)   \
                                  X(FadeOut) X(FadeUpdate) X(LoadFromBundle) X(StreamStart)        \
                                      X(StreamStop) X(BrightenText) X(SyncPartyFiles)              \
                                          X(UnpackPartyFiles) X(LoadTextPalette) X(PadClearQueue)  \
                                              X(PreFrame) X(RunFrame) X(PostFrame) X(ChangeTrack)  \
                                                  X(StopMusic) X(SeqFade) X(RemoveEffectBank)      \
                                                      X(FreeSpriteBlocks) X(ReadSharedBank)        \
                                                          X(OpenSharedBank) X(InitGameData)        \
                                                              X(SelectNextMode) X(Dispatch)        \
                                                                  X(BoardOrLeaveGears) X(Picture)  \
                                                                      X(Movie) X(MenuExit)         \
                                                                          X(Transition)
// clang-format on

enum CallTag : unsigned {
  kCallNone = 0,
#define FIELD_EXITS_TAG(name) kCall##name,
  FIELD_EXITS_CALLS(FIELD_EXITS_TAG)
#undef FIELD_EXITS_TAG
};

// Cells the doubles answer from.
constexpr unsigned kHeapNext = 0x80041F00;          // the next block the bump allocator hands out
constexpr unsigned kPendingReads = 0x80041F04;      // cd_get_pending_read_count; a wait clears it
constexpr unsigned kReadAheadAnswers = 0x80041F08;  // count, next, then the answers in turn
constexpr unsigned kReadAheadAnswerCapacity = 8;
constexpr unsigned kAlignedFileSize = 0x80041F40;
constexpr unsigned kGearIds = 0x80041F44;  // u8[11]: each character's gear
constexpr unsigned kFacingOctant = 0x80041F50;
constexpr unsigned kCameraOctant = 0x80041F54;

// The dispatch's double stops the game here: mode_dispatch does not return.
constexpr unsigned kStopDispatch = 0x7100;
constexpr unsigned kStopRestart = 0x7101;

}  // namespace field_exits_test

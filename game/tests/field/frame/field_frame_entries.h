// The field frame test module's entries, the cells its doubles answer from and the tags of the
// calls they log; shared by the module and the host-side tests.
#pragma once

namespace field_frame_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kMain,
  kPreFrame,
  kPostFrame,
  kRecordGpuTime,
  kSyncDrawAndVsync,
  kSyncAndFlushCache,
  kScratchpadAlloc,  // words
  kScratchpadFree,   // words
  kPadDrain,
  kPlayRecord,
  kGearRidingLock,
  kRunFrame,
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]

// Every double's call: a count, then per call a tag and four arguments.
constexpr unsigned kCalls = 0x80030000;
constexpr unsigned kCallWords = 5;
constexpr unsigned kCallCapacity = 3000;

// The calls the doubles log, by tag (1 up, in this order).
// clang-format off
#define FIELD_FRAME_CALLS(X)                                                                       \
  X(VSync)                                                                                         \
  X(Sync)                                                                                          \
  X(DrawOTag)                                                                                      \
  X(ClearImage)                                                                                    \
  X(MoveImage) X(StoreImage) X(LoadImage) X(PutDrawEnv) X(PutDispEnv) X(AddPrim) X(InitGeom) X(    \
      SetGeomOffset) X(EnterCritical) X(ExitCritical) X(SwapAndClearOts) X(SetClipAreas)           \
      X(SetDisplayAreas) X(PresentOverlay) X(LinkOt) X(CpuMark) X(Rand) X(StepStream) X(           \
          SyncTransfer) X(HeapAlloc) X(HeapFree) X(HeapProtect) X(HeapUnprotect) X(HeapOwnerTag)   \
          X(HeapCoalesce) X(HeapDelayedFrees) X(ReadShared) X(OpenShared) X(SelectDirectory) X(    \
              AlignedSize) X(ReadFile) X(SyncReads) X(CreateSeq) X(PlaySeq) X(SeqFade)             \
              X(RestartSeq) X(StopSeq) X(ReleaseSeq) X(ReleaseWaveBank) X(AddEffectBank) X(        \
                  SilenceVoices) X(RestoreVoices) X(PadDequeue) X(PadClearQueue) X(ControllerKind) \
                  X(SoftReset) X(SaveMapAndVariables) X(RecordSlotPosition) X(RunAllActors)        \
                      X(MotionStep) X(ContactStage) X(PositionStage) X(TriggerStage) X(            \
                          FollowerStage) X(CameraStep) X(SoundStage) X(FadeStage) X(CompassStage)  \
                          X(HostCameraStage) X(InstanceStage) X(SpriteStages) X(EffectStage) X(    \
                              DistortionStage) X(StatusPanelStage) X(LayerStage) X(Requests)       \
                              X(CloseExpiredWindows) X(DrawWindows) X(SpriteUploads) X(            \
                                  TextureScroll) X(AllocSpriteBlocks) X(PointerBounds)             \
                                  X(PointerPosition) X(LoadTim) X(RelocateTable) X(SyncPartyFiles) \
                                      X(UnpackPartyFiles) X(LoadTextPalette) X(ColumnSave)         \
                                          X(ColumnRestore) X(ReadMapAhead) X(Convert24Bit)         \
                                              X(ScreenBounds) X(ScreenCopy) X(PiecesShow) X(       \
                                                  PiecesDraw) X(PiecesShade) X(LoadFromBundle)     \
                                                  X(MapStreamStart) X(BrightenText)                \
                                                      X(RunActor0Event) X(GearEntry) X(StopMusic)  \
                                                          X(ReleaseCachedSeq) X(ChangeTrack)       \
                                                              X(FadeIn) X(InstantKeyframes)        \
                                                                  X(ConsoleClose) X(PauseImage)    \
                                                                      X(WriteVariable) X(Memcpy)   \
                                                                          X(DefDrawEnv)            \
                                                                              X(DefDispEnv)
// clang-format on

enum CallTag : unsigned {
  kCallNone = 0,
#define FIELD_FRAME_TAG(name) kCall##name,
  FIELD_FRAME_CALLS(FIELD_FRAME_TAG)
#undef FIELD_FRAME_TAG
};

// Cells the doubles answer from.
constexpr unsigned kVblankCounter = 0x80041F00;   // VSync(-1); each read lets one more pass
constexpr unsigned kHorizontalTime = 0x80041F04;  // VSync(1)
constexpr unsigned kPendingReads = 0x80041F08;    // cd_get_pending_read_count; each call lowers it
constexpr unsigned kStreamEndsAt = 0x80041F0C;    // the stream step that returns -1 (1 up), 0 never
constexpr unsigned kStreamSteps = 0x80041F10;     // stream steps made
constexpr unsigned kOpenSharedAnswer = 0x80041F14;
constexpr unsigned kCreatedSeq = 0x80041F18;
constexpr unsigned kHeapNext = 0x80041F1C;
constexpr unsigned kFileSize = 0x80041F20;
constexpr unsigned kReadAheadTries = 0x80041F24;  // mode_read_map_ahead answers 1 this many times
constexpr unsigned kFrameLimit = 0x80041F28;      // the requests double ends the run at this frame
constexpr unsigned kFramesRun = 0x80041F2C;
constexpr unsigned kMoveActor = 0x80041F30;  // the scripts double moves actor 0 by this (16.16 x)
constexpr unsigned kRandCount = 0x80041F34;
constexpr unsigned kStageVblanks = 0x80041F38;       // the layer stage double lets these pass
constexpr unsigned kPadQueueAtFrame = 0x80041F3C;    // no queued state before this loop frame
constexpr unsigned kPadStatesPerDrain = 0x80041F40;  // at most this many between clears, 0 all
constexpr unsigned kPadDelivered = 0x80041F44;
constexpr unsigned kPadQueueInPauseOnly = 0x80041F48;  // non-zero: states only while paused
constexpr unsigned kPaused = 0x80041F4C;  // 1 from the voices' silencing to their restoring
// pad_get_controller_kind's answers: a count, the next, then the answers; the last one repeats.
constexpr unsigned kControllerAnswers = 0x80041E00;
constexpr unsigned kControllerAnswerCapacity = 16;
// pad_dequeue_state's queue: a count, the next, then six u16 words per state in queue order.
constexpr unsigned kPadQueue = 0x80041D00;
constexpr unsigned kPadQueueCapacity = 8;

// Where the runs stop: the requests double at the frame limit, the soft reset double.
constexpr unsigned kStopFrameLimit = 0xE001;
constexpr unsigned kStopSoftReset = 0xE002;

}  // namespace field_frame_test

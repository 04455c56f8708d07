// The menu main test module's entries, the cells its doubles answer from and the tags of the
// calls they log; shared by the module and the host-side tests.
#pragma once

namespace menu_main_test {

enum Entry : unsigned {
  kTopCommand = 1,  // delta; returns the command's result
  kGearClose,
  kMain,
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]

// The cells the doubles answer from.
constexpr unsigned kHeapNext = 0x80043000;  // the bump heap's next block
constexpr unsigned kFileScreenResult = 0x80043004;
constexpr unsigned kDiscNumber = 0x80043008;
constexpr unsigned kTitleTextSize = 0x8004300C;  // the aligned size of the save title file
constexpr unsigned kAnswerCount = 0x80043010;    // the yes/no answers given so far
constexpr unsigned kAnswers = 0x80043014;        // u32[2]: answer, then the cancelled byte
constexpr unsigned kEventCount = 0x80043020;     // the frame's events: how many there are
constexpr unsigned kEventNext = 0x80043024;      // the next one a frame takes
constexpr unsigned kEvents = 0x80043100;         // u8[kEventCapacity]
constexpr unsigned kEventCapacity = 0x2000;
constexpr unsigned kTitleText = 0x80046000;  // the save title file's bytes
// The code the frame double stops with once its events run out.
constexpr unsigned kEventsRanOut = 0x7E01;

// Every double's call: a count, then per call a tag and four arguments.
constexpr unsigned kCalls = 0x80030000;
constexpr unsigned kCallWords = 5;
constexpr unsigned kCallCapacity = 3000;

// clang-format off
#define MENU_MAIN_CALLS(X)                                                                         \
  X(HeapAlloc)                                                                                     \
  X(HeapFree)                                                                                      \
  X(FileScreen)                                                                                    \
  X(GearCommand)                                                                                   \
  X(ArtsRun)                                                                                       \
  X(ItemCommand) X(StatusCommand) X(SoundModeCommand) X(NewGameData) X(DataSet) X(EquipRun)        \
      X(PlaySound) X(BlocksSlide) X(LabelRenderTable) X(FileInfoClear) X(Sync) X(VSync) X(         \
          EnterCritical) X(ExitCritical) X(CdSyncCallback) X(CdReadyCallback) X(CdReadCallback)    \
          X(ArtsClose) X(ScrollBarHide) X(PanelClose) X(EquipClose) X(RunFrame) X(RowLabelsHide)   \
              X(MarksHide) X(AllocFlags) X(AllocScreenImages) X(AllocSpriteLists)                  \
                  X(AllocTableDirectory) X(AllocPrims) X(AllocCardState) X(AllocFieldMenu)         \
                      X(AllocFieldMenu2) X(AllocFieldBlocks) X(LoadResources) X(ResetBufferIndex)  \
                          X(TextPalette) X(LabelRenderPairs) X(UploadLabelPalette)                 \
                              X(InitHighlight) X(ReadSheetEntries) X(SelectDirectory) X(ReadFile)  \
                                  X(SyncReads) X(PanelInit) X(NameImage) X(CommandWindowOpen)      \
                                      X(CommandWindowCursor) X(PanelOpen) X(PlayTimeDigits)        \
                                          X(HighlightHide) X(LabelClearShown) X(LabelPlace)        \
                                              X(ZoomIn) X(MarkersLayout) X(MarkersHide)            \
                                                  X(AskYesNo) X(AskForDisc) X(ShutDown)
// clang-format on

enum CallTag : unsigned {
  kCallFirst = 1,
#define MENU_MAIN_CALL(name) kCall##name,
  MENU_MAIN_CALLS(MENU_MAIN_CALL)
#undef MENU_MAIN_CALL
};

}  // namespace menu_main_test

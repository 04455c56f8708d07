// Shared by the battle frame test module and its hosts: entry numbers, the cells the doubles
// read, the call log and its tags.
#pragma once

namespace battle_frame_test {

// The entry's arguments, one word each, written by the host before a call; results after.
constexpr unsigned kArgs = 0x80180000;
constexpr unsigned kResults = 0x80180100;
constexpr unsigned kResultWords = 512;

// What the doubles answer or do, set by the host.
constexpr unsigned kPendingReads = 0x80181000;  // cd_get_pending_read_count; the tick takes one
constexpr unsigned kBurnBlanks = 0x80181004;    // vertical blanks the frame's own tick waits out
constexpr unsigned kJumpBlanks = 0x80181008;    // added to the blank count by the frame's tick
constexpr unsigned kPopupShown = 0x8018100C;
constexpr unsigned kPad0 = 0x80181010;  // pad_read_buttons(0)
constexpr unsigned kPad1 = 0x80181014;
constexpr unsigned kNestFrames = 0x80181018;  // frames the menu update runs inside itself
constexpr unsigned kLinkQuad = 0x8018101C;    // the HUD double links a quad into entry 1
constexpr unsigned kLookAtTranslation = 0x80181020;  // s32[3] the view the camera double builds
constexpr unsigned kBurnEvery = 0x8018102C;  // the blanks are burnt in every n-th frame, 0 never
// What the doubles count.
constexpr unsigned kFramesTicked = 0x80181100;  // the frame's own ticks
constexpr unsigned kCatchUpTicks = 0x80181104;
constexpr unsigned kHeapFreed = 0x80181108;    // the last block heap_free took
constexpr unsigned kQueueAtFree = 0x8018110C;  // queue entries still waiting then
constexpr unsigned kCatchUpSeen = 0x80181200;  // the count each frame's own tick saw, by frame
constexpr unsigned kCatchUpSeenCapacity = 1024;
// The quads the HUD double links, one per frame buffer.
constexpr unsigned kQuads = 0x80182000;
constexpr unsigned kQuadBytes = 24;
// The quad's place on the screen and its colour.
constexpr int kQuadLeft = 96, kQuadTop = 64, kQuadSize = 32;
constexpr unsigned kQuadColour = 0x0000FF;  // red

// The call log: a count, then for each call its tag and five argument words.
constexpr unsigned kLog = 0x80190000;
constexpr unsigned kLogWords = 6;
constexpr unsigned kLogCapacity = 2048;

// The battle frame test runs one frame per host frame from the module's boot.
constexpr unsigned kScenario = 0x80181F00;  // 1: loop on battle frames

enum Tag : unsigned {
  kTagSoftReset = 1,
  kTagQueueFill,      // buffer
  kTagCameraStep,
  kTagLookAt,         // matrix, eye, target
  kTagImageAnim,      // anim, ticks
  kTagStageLights,
  kTagStageScenery,
  kTagStageSky,
  kTagViewMatrix,     // matrix
  kTagSpriteOt,       // ot
  kTagClearance,
  kTagUpdateObjects,  // stage steps
  kTagCameraChannels,  // stage steps
  kTagAttached,
  kTagLightTrackers,
  kTagDrawObjects,    // pulsed ambient
  kTagSpritePool,     // pool, view, ticks, ot, buffer
  kTagPendingFrames,
  kTagDrawList,
  kTagMainList,
  kTagResultsHud,
  kTagPartyPanel,
  kTagHudPrims,
  kTagLateHud,
  kTagTick,           // catch-up flag, the catch-up count then
  kTagUploads,
  kTagLoadModule,
  kTagMenuUpdate,     // menu, frame nesting
  kTagSingleLoad,     // request
  kTagSingleStart,
  kTagObjectsIdle,
  kTagPadRead,        // port
};

enum Entry : unsigned {
  kRunFrame = 1,
  kWaitFrame,
  kWaitForDisc,
  kCdWaitForReads,
  kCountActiveTasks,
  kFreeAfterDrawsync,
  kSlotBit,          // slot -> bit
  kOtherSlotBits,    // slot
  kSlotInMask,       // mask, slot
  kFlagBit,          // flag
  kFlagInMask,       // word, flag
  kRandomRange,      // n
  kStageSteps,       // -> steps
  kStagePulses,      // steps -> pulsed ambient
  kAddPrims,         // cells, count, buffer
  kScaledCapped,     // a, b
  kAnimationEventRuns,  // slot, flags
  kLayout,           // results: one word per row of the layout table
  kAddresses,        // results: the header's addresses and record places, by Address
  kFrames,           // count: that many frames, the pacing of each checked by the host
};

// What kAddresses answers, in this order.
enum Address : unsigned {
  kAddressGraphics,
  kAddressTargetCandidateMask,
  kAddressTargetCursorSlot,
  kAddressTargetCandidates,
  kAddressCameraMatrix,
  kAddressAreaSprites,
  kAddressAreaSlots,
  kAddressSlotBytes,
  kAddressSlotX,
  kAddressSlotZ,
  kAddressTurnState,
  kAddressUi,
  kAddressFrameMode,
  kAddressArea,
  kAddressWork,
  kAddressCombatantBytes,
  kAddressTurnsActive,
  kAddressCurrent,
  kAddressOt,
  kAddressBuffers,
  kAddressFrameTicks,
  kAddressCamera,
  kAddressCount,
};

}  // namespace battle_frame_test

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
constexpr unsigned kNestFrames = 0x80181018;  // frames the menu's gear step runs inside itself
constexpr unsigned kLinkQuad = 0x8018101C;    // the HUD double links a quad into entry 1
constexpr unsigned kLookAtTranslation = 0x80181020;  // s32[3] the view the camera double builds
constexpr unsigned kRealTick = 0x80181030;   // non-zero: the frame runs the battle's own tick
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

// The tick's and the input reader's doubles and blocks: the queued pad states the pad double
// hands out (a count, then pressed and repeating words per state), how many of them it handed
// out, and how many calls of the controller test answer "no pad" before one answers; the battle
// blocks the tick works on.
constexpr unsigned kPadStates = 0x801A0000;
constexpr unsigned kPadStateCapacity = 64;
constexpr unsigned kPadStatesTaken = 0x801A0200;
constexpr unsigned kControllerAbsentCalls = 0x801A0204;
constexpr unsigned kBlanksPerDequeue = 0x801A0208;  // pad_vblank_count moves on at each take
constexpr unsigned kGraphicsBlock = 0x801A1000;     // BattleGraphics, 41,652 bytes
constexpr unsigned kUiBlock = 0x801AC000;           // BattleUi, 268 bytes
constexpr unsigned kCardBlocks = 0x801AD000;        // three MemberCards of 5,628 bytes
constexpr unsigned kCardBytes = 5628;
constexpr unsigned kEventStateBlock = 0x801B2000;  // the event script's sixteen threads
constexpr unsigned kTurnStateBlock = 0x801B3000;   // TurnState, 760 bytes
constexpr unsigned kFlagArray = 0x801B4000;        // the flags battle_reset_turn_timers clears

// A battle run by kRunBattle: its ticks, then one entry per battle frame: the frame's catch-up
// ticks, the slot the next-turn search skips, the command index of a turn taken, and an
// attribute written through the access routines after the ticks (kind 0 none, 1 a 16-bit one,
// 2 an 8-bit one). Its turns are logged: the frame, the slot and its new timer.
struct BattleFrameStep {
  unsigned char catch_up, skip, command, kind, slot, attribute;
  unsigned short value;
};
static_assert(sizeof(BattleFrameStep) == 8);
constexpr unsigned kBattleScript = 0x801B5000;  // u32 ticks, then the steps
constexpr unsigned kBattleSteps = kBattleScript + 4;
constexpr unsigned kBattleStepCapacity = 1024;
constexpr unsigned kTurnLog = 0x801B8000;  // u32 count, then u16 frame, u8 slot, u8 timer
constexpr unsigned kTurnLogCapacity = 1024;

// The call log: a count, then for each call its tag and five argument words.
constexpr unsigned kLog = 0x80190000;
constexpr unsigned kLogWords = 6;
constexpr unsigned kLogCapacity = 2048;

// The battle frame test runs one frame per host frame from the module's boot.
constexpr unsigned kScenario = 0x80181F00;  // 1: loop on battle frames

enum Tag : unsigned {
  kTagSoftReset = 1,
  kTagQueueFill,  // buffer
  kTagCameraStep,
  kTagLookAt,     // matrix, eye, target
  kTagImageAnim,  // anim, ticks
  kTagStageLights,
  kTagStageScenery,
  kTagStageSky,
  kTagViewMatrix,  // matrix
  kTagSpriteOt,    // ot
  kTagClearance,
  kTagUpdateObjects,   // stage steps
  kTagCameraChannels,  // stage steps
  kTagAttached,
  kTagLightTrackers,
  kTagDrawObjects,  // pulsed ambient
  kTagSpritePool,   // pool, view, ticks, ot, buffer
  kTagPendingFrames,
  kTagDrawList,
  kTagMainList,
  kTagResultsHud,
  kTagPartyPanel,
  kTagHudPrims,
  kTagLateHud,
  kTagTick,  // catch-up flag, the catch-up count then
  kTagUploads,
  kTagLoadModule,
  kTagGearStep,    // the open menu, frame nesting: the menu update's gear step
  kTagSingleLoad,  // request
  kTagSingleStart,
  kTagObjectsIdle,
  kTagPadRead,    // port
  kTagMenuSound,  // sound
  kTagSilence,
  kTagRestore,
  kTagPauseImage,  // y, pad_vblank_count then
  kTagClearQueue,
  kTagCardTotals,
  kTagCardToCount,
  kTagConsoleBlock,     // block
  kTagConsoleOpen,      // x, y, w, h, capacity
  kTagConsoleOpenRest,  // flags, texture x, texture y, palette x, palette y
  // The turn layer's and the results' services.
  kTagHighlight,       // mask, the cursor then
  kTagCameraMove,      // mask
  kTagStartAnimation,  // sprite, animation
  kTagObjectScript,    // object, mask, script
  kTagUploadImages,
};

enum Entry : unsigned {
  kRunFrame = 1,
  kWaitFrame,
  kWaitForDisc,
  kCdWaitForReads,
  kCountActiveTasks,
  kFreeAfterDrawsync,
  kSlotBit,             // slot -> bit
  kOtherSlotBits,       // slot
  kSlotInMask,          // mask, slot
  kFlagBit,             // flag
  kFlagInMask,          // word, flag
  kRandomRange,         // n
  kStageSteps,          // -> steps
  kStagePulses,         // steps -> pulsed ambient
  kAddPrims,            // cells, count, buffer
  kScaledCapped,        // a, b
  kAnimationEventRuns,  // slot, flags
  kLayout,              // results: one word per row of the layout table
  kAddresses,           // results: the header's addresses and record places, by Address
  kFrames,              // count: that many frames, the pacing of each checked by the host
  kTick,                // catch-up flag
  kReadInput,
  kStepClutCycle,
  kComputeTurnTimer,     // slot -> timer
  kResetTurnTimers,      // flag array
  kFindNextTurnSlot,     // slot to skip -> slot
  kFindFirstSlotInMask,  // mask -> slot
  kUpdateAliveMask,
  kAttribute16,   // slot, attribute, value, read flag -> value
  kAttribute8,    // slot, attribute, value, read flag -> value
  kRunBattle,     // the battle at kBattleScript
  kChooseTarget,  // flags, actor, attack mode -> 1 confirmed, 0 not
  kKnockDown,     // -> the slots whose fall started
};

// The turn layer's blocks and cells: eleven battle sprites 256 bytes apart, the formation, the
// direction arrows, eleven battle objects; the frames a fall lasts, and the yield reason the
// highlight double hands the host once a pass of the target choice.
constexpr unsigned kTurnSprites = 0x801C0000;
constexpr unsigned kTurnSpriteStride = 256;
constexpr unsigned kTurnFormation = 0x801C1000;
constexpr unsigned kTurnArrows = 0x801C2000;
constexpr unsigned kTurnObjects = 0x801C3000;
constexpr unsigned kTurnObjectStride = 64;
constexpr unsigned kFallFrames = 0x801C4000;
constexpr unsigned kHighlightYield = 0x7E570002;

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

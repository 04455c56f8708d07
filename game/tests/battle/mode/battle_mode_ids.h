// Shared by the battle mode's test module and its host: the entries, the cells that steer the
// doubles, the disc of staged files and the doubles' call log.
#pragma once

namespace battle_mode_test {

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,  // size, owner tag
  kTaskAlloc,  // a main task and a two-node task on the lists
  kRunBattle,  // the whole main routine
  kEnter,
  kSetUp,
  kRunTurns,
  kCollectRewards,
  kRunResults,
  kNextMode,
  kLeave,
  kStageLoad,
  kGrowthRecord,  // file, character, level: the record's address, 0 for none
  kHeapFree,      // block
};

// Cells in console RAM below the executable, left alone by the code under test.
constexpr unsigned kFrames = 0x80001000;          // battle frames waited
constexpr unsigned kTurnsFromFrame = 0x80001004;  // turns begin at this frame
constexpr unsigned kTurns = 0x80001008;           // turns run
constexpr unsigned kEndAfterTurns = 0x8000100C;   // the battle is decided after this turn
constexpr unsigned kEndOutcome = 0x80001010;      // with this outcome
constexpr unsigned kJointAtTurn = 0x80001014;     // after this turn the joint mask is set
constexpr unsigned kJointMask = 0x80001018;
constexpr unsigned kForcedAtTurn = 0x8000101C;  // after this turn a turn is forced
constexpr unsigned kForcedSlot = 0x80001020;    // slot + 1
constexpr unsigned kSelectedGroup = 0x80001024;
constexpr unsigned kSelectedSub = 0x80001028;
constexpr unsigned kFrameLimit = 0x8000102C;  // past it the double asks the battle to end
constexpr unsigned kFadeLeft = 0x80001030;    // the exit's fade-out frames to run
constexpr unsigned kListedBank = 0x80001034;  // the effect bank the driver lists

// The "disc": entries of (group << 16 | sub << 8 | file, address, size).
constexpr unsigned kDiscTable = 0x80001100;
constexpr unsigned kDiscEntries = 32;
constexpr unsigned kStaging = 0x80020000;
constexpr unsigned kStagingEnd = 0x80040000;

// The call log: a count, then per call a tag and seven words.
constexpr unsigned kLog = 0x80040000;
constexpr unsigned kLogWords = 8;
constexpr unsigned kLogCapacity = 1024;

enum Tag : unsigned {
  kTagFade = 1,    // duration, blend, r, g, b, battle frame mode
  kTagCameraMode,  // mode, ease fraction, framed slots, sprite count, ease mode
  kTagClearChannels,
  kTagTransition,    // kind, start mode, burst variant, shatter in place, reads pending
  kTagEffectPool,    // pool, count
  kTagCreateObject,  // index, flags, script, model
  kTagResetObject,   // object, scripts, animations
  kTagTextImage,     // width, pixels
  kTagMessageQuads,  // entry, number, pixels, rect x | y << 16, rect w | h << 16
  kTagLoader,        // battle frame mode
  kTagAliveMask,     // battle frame mode
  kTagReadInput,
  kTagWaitFrame,       // frame, battle frame mode, turns active
  kTagTurn,            // actor slot, kind, ready, remaining time, forced, joint mask, cursor
  kTagJointState,      // events' types and-ed, action entry 0 type, its byte 4, entries 1 to 31
                       // or-ed, pilot hp, max hp, restored status words or-ed
  kTagFreeObject,      // index
  kTagFreeEffectPool,  // pool
  kTagFreeSpritePool,  // pool
  kTagCardLevels,      // use game data, ui byte 160
  kTagCardTotals,
  kTagCardToCount,
  kTagFanfareWait,  // ui bytes 160, 161, 143, 172, first card's counting byte
  kTagInventory,    // id, count, ids, counts, capacity
  kTagWriteBack,
  kTagSound,         // effect
  kTagReloadParty,   // extras, sprite in battle
  kTagOverlay,       // mode
  kTagSelectMode,    // mode
  kTagDispatch,      // code
  kTagPhase,         // phase
  kTagSplit,         // share, member, mode
  kTagDisplay,       // on, battle frame mode
  kTagSpriteQueues,  // bytes per queue
  kTagFreeSpriteQueues,
  kTagRemoveBank,       // bank, its block's owner tag, sprite_script_sound_bank
  kTagStopBankEffects,  // bank, battle frame mode
};

}  // namespace battle_mode_test

// What the arena rounds test module and its host share: the entries (above the fighting suite's,
// whose addresses, doubles and log this suite keeps), the scripted pad states, the bout's own
// log of the presentation and mode calls, and the banner lines drawn.
#pragma once

namespace arena_rounds_test {

// Pad states the pad queue's doubles deliver: a count, the next to deliver, then the states.
constexpr unsigned kPadStates = 0x80040000;
constexpr unsigned kPadStateLimit = 8;
struct PadState {
  unsigned short pressed0, held0, pressed1, held1;
};
constexpr unsigned kPadStateBytes = 8;
// The bout's log: a count, then records of four words (a tag and three values).
constexpr unsigned kBoutLog = 0x80041000;
constexpr unsigned kBoutLogLimit = 500;
// The banner lines drawn since the log was cleared, each ended by '|'.
constexpr unsigned kBanners = 0x80043000;
constexpr unsigned kBannerBytes = 0x400;
// The harness's light rig.
constexpr unsigned kHarnessRig = 0x80040F04;

// The Brain record's fields, by its game layout (checked by the module's entry).
namespace brain {
constexpr unsigned owner = 0x00, timer = 0x04, unk6 = 0x06, unk7 = 0x07, mode = 0x08, unk9 = 0x09,
                   unkA = 0x0A, unkC = 0x0C, unkE = 0x0E, unkF = 0x0F, unk10 = 0x10, unk14 = 0x14,
                   unk18 = 0x18, unk1C = 0x1C, unk20 = 0x20, unk24 = 0x24, unk28 = 0x28,
                   unk2C = 0x2C, unk30 = 0x30;
}  // namespace brain
// Other Actor fields the suite reaches beyond the fighting suite's.
namespace actor_more {
constexpr unsigned unk4F = 0x04F, unkF2 = 0x0F2, unkF4 = 0x0F4, unkA8 = 0x0A8, unk90B = 0x90B,
                   move_count = 0x911, unk998 = 0x998, unk99A = 0x99A, ring = 0x9CC,
                   unk15D8 = 0x15D8, unk15F6 = 0x15F6, unk15F8 = 0x15F8, brain = 0x15FC,
                   backdrop = 0x1604;
}  // namespace actor_more

enum Logged : unsigned {
  kSetState = 0xB0,  // state
  kOpenPause,        // kind
  kSceneStart,       // script
  kSceneRun,         //
  kModeExit,         //
  kClearBuffers,     //
  kShadeTile,        // level, subtract
  kAdvanceFrame,     //
  kQueueMessage,     // window, text
  kReleaseQueue,     // window
  kTextEntry,        // table, number
  kView,             // rig
  kPadsMerged,       //
  kPadsCleared,      //
  kGroundParticles,  // x, z
};

enum Entry : unsigned {
  kBoutUpdate = 100,
  kRecordOutcome,         // first won
  kResetForRound,         // actor
  kRoundStart,            // the mode task's round start: both stick offsets, resets and places
  kBrainUpdate,           // actor
  kEnterIdle,             // actor
  kEnterAttack,           // actor
  kEnterDistance,         // actor
  kEnterApproach,         // actor
  kRoll,                  // brain
  kAttackStep,            // actor, brain
  kSteer,                 // actor, heading, speed
  kHpAbove,               // actor, k
  kCheckCharge,           // actor, allow overheat
  kCompareCharge,         // actor
  kFarQuadrant,           // position
  kDecideAttack,          // actor
  kDecideCloseIn,         // actor, cancel when close
  kRetreat,               // actor, brain
  kReactWithGuard,        // actor, brain
  kChooseAttack,          // actor, brain
  kJumpAttack,            // actor
  kRandomAttacks,         // actor
  kUseSpecial,            // actor, brain
  kCommandRandomAttacks,  // brain, slow
  kCommandBattle,         // brain, level
  kPracticeStep,
  // The harness's light rig over no layer (the view is a double), kept at kHarnessRig.
  kHarnessStart,
  // The harness's frame: the bout update, the camera framing both fighters and the rig aimed
  // by it, then the arena view through the rig.
  kHarnessFrame,
  kHarnessFrames,  // frames: the harness's frame that many times, pads as they stand
  kHeapInit,
  kHeapAlloc,     // size, placement: the block
  kSetUpFighter,  // actor, the unpacked file, side
  // The benchmark module's own, over the real view (arena_bout_view_entries.cc):
  kViewSetUp,  // the screen, then the harness's rig over a new layer of that length
  kViewFrame,  // the harness's frame drawn as the mode task's frame: the buffer's order table first
};

}  // namespace arena_rounds_test

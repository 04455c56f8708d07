// Shared by the battle event-script test module and its host: entries, the argument cell, the
// doubles' cells and the call log with its tags.
#pragma once

namespace battle_event_script_test {

constexpr unsigned kArgs = 0x80180000;  // four words

// The doubles' cells: what the command file's install answers, the frame after which the
// acting sprite's motion finishes (0: never), the frames run and the most before a trap.
constexpr unsigned kInstallAnswer = 0x801A0000;
constexpr unsigned kMotionEndsAfter = 0x801A0004;
constexpr unsigned kFramesRun = 0x801A0008;
constexpr unsigned kFrameLimit = 0x801A000C;

// The call log: a count, then for each call its tag and three argument words.
constexpr unsigned kLog = 0x801B0000;
constexpr unsigned kLogWords = 4;
constexpr unsigned kLogCapacity = 4096;

enum Tag : unsigned {
  kTagWaitDisc = 1,
  kTagInstall,       // file
  kTagAlternate,     // sprite, resource
  kTagAnimation,     // sprite, animation
  kTagCallback,      // sprite, callback
  kTagFrame,         // frames run so far
  kTagShowMessage,   // number
  kTagHideMessage,   // number
  kTagObjectScript,  // object, mask, script
  kTagMenuState,     // state
  kTagEndParty,      // slot kept
  kTagResumeMode,    // mode
  kTagCameraMode,    // mode, the camera's hold byte then
};

enum Entry : unsigned {
  kStartAnimation = 1,  // slot, animation (through the adapter)
  kComplete,            // sprite
  kCompleteByRow,       // code address, sprite: through the dispatcher
  kRunScript,
  kStartOnce,
  kControl,  // sprite, type
  kStepGear,
  kSetActor,  // sprite
  kRequest,   // sprite
  kLoad,      // request
  kStart,
  kLoadDuringMotion,  // action, sprite
  kPlayQueued,        // sprite
  kResetCamera,
  kReleaseSlotModel,
  kPlayQueuedByRow,   // code address, sprite
  kResetCameraByRow,  // code address
};

}  // namespace battle_event_script_test

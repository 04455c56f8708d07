// The battle frame's stage marks: a benchmark build (QEL_BATTLE_STAGE_MARKS) passes each mark to
// the debug-break import as the stage before it ends, and brackets each delivered interrupt with
// the interrupt's kind, for the host to time the stages; the shipped program makes none. Plain
// constants, shared with the host.
#pragma once

namespace battle_stage_marks {

constexpr unsigned kBase = 0x5B7A0000;
// An interrupt's start is kInterrupt + its kind; its end is kInterruptEnd.
constexpr unsigned kInterrupt = 0x100, kInterruptEnd = 0x200;

// In the frame's order; each ends the stretch since the mark before it. The sync and
// vertical-blank marks end waits, not stages.
enum Mark : unsigned {
  kFrameStart,
  kCamera,  // the buffers swapped (the table cleared) and the camera placed
  kStage,
  kObjects,
  kObjectDraw,
  kEffectSprites,
  kDrawList,
  kMainList,
  kHud,
  kTick,
  kDrawSync,
  kVerticalBlank,
  kPresent,
  kModule,
  kTail,
  kFrameEnd,
  kCount
};

}  // namespace battle_stage_marks

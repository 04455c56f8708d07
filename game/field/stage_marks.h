// The field frame's stage marks: a benchmark build of the field (QEL_FIELD_STAGE_MARKS) passes
// each mark to the debug-break import as the stage before it ends, for the host to time the
// stages; the shipped frame makes none. Plain constants, shared with the host.
#pragma once

namespace field_stage_marks {

constexpr unsigned kBase = 0x5F7A0000;

// In the frame's order; each ends the stretch since the mark before it. The sync, vertical-blank
// and pace marks end waits, not stages.
enum Mark : unsigned {
  kStart,
  kScripts,
  kActorMotion,
  kContacts,
  kPositions,
  kTriggers,
  kFollowers,
  kCamera,
  kPositionalSound,
  kFades,
  kCompass,
  kHostCamera,
  kInstances,
  kSprites,
  kEffects,
  kDistortion,
  kStatusPanel,
  kLayers,
  kOverlaySprites,
  kDrawSync,
  kDialogue,
  kVerticalBlank,
  kDraw,
  kPace,
  kCount
};

}  // namespace field_stage_marks

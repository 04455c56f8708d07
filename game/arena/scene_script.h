// The arena's scene scripts: small byte programs (the tutorial's lessons, the story bout's
// ending) that drive the two fighters as a player would, one command after another each frame
// until one waits. The scripts and the floor probe's steps are overlay data read from the disc.
//
// scene_script.cc: the interpreter (commands run until one waits; counted commands share one
// timer), the starts of a script, a scene and the tutorial, and a fighter settled on the floor away
// from any rise. The scene scripts the story ending starts and runs are not built here.
#pragma once

#include "arena/global_addresses.h"
#include "runtime/types.h"

namespace arena {

constexpr u32 kSceneWaitTimer = game_globals::arena_scene_wait_timer;
constexpr u32 kSceneActor = game_globals::arena_scene_actor;  // Actor*
constexpr u32 kSceneChargeHold = game_globals::arena_scene_charge_hold;
constexpr u32 kSceneScripts = game_globals::arena_scene_scripts;         // u8*[10] (disc data)
constexpr u32 kSceneFloorSteps = game_globals::arena_scene_floor_steps;  // FloorStep[8] (disc data)
constexpr u32 kTutorialOpening = game_globals::arena_scene_tutorial_opening;  // (disc data)

constexpr u32 kSceneCount = 10;
constexpr s32 kMenuScene = 0, kOpeningScene = 9;

// A direction the settle probes, scaled by kFloorStepScale.
struct FloorStep {
  s32 x, z;
};
static_assert(sizeof(FloorStep) == 8);
constexpr u32 kFloorStepCount = 8;
constexpr s32 kFloorStepScale = 192;

// The commands: one opcode byte, then 0, 1 or 2 operand bytes. 0 ends a script; 16, 17 and
// anything above the last command stop it where it stands.
enum SceneOp : u8 {
  kOpEnd = 0,
  kOpWait = 1,
  kOpFirstFighter,
  kOpSecondFighter,
  kOpClearInputs,
  kOpAttack,
  kOpOtherAttack,
  kOpJump,
  kOpSpecial,
  kOpBackDash,
  kOpBackDashToo,
  kOpCloseIn,
  kOpBackOff,
  kOpGetClear,
  kOpCircleLeft,
  kOpCircleRight,
  kOpNone16,
  kOpNone17,
  kOpMessage,
  kOpEndWindowWait,
  kOpDashCircle,
  kOpMarker,
  kOpStage,
  kOpViewMode,
  kOpEffectPhase,
  kOpConfirm,
  kOpConfirmPage,
  kOpHideMarker,
  kOpFullHealth,
  kOpLastHealth,
  kOpLeave,
  kOpCharge,
  kOpChargeHold,
  kOpMovePair,
  kOpGuard,
  kOpLast = kOpGuard,
};

}  // namespace arena

extern "C" {
// arena/scene_script.cc
void arena_scene_start_script(u32 script);
void arena_scene_enter(s32 scene);
void arena_scene_start_tutorial();
void arena_scene_run_script();
void arena_scene_settle_actor_on_floor(u32 actor);
}

#pragma once

// The arena's scene scripts as the overlay carries them: the tutorial's ten scenes (0 the menu's
// idle scene, 1 to 8 one per line of the tutorial's menu, 9 its opening), the tutorial's own
// opening script, the story bout's ending, the table of the ten scenes' addresses and the
// settle routine's eight floor steps. Each script is a run of commands (an opcode byte and its
// operand bytes) ended by a 0 byte; no script holds opcode 16 or 17, which mean nothing.

#include <cstdint>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"

namespace qel_testkit::arena {

using SceneBytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kTutorialOpening = game_globals::arena_scene_tutorial_opening;
inline constexpr std::uint32_t kSceneScriptTable = game_globals::arena_scene_scripts;  // u32[10]
inline constexpr std::uint32_t kFloorSteps =
    game_globals::arena_scene_floor_steps;  // eight (x, z) s32 pairs
inline constexpr std::uint32_t kStoryEnding = game_globals::arena_scene_story_ending_script;
inline constexpr std::uint32_t kSceneCount = 10;

// The opcodes as a script's author writes them.
namespace scene_op {
enum : std::uint8_t {
  kEnd = 0,
  kWait = 1,  // n frames
  kFirst = 2,
  kSecond = 3,
  kClearInputs = 4,
  kAttack = 5,
  kOtherAttack = 6,
  kJump = 7,
  kSpecial = 8,
  kBackDash = 9,
  kBackDashToo = 10,
  kCloseIn = 11,
  kBackOff = 12,
  kGetClear = 13,
  kCircleLeft = 14,   // n frames
  kCircleRight = 15,  // n frames
  kMessage = 18,      // text number
  kEndWindowWait = 19,
  kDashCircle = 20,  // n frames
  kMarker = 21,      // x / 2, y
  kStage = 22,       // 0 music off, 1 settle the first, 2 the second, 3 lift the camera
  kViewMode = 23,
  kEffectPhase = 24,
  kConfirm = 25,
  kConfirmPage = 26,
  kHideMarker = 27,
  kFullHealth = 28,  // 0 the scene fighter, else its opponent
  kLastHealth = 29,  // the same
  kLeave = 30,
  kCharge = 31,      // c x 16
  kChargeHold = 32,  // c x 16
  kMovePair = 33,    // spot 0 to 3, else where the pair stands
  kGuard = 34,       // 0 lowers
};
}  // namespace scene_op

// Scene k's script, k = 0..9; the tutorial's opening; the story ending.
SceneBytes tutorial_scene(std::uint32_t k);
SceneBytes tutorial_opening();
SceneBytes story_ending();
// Where each scene's script lies in the overlay.
std::vector<std::uint32_t> tutorial_scene_addresses();
// The scripts, the scene table and the floor steps as (address, bytes) rows of the overlay.
std::vector<std::pair<std::uint32_t, SceneBytes>> scene_tables();

}  // namespace qel_testkit::arena

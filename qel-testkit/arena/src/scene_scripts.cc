// The kit's scene scripts: lessons that walk both fighters through the commands the arena's
// scene interpreter knows, each waiting for the player to read its messages, and the story
// ending's phases. They lie in the overlay's two free stretches around the floor steps.
#include "qel_testkit/arena/scene_scripts.h"

#include <cstdlib>

namespace qel_testkit::arena {
namespace {

using namespace scene_op;

// The scenes follow the opening up to the scene table; the ending runs up to the winner screen's
// light rig, whose word the overlay keeps after it (the fighters' shot kinds follow).
constexpr std::uint32_t kScenesEnd = kSceneScriptTable;
constexpr std::uint32_t kStoryEndingEnd = 0x800910F0;

SceneBytes scene(std::uint32_t k) {
  switch (k) {
    case 0:  // the menu's idle scene: the pair back at the centre, then a while to choose
      return {kHideMarker, kViewMode, 0, kMovePair, 0, kMessage, 40, kWait, 240, kEnd};
    case 1:  // moving: circle both ways, then walk up to the other fighter
      return {kFirst,       kMovePair, 0,        kMessage, 41, kConfirm, kCircleLeft, 30,
              kCircleRight, 30,        kCloseIn, kMessage, 42, kConfirm, kEnd};
    case 2:  // attacks, one then the other, and the queue cleared
      return {kFirst, kMessage,     43,    kConfirm, kCloseIn,     kAttack, kWait,
              30,     kOtherAttack, kWait, 30,       kClearInputs, kEnd};
    case 3:  // jump and special with some charge, the window's wait ended by the script
      return {kFirst, kMessage, 44,    kWait, 20,  kEndWindowWait, kJump, kWait, 40, kCharge,
              8,      kSpecial, kWait, 40,    kEnd};
    case 4:  // back dashes, then backing off
      return {kFirst, kMessage,     45,    kConfirm, kBackDash, kWait,
              30,     kBackDashToo, kWait, 30,       kBackOff,  kEnd};
    case 5:  // the other fighter guards while this one attacks
      return {kSecond, kGuard, 1,  kFirst,  kMessage, 46, kConfirm, kCloseIn,
              kAttack, kWait,  40, kSecond, kGuard,   0,  kFirst,   kEnd};
    case 6:  // dashing round, then getting clear, on the near side of the stage
      return {kFirst, kMovePair, 2, kMessage, 47, kConfirm, kDashCircle, 45, kGetClear, kEnd};
    case 7:  // charge held, the marker on the gauge, and the last of this fighter's health shown
             // while it attacks (the opponent's full health keeps the lesson from a knock-out,
             // which would end the round)
      return {kFirst, kChargeHold,  6,           kMessage,    48,          kMarker,  30,
              20,     kConfirmPage, kConfirm,    kHideMarker, kCharge,     0,        kWait,
              20,     kChargeHold,  0,           kLastHealth, 0,           kCloseIn, kAttack,
              kWait,  60,           kFullHealth, 1,           kFullHealth, 0,        kEnd};
    case 8:  // leaving the tutorial
      return {kMessage, 49, kConfirm, kLeave, kEnd};
    case 9:  // the opening: the pair at a spot, settled, the camera lifted, the health message
      return {kFirst,   kViewMode, 1, kMovePair, 3,  kStage,   2,         kStage, 1,
              kConfirm, kStage,    3, kMessage,  50, kConfirm, kViewMode, 0,      kEnd};
    default:
      return {kEnd};
  }
}

struct Placed {
  std::uint32_t address;
  SceneBytes bytes;
};

// The scenes laid end to end after the opening, in scene order.
std::vector<Placed> placed_scenes() {
  std::vector<Placed> out;
  std::uint32_t at = kTutorialOpening + static_cast<std::uint32_t>(tutorial_opening().size());
  for (std::uint32_t k = 0; k < kSceneCount; ++k) {
    SceneBytes b = scene(k);
    const auto n = static_cast<std::uint32_t>(b.size());
    // The kit's own scripts fit; a longer lesson must find room first.
    if (at + n > kScenesEnd) std::abort();
    out.push_back({at, std::move(b)});
    at += n;
  }
  return out;
}

void put_word(SceneBytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

SceneBytes tutorial_scene(std::uint32_t k) { return scene(k); }

SceneBytes tutorial_opening() { return {kHideMarker, kEnd}; }

SceneBytes story_ending() {
  return {kFirst, kViewMode,    2, kEffectPhase, 11, kMessage, 60, kConfirm, kWait,
          60,     kEffectPhase, 2, kWait,        90, kMessage, 61, kConfirm, kStage,
          0,      kEffectPhase, 4, kEnd};
}

std::vector<std::uint32_t> tutorial_scene_addresses() {
  std::vector<std::uint32_t> out;
  for (const Placed& p : placed_scenes()) out.push_back(p.address);
  return out;
}

std::vector<std::pair<std::uint32_t, SceneBytes>> scene_tables() {
  std::vector<std::pair<std::uint32_t, SceneBytes>> out;
  out.push_back({kTutorialOpening, tutorial_opening()});
  SceneBytes table;
  for (const Placed& p : placed_scenes()) {
    put_word(table, p.address);
    out.push_back({p.address, p.bytes});
  }
  out.push_back({kSceneScriptTable, table});
  // Round the compass from +x, a step to each side and between.
  constexpr std::int32_t kSteps[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                         {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  SceneBytes steps;
  for (const auto& s : kSteps) {
    put_word(steps, static_cast<std::uint32_t>(s[0]));
    put_word(steps, static_cast<std::uint32_t>(s[1]));
  }
  out.push_back({kFloorSteps, steps});
  SceneBytes ending = story_ending();
  if (kStoryEnding + ending.size() > kStoryEndingEnd) std::abort();
  out.push_back({kStoryEnding, std::move(ending)});
  return out;
}

}  // namespace qel_testkit::arena

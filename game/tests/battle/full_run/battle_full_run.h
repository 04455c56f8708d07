// The booted battle with every slot taken: the battle kit's disc of a description with the three
// members and eight enemies in two groups of four, booted through the real runtime; the first
// member's turn at the ring, and its strike through the attack page, whose walk on and strike
// then play with the HUD up.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "battle/global_addresses.h"
#include "qel_core/readers/context.h"
#include "tests/battle/run/battle_run.h"

namespace battle_full_run {

using battle_run::u32;
namespace bk = battle_run::bk;

constexpr int kRingFrameLimit = battle_run::BattleSteps::kRingFrameLimit;
constexpr u32 kAttackPage = 5;
constexpr std::uint8_t kShatter = 1;
constexpr int kHeldFrames = battle_run::BattleSteps::kHeldFrames;
constexpr int kPressFrames = battle_run::BattleSteps::kPressFrames;
constexpr std::uint16_t kPadCircle = 0x2000, kPadCross = 0x4000, kPadSquare = 0x8000;
constexpr std::uint8_t kWalkOn = 253;
constexpr u32 kSlots = 11, kMembers = 3;
constexpr u32 kTurnHudHidden = game_globals::battle_turn_hud_hidden;  // u8

class FullRun {
 public:
  std::expected<void, std::string> start(const char* description) {
    return run.start(description, kShatter);
  }

  // From the ring, circle opens the attack page and square strikes for one point: the host frames
  // after the press are the member's walk on and strike.
  std::expected<void, std::string> strike_from_ring() {
    if (auto ring = steps.run_to_ring(); !ring) return ring;
    auto page = steps.press(kPadCircle);
    if (!page) return std::unexpected(page.error());
    if (!page->attack || page->page != kAttackPage)
      return std::unexpected("circle did not open the attack page");
    if (auto struck = steps.press(kPadSquare, kHeldFrames); !struck)
      return std::unexpected(struck.error());
    return {};
  }

  std::expected<bk::BattleArea, std::string> area() {
    auto a = bk::get<bk::BattleArea>(run.runtime().memory(), bk::kArea);
    if (!a) return std::unexpected("the battle area cannot be read");
    return *a;
  }
  // The HUD is drawn in frame mode 1 unless hidden.
  bool hud_up() { return run.byte(bk::kFrameMode) == 1 && run.byte(kTurnHudHidden) == 0; }

  battle_run::BattleRun run;
  battle_run::BattleSteps steps = run.steps();
};

}  // namespace battle_full_run

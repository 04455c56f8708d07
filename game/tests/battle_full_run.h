// The booted battle with every slot taken: the battle kit's disc of a description with the three
// members and eight enemies in two groups of four, booted through the real runtime; the first
// member's turn at the ring, and its strike through the attack page, whose walk on and strike
// then play with the HUD up.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <variant>

#include "battle_run.h"
#include "qel_core/readers/context.h"

namespace battle_full_run {

using battle_run::u32;
namespace bk = battle_run::bk;

constexpr int kRingFrameLimit = 1200;
constexpr u32 kRingPage = 1, kAttackPage = 5;
constexpr std::uint8_t kShatter = 1;
constexpr int kHeldFrames = 4, kPressFrames = 60;
constexpr std::uint16_t kPadCircle = 0x2000, kPadCross = 0x4000, kPadSquare = 0x8000;
constexpr std::uint8_t kWalkOn = 253;
constexpr u32 kHp = 76;  // in a slot's combatant record
constexpr u32 kSlots = 11, kMembers = 3;
constexpr u32 kTurnHudHidden = 0x800C492A;  // u8

class FullRun {
 public:
  std::expected<void, std::string> start(const char* description) {
    if (auto booted = run.boot(description, kShatter); !booted) return booted;
    return run.enter_battle();
  }

  std::variant<std::monostate, qel_core::context::Battle> battle_context() {
    const auto c = qel_core::context::read_context(run.runtime().memory(), battle_run::kBattle);
    if (const auto* b = std::get_if<qel_core::context::Battle>(&c)) return *b;
    return {};
  }

  // Host frames until the battle's context is the command ring.
  std::expected<void, std::string> run_to_ring() {
    for (int n = 0; n < kRingFrameLimit; ++n) {
      const auto c = battle_context();
      const auto* b = std::get_if<qel_core::context::Battle>(&c);
      if (b != nullptr && b->page == kRingPage && !b->attack && !b->targeting) return {};
      if (auto ran = run.frame(); !ran) return ran;
    }
    return std::unexpected("the ring never showed");
  }

  // `raw` held for a few host frames, then released, for `frames` host frames in all.
  std::expected<void, std::string> press(std::uint16_t raw, int frames = kPressFrames) {
    for (int k = 0; k < frames; ++k) {
      run.runtime().services().pads.ports[0].buttons = k < kHeldFrames ? raw : 0;
      if (auto ran = run.frame(); !ran) return ran;
    }
    return {};
  }

  // From the ring, circle opens the attack page and square strikes for one point: the host frames
  // after the press are the member's walk on and strike.
  std::expected<void, std::string> strike_from_ring() {
    if (auto ring = run_to_ring(); !ring) return ring;
    if (auto page = press(kPadCircle); !page) return page;
    const auto c = battle_context();
    const auto* b = std::get_if<qel_core::context::Battle>(&c);
    if (b == nullptr || !b->attack || b->page != kAttackPage)
      return std::unexpected("circle did not open the attack page");
    return press(kPadSquare, kHeldFrames);
  }

  u32 hp(u32 slot) {
    return run.runtime().memory().read_u16(bk::combatant_address(slot) + kHp).value_or(0);
  }
  bk::TurnQueue queue() {
    return bk::get<bk::TurnQueue>(run.runtime().memory(), bk::kTurnQueue)
        .value_or(bk::TurnQueue{});
  }
  std::expected<bk::BattleArea, std::string> area() {
    auto a = bk::get<bk::BattleArea>(run.runtime().memory(), bk::kArea);
    if (!a) return std::unexpected("the battle area cannot be read");
    return *a;
  }
  // The HUD is drawn in frame mode 1 unless hidden.
  bool hud_up() {
    return run.byte(bk::kFrameMode) == 1 && run.byte(kTurnHudHidden) == 0;
  }

  battle_run::BattleRun run;
};

}  // namespace battle_full_run

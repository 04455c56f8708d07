// The battle frame suite's fixture for the tick, the input reader and the turn timers: the
// battle's blocks where the doubles' cells put them (the turn state, the battle UI, the graphics
// block, the results cards and the event script's threads), the work pointer on the work area,
// turns running in frame mode 1, a controller on port 0 and an empty pad queue; and the kit's
// records read and written by slot.
#pragma once

#include <initializer_list>

#include "battle_frame_fixture.h"

namespace battle_frame_test {

struct PadState {
  u16 pressed = 0;
  u16 repeating = 0;
};

// The shared generator: seed x 1103515245 + 12345, the draw 15 bits from bit 16.
inline u32 draw_after(u32 seed) { return ((seed * 1103515245u + 12345u) >> 16) & 0x7FFF; }

class BattleTurns : public BattleFrameTest {
 protected:
  void SetUp() override {
    BattleFrameTest::SetUp();
    if (HasFatalFailure()) return;
    set(kit::kWorkPointer, kit::kWork);
    set(kit::kTurnState, kTurnStateBlock);
    set(kit::kUi, kUiBlock);
    set(kit::kGraphics, kGraphicsBlock);
    set(kit::kStateOfEventScript, kEventStateBlock);
    for (u32 k = 0; k < 3; ++k) set(kit::kMemberCards + 4 * k, kCardBlocks + kCardBytes * k);
    set_byte(kit::kFrameMode, 1);
    set_byte(kit::kTurnsActive, 1);
    set_byte(kit::kAtbEnabled, 1);
    queue_pad({});
  }

  void put_combatant(u32 slot, const kit::Combatant& c) {
    auto m = module.memory();
    ASSERT_TRUE(kit::put_combatant(m, slot, c));
  }
  kit::Combatant combatant(u32 slot) {
    auto m = module.memory();
    return kit::read_combatant(m, slot).value();
  }
  void put_slot(u32 slot, const kit::BattleSlot& s) {
    auto m = module.memory();
    ASSERT_TRUE(kit::put_slot(m, slot, s));
  }
  kit::TurnQueue queue() {
    auto m = module.memory();
    return kit::get<kit::TurnQueue>(m, kit::kTurnQueue).value();
  }
  void put_queue(const kit::TurnQueue& q) {
    auto m = module.memory();
    ASSERT_TRUE(kit::put(m, kit::kTurnQueue, q));
  }

  // The states the pad double hands out from now on, oldest first.
  void queue_pad(std::initializer_list<PadState> states) {
    set(kPadStates, static_cast<u32>(states.size()));
    u32 k = 0;
    for (const PadState& s : states) {
      set_half(kPadStates + 4 + 4 * k, s.pressed);
      set_half(kPadStates + 6 + 4 * k, s.repeating);
      ++k;
    }
    set(kPadStatesTaken, 0);
  }
  u32 states_taken() const { return word(kPadStatesTaken); }
  u8 key() const { return byte(kit::kPressedKey); }
  u8 ui(u32 offset) const { return byte(kUiBlock + offset); }
};

}  // namespace battle_frame_test

// Three turns in a row through the real runtime: an enemy strikes a member by its AI script, the
// member attacks through pad presses on the runtime's pad (ring down and right, confirm, a
// 1-point strike, then the end key), and a member out of control acts by itself; the real turn,
// preparation, command loop, attack page, action list, battle menu task, result events and
// resolution run frame by frame. Hit points, result codes, the messages asked for, the turn
// count, the next timers and the turn timers running again follow the host model of the rules.
#include "battle_turns_run_fixture.h"
#include "tests/battle/combat/battle_combat_model.h"

namespace battle_loads_test {
namespace {

TEST_F(TurnsRun, AnEnemyTheMemberByPadAndAMemberByItselfTakeTheirTurnsInARow) {
  start();
  if (HasFatalFailure()) return;
  battle_combat_test::World world{};
  for (u32 s : {kMember, kOther, kEnemy}) world.rec[s].pilot.hp = kStartHp;
  world.rec[kOther].pilot.hp = kOtherHp;
  const auto strike = [&](u8 attacker, u8 target, u8 power) {
    world.attacker = attacker;
    world.target = target;
    world.cmd = battle_combat_test::sure_division(power);
    battle_combat_test::Model{world}.formula4();
    world.rec[target].pilot.hp =
        static_cast<u16>(world.rec[target].pilot.hp - world.damage[target]);
    return world.result[target];
  };
  const u16 count = half(kTurnCount);
  // The message routines' calls as the rules give them: the message the action left (the
  // turn's start clears the stale one, and only the member's dispelling strike sets one); the
  // actor's name is the one message prepared; the committed action's targets; and whether an
  // enemy's name is up when the call comes.
  const auto bit = [&](u32 slot) -> u32 { return half(kit::kSlotBits + 2 * slot); };
  const auto asked = [](u32 tag, u32 targets, bool name_up = false, u32 message = 0) {
    return Call{tag, {message, 1, targets, name_up ? 1u : 0u, name_up ? 1u : 0u}};
  };
  const auto after_an_action = [&](u32 targets, u32 message = 0) {
    return std::vector<Call>{asked(turns::kTagRenderMessage, targets, false, message),
                             asked(turns::kTagShowMessage, targets, false, message),
                             asked(turns::kTagHideMessages, targets, false, message)};
  };

  // The enemy's turn: its script names the weakest member and command 3.
  turn(kEnemy);
  if (HasFatalFailure()) return;
  EXPECT_EQ(strike(kEnemy, kMember, 4), byte(kResultCodes + kMember));
  EXPECT_EQ(half(record(kMember) + kHp), world.rec[kMember].pilot.hp);
  EXPECT_EQ(half(record(kOther) + kHp), kOtherHp);
  // Its name goes up before the list plays; hiding after the play takes it down.
  EXPECT_EQ(message_calls(), (std::vector<Call>{asked(turns::kTagHideMessages, bit(kMember), true),
                                                asked(turns::kTagRenderMessage, bit(kMember)),
                                                asked(turns::kTagShowMessage, bit(kMember)),
                                                asked(turns::kTagHideMessages, bit(kMember))}));
  EXPECT_EQ(half(kTurnCount), count) << "an enemy's turn is not counted";
  expect_next_timer(kEnemy, kEnemySpeed);

  // The member's turn: the ring opens on attack; down to item and right back, confirm, one
  // 1-point strike, then the end key.
  EXPECT_EQ(member_turn_by_pads(), 5u);
  if (HasFatalFailure()) return;
  EXPECT_EQ(strike(kMember, kEnemy, 3), byte(kResultCodes + kEnemy));
  EXPECT_EQ(half(record(kEnemy) + kHp), world.rec[kEnemy].pilot.hp);
  EXPECT_EQ(byte(field(offsetof(kit::TurnState, apLeft))), 4u);
  // The kit's panel as the attack page left it: the ring's page A alone, a quad a layout glyph
  // at the ring's places, in the buffer of its drawing.
  EXPECT_EQ(word(word(kit::kUi) + kUiQuadCounts), 4u);
  EXPECT_EQ(word(word(kit::kUi) + kUiQuadCounts + 4), 0u);
  const u32 buffer = byte(word(kit::kUi) + kUiPanelBuffer) & 1;
  for (u32 d = 0; d < 4; ++d) {
    const u32 q = word(kit::kGraphics) + kQuadLists + kQuadEntryBytes * d + kQuadBytes * buffer;
    EXPECT_EQ(static_cast<s16>(half(q + 8)), kit::kPanelPlaces[d].x) << d;
    EXPECT_EQ(static_cast<s16>(half(q + 10)), kit::kPanelPlaces[d].y) << d;
  }
  EXPECT_EQ(message_calls(), after_an_action(bit(kEnemy), kDispelledMessage));
  EXPECT_EQ(half(kTurnCount), count + 1u);
  expect_next_timer(kMember, kMemberSpeed);

  // The other member is out of control and neither boards its gear nor uses an art, so it
  // attacks by itself with one of the three strengths, each the same command here, whichever
  // other fighter its random pick names.
  set_half(record(kOther) + kStatus128, kOutOfControl);
  set_half(record(kOther) + kStatus122, kNoGearNoArts);
  turn(kOther);
  if (HasFatalFailure()) return;
  const u8 picked = byte(kTargetCursor);
  ASSERT_TRUE(picked == kMember || picked == kEnemy) << +picked;
  EXPECT_EQ(strike(kOther, picked, 5), byte(kResultCodes + picked));
  for (const u32 s : {kMember, kOther, kEnemy}) {
    EXPECT_EQ(half(record(s) + kHp), world.rec[s].pilot.hp) << s;
  }
  EXPECT_EQ(message_calls(), after_an_action(bit(picked)));
  EXPECT_EQ(half(kTurnCount), count + 2u);
  expect_next_timer(kOther, kMemberSpeed);
}

}  // namespace
}  // namespace battle_loads_test

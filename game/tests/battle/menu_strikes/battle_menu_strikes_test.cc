// The party attack page through the real runtime: key codes scripted one a pass strike a kit
// enemy three times (1, 1, then the 3-point finish of the learned pattern 1-1) while the real
// frame loop, loads, battle menu task, attack step, commit, resolution and result events run;
// the action points, the chain, the committed commands, the events the menu task played, the
// turn timer from the kit's AP table and the enemy's hit points follow the host model.
#include <cstddef>

#include "battle/global_addresses.h"
#include "battle_menu_strikes_ids.h"
#include "mode/global_addresses.h"
#include "tests/battle/combat/battle_combat_model.h"
#include "tests/battle/loads/battle_loads_fixture.h"

namespace battle_loads_test {
namespace {

namespace strikes = battle_menu_strikes_test;

constexpr u32 kMember = 0, kEnemy = 4, kCharacter = 2;
constexpr u32 kEnemyFile = 1, kMemberFile = 2;
constexpr u32 kEvents = kit::area_field(offsetof(kit::BattleArea, events));
constexpr u32 kNextStepTable = kit::BattleOverlay::kComboNextStepTable;
constexpr u32 kPartyCharacterIds = game_globals::battle_party_character_ids;
constexpr u32 kSkills = game_globals::game_data + 0x16C0, kSkillBytes = 32;
constexpr u32 kRunningTimers = kit::kTurnQueue + 58;
constexpr u8 kKey1 = 6, kKey3 = 4, kNoKey = 8;
constexpr u16 kEnemyHp = 900;
// The strikes' commands (party command index) and their powers: the first two plain steps the
// kit's next-step table leads to, then the finishing move of pattern 2 (1, 1), command 7 + 2.
constexpr u32 kCommands[3] = {0, 1, 9};
constexpr u8 kPowers[3] = {3, 4, 2};

struct Queued {
  u8 type, actor;
  u16 mask;
  bool operator==(const Queued&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Queued& q) {
  return o << "{" << +q.type << ", " << +q.actor << ", " << q.mask << "}";
}

class Strikes : public BattleLoads {
 protected:
  void start() {
    boot_menu_run(kMemberFile, kEnemyFile);
    if (HasFatalFailure()) return;
    command(static_cast<Entry>(strikes::kHudBlocks));
    fighters();
    turn();
  }
  u32 record(u32 s) { return kit::combatant_address(s); }
  void fighters() {
    for (u32 s : {kMember, kEnemy}) {
      set_half(record(s) + 76, kEnemyHp);  // hp
      set_half(record(s) + 78, kEnemyHp);  // max hp
      set_byte(record(s) + 88, 60);        // attack
      set_byte(record(s) + 89, 20);        // defence
      set_byte(record(s) + 126, 10);       // level
    }
    set_byte(record(kMember) + 86, kCharacter);
    set_byte(kPartyCharacterIds + kMember, kCharacter);
    set_half(kSkills + kSkillBytes * kCharacter, 1u << 2);  // finishing move 2 learned
    // Formula 4 takes the target's hit points divided by the power, after a roll that always
    // passes.
    for (u32 k = 0; k < 3; ++k) {
      const u32 d = kit::party_command_address(kMember, kCommands[k]);
      set_byte(d + offsetof(kit::CommandDescriptor, formula), 4);
      set_byte(d + offsetof(kit::CommandDescriptor, power), kPowers[k]);
      set_byte(d + offsetof(kit::CommandDescriptor, chanceSource), 1);
      set_byte(d + offsetof(kit::CommandDescriptor, chance), 100);
      set_byte(d + offsetof(kit::CommandDescriptor, amountKind), 0);
    }
    // From no step, one point leads to step 1 (command 0); from step 1, one point to step 2.
    set_byte(kNextStepTable + 0, 1);
    set_byte(kNextStepTable + 3, 2);
  }
  void turn() {
    const u32 t = word(kit::kTurnState);
    for (u32 i = 0; i < 7; ++i) {
      set_byte(t + offsetof(kit::TurnState, chainSteps) + i, 255);
      set_byte(t + offsetof(kit::TurnState, comboSteps) + i, 255);
    }
    for (u32 e = 0; e < 32; ++e) {
      set_byte(kEvents + sizeof(kit::BattleEvent) * e + offsetof(kit::BattleEvent, type), 255);
    }
    set_byte(field(offsetof(kit::TurnState, actorSlot)), kMember);
    set_byte(field(offsetof(kit::TurnState, apMax)), 5);
    set_byte(field(offsetof(kit::TurnState, apLeft)), 5);
    set_byte(field(offsetof(kit::TurnState, menuState)), 5);
    set_byte(field(offsetof(kit::TurnState, attackCursor)), kEnemy);
    set_byte(field(sizeof(kit::TurnSlot) * kMember + offsetof(kit::TurnSlot, targetSlot)), 255);
  }
  u32 field(std::size_t offset) { return word(kit::kTurnState) + static_cast<u32>(offset); }
  void script(const std::vector<u8>& keys) {
    set(strikes::kKeyCount, static_cast<u32>(keys.size()));
    for (u32 k = 0; k < keys.size(); ++k) set_byte(strikes::kKeys + k, keys[k]);
  }
  Queued queued(u32 e) {
    const u32 a = kEvents + sizeof(kit::BattleEvent) * e;
    return {byte(a + offsetof(kit::BattleEvent, type)), byte(a + offsetof(kit::BattleEvent, actor)),
            half(a + offsetof(kit::BattleEvent, targetMask))};
  }
};

TEST_F(Strikes, ThreeStrikesOnThePartyPageEndInTheLearnedFinish) {
  start();
  if (HasFatalFailure()) return;
  // The host model of the resolution: formula 4 on the enemy, step by step.
  battle_combat_test::World world{};
  world.attacker = 0;
  world.target = 3;
  world.rec[3].pilot.hp = kEnemyHp;
  std::vector<u32> amounts;
  for (const u8 power : kPowers) {
    world.cmd = battle_combat_test::sure_division(power);
    battle_combat_test::Model{world}.formula4();
    amounts.push_back(world.damage[3]);
    world.rec[3].pilot.hp = static_cast<u16>(world.rec[3].pilot.hp - world.damage[3]);
  }

  script({kNoKey, kKey1, kNoKey, kNoKey, kKey1, kNoKey, kKey3});
  const u32 passes = command(static_cast<Entry>(strikes::kAttack), {kMember, 0, 0}, 3000);
  EXPECT_LT(passes, strikes::kMostPasses);

  EXPECT_EQ(byte(field(offsetof(kit::TurnState, apLeft))), 0u);
  EXPECT_EQ(byte(field(offsetof(kit::TurnState, chainLength))), 3u);
  EXPECT_EQ(bytes(field(offsetof(kit::TurnState, chainSteps)), 3), (Bytes{2, 2, 0}));
  EXPECT_EQ(byte(field(offsetof(kit::TurnState, deathblowPending))), 1u);
  EXPECT_EQ(byte(field(offsetof(kit::TurnState, stepCommand))), 2u + 8);
  EXPECT_EQ(byte(field(offsetof(kit::TurnState, attackDone))), 1u);
  EXPECT_EQ(byte(field(offsetof(kit::TurnState, strikeMade))), 1u);
  EXPECT_EQ(byte(field(offsetof(kit::TurnState, actionFinished))), 1u);
  // The last strike left the turn timer of (5 AP, none left).
  EXPECT_EQ(half(kRunningTimers + 2 * kMember), kit::BattleOverlay::ap_timer(5, 0) * 100u / 56);

  // The walk-on, one event a strike with the committed command, and the end.
  const u16 mask = 1u << kEnemy;
  std::vector<Queued> want = {{253, kMember, mask}};
  for (const u32 c : kCommands) want.push_back({static_cast<u8>(c), kMember, mask});
  want.push_back({254, kMember, 0});
  std::vector<Queued> got;
  for (u32 e = 0; e < want.size(); ++e) got.push_back(queued(e));
  EXPECT_EQ(got, want);
  for (u32 k = 0; k < 3; ++k) {
    const u32 a = kEvents + sizeof(kit::BattleEvent) * (1 + k);
    EXPECT_EQ(half(a + offsetof(kit::BattleEvent, amounts) + 2 * kEnemy), amounts[k]) << k;
  }
  EXPECT_EQ(half(record(kEnemy) + 76), world.rec[3].pilot.hp);
  EXPECT_EQ(word(kit::kCurrentMenu), 0u);
}

TEST_F(Strikes, TwoStrikesOnTheGearPageEndWithTheFollowUp) {
  start();
  if (HasFatalFailure()) return;
  constexpr u32 kPilot = 1, kTarget = 5, kPilotCharacter = 1;
  constexpr u16 kFuel = 100, kTargetFuel = 200;
  constexpr u32 kFuelField = offsetof(kit::Combatant, gear) + 56;
  constexpr u32 kMaxFuelField = offsetof(kit::Combatant, gear) + 58;
  constexpr u32 kRiding = offsetof(kit::Combatant, battleFlags);
  constexpr u32 kGearHudCosts = game_globals::battle_gear_hud,
                kAttackLevel = game_globals::battle_gear_hud_attack_level;
  // Both fight in their gears; the first step on button 0 at attack level 2 may go on with the
  // learned follow-up on button 1 (step 4).
  for (const u32 s : {kPilot, kTarget}) {
    set_byte(kit::slot_address(s) + offsetof(kit::BattleSlot, gear), 1);
    set_byte(record(s) + kRiding, 0x80);
  }
  set_byte(kit::kSlotFlags + 8 * kPilot + 1, 1);
  set_half(record(kPilot) + kFuelField, kFuel);
  set_half(record(kTarget) + kFuelField, kTargetFuel);
  set_half(record(kTarget) + kMaxFuelField, kTargetFuel);
  set_byte(kPartyCharacterIds + kPilot, kPilotCharacter);
  set_half(kSkills + kSkillBytes * kPilotCharacter + 4, 1u << 4);
  set_byte(kAttackLevel, 2);
  for (u32 k = 0; k < 15; ++k) set_half(kGearHudCosts + 2 * k, static_cast<u16>(10 + k));
  // The struck commands: the first step's (0) and the follow-up's (4), each draining power x
  // max fuel / 20 of the target's fuel, shown as their names.
  constexpr std::pair<u32, u8> kStruck[] = {{0, 2}, {4, 3}};
  for (const auto& [c, power] : kStruck) {
    const u32 d = kit::gear_command_address(kPilot, c);
    set_byte(d + offsetof(kit::CommandDescriptor, formula), 6);
    set_byte(d + offsetof(kit::CommandDescriptor, power), power);
    set_half(d + offsetof(kit::CommandDescriptor, name), static_cast<u16>(0x40 + c));
  }
  set_byte(field(offsetof(kit::TurnState, actorSlot)), kPilot);
  set_byte(field(offsetof(kit::TurnState, menuState)), 25);
  set_byte(field(offsetof(kit::TurnState, attackCursor)), kTarget);

  script({kNoKey, 6, kNoKey, 7, kNoKey});
  command(static_cast<Entry>(strikes::kAttack), {kPilot, 1, 1}, 3000);

  // Paid at the positions the attack step left: the first step's 10, the follow-up's 14.
  EXPECT_EQ(half(record(kPilot) + kFuelField), kFuel - 10 - 14);
  EXPECT_EQ(byte(field(offsetof(kit::TurnState, stepsTaken))), 2u);
  EXPECT_EQ(byte(field(offsetof(kit::TurnState, chainLength))), 2u);
  EXPECT_EQ(bytes(field(offsetof(kit::TurnState, chainSteps)), 2), (Bytes{0, 1}));
  EXPECT_EQ(byte(field(offsetof(kit::TurnState, stepCommand))), 5u);
  EXPECT_EQ(byte(field(offsetof(kit::TurnState, deathblowPending))), 1u);
  EXPECT_EQ(byte(field(offsetof(kit::TurnState, attackDone))), 1u);
  const u16 mask = 1u << kTarget;
  std::vector<Queued> got;
  for (u32 e = 0; e < 4; ++e) got.push_back(queued(e));
  EXPECT_EQ(
      got, (std::vector<Queued>{
               {253, kPilot, mask}, {0x40, kPilot, mask}, {0x44, kPilot, mask}, {254, kPilot, 0}}));
  u16 fuel = kTargetFuel;
  for (const auto& [c, power] : kStruck) fuel = static_cast<u16>(fuel - power * kTargetFuel / 20);
  EXPECT_EQ(half(record(kTarget) + kFuelField), fuel);
}

}  // namespace
}  // namespace battle_loads_test

// The battle menu through the real runtime: an enemy's list (a name, an approach, two attacks, a
// wait) played from the action list on the booted module's main line, with the real frame
// loop, loads, menu, result-event writer and resolution, the walking routines reporting
// arrival as the frames pass; the events, each attack's results (formula 4's damage equal to
// the target's hit points, and a direct resolution of the same action from the same state), the
// menu's states, the end of the action, the next actor's command file read from the disc and
// the close. And a cancel in mid-walk.
#include <cstddef>

#include "battle/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/battle/loads/battle_loads_fixture.h"

namespace battle_loads_test {
namespace {

constexpr u32 kEnemy = 4, kTarget = 1, kNextActor = 0;
constexpr u32 kEnemyFile = 1, kMemberFile = 2;
constexpr u32 kActionList = game_globals::battle_action_list,
              kPendingMessage = game_globals::battle_pending_message;
constexpr u32 kEvents = kit::area_field(offsetof(kit::BattleArea, events));
constexpr u32 kSprites = kit::area_field(offsetof(kit::BattleArea, sprites));
constexpr u32 kWorkBytes = sizeof(kit::BattleWork);
constexpr u32 kDamage = kit::kWork + offsetof(kit::BattleWork, damage);
constexpr u32 kResultCodes = kit::kWork + offsetof(kit::BattleWork, resultCode);
constexpr u32 kRandSeed = game_globals::system_rand_seed;
constexpr u32 kSlotX = offsetof(kit::BattleSlot, x), kSlotZ = offsetof(kit::BattleSlot, z);
// The menu's states (none: no menu open): walking, beside the target, the events, the walk home.
constexpr s32 kNone = -1, kWalking = 6, kBeside = 2, kEventsState = 4, kHome = 5;

struct Queued {
  u8 type, actor;
  u16 mask, parameter;
  bool operator==(const Queued&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Queued& q) {
  return o << "{" << +q.type << ", " << +q.actor << ", " << q.mask << ", " << q.parameter << "}";
}

struct ListEntry {
  u8 type = 0, operand = 0, animation = 0, named = 0;
  u16 param = 0, targets = 0;
};

// What one attack did to each slot: its amount and result code.
struct Outcome {
  std::vector<u32> amounts;
  std::vector<u8> codes;
  bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Outcome& r) {
  o << "{";
  for (std::size_t s = 0; s < r.amounts.size(); ++s) o << " " << r.amounts[s] << "/" << +r.codes[s];
  return o << " }";
}

class MenuRun : public BattleLoads {
 protected:
  void start() {
    boot_menu_run(kMemberFile, kEnemyFile);
    if (HasFatalFailure()) return;
    fighters();
    set(kRandSeed, 0x1234567);
  }
  // The enemy and its target with figures the formulas make a hit of.
  void fighters() {
    const auto record = [](u32 s) { return kit::kWork + sizeof(kit::Combatant) * s; };
    for (u32 s : {kEnemy, kTarget}) {
      set_half(record(s) + 76, 900);  // hp
      set_half(record(s) + 78, 900);  // max hp
      set_byte(record(s) + 88, 60);   // attack
      set_byte(record(s) + 89, 20);   // defence
      set_byte(record(s) + 90, 30);   // speed
      set_byte(record(s) + 126, 10);  // level
    }
    // The enemy's first commands: formula 4's damage equal to the target's hit points, after a
    // roll that always passes.
    for (u32 c = 0; c < 4; ++c) {
      const u32 d = kit::kWork + offsetof(kit::BattleWork, enemyCommands) +
                    sizeof(kit::CommandDescriptor) * c;
      set_byte(d + offsetof(kit::CommandDescriptor, formula), 4);
      set_byte(d + offsetof(kit::CommandDescriptor, power), 10);
      set_byte(d + offsetof(kit::CommandDescriptor, chanceSource), 1);
      set_byte(d + offsetof(kit::CommandDescriptor, chance), 100);
      set_byte(d + offsetof(kit::CommandDescriptor, amountKind), 5);
    }
  }
  void put_entry(u32 i, const ListEntry& e) {
    const u32 a = kActionList + 8 * i;
    set_byte(a, e.type);
    set_byte(a + 1, e.operand);
    set_byte(a + 2, e.animation);
    set_byte(a + 3, e.named);
    set_half(a + 4, e.param);
    set_half(a + 6, e.targets);
  }
  Queued queued(u32 e) {
    const u32 a = kEvents + sizeof(kit::BattleEvent) * e;
    return {byte(a + offsetof(kit::BattleEvent, type)), byte(a + offsetof(kit::BattleEvent, actor)),
            half(a + offsetof(kit::BattleEvent, targetMask)),
            half(a + offsetof(kit::BattleEvent, parameter))};
  }
  // What the result-event writer left in event `e`, and what the resolution left in the work
  // area.
  Outcome written(u32 e) {
    const u32 a = kEvents + sizeof(kit::BattleEvent) * e;
    Outcome out;
    for (u32 s = 0; s < 11; ++s) {
      out.amounts.push_back(half(a + offsetof(kit::BattleEvent, amounts) + 2 * s));
      out.codes.push_back(byte(a + offsetof(kit::BattleEvent, codes) + s));
    }
    return out;
  }
  Outcome resolved() {
    Outcome out;
    for (u32 s = 0; s < 11; ++s) {
      out.amounts.push_back(word(kDamage + 4 * s));
      out.codes.push_back(byte(kResultCodes + s));
    }
    return out;
  }
  std::vector<s32> states() {
    std::vector<s32> out;
    for (u32 k = 0; k < std::min(word(kMenuStatesSeen), kMenuStatesCapacity); ++k) {
      out.push_back(static_cast<s32>(word(kMenuStates + 4 * k)));
    }
    return out;
  }
  u32 turn_field(u32 offset) { return word(kit::kTurnState) + offset; }
  u32 sprite(u32 s) { return word(kSprites + 4 * s); }
};

TEST_F(MenuRun, AnEnemysListPlaysThroughTheFramesToTheNextActorsCommandFile) {
  start();
  if (HasFatalFailure()) return;
  set_byte(kPendingMessage, 1);
  put_entry(0, {.type = 12, .named = 2});
  put_entry(1, {.type = 2, .targets = 1u << kTarget});
  put_entry(2, {.type = 1, .operand = 1, .animation = 12, .param = 7, .targets = 1u << kTarget});
  put_entry(3, {.type = 1, .operand = 2, .animation = 13, .targets = 1u << kTarget});
  put_entry(4, {.type = 14, .param = 5});
  const Bytes before = bytes(kit::kWork, kWorkBytes);
  const u32 seed = word(kRandSeed);
  const u32 enemy_reads = reads_of(kit::kMemberDirectory, kEnemyFile);
  const u32 member_reads = reads_of(kit::kMemberDirectory, kMemberFile);

  command(kPlayActionList, {kEnemy}, 2000);
  set(kIdleFrames, 1);
  run_frames(2);
  set(kIdleFrames, 0);

  const u16 mask = 1u << kTarget;
  EXPECT_EQ((std::vector<Queued>{queued(0), queued(1), queued(2), queued(3), queued(4), queued(5)}),
            (std::vector<Queued>{{250, kEnemy, 0, 1},
                                 {253, kEnemy, mask, 0},
                                 {12, kEnemy, mask, 7},
                                 {13, kEnemy, mask, 0},
                                 {247, kEnemy, 0, 5},
                                 {254, kEnemy, 0, 0}}));
  const Outcome first = written(2), second = written(3);
  // The frames of the open see no menu yet, the waiting state and the end state last no frame
  // (the events follow the open at once, and the end finds no action task left); then the
  // events, the walk's legs, the events again, the walk home, and no menu once it closed.
  EXPECT_EQ(states(),
            (std::vector<s32>{kNone, kEventsState, kWalking, kBeside, kEventsState, kHome, kNone}));
  EXPECT_EQ(byte(turn_field(offsetof(kit::TurnState, actionFinished))), 1u);
  EXPECT_EQ(word(kit::kCurrentMenu), 0u);
  EXPECT_EQ(word(sprite(kEnemy)) >> 16, half(kit::slot_address(kEnemy) + kSlotX));
  EXPECT_EQ(reads_of(kit::kMemberDirectory, kEnemyFile) - enemy_reads, 1u);
  EXPECT_EQ(reads_of(kit::kMemberDirectory, kMemberFile) - member_reads, 1u);
  EXPECT_EQ(word(kit::kCommandFileSlot), kNextActor);

  // Each attack's amount is the target's hit points as it stood: all of them, then none left;
  // the others untouched.
  const u32 target_hp = kit::kWork + sizeof(kit::Combatant) * kTarget + 76;
  const u16 hp_after = half(target_hp);
  EXPECT_EQ(hp_after, 0u);
  for (const auto& [o, amount] : {std::pair{first, 900u}, std::pair{second, 0u}}) {
    EXPECT_EQ(o.amounts[kTarget], amount) << o;
    EXPECT_EQ(o.codes[kTarget], 0u) << o;
    EXPECT_EQ(o.codes[kEnemy], 255u) << o;
  }
  // The same attacks resolved directly from the same states give what the events hold.
  put(kit::kWork, before);
  set(kRandSeed, seed);
  command(kCommitAction, {kEnemy, mask, 12, 2});
  EXPECT_EQ(resolved(), first);
  set_half(target_hp, hp_after);
  command(kCommitAction, {kEnemy, mask, 13, 3});
  EXPECT_EQ(resolved(), second);
}

TEST_F(MenuRun, ACancelInMidWalkPutsTheActorHomeAndClosesTheMenu) {
  start();
  if (HasFatalFailure()) return;
  set(kWalkFrames, 50);
  command(kOpenTurn, {kEnemy, kTarget, kNextActor});
  run_frames(5);
  ASSERT_NE(word(kit::kCurrentMenu), 0u);
  const u32 menu = word(kit::kCurrentMenu);
  EXPECT_EQ(static_cast<s32>(word(menu + 28)), kWalking);
  const u32 enemy = sprite(kEnemy);
  set(enemy, 0x01230000);
  set(enemy + 8, 0x04560000);
  command(kCancelTurn);
  EXPECT_EQ(word(kit::kCurrentMenu), 0u);
  EXPECT_EQ(word(enemy) >> 16, half(kit::slot_address(kEnemy) + kSlotX));
  EXPECT_EQ(word(enemy + 8) >> 16, half(kit::slot_address(kEnemy) + kSlotZ));
  EXPECT_EQ(word(enemy + 104), 0u);  // no completion callback left
}

}  // namespace
}  // namespace battle_loads_test

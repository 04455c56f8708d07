// The booted battle's committed actions against the host model of the resolution: one member
// fights by pad presses through the ring, the other acts by itself under its automatic status,
// the enemy by its script's real command. Each action's state (the work record, ammunition,
// seals, the resolution's globals and the generator's seed) is read at the commit, before the
// resolution runs, and again at the first poll after it; the model run from the first must give
// the second on every byte. The enemy's target is its picker's, by the pickers' model; the
// automatic member's strength and target are the automatic action's model's from the seed its
// draws start from. The hit points follow the results the actions leave, and after the win the
// game data's experience, levels, stats, gold and won items are those the results' rules give.
#include <algorithm>
#include <array>
#include <bit>
#include <memory>

#include "battle/global_addresses.h"
#include "battle_run.h"
#include "mode/global_addresses.h"
#include "qel_core/readers/context.h"
#include "qel_core/runtime/module.h"
#include "qel_core/runtime/services.h"
#include "runtime/cells.h"
#include "system/global_addresses.h"
#include "tests/battle/ai/battle_ai_pick_model.h"
#include "tests/battle/shared/host/battle_actions_model.h"
#include "tests/battle/shared/host/battle_auto_action_model.h"

namespace battle_run {
namespace battle_run_actions_test {
namespace {

namespace model = battle_combat_test;
using model::ActionState;
using qel_core::memory::GameMemory;
using qel_core::module::ImportCall;
using qel_core::module::ImportResult;
using qel_testkit::menu::CharacterRecord;
using qel_testkit::menu::GameData;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using s32 = std::int32_t;

// What the resolution reads and writes beside the work record.
constexpr u32 kWork = game_globals::battle_area + 36408, kRecordBytes = sizeof(bk::Combatant);
constexpr u32 kAmmunition = game_globals::game_data + 8838,
              kSavedSeals = game_globals::battle_saved_command_seals;
constexpr u32 kPartyCount = game_globals::battle_party_member_count,
              kRandSeed = game_globals::system_rand_seed;
constexpr u32 kAttackerSlot = game_globals::battle_attacker_slot,
              kTargetSlot = game_globals::battle_target_slot;
constexpr u32 kAttackerRecord = game_globals::battle_attacker_record,
              kTargetRecord = game_globals::battle_target_record;
constexpr u32 kAttackerGear = game_globals::battle_attacker_gear,
              kTargetGear = game_globals::battle_target_gear;
constexpr u32 kAttackerLevel = game_globals::battle_attacker_attack_level,
              kTargetLevel = game_globals::battle_target_attack_level;
constexpr u32 kCurrentCommand = game_globals::battle_current_command;
constexpr u32 kEtherFailed = game_globals::battle_ether_check_failed,
              kItemBroken = game_globals::battle_attack_item_broken,
              kResolveStatus = game_globals::battle_resolve_status;
constexpr u32 kGearOffset = offsetof(bk::Combatant, gear);
constexpr u32 kHp = offsetof(CharacterRecord, hp);
constexpr u32 kLevelOffset = offsetof(bk::Combatant, attackLevel);
// The poll counter: at its budget the next poll yields to the host.
constexpr u32 kPollCount = cells::kPollCount, kPollBudget = 0xFFFF;
constexpr u8 kEndOfWalk = 11;
constexpr u32 kAutoActionRunning = game_globals::battle_auto_action_running,
              kActingSlot = game_globals::battle_acting_slot;
constexpr u32 kBoardMaskWord = 7, kFirstArt = 22;
constexpr u32 kGameData = qel_testkit::menu::kGameDataAddress;

constexpr std::uint8_t kShatter = 1;
constexpr int kBattleFrames = 6000;
constexpr std::uint16_t kPadCross = BattleSteps::kCross, kPadSquare = BattleSteps::kSquare;
constexpr u8 kPadMember = 1, kAutoMember = 0, kEnemySlot = 3;

// The slot whose record (from `offset` on) a pointer names; 0 when it names none, as before the
// battle's first action.
u8 slot_named(GameMemory& memory, u32 pointer_at, u32 offset) {
  const u32 p = memory.read_u32(pointer_at).value_or(0) - offset;
  if (p < kWork || p >= kWork + 11 * kRecordBytes || (p - kWork) % kRecordBytes != 0) return 0;
  return static_cast<u8>((p - kWork) / kRecordBytes);
}

std::expected<void, std::string> read_state(GameMemory& memory, ActionState& s) {
  auto work = bk::get<bk::BattleWork>(memory, kWork);
  if (!work) return std::unexpected(work.error());
  s.work = *work;
  if (!memory.read(kAmmunition, {s.ammo, sizeof s.ammo}))
    return std::unexpected("no ammunition counts");
  for (u32 k = 0; k < 3; ++k) s.saved_seals[k] = memory.read_u16(kSavedSeals + 2 * k).value_or(0);
  s.party_count = memory.read_u8(kPartyCount).value_or(0);
  s.seed = memory.read_u32(kRandSeed).value_or(0);
  s.attacker_slot = memory.read_u8(kAttackerSlot).value_or(0);
  s.target_slot = memory.read_u8(kTargetSlot).value_or(0);
  s.target_record = slot_named(memory, kTargetRecord, 0);
  s.attacker_gear = slot_named(memory, kAttackerGear, kGearOffset);
  s.target_gear = slot_named(memory, kTargetGear, kGearOffset);
  s.attacker_level = slot_named(memory, kAttackerLevel, kLevelOffset);
  s.target_level = slot_named(memory, kTargetLevel, kLevelOffset);
  s.command_at = memory.read_u32(kCurrentCommand).value_or(0) - kWork;
  s.ether_failed = memory.read_u8(kEtherFailed).value_or(0);
  s.item_broken = memory.read_u8(kItemBroken).value_or(0);
  s.resolve_status = memory.read_u8(kResolveStatus).value_or(0);
  return {};
}

// A byte of the work record by what it holds.
std::string where(u32 offset) {
  constexpr u32 kDamage = offsetof(bk::BattleWork, damage);
  constexpr u32 kCodes = offsetof(bk::BattleWork, resultCode);
  if (offset < 11 * kRecordBytes) {
    return "slot " + std::to_string(offset / kRecordBytes) + " +" +
           std::to_string(offset % kRecordBytes);
  }
  if (offset >= kDamage && offset < kDamage + sizeof(bk::BattleWork::damage))
    return "damage of slot " + std::to_string((offset - kDamage) / 4);
  if (offset >= kCodes && offset < kCodes + sizeof(bk::BattleWork::resultCode))
    return "result code of slot " + std::to_string(offset - kCodes);
  if (offset == offsetof(bk::BattleWork, message)) return "message";
  return std::to_string(offset);
}

// The first difference between two states, or "".
std::string difference(const ActionState& got, const ActionState& want) {
  const auto* g = reinterpret_cast<const u8*>(&got.work);
  const auto* w = reinterpret_cast<const u8*>(&want.work);
  for (u32 i = 0; i < sizeof(want.work); ++i) {
    if (g[i] == w[i]) continue;
    return "work byte " + where(i) + ": " + std::to_string(g[i]) + " against " +
           std::to_string(w[i]);
  }
  if (std::memcmp(got.ammo, want.ammo, sizeof want.ammo) != 0) return "ammunition";
  if (std::memcmp(got.saved_seals, want.saved_seals, sizeof want.saved_seals) != 0)
    return "saved seals";
  const struct {
    const char* name;
    u32 got, want;
  } values[] = {
      {"seed", got.seed, want.seed},
      {"party count", got.party_count, want.party_count},
      {"attacker slot", got.attacker_slot, want.attacker_slot},
      {"target slot", got.target_slot, want.target_slot},
      {"target record", got.target_record, want.target_record},
      {"attacker gear", got.attacker_gear, want.attacker_gear},
      {"target gear", got.target_gear, want.target_gear},
      {"attacker level", got.attacker_level, want.attacker_level},
      {"target level", got.target_level, want.target_level},
      {"current command", got.command_at, want.command_at},
      {"ether check", got.ether_failed, want.ether_failed},
      {"ammunition flag", got.item_broken, want.item_broken},
      {"resolve status", got.resolve_status, want.resolve_status},
  };
  for (const auto& v : values) {
    if (v.got != v.want) {
      return std::string(v.name) + ": " + std::to_string(v.got) + " against " +
             std::to_string(v.want);
    }
  }
  return "";
}

// The battle as the enemy's pickers see it.
battle_ai_model::Battle pickers_view(GameMemory& memory) {
  constexpr u32 kTurnQueue = game_globals::battle_turn_queue, kTimers = kTurnQueue + 58,
                kSlotFlags = game_globals::battle_slot_flags;
  constexpr u32 kSlots = bk::kArea + 4, kSlotBytes = 28, kHidden = 3;
  constexpr u32 kStatus1 = 124, kState = 132, kCharacterId = 86, kMaxHp = 78, kGearHp = 260;
  battle_ai_model::Battle b;
  for (u32 s = 0; s < 11; ++s) {
    const u32 r = kWork + kRecordBytes * s;
    b.present[s] = memory.read_u8(kTurnQueue + s).value_or(0) != 0;
    b.gear[s] = memory.read_u8(kSlotFlags + 8 * s + 1).value_or(0) != 0;
    b.hidden[s] = memory.read_u8(kSlots + kSlotBytes * s + kHidden).value_or(0);
    b.group[s] = memory.read_u8(kSlots + kSlotBytes * s).value_or(0);
    b.state[s] = memory.read_u8(r + kState).value_or(0);
    b.character[s] = memory.read_u8(r + kCharacterId).value_or(0);
    b.status[s] = b.status7c[s] = memory.read_u16(r + kStatus1).value_or(0);
    b.hp[s] = memory.read_u16(r + kHp).value_or(0);
    b.max_hp[s] = memory.read_u16(r + kMaxHp).value_or(0);
    b.timer[s] = static_cast<s16>(memory.read_u16(kTimers + 2 * s).value_or(0));
    b.gear_hp[s] = memory.read_u32(r + kGearHp).value_or(0);
  }
  return b;
}

// The slots `attacker` may attack: on the field and, on foot, within its group's reach and
// neither down nor out of reach by status (a gear by its own status word).
u16 attackable_by(GameMemory& memory, u8 attacker) {
  constexpr u32 kTurnQueue = game_globals::battle_turn_queue,
                kSlotFlags = game_globals::battle_slot_flags,
                kFormation = game_globals::battle_formation;
  constexpr u32 kReach = 320, kSlots = bk::kArea + 4, kSlotBytes = 28, kHidden = 3;
  constexpr u32 kStatus1 = 124, kGearStatus = kGearOffset + 124;
  constexpr u16 kCannotBeAttacked = 0xC001;
  const auto group = [&](u32 s) {
    return memory.read_u8(kSlots + kSlotBytes * s).value_or(0) & 7u;
  };
  const u32 reach = memory.read_u32(kFormation).value_or(0) + kReach;
  u16 mask = 0;
  for (u32 s = 0; s < 11; ++s) {
    const u32 r = kWork + kRecordBytes * s;
    if (memory.read_u8(kTurnQueue + s).value_or(0) == 0) continue;
    if (memory.read_u8(kSlots + kSlotBytes * s + kHidden).value_or(0) != 0) continue;
    bool ok;
    if (memory.read_u8(kSlotFlags + 8 * s + 1).value_or(0) != 0) {
      ok = (memory.read_u16(r + kGearStatus).value_or(0) & kCannotBeAttacked) == 0;
    } else {
      ok = memory.read_u8(reach + 64 * group(attacker) + 8 * group(s)).value_or(1) == 0 &&
           (memory.read_u16(r + kStatus1).value_or(0) & kCannotBeAttacked) == 0;
    }
    if (ok) mask = static_cast<u16>(mask | 1u << s);
  }
  return mask;
}

struct CommittedAction {
  bool automatic = false;  // committed by the automatic action
  battle_ai_model::Battle pickers;
  // What the automatic member's draws read: the slots it may attack, by their rule, its board
  // mask and the arts its character has learnt.
  u16 attackable = 0, board_mask = 0, learnt = 0;
  std::unique_ptr<ActionState> before = std::make_unique<ActionState>();
  std::unique_ptr<ActionState> after = std::make_unique<ActionState>();
  bool resolved = false;
};

// Between the runtime's services and the game: the commit asks the reward scale just before the
// resolution runs, where the state before is read; from there every poll yields, and the first
// poll after the walk over the targets has ended (the resolution's tail does not poll) is where
// the state after is read.
class ActionRecorder final : public qel_core::module::ImportHandler {
 public:
  explicit ActionRecorder(qel_core::runtime::Services& services) : services_(services) {}

  ImportResult import(const ImportCall& call, GameMemory& memory) override {
    if (call.name == "reward_scale") {
      CommittedAction a;
      a.automatic = memory.read_u8(kAutoActionRunning).value_or(0) == 1;
      a.pickers = pickers_view(memory);
      a.attackable = attackable_by(memory, kAutoMember);
      const u32 turn_state = memory.read_u32(bk::kTurnState).value_or(0);
      a.board_mask = memory
                         .read_u16(turn_state + offsetof(bk::TurnState, slots) +
                                   sizeof(bk::TurnSlot) * kAutoMember +
                                   offsetof(bk::TurnSlot, commandMasks) + 2 * kBoardMaskWord)
                         .value_or(0);
      const u8 id =
          memory
              .read_u8(kWork + kRecordBytes * kAutoMember + offsetof(CharacterRecord, characterId))
              .value_or(0);
      a.learnt = memory
                     .read_u16(kGameData + offsetof(GameData, skills) +
                               sizeof(qel_testkit::menu::CharacterSkills) * id +
                               offsetof(qel_testkit::menu::CharacterSkills, levelSkills))
                     .value_or(0);
      if (auto read = read_state(memory, *a.before); !read) error_ = read.error();
      actions_.push_back(std::move(a));
      walked_ = false;
      arm(memory);
    } else if (call.name == "yield" && !actions_.empty() && !actions_.back().resolved &&
               qel_core::runtime::YieldReason::from_raw(call.arg(0)).kind ==
                   qel_core::runtime::YieldReason::Kind::Poll) {
      CommittedAction& a = actions_.back();
      if (walked_) {
        if (auto read = read_state(memory, *a.after); !read) error_ = read.error();
        a.resolved = true;
      } else {
        walked_ = memory.read_u8(kTargetSlot).value_or(0) == kEndOfWalk;
        arm(memory);
      }
    }
    return services_.import(call, memory);
  }

  const std::vector<CommittedAction>& actions() const { return actions_; }
  const std::string& error() const { return error_; }

 private:
  void arm(GameMemory& memory) {
    if (!memory.write_u32(kPollCount, kPollBudget)) error_ = "no poll counter";
  }
  qel_core::runtime::Services& services_;
  std::vector<CommittedAction> actions_;
  bool walked_ = false;
  std::string error_;
};

// The hit points the results of an action leave: damage takes them down to zero at least,
// recovery brings them up to the maximum at most.
void apply_results(const bk::BattleWork& after, std::array<s32, 11>& hp,
                   const std::array<s32, 11>& max_hp) {
  for (u32 s = 0; s < 11; ++s) {
    const u8 code = after.resultCode[s];
    const s32 amount = static_cast<s16>(after.damage[s]);
    if (code == 0 || code == 5) hp[s] = std::max(0, hp[s] - amount);
    if (code == 2) hp[s] = std::min(max_hp[s], hp[s] + amount);
  }
}

class BattleRunActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = run.start(QEL_BATTLE_RUN_ACTIONS_DESCRIPTION, kShatter);
    ASSERT_TRUE(started) << started.error();
    recorder = std::make_unique<ActionRecorder>(run.runtime().services());
    run.runtime().module().set_handler(recorder.get());
  }
  void TearDown() override { run.runtime().module().set_handler(&run.runtime().services()); }
  u8 actor() {
    const u32 turn_state = run.word(bk::kTurnState);
    return turn_state != 0 ? run.byte(turn_state + offsetof(bk::TurnState, actorSlot)) : 0xFF;
  }
  // One host frame; from the first ring on, the turns' actors.
  std::expected<void, std::string> frame() {
    const std::size_t committed = recorder->actions().size();
    auto ran = run.frame();
    for (std::size_t k = committed; k < recorder->actions().size(); ++k)
      commit_frames.push_back(frame_seeds.size());
    frame_seeds.push_back(run.word(kRandSeed));
    frame_acting.push_back(run.byte(kActingSlot));
    const u8 acting = run.byte(kActingSlot);
    if (!rings.empty() && (turns.empty() || turns.back() != acting)) turns.push_back(acting);
    return ran;
  }
  // The battle fought to its results: the pad member strikes at each of its rings, the rest
  // acts by itself; the slots whose rings showed and the actors of the turns.
  std::expected<void, std::string> fight() {
    for (int n = 0; n < kBattleFrames && !steps.results_wait(); ++n) {
      if (steps.at_ring()) {
        if (rings.empty()) turns.push_back(run.byte(kActingSlot));
        rings.push_back(actor());
        for (const std::uint16_t raw : {kPadCircle, kPadSquare, kPadCross}) {
          if (auto pressed = steps.press(raw); !pressed) return std::unexpected(pressed.error());
        }
        continue;
      }
      if (auto ran = frame(); !ran) return ran;
    }
    if (!steps.results_wait()) return std::unexpected("the results never waited");
    return {};
  }
  GameData game_data() {
    return bk::get<GameData>(run.runtime().memory(), kGameData).value_or(GameData{});
  }

  BattleRun run;
  // Presses over the recording frames.
  BattleSteps steps{[this]() -> qel_game::boot::GameRuntime& { return run.runtime(); },
                    [this] { return frame(); }};
  std::unique_ptr<ActionRecorder> recorder;
  std::vector<u8> rings;  // the actor at each ring shown
  std::vector<u8> turns;  // the actors of the turns one after another, a slot's next turn apart
  std::vector<u32> frame_seeds;            // the seed after each host frame
  std::vector<u8> frame_acting;            // the acting slot after each host frame
  std::vector<std::size_t> commit_frames;  // each action's host frame
};

// Every action committed in the battle, the pad member's strikes, the automatic member's
// attacks and the enemy's command, resolves as the model of the resolution does from the state
// before it: the actor, targets, amounts, result codes, message, records and seed. The hit
// points each action finds are those the earlier actions' results left.
TEST_F(BattleRunActionsTest, EveryCommittedActionResolvesAsTheModelDoes) {
  auto fought = fight();
  ASSERT_TRUE(fought) << fought.error();
  ASSERT_TRUE(recorder->error().empty()) << recorder->error();
  const auto& actions = recorder->actions();
  ASSERT_GE(actions.size(), 3u);
  std::array<s32, 11> hp{}, max_hp{};
  for (u32 s = 0; s < 11; ++s) {
    hp[s] = actions[0].before->work.records[s].pilot.hp;
    max_hp[s] = actions[0].before->work.records[s].pilot.maxHp;
  }
  std::array<u32, 11> acted{};
  u32 damage_done = 0;
  for (std::size_t n = 0; n < actions.size(); ++n) {
    SCOPED_TRACE("action " + std::to_string(n));
    const CommittedAction& a = actions[n];
    ASSERT_TRUE(a.resolved);
    const bk::BattleWork& before = a.before->work;
    const u8 attacker = before.attackerIndex;
    ASSERT_LT(attacker, 11);
    ++acted[attacker];
    for (u32 s = 0; s < 11; ++s) EXPECT_EQ(before.records[s].pilot.hp, hp[s]) << "slot " << s;
    // The enemy's target is its script's pick, the weakest member as the picker's model finds
    // it from the battle at the commit (the pick draws no random number).
    if (attacker == kEnemySlot) {
      battle_ai_model::Rand no_draws{a.before->seed};
      const battle_ai_model::Ins pick_party_weakest{71, 4, 0, 0};
      EXPECT_EQ(before.targetMask, battle_ai_model::model_pick(
                                       a.pickers, attacker, pick_party_weakest, 0, {}, no_draws));
      EXPECT_EQ(no_draws.draws, 0u);
    }
    // One target, never the actor itself (the automatic member may strike the other member).
    EXPECT_EQ(std::popcount(before.targetMask), 1);
    EXPECT_EQ(before.targetMask & (1u << attacker), 0u);
    auto want = std::make_unique<ActionState>(*a.before);
    model::ActionModel{*want}.resolve();
    EXPECT_EQ(difference(*a.after, *want), "");
    EXPECT_NE(a.after->seed, a.before->seed);
    const u32 target = static_cast<u32>(std::countr_zero(before.targetMask));
    damage_done += a.after->work.damage[target];
    // Real commands: a hit takes more than the least point.
    if (a.after->work.resultCode[target] == 0) {
      EXPECT_GT(a.after->work.damage[target], 1u);
    }
    apply_results(a.after->work, hp, max_hp);
  }
  // No turn went by without its action read: the actors of the actions are those of the turns.
  std::vector<u8> attackers;
  for (const CommittedAction& a : actions) {
    if (attackers.empty() || attackers.back() != a.before->work.attackerIndex)
      attackers.push_back(a.before->work.attackerIndex);
  }
  EXPECT_EQ(attackers, turns);
  EXPECT_EQ(acted[kPadMember], std::count(rings.begin(), rings.end(), kPadMember));
  EXPECT_GT(acted[kPadMember], 0u);
  EXPECT_GT(acted[kAutoMember], 0u);
  EXPECT_GT(acted[kEnemySlot], 0u);
  EXPECT_GT(damage_done, 0u);
  // The last action took the enemy's last hit points, and the battle shows what they left.
  EXPECT_EQ(hp[kEnemySlot], 0);
  for (u32 s : {0u, 1u, 3u}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(run.runtime().memory().read_u16(bk::combatant_address(s) + kHp).value_or(0),
              static_cast<u32>(hp[s]));
  }
}

// The member under the automatic status never gets the ring: its turns run the automatic
// action, each committing an attack (on the enemy or the other member) of the strength and on
// the target the action's draws give; the pad member's turns all show the ring.
TEST_F(BattleRunActionsTest, TheAutomaticMemberActsWithoutTheRing) {
  auto fought = fight();
  ASSERT_TRUE(fought) << fought.error();
  ASSERT_FALSE(rings.empty());
  for (const u8 r : rings) EXPECT_EQ(r, kPadMember);
  u32 automatic = 0;
  for (const CommittedAction& a : recorder->actions()) {
    const u8 attacker = a.before->work.attackerIndex;
    EXPECT_EQ(a.automatic, attacker == kAutoMember) << int(attacker);
    automatic += a.automatic ? 1 : 0;
  }
  EXPECT_GT(automatic, 0u);
  // Each automatic turn draws in the frame after the one its turn began in: the model of the
  // automatic action from the seed at that frame's start gives the committed strength and
  // target, and the seed the frame ends with.
  const auto& actions = recorder->actions();
  std::size_t previous = 0;
  for (std::size_t n = 0; n < actions.size(); ++n) {
    const CommittedAction& a = actions[n];
    const std::size_t commit = commit_frames[n];
    if (!a.automatic) {
      previous = commit;
      continue;
    }
    SCOPED_TRACE("action " + std::to_string(n));
    std::size_t start = commit;
    while (start > previous && !(frame_acting[start] == kAutoMember &&
                                 (start == 0 || frame_acting[start - 1] != kAutoMember))) {
      --start;
    }
    ASSERT_GT(start, previous);
    ASSERT_LT(start + 1, frame_seeds.size());
    const bk::Combatant& c = a.before->work.records[kAutoMember];
    battle_auto_action_model::Member m{};
    m.seed = frame_seeds[start];
    m.actor = kAutoMember;
    m.id = c.pilot.characterId;
    m.in_gear = (c.battleFlags & 0x80) != 0;
    m.seals = c.pilot.statusWords[0];
    m.board_mask = a.board_mask;
    m.learnt = a.learnt;
    m.attackable = a.attackable;
    m.ep = c.pilot.ep;
    m.cost = a.before->work.partyCommands[kAutoMember][kFirstArt].cost;
    const battle_auto_action_model::Outcome o = battle_auto_action_model::model(m);
    EXPECT_EQ(o.kind, battle_auto_action_model::kAttack);
    EXPECT_EQ(o.variant, a.before->work.commandIndex);
    EXPECT_EQ(1u << o.target, a.before->work.targetMask);
    EXPECT_EQ(o.seed, frame_seeds[start + 1]);
    previous = commit;
  }
}

// After the win, written back to the game data: each member's hit points as the battle left
// them, the enemy's experience split between both pools of each (weights 5 and 5), a level of
// the first kind for the member the growth file's step lets rise, with the stat its record aims
// far above rising and those aimed below staying; the gold and both won items.
TEST_F(BattleRunActionsTest, TheGameDataAfterTheWinHoldsTheResultsRulesGive) {
  constexpr u32 kExperience = 30, kGold = 120, kPool = kExperience / 2;
  auto ring = run.steps().run_to_ring();
  ASSERT_TRUE(ring) << ring.error();
  const GameData start = game_data();
  // Once the set-up has cleared the work record, the enemy's drop: an item the inventory holds
  // and a weapon it does not.
  constexpr u32 kDrops = kWork + offsetof(bk::BattleWork, dropCategories);
  constexpr u32 kDropIds = kWork + offsetof(bk::BattleWork, dropIds);
  constexpr u8 kItems = 3, kWeapons = 1, kHeldItem = 3, kNewWeapon = 9;
  auto& memory = run.runtime().memory();
  ASSERT_TRUE(memory.write_u8(kDrops, kItems) && memory.write_u8(kDropIds, kHeldItem));
  ASSERT_TRUE(memory.write_u8(kDrops + 1, kWeapons) && memory.write_u8(kDropIds + 1, kNewWeapon));
  auto fought = fight();
  ASSERT_TRUE(fought) << fought.error();
  // A member down at the end comes back with one hit point: the pad member, whom the enemy and
  // the automatic member struck, is.
  constexpr u32 kStatus1 = offsetof(CharacterRecord, statusWords) + 2;
  std::array<u32, 2> written_hp{};
  for (u32 s = 0; s < 2; ++s) {
    const u32 record = bk::combatant_address(s);
    const u16 down = memory.read_u16(record + kStatus1).value_or(0);
    written_hp[s] = down >= 0x4000 ? 1 : memory.read_u16(record + kHp).value_or(0);
  }
  EXPECT_EQ(written_hp[kPadMember], 1u);
  auto left = run.steps().confirm_results();
  ASSERT_TRUE(left) << left.error();

  const GameData after = game_data();
  const struct {
    u32 character;
    u32 levels;
    u32 next_a;  // the experience still needed for the next level
  } members[] = {{kAutoMember, 1, 50 - (kPool - 10)}, {kPadMember, 0, 40 - kPool}};
  for (const auto& m : members) {
    SCOPED_TRACE(m.character);
    const CharacterRecord& was = start.characters[m.character];
    const CharacterRecord& now = after.characters[m.character];
    EXPECT_EQ(now.hp, written_hp[m.character]);
    EXPECT_EQ(now.expTotalA, was.expTotalA + kPool);
    EXPECT_EQ(now.expTotalB, was.expTotalB + kPool);
    EXPECT_EQ(now.level, was.level + m.levels);
    EXPECT_EQ(now.level2, was.level2);
    EXPECT_EQ(now.expNextA, m.next_a);
    EXPECT_EQ(now.expNextB, was.expNextB - kPool);
    EXPECT_EQ(now.attack, was.attack + m.levels);
    EXPECT_EQ(now.defense, was.defense);
    EXPECT_EQ(now.speed, was.speed);
    EXPECT_EQ(now.hitRate, was.hitRate);
    EXPECT_EQ(now.evasionRate, was.evasionRate);
  }
  EXPECT_EQ(after.gold, start.gold + kGold);
  EXPECT_EQ(after.itemIds[0], kHeldItem);
  EXPECT_EQ(after.itemCounts[0], start.itemCounts[0] + 1);
  EXPECT_EQ(after.weaponIds[0], kNewWeapon);
  EXPECT_EQ(after.weaponCounts[0], 1);
}

}  // namespace
}  // namespace battle_run_actions_test
}  // namespace battle_run

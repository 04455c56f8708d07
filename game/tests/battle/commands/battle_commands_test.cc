// The command executors in the translated module: the attack step's approach, next step command,
// events and the struck enemy's reaction rules; the art's commit, events and wait; the item's
// effects as one table of cases on a target (flags, amount, statuses against results, statuses
// and messages), its refusal by a gear and its stock.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_commands_ids.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/shared/host/call_log.h"

namespace battle_commands_test {
namespace {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using call_log::Call;

// Combatant records start at kWork, 368 bytes apart, and the constants from kProtection to
// kBattleFlags are offsets inside one record. The names built on kWork are absolute addresses, so
// they must not be added to record(s).
constexpr u32 kWork = game_globals::battle_area + 36408, kCombatantBytes = 368;
constexpr u32 kProtection = 52, kFlags36 = 54, kWeakness = 56, kExpNextA = 68, kExpNextB = 72;
constexpr u32 kHp = 76, kMaxHp = 78, kEp = 80, kMaxEp = 82, kCharacterId = 86;
constexpr u32 kStatus = 122, kUseCounts = 144, kGearDefense = 317, kBattleFlags = 346;
// Each party member owns a run of 38 commands on foot and 42 in a gear, 40 bytes each. Three
// members on foot take 3 * 38 * 40 = 4560 bytes, which is exactly the distance between the two
// tables.
constexpr u32 kPartyCommands = kWork + 4184, kGearCommands = kWork + 8744, kCommandBytes = 40;
constexpr u32 kDamage = kWork + 24428, kResultCodes = kWork + 24480;
constexpr u32 kTargetMask = kWork + 24492, kTargetMask2 = kWork + 24494;
constexpr u32 kShown = kWork + 24496, kRevived = kWork + 24502, kMessage = kWork + 24519;
// The areas here are contiguous: 4 + 11 slots * 28 bytes = 312, where the events begin, and 312 +
// 32 events * 72 bytes = 2616, where kKnockedOut lies.
constexpr u32 kArea = game_globals::battle_area, kSlots = kArea + 4, kSlotBytes = 28, kGearByte = 4;
constexpr u32 kEvents = kArea + 312, kEventBytes = 72;
constexpr u32 kEventTargetMask = 22, kEventActor = 35, kEventParameter = 58, kEventType = 71;
constexpr u32 kKnockedOut = kArea + 2616;
// kTurnState holds a pointer to the turn block, not the block itself. The block opens with 64
// bytes per slot, and the offsets on the next line are counted from its start.
constexpr u32 kTurnState = game_globals::battle_turn_state, kTurnSlotBytes = 64, kTargetSlot = 60;
constexpr u32 kEventCursor = 730, kActionFinished = 731, kStepCommand = 732, kChosenArt = 742;
constexpr u32 kTurnQueue = game_globals::battle_turn_queue,
              kSlotBitsTable = game_globals::battle_slot_bits,
              kFlagBitsTable = game_globals::battle_flag_bits;
constexpr u32 kApproachDone = game_globals::battle_attack_approach_done,
              kNextStepTable = game_globals::battle_combo_next_step_table;
constexpr u32 kPartyCharacterIds = game_globals::battle_party_character_ids,
              kSlotFlags = game_globals::battle_slot_flags;
// The reaction and AI tables are indexed by enemy number, which is the slot minus 3, because slots
// 0 to 2 belong to the party.
constexpr u32 kReactions = game_globals::battle_enemy_reactions,
              kAiBlocks = game_globals::battle_enemy_ai_blocks, kAiBytes = 64, kReactionRules = 8;
constexpr u32 kActionList = game_globals::battle_action_list;
constexpr u32 kSoundsEnabled = game_globals::battle_command_menu_sounds_enabled,
              kResultsFromItem = game_globals::battle_results_from_item;
constexpr u32 kAliveMask = game_globals::battle_alive_mask,
              kCandidateMask = game_globals::battle_target_candidate_mask,
              kCursorSlot = game_globals::battle_target_cursor_slot;
constexpr u32 kItemEffects = game_globals::battle_item_effects,
              kItemCounts = game_globals::battle_item_counts,
              kItemIds = game_globals::battle_item_ids;
constexpr u32 kChosenRow = game_globals::battle_item_menu_chosen_row,
              kChosenColumn = game_globals::battle_item_menu_chosen_column;
constexpr u32 kSavedSeals = game_globals::battle_saved_command_seals, kUi = game_globals::battle_ui;
constexpr u32 kGameData = game_globals::game_data, kCharacters = kGameData + 0x026C,
              kCharacterBytes = 164;
constexpr u32 kSkills = kGameData + 0x16C0, kSkillBytes = 32;
constexpr u32 kOverlayData = 0x800C2000, kOverlayDataEnd = 0x800D3A00;
constexpr u32 kSlotCount = 11;

const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

// Public, so that the cases' setters and checks can reach the helpers.
class BattleCommandsTest : public qel_testkit::ModuleTest {
 public:
  // Cases that loop over a table call this again for each row, so it has to rebuild the whole
  // starting state. The clearing comes first, since the values set below would otherwise be wiped.
  void SetUp() override {
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    std::memset(memory + kOverlayData, 0, kOverlayDataEnd - kOverlayData);
    std::memset(memory + kArgs, 0, 0x40000);
    // Entry s of both tables is the one-bit mask 1 << s, so entry 5 is 0x0020. Target masks in the
    // expectations are written in the same form.
    for (u32 s = 0; s < 16; ++s) {
      set_half(kSlotBitsTable + 2 * s, static_cast<u16>(1u << s));
      set_half(kFlagBitsTable + 2 * s, static_cast<u16>(1u << s));
    }
    // HP starts at 500 of 800, which leaves room to see a change in either direction: the largest
    // heal in the tables, 300, just reaches the maximum, and a hit of 150 leaves 350.
    for (u32 s = 0; s < kSlotCount; ++s) {
      set_byte(kTurnQueue + s, 1);
      set_half(record(s) + kHp, 500);
      set_half(record(s) + kMaxHp, 800);
    }
    std::memset(memory + kEvents, 0, 32 * kEventBytes);
    set(kTurnState, kTurnStateBlock);
    set(kUi, kUiBlock);
    set(kFrameLimit, 100);
    set(kFinishAfter, 2);
    set(kShownCommand, 0x1234);
    // Sounds start enabled so that a command which runs can be seen turning them off, and one that
    // refuses its input can be seen leaving them alone.
    set_byte(kSoundsEnabled, 1);
  }

  // Arguments go into consecutive words from kArgs, where the test entry picks them up. A failed
  // call is recorded as a test failure and yields 0, so the case carries on to its other checks.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 k = 0;
    for (const u32 a : args) set(kArgs + 4 * k++, a);
    const auto r = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(r) << "entry " << entry << ": " << (r ? "" : r.error().message());
    return r.value_or(0);
  }
  // Returns the logged calls with the given tags and leaves out the rest, so a comparison pins the
  // order among those tags while saying nothing about other calls in between.
  std::vector<Call> calls(std::initializer_list<u32> tags) const {
    return kCalls.read(memory, tags);
  }
  Call logged(u32 tag, std::initializer_list<u32> args) const { return kCalls.logged(tag, args); }

  static u32 record(u32 s) { return kWork + kCombatantBytes * s; }
  static u32 event(u32 e) { return kEvents + kEventBytes * e; }
  // Addresses kTurnStateBlock directly instead of following the pointer, which holds because SetUp
  // points kTurnState at that block.
  static u32 turn(u32 field) { return kTurnStateBlock + field; }
  // Writes the target byte in the slot's own 64-byte part of the turn block; for slot 1 that is
  // offset 64 + 60 = 124.
  void aim(u32 s, u32 t) { set_byte(kTurnStateBlock + kTurnSlotBytes * s + kTargetSlot, t); }
};

// ---- The attack step ----

class AttackStepTest : public BattleCommandsTest {
 protected:
  // The attacker is a party slot and the target an enemy slot. Slot 5 is enemy 2, so the rule
  // machine's calls are logged with 2 while the other calls carry 5.
  static constexpr u32 kActor = 1, kEnemy = 5;
  void SetUp() override {
    BattleCommandsTest::SetUp();
    aim(kActor, kEnemy);
    // Each entry holds 100 plus its own index, so the step read back shows which entry was used.
    // The index is 3 * step + paid - 1, with eight steps and three possible payments.
    for (u32 k = 0; k < 24; ++k) set_byte(kNextStepTable + k, static_cast<u8>(100 + k));
    set_byte(kPartyCharacterIds + kActor, 3);
  }
  // Reaction rules for enemy 2 (slot 5): instructions of four bytes, then an end byte.
  void rules(std::initializer_list<std::array<u8, 4>> ins) {
    // Instructions are written end to end, because the machine moves on by four bytes after each
    // one.
    u32 a = kScript;
    for (const auto& i : ins) {
      for (u32 k = 0; k < 4; ++k) set_byte(a++, i[k]);
    }
    // 0xFF stops the rule loop. It also has bit 0x80 set, so a skip over the last rule's actions
    // comes to rest on it too.
    set_byte(a, 0xFF);
    // This byte arms the enemy's reaction; with it at 0 the script below is not run even though
    // its pointer is set.
    set_byte(kReactions + 4 * (kEnemy - 3), 1);
    set(kAiBlocks + kAiBytes * (kEnemy - 3) + kReactionRules, kScript);
  }
  u32 strike(u32 paid) { return call(kAttackStep, {kActor, paid}); }
};

// A first strike joins the target's group by a call that depends on the gear, and a second strike
// joins nothing. The done mark, not the identity of the target, decides this.
TEST_F(AttackStepTest, OnlyTheFirstStrikeMovesTheAttacker) {
  struct Case {
    const char* name;
    bool in_gear;
    u8 character;
    std::vector<u32> joins;  // tags
  };
  const std::vector<Case> cases = {
      {"on foot", false, 3, {kTagJoin}},
      {"in a gear", true, 3, {kTagJoinEmpty}},
      {"character 4 stays in place", false, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Byte 1 of the slot's 8-byte flag entry tells whether the member fights in a gear.
    set_byte(kSlotFlags + 8 * kActor + 1, c.in_gear ? 1 : 0);
    set_byte(kPartyCharacterIds + kActor, c.character);
    strike(1);
    std::vector<u32> tags;
    for (const Call& j : calls({kTagJoin, kTagJoinEmpty})) {
      tags.push_back(j.tag);
      EXPECT_EQ(j.args[0], kActor);
      EXPECT_EQ(j.args[1], kEnemy);
    }
    EXPECT_EQ(tags, c.joins);
    // The mark is set for character 4 as well, who makes no move, so it records that the approach
    // was dealt with and not that anyone walked.
    EXPECT_EQ(byte(kApproachDone), 1);
    set(kLog, 0);
    // The log was just emptied and the target changed to slot 7, so a join here could come only
    // from the second strike.
    aim(kActor, 7);
    strike(2);
    EXPECT_TRUE(calls({kTagJoin, kTagJoinEmpty}).empty());
  }
}

// On foot, steps 0 to 7 go through the table: step 5 with three points reads entry 3 * 5 + 2 = 17,
// and step 7 with two reads 22. From step 8 on, the step is a finishing one and must be learnt. In
// a gear the step goes up by one whatever was paid.
TEST_F(AttackStepTest, NextStepCommand) {
  struct Case {
    const char* name;
    bool in_gear;
    u8 step;
    u32 paid;
    // Bit step - 8 marks a finishing step as learnt: step 10 needs bit 2, so 0x0004 has it and
    // 0x0003 does not. Step 30 would need bit 22, which a halfword cannot hold.
    u16 counter_skills;
    u8 next;
    // A result of 1 tells the caller that the attack is over, 0 that another strike may follow.
    u32 result;
  };
  const std::vector<Case> cases = {
      {"on foot from step 0, one point", false, 0, 1, 0, 100, 0},
      {"on foot from step 5, three points", false, 5, 3, 0, 100 + 17, 0},
      {"on foot from step 7, two points", false, 7, 2, 0, 100 + 22, 0},
      {"in a gear the step counts on", true, 5, 3, 0, 6, 0},
      {"a learnt finishing step stays and ends the attack", false, 10, 2, 0x0004, 10, 1},
      {"an unlearnt finishing step falls back to 7", false, 10, 2, 0x0003, 7, 0},
      {"a finishing step past bit 15 is never learnt", false, 30, 1, 0xFFFF, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    set_byte(kSlotFlags + 8 * kActor + 1, c.in_gear ? 1 : 0);
    set_byte(turn(kStepCommand), c.step);
    // The skills are looked up by character, not by slot: record 3 is used because SetUp put
    // character 3 into the actor's slot.
    set_half(kSkills + kSkillBytes * 3, c.counter_skills);
    EXPECT_EQ(strike(c.paid), c.result);
    EXPECT_EQ(byte(turn(kStepCommand)), c.next);
    // The commit takes the step already advanced, less one, as its animation. The last value is
    // the event cursor at that moment, 0 here because an unprotected target gets no announcement
    // event first.
    EXPECT_EQ(calls({kTagCommit}),
              (std::vector<Call>{logged(kTagCommit, {kActor, 1u << kEnemy, c.next - 1u, 0})}));
  }
}

TEST_F(AttackStepTest, EventsAndResults) {
  // Protection bit 0x0800 is what brings the announcement event before the strike; the other cases
  // leave it clear and find the strike's event at index 0.
  set_half(record(kEnemy) + kProtection, 0x0800);
  set(kCommitTargets, 0x0060);
  set(kShownCommand, 0x0177);
  set(kDamage + 4 * kEnemy, 30);
  // Result code 0 means damage, so the 30 points are taken from the target's 500 HP.
  set_byte(kResultCodes + kEnemy, 0);
  // A value left in the event beforehand, to show that the announcement does not write its target
  // mask field.
  set_half(event(0) + kEventTargetMask, 0x0040);
  strike(1);
  // The announcement of the targeting, then the strike's own event from the commit.
  EXPECT_EQ(byte(event(0) + kEventType), 243);
  EXPECT_EQ(byte(event(0) + kEventActor), kActor);
  // The announcement carries the target as a bit in its parameter, 1 << 5 = 0x0020, and not in the
  // mask field.
  EXPECT_EQ(half(event(0) + kEventParameter), 1u << kEnemy);
  EXPECT_EQ(half(event(0) + kEventTargetMask), 0x0040);
  // The event type is the low byte of the shown command the commit left: 0x0177 gives 0x77.
  EXPECT_EQ(byte(event(1) + kEventType), 0x77);
  EXPECT_EQ(byte(event(1) + kEventActor), kActor);
  // The mask comes from the commit's own result, 0x0060, and not from the single slot 5 that was
  // aimed at. Taking it before the commit would give 0x0020.
  EXPECT_EQ(half(event(1) + kEventTargetMask), 0x0060);
  EXPECT_EQ(byte(turn(kEventCursor)), 2);
  EXPECT_EQ(calls({kTagCommit})[0].args[3], 1u);  // committed after the announcement
  EXPECT_EQ(calls({kTagTell}), (std::vector<Call>{logged(kTagTell, {kActor, kEnemy})}));
  // The results of the strike's event are applied.
  EXPECT_EQ(half(record(kEnemy) + kHp), 470);
}

// In the scripts an opcode with bit 0x80 is a condition that holds when its second byte is
// non-zero, and the others are actions that write their second byte into the list. A failed
// condition skips forward to the next opcode with bit 0x80, so in the second case action 1 is
// passed over and action 2 still gets list index 0.
TEST_F(AttackStepTest, TheStruckEnemyReacts) {
  struct Case {
    const char* name;
    u16 status1;
    u16 protection;
    bool armed;
    std::vector<std::array<u8, 4>> script;
    std::vector<Call> machine;  // evaluations and actions, in order
    bool executes;
    u32 result;
  };
  // The first argument is the enemy number, 5 - 3 = 2, not the slot.
  const auto eval = [&](u32 op) { return logged(kTagEvaluate, {2, op}); };
  const auto run = [&](u32 op, u32 index) { return logged(kTagRunAction, {2, op, index}); };
  const std::vector<Case> cases = {
      {"a condition that holds, then an action that writes the list",
       0,
       0,
       true,
       {{0x81, 1, 0, 0}, {1, 4, 0, 0}},
       {eval(0x81), run(1, 0)},
       true,
       0},
      {"a rule whose condition fails is skipped",
       0,
       0,
       true,
       {{0x81, 0, 0, 0}, {1, 4, 0, 0}, {0x82, 1, 0, 0}, {2, 5, 0, 0}},
       {eval(0x81), eval(0x82), run(2, 0)},
       true,
       0},
      {"an empty list plays nothing, though the rules ran",
       0,
       0,
       true,
       {{0x81, 1, 0, 0}, {1, 0, 0, 0}},
       {eval(0x81), run(1, 0)},
       false,
       0},
      {"opcode 98 ends the attack", 0, 0, true, {{98, 4, 0, 0}}, {run(98, 0)}, true, 1},
      {"the end byte 0xFD stops the rules",
       0,
       0,
       true,
       {{0xFD, 0, 0, 0}, {1, 4, 0, 0}},
       {},
       false,
       0},
      {"an enemy without reaction rules", 0, 0, false, {{1, 4, 0, 0}}, {}, false, 0},
      {"a knocked-out enemy does not react", 0x8000, 0, true, {{1, 4, 0, 0}}, {}, false, 0},
      {"unless it is protected", 0x8000, 0x0800, true, {{1, 4, 0, 0}}, {run(1, 0)}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Group 1 is the second status halfword, and its bit 0x8000 marks the target as knocked out.
    // Protection bit 0x0800 overrides that, as the last two cases show.
    set_half(record(kEnemy) + kStatus + 2, c.status1);
    set_half(record(kEnemy) + kProtection, c.protection);
    // Filled with non-zero bytes so that a list left uncleared would look like one with actions
    // and be executed in the cases that expect nothing.
    std::memset(memory + kActionList, 0x5A, 256);
    // Written out here instead of through rules(), which arms the enemy unconditionally; one case
    // needs a script that is present but not armed.
    u32 a = kScript;
    for (const auto& i : c.script) {
      for (u32 k = 0; k < 4; ++k) set_byte(a++, i[k]);
    }
    set_byte(a, 0xFF);
    set_byte(kReactions + 4 * (kEnemy - 3), c.armed ? 1 : 0);
    set(kAiBlocks + kAiBytes * (kEnemy - 3) + kReactionRules, kScript);
    EXPECT_EQ(strike(1), c.result);
    EXPECT_EQ(calls({kTagEvaluate, kTagRunAction}), c.machine);
    // Whether the list is played depends on what the actions wrote. An action whose second byte is
    // 0 runs but leaves the first entry empty, so nothing is executed.
    EXPECT_EQ(calls({kTagListExecute}).size(), c.executes ? 1u : 0u);
    if (c.executes) {
      // The list is executed for the slot, 5, while the rules ran under the enemy number, 2.
      EXPECT_EQ(calls({kTagListExecute})[0].args[0], kEnemy);
    }
  }
}

// The wisp's reaction commits its counterattack inside the strike, over the work area: the
// strike's event still takes the strike's results, and the strike's commit is what the work
// area and the turn hold after it.
TEST_F(AttackStepTest, TheStrikesResultsAreKeptAcrossACounterattackInsideIt) {
  // Two single bytes of the work area that the counterattack's commit also overwrites, with its
  // own slot and with 9.
  constexpr u32 kAttacker = kWork + 24513, kCommand = kWork + 24514;
  rules({{0x81, 1, 0, 0}, {1, 4, 0, 0}});
  set(kListCommits, 1);
  set(kCommitTargets, 0x0020);
  set(kShownCommand, 0x0177);
  set(kDamage + 4 * kEnemy, 30);
  set_byte(kResultCodes + kEnemy, 0);
  // 255 means no result for a slot. The counterattack sets every code to 7, so any of these that
  // is not put back shows up.
  for (const u32 s : {0u, 2u, kActor}) set_byte(kResultCodes + s, 255);
  // This value and the two below differ from what the counterattack writes (0x0003, slot 5 and 9),
  // so finding them again proves that they were restored.
  set_half(kTargetMask2, 0x0071);
  set_byte(kAttacker, 4);
  set_byte(kCommand, 6);
  strike(1);
  // Without this the checks below would also pass when no counterattack had taken place.
  ASSERT_EQ(calls({kTagListExecute}).size(), 1u);
  EXPECT_EQ(half(record(kEnemy) + kHp), 470) << "the strike's damage";
  // The counterattack leaves an amount of 901 for this slot; with its results applied, the HP
  // could not still be 500.
  EXPECT_EQ(half(record(kActor) + kHp), 500) << "not the counterattack's";
  EXPECT_EQ(byte(event(0) + kEventType), 0x77) << "the strike's own event";
  EXPECT_EQ(half(event(0) + kEventTargetMask), 0x0020);
  EXPECT_EQ(word(kDamage + 4 * kEnemy), 30u);
  EXPECT_EQ(byte(kResultCodes + kEnemy), 0);
  EXPECT_EQ(byte(kResultCodes + kActor), 255);
  EXPECT_EQ(half(kTargetMask), 0x0020);
  EXPECT_EQ(half(kTargetMask2), 0x0071);
  EXPECT_EQ(half(kShown), 0x0177);
  EXPECT_EQ(byte(kAttacker), 4);
  EXPECT_EQ(byte(kCommand), 6);
  // Entry 0 of the next step table, for step 0 and one point. The counterattack leaves 77 in the
  // same byte.
  EXPECT_EQ(byte(turn(kStepCommand)), 100) << "the strike's next step";
}

// The script holds a condition and no action, so nothing but the clearing itself can turn the
// bytes to 0. The 256 bytes make up 32 list entries of 8 bytes.
TEST_F(AttackStepTest, TheActionListIsClearedBeforeTheRules) {
  rules({{0x81, 1, 0, 0}});
  std::memset(memory + kActionList, 0x5A, 256);
  strike(1);
  for (u32 b = 0; b < 256; ++b) ASSERT_EQ(byte(kActionList + b), 0) << b;
}

// A party slot has no enemy number, since 2 - 3 would fall before the tables, so no rules may run
// for it. The target is still told about its attacker.
TEST_F(AttackStepTest, APartyTargetHasNoReaction) {
  aim(kActor, 2);
  rules({{1, 4, 0, 0}});
  strike(1);
  EXPECT_TRUE(calls({kTagEvaluate, kTagRunAction, kTagListExecute}).empty());
  EXPECT_EQ(calls({kTagTell}), (std::vector<Call>{logged(kTagTell, {kActor, 2})}));
}

// ---- The art ----

TEST_F(BattleCommandsTest, ArtOnFootAndInAGear) {
  // One art on foot and one in a gear. The two differ in the command table, in where the arts
  // begin inside a member's run, and in bit 0 of the command's flags.
  struct Case {
    const char* name;
    bool in_gear;
    u16 flags;
    u32 command;  // address of the art's command
    u8 step;
    u16 targets;
  };
  const u32 s = 2;
  const std::vector<Case> cases = {
      {"on foot at the cursor", false, 0x1000, kPartyCommands + kCommandBytes * (38 * s + 25), 26,
       1u << 6},
      {"in a gear on every candidate", true, 0x1001, kGearCommands + kCommandBytes * (42 * s + 24),
       25, 0x0118},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    set_byte(kSlotFlags + 8 * s + 1, c.in_gear ? 1 : 0);
    // Arts follow the other commands of a member: on foot art 3 is command 22 + 3 = 25, in a gear
    // 21 + 3 = 24. The step command is that index plus one, and the commit takes the index itself
    // as its animation.
    set_byte(turn(kChosenArt), 3);
    set_half(c.command, c.flags);
    set_byte(kCursorSlot, 6);
    // Slots 3, 4 and 8. Flag bit 0 of the art selects this whole mask; with the bit clear only the
    // cursor's slot 6 is targeted.
    set_half(kCandidateMask, 0x0118);
    aim(s, 6);
    // An event still in use from before, which has to be gone by the time the art queues its own.
    set_half(event(7) + 0, 1);
    set_byte(event(7) + kEventType, 9);
    call(kArt, {s});
    EXPECT_EQ(byte(kSoundsEnabled), 0);
    EXPECT_EQ(byte(event(7) + kEventType), 255);  // every event freed first
    EXPECT_EQ(byte(turn(kStepCommand)), c.step);
    // The exact order counts here: reacting enemies, commit, camera, then the next menu. The
    // camera mask adds the actor to the targets, so on foot it is 0x0004 | 0x0040 = 0x0044. The
    // menu's last argument is the next slot after the actor, 3.
    EXPECT_EQ(calls({kTagReactingEvent, kTagCommit, kTagCameraMove, kTagMenuOpen}),
              (std::vector<Call>{logged(kTagReactingEvent, {c.targets, s}),
                                 logged(kTagCommit, {s, c.targets, c.step - 1u, 0}),
                                 logged(kTagCameraMove, {(1u << s) | c.targets}),
                                 logged(kTagMenuOpen, {1, s, 6, s + 1})}));
    // The low byte of the shown command 0x1234 that SetUp hands to the commit.
    EXPECT_EQ(byte(event(0) + kEventType), 0x34);
    EXPECT_EQ(byte(event(0) + kEventActor), s);
    EXPECT_EQ(half(event(0) + kEventTargetMask), c.targets);
    // The enemies among the targets are told, in slot order; the queue closes after the event.
    std::vector<Call> told;
    for (u32 k = 3; k < kSlotCount; ++k) {
      if ((c.targets >> k & 1) != 0) told.push_back(logged(kTagTell, {s, k}));
    }
    EXPECT_EQ(calls({kTagTell}), told);
    // The second value is the event cursor when the queue is closed. It is 1, which shows that the
    // art's event was already in place.
    EXPECT_EQ(calls({kTagCloseQueue}), (std::vector<Call>{logged(kTagCloseQueue, {s, 1})}));
    // SetUp lets the second wait mark the action as finished, so two frames mean that the wait
    // ends as soon as the mark appears.
    EXPECT_EQ(calls({kTagWaitFrame}).size(), 2u);
    EXPECT_EQ(calls({kTagHighlight}), (std::vector<Call>{logged(kTagHighlight, {0})}));
  }
}

// The bounds follow from the table sizes: 38 - 22 = 16 arts on foot and 42 - 21 = 21 in a gear,
// with 48 the first item number refused. The check must come before any side effect, so events,
// log and sounds are all expected untouched.
TEST_F(BattleCommandsTest, AnArtOrItemPastItsTableDoesNothing) {
  struct Case {
    u32 entry;
    bool in_gear;
    u8 chosen;
  };
  for (const Case c : {Case{kArt, false, 16}, Case{kArt, true, 21}, Case{kItem, false, 48}}) {
    SetUp();
    set_byte(kSlotFlags + 1, c.in_gear ? 1 : 0);
    set_byte(turn(kChosenArt), c.chosen);
    set_byte(event(3) + kEventType, 9);
    call(c.entry, {0});
    // The first word of the log is its count, so 0 means that no logged call was made at all.
    EXPECT_EQ(word(kLog), 0u) << c.entry << " " << +c.chosen;
    EXPECT_EQ(byte(event(3) + kEventType), 9);
    EXPECT_EQ(byte(kSoundsEnabled), 1);
  }
}

// The mark is tested before the first wait and is not cleared by the art, so one already set skips
// waiting altogether.
TEST_F(BattleCommandsTest, AnArtAlreadyPlayedWaitsNoFrame) {
  set_byte(turn(kActionFinished), 1);
  call(kArt, {0});
  EXPECT_TRUE(calls({kTagWaitFrame}).empty());
}

// ---- The item ----

struct Item {
  // The cases fill these fields by position: {0, 3, 0, 0x8000} is amount 3, duration 0 and flags
  // 0x8000. Reordering the fields would silently change every case.
  u16 target_flags = 0;
  u8 amount = 0;
  u8 duration = 0;
  u16 flags = 0;
  u16 status = 0;
  u16 animation = 0x0042;
};

// Sets up one item of the effect table and one stock cell. Its helpers are used by the tables'
// free lambdas, which get the fixture as an argument.
class ItemTest : public BattleCommandsTest {
 public:
  // The menu position gives the stock cell as 2 * row + column, so row 2 and column 1 lead to cell
  // 5.
  static constexpr u32 kUser = 0, kId = 7, kCell = 5;
  void SetUp() override {
    BattleCommandsTest::SetUp();
    set_byte(turn(kChosenArt), kId);
    set_byte(kChosenRow, 2);
    set_byte(kChosenColumn, 1);
    set_byte(kItemCounts + kCell, 3);
    // The id in the cell differs from kId on purpose: the effects are read from the chosen number,
    // while the cell is found from the menu position.
    set_byte(kItemIds + kCell, 60);
    set_half(kAliveMask, 0x07FF);
    // A leftover that using an item has to clear.
    set_half(kKnockedOut, 0x0010);
  }
  // Fills the item's 16-byte effect record from byte 4 on. It must run after SetUp, which resets
  // the memory.
  void item(const Item& i) {
    const u32 a = kItemEffects + 16 * kId;
    set_half(a + 4, i.target_flags);
    set_byte(a + 8, i.amount);
    set_byte(a + 9, i.duration);
    set_half(a + 10, i.flags);
    set_half(a + 12, i.status);
    set_half(a + 14, i.animation);
  }
  // Aims through the cursor, which counts only while bit 0 of the item's target flags is clear;
  // otherwise the candidate mask is used.
  void use_on(u32 target) {
    set_byte(kCursorSlot, static_cast<u8>(target));
    call(kItem, {kUser});
  }
  // The groups are consecutive halfwords from offset 122. Groups 0 to 10 end at 144, where the use
  // counters begin.
  u16 status(u32 s, u32 group) const { return half(record(s) + kStatus + 2 * group); }
  void set_status(u32 s, u32 group, u16 v) { set_half(record(s) + kStatus + 2 * group, v); }
};

// One target's effects: what the target holds before, the item, what must come out.
struct EffectCase {
  const char* name;
  u32 target;
  Item item;
  // Runs after SetUp and before the item is used; a null function means that the default state
  // will do.
  std::function<void(ItemTest&)> before;
  u8 code;     // the result code left for the target (255: none)
  u32 damage;  // and its amount
  std::function<void(ItemTest&)> check;
};

// Flag bits pick the effects, and the amount is scaled by kind: HP gets 50 per point (3 gives
// 150), EP 10 per point (7 gives 70). Code 2 is an HP heal, 3 an EP heal and 0 damage. With flag
// bit 0 the amount is no quantity but the number of a special effect, 10 to 15 here.
TEST_F(ItemTest, EffectsOnOneTarget) {
  const std::vector<EffectCase> cases = {
      {"an HP heal of amount x 50", 1, {0, 3, 0, 0x8000}, nullptr, 2, 150, nullptr},
      {"doubled by group 6 bit 0x0080",
       1,
       {0, 3, 0, 0x8000},
       [](ItemTest& t) { t.set_status(1, 6, 0x0080); },
       2,
       300,
       nullptr},
      {"hurting a target with flag word bit 0x8000",
       4,
       {0, 3, 0, 0x8000},
       [](ItemTest& t) { t.set_half(record(4) + kFlags36, 0x8000); },
       0,
       150,
       [](ItemTest& t) { EXPECT_EQ(t.half(record(4) + kHp), 350); }},
      {"flags 0xC000 end as an EP heal", 1, {0, 7, 0, 0xC000}, nullptr, 3, 70, nullptr},
      {"an HP heal is not refused in a gear",
       2,
       {0, 2, 0, 0x8000},
       [](ItemTest& t) { t.set_byte(record(2) + kBattleFlags, 0x80); },
       2,
       100,
       [](ItemTest& t) { EXPECT_EQ(t.half(kRevived), 0); }},
      {"group 1 keeps only its knock-out bit",
       1,
       {0, 0, 0, 0x2000},
       [](ItemTest& t) { t.set_status(1, 1, 0x80F3); },
       255,
       0,
       [](ItemTest& t) { EXPECT_EQ(t.status(1, 1), 0x8000); }},
      {"group 3 cleared and group 0 loses 0x0020",
       1,
       {0, 0, 0, 0x1000},
       [](ItemTest& t) {
         t.set_status(1, 3, 0x1234);
         t.set_status(1, 0, 0x0031);
       },
       255,
       0,
       [](ItemTest& t) {
         // Group 3 is wiped whole, while group 0 loses a single bit: 0x0031 without 0x0020 is
         // 0x0011.
         EXPECT_EQ(t.status(1, 3), 0);
         EXPECT_EQ(t.status(1, 0), 0x0011);
       }},
      {"group 5 gains the bits with a timer and a message",
       1,
       {0, 0, 0, 0x0800, 0x0300},
       [](ItemTest& t) { t.set_status(1, 5, 0x0001); },
       255,
       0,
       [](ItemTest& t) {
         EXPECT_EQ(t.status(1, 5), 0x0301);
         // The duration of 5 is fixed for this effect: the item's own duration field is 0 here.
         EXPECT_EQ(t.calls({kTagDuration, kTagMessage}),
                   (std::vector<Call>{t.logged(kTagDuration, {1, 5, 0x0300, 5}),
                                      t.logged(kTagMessage, {5, 0x0300})}));
       }},
      {"a new element replaces the old in its half",
       1,
       {0, 0, 0, 0x0200, 0x1000},
       [](ItemTest& t) { t.set_status(1, 9, 0x2040); },
       255,
       0,
       [](ItemTest& t) {
         // Only the upper byte is replaced: 0x2000 gives way to 0x1000, and 0x0040 in the lower
         // byte stays.
         EXPECT_EQ(t.status(1, 9), 0x1040);
         EXPECT_EQ(t.calls({kTagDuration}),
                   (std::vector<Call>{t.logged(kTagDuration, {1, 9, 0x1000, 5})}));
       }},
      {"a permanent element keeps the bits without a timer",
       1,
       {0, 0, 0, 0x0200, 0x1000},
       [](ItemTest& t) {
         t.set_status(1, 9, 0x2000);
         // Group 10 holds the permanent elements. A bit there in the same half keeps the old
         // element, so the new one is added to it: 0x2000 | 0x1000 = 0x3000.
         t.set_status(1, 10, 0x4000);
       },
       255,
       0,
       [](ItemTest& t) {
         EXPECT_EQ(t.status(1, 9), 0x3000);
         EXPECT_TRUE(t.calls({kTagDuration, kTagMessage}).empty());
       }},
      {"group 2 gains 0x3F7C and 0xFFFE",
       1,
       {0, 0, 0, 0x0030},
       nullptr,
       255,
       0,
       [](ItemTest& t) { EXPECT_EQ(t.status(1, 2), 0xFFFE); }},
      {"a cure of group 5 + 2 with message 54",
       1,
       {0, 2, 0, 0x0008},
       [](ItemTest& t) { t.set_status(1, 7, 0xFFFF); },
       255,
       0,
       [](ItemTest& t) {
         // The amount selects the group to cure, 5 + 2 = 7.
         EXPECT_EQ(t.status(1, 7), 0);
         EXPECT_EQ(t.byte(kMessage), 54);
       }},
      {"revival: A = 10 restores all and seals character 2's deathblows",
       1,
       {0, 10, 0, 0x0100},
       [](ItemTest& t) {
         t.set_byte(record(1) + kCharacterId, 2);
         t.set_half(record(1) + kHp, 0);
         for (u32 g : {1u, 3u, 5u, 7u, 9u}) t.set_status(1, g, 0xFFFF);
         // Group 2 is left out of the ones revival clears, so its value has to survive.
         t.set_status(1, 2, 0x0F0F);
       },
       255,
       0,
       [](ItemTest& t) {
         // HP returns as maximum * amount / 10, so 10 gives the full 800. The next case shows the
         // rounding down: 999 * 3 / 10 = 299.
         EXPECT_EQ(t.half(record(1) + kHp), 800);
         for (u32 g : {1u, 3u, 5u, 7u, 9u}) EXPECT_EQ(t.status(1, g), 0) << g;
         EXPECT_EQ(t.status(1, 2), 0x0F0F);
         // One bit per revived slot, 1 << 1 here. Bit 0x8000 of the same halfword marks a refusal
         // by a gear instead.
         EXPECT_EQ(t.half(kRevived), 0x0002);
         EXPECT_EQ(t.calls({kTagSeal}), (std::vector<Call>{t.logged(kTagSeal, {1, 0})}));
       }},
      {"revival of a tenth share, other characters unsealed",
       2,
       {0, 3, 0, 0x0100},
       [](ItemTest& t) { t.set_half(record(2) + kMaxHp, 999); },
       255,
       0,
       [](ItemTest& t) {
         EXPECT_EQ(t.half(record(2) + kHp), 299);
         EXPECT_TRUE(t.calls({kTagSeal}).empty());
       }},
      {"out of action: an enemy cannot be",
       5,
       {0, 0, 0, 0x0081, 0x0002},
       nullptr,
       255,
       0,
       [](ItemTest& t) {
         EXPECT_EQ(t.byte(kMessage), 51);
         EXPECT_EQ(t.status(5, 1), 0);
       }},
      {"out of action: a member put out",
       1,
       {0, 0, 0, 0x0080, 0x0002},
       [](ItemTest& t) { t.set(kMayPutOut, 1); },
       255,
       0,
       [](ItemTest& t) {
         EXPECT_EQ(t.byte(kMessage), 49);
         EXPECT_EQ(t.status(1, 1), 0x0002);
         // Every command seal bit except 0x0010 is set for a member who is put out.
         EXPECT_EQ(t.status(1, 0), 0xFFEF);
       }},
      {"out of action: a member the rule keeps",
       1,
       {0, 0, 0, 0x0080, 0x0002},
       nullptr,
       255,
       0,
       [](ItemTest& t) {
         EXPECT_EQ(t.byte(kMessage), 50);
         EXPECT_EQ(t.status(1, 1), 0);
       }},
      {"out of action: brought back with the saved seals",
       1,
       {0, 0, 4, 0x0080, 0x0002},
       [](ItemTest& t) {
         // Bit 0x0002 already set turns the same item into the way back. Only that bit is removed,
         // so 0x0004 remains.
         t.set_status(1, 1, 0x0006);
         t.set_status(1, 0, 0xFFEF);
         // The saved seals are one halfword per member, so slot 1 is at offset 2. They replace the
         // group 0 value on the way back.
         t.set_half(kSavedSeals + 2, 0x0120);
       },
       255,
       0,
       [](ItemTest& t) {
         EXPECT_EQ(t.status(1, 1), 0x0004);
         EXPECT_EQ(t.status(1, 0), 0x0120);
       }},
      {"out of action needs status bit 0x0002",
       1,
       {0, 0, 0, 0x0080, 0x0004},
       [](ItemTest& t) { t.set(kMayPutOut, 1); },
       255,
       0,
       [](ItemTest& t) {
         EXPECT_EQ(t.byte(kMessage), 0);
         EXPECT_EQ(t.status(1, 1), 0);
       }},
      {"special 10 sets the weakness",
       4,
       {0, 10, 0, 1, 0x0A0A},
       nullptr,
       255,
       0,
       [](ItemTest& t) { EXPECT_EQ(t.half(record(4) + kWeakness), 0x0A0A); }},
      {"special 11 adds to group 1 with the item's duration",
       4,
       {0, 11, 3, 1, 0x0040},
       nullptr,
       255,
       0,
       [](ItemTest& t) {
         EXPECT_EQ(t.status(4, 1), 0x0040);
         // The first status kind is 0 for group 1, and special 12 below uses 2 for group 3, so
         // these kinds are not the group numbers. The duration is the item's own.
         EXPECT_EQ(t.calls({kTagDuration, kTagMessage}),
                   (std::vector<Call>{t.logged(kTagDuration, {4, 0, 0x0040, 3}),
                                      t.logged(kTagMessage, {0, 0x0040})}));
       }},
      {"special 11 blocked by group 2",
       4,
       {0, 11, 3, 1, 0x0040},
       [](ItemTest& t) { t.set_status(4, 2, 0x0040); },
       255,
       0,
       [](ItemTest& t) {
         EXPECT_EQ(t.status(4, 1), 0);
         EXPECT_TRUE(t.calls({kTagDuration}).empty());
       }},
      {"special 12 adds to group 3",
       4,
       {0, 12, 2, 1, 0x0100},
       nullptr,
       255,
       0,
       [](ItemTest& t) {
         EXPECT_EQ(t.status(4, 3), 0x0100);
         EXPECT_EQ(t.calls({kTagDuration}),
                   (std::vector<Call>{t.logged(kTagDuration, {4, 2, 0x0100, 2})}));
       }},
      {"special 13 raises the gear's defence, 8-bit",
       2,
       {0, 13, 0, 1, 0x0130},
       [](ItemTest& t) { t.set_byte(record(2) + kGearDefense, 0xF0); },
       255,
       0,
       [](ItemTest& t) {
         // The sum is cut to a byte: 0xF0 + 0x0130 = 0x0220, which leaves 0x20.
         EXPECT_EQ(t.byte(record(2) + kGearDefense), 0x20);
         EXPECT_EQ(t.byte(kMessage), 40);
       }},
      {"special 14 sets the character's next levels to 1",
       1,
       {0, 14, 0, 1},
       [](ItemTest& t) { t.set_byte(record(1) + kCharacterId, 6); },
       255,
       0,
       [](ItemTest& t) {
         // The change goes to the character's lasting record in the game data, found by character
         // number 6, and not to the combatant record of slot 1.
         EXPECT_EQ(t.word(kCharacters + kCharacterBytes * 6 + kExpNextA), 1u);
         EXPECT_EQ(t.word(kCharacters + kCharacterBytes * 6 + kExpNextB), 1u);
       }},
      {"special 15 wraps 65530 to 4, also in a gear",
       2,
       {0, 15, 0, 1},
       [](ItemTest& t) {
         t.set_byte(record(2) + kBattleFlags, 0x80);
         // Seven counters with different starting values, so that an update which touches the
         // wrong one is noticed.
         for (u32 k = 0; k < 7; ++k) t.set_half(record(2) + kUseCounts + 2 * k, 65530 - k);
       },
       255,
       0,
       [](ItemTest& t) {
         for (u32 k = 0; k < 7; ++k) {
           // Each counter gains 10 modulo 65536: 65530 becomes 4, and for k = 5 the start 65525
           // becomes 65535 without wrapping.
           EXPECT_EQ(t.half(record(2) + kUseCounts + 2 * k), static_cast<u16>(4 - k)) << k;
         }
         EXPECT_EQ(t.half(kRevived), 0);
       }},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.before) c.before(*this);
    item(c.item);
    // Read after the case's own preparation, so a HP value set there is the one compared.
    const u16 hp_before = half(record(c.target) + kHp);
    use_on(c.target);
    EXPECT_EQ(byte(kResultCodes + c.target), c.code);
    EXPECT_EQ(word(kDamage + 4 * c.target), c.damage);
    // Without a result code the HP must not move. Revival is exempt because it writes the HP
    // directly and leaves no code.
    if (c.code == 255 && (c.item.flags & 0x0100) == 0) {
      EXPECT_EQ(half(record(c.target) + kHp), hp_before);
    }
    if (c.check) c.check(*this);
  }
}

// A cure of group 1 does not work on a member in a gear. The refusal swaps the animation for 194,
// leaves the status alone and must not cost an item.
TEST_F(ItemTest, AGearRefusesAndTheItemIsKept) {
  set_byte(record(2) + kBattleFlags, 0x80);
  set_status(2, 1, 0x0011);
  item({0, 0, 0, 0x2000});
  use_on(2);
  EXPECT_EQ(byte(kMessage), 48);
  EXPECT_EQ(half(kRevived), 0x8000);
  EXPECT_EQ(status(2, 1), 0x0011);
  EXPECT_EQ(half(kShown), 194);
  // The event takes the refusal's animation, not the item's 0x0042.
  EXPECT_EQ(half(event(0) + kEventParameter), 194);
  EXPECT_EQ(byte(kItemCounts + kCell), 3);
  EXPECT_EQ(byte(kItemIds + kCell), 60);
}

// Starts from three items in the cell. The id is kept while any remain and cleared together with
// the last one.
TEST_F(ItemTest, TheStockGoesDownAndTheLastEmptiesItsCell) {
  item({0, 1, 0, 0x8000});
  use_on(1);
  EXPECT_EQ(byte(kItemCounts + kCell), 2);
  EXPECT_EQ(byte(kItemIds + kCell), 60);
  set_byte(kItemCounts + kCell, 1);
  use_on(1);
  EXPECT_EQ(byte(kItemCounts + kCell), 0);
  EXPECT_EQ(byte(kItemIds + kCell), 0);
  // An empty cell stays empty.
  use_on(1);
  // The count stops at 0 and does not wrap to 255.
  EXPECT_EQ(byte(kItemCounts + kCell), 0);
}

TEST_F(ItemTest, EventsTargetsAndPanels) {
  // Every candidate: two party members and an enemy; the member in its gear is healed as a
  // pilot while the item's results apply.
  item({0x2001, 2, 0, 0x8000});
  // Slots 0, 2 and 5. Bit 0 of the target flags 0x2001 makes the item use this mask.
  set_half(kCandidateMask, 0x0025);
  // The gear byte sits in the slot record, apart from the combatant's battle flags that cause a
  // refusal.
  set_byte(kSlots + kSlotBytes * 2 + kGearByte, 1);
  set_half(record(2) + kHp, 100);
  set_byte(kUiBlock + 124, 0);
  call(kItem, {kUser});
  EXPECT_EQ(calls({kTagReactingEvent}),
            (std::vector<Call>{logged(kTagReactingEvent, {0x0025, kUser})}));
  EXPECT_EQ(half(kTargetMask), 0x0025);
  // The second mask takes the alive mask, all eleven slots, and not the item's targets.
  EXPECT_EQ(half(kTargetMask2), 0x07FF);
  EXPECT_EQ(half(kKnockedOut), 0);
  // Amount 2 heals 2 * 50 = 100, so slot 2 goes from 100 to 200 and slot 0 from 500 to 600.
  EXPECT_EQ(half(record(2) + kHp), 200);
  EXPECT_EQ(half(record(0) + kHp), 600);
  // The flag is back at 0 once the results are applied, so later results are not treated as an
  // item's.
  EXPECT_EQ(byte(kResultsFromItem), 0);
  EXPECT_EQ(byte(event(0) + kEventType), 245);
  EXPECT_EQ(half(event(0) + kEventParameter), 0x0042);
  EXPECT_EQ(byte(event(0) + kEventActor), kUser);
  EXPECT_EQ(half(event(0) + kEventTargetMask), 0x0025);
  // Party members among the targets are not told; slot 5 is the one enemy in the mask.
  EXPECT_EQ(calls({kTagTell}), (std::vector<Call>{logged(kTagTell, {kUser, 5})}));
  EXPECT_EQ(calls({kTagMenuOpen}), (std::vector<Call>{logged(kTagMenuOpen, {1, kUser, 0, 1})}));
  // One panel byte per party slot from offset 124. Slots 0 and 2 were targets and are marked, and
  // slot 1 was not.
  EXPECT_EQ(byte(kUiBlock + 124), 1);
  EXPECT_EQ(byte(kUiBlock + 125), 0);
  EXPECT_EQ(byte(kUiBlock + 126), 1);
  EXPECT_EQ(calls({kTagWaitFrame}).size(), 2u);
}

}  // namespace
}  // namespace battle_commands_test

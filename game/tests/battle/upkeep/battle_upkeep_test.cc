// The turn's upkeep in the translated module: the status countdown as one table of cases (status
// words, timers, in gear against status words, timers), the end-of-turn drain with its popups and
// waits, the sprite upkeep's passes with the status marks' effect sprites, and the automatic
// action against a host model of its draws written from the rules.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_upkeep_ids.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/battle/shared/host/battle_auto_action_model.h"
#include "tests/shared/host/call_log.h"

namespace battle_upkeep_test {
namespace {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using battle_auto_action_model::kArt;
using battle_auto_action_model::kArtCounts;
using battle_auto_action_model::kArtMasks;
using battle_auto_action_model::kAttack;
using battle_auto_action_model::kBoard;
using battle_auto_action_model::kDefend;
using battle_auto_action_model::Member;
using battle_auto_action_model::model;
using battle_auto_action_model::Outcome;
using battle_auto_action_model::Rand;
using call_log::Call;

// Where the battle keeps what the upkeep reads and writes.
constexpr u32 kWork = game_globals::battle_area + 36408, kCombatantBytes = 368;
// Byte offsets into one combatant record, added to record(s): the hit points of slot 1 are at
// kWork + 368 + 76.
constexpr u32 kHp = 76, kMaxHp = 78, kEp = 80, kMaxEp = 82, kCharacterId = 86;
// In +124, bit 0x0800 is the hit point drain and 0x8000 means down. A word's permanent twin lies
// two bytes higher, as +142 does for +140.
constexpr u32 kWord0 = 122, kWord1 = 124, kWord3 = 128, kWord9 = 140, kWord10 = 142;
constexpr u32 kFuel = 220, kMaxFuel = 222, kGear0 = 288, kGear2 = 292;
constexpr u32 kBattleFlags = 346, kTimers = 348;
// Commands are stored 38 to a slot, with arts from entry 22 on. Art 3 of slot 1 is entry 38 + 22 +
// 3 = 63, so its cost byte is at kPartyCommands + 63 * 40 + 19.
constexpr u32 kPartyCommands = kWork + 4184, kCommandBytes = 40, kPartyCommandCount = 38;
constexpr u32 kCost = 19;
constexpr u32 kArea = game_globals::battle_area, kSlots = kArea + 4, kSlotBytes = 28;
constexpr u32 kHidden = 3, kGearByte = 4, kHomeX = 10, kHomeZ = 12;
constexpr u32 kEvents = kArea + 312, kEventBytes = 72;
constexpr u32 kEventTargetMask = 22, kEventCodes = 24, kEventActor = 35, kEventParameter = 58;
constexpr u32 kEventType = 71;
constexpr u32 kOutcome = kArea + 2618, kSprites = kArea + 35980;
constexpr u32 kTurnState = game_globals::battle_turn_state;
// The turn state opens with 64 bytes a slot, 704 for eleven slots; the battle-wide fields from 730
// on lie behind them.
constexpr u32 kTurnSlotBytes = 64, kCommandMasks = 28, kTargetSlot = 60;
constexpr u32 kEventCursor = 730, kActionFinished = 731, kStepCommand = 732, kCommandGiven = 734;
constexpr u32 kChosenArt = 742, kCountsAsTurn = 746;
constexpr u32 kTurnQueue = game_globals::battle_turn_queue,
              kSlotBitsTable = game_globals::battle_slot_bits;
constexpr u32 kCurrentMenu = game_globals::battle_current_menu,
              kPopupSuppressed = game_globals::battle_total_popup_suppressed;
constexpr u32 kActiveMainCount = game_globals::task_active_main_count,
              kNewTasksActive = game_globals::task_new_tasks_active;
constexpr u32 kConditionAnimations = game_globals::battle_condition_animations,
              kCountingWhileDown = game_globals::battle_slots_counting_while_down;
constexpr u32 kKnockedDownMask = game_globals::battle_knocked_down_mask,
              kSharedSource = game_globals::sprite_shared_source;
constexpr u32 kAutoRunning = game_globals::battle_auto_action_running,
              kCursorSlot = game_globals::battle_target_cursor_slot,
              kApproachDone = game_globals::battle_attack_approach_done;
constexpr u32 kSlotFlags = game_globals::battle_slot_flags;
constexpr u32 kSkills = game_globals::game_data + 0x16C0, kSkillBytes = 32, kLevelSkills = 2;
constexpr u32 kRandSeed = game_globals::system_rand_seed;
constexpr u32 kOverlayData = 0x800C2000, kOverlayDataEnd = 0x800D3A00;
constexpr u32 kSlotCount = 11;
// A sprite's fields.
constexpr u32 kSpriteX = 0, kSpriteZ = 8, kAnimations = 72, kPartner = 116, kSequencer = 124;
constexpr u32 kTargetX = 160, kTargetY = 162, kTargetZ = 164, kFrameBits = 168, kMotion = 172;
constexpr u32 kAnimation = 175, kIdle = 176, kMarks = 12;

// Reads the doubles' calls back as a tag and five arguments; setting the count at kLog to 0 is
// enough to empty it.
const call_log::Log kCalls{kLog, kLogWords, kLogCapacity};

class BattleUpkeepTest : public qel_testkit::ModuleTest {
 protected:
  // Some tests call this again for each case of a table, so whatever a case may change has to be
  // put back from here.
  void SetUp() override {
    imports.on("yield", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
    std::memset(memory + kOverlayData, 0, kOverlayDataEnd - kOverlayData);
    // This span runs from 0x80180000 to 0x801BFFFF: the arguments, the turn state, the sprite
    // blocks, the doubles' cells and the log's count. A double that a test doesn't set up
    // therefore starts from 0, such as no attackable slot or no child to hand out.
    std::memset(memory + kArgs, 0, 0x40000);
    std::memset(memory + kLog, 0, 16);
    for (u32 s = 0; s < 16; ++s) set_half(kSlotBitsTable + 2 * s, static_cast<u16>(1u << s));
    for (u32 s = 0; s < kSlotCount; ++s) set_byte(kTurnQueue + s, 1);
    set(kTurnState, kTurnStateBlock);
    set(kFrameLimit, 1000);
    set(kCurrentMenu, 0x80123450);
    set(kActiveMainCount, 7);
    // The flag, the main count of 7 and the menu pointer start nonzero, so a reset or a restore by
    // the code under test shows up as a change.
    set_byte(kNewTasksActive, 1);
    // Condition c shows animation 30 + c. The slots start on condition 8, animation 38, so a test
    // that wants no pose change picks its condition to match its sprite.
    for (u32 c = 0; c < 9; ++c) set_half(kConditionAnimations + 2 * c, static_cast<u16>(30 + c));
    for (u32 s = 0; s < kSlotCount; ++s) set_byte(kConditions + s, 8);
  }

  // The module's entry takes its arguments from the kArgs block, so they are written there in
  // order first; cells past the given ones keep what an earlier call left. A trap inside the
  // module is recorded as a failure naming the entry, and the test goes on with 0.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 k = 0;
    for (const u32 a : args) set(kArgs + 4 * k++, a);
    const auto r = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(r) << "entry " << entry << ": " << (r ? "" : r.error().message());
    return r.value_or(0);
  }
  // Keeps just the calls with these tags, in the order they were made, so a test can check one
  // kind of call while others are logged in between.
  std::vector<Call> calls(std::initializer_list<u32> tags) const {
    return kCalls.read(memory, tags);
  }
  std::vector<Call> calls() const { return kCalls.read(memory); }
  Call logged(u32 tag, std::initializer_list<u32> args) const { return kCalls.logged(tag, args); }
  void clear_log() { set(kLog, 0); }

  // These turn a slot or event index into an address. The first three point into the battle's own
  // area, the others into the blocks the tests fill, which the game reaches through pointers set
  // by SetUp and give_sprite.
  static u32 record(u32 s) { return kWork + kCombatantBytes * s; }
  static u32 slot(u32 s) { return kSlots + kSlotBytes * s; }
  static u32 event(u32 e) { return kEvents + kEventBytes * e; }
  static u32 sprite(u32 s) { return kSpriteBlocks + kSpriteStride * s; }
  static u32 sequencer(u32 s) { return kSequencerBlocks + kBlockStride * s; }
  static u32 turn_slot(u32 s) { return kTurnStateBlock + kTurnSlotBytes * s; }

  // A sprite for slot s standing at its home (100 + 40 s, 200), showing `animation`.
  void give_sprite(u32 s, u8 animation) {
    // The slot number is split over two fields: its low two bits go to the top of the frame bits,
    // the rest to the bottom of the motion word. Slot 6 gives 2 << 30 and 1. The animation fills
    // the motion word's top byte, which is byte 172 + 3 = 175, the one animation() reads.
    const u32 a = sprite(s);
    std::memset(memory + a, 0, 180);
    set(kSprites + 4 * s, a);
    set(a + kFrameBits, (s & 3) << 30);
    set(a + kMotion, (s >> 2) | static_cast<u32>(animation) << 24);
    set(a + kSequencer, sequencer(s));
    set(a + kAnimations, 0x80150000);
    std::memset(memory + sequencer(s), 0, kBlockStride);
    // Slot 3 gets its home at x 220, z 200. Standing exactly there keeps the walk home out of
    // tests that aren't about it.
    const u16 x = static_cast<u16>(100 + 40 * s), z = 200;
    set_half(slot(s) + kHomeX, x);
    set_half(slot(s) + kHomeZ, z);
    place(s, x, z);
  }
  // Positions are fixed point with the whole part in the upper 16 bits, while homes and walk
  // targets are plain 16-bit numbers; x 500 is stored as 500 << 16.
  void place(u32 s, s32 x, s32 z) {
    set(sprite(s) + kSpriteX, static_cast<u32>(x) << 16);
    set(sprite(s) + kSpriteZ, static_cast<u32>(z) << 16);
  }
  u8 animation(u32 s) const { return byte(sprite(s) + kAnimation); }
};

// ---- The status countdown ----

// Words by their offset in the combatant, timers by theirs.
using Words = std::vector<std::pair<u32, u16>>;
using Timers = std::vector<std::pair<u32, u8>>;
// Offsets count from the start of the record, so timers run from 348 to 363. A word must also be
// in the test's word_offsets: an expected value for one that isn't listed there would be dropped
// without a failure.
struct CountdownCase {
  const char* name;
  bool in_gear;
  Words words;
  Timers timers;
  Words words_after;  // every word not named keeps its value
  Timers timers_after;
};

// A trace of the +132 case: 0xF800 has bits 15 to 11 on, counted by timers 352 to 356. The
// permanent 0x2000 in +134 holds timer 354 at 1. Timers 352 and 355 go from 1 to 0 and take 0x8000
// and 0x1000 with them, which leaves 0x6800; 353 and 356 merely drop by one.
const std::vector<CountdownCase>& countdown_cases() {
  static const std::vector<CountdownCase> cases = {
      {"on foot, a status with turns left counts down",
       false,
       {{124, 0x1000}},
       {{349, 2}},
       {{124, 0x1000}},
       {{349, 1}}},
      {"on foot, the last turn clears the status",
       false,
       {{124, 0x1000}},
       {{349, 1}},
       {{124, 0}},
       {{349, 0}}},
      {"a timer already 0 wraps to 255 and the status stays",
       false,
       {{128, 0x1000}},
       {{350, 0}},
       {{128, 0x1000}},
       {{350, 255}}},
      {"a status that is off leaves its timer alone",
       false,
       {{128, 0x0400}},
       {{351, 1}},
       {{128, 0x0400}},
       {{351, 1}}},
      {"+351 expiring clears bit 0x0020 of +122 too",
       false,
       {{128, 0x0800}, {122, 0x0021}},
       {{351, 1}},
       {{128, 0}, {122, 0x0001}},
       {{351, 0}}},
      {"a permanent bit blocks its timer",
       false,
       {{132, 0x8000}, {134, 0x8000}},
       {{352, 1}},
       {{132, 0x8000}, {134, 0x8000}},
       {{352, 1}}},
      {"the pair at +132 counts bits 15 to 11 on timers +352 to +356",
       false,
       {{132, 0xF800}, {134, 0x2000}},
       {{352, 1}, {353, 3}, {354, 1}, {355, 1}, {356, 9}},
       {{132, 0x2000 | 0x4000 | 0x0800}, {134, 0x2000}},
       {{352, 0}, {353, 2}, {354, 1}, {355, 0}, {356, 8}}},
      {"the pair at +136 counts bits 15, 14 and 12, not 13",
       false,
       {{136, 0xF000}},
       {{357, 1}, {358, 3}, {359, 1}},
       {{136, 0x6000}},
       {{357, 0}, {358, 2}, {359, 0}}},
      {"elements at +140 count by groups of four bits",
       false,
       {{140, 0x3100}},
       {{360, 1}, {361, 5}},
       {{140, 0x0100}},
       {{360, 0}, {361, 4}}},
      {"a permanent element of the group blocks the group's timer",
       false,
       {{140, 0x0100}, {142, 0x0200}},
       {{361, 1}},
       {{140, 0x0100}, {142, 0x0200}},
       {{361, 1}}},
      {"on foot, the gear's words are not read",
       false,
       {{288, 0x0200}},
       {{349, 1}},
       {{288, 0x0200}},
       {{349, 1}}},
      {"in gear, 0x0100 runs its own timer and the group's",
       true,
       {{288, 0x0100}},
       {{350, 3}, {356, 1}},
       {{288, 0}},
       {{350, 2}, {356, 0}}},
      {"in gear, 0x0200 expiring on +349 leaves the group's bits",
       true,
       {{288, 0x0600}},
       {{349, 1}, {356, 4}},
       {{288, 0x0400}},
       {{349, 0}, {356, 3}}},
      {"in gear, +352 expiring clears the pilot's +124 bit 0x1000",
       true,
       {{288, 0x0020}, {124, 0x1800}},
       {{352, 1}},
       {{288, 0}, {124, 0x0800}},
       {{352, 0}}},
      {"in gear, the element bits 12 to 15 go together",
       true,
       {{288, 0x9010}},
       {{355, 1}, {353, 2}},
       {{288, 0x0010}},
       {{355, 0}, {353, 1}}},
      {"in gear, the words at +292",
       true,
       {{292, 0x1060}},
       {{358, 1}, {359, 2}, {360, 1}},
       {{292, 0x0040}},
       {{358, 0}, {359, 1}, {360, 0}}},
      {"in gear, the pilot's timed statuses stand still",
       true,
       {{124, 0x1000}, {132, 0x8000}},
       {{357, 1}, {361, 1}},
       {{124, 0x1000}, {132, 0x8000}},
       {{357, 1}, {361, 1}}},
  };
  return cases;
}

TEST_F(BattleUpkeepTest, CountdownTable) {
  // The status words compared after the countdown, on foot and in gear alike, so a case also fails
  // when a word it doesn't name is changed.
  const std::vector<u32> word_offsets = {122, 124, 126, 128, 130, 132, 134,
                                         136, 138, 140, 142, 288, 292};
  for (const CountdownCase& c : countdown_cases()) {
    SCOPED_TRACE(c.name);
    const u32 s = 4;
    std::memset(memory + record(s), 0, kCombatantBytes);
    set_byte(record(s) + kBattleFlags, c.in_gear ? 0x80 : 0);
    // Sixteen different values, 40 to 55, far from expiring: a timer that moves without being
    // named is caught, and its value tells which one it was.
    for (u32 t = 0; t < 16; ++t) set_byte(record(s) + kTimers + t, static_cast<u8>(40 + t));
    for (const auto& [o, v] : c.words) set_half(record(s) + o, v);
    for (const auto& [o, v] : c.timers) set_byte(record(s) + o, v);
    // The expectation starts as a copy of what was just written and is then overlaid with the
    // case's changes. It has to be taken before the countdown runs, or it would record the result
    // itself.
    std::vector<u16> words_expected;
    for (const u32 o : word_offsets) words_expected.push_back(half(record(s) + o));
    std::vector<u8> timers_expected;
    for (u32 t = 0; t < 16; ++t) timers_expected.push_back(byte(record(s) + kTimers + t));
    for (const auto& [o, v] : c.words_after) {
      for (u32 k = 0; k < word_offsets.size(); ++k) {
        if (word_offsets[k] == o) words_expected[k] = v;
      }
    }
    // Timer 349 becomes index 1 of the sixteen. An offset outside 348 to 363 would fall outside
    // the vector.
    for (const auto& [o, v] : c.timers_after) timers_expected[o - kTimers] = v;

    call(kCountDown, {s});
    std::vector<u16> words;
    for (const u32 o : word_offsets) words.push_back(half(record(s) + o));
    std::vector<u8> timers;
    for (u32 t = 0; t < 16; ++t) timers.push_back(byte(record(s) + kTimers + t));
    EXPECT_EQ(words, words_expected);
    EXPECT_EQ(timers, timers_expected);
  }
}

// ---- The end-of-turn drain ----

class DrainTest : public BattleUpkeepTest {
 protected:
  static constexpr u32 kActor = 1;
  // The maxima give round drains: 400 / 20 = 20 hit points, 100 / 20 = 5 ether and 500 / 50 = 10
  // fuel. Pose 6 is what the drain must bring back after pose 10, which lasts two frames here and
  // then leaves 0.
  void SetUp() override {
    BattleUpkeepTest::SetUp();
    set_half(record(kActor) + kHp, 300);
    set_half(record(kActor) + kMaxHp, 400);
    set_half(record(kActor) + kEp, 90);
    set_half(record(kActor) + kMaxEp, 100);
    set_half(record(kActor) + kFuel, 450);
    set_half(record(kActor) + kMaxFuel, 500);
    give_sprite(kActor, 6);
    set(kPoseFrames, 2);
    set(kPoseAfter, 0);
  }
  u16 hp() const { return half(record(kActor) + kHp); }
  u16 ep() const { return half(record(kActor) + kEp); }
  u16 fuel() const { return half(record(kActor) + kFuel); }
  std::vector<Call> popups() const { return calls({kTagPopup}); }
  // The last two numbers are the state during the popup: the menu pointer reads 1 instead of the
  // test's address, and the total popup is suppressed. Both are undone before the drain returns.
  Call popup(u32 amount, u32 kind) const {
    return logged(kTagPopup, {sprite(kActor), amount, kind, 1, 1});
  }
};

TEST_F(DrainTest, HitPointsEtherAndFuelEachShowAPopup) {
  set_half(record(kActor) + kWord1, 0x0800);
  set_half(record(kActor) + kWord3, 0x0200);
  // 0x0280 is 0x0200, the gear's ether drain, with 0x0080, its fuel drain. The pilot's own ether
  // drain is on as well, yet ether falls by 5 and not 10.
  set_half(record(kActor) + kGear0, 0x0280);  // ether again, not added; fuel
  call(kDrain, {kActor});
  EXPECT_EQ(hp(), 300 - 20);
  EXPECT_EQ(ep(), 90 - 5);
  EXPECT_EQ(fuel(), 450 - 10);
  EXPECT_EQ(popups(), (std::vector<Call>{popup(20, 0), popup(5, 1), popup(10, 10)}));
  // The pose plays, then the one it had comes back; the menu pointer is restored.
  EXPECT_EQ(calls({kTagStartAnimation}),
            (std::vector<Call>{logged(kTagStartAnimation, {sprite(kActor), 10}),
                               logged(kTagStartAnimation, {sprite(kActor), 6})}));
  EXPECT_EQ(word(kCurrentMenu), 0x80123450u);
  // The total popup is hidden once the suppression is lifted, the task counters reset after.
  EXPECT_EQ(calls({kTagPopupHide}), (std::vector<Call>{logged(kTagPopupHide, {0, 1, 0})}));
  // When the total popup was hidden, this flag still read 1 while the main count was already 0, as
  // the logged arguments show; it is 0 once the drain has returned.
  EXPECT_EQ(byte(kNewTasksActive), 0);
  EXPECT_EQ(word(kActiveMainCount), 0u);
  EXPECT_EQ(byte(kPopupSuppressed), 0);
  // Each amount went through event 0 with its own result code.
  EXPECT_EQ(byte(event(0) + kEventCodes + kActor), 10);
}

TEST_F(DrainTest, WaitsForTheTasksThenForThePose) {
  // One drain is enough here, since the test counts frames: a frame takes one from the tasks left,
  // and the pose's own frames are counted from its start.
  set_half(record(kActor) + kWord1, 0x0800);
  set(kTasksLeft, 3);
  set(kPoseFrames, 4);
  call(kDrain, {kActor});
  // Three frames until no task is left, four more while the pose still reads 10.
  EXPECT_EQ(word(kFramesRun), 7u);
  // Pose 6 is the one from before the drain, not the 0 that the finished pose left behind.
  EXPECT_EQ(animation(kActor), 6);
}

TEST_F(DrainTest, AmountsTruncate) {
  // Hit points lose maxHp / 20 rounded down: 39 gives 1 and 19 gives 0. The two fuel drains,
  // 0x0080 in +288 and 0x8000 in +292, take 10 each and are added before the popup, so 450 becomes
  // 430.
  struct Case {
    const char* name;
    u16 max_hp;
    u16 word1;
    u16 gear0, gear2;
    std::vector<Call> popups;
    u16 hp, fuel;
  };
  const std::vector<Case> cases = {
      {"maxHp 39 loses 1", 39, 0x0800, 0, 0, {popup(1, 0)}, 299, 450},
      {"maxHp 19: the pose without a popup", 19, 0x0800, 0, 0, {}, 300, 450},
      {"both fuel drains give one popup of 20", 400, 0, 0x0080, 0x8000, {popup(20, 10)}, 300, 430},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a fresh start the second case would begin at 299 hit points and find the first one's
    // calls in the log.
    SetUp();
    set_half(record(kActor) + kMaxHp, c.max_hp);
    set_half(record(kActor) + kWord1, c.word1);
    set_half(record(kActor) + kGear0, c.gear0);
    set_half(record(kActor) + kGear2, c.gear2);
    call(kDrain, {kActor});
    EXPECT_EQ(popups(), c.popups);
    EXPECT_EQ(hp(), c.hp);
    EXPECT_EQ(fuel(), c.fuel);
    // The pose and its return are two starts even when the amount rounds down to 0; what is left
    // out then is the popup.
    EXPECT_EQ(calls({kTagStartAnimation}).size(), 2u);
    EXPECT_EQ(calls({kTagPopupHide}).size(), 1u);
  }
}

// The down actor's 0x8800 holds the drain bit too, so it is the down bit that stops the drain. The
// decided battle likewise has a drain that would otherwise run.
TEST_F(DrainTest, DownUndrainedOrDecidedDoesNothing) {
  struct Case {
    const char* name;
    u16 word1;
    u8 outcome;
  };
  for (const Case& c : {Case{"a down actor", 0x8800, 0}, Case{"no draining status", 0x1000, 0},
                        Case{"a decided battle", 0x0800, 1}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    set_half(record(kActor) + kWord1, c.word1);
    set_byte(kOutcome, c.outcome);
    call(kDrain, {kActor});
    EXPECT_EQ(hp(), 300);
    EXPECT_TRUE(calls().empty());
    // Still 1 from SetUp: the drain returned before the point where it clears the task counters.
    EXPECT_EQ(byte(kNewTasksActive), 1);
  }
}

TEST_F(DrainTest, WithoutASpriteTheResultsStillApply) {
  set(kSprites + 4 * kActor, 0);
  set_half(record(kActor) + kWord1, 0x0800);
  // Going from 15 by 20 stops at 0 rather than wrapping, and the down bit 0x8000 is set in the
  // same step, with no sprite needed for either.
  set_half(record(kActor) + kHp, 15);  // the drain of 20 takes the actor down
  call(kDrain, {kActor});
  EXPECT_EQ(hp(), 0);
  EXPECT_NE(half(record(kActor) + kWord1) & 0x8000, 0);
  EXPECT_TRUE(calls({kTagStartAnimation, kTagPopup, kTagRunFrame}).empty());
  EXPECT_EQ(calls({kTagPopupHide}).size(), 1u);
}

// ---- The sprite upkeep ----

class TidyTest : public BattleUpkeepTest {
 protected:
  // The resource holds 16-bit offsets from byte 2 on, one for each effect id. Id 10 reads 0x100 +
  // 0x20 * 10 = 0x240, so its header is expected at kEffectResource + 0x240. The address of the
  // resource itself is read from the shared source at +16.
  void SetUp() override {
    BattleUpkeepTest::SetUp();
    set(kSharedSource + 16, kEffectResource);
    for (u32 id = 0; id < 12; ++id) {
      set_half(kEffectResource + 2 + 2 * id, static_cast<u16>(0x100 + 0x20 * id));
    }
    set(kNextChild, kChildBlocks);
  }
  std::vector<Call> starts() const { return calls({kTagStartAnimation}); }
  Call start(u32 s, u32 a) const { return logged(kTagStartAnimation, {sprite(s), a}); }
};

TEST_F(TidyTest, GettingUpFromAHitOrFallPose) {
  // Poses 5, 7, 14, 15, 21 get up unless the condition shows them; others stay.
  const u8 poses[] = {5, 7, 14, 15, 21, 6, 22, 33};
  for (u32 s = 0; s < 8; ++s) {
    give_sprite(s, poses[s]);
    set_byte(kConditions + s, 3);  // animation 33
  }
  // Bits 0 to 7 start set, so the mask tells who got up: slots 0 to 4 lose their bits, and 0xFF
  // becomes 0xE0.
  set_half(kKnockedDownMask, 0x00FF);
  call(kTidy);
  const std::vector<Call> up = calls({kTagStartAnimation});
  for (u32 s = 0; s < 5; ++s) EXPECT_EQ(up[s], start(s, 16)) << s;
  EXPECT_EQ(half(kKnockedDownMask), 0x00E0);
  // Each sprite then takes the condition's pose, 33, which the last already shows.
  EXPECT_EQ(up.size(), 5u + 7u);
  // Settling is waited for twice in the whole upkeep, not once per sprite.
  EXPECT_EQ(calls({kTagSettled}).size(), 2u);
}

TEST_F(TidyTest, AFallenSpriteWhoseConditionIsTheFallStaysDownUnturned) {
  give_sprite(2, 21);
  set_byte(kConditions + 2, 4);
  // Condition 4 reads the half-word at byte 8 of the table, so the condition's pose is now the
  // fall the sprite already shows. Bit 2 of the counting mask belongs to the same slot.
  set_half(kConditionAnimations + 8, 21);
  set_half(kCountingWhileDown, 0x0004);
  // Its home is (180, 200), so a standing sprite at this place would walk back; this one must
  // neither move nor turn.
  place(2, 500, 500);
  call(kTidy);
  EXPECT_TRUE(starts().empty());
  EXPECT_TRUE(calls({kTagFaceSide}).empty());
  EXPECT_EQ(word(sprite(2) + kSpriteX), 500u << 16);
}

TEST_F(TidyTest, WalkingHomeBeyondEight) {
  struct Case {
    s32 dx, dz;
    bool walks;
  };
  // The limit holds for each axis by itself and for both directions: 8 off on both axes stays, 9
  // off on a single one walks.
  const Case cases[] = {{8, 8, false}, {-8, -8, false}, {9, 0, true}, {0, -9, true}};
  for (u32 s = 0; s < 4; ++s) {
    give_sprite(s, 30);
    set_byte(kConditions + s, 0);  // animation 30: no pose change
    place(s, 100 + 40 * s + cases[s].dx, 200 + cases[s].dz);
  }
  call(kTidy);
  for (u32 s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // give_sprite clears the block and the homes start at x 100, so a nonzero target can only come
    // from a walk.
    const bool walked = half(sprite(s) + kTargetX) != 0;
    EXPECT_EQ(walked, cases[s].walks);
    if (cases[s].walks) {
      EXPECT_EQ(half(sprite(s) + kTargetX), 100 + 40 * s);
      EXPECT_EQ(half(sprite(s) + kTargetZ), 200);
      EXPECT_EQ(half(sprite(s) + kTargetY), 0);
    }
    EXPECT_EQ(word(sprite(s) + kMotion) & 0x40, 0u);  // cleared again after the walks
  }
  // The walk starts animation 3, then the condition pose 30 is taken again.
  EXPECT_EQ(starts(), (std::vector<Call>{start(2, 3), start(3, 3), start(2, 30), start(3, 30)}));
}

// Slot 0 is given work for the passes: the hit pose 5, a place far from home and a status with a
// mark. Slot 1 stands on foot beside it, which shows that the passes did run: the one turn to face
// and the one knock-down call are its own.
TEST_F(TidyTest, AGearSlotIsSkippedByEveryPass) {
  give_sprite(0, 5);
  give_sprite(1, 30);
  set_byte(slot(0) + kGearByte, 1);
  set_byte(kConditions + 0, 0);
  set_byte(kConditions + 1, 0);
  place(0, 900, 900);
  set_half(record(0) + kWord3, 0x2000);
  call(kTidy);
  EXPECT_TRUE(starts().empty());
  EXPECT_EQ(calls({kTagFaceSide}), (std::vector<Call>{logged(kTagFaceSide, {1})}));
  EXPECT_EQ(calls({kTagKnockDown}).size(), 1u);
  EXPECT_TRUE(calls({kTagFind, kTagCreateChild}).empty());
  EXPECT_EQ(half(sequencer(0) + kMarks), 0);
}

// Eleven slots less slot 4, which has no sprite, make ten knock-down calls. The alive mask and the
// panel flags are asked for once, after or before the passes but not per slot.
TEST_F(TidyTest, KnockDownOncePerSlotOnFootWithASprite) {
  for (u32 s = 0; s < kSlotCount; ++s) {
    if (s != 4) give_sprite(s, 30);
  }
  set_byte(slot(7) + kHidden, 1);  // hidden slots are still passed
  call(kTidy);
  EXPECT_EQ(calls({kTagKnockDown}).size(), 10u);
  EXPECT_EQ(calls({kTagAliveMask}).size(), 1u);
  EXPECT_EQ(calls({kTagPanelFlags}).size(), 1u);
}

TEST_F(TidyTest, ConditionPoses) {
  struct Case {
    const char* name;
    u8 animation;
    u16 condition_animation;
    u16 counting;
    u8 hidden;
    u8 idle;
    int started;  // -1: none
  };
  const std::vector<Case> cases = {
      {"another pose is started", 30, 40, 0, 0, 0, 40},
      {"the same pose is left", 40, 40, 0, 0, 0, -1},
      {"1 means the idle animation", 30, 1, 0, 0, 12, 12},
      {"21 without the sprite's counting bit keeps the pose", 30, 21, 0, 0, 0, -1},
      {"21 with the counting bit falls", 30, 21, 0x0002, 0, 0, 21},
      {"a hidden slot keeps its pose", 30, 40, 0, 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    give_sprite(1, c.animation);
    set_byte(sprite(1) + kIdle, c.idle);
    // Condition 2 is the half-word at byte 4 of the table, written just below. Slot 1 has counting
    // bit 0x0002, which decides whether animation 21 may start.
    set_byte(kConditions + 1, 2);
    set_half(kConditionAnimations + 4, c.condition_animation);
    set_half(kCountingWhileDown, c.counting);
    set_byte(slot(1) + kHidden, c.hidden);
    call(kTidy);
    if (c.started < 0) {
      EXPECT_TRUE(starts().empty());
    } else {
      EXPECT_EQ(starts(), (std::vector<Call>{start(1, static_cast<u32>(c.started))}));
    }
  }
}

TEST_F(TidyTest, StatusMarksAddEffectSprites) {
  give_sprite(3, 30);
  set_byte(kConditions + 3, 0);
  set_half(record(3) + kWord3, 0x2000);  // mark bit 14: effect sprite 10
  set_half(record(3) + kWord1, 0x0800);  // mark bit 13: effect sprite 9, which already exists
  // The elements of both words are joined, 0x0300 | 0x8000 = 0x8300, and their high byte 0x83 is
  // kept from bit 5 of the marks on. With the status bits 0x6000 the marks become 0x7060.
  set_half(record(3) + kWord9, 0x0300);
  set_half(record(3) + kWord10, 0x8000);
  set(kEffectsFound, 1u << 9);
  // Starts at 1 to show the flag being put back: the child is created while it reads 0, the last
  // argument logged for the creation, and afterwards it is 1 again.
  set_byte(kNewTasksActive, 1);
  call(kTidy);
  EXPECT_EQ(half(sequencer(3) + kMarks), 0x6000 | (0x83 << 5));
  EXPECT_EQ(
      calls({kTagFind, kTagCreateChild}),
      (std::vector<Call>{logged(kTagFind, {sprite(3), 9, 0}), logged(kTagFind, {sprite(3), 10, 0}),
                         logged(kTagCreateChild,
                                {sprite(3), kEffectResource + 0x100 + 0x140, kSharedSource, 0})}));
  EXPECT_EQ(byte(kNewTasksActive), 1);
  EXPECT_EQ(byte(kChildBlocks + kAnimation), 10);
  EXPECT_EQ(word(kChildBlocks + kPartner), sprite(3));
  EXPECT_EQ(word(kChildBlocks + kIdle) & 0x100, 0x100u);
}

TEST_F(TidyTest, ADownPilotLosesItsEffectSprites) {
  give_sprite(5, 30);
  set_byte(kConditions + 5, 0);
  // Marks 13, 14 and 15 are on and stand for effect ids 9, 10 and 11. Being down, 0x8000 in +124,
  // clears them although the statuses behind them are still set, and the three searches run in
  // mode 1, the removing one.
  set_half(sequencer(5) + kMarks, 0xE000);
  set_half(record(5) + kWord1, 0x8800);
  set_half(record(5) + kWord3, 0x3000);
  call(kTidy);
  EXPECT_EQ(half(sequencer(5) + kMarks), 0);
  EXPECT_EQ(
      calls({kTagFind, kTagCreateChild}),
      (std::vector<Call>{logged(kTagFind, {sprite(5), 9, 1}), logged(kTagFind, {sprite(5), 10, 1}),
                         logged(kTagFind, {sprite(5), 11, 1})}));
}

TEST_F(TidyTest, WithoutAnAnimationTableOnlyRemovalsRun) {
  give_sprite(5, 30);
  set_byte(kConditions + 5, 0);
  set(sprite(5) + kAnimations, 0);
  set_half(sequencer(5) + kMarks, 0x8000);
  // The new mark is recorded as 0x4000 but no sprite is looked for or made for it; the old mark 15
  // still has its effect, id 11, removed.
  set_half(record(5) + kWord3, 0x2000);  // mark 14 on, mark 15 off
  call(kTidy);
  EXPECT_EQ(half(sequencer(5) + kMarks), 0x4000);
  EXPECT_EQ(calls({kTagFind, kTagCreateChild}),
            (std::vector<Call>{logged(kTagFind, {sprite(5), 11, 1})}));
}

// ---- The automatic action ----

class AutoTest : public BattleUpkeepTest {
 protected:
  // Puts back what one automatic action reads or leaves, so many members can run in one test. The
  // frame count must go back to 0, or the doubles would trap at their limit of 1000. The outcome
  // and the cell that gives a command later are not touched here.
  void prepare(const Member& m) {
    std::memset(memory + record(m.actor), 0, kCombatantBytes);
    std::memset(memory + kTurnStateBlock, 0, 760);
    // An unused event reads 255 as its type, which is how a test sees that no approach was queued.
    std::memset(memory + kEvents, 0xFF, 32 * kEventBytes);
    clear_log();
    set(kFramesRun, 0);
    set(kRandSeed, m.seed);
    set_byte(record(m.actor) + kCharacterId, m.id);
    // Being in a gear is kept in two places, bit 0x80 of the combatant's flags and the slot's flag
    // byte set below; they have to agree.
    set_byte(record(m.actor) + kBattleFlags, m.in_gear ? 0x80 : 0);
    set_half(record(m.actor) + kWord0, m.seals);
    set_half(record(m.actor) + kEp, m.ep);
    set_half(turn_slot(m.actor) + kCommandMasks + 14, m.board_mask);
    set_byte(kSlotFlags + 8 * m.actor + 1, m.in_gear ? 1 : 0);
    set(kAttackable, m.attackable);
    set_byte(kCursorSlot, m.cursor);
    // The same learnt mask goes to each character id and the same cost to the sixteen arts, so the
    // outcome doesn't depend on which record an id leads to.
    for (u32 id = 0; id < 11; ++id) set_half(kSkills + kSkillBytes * id + kLevelSkills, m.learnt);
    for (u32 a = 0; a < 16; ++a) {
      set_byte(kPartyCommands + kCommandBytes * (kPartyCommandCount * m.actor + 22 + a) + kCost,
               m.cost);
    }
    set(kFinishAfter, 3);
  }
  Outcome observed(const Member& m) {
    // Begins as a defence, with the target and the random seed as the action left them; a logged
    // attack, art or boarding then replaces the kind. An attack logs its strength + 1, so 1 is
    // taken off. Exactly one of the four calls is expected.
    Outcome o{kDefend, 0, byte(turn_slot(m.actor) + kTargetSlot), word(kRandSeed)};
    u32 seen = 0;
    for (const Call& c : calls({kTagAttackStep, kTagArt, kTagStartDefending, kTagBoard})) {
      ++seen;
      if (c.tag == kTagAttackStep) o = {kAttack, c.args[1] - 1, o.target, o.seed};
      if (c.tag == kTagArt) o = {kArt, c.args[1], o.target, o.seed};
      if (c.tag == kTagBoard) o = {kBoard, 0, o.target, o.seed};
    }
    EXPECT_EQ(seen, 1u);
    return o;
  }
  // Character 3 in slot 1, on foot, with the arts learnt, 50 ether against a cost of 10, slots 3
  // to 10 attackable and the cursor on slot 9.
  Member base() const { return {12345, 1, 3, false, 0, 0, 0xFFFF, 0x07F8, 50, 10, 9}; }
};

TEST_F(AutoTest, AgreesWithTheModelOnRandomMembers) {
  // A fixed seed makes the same members on each run, so a member number in a failure can be found
  // again.
  std::mt19937 gen(186);
  const auto pick = [&](u32 n) { return static_cast<u32>(gen() % n); };
  u32 gear_strengths[3] = {};
  u32 in_gear_members = 0;
  for (u32 k = 0; k < 100000; ++k) {
    Member m;
    m.seed = static_cast<u32>(gen());
    m.actor = static_cast<u8>(pick(3));
    m.id = static_cast<u8>(pick(13));
    m.in_gear = pick(4) == 0;
    m.seals = static_cast<u16>((pick(4) == 0 ? 0x0100 : 0) | (pick(4) == 0 ? 0x0020 : 0));
    m.board_mask = static_cast<u16>(pick(4) == 0 ? 1 : 0);
    m.learnt = static_cast<u16>(gen());
    // Two draws of eight go to the edge cases, nobody attackable and nobody but the actor itself;
    // purely random masks would hardly produce them.
    switch (pick(8)) {
      case 0:
        m.attackable = 0;
        break;
      case 1:
        m.attackable = static_cast<u16>(1u << m.actor);
        break;
      default:
        m.attackable = static_cast<u16>(gen() & 0x07FF);
    }
    // Ether and cost come from the same range, 0 to 39, so both payable and too costly arts turn
    // up.
    m.ep = static_cast<u16>(pick(40));
    m.cost = static_cast<u8>(pick(40));
    m.cursor = static_cast<u8>(pick(11));
    prepare(m);
    call(kAuto, {m.actor});
    const Outcome want = model(m);
    const Outcome got = observed(m);
    // The comparison covers the target and the final seed as well as the action, so one random
    // draw too many or too few fails even when the choice is the same.
    ASSERT_EQ(got, want) << "member " << k << " id " << +m.id << " seed " << m.seed;
    if (m.in_gear && got.kind == kAttack) {
      ++in_gear_members;
      ++gear_strengths[got.variant];
    }
  }
  // In a gear the member always attacks: strength 2 in 20, 1 in 32, 0 in 48 of 100.
  const double n = in_gear_members;
  EXPECT_NEAR(gear_strengths[2] / n, 0.20, 0.02);
  EXPECT_NEAR(gear_strengths[1] / n, 0.32, 0.02);
  EXPECT_NEAR(gear_strengths[0] / n, 0.48, 0.02);
}

// The member with the first seed whose draws make the model choose `kind` (and `variant`,
// unless it is -1).
Member find_member(Member m, u32 kind, int variant = -1) {
  // Searching upward from 1 gives the same seed each time. The other fields of the member decide
  // whether the wanted outcome can be reached; if it can't, the test gets a failure and the last
  // seed tried.
  for (u32 seed = 1; seed < 1000000; ++seed) {
    m.seed = seed;
    const Outcome o = model(m);
    if (o.kind == kind && (variant < 0 || o.variant == static_cast<u32>(variant))) return m;
  }
  ADD_FAILURE() << "no seed";
  return m;
}

TEST_F(AutoTest, AttackQueuesTheApproachAndWaits) {
  Member m = find_member(base(), kAttack);
  prepare(m);
  call(kAuto, {m.actor});
  const Outcome o = model(m);
  // The approach event at the cursor, the menu opened with the route, the strike paid with
  // the strength + 1, on foot from step command 0.
  EXPECT_EQ(byte(event(0) + kEventType), 253);
  EXPECT_EQ(byte(event(0) + kEventActor), m.actor);
  EXPECT_EQ(half(event(0) + kEventParameter), 0);
  // The model's target is a slot number and the event wants a mask: slot 5 becomes 0x20.
  EXPECT_EQ(half(event(0) + kEventTargetMask), 1u << o.target);
  EXPECT_EQ(calls({kTagMenuOpen, kTagAttackStep, kTagCloseQueue}),
            (std::vector<Call>{logged(kTagMenuOpen, {0, m.actor, o.target, m.actor + 1u}),
                               logged(kTagAttackStep, {m.actor, o.variant + 1, 0, 0, 1}),
                               logged(kTagCloseQueue, {m.actor})}));
  EXPECT_EQ(calls({kTagCameraMove}),
            (std::vector<Call>{logged(kTagCameraMove, {(1u << m.actor) | (1u << o.target)})}));
  // Two waits before the action, then waits until it is finished; the running flag is set
  // from the second wait on and cleared at the end.
  const std::vector<Call> waits = calls({kTagWaitFrame});
  // prepare sets the action to finish after three waits, so exactly one of them falls in the
  // waiting loop behind the two fixed ones.
  ASSERT_EQ(waits.size(), 3u);
  EXPECT_EQ(waits[0].args[0], 0u);
  EXPECT_EQ(waits[1].args[0], 0u);
  EXPECT_EQ(waits[2].args[0], 1u);
  EXPECT_EQ(byte(kAutoRunning), 0);
  EXPECT_EQ(byte(kTurnStateBlock + kCountsAsTurn), 1);
  EXPECT_EQ(calls({kTagEndDefending}), (std::vector<Call>{logged(kTagEndDefending, {m.actor})}));
}

TEST_F(AutoTest, InAGearTheStepCommandIsTheStrength) {
  Member m = base();
  m.in_gear = true;
  m = find_member(m, kAttack, 2);
  prepare(m);
  call(kAuto, {m.actor});
  const std::vector<Call> steps = calls({kTagAttackStep});
  ASSERT_EQ(steps.size(), 1u);
  // Strength 2 is paid as 3 and also used as step command 2; on foot that command stays 0 whatever
  // the strength.
  EXPECT_EQ(steps[0].args[1], 3u);
  EXPECT_EQ(steps[0].args[2], 2u);
}

TEST_F(AutoTest, CharacterFourQueuesNoApproach) {
  Member m = base();
  m.id = 4;
  m = find_member(m, kAttack);
  prepare(m);
  call(kAuto, {m.actor});
  // 255 is the fill from prepare, so event 0 was never written, in contrast to the 253 of an
  // approach.
  EXPECT_EQ(byte(event(0) + kEventType), 255);
  const std::vector<Call> steps = calls({kTagAttackStep});
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].args[4], 0u);  // the cursor did not move
}

TEST_F(AutoTest, CharacterEightDefendsUncounted) {
  Member m = base();
  m.id = 8;
  m.learnt = 0;
  // Seeds that board are passed over, as boarding is drawn first. With nothing learnt there is no
  // art either, so the remaining seeds would attack if the character's id didn't turn that into a
  // defence.
  for (u32 seed = 1; seed <= 200; ++seed) {
    m.seed = seed;
    if (model(m).kind == kBoard) continue;
    prepare(m);
    call(kAuto, {m.actor});
    ASSERT_EQ(calls({kTagStartDefending}).size(), 1u) << seed;
    EXPECT_EQ(byte(kTurnStateBlock + kCountsAsTurn), 0);
    EXPECT_EQ(byte(kTurnStateBlock + kCommandGiven), 1);
    EXPECT_TRUE(calls({kTagAttackStep, kTagArt}).empty());
  }
}

TEST_F(AutoTest, ArtsPaidOrTooCostly) {
  Member m = find_member(base(), kArt);
  prepare(m);
  call(kAuto, {m.actor});
  const Outcome o = model(m);
  // The ether is logged at the moment of the call: 50 - 10 = 40, so the cost is paid before the
  // art starts.
  EXPECT_EQ(calls({kTagArt}), (std::vector<Call>{logged(kTagArt, {m.actor, o.variant, 40})}));
  EXPECT_EQ(byte(kTurnStateBlock + kChosenArt), o.variant);

  // The seed is kept, so the same art is drawn again. One ether short, the member defends instead
  // of attacking, and nothing is taken.
  m.ep = 9;  // below the cost of 10
  prepare(m);
  call(kAuto, {m.actor});
  EXPECT_TRUE(calls({kTagArt}).empty());
  EXPECT_EQ(calls({kTagStartDefending}).size(), 1u);
  EXPECT_EQ(half(record(m.actor) + kEp), 9);
}

TEST_F(AutoTest, AnUnlearnedOrUnmaskedArtAttacks) {
  // Character 5 counts four arts but only art 3 is in its mask; an art not learnt is the same.
  struct Case {
    u8 id;
    u16 learnt;
  };
  for (const Case c : {Case{5, 0xFFFF}, Case{3, 0x0000}}) {
    Member m = base();
    m.id = c.id;
    m.learnt = c.learnt;
    u32 tried = 0;
    for (u32 seed = 1; seed < 20000 && tried < 20; ++seed) {
      // Replays the first draws in the rules' order: a first below 10 boards, a second up to 24
      // picks an art, a third names it. The order matters, since each draw moves the seed for the
      // next.
      Rand r{seed};
      if (r.next() % 100 <= 9) continue;  // boards
      if (r.next() % 100 > 24) continue;  // no art drawn
      const u32 art = r.next() % kArtCounts[c.id];
      // Art n is bit 0x8000 >> n, so art 3 is 0x1000. Seeds whose art is both in the mask and
      // learnt are passed over, because they would use it.
      if ((kArtMasks[c.id] & c.learnt & (0x8000u >> art)) != 0) continue;
      m.seed = seed;
      prepare(m);
      call(kAuto, {m.actor});
      EXPECT_EQ(calls({kTagAttackStep}).size(), 1u) << "id " << +c.id << " art " << art;
      EXPECT_TRUE(calls({kTagArt}).empty());
      ++tried;
    }
    // Shows that twenty such seeds were really found; otherwise the loop could end having checked
    // nothing.
    EXPECT_EQ(tried, 20u);
  }
}

TEST_F(AutoTest, NoCandidateButItselfDefendsWithoutDrawing) {
  Member m = base();
  m.attackable = static_cast<u16>(1u << m.actor);
  // Boarding is drawn before the target is looked for, so even here a seed that defends has to be
  // searched for.
  m = find_member(m, kDefend);
  prepare(m);
  call(kAuto, {m.actor});
  EXPECT_EQ(calls({kTagStartDefending}).size(), 1u);
  // With nobody to choose, the target falls back to the cursor's slot, 9 here.
  EXPECT_EQ(byte(turn_slot(m.actor) + kTargetSlot), m.cursor);
  EXPECT_EQ(word(kRandSeed), model(m).seed);
  EXPECT_EQ(byte(kTurnStateBlock + kCountsAsTurn), 0);
}

TEST_F(AutoTest, BoardingAndTheWaitThatEndsOnTheOutcome) {
  Member m = find_member(base(), kBoard);
  prepare(m);
  call(kAuto, {m.actor});
  EXPECT_EQ(calls({kTagBoard}), (std::vector<Call>{logged(kTagBoard, {m.actor})}));
  EXPECT_EQ(calls({kTagWaitFrame}).size(), 2u);  // a command given: no waiting for the action
  EXPECT_EQ(byte(kTurnStateBlock + kCountsAsTurn), 1);

  // An attack whose action does not finish waits until a command is given, or not at all once
  // the battle is decided.
  m = find_member(base(), kAttack);
  // A finish setting of 0 means the action is not marked finished, so the command given at the
  // sixth wait is what ends this round.
  prepare(m);
  set(kFinishAfter, 0);
  set(kGiveCommandAfter, 6);
  call(kAuto, {m.actor});
  EXPECT_EQ(calls({kTagWaitFrame}).size(), 6u);
  prepare(m);
  set(kFinishAfter, 0);
  // The command would still come at wait six, as prepare leaves that cell alone, so stopping after
  // the two fixed waits is due to the outcome. prepare doesn't clear the outcome either, which is
  // why this round comes last.
  set_byte(kOutcome, 1);
  call(kAuto, {m.actor});
  EXPECT_EQ(calls({kTagWaitFrame}).size(), 2u);
  EXPECT_EQ(byte(kAutoRunning), 0);
}

}  // namespace
}  // namespace battle_upkeep_test

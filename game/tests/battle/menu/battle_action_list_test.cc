// The battle action list: each entry type's events and effects, the names with their wait and
// close events, an attack's commit with the resolution's targets rewriting the approaches, the
// reward scale's doubled use counts, the end mark, the data error, and whole lists played
// through the menu, a list of eight named attacks among them.
#include <string>

#include "battle_menu_fixture.h"

namespace battle_menu_test {
namespace battle_action_list_test {
namespace {

constexpr u32 kEnemy = 4;

struct Queued {
  u8 type, actor;
  u16 mask, parameter;
  bool operator==(const Queued&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Queued& q) {
  return o << "{" << +q.type << ", " << +q.actor << ", " << q.mask << ", " << q.parameter << "}";
}

class ActionList : public BattleMenuTest {
 protected:
  std::vector<Queued> queued() const {
    std::vector<Queued> out;
    const u32 n = byte(turn(kEventCursor));
    for (u32 e = 0; e < n && e < 32; ++e) {
      out.push_back({type_of(e), actor_of(e), mask_of(e), parameter_of(e)});
    }
    return out;
  }
  void execute(u32 slot = kEnemy) { call(kExecute, {slot}); }
};

// Each entry type alone, the list ended by the type-0 entry after it.
TEST_F(ActionList, EachEntryTypeQueuesItsEvents) {
  struct Case {
    const char* name;
    ListEntry entry;
    std::vector<Queued> events;
  };
  const Case cases[] = {
      {"approach",
       {.type = 2, .param = 0x0300, .targets = 0x0003},
       {{253, kEnemy, 0x0003, 0x0300}}},
      {"set idle", {.type = 3, .param = 0x0107}, {{252, kEnemy, 0, 0x0107}}},
      {"event of its own", {.type = 4, .param = 0x0021}, {{0x21, kEnemy, 0, 0x0021}}},
      {"joint action", {.type = 5, .targets = 0x0030}, {}},
      {"leaves", {.type = 6, .param = 2}, {{249, kEnemy, 0, 2}}},
      {"name only", {.type = 12, .named = 3}, {{250, kEnemy, 0, 0}}},
      {"named 244",
       {.type = 13, .named = 3, .param = 5},
       {{250, kEnemy, 0, 0}, {247, kEnemy, 0, 30}, {248, kEnemy, 0, 0}, {244, kEnemy, 0, 5}}},
      {"unnamed 244", {.type = 13, .param = 5}, {{244, kEnemy, 0, 5}}},
      {"wait", {.type = 14, .param = 12}, {{247, kEnemy, 0, 12}}},
      {"246", {.type = 15, .param = 9, .targets = 0x0006}, {{246, kEnemy, 0x0006, 9}}},
      {"close with nothing shown", {.type = 16}, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    put_entry(0, c.entry);
    execute();
    EXPECT_EQ(queued(), c.events) << c.name;
    EXPECT_EQ(count(kTagResolve), 0u) << c.name;
  }
}

TEST_F(ActionList, AnApproachPlansJoinsAndMovesTheCamera) {
  struct Case {
    u8 param, in_gear;
    std::vector<Call> joins;
  };
  const Case cases[] = {{0, 0, {call_of(kTagJoin, {kEnemy, 1, 0})}},
                        {0, 1, {call_of(kTagJoin, {kEnemy, 1, 1})}},
                        {1, 0, {}}};
  for (const Case& c : cases) {
    SetUp();
    set_byte(kSlotFlags + 8 * kEnemy + 1, c.in_gear);
    put_entry(0, {.type = 2, .param = c.param, .targets = 0x0006});
    execute();
    EXPECT_EQ(logged({kTagPlan}), std::vector<Call>{call_of(kTagPlan, {kEnemy, 1})});
    EXPECT_EQ(logged({kTagJoin}), c.joins) << +c.param << " " << +c.in_gear;
    EXPECT_EQ(logged({kTagCameraMove}),
              std::vector<Call>{call_of(kTagCameraMove, {0x0006 | 1u << kEnemy})});
  }
}

TEST_F(ActionList, ANamedAttackShowsTheNameThenCommitsAndQueuesItsResults) {
  set_byte(kPendingMessage, 1);
  put_entry(
      0,
      {.type = 1, .operand = 3, .animation = 12, .named = 5, .param = 0x0201, .targets = 0x0002});
  set_half(kAliveMask, 0x07FB);
  execute();
  EXPECT_EQ(queued(), (std::vector<Queued>{{250, kEnemy, 0, 1},
                                           {247, kEnemy, 0, 30},
                                           {248, kEnemy, 0, 1},
                                           {12, kEnemy, 0x0002, 0x0201}}));
  EXPECT_EQ(byte(kPendingMessage), 2);
  // Message 1's text is entry 5 of the name table, rendered on plane 1 and uploaded.
  EXPECT_EQ(logged({kTagRender}),
            std::vector<Call>{call_of(kTagRender, {0x80170000 + 16 * 5, 0x80171100, 57, 1})});
  EXPECT_EQ(byte(message(1) + kMessageWidth), 41);
  EXPECT_EQ(logged({kTagUpload}),
            std::vector<Call>{call_of(kTagUpload, {message(1) + kMessageRect, 0x80171100})});
  EXPECT_EQ(logged({kTagResolve}), std::vector<Call>{call_of(kTagResolve, {kEnemy, 2, 12, 3})});
  EXPECT_EQ(byte(turn(kStepCommand)), 4);
  EXPECT_EQ(half(kWorkTargetMask2), 0x07FB);
  // The resolution's hit of 10 on slot 1 is in the attack's event.
  EXPECT_EQ(half(event(3) + 2), 10);
  EXPECT_EQ(byte(event(3) + kEventCodes + 1), 0);
}

TEST_F(ActionList, EightMessagesShownShowNoMoreNamesButStillWaitAndClose) {
  set_byte(kPendingMessage, 8);
  put_entry(0, {.type = 13, .named = 2, .param = 4});
  execute();
  EXPECT_EQ(queued(),
            (std::vector<Queued>{{247, kEnemy, 0, 30}, {248, kEnemy, 0, 7}, {244, kEnemy, 0, 4}}));
  EXPECT_EQ(count(kTagRender), 0u);
  EXPECT_EQ(byte(kPendingMessage), 8);
}

TEST_F(ActionList, AnAttackWhoseTargetsChangedRewritesTheEarlierApproaches) {
  put_entry(0, {.type = 2, .param = 1, .targets = 0x0001});
  put_entry(1, {.type = 14, .param = 3});
  put_entry(2, {.type = 2, .param = 1, .targets = 0x0001});
  put_entry(3, {.type = 1, .animation = 20, .targets = 0x0001});
  set(kResolvedTargets, 0x0004);
  execute();
  EXPECT_EQ(queued(), (std::vector<Queued>{{253, kEnemy, 0x0004, 1},
                                           {247, kEnemy, 0, 3},
                                           {253, kEnemy, 0x0004, 1},
                                           {20, kEnemy, 0x0004, 0}}));
  // Unchanged targets leave the approaches alone.
  SetUp();
  put_entry(0, {.type = 2, .param = 1, .targets = 0x0001});
  put_entry(1, {.type = 1, .animation = 20, .targets = 0x0001});
  set(kResolvedTargets, 0x0001);
  execute();
  EXPECT_EQ(mask_of(0), 0x0001);
}

TEST_F(ActionList, AttributeChangesWrapAtTheirWidths) {
  set_byte(record(kEnemy) + kCharacterId, 250);
  set_half(record(kEnemy) + kHp, 65530);
  put_entry(0, {.type = 9, .operand = 1, .param = 10});
  put_entry(1, {.type = 11, .operand = 1, .param = 10});
  execute();
  EXPECT_EQ(byte(record(kEnemy) + kCharacterId), 4);
  EXPECT_EQ(half(record(kEnemy) + kHp), 4);
  SetUp();
  put_entry(0, {.type = 8, .operand = 1, .param = 0x0177});
  put_entry(1, {.type = 10, .operand = 1, .param = 0x0177});
  execute();
  EXPECT_EQ(byte(record(kEnemy) + kCharacterId), 0x77);
  EXPECT_EQ(half(record(kEnemy) + kHp), 0x0177);
}

TEST_F(ActionList, LeavingTheBattleTakesTheSlotOutWithoutReward) {
  set(record(kEnemy) + kStatus1, 0x0000C0F1);
  put_entry(0, {.type = 6});
  execute();
  EXPECT_EQ(byte(kReady + kEnemy), 255);
  EXPECT_EQ(byte(kReactions + 4 * (kEnemy - 3) + 3), 1);
  EXPECT_EQ(half(record(kEnemy) + kStatus1), 0x8000);
}

TEST_F(ActionList, ATransformationTakesTheCopiedEnemysNameScriptsReactionAndRecord) {
  constexpr u32 kFrom = 7;
  set_byte(kEnemyNames + kFrom - 3, 6);
  for (u32 w = 0; w < 5; ++w) set(kEnemyAi + 64 * (kFrom - 3) + 4 * w, 0x1000 + w);
  set(kReactions + 4 * (kFrom - 3), 0x04030201);
  set(kReactions + 4 * (kEnemy - 3), 0x09000000);
  for (u32 b = 0; b < kCombatantBytes; ++b) set_byte(record(kFrom) + b, static_cast<u8>(b * 7));
  put_entry(0, {.type = 7, .targets = 1u << kFrom});
  execute();
  EXPECT_EQ(queued(), (std::vector<Queued>{{251, kEnemy, 0, kFrom}}));
  EXPECT_EQ(byte(kEnemyNames + kEnemy - 3), 6);
  for (u32 w = 0; w < 4; ++w) EXPECT_EQ(word(kEnemyAi + 64 * (kEnemy - 3) + 4 * w), 0x1000 + w);
  EXPECT_EQ(word(kEnemyAi + 64 * (kEnemy - 3) + 16), 0u);
  // Bytes 0 and 1 of the reaction; the no-reward byte stays the slot's own.
  EXPECT_EQ(word(kReactions + 4 * (kEnemy - 3)), 0x09000201u);
  EXPECT_EQ(0, std::memcmp(memory + record(kEnemy), memory + record(kFrom), kCombatantBytes));
}

// With the host's reward scale 2 a rise of a party member's use count is doubled, up to 64999.
TEST_F(ActionList, TheRewardScaleDoublesTheGainOfTheUseCounts) {
  struct Case {
    u32 scale;
    u8 command;
    u16 before[3], gains[3], after[3];
  };
  const Case cases[] = {
      {2, 2, {10, 64999, 5}, {1, 1, 0}, {12, 65000, 5}},
      {2, 6, {0, 100, 7}, {3, 0, 2}, {6, 100, 11}},
      {1, 2, {10, 64999, 5}, {1, 1, 0}, {11, 65000, 5}},
      {2, 7, {10, 64999, 5}, {1, 1, 0}, {10, 64999, 5}},
  };
  for (const Case& c : cases) {
    SetUp();
    imports.answer("reward_scale", c.scale);
    for (u32 s = 0; s < 3; ++s) {
      set_half(record(s) + kUseCounts + 2 * (c.command % 7), c.before[s]);
      set_half(kUseGains + 2 * s, c.gains[s]);
    }
    set_byte(turn(kStepCommand), static_cast<u8>(c.command + 1));
    call(kCommit, {kEnemy, 0x0001, 30});
    EXPECT_EQ(byte(kWorkCommandIndex), c.command);
    for (u32 s = 0; s < 3; ++s) {
      EXPECT_EQ(half(record(s) + kUseCounts + 2 * (c.command % 7)), c.after[s])
          << "scale " << c.scale << " command " << +c.command << " slot " << s;
    }
  }
}

TEST_F(ActionList, ACommitRecordsTheActionAndClearsTheKnockOuts) {
  set_half(kKnockedOut, 0x0020);
  set_half(kAliveMask, 0x0123);
  set_byte(turn(kStepCommand), 0);
  call(kCommit, {9, 0x0005, 0x0131});
  EXPECT_EQ(half(kKnockedOut), 0);
  EXPECT_EQ(byte(kWorkAttacker), 9);
  EXPECT_EQ(half(kWorkShown), 0x0131);
  EXPECT_EQ(half(kWorkTargetMask2), 0x0123);
  EXPECT_EQ(byte(kWorkCommandIndex), 255);
  EXPECT_EQ(count(kTagResolve), 1u);
  EXPECT_EQ(imports.count("reward_scale"), 0u);  // no command counted: not asked
}

// Entries after a type-0 entry still run; a list without one ends after its last entry.
TEST_F(ActionList, TheListRunsPastItsEndMarkAndStopsAtItsLastEntry) {
  put_entry(0, {.type = 14, .param = 1});
  put_entry(1, {.type = 0});
  put_entry(2, {.type = 14, .param = 2});
  execute();
  EXPECT_EQ(queued(), (std::vector<Queued>{{247, kEnemy, 0, 1}, {247, kEnemy, 0, 2}}));
  // 32 entries of type 5 and a type-14 entry right behind the list: never read.
  SetUp();
  for (u32 i = 0; i < 32; ++i) put_entry(i, {.type = 5, .targets = static_cast<u16>(i)});
  set(kActionList + 256, 0x0000000E);
  set(kActionList + 260, 0);
  execute();
  EXPECT_EQ(half(kJointSlots), 31);
  EXPECT_EQ(byte(turn(kEventCursor)), 0);
}

TEST_F(ActionList, ABadEntryInNormalPlayMarksEveryEventUnusedAndGoesOn) {
  put_entry(0, {.type = 14, .param = 1});
  put_entry(1, {.type = 17});
  put_entry(2, {.type = 14, .param = 2});
  execute();
  for (u32 e = 0; e < 32; ++e) {
    if (e != 1) {
      EXPECT_EQ(type_of(e), 255) << e;
    }
  }
  EXPECT_EQ(byte(turn(kEventCursor)), 2);
  EXPECT_EQ(type_of(1), 247);
  EXPECT_EQ(parameter_of(1), 2);
}

TEST_F(ActionList, ABadEntryOutsideNormalPlayShowsItsLineEveryFrame) {
  set(kDiscModeWord, 0);
  set(kFrameLimit, 8);
  put_entry(3, {.type = 40});
  stopped(kExecute, {kEnemy});
  // Each frame: the line feeds that put the line in place, then the line with the slot and the
  // entry; one line further down every third frame.
  const std::vector<Call> prints = logged({kTagPrint});
  ASSERT_EQ(prints.size(), 2u * 9);
  for (u32 frame = 0; frame < 9; ++frame) {
    const char* feeds = reinterpret_cast<const char*>(memory + prints[2 * frame].args[0]);
    EXPECT_EQ(std::string(feeds), std::string(frame / 3, '\n')) << frame;
    const Call& line = prints[2 * frame + 1];
    EXPECT_EQ(line.args[1], kEnemy) << frame;
    EXPECT_EQ(line.args[2], 3u) << frame;
    EXPECT_NE(std::string(reinterpret_cast<const char*>(memory + line.args[0])).find("bad entry"),
              std::string::npos);
  }
}

TEST_F(ActionList, AListWhoseFirstEntryIsTheEndMarkPlaysOnlyTheEndEvents) {
  for (const u8 in_gear : {0, 1}) {
    SetUp();
    set_byte(kSlotFlags + 8 * kEnemy + 1, in_gear);
    put_entry(0, {.type = 0});
    put_entry(1, {.type = 0});
    call(kPlay, {kEnemy});
    std::vector<std::pair<u8, u8>> want;
    if (in_gear) want.push_back({27, kEnemy});
    want.push_back({254, kEnemy});
    for (u32 e = 0; e < want.size(); ++e) {
      EXPECT_EQ(type_of(e), want[e].first) << +in_gear << " " << e;
      EXPECT_EQ(actor_of(e), want[e].second) << +in_gear << " " << e;
    }
    EXPECT_EQ(byte(turn(kEventCursor)), in_gear);
    EXPECT_EQ(byte(turn(kActionFinished)), 1);
    EXPECT_EQ(menu(), 0u);
    EXPECT_EQ(byte(kCommandMenuSounds), 0);
    EXPECT_EQ(logged({kTagPreload}), std::vector<Call>{call_of(kTagPreload, {kEnemy + 1})});
  }
}

// Eight named attacks take four events each: the last attack's event finds the queue full, the
// end event takes the last entry, and nothing past the queue is written.
TEST_F(ActionList, EightNamedAttacksFillTheQueueAndTheTurnStillEnds) {
  for (u32 i = 0; i < 8; ++i) {
    put_entry(i, {.type = 1, .animation = 12, .named = 1, .targets = 0x0001});
  }
  put_entry(8, {.type = 0});
  set_byte(kOutcome, 0x5A);
  set(kResolveKnocksOut, 0x0400);
  for (u32 s = 0; s < kSlotCount; ++s) set_half(record(s) + kHp, 1000);
  set(kCellDirectory, 1);
  call(kPlay, {kEnemy});
  EXPECT_EQ(count(kTagResolve), 8u);
  for (u32 k = 0; k < 7; ++k) {
    EXPECT_EQ(type_of(4 * k), 250) << k;
    EXPECT_EQ(type_of(4 * k + 3), 12) << k;
  }
  EXPECT_EQ(type_of(28), 250);
  EXPECT_EQ(type_of(29), 247);
  EXPECT_EQ(type_of(30), 248);
  EXPECT_EQ(type_of(31), 254);
  EXPECT_EQ(actor_of(31), kEnemy);
  EXPECT_EQ(half(kKnockedOut), 0x0400);  // as the last resolution left it
  EXPECT_EQ(byte(kOutcome), 0x5A);
  EXPECT_EQ(byte(turn(kActionFinished)), 1);
  EXPECT_EQ(menu(), 0u);
}

// An enemy's list played through frames: its name, an approach, two attacks and a wait become
// the events in order, each attack resolved once; the menu plays them, walking in as the legs
// end, and walks home, ends the turn and closes.
TEST_F(ActionList, AnEnemysListPlaysThroughTheFramesToTheEndOfTheTurn) {
  set_byte(kPendingMessage, 1);
  put_entry(0, {.type = 12, .named = 2});
  put_entry(1, {.type = 2, .targets = 0x0002});
  put_entry(2, {.type = 1, .operand = 1, .animation = 12, .param = 7, .targets = 0x0002});
  put_entry(3, {.type = 1, .operand = 2, .animation = 13, .targets = 0x0002});
  put_entry(4, {.type = 14, .param = 5});
  call(kPlay, {kEnemy});
  EXPECT_EQ((std::vector<Queued>{{type_of(0), actor_of(0), mask_of(0), parameter_of(0)},
                                 {type_of(1), actor_of(1), mask_of(1), parameter_of(1)},
                                 {type_of(2), actor_of(2), mask_of(2), parameter_of(2)},
                                 {type_of(3), actor_of(3), mask_of(3), parameter_of(3)},
                                 {type_of(4), actor_of(4), mask_of(4), parameter_of(4)},
                                 {type_of(5), actor_of(5), mask_of(5), parameter_of(5)}}),
            (std::vector<Queued>{{250, kEnemy, 0, 1},
                                 {253, kEnemy, 0x0002, 0},
                                 {12, kEnemy, 0x0002, 7},
                                 {13, kEnemy, 0x0002, 0},
                                 {247, kEnemy, 0, 5},
                                 {254, kEnemy, 0, 0}}));
  EXPECT_EQ(logged({kTagResolve}), (std::vector<Call>{call_of(kTagResolve, {kEnemy, 2, 12, 1}),
                                                      call_of(kTagResolve, {kEnemy, 2, 13, 2})}));
  // The frames before the open and the open's own see no menu; then the events in state 4, the
  // walk's legs in 6 and 2, the events again, the walk home in 5, and the close.
  constexpr s32 kNone = -1;
  EXPECT_EQ(states_seen(), (std::vector<s32>{kNone, 4, 6, 2, 4, 5, kNone}));
  EXPECT_EQ(logged({kTagControl}),
            (std::vector<Call>{call_of(kTagControl, {sprite(kEnemy), 250}),
                               call_of(kTagControl, {sprite(kEnemy), 247})}));
  std::vector<s32> animations;
  for (const Call& c : logged({kTagStartAnimation})) {
    if (c.args[0] == sprite(kEnemy)) animations.push_back(static_cast<s32>(c.args[1]));
  }
  EXPECT_EQ(animations, (std::vector<s32>{1, -13, -14, 4, 9}));
  EXPECT_EQ(byte(turn(kActionFinished)), 1);
  EXPECT_EQ(logged({kTagPreload}), std::vector<Call>{call_of(kTagPreload, {kEnemy + 1})});
  EXPECT_EQ(menu(), 0u);
  EXPECT_EQ(word(sprite(kEnemy)) >> 16, half(slot(kEnemy) + kSlotX));
}

}  // namespace
}  // namespace battle_action_list_test
}  // namespace battle_menu_test

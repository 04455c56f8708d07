// The battle menu task: its open for each kind of turn, the walk in and home through the
// frames, the area-event player's event types, the delay, the single actions, the end of the
// action with its wait for the action's tasks, the cancel, and the small routines around it.
#include "battle/global_addresses.h"
#include "battle_menu_fixture.h"

namespace battle_menu_test {
namespace {

constexpr u32 kActor = 4, kNext = 5;
constexpr u32 kMenuDone = 0xFFFFFFFF;  // the frame log's state once the menu is closed
constexpr u32 kSpriteX = 0, kSpriteY = 4, kSpriteZ = 8, kTargetX = 160, kTargetZ = 164;

class BattleMenu : public BattleMenuTest {
 protected:
  void open(u32 event_driven, u32 slot = kActor, u32 target = 0) {
    call(kOpen, {event_driven, slot, target, kNext});
  }
  void update() { call(kUpdate, {menu()}); }
  void frames(u32 n) { call(kFrames, {n}); }
  u32 index() const { return word(kAreaEventIndex); }
  u8 sprite_done() const { return byte(menu() + 72); }
  std::vector<s32> animations_of(u32 s) const {
    std::vector<s32> out;
    for (const Call& c : logged({kTagStartAnimation})) {
      if (c.args[0] == sprite(s)) out.push_back(static_cast<s32>(c.args[1]));
    }
    return out;
  }
};

TEST_F(BattleMenu, ASecondOpenReportsDebugStop1AndOpensNothing) {
  set(kCurrentMenu, 0x80170800);
  open(1);
  EXPECT_EQ(word(kCurrentMenu), 0x80170800u);
  const std::vector<u32> stops = [&] {
    std::vector<u32> out;
    for (const auto& c : imports.calls()) {
      if (c.name == "debug_break") out.push_back(c.args.at(0));
    }
    return out;
  }();
  EXPECT_EQ(stops, std::vector<u32>{1});
  EXPECT_EQ(word(kNextBlock), 0u);
  EXPECT_EQ(word(kFramesRun), 0u);
}

TEST_F(BattleMenu, AnEventDrivenOpenStartsInState4AndCountsTheNewTasks) {
  set_half(kCountingWhileDown, 0x0FFF);
  set(kActiveMainCount, 5);
  open(1);
  ASSERT_NE(menu(), 0u);
  EXPECT_EQ(state(), 4);
  EXPECT_EQ(word(menu() + 8), kUpdateCode);
  EXPECT_EQ(word(menu() + 32), kActor);
  EXPECT_EQ(word(menu() + 36), kActor);
  EXPECT_EQ(word(menu() + 4), sprite(kActor));
  EXPECT_EQ(word(menu() + 44), 1u);
  EXPECT_EQ(word(menu() + 64), kNext);
  EXPECT_EQ(sprite_done(), 1);
  EXPECT_EQ(byte(menu() + 73), 0);
  EXPECT_EQ(word(kFramesRun), 2u);
  EXPECT_EQ(half(kCountingWhileDown), 0x0FFF & ~(1u << kActor));
  EXPECT_EQ(word(kActiveMainCount), 0u);
  EXPECT_EQ(byte(kNewTasksActive), 1);
}

// A sprite of its own resource loads its slot's command file unless that file is loaded; a
// cell-directory sprite loads wave bank 7 once.
TEST_F(BattleMenu, TheOpenLoadsTheCommandFileOrWaveBank7) {
  struct Case {
    u32 file, file_slot, cell, bank7;
    std::size_t command_loads, bank_reads;
    u8 bank7_after;
  };
  const Case cases[] = {{0, kActor, 0, 1, 1, 0, 0},
                        {0x80160000, kActor, 0, 0, 0, 0, 0},
                        {0x80160000, kActor + 1, 0, 0, 1, 0, 0},
                        {0, 0, 1, 0, 0, 1, 1},
                        {0, 0, 1, 1, 0, 0, 1}};
  for (const Case& c : cases) {
    SetUp();
    set(kCommandFile, c.file);
    set(kCommandFileSlot, c.file_slot);
    set(kCellDirectory, c.cell);
    set_byte(kWaveBank7Loaded, static_cast<u8>(c.bank7));
    open(1);
    const std::string at = std::to_string(c.file) + " " + std::to_string(c.file_slot) + " " +
                           std::to_string(c.cell) + " " + std::to_string(c.bank7);
    EXPECT_EQ(count(kTagLoadCommandFile), c.command_loads) << at;
    EXPECT_EQ(count(kTagReadFile), c.bank_reads) << at;
    EXPECT_EQ(byte(kWaveBank7Loaded), c.bank7_after) << at;
    if (c.bank_reads != 0) {
      const u32 block = logged({kTagReadFile}).at(0).args[1];
      EXPECT_EQ(logged({kTagReadFile}).at(0).args[0], 7u);
      EXPECT_EQ(logged({kTagWaveBank}), std::vector<Call>{call_of(kTagWaveBank, {block})});
      EXPECT_EQ(logged({kTagFree}), std::vector<Call>{call_of(kTagFree, {block})});
    }
  }
}

TEST_F(BattleMenu, AGearTurnNotEventDrivenStartsBothScriptsAndWaitsInState8) {
  constexpr u32 kGear = 1;
  set_byte(slot(kGear) + kSlotGear, 1);
  put_event(0, 12, kGear, 0x0030);
  open(0, kGear, 6);
  EXPECT_EQ(state(), 8);
  EXPECT_EQ(logged({kTagObjectScript}),
            (std::vector<Call>{call_of(kTagObjectScript, {kGear, 6, 26}),
                               call_of(kTagObjectScript, {kGear, 0x0030, 2})}));
  EXPECT_EQ(count(kTagFinishLoads), 1u);
  EXPECT_EQ(count(kTagWalkNext), 0u);
  // Event-driven, it steps its gear events from state 9.
  SetUp();
  set_byte(slot(kGear) + kSlotGear, 1);
  open(1, kGear, 6);
  EXPECT_EQ(state(), 9);
  update();
  EXPECT_EQ(count(kTagStepGear), 1u);
}

// The walk in passes states 6 and 2 as the legs end, the action code plays in 4, the walk home
// in 5, and state 10 ends the turn and closes the menu.
TEST_F(BattleMenu, AWalkInAttackWalksPlaysGoesHomeAndEndsTheTurn) {
  put_event(0, 12, kActor, 0x0002);
  put_event(1, 254, kActor);
  // The approach ends away from home, so the walk home has a way to go.
  set(kWalkFrames, 3);
  open(0);
  set_half(sprite(kActor) + kTargetX, 300);
  set_half(sprite(kActor) + kTargetZ, 300);
  EXPECT_EQ(state(), 6);
  const u32 block = menu();
  frames(40);
  // The open's two frames run before the menu exists; state 10 ends the action in the frame
  // that reaches it.
  constexpr s32 kNone = static_cast<s32>(kMenuDone);
  EXPECT_EQ(states_seen(), (std::vector<s32>{kNone, 6, 2, 4, 5, kNone}));
  EXPECT_EQ(animations_of(kActor), (std::vector<s32>{1, -13, 4, 9}));
  EXPECT_EQ(logged({kTagWalkNext, kTagWalkBeside, kTagArrive}),
            (std::vector<Call>{call_of(kTagWalkNext, {sprite(kActor)}),
                               call_of(kTagWalkBeside, {sprite(kActor), sprite(1)}),
                               call_of(kTagArrive, {sprite(kActor), sprite(1)})}));
  // Home again, facing its side, the turn over.
  EXPECT_EQ(word(sprite(kActor) + kSpriteX) >> 16, half(slot(kActor) + kSlotX));
  EXPECT_EQ(logged({kTagFaceSide}), std::vector<Call>{call_of(kTagFaceSide, {kActor})});
  EXPECT_EQ(byte(turn(kActionFinished)), 1);
  EXPECT_EQ(logged({kTagPreload}), std::vector<Call>{call_of(kTagPreload, {kNext})});
  EXPECT_EQ(menu(), 0u);
  EXPECT_EQ(byte(kNewTasksActive), 0);
  EXPECT_EQ(logged({kTagFree}), std::vector<Call>{call_of(kTagFree, {block})});
  EXPECT_EQ(word(sprite(kActor) + kSpriteCallback), 0u);
}

// Codes up to 15 play from the command file on the turn's own sprite (negative numbers) and
// from their own resource on any other; the command file is started once.
TEST_F(BattleMenu, ActionCode12PlaysMinus13OnTheTurnsOwnSpriteAnd12OnAnother) {
  struct Case {
    u32 actor;
    s32 animation;
  };
  for (const Case c : {Case{kActor, -13}, Case{1, 12}}) {
    SetUp();
    set(kCommandFile, 0x80160000);
    put_event(0, 12, static_cast<u8>(c.actor), 0x0008);
    set_byte(kSequencerBlocks + kBlockStride * c.actor, 0);
    open(1);
    update();
    EXPECT_EQ(animations_of(c.actor), std::vector<s32>{c.animation}) << c.actor;
    EXPECT_EQ(logged({kTagAlternate}),
              std::vector<Call>{call_of(kTagAlternate, {sprite(c.actor), 0x80160000})});
    EXPECT_EQ(word(sprite(c.actor) + 80), 0x1234u);
    EXPECT_EQ(word(sprite(c.actor) + kSpriteCallback), kMarkDoneCode);
    EXPECT_EQ(index(), 1u);
    EXPECT_EQ(sprite_done(), 0);
  }
}

TEST_F(BattleMenu, CodesAbove15StartSingleActionsOfTheSlotsClass) {
  set_byte(slot(kActor) + kSlotClass, 3);
  set_half(kSingleActionBase + 6, 5);
  set_half(kSingleActionSplit + 6, 10);
  put_event(0, 20, kActor, 0x0002);
  put_event(1, 21, kActor, 0x0002);
  open(1);
  update();
  EXPECT_EQ(logged({kTagSingleLoad}),
            std::vector<Call>{call_of(kTagSingleLoad, {9, sprite(kActor)})});
  EXPECT_EQ(animation_of(kActor), 28);
  EXPECT_EQ(count(kTagSingleRequest), 1u);
  // The next update starts it, on the sprite itself, and the callback marks it done.
  update();
  EXPECT_EQ(count(kTagSingleStart), 1u);
  frames(3);
  EXPECT_EQ(logged({kTagSingleLoad}).at(1), call_of(kTagSingleLoad, {10, sprite(kActor)}));
  EXPECT_EQ(index(), 2u);
}

TEST_F(BattleMenu, ADelayTimerOf3HoldsTheNextEventThreeUpdates) {
  put_event(0, 252, kActor, 0, 0x33);
  open(1);
  set_half(kDelayTimer, 3);
  for (u32 k = 0; k < 3; ++k) {
    update();
    EXPECT_EQ(index(), 0u) << k;
  }
  EXPECT_EQ(half(kDelayTimer), 0);
  update();
  EXPECT_EQ(index(), 1u);
  EXPECT_EQ(byte(sprite(kActor) + kSpriteIdle), 0x33);
}

TEST_F(BattleMenu, Event253WalksOnOnlyWithoutAParameter) {
  for (const u16 parameter : {u16{5}, u16{0}}) {
    SetUp();
    put_event(0, 253, kActor, 0x0002, parameter);
    open(1);
    update();
    EXPECT_EQ(index(), 1u) << parameter;
    EXPECT_EQ(count(kTagWalkNext), parameter == 0 ? 1u : 0u) << parameter;
    EXPECT_EQ(sprite_done(), parameter == 0 ? 0 : 1) << parameter;
  }
}

// At home the actor is done at once; a negative home is never matched, so it walks.
TEST_F(BattleMenu, Event254GoesHomeAtOnceOrWalks) {
  put_event(0, 254, kActor);
  open(1);
  update();
  EXPECT_EQ(state(), 5);
  EXPECT_TRUE(animations_of(kActor).empty());
  update();
  EXPECT_EQ(menu(), 0u);  // through state 10 in the same update
  EXPECT_EQ(byte(turn(kActionFinished)), 1);
  SetUp();
  place(kActor, 0xFF00, 800);
  put_sprite(kActor);
  put_event(0, 254, kActor);
  open(1);
  update();
  EXPECT_EQ(state(), 5);
  EXPECT_EQ(animations_of(kActor), std::vector<s32>{4});
  EXPECT_EQ(half(sprite(kActor) + kTargetX), 0xFF00);
  EXPECT_EQ(sprite_done(), 0);
}

TEST_F(BattleMenu, Event255IdlesUntilSomeoneIsKnockedDown) {
  put_event(0, 255, kActor);
  open(1);
  update();
  update();
  EXPECT_EQ(index(), 0u);
  EXPECT_EQ(animations_of(kActor), (std::vector<s32>{9, 9}));
  EXPECT_EQ(state(), 4);
  set(kKnockDown, 1);
  update();
  EXPECT_EQ(state(), 5);
}

TEST_F(BattleMenu, Event251TakesTheOtherSpritesLook) {
  put_event(0, 251, kActor, 0, 7);
  set(sprite(7) + kSpriteImage, 0x80173000);
  set(kSequencerBlocks + kBlockStride * 7 + 14, 0xABCD);
  set(kRendererBlocks + kBlockStride * kActor + 44, 0x80174000);
  open(1);
  update();
  EXPECT_EQ(word(sprite(kActor) + kSpriteImage), 0x80173000u);
  EXPECT_EQ(half(kSequencerBlocks + kBlockStride * kActor + 14), 0xABCD);
  EXPECT_NE(word(sprite(kActor) + 60) & 0x40000000u, 0u);
  const u32 block = word(kRendererBlocks + kBlockStride * kActor + 44);
  EXPECT_EQ(word(kRendererBlocks + kBlockStride * kActor + 48), block);
  EXPECT_EQ(logged({kTagFree}).back(), call_of(kTagFree, {0x80174000}));
  EXPECT_EQ(index(), 1u);
}

// The end waits for the tasks linked since the open (the total popup's stays), and fades the
// music back when a single action faded it.
TEST_F(BattleMenu, TheEndOfTheActionWaitsForItsTasks) {
  open(1);
  call(kSetState, {10});
  set(kActiveMainCount, 1);
  update();
  EXPECT_NE(menu(), 0u);
  EXPECT_EQ(byte(turn(kActionFinished)), 0);
  set(game_globals::battle_current_total_popup, 0x80175000);  // the total popup is shown
  set_byte(kMusicFadePending, 1);
  set(kMusicSeq, 3);
  update();
  EXPECT_EQ(menu(), 0u);
  EXPECT_EQ(byte(turn(kActionFinished)), 1);
  EXPECT_EQ(logged({kTagFade}), std::vector<Call>{call_of(kTagFade, {3, 127, 80})});
  EXPECT_EQ(byte(kMusicFadePending), 0);
}

TEST_F(BattleMenu, ANestedUpdateReturnsAtOnce) {
  put_event(0, 252, kActor, 0, 0x33);
  open(1);
  set(kUpdateRunning, 1);
  update();
  EXPECT_EQ(index(), 0u);
  EXPECT_EQ(count(kTagActingSlot), 1u);  // the open's only
}

TEST_F(BattleMenu, ACancelInMidWalkPutsTheActorHomeAndCloses) {
  put_event(0, 12, kActor, 0x0002);
  open(0);
  set_half(sprite(kActor) + kTargetX, 300);
  frames(1);
  set(sprite(kActor), 300u << 16);
  ASSERT_EQ(state(), 6);
  call(kCancel);
  EXPECT_EQ(menu(), 0u);
  EXPECT_EQ(word(sprite(kActor) + kSpriteX), static_cast<u32>(half(slot(kActor) + kSlotX)) << 16);
  EXPECT_EQ(word(sprite(kActor) + kSpriteZ), static_cast<u32>(half(slot(kActor) + kSlotZ)) << 16);
  EXPECT_EQ(word(sprite(kActor) + kSpriteY), 7u << 16);
  EXPECT_EQ(animations_of(kActor).back(), 9);
  EXPECT_EQ(word(sprite(kActor) + kSpriteCallback), 0u);
  // A gear goes home through its object script.
  SetUp();
  set_byte(slot(1) + kSlotGear, 1);
  open(1, 1);
  clear_log();
  call(kCancel);
  EXPECT_EQ(logged({kTagObjectScript}), std::vector<Call>{call_of(kTagObjectScript, {1, 0, 31})});
  EXPECT_EQ(menu(), 0u);
  // With no menu open nothing happens.
  clear_log();
  call(kCancel);
  EXPECT_EQ(count(kTagActingSlot), 0u);
}

TEST_F(BattleMenu, ClosingTheActorsQueueWritesTheEndEventAtTheCursor) {
  set_byte(turn(kEventCursor), 3);
  set_byte(kCommandMenuSounds, 1);
  call(kCloseQueue, {2});
  EXPECT_EQ(type_of(3), 254);
  EXPECT_EQ(actor_of(3), 2);
  EXPECT_EQ(byte(turn(kEventCursor)), 3);
  EXPECT_EQ(byte(kCommandMenuSounds), 0);
}

TEST_F(BattleMenu, LeavingTheMemberMenuClearsItsBytesAndFreesTheListsOnce) {
  for (const u32 b : {168u, 173u, 199u}) set_byte(kUiBlock + b, 1);
  set_byte(kSlotFlags + 8 * 2 + 1, 2);
  set(kHudLists, kHudListsBlock);
  call(kLeaveMemberMenu, {2});
  for (const u32 b : {168u, 173u, 199u}) EXPECT_EQ(byte(kUiBlock + b), 0) << b;
  EXPECT_EQ(byte(kSlotFlags + 8 * 2 + 1), 1);
  EXPECT_EQ(logged({kTagFree}), std::vector<Call>{call_of(kTagFree, {kHudListsBlock})});
  call(kLeaveMemberMenu, {2});
  EXPECT_EQ(count(kTagFree), 1u);
  set_byte(kSlotFlags + 8 * 2 + 1, 3);
  call(kLeaveMemberMenu, {2});
  EXPECT_EQ(byte(kSlotFlags + 8 * 2 + 1), 3);
}

}  // namespace
}  // namespace battle_menu_test

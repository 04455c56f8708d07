// The task lists inside the gamelib test module: linking, the walks and their edge cases, the
// owner cascade, destroy-all and suspensions in the middle of a walk.
#include "gamelib_fixture.h"
#include "system/global_addresses.h"

namespace gamelib_test {
namespace {

// These are addresses in the module's memory, not values. The tests access list heads, counts and
// serials as words, kNewTasksActive as a byte and kCatchUp as a half, so the accessor has to fit
// the cell.
constexpr u32 kMainList = game_globals::task_main_list;
constexpr u32 kDrawList = game_globals::task_draw_list;
constexpr u32 kMainCount = game_globals::task_main_count;
constexpr u32 kDrawCount = game_globals::task_draw_count;
constexpr u32 kActiveCount = game_globals::task_active_main_count;
constexpr u32 kNewTasksActive = game_globals::task_new_tasks_active;
constexpr u32 kNextSerial = game_globals::task_next_serial;
constexpr u32 kNextNode = game_globals::task_next_node;
constexpr u32 kUnreadCurrent = game_globals::task_unread_current_node;
constexpr u32 kPauseTimer = game_globals::task_main_pause_timer;
constexpr u32 kCatchUp = game_globals::task_catch_up_frame_count;

// Code addresses as they appear in a task's update and destroy words. Calls through those words
// reach task_routine in gamelib_world.cc, which logs the address and the task, so the same values
// turn up in log().
constexpr u32 kUnlinkMain = 0x8001CD94;
constexpr u32 kUnlinkDraw = 0x8001CB48;
constexpr u32 kDestroyMain = 0x8001CE44;
constexpr u32 kFollowerDestroy = 0x8001D19C;
constexpr u32 kBattleLinkUpdate = 0x800B5B3C;

// Task fields.
constexpr u32 kOwner = 0;
constexpr u32 kData = 4;
constexpr u32 kUpdate = 8;
constexpr u32 kDestroy = 12;
// The low 29 bits are the serial and the top three are flags.
constexpr u32 kId = 16;
// Holds the owner's serial in the low 29 bits. Bit 31 marks a task linked while kNewTasksActive
// was set, and bit 30 makes a cascade spare the task.
constexpr u32 kLink = 20;
constexpr u32 kNext = 24;

// Records placed by the tests, 64 bytes apart; a task's target word sits at +28.
constexpr u32 task_at(u32 n) { return 0x80003000 + 0x40 * n; }
// The spacing of four matters: the dispatcher accepts multiples of four from kRecording up to
// kRecordingEnd and treats other unknown addresses as bad calls.
constexpr u32 kRoutine(u32 n) { return kRecording + 4 * n; }

class Tasks : public Gamelib {
 protected:
  // Linking clears the update word, so the routine has to be set afterwards. kTaskSetDraw writes
  // that word in main nodes as well as draw nodes.
  void link(u32 owner, u32 t, u32 update = 0) {
    call(kTaskLinkMain, owner, t);
    if (update) call(kTaskSetDraw, t, update);
  }
  // kUnlinkTarget and kCascadeTarget read this word to learn which node to act on. A two-node task
  // has its draw node at the same offset, so it can't carry a target.
  void set_target(u32 t, u32 target) { set(t + 28, target); }
  std::vector<u32> list(u32 head) {
    std::vector<u32> nodes;
    // The limit of 64 turns a list that loops back on itself into a failed comparison instead of a
    // hang.
    for (u32 t = word(head); t && nodes.size() < 64; t = word(t + kNext)) nodes.push_back(t);
    return nodes;
  }
};

// The record starts with an old id and update word so the checks show what linking replaces.
// Serial 5 goes under the flags of 0xA0000123, giving 0xA0000005, and the owner's 0xE0000007 loses
// its three flag bits to become link 7.
TEST_F(Tasks, LinkingFillsTheRecordAndTheNewestTaskRunsFirst) {
  const u32 owner = task_at(9);
  set(owner + kId, 0xE0000007);
  set(kNextSerial, 5);
  set(task_at(0) + kId, 0xA0000123);
  set(task_at(0) + kUpdate, 0x55);
  link(owner, task_at(0));
  EXPECT_EQ(word(task_at(0) + kOwner), owner);
  EXPECT_EQ(word(task_at(0) + kUpdate), 0u);
  EXPECT_EQ(word(task_at(0) + kDestroy), kUnlinkMain);
  EXPECT_EQ(word(task_at(0) + kId), 0xA0000005u);  // the flags kept
  EXPECT_EQ(word(task_at(0) + kLink), 7u);
  EXPECT_EQ(word(task_at(0) + kNext), 0u);
  EXPECT_EQ(word(kNextSerial), 6u);

  set(0x80000010, 0xFFFFFFFF);  // a null owner reads this word
  // A null owner's id lies at 0 + kId, which is 16. Its 32 set bits are cut to 29 for task 1,
  // giving 0x1FFFFFFF. Task 2 is linked after the byte is set, so it also gets bit 31, giving
  // 0x9FFFFFFF and an active count of one.
  link(0, task_at(1), kRoutine(1));
  set_byte(kNewTasksActive, 1);
  link(0, task_at(2), kRoutine(2));
  EXPECT_EQ(word(task_at(1) + kLink), 0x1FFFFFFFu);
  EXPECT_EQ(word(task_at(2) + kLink), 0x9FFFFFFFu);
  EXPECT_EQ(word(kMainCount), 3u);
  EXPECT_EQ(word(kActiveCount), 1u);
  call(kTaskSetDraw, task_at(0), kRoutine(0));

  call(kTaskRunMain);
  EXPECT_EQ(log(), (std::vector<u32>{kRoutine(2), task_at(2), kRoutine(1), task_at(1), kRoutine(0),
                                     task_at(0)}));
  EXPECT_EQ(word(kUnreadCurrent), task_at(0));
  EXPECT_EQ(word(kNextNode), 0u);
}

// The counter starts beyond 29 bits: 0x20000001 is stored as 1 and its successor as 2. The owner's
// 0x40000042 loses its flag bit and is stored as 0x42.
TEST_F(Tasks, DrawNodesTakeASerialAndTheirOwnersSerial) {
  const u32 owner = task_at(9);
  set(owner + kId, 0x40000042);
  set(kNextSerial, 0x20000001);  // 29 bits are stored
  call(kTaskLinkDraw, owner, task_at(0));
  call(kTaskLinkDraw, owner, task_at(1));
  EXPECT_EQ(word(task_at(0) + kId), 1u);
  EXPECT_EQ(word(task_at(1) + kId), 2u);
  EXPECT_EQ(word(task_at(1) + kLink), 0x42u);
  EXPECT_EQ(word(task_at(1) + kDestroy), kUnlinkDraw);
  EXPECT_EQ(word(task_at(1) + kNext), task_at(0));
  EXPECT_EQ(word(kDrawCount), 2u);
  EXPECT_EQ(word(kMainCount), 0u);
  // Task 1 stays at the head without a routine; the log shows the walk passing over it to task 0.
  call(kTaskSetDraw, task_at(0), kRoutine(3));
  call(kTaskRunDraw);
  EXPECT_EQ(log(), (std::vector<u32>{kRoutine(3), task_at(0)}));
}

// The walk keeps its successor in kNextNode while an update runs, and unlinking that successor
// moves the cell on. When task 2 removes task 1, the walk therefore goes to task 0 and not into a
// node that has left the list.
TEST_F(Tasks, AWalkSurvivesATaskThatUnlinksItselfOrItsSuccessor) {
  for (u32 n = 0; n < 4; ++n) link(0, task_at(n), kRoutine(n));
  // List order 3, 2, 1, 0: task 3 removes itself, task 2 removes task 1 after it.
  call(kTaskSetDraw, task_at(3), kUnlinkTarget);
  set_target(task_at(3), task_at(3));
  call(kTaskSetDraw, task_at(2), kUnlinkTarget);
  set_target(task_at(2), task_at(1));
  // A broken walk could loop forever, so it is tried under a time limit first. The log below holds
  // a single walk, which means the trial leaves the module's memory as it was and the real run has
  // to follow.
  ASSERT_TRUE(qel_testkit::ends_within([&] { call(kTaskRunMain); }));
  call(kTaskRunMain);
  EXPECT_EQ(log(), (std::vector<u32>{kUnlinkTarget, task_at(3), kUnlinkTarget, task_at(2),
                                     kRoutine(0), task_at(0)}));
  EXPECT_EQ(list(kMainList), (std::vector<u32>{task_at(2), task_at(0)}));
  EXPECT_EQ(word(kMainCount), 2u);
}

TEST_F(Tasks, ThePauseTimerSkipsTheMainListOnly) {
  link(0, task_at(0), kRoutine(0));
  call(kTaskLinkDraw, 0, task_at(1));
  call(kTaskSetDraw, task_at(1), kRoutine(1));
  set(kPauseTimer, 3);
  set_half(kCatchUp, 5);
  // A timer of 3 makes three runs call nothing. The third uses it up and also zeroes the catch-up
  // count, which stays at 5 until then.
  for (u32 frame = 1; frame <= 3; ++frame) {
    call(kTaskRunMain);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(half(kCatchUp), frame < 3 ? 5u : 0u);
  }
  call(kTaskRunDraw);
  call(kTaskRunMain);
  EXPECT_EQ(log(), (std::vector<u32>{kRoutine(1), task_at(1), kRoutine(0), task_at(0)}));
}

// Tasks belong to a serial as well as to an address. The first owner gets serial 0, which the
// child's link stores; the task that reuses the block gets serial 2, so the old child no longer
// matches it.
TEST_F(Tasks, AReusedOwnerBlockOwnsNoneOfTheOldOwnersTasks) {
  call(kHeapInit);
  const u32 owner = call(kTaskAllocMain, 0, 16);
  const u32 child = call(kTaskAllocMain, owner, 16);
  call(kTaskSetDraw, child, kRoutine(5));
  EXPECT_EQ(word(owner + kData), 0u);
  EXPECT_EQ(word(child + kDestroy), kDestroyMain);
  EXPECT_EQ(call(kTaskFindOwned, owner, kRoutine(5)), child);

  call(kTaskDestroyMain, owner);
  const u32 reused = call(kTaskAllocMain, 0, 16);
  // The checks after this prove nothing unless the allocator hands back the same block.
  ASSERT_EQ(reused, owner);
  EXPECT_EQ(call(kTaskFindOwned, reused, kRoutine(5)), 0u);
  call(kTaskDestroyOwnedBy, reused);
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(list(kMainList), (std::vector<u32>{reused, child}));
}

TEST_F(Tasks, ACascadeSparesKeptTasksAndCountsEachDestroyedTaskOnce) {
  const u32 owner = task_at(0);
  link(0, owner);
  link(owner, task_at(1));
  set_byte(kNewTasksActive, 1);
  link(owner, task_at(2));
  link(owner, task_at(3));
  set(task_at(3) + kLink, word(task_at(3) + kLink) | 0x40000000);
  link(task_at(5), task_at(4));  // someone else's
  EXPECT_EQ(word(kMainCount), 5u);
  EXPECT_EQ(word(kActiveCount), 3u);

  // Tasks 1 and 2 go, taking the main count from 5 to 3. The active count drops by one, from 3 to
  // 2, because task 1 was linked before kNewTasksActive was set.
  call(kTaskDestroyOwnedBy, owner);
  EXPECT_EQ(log(), (std::vector<u32>{kUnlinkMain, task_at(2), kUnlinkMain, task_at(1)}));
  EXPECT_EQ(list(kMainList), (std::vector<u32>{task_at(4), task_at(3), owner}));
  EXPECT_EQ(word(kMainCount), 3u);
  EXPECT_EQ(word(kActiveCount), 2u);
  // The find ignores the keep flag.
  call(kTaskSetDraw, task_at(3), kRoutine(7));
  EXPECT_EQ(call(kTaskFindOwned, owner, kRoutine(7)), task_at(3));
}

TEST_F(Tasks, ATwoNodeTasksCascadeTakesItsOwnDrawNode) {
  call(kHeapInit);
  set(kArguments, kRoutine(2));  // draw
  set(kArguments + 4, 0);        // destroy: the default
  // The draw and destroy routines are read from the two words at kArguments, so those must be
  // written before the call.
  const u32 t = call(kTaskAllocTwoNode, 412, 0, kRoutine(1));
  ASSERT_NE(t, 0u);
  // The draw node follows the 28-byte main node inside the same heap block and has no allocation
  // of its own.
  const u32 draw = t + 28;
  EXPECT_EQ(word(t + kUpdate), kRoutine(1));
  EXPECT_EQ(word(t + kDestroy), kFollowerDestroy);
  EXPECT_EQ(word(t + kData), t);
  EXPECT_EQ(word(draw + kData), t);
  EXPECT_EQ(word(draw + kUpdate), kRoutine(2));
  EXPECT_EQ(word(draw + kOwner), t);
  EXPECT_EQ(word(draw + kLink), word(t + kId) & 0x1FFFFFFF);
  EXPECT_EQ(word(draw + kId), (word(t + kId) + 1) & 0x1FFFFFFF);

  // The cascade searches the draw list too. The default destroy routine of the draw node unlinks
  // it without freeing memory, so the main node that shares the block stays valid and linked.
  call(kTaskDestroyOwnedBy, t);
  EXPECT_EQ(log(), (std::vector<u32>{kUnlinkDraw, draw}));
  EXPECT_EQ(word(kDrawList), 0u);
  EXPECT_EQ(list(kMainList), std::vector<u32>{t});
}

TEST_F(Tasks, AFailedQuietAllocationLinksNoTask) {
  constexpr u32 kQuietFailures = game_globals::heap_quiet_failures;
  call(kHeapInit);
  set(kQuietFailures, 1);
  // The request is for 3 MB, more than the console's 2 MB of main memory. The untouched serial
  // shows that a failed allocation returns before linking starts.
  EXPECT_EQ(call(kTaskAllocMain, 0, 0x300000), 0u);
  EXPECT_EQ(call(kTaskAllocTwoNode, 0x300000, 0, kRoutine(1)), 0u);
  EXPECT_EQ(word(kMainList), 0u);
  EXPECT_EQ(word(kDrawList), 0u);
  EXPECT_EQ(word(kMainCount), 0u);
  EXPECT_EQ(word(kNextSerial), 0u);
}

// Main unlinking lowers the count even when there is no node to remove, 5 becoming 4, while draw
// unlinking leaves its count alone.
TEST_F(Tasks, UnlinkingFromAnEmptyListCountsOnlyOnTheMainList) {
  set(kMainCount, 5);
  set(kDrawCount, 5);
  call(kTaskUnlinkMain, task_at(0));
  call(kTaskUnlinkDraw, task_at(0));
  EXPECT_EQ(word(kMainCount), 4u);
  EXPECT_EQ(word(kDrawCount), 5u);
}

TEST_F(Tasks, FindByUpdateLooksForTheBattleLinkRoutine) {
  link(0, task_at(0), kRoutine(0));
  link(0, task_at(1), kRoutine(1));
  // The search takes no argument: it compares update words with one fixed address, so ordinary
  // routines give 0.
  EXPECT_EQ(call(kTaskFindByUpdate), 0u);
  call(kTaskSetDraw, task_at(0), kBattleLinkUpdate);
  EXPECT_EQ(call(kTaskFindByUpdate), task_at(0));
  call(kTaskSetDestroy, task_at(1), kRoutine(9));
  EXPECT_EQ(word(task_at(1) + kDestroy), kRoutine(9));
}

TEST_F(Tasks, ClearingEmptiesTheListsAndKeepsTheSerial) {
  link(0, task_at(0));
  call(kTaskLinkDraw, 0, task_at(1));
  set(kPauseTimer, 4);
  call(kTaskClear);
  for (u32 cell : {kMainList, kDrawList, kMainCount, kDrawCount, kPauseTimer}) {
    EXPECT_EQ(word(cell), 0u);
  }
  // Two links used serials 0 and 1. Going on from 2 keeps a link left over from before the clear
  // from matching a new task.
  EXPECT_EQ(word(kNextSerial), 2u);
}

TEST_F(Tasks, DestroyAllRunsEveryHeadsDestroyRoutine) {
  call(kHeapInit);
  const u32 owner = call(kTaskAllocMain, 0, 8);
  const u32 child = call(kTaskAllocMain, owner, 8);
  set(kArguments, 0);
  set(kArguments + 4, 0);
  const u32 pair = call(kTaskAllocTwoNode, 100, 0, 0);
  call(kTaskDestroyAll);
  // Newest first, one call per task. The pair's routine unlinks its draw node as well, so no
  // separate draw entry appears.
  EXPECT_EQ(log(),
            (std::vector<u32>{kFollowerDestroy, pair, kDestroyMain, child, kDestroyMain, owner}));
  EXPECT_EQ(word(kMainList), 0u);
  EXPECT_EQ(word(kDrawList), 0u);
  EXPECT_EQ(word(kMainCount), 0u);
  EXPECT_EQ(word(kDrawCount), 0u);
}

// kStubborn logs the call and returns without unlinking. Repeating it would loop forever, so
// destroy-all reports a bad call with the routine's address and the number 11 once the head has
// not changed.
TEST_F(Tasks, DestroyAllStopsWhenADestroyRoutineLeavesItsTaskAtTheHead) {
  for (u32 stuck_list : {kMainList, kDrawList}) {
    // Imports, lists and log are emptied so the second pass is judged on its own calls.
    imports.clear();
    call(kTaskClear);
    clear_log();
    if (stuck_list == kMainList) {
      link(0, task_at(0));
    } else {
      call(kTaskLinkDraw, 0, task_at(0));
    }
    call(kTaskSetDestroy, task_at(0), kStubborn);
    const auto result = qel_testkit::call_test(module, kTaskDestroyAll);
    ASSERT_FALSE(result.has_value());
    ASSERT_EQ(imports.calls().back().name, "bad_call");
    EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{kStubborn, 11}));
    EXPECT_EQ(log(), (std::vector<u32>{kStubborn, task_at(0)}));  // called once
  }
}

TEST_F(Tasks, AWalkSuspendedInsideAnUpdateResumesAtItsNextNode) {
  for (u32 n = 0; n < 3; ++n) link(0, task_at(n), kRoutine(n));
  call(kTaskSetDraw, task_at(1), kYielding);
  call_until_suspended(kTaskRunMain);
  EXPECT_EQ(log(), (std::vector<u32>{kRoutine(2), task_at(2), kYielding, task_at(1)}));
  // The position lives in module memory and not in a local of the suspended walk. That is what
  // lets the unlink below change where the walk goes on.
  EXPECT_EQ(word(kNextNode), task_at(0));
  // Taken off meanwhile, as an interrupt-time routine might: the walk skips it.
  call(kTaskUnlinkMain, task_at(0));
  EXPECT_EQ(word(kNextNode), 0u);
  resume(kTaskRunMain);
  EXPECT_EQ(log(), (std::vector<u32>{kRoutine(2), task_at(2), kYielding, task_at(1),
                                     kYielding | kTagResumed, task_at(1)}));
}

TEST_F(Tasks, ACascadeSuspendedAtAPollPointFinishesOnResume) {
  const u32 owner = task_at(0);
  link(0, owner);
  for (u32 n = 1; n <= 3; ++n) link(owner, task_at(n));
  set(kPollCount, 0xFFFF);  // the next poll yields
  // The list runs 3, 2, 1, owner. The poll comes after task 3 has been destroyed, so the cascade
  // stops with two tasks to go, and resuming must not call task 3's routine again.
  call_until_suspended(kTaskDestroyOwnedBy, owner);
  EXPECT_EQ(log(), (std::vector<u32>{kUnlinkMain, task_at(3)}));
  resume(kTaskDestroyOwnedBy);
  EXPECT_EQ(log(), (std::vector<u32>{kUnlinkMain, task_at(3), kUnlinkMain, task_at(2), kUnlinkMain,
                                     task_at(1)}));
  EXPECT_EQ(list(kMainList), std::vector<u32>{owner});
  EXPECT_EQ(word(kMainCount), 1u);
}

}  // namespace
}  // namespace gamelib_test

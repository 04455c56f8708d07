// The battle sprite task's callbacks in the module: the pause byte, the double step, the draw's
// depth rules and the destroy; and jumps flown frame by frame over the test ground.
#include "tests/battle_sprites_fixture.h"

namespace battle_sprites_test {
namespace {

constexpr u32 kInBattle = 0x800591AD, kFrameSkip = 0x80059198;
constexpr u32 kOtBase = 0x80040000, kDepthShift = 0x80050100;
constexpr u32 kDrawList = 0x80059594;
// Offsets from the start of one task block. The update and destroy callbacks take the block's
// address, while the draw callback takes the address of the node at 28.
constexpr u32 kSpriteInBlock = 56, kRendererInBlock = 236, kDrawNode = 28;

class SpriteTask : public BattleSpritesTest {
 protected:
  void SetUp() override {
    BattleSpritesTest::SetUp();
    set_byte(kInBattle, 1);
    set(kFrameSkip, 0);
    set(kSpriteOt, kOtBase);
    set(kDepthShift, 0);
    call(kSetGeomOffset, {160, 120});
    call(kSetGeomScreen, {256});
    // The camera's view: no turn, 1000 units back.
    for (u32 k = 0; k < 32; k += 4) set(kCamera + 32 + k, 0);
    // The three halfword writes fill the diagonal of a 3 x 3 matrix with 4096, which is 1.0 in the
    // coprocessor's fixed point. They must follow the loop, which clears the same words.
    set_half(kCamera + 32, 4096);
    set_half(kCamera + 32 + 8, 4096);
    set_half(kCamera + 32 + 16, 4096);
    set(kCamera + 32 + 28, 1000);
    set_byte(kPaused, 0);
  }
  // A battle sprite task block as the creator makes it, its sprite reset, with a script of
  // one-frame commands.
  u32 make_task(u32 owner = 0) {
    const u32 task = call(kMakeTask, {owner});
    EXPECT_NE(task, 0u);
    const u32 s = task + kSpriteInBlock;
    reset_sprite(s);
    set(s + sprite::kRenderer, task + kRendererInBlock);
    for (u32 k = 0; k < 84; ++k) set_byte(task + kRendererInBlock + k, 0);
    set(s + sprite::kBlock, task);
    set(s + sprite::kRender, 1u << 26);  // no ground refresh
    // A countdown of 1 lets the first tick reach the script, so one update moves the script
    // pointer from B to B + 1.
    set_half(s + sprite::kCountdown, 1);
    for (u32 k = 0; k < 16; ++k) set_byte(B + k, 0x40);
    return task;
  }
  // Follows the link word at offset 24 from the head until a zero. A list that loops is given up
  // after 1000 nodes and counts as not holding the node.
  bool in_list(u32 head, u32 node) const {
    u32 n = word(head);
    for (u32 guard = 0; n != 0 && guard < 1000; ++guard, n = word(n + 24))
      if (n == node) return true;
    return false;
  }
  static constexpr u32 B = kScriptBase;
  static constexpr u32 kSpriteOt = 0x8005956C;
};

TEST_F(SpriteTask, APausedBattleFreezesScriptsMotionAndDrawing) {
  const u32 task = make_task();
  const u32 s = task + kSpriteInBlock;
  set(s + sprite::kSpeedX, 0x10000);
  // 77 is a marker: a draw that got as far as projecting would overwrite it.
  set_half(s + sprite::kDepth, 77);
  set_byte(kPaused, 1);
  set(kLogCount, 0);
  call(kTaskUpdate, {task});
  call(kTaskDraw, {task + kDrawNode});
  EXPECT_EQ(script(s), B);
  EXPECT_EQ(countdown(s), 1u);
  EXPECT_EQ(sword(s + sprite::kX), 0);
  EXPECT_EQ(half(s + sprite::kDepth), 77u);
  EXPECT_TRUE(logged(kDraw).empty());

  // The same task now runs and draws, which shows that the pause byte alone held it still.
  set_byte(kPaused, 0);
  call(kTaskUpdate, {task});
  call(kTaskDraw, {task + kDrawNode});
  EXPECT_EQ(script(s), B + 1);
  EXPECT_EQ(sword(s + sprite::kX), 0x10000);
  EXPECT_EQ(logged(kDraw).size(), 1u);
}

TEST_F(SpriteTask, ADoubleStepSpriteTicksAndMovesTwiceAFrame) {
  for (const bool double_step : {false, true}) {
    SCOPED_TRACE(double_step);
    // Repeats the fixture's setup so that the second pass does not build on the first one's state.
    SetUp();
    const u32 task = make_task();
    const u32 s = task + kSpriteInBlock;
    set(s + sprite::kSpeedX, 0x10000);
    // This replaces the whole motion word, so the normal divisor has to be written along with bit
    // 0x40, which asks for the second step.
    if (double_step) set(s + sprite::kMotion, sprite::kNormalDivisor | 0x40);
    call(kTaskUpdate, {task});
    const u32 steps = double_step ? 2 : 1;
    EXPECT_EQ(script(s), B + steps);
    EXPECT_EQ(sword(s + sprite::kX), static_cast<s32>(steps) << 16);
  }
}

TEST_F(SpriteTask, TheDrawPutsTheSpriteAtItsDepthOnlyInsideTheTable) {
  const u32 task = make_task();
  const u32 s = task + kSpriteInBlock;
  set(kLogCount, 0);
  call(kTaskDraw, {task + kDrawNode});
  // The first draw measures the projected depth, and the cases are built from it rather than from
  // a fixed number.
  const s32 projected = shalf(s + sprite::kDepth);
  ASSERT_GT(projected, 0);
  struct Case {
    // Added to the projected depth, so it serves as the bias itself: 4095 - projected gives a sum
    // of 4095.
    s32 bias_minus_projected;
    bool drawn;
  };
  // Sums from 1 to 4095 are drawn; 0, -5, 4096 and 20000 are not.
  const Case cases[] = {{0, true}, {-projected, false}, {4095 - projected, true},
                        {4096 - projected, false}, {-projected - 5, false},
                        {1 - projected, true}, {20000 - projected, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bias_minus_projected);
    const s32 sum = projected + c.bias_minus_projected;
    set_half(s + sprite::kDepthBias, static_cast<u16>(sum - projected));
    set(kLogCount, 0);
    call(kTaskDraw, {task + kDrawNode});
    // The depth is stored even when nothing is drawn, so -5 reads back as -5.
    EXPECT_EQ(shalf(s + sprite::kDepth), static_cast<s16>(sum));
    if (c.drawn) {
      // Table entries are four bytes each: a sum of 4095 selects kOtBase + 0x3FFC.
      EXPECT_EQ(log(), (std::vector<Call>{{kDraw, s, kOtBase + 4 * static_cast<u32>(sum), 0}}));
    } else {
      EXPECT_TRUE(logged(kDraw).empty());
    }
  }
}

TEST_F(SpriteTask, TheDepthShiftScalesTheProjectedDepth) {
  const u32 task = make_task();
  const u32 s = task + kSpriteInBlock;
  // Drawn with the shift still 0 from the setup, as the baseline for the shifted draw.
  call(kTaskDraw, {task + kDrawNode});
  const s32 projected = shalf(s + sprite::kDepth);
  set(kDepthShift, 2);
  call(kTaskDraw, {task + kDrawNode});
  EXPECT_EQ(shalf(s + sprite::kDepth), projected >> 2);
}

TEST_F(SpriteTask, DestroyFreesThePacketsTheOwnedTasksAndTheNodes) {
  const u32 task = make_task();
  const u32 s = task + kSpriteInBlock;
  // Allocated straight after the task so that it lies next to the block, which the last check
  // relies on.
  const u32 packets = call(kHeapAlloc, {64});
  set(task + kRendererInBlock + 44, packets);
  const u32 owned = call(kAllocMain, {task, 24});
  // With owner 0 this task does not belong to the destroyed one and must survive it.
  const u32 other = call(kAllocMain, {0, 24});
  ASSERT_TRUE(in_list(kMainList, owned));
  set(kLogCount, 0);
  call(kTaskDestroy, {task});
  EXPECT_FALSE(in_list(kMainList, owned));
  EXPECT_TRUE(in_list(kMainList, other));
  EXPECT_FALSE(in_list(kMainList, task));
  EXPECT_FALSE(in_list(kDrawList, task + kDrawNode));
  EXPECT_EQ(log(), (std::vector<Call>{{kRemovePending, s, 0, 0}}));
  // The freed block and packets join into one free run from the block on.
  EXPECT_EQ(call(kHeapAlloc, {412 + 64}), task);
}

}  // namespace
}  // namespace battle_sprites_test

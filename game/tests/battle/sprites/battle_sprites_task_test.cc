// The battle sprite task's callbacks in the module: the pause byte, the double step, the draw's
// depth rules and the destroy; and jumps flown frame by frame over the test ground.
#include <algorithm>
#include <cstdlib>

#include "battle_sprites_fixture.h"
#include "field/global_addresses.h"
#include "runtime/cells.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"

namespace battle_sprites_test {
namespace battle_sprites_task_test {
namespace {

constexpr u32 kInBattle = game_globals::sprite_in_battle,
              kFrameSkip = game_globals::sprite_frame_skip;
constexpr u32 kOtBase = 0x80040000, kDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kDrawList = game_globals::task_draw_list;
constexpr u32 kSpriteInBlock = 56, kRendererInBlock = 236, kDrawNode = 28;

class BattleSpriteTask : public BattleSpritesTest {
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
    set_half(s + sprite::kCountdown, 1);
    for (u32 k = 0; k < 16; ++k) set_byte(B + k, 0x40);
    return task;
  }
  bool in_list(u32 head, u32 node) const {
    u32 n = word(head);
    for (u32 guard = 0; n != 0 && guard < 1000; ++guard, n = word(n + 24))
      if (n == node) return true;
    return false;
  }
  static constexpr u32 B = kScriptBase;
  static constexpr u32 kSpriteOt = game_globals::sprite_ot;
};

TEST_F(BattleSpriteTask, APausedBattleFreezesScriptsMotionAndDrawing) {
  const u32 task = make_task();
  const u32 s = task + kSpriteInBlock;
  set(s + sprite::kSpeedX, 0x10000);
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

  set_byte(kPaused, 0);
  call(kTaskUpdate, {task});
  call(kTaskDraw, {task + kDrawNode});
  EXPECT_EQ(script(s), B + 1);
  EXPECT_EQ(sword(s + sprite::kX), 0x10000);
  EXPECT_EQ(logged(kDraw).size(), 1u);
}

TEST_F(BattleSpriteTask, ADoubleStepSpriteTicksAndMovesTwiceAFrame) {
  for (const bool double_step : {false, true}) {
    SCOPED_TRACE(double_step);
    SetUp();
    const u32 task = make_task();
    const u32 s = task + kSpriteInBlock;
    set(s + sprite::kSpeedX, 0x10000);
    if (double_step) set(s + sprite::kMotion, sprite::kNormalDivisor | 0x40);
    call(kTaskUpdate, {task});
    const u32 steps = double_step ? 2 : 1;
    EXPECT_EQ(script(s), B + steps);
    EXPECT_EQ(sword(s + sprite::kX), static_cast<s32>(steps) << 16);
  }
}

TEST_F(BattleSpriteTask, TheDrawPutsTheSpriteAtItsDepthOnlyInsideTheTable) {
  const u32 task = make_task();
  const u32 s = task + kSpriteInBlock;
  set(kLogCount, 0);
  call(kTaskDraw, {task + kDrawNode});
  const s32 projected = shalf(s + sprite::kDepth);
  ASSERT_GT(projected, 0);
  struct Case {
    s32 bias_minus_projected;
    bool drawn;
  };
  const Case cases[] = {{0, true},
                        {-projected, false},
                        {4095 - projected, true},
                        {4096 - projected, false},
                        {-projected - 5, false},
                        {1 - projected, true},
                        {20000 - projected, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bias_minus_projected);
    const s32 sum = projected + c.bias_minus_projected;
    set_half(s + sprite::kDepthBias, static_cast<u16>(sum - projected));
    set(kLogCount, 0);
    call(kTaskDraw, {task + kDrawNode});
    EXPECT_EQ(shalf(s + sprite::kDepth), static_cast<s16>(sum));
    if (c.drawn) {
      EXPECT_EQ(log(), (std::vector<Call>{{kDraw, s, kOtBase + 4 * static_cast<u32>(sum), 0}}));
    } else {
      EXPECT_TRUE(logged(kDraw).empty());
    }
  }
}

// The projection flags a depth cue below MAC0's range (bit 15), as a sprite close to or behind
// the eye with a strong cue gives: depth 0 and no drawing, whatever the bias; a depth cue within
// range leaves the sprite drawn at its depth.
TEST_F(BattleSpriteTask, ADepthCueBelowItsRangeGivesDepthZeroAndNoDrawing) {
  struct Case {
    const char* what;
    s32 z;    // the sprite's place; the eye is 1000 units back
    u32 dqa;  // the depth cue's slope
    bool flagged;
  };
  const Case cases[] = {
      {"100 units in front, the strongest cue", -900, 0x8000, true},
      {"behind the eye, the strongest cue", -1200, 0x8000, true},
      {"100 units in front, no cue", -900, 0, false},
      {"1000 units in front, the strongest cue", 0, 0x8000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 task = make_task();
    const u32 s = task + kSpriteInBlock;
    set(s + sprite::kZ, static_cast<u32>(c.z * 65536));
    set_half(s + sprite::kDepthBias, 100);
    set_half(s + sprite::kDepth, 77);
    call(kSetDepthCue, {c.dqa, 0});
    set(kLogCount, 0);
    call(kTaskDraw, {task + kDrawNode});
    if (c.flagged) {
      EXPECT_EQ(shalf(s + sprite::kDepth), 0);
      EXPECT_TRUE(logged(kDraw).empty());
    } else {
      EXPECT_GT(shalf(s + sprite::kDepth), 100);
      EXPECT_EQ(logged(kDraw).size(), 1u);
    }
  }
}

TEST_F(BattleSpriteTask, TheDepthShiftScalesTheProjectedDepth) {
  const u32 task = make_task();
  const u32 s = task + kSpriteInBlock;
  call(kTaskDraw, {task + kDrawNode});
  const s32 projected = shalf(s + sprite::kDepth);
  set(kDepthShift, 2);
  call(kTaskDraw, {task + kDrawNode});
  EXPECT_EQ(shalf(s + sprite::kDepth), projected >> 2);
}

TEST_F(BattleSpriteTask, DestroyFreesThePacketsTheOwnedTasksAndTheNodes) {
  const u32 task = make_task();
  const u32 s = task + kSpriteInBlock;
  const u32 packets = call(kHeapAlloc, {64});
  set(task + kRendererInBlock + 44, packets);
  const u32 owned = call(kAllocMain, {task, 24});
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
}  // namespace battle_sprites_task_test
}  // namespace battle_sprites_test

namespace battle_sprites_test {
namespace battle_sprites_task_test {
namespace {

// ---- Jumps flown over the test ground, against a host model of the launch and of each
// frame's move (the horizontal step, the ground refresh, the rise and the fall with bounce 0) ----

s32 trunc_div(s32 a, s32 b) { return b == 0 ? (a < 0 ? 1 : -1) : a / b; }

struct Flight {
  s32 x, y, speed_x, speed_y, gravity;
};

struct JumpCase {
  const char* name;
  u8 opcode;
  s32 start_x, start_y;  // whole units
  s32 target_x, target_y;
  s32 speed, speed_y, gravity;
  s32 ground, slope;  // the ground at x = 0, its rise per 256 units
};

class BattleSpriteJumps : public BattleSpriteTask {
 protected:
  s32 ground_at(const JumpCase& c, s32 x) const { return c.ground + x * c.slope / 256; }

  // The launch as the rules give it (heading 0 or 2048: the target lies along x).
  Flight launch(const JumpCase& c) {
    Flight f{c.start_x << 16, c.start_y << 16, 0, c.speed_y, c.gravity};
    const s32 dx = c.target_x - c.start_x;
    const s32 dist = static_cast<s32>(call(kSquareRoot, {static_cast<u32>(dx * dx)}));
    const s32 landing = std::min(ground_at(c, c.target_x), c.target_y);
    s32 speed = c.speed;
    if (c.opcode == 0x88) {
      const s32 climb = ((landing << 16) - f.y) >> 16;
      f.speed_y = trunc_div(climb * speed, dist) + trunc_div(c.gravity * dist * -16, speed >> 11);
    } else {
      const s32 t = trunc_div(2 * c.speed_y, c.gravity);
      speed = t != 0 ? trunc_div(dist << 16, -t) : 0;
      if (t != 0) f.speed_y += trunc_div((landing << 16) - f.y, -t);
    }
    f.speed_x = dx >= 0 ? speed : -speed;
    if (c.opcode == 0x89) step_vertically(c, f);
    return f;
  }
  void step_vertically(const JumpCase& c, Flight& f) const {
    const s32 ground = ground_at(c, f.x >> 16);
    if (f.speed_y >= 1 && f.gravity >= 1) {
      if ((f.y >> 16) == ground) return;
      f.y += f.speed_y / 16 * 16;
      if ((f.y >> 16) < ground) {
        f.speed_y += f.gravity;
        return;
      }
      f.y = ground << 16;
      f.speed_y = 0;
      return;
    }
    f.y += (f.speed_y >> 4) * 16;
    if ((f.y >> 16) >= ground) f.y = ground << 16;
    f.speed_y += f.gravity;
  }
  void step(const JumpCase& c, Flight& f) const {
    f.x += (f.speed_x >> 4) * 16;
    step_vertically(c, f);
  }
};

TEST_F(BattleSpriteJumps, FlightsFollowTheModelFrameByFrameUntilTheyLand) {
  const JumpCase cases[] = {
      {"0x88 over a flat", 0x88, 0, 0, 120, 0, 0x30000, 0, 0x4000, 0, 0},
      {"0x88 up a slope", 0x88, -40, -10, 100, 100, 0x28000, 0, 0x3000, 0, 64},
      {"0x88 down a slope backwards", 0x88, 150, 0, 10, 50, 0x20000, 0, 0x2000, 30, -51},
      {"0x88 to a target above the ground", 0x88, 0, 0, 90, -25, 0x30000, 0, 0x5000, 0, 0},
      {"0x89 over a flat", 0x89, 0, 0, 64, 0, 0, -0x40000, 0x8000, 0, 0},
      {"0x89 up a slope", 0x89, 20, 5, 150, 100, 0, -0x60000, 0x6000, 5, 40},
      {"0x89 down to a target above the ground", 0x89, 200, -30, 40, -60, 0, -0x50000, 0x5000, -30,
       0},
  };
  // Each case in its own call, so that a failed assertion ends only that case.
  for (const JumpCase& c : cases)
    [&] {
      SCOPED_TRACE(c.name);
      SetUp();
      set(kGroundHeight, w(c.ground));
      set(kGroundSlope, w(c.slope));
      const u32 task = make_task();
      const u32 s = task + kSpriteInBlock;
      set(s + sprite::kRender, 0);  // the move refreshes the ground
      set(s + sprite::kX, w(c.start_x) << 16);
      set(s + sprite::kY, w(c.start_y) << 16);
      set(s + sprite::kSpeed, w(c.speed));
      set(s + sprite::kSpeedY, w(c.speed_y));
      set(s + sprite::kGravity, w(c.gravity));
      set_half(s + sprite::kTargetX, static_cast<u16>(c.target_x));
      set_half(s + sprite::kTargetY, static_cast<u16>(c.target_y));
      set_byte(B, c.opcode);
      set_half(s + sprite::kCountdown, 0);
      run(s);
      Flight f = launch(c);
      ASSERT_EQ(sword(s + sprite::kSpeedX), f.speed_x);
      ASSERT_EQ(sword(s + sprite::kSpeedY), f.speed_y);
      ASSERT_EQ(sword(s + sprite::kY), f.y);
      bool landed = false;
      for (u32 frame = 0; frame < 400 && !landed; ++frame) {
        SCOPED_TRACE(frame);
        call(kMove, {s});
        step(c, f);
        ASSERT_EQ(sword(s + sprite::kX), f.x);
        ASSERT_EQ(sword(s + sprite::kY), f.y);
        ASSERT_EQ(sword(s + sprite::kSpeedY), f.speed_y);
        ASSERT_EQ(shalf(s + sprite::kGround), ground_at(c, f.x >> 16));
        landed = f.speed_y >= 0 && (f.y >> 16) == ground_at(c, f.x >> 16) && frame > 0;
      }
      EXPECT_TRUE(landed);
      // Aimed at the ground, it comes down beside the target point: within a frame's step of it;
      // aimed above the ground, it passes the target point and falls on.
      if (c.target_y >= ground_at(c, c.target_x)) {
        EXPECT_LE(std::abs((f.x >> 16) - c.target_x), std::abs(f.speed_x >> 16) + 1);
      }
    }();
}

}  // namespace
}  // namespace battle_sprites_task_test
}  // namespace battle_sprites_test

namespace battle_sprites_test {
namespace battle_sprites_task_test {
namespace {

// ---- Yielding polls ----

constexpr u32 kPollCount = cells::kPollCount;

class BattleSpriteYielding : public BattleSpriteTask {
 protected:
  // Three sprite tasks whose scripts loop through continuing opcodes, jumps and watches, over
  // sixty runs of the main task list.
  void run_frames(u32 yield_every) {
    set(kGroundHeight, 10);
    set(kGroundSlope, 32);
    for (u32 n = 0; n < 3; ++n) sprites.push_back(make_task() + kSpriteInBlock);
    for (u32 n = 0; n < 3; ++n) {
      const u32 s = sprites[n];
      const u32 base = B + 0x100 * n;
      qel_testkit::battle::SpriteScript script(base);
      const auto top = script.label();
      script.place(top).op(0x9F).op(0x9F).op(0x88).frame(0x40).op(0x9F).frame(0x02);
      script.jump(0xFB, top, {}, {static_cast<u8>(4 + n)}).op(0x87).frame(0x41).jump(0xE1, top);
      write(script);
      set(s + sprite::kScript, base);
      set(s + sprite::kRender, 0);
      set(s + sprite::kX, (20 * n) << 16);
      set(s + sprite::kSpeed, 0x18000 + 0x4000 * n);
      set(s + sprite::kGravity, 0x3000);
      set_half(s + sprite::kTargetX, static_cast<u16>(100 - 30 * n));
      set_half(s + sprite::kTargetZ, static_cast<u16>(10 * n));
    }
    for (u32 frame = 0; frame < 60; ++frame) step(yield_every, kRunMainList);
  }
  void step(u32 n, u32 entry) {
    if (n == 0) {
      call(entry);
      return;
    }
    imports.on("yield",
               [](const auto&, auto&) { return qel_core::module::ImportResult::suspend(); });
    set(kPollCount, 0x10000 - n);
    auto result = qel_testkit::call_test_resumed(module, entry, 0, 0, 0, 100000, [&] {
      ++yields;
      set(kPollCount, 0x10000 - n);
    });
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
  }
  u32 yields = 0;
  std::vector<u32> sprites;
};

TEST_F(BattleSpriteYielding, PollsThatYieldLeaveMemoryAsARunWithout) {
  run_frames(0);
  for (const u32 s : sprites) {  // every sprite has jumped, moved and started watches
    EXPECT_NE(word(s + sprite::kSpeedX), 0u);
    EXPECT_EQ(word(s + sprite::kMotion) & 0x20, 0x20u);
  }
  sprites.clear();
  const std::vector<u8> plain(memory + 0x80000000u, memory + 0x80200000u);
  module = qel_game::native::NativeModule::create();
  imports.clear();
  overlay_installed = false;
  SetUp();
  run_frames(3);
  EXPECT_GT(yields, 50u);
  const std::vector<u8> yielded(memory + 0x80000000u, memory + 0x80200000u);
  EXPECT_TRUE(plain == yielded);
}

}  // namespace
}  // namespace battle_sprites_task_test
}  // namespace battle_sprites_test

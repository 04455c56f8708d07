// The sprite script machine: small scripts run tick by tick against hand-written frames and
// positions, the waits, the end commands with their chaining and callbacks, and the bounded
// script stack with its variables.
#include <optional>

#include "sprite_fixture.h"

namespace sprite_test {
namespace sprite_script_test {
namespace {

constexpr u8 kNoNext = 0xFF;

// Animation 0 runs the case's script over facing table {5, 9, 13, ...}; animation 1 shows one
// frame and stops; the frame bytes are 21, 22, 23.
AnimationResource script_resource(const std::vector<u8>& script, u16 header = 0) {
  AnimationResource r;
  std::vector<u16> table;
  for (u16 j = 0; j < 8; ++j) table.push_back(static_cast<u16>(5 + 4 * j));
  r.animations = {{header, {table}, script}, {0, {table}, {0x00, 0x8E}}};
  r.frame_bytes = {21, 22, 23};
  r.frames.assign(40, Frame{0x00, {}});
  return r;
}

u8 lo(s32 offset) { return static_cast<u8>(offset); }
u8 hi(s32 offset) { return static_cast<u8>(offset >> 8); }

struct ScriptCase {
  const char* name;
  std::vector<u8> script;
  std::vector<u16> frames;     // the frame after each tick
  std::vector<u32> positions;  // the script's offset after each tick
  u32 divisor = 256;
  s32 frame_skip = 0;
  s32 stack_top = 16;  // after the last tick
};

class SpriteScript : public SpriteTest {
 protected:
  u32 sprite_for(const std::vector<u8>& script, u16 header = 0) {
    resource = place(script_resource(script, header));
    const u32 s = create(resource.base);
    set(s + off::kB0, kNoNext);
    return s;
  }
  u32 offset(u32 s) const { return script(s) - resource.scripts[0]; }
  PlacedResource resource;
};

TEST_F(SpriteScript, SmallScriptsShowTheirFramesTickByTick) {
  const std::vector<ScriptCase> cases = {
      {"divisor 256", {0x01, 0x02, 0x80}, {1, 1, 2, 2, 2, 2, 2}, {1, 1, 2, 2, 2, 2, 2}},
      {"divisor 128", {0x03, 0x01, 0x80}, {1, 1, 2, 2, 2}, {1, 1, 2, 2, 2}, 128},
      {"divisor 0", {0x0F, 0x00, 0x80}, {1, 2, 2}, {1, 2, 2}, 0},
      {"frame skip 1", {0x01, 0x03, 0x80}, {1, 2, 2, 2}, {1, 2, 2, 2}, 256, 1},
      {"frame skip -1", {0x00, 0x00, 0x80}, {0, 0, 0}, {0, 0, 0}, 256, -1},
      {"no frame, one tick", {0x40, 0x7F, 0x80}, {0, 0, 0}, {1, 2, 2}, 512},
      {"held frame", {0x00, 0x31, 0x80}, {1, 1, 1, 1}, {1, 2, 2, 2}},
      {"facing table", {0x10, 0x11, 0x80}, {5, 9, 9, 9}, {1, 2, 2, 2}},
      {"frame back", {0x00, 0x00, 0x20, 0x80}, {1, 2, 1, 1}, {1, 2, 3, 3}},
      {"jump back", {0x00, 0xE1, lo(-1), hi(-1)}, {1, 2, 3}, {1, 1, 1}},
      {"conditional jump",
       {0xB4, 1, 0xFA, 0, lo(6), hi(6), 0x00, 0x80, 0xBE, 9, 0x00, 0x80},
       {9, 9},
       {11, 11},
       256,
       0,
       15},
      {"conditional skip",
       {0xB4, 0, 0xFA, 0, lo(6), hi(6), 0x00, 0x80, 0xBE, 9, 0x00, 0x80},
       {1, 1},
       {7, 7},
       256,
       0,
       15},
      {"five calls",
       {0xE2, 5,   0, 0x01, 0x80,              // main: call A, then a frame
        0xE2, 4,   0, 0x85, 0xE2, 4, 0, 0x85,  // A calls B, B calls C
        0xE2, 4,   0, 0x85, 0xE2, 4, 0, 0x85,  // C calls D, D calls E
        0x00, 0x85},                           // E shows a frame
       {1, 2, 2, 2},
       {22, 4, 4, 4}},
      {"counted loop", {0xB4, 2, 0x00, 0xE4, lo(-1), hi(-1), 0x80}, {1, 2, 3, 3}, {3, 3, 3, 6}},
      {"given frame", {0xBE, 5, 0x08, 0xBE, 6, 0x00, 0x80}, {5, 5, 6, 6}, {3, 3, 6, 6}},
      {"looked-up frame", {0xBE, 2, 0x80, 0xBE, 0, 0x80, 0x80}, {22, 0, 0}, {3, 6, 6}},
      {"high frame", {0xBE, 0x2C, 0x01, 0x80}, {300, 300}, {3, 3}},
      {"pause timer", {0xA7, 0x81, 0x00, 0x80}, {0, 1, 1}, {2, 3, 3}},
      {"pause", {0xA7, 0x00, 0x00, 0x80}, {0, 0, 1}, {2, 2, 3}},
      {"finish", {0x00, 0x81, 0x00}, {1, 1, 1}, {1, 1, 1}},
      {"stop", {0x00, 0x8E, 0x00}, {1, 1, 1}, {1, 0, 0}},
  };
  for (const ScriptCase& c : cases) {
    const u32 s = sprite_for(c.script);
    set_divisor(s, c.divisor);
    set(kFrameSkip, u(c.frame_skip));
    std::vector<u16> frames;
    std::vector<u32> positions;
    for (std::size_t t = 0; t < c.frames.size(); ++t) {
      call(kTick, {s});
      frames.push_back(frame(s));
      positions.push_back(script(s) == 0 ? 0 : offset(s));
    }
    EXPECT_EQ(frames, c.frames) << c.name;
    EXPECT_EQ(positions, c.positions) << c.name;
    EXPECT_EQ(stack_top(s), c.stack_top) << c.name;
    set(kFrameSkip, 0);
  }
}

TEST_F(SpriteScript, FrameSkipMinusOneFreezesEverything) {
  const u32 s = sprite_for({0x00, 0x80});
  set(kFrameSkip, u(-1));
  const auto before = bytes(s, 180);
  call(kTick, {s});
  EXPECT_EQ(bytes(s, 180), before);
  // A halted script does nothing either, wherever it points.
  set(kFrameSkip, 0);
  set_half(s + off::kCountdown, 0);
  call(kTick, {s});
  EXPECT_EQ(frame(s), 0);
  EXPECT_EQ(offset(s), 0u);
}

TEST_F(SpriteScript, TheWaitsHoldTheirCommandUntilTheirTestPasses) {
  struct Case {
    const char* name;
    std::vector<u8> script;
    s32 speed_y, y, ground;
    u16 frame;
    u32 position;
  };
  for (const Case& c : {Case{"rising", {0x86, 0x00, 0x80}, -1, 0, 0, 0, 0},
                        Case{"still", {0x86, 0x00, 0x80}, 0, 0, 0, 1, 2},
                        Case{"above", {0x87, 0x00, 0x80}, 0, 9 << 16, 10, 0, 0},
                        Case{"on the ground", {0x87, 0x00, 0x80}, 0, 10 << 16, 10, 1, 2},
                        Case{"below", {0x87, 0x00, 0x80}, 0, (11 << 16) | 0xFFFF, 10, 1, 2}}) {
    const u32 s = sprite_for(c.script);
    set(s + off::kSpeedY, u(c.speed_y));
    set(s + off::kY, u(c.y));
    set_half(s + off::kGround, static_cast<u16>(c.ground));
    call(kTick, {s});
    EXPECT_EQ(frame(s), c.frame) << c.name;
    EXPECT_EQ(offset(s), c.position) << c.name;
    EXPECT_EQ(countdown(s), 1) << c.name;
  }
}

TEST_F(SpriteScript, APauseWithBitSevenSetsTheMainTaskListsTimer) {
  const u32 s = sprite_for({0xA7, 0x85, 0x80});
  call(kTick, {s});
  EXPECT_EQ(word(kPauseTimer), 6u);
  EXPECT_EQ(countdown(s), 1);
  EXPECT_EQ(offset(s), 2u);
}

TEST_F(SpriteScript, AChildWaitsWhileItsParentPlaysTheAnimationItWasMadeIn) {
  const u32 s = sprite_for({0x98, 0x00, 0x80});
  call(kTick, {s});  // no parent: on in the same tick
  EXPECT_EQ(frame(s), 1);
  const u32 child = sprite_for({0x98, 0x00, 0x80});
  const u32 parent = create(resource.base);
  set(child + off::kParent, parent);
  set_byte(child + off::kParentAnimation, 0);
  call(kTick, {child});
  EXPECT_EQ(offset(child), 0u);  // the parent plays animation 0, started
  EXPECT_EQ(countdown(child), 1);
  set(parent + off::kFrameBits, frame_bits(parent) & ~(3u << 28));  // it ended
  call(kTick, {child});
  EXPECT_EQ(offset(child), 1u);  // past the wait, but the tick ends there
  EXPECT_EQ(frame(child), 0);
  call(kTick, {child});
  EXPECT_EQ(frame(child), 1);
}

TEST_F(SpriteScript, TheEndChainsToTheNextAnimationWithoutACallback) {
  const u32 s = sprite_for({0x00, 0x80});
  set(s + off::kB0, 1);
  call(kTick, {s});
  call(kTick, {s});
  EXPECT_EQ(script(s), resource.scripts[1]);
  EXPECT_EQ(motion(s) >> 24, 1u);
  EXPECT_EQ(state(s), 0u);  // cleared again after the start
  call(kTick, {s});
  EXPECT_EQ(frame(s), 2);
  call(kTick, {s});
  EXPECT_EQ(script(s), 0u);
}

TEST_F(SpriteScript, TheEndCommandsCallTheCallbackThroughTheDispatch) {
  struct Case {
    const char* name;
    std::vector<u8> script;
    u32 ticks;
    u32 state;
    s32 started;  // the animation the callback starts, or none
    u32 position;
  };
  for (const Case& c :
       {Case{"end", {0x00, 0x80}, 2, 0, kCallbackStartsNothing, 1},
        Case{"end, restarted", {0x00, 0x80}, 2, 2, 0, 0},
        Case{"finish", {0x00, 0x81}, 2, 1, kCallbackStartsNothing, 1},
        Case{"loop jump", {0x00, 0xD4, lo(-1), hi(-1)}, 2, 2, kCallbackStartsNothing, 1}}) {
    const u32 s = sprite_for(c.script);
    set(s + off::kB0, 1);  // ignored while a callback is set
    call(kSetCompletionCallback, {s, kCallbackAddress});
    set(kCallbackAnimation, u(c.started));
    clear_calls();
    for (u32 t = 0; t < c.ticks; ++t) call(kTick, {s});
    EXPECT_EQ(calls(), (std::vector<Call>{{kCallCallback, s, 0, 0}})) << c.name;
    EXPECT_EQ(state(s), c.state) << c.name;
    EXPECT_EQ(offset(s), c.position) << c.name;
  }
}

TEST_F(SpriteScript, FinishingAnimationSixtyThreeActsAsTheEnd) {
  const u32 s = sprite_for({0x00, 0x81});
  set(s + off::kMotion, (motion(s) & 0x00FFFFFF) | 63u << 24);
  set(s + off::kB0, 1);
  call(kTick, {s});
  call(kTick, {s});
  EXPECT_EQ(script(s), resource.scripts[1]);  // chained as 0x80 does
}

TEST_F(SpriteScript, TheLoopCommandKeepsTheVerticalSpeedAndGoesOnAtOnce) {
  const u32 s = sprite_for({0x00, 0x82});
  set(s + off::kSpeedY, 0x1234);
  set(s + off::kSpeedX, 0x99);
  call(kTick, {s});
  call(kTick, {s});
  EXPECT_EQ(frame(s), 2);  // restarted and on at once
  EXPECT_EQ(offset(s), 1u);
  EXPECT_EQ(word(s + off::kSpeedY), 0x1234u);
  EXPECT_EQ(word(s + off::kSpeedX), 0u);
}

TEST_F(SpriteScript, InBattleTheBattleInterpreterRunsTheScript) {
  const u32 s = sprite_for({0x00, 0x80});
  set_byte(kInBattle, 1);
  set_half(s + off::kCountdown, 2);
  call(kTick, {s});
  EXPECT_TRUE(calls_of(kCallBattleRun).empty());  // counting down only
  call(kTick, {s});
  EXPECT_EQ(calls_of(kCallBattleRun), (std::vector<Call>{{kCallBattleRun, s, 0, 0}}));
  EXPECT_EQ(frame(s), 0);
  EXPECT_EQ(offset(s), 0u);
}

TEST_F(SpriteScript, OtherOpcodesGoToTheGenericCommandAndAreSkipped) {
  const u32 s = sprite_for({0xA0, 0x10, 0xF1, 1, 2, 3, 0xC8, 0xAD, 0x81, 0x00, 0x80});
  set(s + off::kFramesArea, kRecords + 0x400);
  call(kTick, {s});
  const u32 start = resource.scripts[0];
  EXPECT_EQ(calls_of(kCallGeneric), (std::vector<Call>{{kCallGeneric, s, 0xA0, start + 1},
                                                       {kCallGeneric, s, 0xF1, start + 3},
                                                       {kCallGeneric, s, 0xAD, kRecords + 0x401}}));
  EXPECT_EQ(frame(s), 1);
  EXPECT_EQ(offset(s), 10u);
}

TEST_F(SpriteScript, VariablesNameTheVariableAreaOrTheStack) {
  const u32 s = sprite_for({0x80});
  set(s + off::kFramesArea, kRecords + 0x400);
  const u32 operand = kRecords + 0x300;
  set_byte(s + off::kStackTop, 12);
  struct Case {
    u8 operand;
    u32 address;
  };
  for (const Case c : {Case{0x80, kRecords + 0x400}, Case{0xFF, kRecords + 0x47F},
                       Case{0x00, s + off::kStack + 12}, Case{0x03, s + off::kStack + 15}}) {
    set_byte(operand, c.operand);
    EXPECT_EQ(call(kResolveVariable, {s, operand}), c.address) << int{c.operand};
  }
}

TEST_F(SpriteScript, TheStackFillsDownwardAndNeverLeavesItsSixteenBytes) {
  const u32 s = sprite_for({0x80});
  fill(s + off::kFramesArea, 4, 0xEE);
  fill(s + off::kCountdown, 4, 0xEE);
  const auto around = [&] {
    return std::make_pair(bytes(s + off::kFramesArea, 4), bytes(s + off::kCountdown, 4));
  };
  const auto outside = around();
  call(kPushThreeBytes, {s, 0x80ABCDEF});
  EXPECT_EQ(stack_top(s), 13);
  EXPECT_EQ(bytes(s + off::kStack + 13, 3), (std::vector<u8>{0xEF, 0xCD, 0xAB}));
  call(kPushByte, {s, 0x142});
  EXPECT_EQ(stack_top(s), 12);
  EXPECT_EQ(byte(s + off::kStack + 12), 0x42);
  EXPECT_EQ(call(kPopByte, {s}), 0x42u);
  EXPECT_EQ(call(kPopThreeBytes, {s}), 0xABCDEFu);
  EXPECT_EQ(stack_top(s), 16);
  // An empty stack reads 0 and stays empty.
  EXPECT_EQ(call(kPopByte, {s}), 0u);
  EXPECT_EQ(call(kPopThreeBytes, {s}), 0u);
  EXPECT_EQ(stack_top(s), 16);
  // Five return positions fill 15 bytes; a sixth does not fit and is dropped, a byte still fits.
  for (u32 i = 0; i < 6; ++i) call(kPushThreeBytes, {s, 0x111111 * (i + 1)});
  EXPECT_EQ(stack_top(s), 1);
  call(kPushByte, {s, 0x77});
  EXPECT_EQ(stack_top(s), 0);
  call(kPushByte, {s, 0x88});  // full: dropped
  EXPECT_EQ(stack_top(s), 0);
  EXPECT_EQ(byte(s + off::kStack), 0x77);
  EXPECT_EQ(call(kPopByte, {s}), 0x77u);
  EXPECT_EQ(call(kPopThreeBytes, {s}), 0x555555u);
  // A top outside the stack, as command 0xB8 may leave it: pushes dropped, pops read 0.
  for (const s32 top : {-3, 17, 100}) {
    set_byte(s + off::kStackTop, static_cast<u8>(top));
    call(kPushByte, {s, 1});
    call(kPushThreeBytes, {s, 2});
    EXPECT_EQ(call(kPopByte, {s}), 0u) << top;
    EXPECT_EQ(call(kPopThreeBytes, {s}), 0u) << top;
    EXPECT_EQ(stack_top(s), top);
  }
  EXPECT_EQ(around(), outside);
}

TEST_F(SpriteScript, CallsPastTheStacksRoomLoseOnlyTheReturnThatDidNotFit) {
  // Six nested calls: the sixth return position is dropped, so the innermost return comes back
  // one level further out, and every byte written stays inside the stack.
  std::vector<u8> script = {0xE2, 5, 0, 0x02, 0x80};  // main calls level 1, then frame+1 (3)
  for (u32 level = 1; level <= 5; ++level) script.insert(script.end(), {0xE2, 4, 0, 0x85});
  script.insert(script.end(), {0x00, 0x85});  // level 6: a frame, then return
  const u32 s = sprite_for(script);
  call(kTick, {s});
  EXPECT_EQ(frame(s), 1);
  EXPECT_EQ(stack_top(s), 1);
  call(kTick, {s});
  EXPECT_EQ(frame(s), 2);  // back in main
  EXPECT_EQ(stack_top(s), 16);
}

}  // namespace
}  // namespace sprite_script_test
}  // namespace sprite_test

// The field's instance test: the console's against the margin-enlarged picture, and the public
// one that widens it by the reach, or asks the square test when pulled back or looking around.
#include "field/global_addresses.h"
#include "reveals_fixture.h"

namespace reveals_test {
namespace {

constexpr u32 kInstance = 0x80020000;
constexpr u32 kCullMatrix = game_globals::field_instance_cull_matrix;
constexpr u32 kMarginX = game_globals::field_model_cull_margin_x,
              kMarginY = game_globals::field_model_cull_margin_y;
constexpr u32 kOff = 0xFFFFFFFF, kOn = 0;

class FieldInstances : public Reveals {
 protected:
  void SetUp() override {
    Reveals::SetUp();
    camera(1024);  // a quarter pixel a unit at depth 1024
    for (u32 i = 0; i < 8; i++) set(kCullMatrix + 4 * i, 0);
    set_half(kCullMatrix, 0x1000);
    set_half(kCullMatrix + 8, 0x1000);
    set_half(kCullMatrix + 16, 0x1000);
    set(kMarginX, 32);
    set(kMarginY, 16);
  }
  void instance(s32 x, s32 y, s32 radius) {
    svector(kInstance + 24, x, y, 0);
    set_half(kInstance + 32, radius);
  }
};

TEST_F(FieldInstances, TheReachWidensTheConsoleTest) {
  // Left edge at 160 + (1028 - 100) / 4 = 392: 40 pixels right of 320 + 32.
  instance(1028, 0, 100);
  const auto registers_before = registers();
  EXPECT_EQ(call(kOriginalOffScreen, {kInstance}), kOff);
  struct Case {
    u32 reach_x;
    u32 result;
  } cases[] = {{0, kOff}, {32, kOff}, {64, kOn}};
  for (const Case& c : cases) {
    for (u32 i = 0; i < 64; i++) reg(i, registers_before[i]);
    settings({.reach_x = c.reach_x});
    EXPECT_EQ(call(kOffScreen, {kInstance}), c.result) << c.reach_x;
  }
  // Just inside the enlarged picture the console test lets it through itself.
  for (u32 i = 0; i < 64; i++) reg(i, registers_before[i]);
  instance(1028 - 4 * 41, 0, 100);
  EXPECT_EQ(call(kOffScreen, {kInstance}), kOn);
}

TEST_F(FieldInstances, TheWidenedTestLeavesWhatTheConsoleTestLeft) {
  instance(1028, 0, 100);
  const auto start = registers();
  call(kOriginalOffScreen, {kInstance});
  const auto gte = registers();
  const auto matrix = words(kCullMatrix, 8);
  EXPECT_EQ(matrix[5], 1028u);  // the instance's camera-space position
  EXPECT_EQ(matrix[7], 1024u);
  for (u32 i = 0; i < 64; i++) reg(i, start[i]);
  settings({.reach_x = 64});
  call(kOffScreen, {kInstance});
  EXPECT_EQ(registers(), gte);
  EXPECT_EQ(words(kCullMatrix, 8), matrix);
  EXPECT_EQ(word(kMarginX), 32u);
  EXPECT_EQ(word(kMarginY), 16u);
}

TEST_F(FieldInstances, AroundLetsEveryInstanceThroughAndPullBackAsksTheSquareTest) {
  instance(30000, 30000, 10);
  settings({.reach_x = 1, .around = 1});
  EXPECT_EQ(call(kOffScreen, {kInstance}), kOn);
  settings({.reach_x = 1});
  EXPECT_EQ(call(kOffScreen, {kInstance}), kOff);
  // Depth 100 behind a camera pulled back by 1: the square's near side passes the limit.
  camera(100);
  instance(2000, 0, 50);
  settings({.reach_x = 1, .pull_back = 1});
  EXPECT_EQ(call(kOriginalOffScreen, {kInstance}), kOff);
  EXPECT_EQ(call(kOffScreen, {kInstance}), kOn);
  // Wholly too near: not shown.
  camera(50);
  instance(2000, 0, 10);
  EXPECT_EQ(call(kOffScreen, {kInstance}), kOff);
}

TEST_F(FieldInstances, DuringAReplayThePublicTestIsTheConsoles) {
  instance(1028, 0, 100);
  settings({.reach_x = 64});
  set(kCaptureFlag, 1);
  EXPECT_EQ(call(kOffScreen, {kInstance}), kOff);
}

}  // namespace
}  // namespace reveals_test

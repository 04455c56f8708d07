// The battle interpreter in the module: the frame commands with their delays and counter, the
// generic fall-through, and one row per handled opcode with its flow.
#include <functional>
#include <string>

#include "battle_sprites_fixture.h"

namespace battle_sprites_test {
namespace battle_sprites_test_unit {
namespace {

using BattleSpriteInterpreter = BattleSpritesTest;
// Both the address the script bytes are written to and the base of the expected positions. A run
// ends one byte past the command that set the wait, so most expectations read as B plus an offset.
constexpr u32 B = kScriptBase;
// A continuing opcode runs on into the 0x3F after it, which waits 16 frames.
constexpr u32 kRunOn = 16;

// The divisor sits in the motion word from bit 7 up, so 256 becomes 0x8000. The word's other
// fields come out as 0.
u32 divisor_motion(u32 divisor) { return divisor << 7; }

// One frame command with the divisor it runs under. The expected countdown is written out by hand,
// not computed, so the table stays independent of the formula it checks.
struct FrameCase {
  u8 command;
  u32 divisor;
  u32 countdown;     // added
  s32 frame_change;  // -1, 0, +1 on `frame`; 2 = the indexed frame steps
};

// The low four bits plus one are the factor, scaled by divisor / 256 and kept at 1 or more: 0x05
// gives 6 at 256, 3 at 128, and at 16 the 6 * 16 / 256 rounds to 0 and is raised to 1. The rows
// from 0x40 up wait one frame whatever the divisor. Below that the high digit picks the frame
// change: 0 forward, 1 the indexed frame, 2 back, 3 none.
TEST_F(BattleSpriteInterpreter, FrameCommandsWaitTheirFactorUnderTheDivisorAndChangeTheFrame) {
  const FrameCase cases[] = {
      {0x05, 256, 6, 1},  {0x05, 128, 3, 1},  {0x05, 16, 1, 1},   {0x0F, 512, 32, 1},
      {0x13, 256, 4, 2},  {0x22, 256, 3, -1}, {0x3F, 256, 16, 0}, {0x45, 256, 1, 0},
      {0x45, 2048, 1, 0}, {0x7F, 16, 1, 0},
  };
  for (const FrameCase& c : cases) {
    // The command prints in decimal, so a failing 0x13 shows up as 19.
    SCOPED_TRACE(std::to_string(c.command) + " / " + std::to_string(c.divisor));
    // The previous case leaves a countdown and a moved script behind. Without this reset the next
    // run would be held and its command never read.
    reset_sprite(kSprite);
    set(kSprite + sprite::kMotion, divisor_motion(c.divisor));
    // Starting at 10 leaves room on both sides: a step forward gives 11 and a step back gives 9.
    set_half(kSprite + sprite::kFrame, 10);
    set(kSprite + sprite::kFrameBits, 63u << 11);  // the 6-bit index wraps to 0
    // One byte is enough, because the countdown it sets ends the run before the byte after it is
    // read.
    set_byte(B, c.command);
    run();
    EXPECT_EQ(countdown(), c.countdown);
    EXPECT_EQ(script(), B + 1);
    const u32 bits = word(kSprite + sprite::kFrameBits);
    // Bits 22 to 27 count the frames shown. Each command here adds one, including those that leave
    // the frame number alone.
    EXPECT_EQ(bits >> 22 & 63, 1u);
    if (c.frame_change == 2) {
      // The index in bits 11 to 16 went from 63 to 0, and the frame is shown through its own call
      // instead of through the frame halfword.
      EXPECT_EQ(bits >> 11 & 63, 0u);
      EXPECT_EQ(logged(kShowIndexedFrame).size(), 1u);
    } else {
      // A command that steps the plain frame, or none, must leave the index at 63, so the two ways
      // of choosing a frame stay apart.
      EXPECT_EQ(half(kSprite + sprite::kFrame), static_cast<u32>(10 + c.frame_change));
      EXPECT_EQ(bits >> 11 & 63, 63u);
    }
  }
}

// The counter starts one below its limit, so the first command takes it to 63 and the second must
// leave it there. The two bits above the state are set as well, and the whole word is compared, so
// a carry out of the counter would show.
TEST_F(BattleSpriteInterpreter, TheFramesShownCounterStopsAt63AndARunWaitsForItsCountdown) {
  set(kSprite + sprite::kFrameBits, 62u << 22 | 3u << 30);
  set_byte(B, 0x40);
  set_byte(B + 1, 0x40);
  run();
  EXPECT_EQ(word(kSprite + sprite::kFrameBits), 63u << 22 | 3u << 30);
  run();  // the countdown of 1 holds the script
  EXPECT_EQ(script(), B + 1);
  // A run tests the countdown but doesn't lower it, so the test clears it by hand to let the
  // second command through.
  set_half(kSprite + sprite::kCountdown, 0);
  run();
  EXPECT_EQ(word(kSprite + sprite::kFrameBits), 63u << 22 | 3u << 30);
  EXPECT_EQ(script(), B + 2);
}

// The generic handler receives the sprite, the opcode and the address of the first operand. The
// interpreter then steps over the command by its length and goes on in the same run.
TEST_F(BattleSpriteInterpreter, OpcodesWithoutABattleHandlerGoToTheGenericHandlerAndRunOn) {
  for (const u8 opcode : {0x83, 0x84, 0x8A, 0x96, 0xA0, 0xC9, 0xE0, 0xF1, 0xFC, 0xFD, 0xFE, 0xFF}) {
    SCOPED_TRACE(opcode);
    reset_sprite(kSprite);
    // Filling with 0x3F first means that whatever the opcode's length, the byte after it is a wait
    // that stops the run. The operand bytes are 0x3F too.
    for (u32 k = 0; k < 8; ++k) set_byte(B + k, 0x3F);
    set_byte(B, opcode);
    // The length counts the opcode byte itself, so the next command is at B + length, and the one
    // added below is the 0x3F that was run there.
    const u32 length = qel_testkit::battle::sprite_command_length(opcode);
    run();
    // The whole log is compared, so a second call to the handler, or another call beside it, fails
    // the case.
    EXPECT_EQ(log(), (std::vector<Call>{{kGenericCommand, kSprite, opcode, B + 1}}));
    EXPECT_EQ(script(), B + length + 1);
    EXPECT_EQ(countdown(), kRunOn);
  }
}

TEST_F(BattleSpriteInterpreter, ARunWithACountdownDoesNothing) {
  set_half(kSprite + sprite::kCountdown, 2);
  // 0x8E would end the script and leave it null, so a run that ignored the countdown could not
  // pass unnoticed.
  set_byte(B, 0x8E);
  run();
  EXPECT_EQ(script(), B);
  EXPECT_EQ(countdown(), 2u);
}

// One handled opcode: the script bytes and fields before; `script` (offset from B, or kNull),
// `countdown` and the other effects after.
constexpr s32 kNull = -1;
// A row gives just the bytes it needs. Those after them, and those at a jump's target, are
// expected to be 0x3F, so a flow that runs on ends one past its landing place with a countdown of
// 16. A row that waits on its opcode has offset 0 and a countdown of 1.
struct OpcodeRow {
  const char* name;
  std::vector<u8> bytes;
  std::function<void()> before;
  s32 script_after;
  u32 countdown_after;
  std::function<void()> after;
};

// The rows share one sprite and one partner, and their callbacks capture the locals here by
// reference, so they must be run inside this test.
TEST_F(BattleSpriteInterpreter, EveryHandledOpcodeTable) {
  const u32 S = kSprite, P = kPartnerSprite;
  // Bits 28 and 29 of the frame bits. In the rows 0x80 clears them and 0x81 sets them to 1, while
  // 2 is used as a start value that either has to replace.
  auto state = [&](u32 s) { return word(s + sprite::kFrameBits) >> 28 & 3; };
  auto nothing = [] {};
  // A look-at sprite 300 units from the eye at (5, 6, 7), its renderer turned by `angles`.
  auto look_at_from_eye = [&](std::initializer_list<u8> angles) {
    set(S + sprite::kFlags, 11u << 13);
    // The angles are three halfwords, low byte first, in x, y, z order. The pair 0x00, 0x04 is
    // 0x0400 = 1024, a quarter of the 4096 units in a turn.
    put(kRendererAt, angles);
    set(kCameraDistance, 300);
    set(kSpriteEye, 5u << 16);
    set(kSpriteEye + 4, 6u << 16);
    set(kSpriteEye + 8, 7u << 16);
  };
  const OpcodeRow rows[] = {
      {"0x80 starts b0's animation",
       {0x80},
       [&] {
         set(S + sprite::kB0, 5);
         set(S + sprite::kFrameBits, 2u << 28);
       },
       0,
       1,
       [&] {
         EXPECT_EQ(logged(kStartAnimation), (std::vector<Call>{{kStartAnimation, S, 5, 0}}));
         EXPECT_EQ(state(S), 0u);
       }},
      {"0x80 without an animation",
       {0x80},
       [&] { set(S + sprite::kFrameBits, 2u << 28); },
       0,
       0,
       [&] {
         EXPECT_TRUE(log().empty());
         // The state is cleared even when b0 is 0 and no animation starts.
         EXPECT_EQ(state(S), 0u);
       }},
      {"0x81 stops",
       {0x81},
       [&] { set(S + sprite::kMotion, sprite::kNormalDivisor | 2u << 24); },
       0,
       0,
       [&] {
         EXPECT_EQ(state(S), 1u);
         EXPECT_TRUE(log().empty());
       }},
      {"0x81 on animation 0x3F ends",
       {0x81},
       [&] {
         set(S + sprite::kMotion, sprite::kNormalDivisor | 0x3Fu << 24);
         set(S + sprite::kB0, 7);
       },
       0,
       1,
       [&] {
         // Animation number 0x3F, held in the motion word from bit 24, turns the stop into what
         // 0x80 does: b0's animation starts and the state is 0 instead of 1.
         EXPECT_EQ(state(S), 0u);
         EXPECT_EQ(logged(kStartAnimation).size(), 1u);
       }},
      {"0x82 restarts and runs the new script",
       {0x82},
       [&] {
         set(S + sprite::kMotion, sprite::kNormalDivisor | 4u << 24);
         set(S + sprite::kSpeedY, w(-0x30000));
         set(kAnimationScript, B + 8);
       },
       9,
       kRunOn,
       [&] {
         // The number restarted comes from the motion word, here 4. The script it installs at B +
         // 8 is read in the same run, which is why the row ends at 9, and the vertical speed has
         // to survive the restart.
         EXPECT_EQ(logged(kStartAnimation), (std::vector<Call>{{kStartAnimation, S, 4, 0}}));
         EXPECT_EQ(sword(S + sprite::kSpeedY), -0x30000);
       }},
      {"0xE2 then 0x85 returns",
       {0xE2, 0x04, 0x00, 0x3F, 0x85},
       nothing,
       4,
       kRunOn,
       [&] { EXPECT_EQ(byte(S + sprite::kStackTop), 16u); }},
      {"0xE2 calls",
       {0xE2, 0x05, 0x00},
       nothing,
       6,
       kRunOn,
       [&] {
         // The stack grows down from 16 and a return address takes three bytes, so one call leaves
         // the top at 13. The jump offset counts from the opcode: 0 + 5, then one 0x3F, gives 6.
         EXPECT_EQ(byte(S + sprite::kStackTop), 13u);
         const u32 pushed = byte(S + sprite::kStack + 13) | byte(S + sprite::kStack + 14) << 8 |
                            byte(S + sprite::kStack + 15) << 16;
         // The address pushed is that of the command after the call. Its top byte isn't stored, so
         // the comparison masks it off.
         EXPECT_EQ(pushed, (B + 3) & 0xFFFFFF);
       }},
      {"0x86 waits while rising", {0x86}, [&] { set(S + sprite::kSpeedY, w(-1)); }, 0, 1, nothing},
      {"0x86 runs on when falling", {0x86}, nothing, 2, kRunOn, nothing},
      {"0x87 waits above the ground",
       {0x87},
       [&] {
         // Y grows downward, so 9 over a ground of 10 is still in the air.
         set_half(S + sprite::kGround, 10);
         set(S + sprite::kY, 9u << 16);
       },
       0,
       1,
       nothing},
      {"0x87 runs on on the ground",
       {0x87},
       [&] {
         // The ground is in whole units and y in 16.16 fixed point. The fraction of 0xFFFF shows
         // that just the whole part of y is compared.
         set_half(S + sprite::kGround, 10);
         set(S + sprite::kY, 10u << 16 | 0xFFFF);
       },
       2,
       kRunOn,
       nothing},
      {"0x88 aims at the speed kept",
       {0x88},
       [&] {
         set(S + sprite::kSpeed, 0x20000);
         set_half(S + sprite::kTargetX, 100);
         set_half(S + sprite::kTargetY, 50);  // below the flat ground at 0: lands at 0
       },
       2,
       kRunOn,
       [&] {
         EXPECT_EQ(sword(S + sprite::kSpeedY), 0);
         EXPECT_EQ(sword(S + sprite::kSpeedX), 0x20000);
         EXPECT_EQ(shalf(S + sprite::kDirection), 0);
       }},
      {"0x89 keeps the rise",
       {0x89},
       [&] {
         set(S + sprite::kSpeedY, w(-0x40000));
         set(S + sprite::kGravity, 0x8000);
         // The flight time is 2 * -0x40000 / 0x8000 = -16, that is 16 frames, and 64 units in 16
         // frames make the speed of 4 units, 0x40000, expected below.
         set_half(S + sprite::kTargetX, 64);
       },
       2,
       kRunOn,
       [&] { EXPECT_EQ(sword(S + sprite::kSpeed), 0x40000); }},
      {"0x8B shows the results",
       {0x8B},
       nothing,
       2,
       kRunOn,
       [&] {
         EXPECT_EQ(log(), (std::vector<Call>{{kShowResults, 0, 0, 0}}));
       }},
      {"0x8E ends", {0x8E}, nothing, kNull, 0, nothing},
      {"0x8F ends and reports",
       {0x8F},
       [&] { set(S + sprite::kFrameBits, 3u << 28 | 5); },
       kNull,
       0,
       [&] {
         EXPECT_EQ(byte(kScriptFinished), 1u);
         // Both state bits are cleared and the low bits, here 5, are kept.
         EXPECT_EQ(word(S + sprite::kFrameBits), 5u);
       }},
      {"0x95 with no reads", {0x95}, nothing, 1, 1, nothing},
      {"0x95 while reads are queued", {0x95}, [&] { set(kPendingReads, 2); }, 0, 1, nothing},
      {"0x97 in the air waits",
       {0x97},
       [&] {
         // With y at 0 and the ground at 5 the sprite hasn't landed, so the opcode is tried again
         // next frame and the speed must not be touched yet.
         set_half(S + sprite::kGround, 5);
         set(S + sprite::kSpeed, 0x10000);
       },
       0,
       1,
       [&] { EXPECT_EQ(sword(S + sprite::kSpeed), 0x10000); }},
      {"0x97 landed faces both",
       {0x97},
       [&] {
         set(S + sprite::kSpeed, 0x10000);
         set(S + sprite::kSpeedX, 0x10000);
         set(P + sprite::kX, 7u << 16);
         set(S + sprite::kX, 3u << 16);
         set(kDirectionAnswer, 100);
       },
       2,
       kRunOn,
       [&] {
         EXPECT_EQ(sword(S + sprite::kSpeed), 0);
         EXPECT_EQ(sword(S + sprite::kSpeedX), 0);
         EXPECT_EQ(shalf(S + sprite::kDirection), 107);  // toward the partner at x 7
         EXPECT_EQ(shalf(S + sprite::kFacing), 107);
         EXPECT_EQ(shalf(P + sprite::kDirection), 103);
         EXPECT_EQ(shalf(P + sprite::kFacing), 103);
       }},
      {"0x98 without a parent", {0x98}, nothing, 2, kRunOn, nothing},
      {"0x98 while the parent plays",
       {0x98},
       [&] {
         set(S + sprite::kParent, kParentSprite);
         set_byte(S + sprite::kParentAnimation, 9);
         set(kParentSprite + sprite::kMotion, 9u << 24);
         set(kParentSprite + sprite::kFrameBits, 2u << 28);
       },
       0,
       1,
       nothing},
      {"0x98 when the parent plays another",
       {0x98},
       [&] {
         set(S + sprite::kParent, kParentSprite);
         // The parent plays 8 while 9 was recorded, so the wait is over. The script moves past the
         // opcode but still gives up one frame, unlike the row without a parent, which runs on at
         // once.
         set_byte(S + sprite::kParentAnimation, 9);
         set(kParentSprite + sprite::kMotion, 8u << 24);
         set(kParentSprite + sprite::kFrameBits, 2u << 28);
       },
       1,
       1,
       nothing},
      {"0x99 copies the camera angles",
       {0x99},
       [&] {
         put(kCameraAngles, {1, 0, 2, 0, 3, 0});
       },
       2,
       kRunOn,
       [&] {
         EXPECT_EQ(half(kRendererAt), 1u);
         EXPECT_EQ(half(kRendererAt + 2), 2u);
         EXPECT_EQ(half(kRendererAt + 4), 3u);
       }},
      {"0x9A places a look-at sprite from the eye",
       {0x9A},
       [&] {
         look_at_from_eye({0, 0, 0, 0, 0, 0});
       },
       2,
       kRunOn,
       [&] {
         EXPECT_EQ(sword(S + sprite::kX), 305 << 16);
         EXPECT_EQ(sword(S + sprite::kY), 6 << 16);
         EXPECT_EQ(sword(S + sprite::kZ), 7 << 16);
       }},
      // A quarter turn about y takes the camera's x axis to -z, one about z to +y.
      {"0x9A along the renderer's turn about y",
       {0x9A},
       [&] {
         look_at_from_eye({0, 0, 0x00, 0x04, 0, 0});
       },
       2,
       kRunOn,
       [&] {
         EXPECT_EQ(sword(S + sprite::kX), 5 << 16);
         EXPECT_EQ(sword(S + sprite::kY), 6 << 16);
         // The quarter turn puts the 300 units on -z: 7 - 300 = -293. It's multiplied rather than
         // shifted because shifting a negative signed value left isn't defined in every C++
         // standard.
         EXPECT_EQ(sword(S + sprite::kZ), -293 * 65536);
       }},
      {"0x9A along the renderer's turn about z",
       {0x9A},
       [&] {
         look_at_from_eye({0, 0, 0, 0, 0x00, 0x04});
       },
       2,
       kRunOn,
       [&] {
         EXPECT_EQ(sword(S + sprite::kX), 5 << 16);
         EXPECT_EQ(sword(S + sprite::kY), 306 << 16);
         EXPECT_EQ(sword(S + sprite::kZ), 7 << 16);
       }},
      {"0x9B scales by the camera distance",
       {0x9B},
       [&] {
         // The scale is 4096 * range / distance, so 4096 * 100 / 200 = 2048.
         set_half(kModeRange, 100);
         set(kCameraDistance, 200);
       },
       2,
       kRunOn,
       [&] { EXPECT_EQ(half(S + sprite::kScale), 2048u); }},
      {"0x9C places an eye sprite at its scale's distance",
       {0x9C},
       [&] {
         set(S + sprite::kFlags, 10u << 13);
         // This is the scale's formula turned round: 4096 * 100 / 2048 = 200 units. The eye is
         // that far back from the look-at point, 1000 - 200 = 800.
         set_half(S + sprite::kScale, 2048);
         set_half(kModeRange, 100);
         set(kSpriteLookAt, 1000u << 16);
       },
       2,
       kRunOn,
       [&] { EXPECT_EQ(sword(S + sprite::kX), 800 << 16); }},
      {"0x9C along the camera's turn about y",
       {0x9C},
       [&] {
         set(S + sprite::kFlags, 10u << 13);
         set_half(S + sprite::kScale, 2048);
         set_half(kModeRange, 100);
         put(kCameraAngles, {0, 0, 0x00, 0x04, 0, 0});
         set(kSpriteLookAt, 1000u << 16);
       },
       2,
       kRunOn,
       [&] {
         EXPECT_EQ(sword(S + sprite::kX), 1000 << 16);
         // The eye lies against the view axis. The quarter turn takes that axis to -z, so stepping
         // back 200 units gives +200 on z and x stays at the look-at point.
         EXPECT_EQ(sword(S + sprite::kZ), 200 << 16);
       }},
      {"0x9D an eye sprite writes the view eye",
       {0x9D},
       [&] {
         set(S + sprite::kFlags, 10u << 13);
         set(S + sprite::kX, 12u << 16 | 0xFFFF);
       },
       2,
       kRunOn,
       [&] {
         // The fraction is dropped, so 12 and 0xFFFF / 0x10000 is written as 12. The next check
         // makes sure the view target isn't written as well.
         EXPECT_EQ(half(kViewEye), 12u);
         EXPECT_EQ(half(kViewTarget), 0u);
       }},
      {"0x9D a look-at sprite writes the view target",
       {0x9D},
       [&] {
         set(S + sprite::kFlags, 11u << 13);
         set(S + sprite::kZ, w(-4) << 16);
       },
       2,
       kRunOn,
       [&] {
         EXPECT_EQ(shalf(kViewTarget + 4), -4);
         EXPECT_EQ(half(kViewEye + 4), 0u);
       }},
      {"0x9E without Select", {0x9E}, nothing, 0, 1, nothing},
      {"0x9E with Select", {0x9E}, [&] { set_half(kHeld, 1u << 8); }, 1, 1, nothing},
      {"0x9F", {0x9F}, nothing, 2, kRunOn, nothing},
      {"0xA4 animates the partner",
       {0xA4, 0xFE},
       [&] { set(P + sprite::kAnimations, 0x80030000); },
       3,
       kRunOn,
       [&] {
         // The operand is a signed byte: 0xFE is animation -2.
         EXPECT_EQ(log(), (std::vector<Call>{{kStartAnimation, P, w(-2), 0}}));
       }},
      {"0xA4 on an object's partner",
       {0xA4, 0x06},
       [&] {
         set(P + sprite::kMotion, 2);
         set(P + sprite::kFrameBits, 1u << 30);                 // slot 9
         set(S + sprite::kMotion, sprite::kNormalDivisor | 1);  // slot 4
       },
       3,
       kRunOn,
       [&] {
         // A slot is four times the motion word's low bits plus the top two frame bits: the
         // partner's is 4 * 2 + 1 = 9 and the sprite's own 4 * 1 + 0 = 4. The partner's goes in as
         // a number, the sprite's as a bit mask.
         EXPECT_EQ(log(), (std::vector<Call>{{kObjectScript, 9, 1u << 4, 6}}));
       }},
      {"0xA7 pauses the main list",
       {0xA7, 0x83},
       nothing,
       2,
       1,
       [&] { EXPECT_EQ(word(kMainPauseTimer), 4u); }},
      {"0xA7 waits", {0xA7, 0x00}, nothing, 2, 2, [&] { EXPECT_EQ(word(kMainPauseTimer), 0u); }},
      {"0xBE on a single-sided sprite",
       {0xBE, 0x00, 0x80},
       [&] {
         set(S + sprite::kRender, 1);
         set_half(S + sprite::kFrame, 9);
       },
       3,
       1,
       [&] {
         EXPECT_EQ(log(), (std::vector<Call>{{kRequestFrame, S, 0, 0}}));
         EXPECT_EQ(half(S + sprite::kFrame), 0u);
       }},
      {"0xBE remaps and flips",
       {0xBE, 0x02, 0x9E},
       [&] {
         set(S + sprite::kRender, 1);
         set(S + sprite::kFrameBytes, kFramesArea + 0x40);
         set_byte(kFramesArea + 0x41, 0x33);
       },
       3,
       4,
       [&] {
         // The operand is the halfword 0x9E02. Its low nine bits give frame 2, which is looked up
         // at byte 2 - 1 = 1 of the frame bytes and becomes 0x33. Bits 11 to 14 hold 3, for a
         // countdown of 4.
         EXPECT_EQ(half(S + sprite::kFrame), 0x33u);
         // Operand bits 9 and 10 land in render bits 3 and 4, and the bit 0 set beforehand is
         // kept.
         EXPECT_EQ(word(S + sprite::kRender), 1u | 1u << 3 | 1u << 4);
         EXPECT_EQ(word(S + sprite::kMotion) & 8, 8u);
       }},
      {"0xBE on another sprite",
       {0xBE, 0x05, 0x01},
       nothing,
       3,
       1,
       [&] {
         // The frame number is nine bits wide, so the low bit of the second byte counts: 0x0105 is
         // frame 0x105.
         EXPECT_EQ(half(S + sprite::kFrame), 0x105u);
         EXPECT_TRUE(log().empty());
       }},
      {"0xC2 jumps beside the partner",
       {0xC2, 0x10},
       [&] {
         set(P + sprite::kX, 100u << 16);
         set(P + sprite::kZ, 30u << 16);
         set(S + sprite::kSpeedY, w(-0x40000));
         set(S + sprite::kGravity, 0x8000);
       },
       3,
       kRunOn,
       [&] {
         // The target is the partner's x less the operand, 100 - 16 = 84, with the partner's z
         // taken as it is.
         EXPECT_EQ(shalf(S + sprite::kTargetX), 84);
         EXPECT_EQ(shalf(S + sprite::kTargetZ), 30);
       }},
      {"0xC3 issues a battle sprite command",
       {0xC3, 0x21, 0x07},
       nothing,
       4,
       kRunOn,
       [&] {
         // The first operand byte is the command number, and the address passed is that of the
         // byte after it.
         EXPECT_EQ(log(), (std::vector<Call>{{kSpriteCommand, S, 0x21, B + 2}}));
       }},
      {"0xEC issues a battle sprite command",
       {0xEC, 0x02, 0x00},
       nothing,
       4,
       kRunOn,
       [&] {
         EXPECT_EQ(log(), (std::vector<Call>{{kSpriteCommand, S, 2, B + 2}}));
       }},
      {"0xF9 issues a battle sprite command",
       {0xF9, 0x40, 0x00},
       nothing,
       4,
       kRunOn,
       [&] {
         EXPECT_EQ(log(), (std::vector<Call>{{kSpriteCommand, S, 0x40, B + 2}}));
       }},
      {"0xC8 runs a generic opcode on a variable",
       {0xC8, 0xA0, 0x81},
       nothing,
       4,
       kRunOn,
       [&] {
         // The variable byte 0x81 stands for byte 1 of the variables' area, so the handler reads
         // its operand there and not in the script.
         EXPECT_EQ(log(), (std::vector<Call>{{kGenericCommand, S, 0xA0, kFramesArea + 1}}));
       }},
      {"0xCA fades",
       {0xCA, 0x08, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 10, 20, 30, 7, 0},
       nothing,
       4,
       kRunOn,
       [&] {
         // The data offset counts from the byte after the opcode, unlike the jumps': 1 + 8 = 9,
         // where 10, 20, 30 begin. The length byte 7 is halved to 3.
         EXPECT_EQ(log(), (std::vector<Call>{{kFadeStart, 3, 1, 10 | 20 << 8 | 30 << 16}}));
       }},
      {"0xCA with a blend",
       {0xCA, 0x04, 0x00, 0x3F, 0x3F, 1, 2, 3, 9, 3},
       nothing,
       4,
       kRunOn,
       [&] {
         EXPECT_EQ(log(), (std::vector<Call>{{kFadeStart, 4, 2, 1 | 2 << 8 | 3 << 16}}));
       }},
      {"0xCB quakes",
       {0xCB, 0x04, 0x00, 0x3F, 0x3F, 4, 5, 6, 8},
       nothing,
       4,
       kRunOn,
       [&] {
         // The three strengths are packed low byte first like the fade's color, but the length of
         // 8 is passed on unhalved.
         EXPECT_EQ(log(), (std::vector<Call>{{kQuakeStart, 4 | 5 << 8 | 6 << 16, 8, 0}}));
       }},
      {"0xD4 jumps", {0xD4, 0x05, 0x00}, nothing, 6, kRunOn, nothing},
      {"0xE1 jumps back",
       {0x3F, 0x3F, 0xE1, 0xFE, 0xFF},
       [&] { set(S + sprite::kScript, B + 2); },
       1,
       kRunOn,
       nothing},
      {"0xE3 runs a script on the partner",
       {0xE3, 0x10, 0x00},
       [&] { set(P + sprite::kMotion, 0x01000005); },
       4,
       kRunOn,
       [&] {
         // The partner's animation number becomes 0x3F and its low motion bits stay. The header's
         // offset counts from the opcode.
         EXPECT_EQ(word(P + sprite::kMotion), 0x3F000005u);
         EXPECT_EQ(log(), (std::vector<Call>{{kApplyHeader, P, B + 0x10, 0}}));
       }},
      {"0xE4 with 0 consumes the counter",
       {0xE4, 0x10, 0x00},
       [&] {
         // The loop counter is a single byte on the sprite's stack. At 0 it's popped and the
         // script runs on.
         set_byte(S + sprite::kStackTop, 15);
         set_byte(S + sprite::kStack + 15, 0);
       },
       4,
       kRunOn,
       [&] { EXPECT_EQ(byte(S + sprite::kStackTop), 16u); }},
      {"0xE4 with 3 loops",
       {0xE4, 0x10, 0x00},
       [&] {
         set_byte(S + sprite::kStackTop, 15);
         set_byte(S + sprite::kStack + 15, 3);
       },
       0x11,
       kRunOn,
       [&] {
         // A counter above 0 is lowered in place and stays on the stack for the next pass, while
         // the script branches to B + 0x10.
         EXPECT_EQ(byte(S + sprite::kStackTop), 15u);
         EXPECT_EQ(byte(S + sprite::kStack + 15), 2u);
       }},
      {"0xE8 issues a command with a variable's address",
       {0xE8, 0x05, 0x82},
       nothing,
       4,
       kRunOn,
       [&] {
         EXPECT_EQ(log(), (std::vector<Call>{{kSpriteCommand, S, 5, kFramesArea + 2}}));
       }},
      {"0xF8 0x85 branches when the code is not 5",
       {0xF8, 0x10, 0x00, 0x85},
       [&] { set_byte(kEvents + kEventCodes, 3); },
       0x11,
       kRunOn,
       nothing},
      {"0xF8 0x85 runs on at code 5",
       {0xF8, 0x10, 0x00, 0x85},
       [&] { set_byte(kEvents + kEventCodes, 5); },
       5,
       kRunOn,
       nothing},
      {"0xF8 0x05 reads the partner's slot in the current event",
       {0xF8, 0x10, 0x00, 0x05},
       [&] {
         set(kEventIndex, 3);
         set(P + sprite::kMotion, 1);  // slot 4
         // Event numbers start at 1, so event 3 begins at 2 * kEventBytes, and the partner's slot
         // picks the code within it. All other codes are 0, so reading the wrong event or slot
         // would not branch.
         set_byte(kEvents + 2 * kEventBytes + kEventCodes + 4, 5);
       },
       0x11,
       kRunOn,
       nothing},
      {"0xF8 0x00 with no current event has no code",
       {0xF8, 0x10, 0x00, 0x00},
       [&] { set(kEventIndex, 0); },
       5,
       kRunOn,
       nothing},
      {"0xF8 0x00 past the last event has no code",
       {0xF8, 0x10, 0x00, 0x00},
       [&] { set(kEventIndex, 33); },
       5,
       kRunOn,
       nothing},
      {"0xF8 0x00 for a slot without a code",
       {0xF8, 0x10, 0x00, 0x00},
       [&] { set(P + sprite::kMotion, 3); },
       5,
       kRunOn,
       nothing},  // slot 12
      {"0xF8 0x00 for slot 10's code",
       {0xF8, 0x10, 0x00, 0x00},
       [&] {
         set(P + sprite::kMotion, 2);
         set(P + sprite::kFrameBits, 2u << 30);
       },
       0x11,
       kRunOn,
       nothing},
      {"0xF8 0x0A never branches", {0xF8, 0x10, 0x00, 0x0A}, nothing, 5, kRunOn, nothing},
      {"0xF8 0x8A always branches", {0xF8, 0x10, 0x00, 0x8A}, nothing, 0x11, kRunOn, nothing},
      {"0xF8 4 holds for code 7",
       {0xF8, 0x10, 0x00, 0x04},
       [&] { set_byte(kEvents + kEventCodes, 7); },
       0x11,
       kRunOn,
       nothing},
      {"0xF8 7 with an empty list",
       {0xF8, 0x10, 0x00, 0x07},
       [&] {
         // Even with a count of 0 the first entry becomes the partner, but the branch isn't taken.
         set_half(kTargetCount, 0);
         set(kTargets, kParentSprite);
       },
       5,
       kRunOn,
       [&] { EXPECT_EQ(word(S + sprite::kPartner), kParentSprite); }},
      {"0xF8 7 with a next target",
       {0xF8, 0x10, 0x00, 0x07},
       [&] {
         set_half(kTargetCount, 2);
         set(kTargets, P);
         set(kTargets + 4, kParentSprite);
       },
       0x11,
       kRunOn,
       [&] { EXPECT_EQ(word(S + sprite::kPartner), kParentSprite); }},
      {"0xF8 7 at the last target wraps to the first",
       {0xF8, 0x10, 0x00, 0x07},
       [&] {
         // The partner is the second of two targets, so the next one is the first again and
         // there's no branch. The third entry lies past the count and would show up as the partner
         // if the count were ignored.
         set_half(kTargetCount, 2);
         set(kTargets, kParentSprite);
         set(kTargets + 4, P);
         set(kTargets + 8, 0x80123456);
       },
       5,
       kRunOn,
       [&] { EXPECT_EQ(word(S + sprite::kPartner), kParentSprite); }},
      {"0xF8 8 on acting with a partner",
       {0xF8, 0x10, 0x00, 0x08},
       [&] { set_byte(kActingWithPartner, 1); },
       0x11,
       kRunOn,
       nothing},
      {"0xF8 9 on the acting sprite",
       {0xF8, 0x10, 0x00, 0x09},
       [&] { set(kActingSprite, P); },
       0x11,
       kRunOn,
       nothing},
      {"0xF8 0x89 on another acting sprite",
       {0xF8, 0x10, 0x00, 0x89},
       [&] { set(kActingSprite, S); },
       0x11,
       kRunOn,
       nothing},
      {"0xFA branches on a set variable",
       {0xFA, 0x83, 0x08, 0x00},
       [&] { set_byte(kFramesArea + 3, 1); },
       9,
       kRunOn,
       nothing},
      {"0xFA runs on past a clear one", {0xFA, 0x83, 0x08, 0x00}, nothing, 5, kRunOn, nothing},
      {"0xFB starts an approach watch",
       {0xFB, 0x20, 0x00, 5},
       [&] {
         set_half(S + sprite::kTargetX, 30);
         set(S + sprite::kMotion, sprite::kNormalDivisor | 3u << 24);
       },
       5,
       kRunOn,
       [&] {
         EXPECT_EQ(word(S + sprite::kMotion) & 0x20, 0x20u);
         // The new watch is expected at the head of the main list.
         const u32 watch = word(kMainList);
         ASSERT_NE(watch, 0u);
         EXPECT_EQ(word(watch + 8), 0x800B5854u);
         EXPECT_EQ(word(watch + 28), S);
         // The watch keeps what it needs to judge later: the animation number from the motion
         // word, the 30 units to the target, and twice the operand, 2 * 5 = 10.
         EXPECT_EQ(sword(watch + 36), 3);
         EXPECT_EQ(sword(watch + 40), 30);
         EXPECT_EQ(sword(watch + 44), 10);
         // The branch address is stored for later, counted from the opcode, while the script
         // itself runs on to offset 5.
         EXPECT_EQ(word(watch + 48), B + 0x20);
       }},
  };
  for (const OpcodeRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from a fresh fixture, and the cells below are then set to known values, so
    // no row depends on its place in the table.
    SetUp();
    set(kPendingReads, 0);
    set(kAnimationScript, 0);
    set(kMainPauseTimer, 0);
    set_byte(kScriptFinished, 0);
    set_half(kHeld, 0);
    set(kEventIndex, 1);
    set_half(kTargetCount, 0);
    set_byte(kActingWithPartner, 0);
    set(kActingSprite, 0);
    // The rows that test for code 0 depend on these zeros, and event 1 is made current above so
    // that a code put in the first event is the one read.
    for (u32 k = 0; k < 32 * kEventBytes; ++k) set_byte(kEvents + k, 0);
    for (u32 k = 0; k < row.bytes.size(); ++k) set_byte(B + k, row.bytes[k]);
    // This comes after the defaults and the script bytes, so a row can override either of them.
    row.before();
    run();
    // An ended script reads as address 0, not as an offset from B, so kNull is handled before the
    // cast.
    EXPECT_EQ(script(), row.script_after == kNull ? 0u : B + static_cast<u32>(row.script_after));
    EXPECT_EQ(countdown(), row.countdown_after);
    row.after();
  }
}

}  // namespace
}  // namespace battle_sprites_test_unit
}  // namespace battle_sprites_test

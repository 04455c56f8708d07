// The field's pad step (the queue merged under the masks, the pointer from port 2, the cut and
// battle rules), the play record with its clock, and the gear-riding lock.
#include "field_frame_fixture.h"

namespace field_frame_test {
namespace field_frame_input_test {
namespace {

using FieldInputTest = FieldFrameTest;

constexpr u16 kCross = 0x0040;
constexpr u16 kTriangle = 0x0010;
constexpr u16 kStart = 0x0800;

// The six pad words of a frame as one value, so that a single comparison covers both ports and a
// failure shows them all. The members are in the order words() fills them.
struct Words {
  u16 held0, held1, pressed0, pressed1, repeated0, repeated1;
  bool operator==(const Words&) const = default;
};
// gtest picks this up to print a mismatch in hex, where the button bits can be read.
std::ostream& operator<<(std::ostream& o, const Words& w) {
  return o << std::hex << "{" << w.held0 << " " << w.held1 << " " << w.pressed0 << " " << w.pressed1
           << " " << w.repeated0 << " " << w.repeated1 << "}";
}

class FieldPadTest : public FieldFrameTest {
 protected:
  Words words() const {
    return {half(kFieldPort0Held),    half(kFieldPort1Held),     half(kFieldPort0Pressed),
            half(kFieldPort1Pressed), half(kFieldPort0Repeated), half(kFieldPort1Repeated)};
  }
  // Port 2's receive buffer: status, kind, buttons (active low), motion x and y.
  void port2(u8 status, u8 kind, u8 buttons, s8 dx, s8 dy) {
    // Port 2's buffer as SetUp laid it out. Writing a status of 0 replaces the 0xFF that marks the
    // port as silent; byte 2 is left as it was.
    const u32 b = kPortBuffers + 34;
    set_byte(b, status);
    set_byte(b + 1, kind);
    set_byte(b + 3, buttons);
    set_byte(b + 4, static_cast<u8>(dx));
    set_byte(b + 5, static_cast<u8>(dy));
  }
  std::vector<s32> pointer_state() const {
    std::vector<s32> out;
    for (u32 k = 0; k < 5; ++k) out.push_back(sword(kPointerState + 4 * k));
    return out;
  }
};

// A button pressed and released between two frames still shows as pressed.
TEST_F(FieldPadTest, TwoQueuedStatesMergeOldestFirst) {
  // The second state no longer holds Cross, yet both fields are ORed over the queue: held becomes
  // 0x40 | 0x10 = 0x50 and pressed keeps 0x40.
  queue_pads({{kCross, 0, kCross, 0, 0, 0}, {kTriangle, 0, 0, 0, 0, 0}});
  call(kPadDrain);
  EXPECT_EQ(words(), (Words{kCross | kTriangle, 0, kCross, 0, 0, 0}));
  EXPECT_EQ(count_calls(kCallPadClearQueue), 1u);
}

TEST_F(FieldPadTest, PortOneIsMaskedTwicePortTwoNever) {
  struct Case {
    u16 input_mask, allowed;
    Words expected;
  };
  // Two buttons, 0x50 in all, so that a mask can take one away and leave the other to be seen.
  const u16 b = kCross | kTriangle;
  // In the last row the masks share no bit, 0x40 & 0x10 = 0, so port 1 loses everything while port
  // 2 still reads 0x50. That row follows one that left 0x10 behind, so it also shows that the
  // words are built anew by each drain.
  const Case cases[] = {
      {0xFFFF, 0xFFFF, {b, b, b, b, b, b}},
      {kCross, 0xFFFF, {kCross, b, kCross, b, kCross, b}},
      {0xFFFF, kTriangle, {kTriangle, b, kTriangle, b, kTriangle, b}},
      {kCross, kTriangle, {0, b, 0, b, 0, b}},
  };
  for (const Case& c : cases) {
    set_half(kWorkInputMask, c.input_mask);
    set_half(kAllowedMask, c.allowed);
    queue_pads({{b, b, b, b, b, b}});
    call(kPadDrain);
    EXPECT_EQ(words(), c.expected) << c.input_mask << " " << c.allowed;
  }
}

TEST_F(FieldPadTest, AFrameOfACameraCutSeesNoInput) {
  set(kCutTimer, 1);
  // Every word of both ports is filled, since the cut has to silence port 2 as well, which the
  // masks never touch.
  queue_pads({{kCross, kCross, kCross, kCross, kCross, kCross}});
  call(kPadDrain);
  EXPECT_EQ(words(), (Words{}));
}

TEST_F(FieldPadTest, ARequestedBattleDropsTheBattleButtonFromPressedOnly) {
  set(kBattleNotRequested, 0);
  // Bit 0x80 goes into all six words, and the expected value has it missing from port 1's pressed
  // word alone: held, repeated and the whole of port 2 keep it.
  queue_pads({{0x80, 0x80, 0x80, 0x80, 0x80, 0x80}});
  call(kPadDrain);
  EXPECT_EQ(words(), (Words{0x80, 0x80, 0, 0x80, 0x80, 0x80}));
}

TEST_F(FieldPadTest, ADigitalPadInPortTwoLeavesThePointerWhereItIs) {
  set(kPointerX + 4, 300);
  set(kPointerY + 4, 400);
  // The port answers with status 0, but kind 0x41 is not the mouse's 0x12. The motion of -3 and 9
  // is still copied into the pointer state, while the position stays at (300, 400), which scales
  // to (100, 100).
  port2(0, 0x41, 0x00, -3, 9);
  call(kPadDrain);
  EXPECT_EQ(sword(kPointerX + 4), 300);
  EXPECT_EQ(sword(kPointerY + 4), 400);
  EXPECT_EQ(pointer_state(), (std::vector<s32>{100, 100, -256, -3, 9}));
}

TEST_F(FieldPadTest, AMouseMovesThePointerWithinItsBounds) {
  set(kPointerLeft, 0);
  set(kPointerRight, 900);
  set(kPointerTop, 40);
  set(kPointerBottom, 880);
  struct Case {
    s32 x, y;
    s8 dx, dy;
    s32 x_after, y_after;
  };
  // The first four rows each hit one bound: 890 + 100 stops at 900, 5 - 20 at 0, 50 - 30 at 40 and
  // 870 + 20 at 880. The last stays inside them and moves freely to (306, 492).
  const Case cases[] = {{890, 500, 100, 0, 900, 500},
                        {5, 500, -20, 0, 0, 500},
                        {300, 50, 0, -30, 300, 40},
                        {300, 870, 0, 20, 300, 880},
                        {300, 500, 6, -8, 306, 492}};
  for (const Case& c : cases) {
    set(kPointerX + 4, u(c.x));
    set(kPointerY + 4, u(c.y));
    port2(0, 0x12, 0xF7, c.dx, c.dy);  // the left button down (active low)
    call(kPadDrain);
    EXPECT_EQ(sword(kPointerX + 4), c.x_after) << c.x << " " << int{c.dx};
    EXPECT_EQ(sword(kPointerY + 4), c.y_after) << c.y << " " << int{c.dy};
    // The position is scaled after clamping, so the last row gives 306 / 3 = 102 and 492 / 4 =
    // 123. The button byte 0xF7 comes out inverted as 0x08, and the motion is reported as
    // received, 100 in the first row although the pointer moved only 10.
    EXPECT_EQ(pointer_state(), (std::vector<s32>{c.x_after / 3, c.y_after / 4, 0x08, c.dx, c.dy}));
  }
}

// Starts with the frame count at 30, so the first call of the play record is one on which the
// clock is due.
class FieldPlayRecordTest : public FieldFrameTest {
 protected:
  void SetUp() override {
    FieldFrameTest::SetUp();
    set(kClockFrameCount, 30);
    set(kClockFlags, 0);
  }
};

TEST_F(FieldPlayRecordTest, TheClockTicksOnceEveryThirtyOneFrames) {
  struct Case {
    u32 flags;
    u16 before, after;
  };
  // The high byte goes up when the low byte passes 0x3C: 0x0A3B becomes 0x0A3C and only then
  // 0x0B00. Counting down borrows to 59, so 0x0100 becomes 0x003B, and 0x0000 stays at zero. The
  // rows with 0x80 leave the value alone.
  const Case cases[] = {{0, 0x0A3B, 0x0A3C},    {0, 0x0A3C, 0x0B00},    {0x04, 0x0100, 0x003B},
                        {0x04, 0x0A05, 0x0A04}, {0x04, 0x0000, 0x0000}, {0x80, 0x0A3B, 0x0A3B},
                        {0x84, 0x0100, 0x0100}};
  for (const Case& c : cases) {
    set(kClockFrameCount, 30);
    set(kClockFlags, c.flags);
    set_variable(10, c.before);
    call(kPlayRecord);
    EXPECT_EQ(static_cast<u16>(variable(10)), c.after) << std::hex << c.flags << " " << c.before;
    // The frame count starts over on held clocks too, and on a countdown that has reached zero.
    EXPECT_EQ(word(kClockFrameCount), 0u);
  }
  set(kClockFrameCount, 29);
  set(kClockFlags, 0);
  // One frame short of due: the count goes from 29 to 30 and the clock does not move. The tick
  // comes on the call after that.
  set_variable(10, 0x0A3B);
  call(kPlayRecord);
  EXPECT_EQ(static_cast<u16>(variable(10)), 0x0A3B);
  EXPECT_EQ(word(kClockFrameCount), 30u);
}

TEST_F(FieldPlayRecordTest, TheRecordKeepsPartyTimeButtonsAndPosition) {
  // The words are 0x104, 0x105 and 0x106; the bits above the low byte must not reach the recorded
  // bytes 4, 5 and 6.
  for (u32 i = 0; i < 3; ++i) set(kPartyMembers + 4 * i, 0x100 + 4 + i);
  // Only slot 1 is marked as in its gear, which is why a single kCallRecordSlotPosition is
  // expected, with argument 1.
  set_byte(kGameDataInGear + 1, 1);
  set_byte(kPlayTimeHours, 12);
  set_byte(kPlayTimeMinutes, 34);
  set_byte(kPlayTimeSeconds, 56);
  set_half(kFieldPort0Held, kCross);
  set_half(kPlayRecordButtons, kTriangle);
  const u32 a = field.actor(0);
  set(a + 0x20, u(fixed(-120) + 0x8000));
  set(a + 0x24, u(fixed(-7)));
  set(a + 0x28, u(fixed(333)));
  call(kPlayRecord);
  EXPECT_EQ(
      (std::vector<u8>{byte(kGameDataParty), byte(kGameDataParty + 1), byte(kGameDataParty + 2)}),
      (std::vector<u8>{4, 5, 6}));
  // Cross is added to the Triangle already recorded: 0x40 | 0x10 = 0x50.
  EXPECT_EQ(half(kPlayRecordButtons), kCross | kTriangle);
  EXPECT_EQ(
      calls({kCallSaveMapAndVariables, kCallRecordSlotPosition}),
      (std::vector<Call>{logged(kCallSaveMapAndVariables), logged(kCallRecordSlotPosition, {1})}));
  // Minutes go into the high byte and seconds into the low one, 0x2238 for 34:56; the hours have
  // the next variable to themselves.
  EXPECT_EQ(static_cast<u16>(variable(12)), (34 << 8) | 56);
  EXPECT_EQ(variable(14), 12);
  // The variables take the actor's words in the order + 0x20, + 0x28, + 0x24, so the -7 comes
  // last. The first word is -119.5 and gives -120: the fraction is dropped by rounding down, not
  // towards zero.
  EXPECT_EQ((std::vector<s16>{variable(30), variable(32), variable(34)}),
            (std::vector<s16>{-120, 333, -7}));
  EXPECT_EQ(word(kClockFrameCount), 0u);
}

TEST_F(FieldPlayRecordTest, AStoppedRecordRecordsNothing) {
  // The clock is due here, with its count at 30, so an unstopped record would change the count,
  // the time, the buttons and the log. All four are checked.
  set_byte(kPlayRecordStopped, 1);
  set_half(kFieldPort0Held, kCross);
  set_variable(10, 0x0A3B);
  call(kPlayRecord);
  EXPECT_EQ(half(kPlayRecordButtons), 0u);
  EXPECT_EQ(calls(), std::vector<Call>{});
  EXPECT_EQ(word(kClockFrameCount), 30u);
  EXPECT_EQ(static_cast<u16>(variable(10)), 0x0A3B);
}

TEST_F(FieldInputTest, TheGearRidingLockFollowsTheFloorUnlessOverridden) {
  struct Case {
    u32 in_gears;
    u32 floor;
    u16 override_lock;
    u8 lock;
  };
  // Out of gears the lock is 1. In gears it follows bit 0x40 of the floor word and not its size:
  // 0x13F is larger than 0x40 but lacks the bit and gives 0. In the last two rows the override
  // wins, over a 1 from the floor and over a 1 from being out of gears.
  const Case cases[] = {{0, 0x00, 255, 1}, {1, 0x40, 255, 1}, {1, 0x13F, 255, 0},
                        {1, 0x3F, 255, 0}, {1, 0xFF, 0, 0},   {0, 0x00, 2, 2}};
  for (const Case& c : cases) {
    set(kWorkPartyInGears, c.in_gears);
    set(field.actor(0) + 0x14, c.floor);
    set_half(kWorkLockOverride, c.override_lock);
    call(kGearRidingLock);
    EXPECT_EQ(byte(kModeGearRidingLock), c.lock)
        << c.in_gears << " " << c.floor << " " << c.override_lock;
  }
}

}  // namespace
}  // namespace field_frame_input_test
}  // namespace field_frame_test

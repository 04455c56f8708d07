// A player's pad driving its fighter: the analog stick's accumulators (full up reaches 256,
// full down only 254), the dead zone under 48 (48 drives), the direction pad, the guard's brake,
// the frame after an attack, face buttons together, the back dash on the stick's first backward
// frame, the camera side change, and the vibration's refusals.
#include "arena_fighting_fixture.h"

namespace arena_fighting_test {
namespace {

constexpr u32 kL1 = 0x04, kR1 = 0x08, kTop = 0x10, kRightFace = 0x20, kBottom = 0x40,
              kLeftFace = 0x80, kUp = 0x1000, kLeft = 0x8000;

class ArenaPadInput : public Fighting {
 protected:
  void SetUp() override {
    Fighting::SetUp();
    set(kPadKinds, 4);  // analog
    set(FIELD(accel), 40);
    set(FIELD(brake), 12);
    stick(128, 128);
    // The direction pad's stick values: up and left push toward 0, down and right to 255.
    for (u32 bits = 0; bits < 16; ++bits) {
      set_byte(pad::kDpadStickXTable + bits, (bits & 8) ? 0 : (bits & 2) ? 255 : 128);
      set_byte(pad::kDpadStickYTable + bits, (bits & 1) ? 0 : (bits & 4) ? 255 : 128);
    }
  }
  void stick(u32 x, u32 y) {
    set_byte(pad::kPort0LeftStickX, x);
    set_byte(pad::kPort0LeftStickY, y);
  }
  void buttons(u32 held, u32 pressed = 0) {
    set_half(pad::kPort0Held, held);
    set_half(pad::kPort0Pressed, pressed);
  }
  void read() { call(kReadPad, {kActor}); }
  std::array<s32, 4> drives() const {  // left, up, right, down
    return {sword(FIELD(unk88)), sword(FIELD(unk8C)), sword(FIELD(unk90)), sword(FIELD(unk94))};
  }
  std::vector<u32> ring() const {
    std::vector<u32> out;
    for (u32 i = 0; i < byte(FIELD(input_count)); ++i) {
      out.push_back(byte(FIELD(inputs) + (byte(FIELD(input_tail)) + i) % 32));
    }
    return out;
  }
};

TEST_F(ArenaPadInput, FullUpReaches256AndFullDownOnly254) {
  stick(128, 0);
  for (int f = 0; f < 7; ++f) read();
  EXPECT_EQ(drives(), (std::array<s32, 4>{0, 256, 0, 0}));  // 7 x 40 capped at |2 x 0 - 256|
  EXPECT_EQ(sword(FIELD(state)), 256);
  stick(128, 255);
  read();
  EXPECT_EQ(drives(), (std::array<s32, 4>{0, 244, 0, 40}));  // up decays while down grows
  for (int f = 0; f < 7; ++f) read();
  EXPECT_EQ(drives()[3], 254);
  EXPECT_EQ(drives()[1], 256 - 8 * 12);
  stick(128, 128);  // centred: both decay
  read();
  EXPECT_EQ(drives()[3], 254 - 12);
  EXPECT_EQ(drives()[1], 256 - 9 * 12);
}

TEST_F(ArenaPadInput, UnderTheDeadZoneTheDriveStaysOffButTheAccumulatorsMove) {
  struct Case {
    u32 x;      // the stick's x; its deflection is 2x - 256
    s32 drive;  // the state and the accumulator both reach the deflection in two frames
    bool on;
  };
  for (const Case c : {Case{128 + 20, 40, false}, Case{128 + 23, 46, false},
                       Case{128 + 24, 48, true}, Case{128 + 40, 80, true}}) {
    SetUp();
    stick(c.x, 128);
    read();
    read();
    EXPECT_EQ(drives(), (std::array<s32, 4>{0, 0, c.drive, 0})) << c.x;  // capped at it
    EXPECT_EQ(sword(FIELD(state)), c.on ? c.drive : 0) << c.x;
    EXPECT_EQ(sword(FIELD(target_angle)), c.on ? 1024 : 0) << c.x;  // toward +x
  }
}

TEST_F(ArenaPadInput, TheDirectionPadDrivesEachWayTo256) {
  set(kPadKinds, 1);
  buttons(kUp | kLeft);
  for (int f = 0; f < 7; ++f) read();
  EXPECT_EQ(drives(), (std::array<s32, 4>{256, 256, 0, 0}));
  EXPECT_EQ(sword(FIELD(state)), 256);
  buttons(kUp);
  read();
  EXPECT_EQ(drives(), (std::array<s32, 4>{244, 256, 0, 0}));
}

TEST_F(ArenaPadInput, L1GuardsClearsTheRingAndOnlyBrakesHarder) {
  stick(128, 0);
  read();
  read();
  EXPECT_EQ(drives()[1], 80);
  set_flags(flags() | (2u << 3));  // the guard raised twice
  buttons(kL1, kTop);
  read();
  EXPECT_NE(flags() & kGuardHeld, 0u);
  EXPECT_NE(flags() & kBrake, 0u);
  EXPECT_TRUE(ring().empty());
  EXPECT_EQ(drives()[1], 80 - (2 * 4 * 12) / 3);  // no growth, four times the brake by 2/3
  EXPECT_EQ(guard_raises(flags()), 2u);
  set_flags(flags() & ~kBrake);
  buttons(0);
  read();
  EXPECT_EQ(guard_raises(flags()), 0u);
  EXPECT_EQ(drives()[1], 80 - 32 + 40);
}

TEST_F(ArenaPadInput, TheFrameAfterAnAttackOnlyDecaysByTwoThirds) {
  stick(128, 0);
  read();
  set_flags(flags() | kBrake);  // the motion locked the facing
  read();
  EXPECT_EQ(drives()[1], 40 - 8);
}

TEST_F(ArenaPadInput, FaceButtonsQueueInOrderAndTheBottomOneClearsThem) {
  buttons(0, kTop | kRightFace | kR1);
  read();
  EXPECT_EQ(ring(), (std::vector<u32>{1, 2, 3}));
  EXPECT_EQ(sword(FIELD(unk1660)), 2);
  EXPECT_EQ(sword(FIELD(unk165C)), 1);
  buttons(0, kLeftFace | kTop);
  read();
  EXPECT_EQ(ring(), (std::vector<u32>{4}));  // the jump clears first
  buttons(kBottom, kBottom | kTop | kRightFace);
  read();
  EXPECT_TRUE(ring().empty());
  EXPECT_NE(flags() & kDashHeld, 0u);
  // Only the low byte of the pressed word is read.
  call(kClearInputs, {kActor});
  buttons(0, 0x1000 | 0x0100);
  read();
  EXPECT_TRUE(ring().empty());
}

TEST_F(ArenaPadInput, TheBackDashIsAskedForOnTheFirstBackwardFrameOnly) {
  set_flags(kOnGround | kSecondSide, kOther);
  stick(128, 255);  // toward +y: backward with no heading offset
  read();
  EXPECT_EQ(ring(), (std::vector<u32>{5}));
  EXPECT_NE(flags() & kStickBack, 0u);
  call(kClearInputs, {kActor});
  read();
  EXPECT_TRUE(ring().empty());
  stick(128, 128);
  read();
  EXPECT_EQ(flags() & kStickBack, 0u);
  // A small deflection counts as no heading at all.
  stick(128, 128 + 20);
  read();
  EXPECT_TRUE(ring().empty());
  EXPECT_EQ(flags() & kStickBack, 0u);
}

TEST_F(ArenaPadInput, ACameraSideChangeTurnsTheStickOnce) {
  set_half(FIELD(unkCC), 1024);
  set_half(FIELD(unkCE), 1024 + 2048);
  set(FIELD(unk648), 100);
  set(FIELD(unkFC), 7);
  set_byte(g::arena_camera_mirrored, 1);
  read();
  EXPECT_EQ(shalf(FIELD(unkCE)), -1024);
  EXPECT_EQ(sword(FIELD(unk648)), 2148);
  EXPECT_EQ(sword(FIELD(unkFC)), 2055);
  EXPECT_NE(flags() & kCameraSide, 0u);
  read();
  EXPECT_EQ(sword(FIELD(unk648)), 2148);
  set_byte(g::arena_camera_mirrored, 0);
  read();
  EXPECT_EQ(shalf(FIELD(unkCE)), 1024);
  EXPECT_EQ(sword(FIELD(unk648)), 4196);
  // The heading offset turns the drive's heading.
  stick(128 + 100, 128);
  read();
  read();
  EXPECT_EQ(sword(FIELD(target_angle)), 1024 + 1024);
}

TEST_F(ArenaPadInput, AComputerFighterIgnoresThePad) {
  set_flags(flags() | (1u << 6));
  stick(128, 0);
  buttons(0, kTop);
  read();
  EXPECT_EQ(drives(), (std::array<s32, 4>{0, 0, 0, 0}));
  EXPECT_TRUE(ring().empty());
}

TEST_F(ArenaPadInput, VibrationIsRefusedInTheReplayToTheComputerAndToTheSecondSideButInTwoKinds) {
  struct Case {
    bool second, computer, setting;
    s32 state, match;
    bool felt;
  };
  for (const Case c :
       {Case{false, false, true, 1, 1, true}, Case{false, false, true, 4, 1, false},
        Case{false, true, true, 1, 1, false}, Case{false, false, false, 1, 1, false},
        Case{true, false, true, 1, 1, false}, Case{true, false, true, 1, 2, true},
        Case{true, false, true, 1, 4, true}, Case{true, true, true, 1, 2, false},
        Case{true, false, false, 1, 2, false}, Case{true, false, true, 4, 2, false}}) {
    SetUp();
    const u32 a = c.second ? kOther : kActor;
    set_flags((c.second ? kSecondSide : 0) | (c.computer ? 1u << 6 : 0), a);
    set_byte(g::arena_settings + (c.second ? 4 : 3), c.setting ? 1 : 0);
    set(g::arena_mode_state, static_cast<u32>(c.state));
    set(g::arena_mode_match_kind, static_cast<u32>(c.match));
    call(kVibratePad, {a, 15});
    const u32 port = c.second ? 1 : 0;
    EXPECT_EQ(half(pad::kActuators + pad::kActuatorSize * port + 4), c.felt ? 15u : 0u)
        << c.second << c.computer << c.setting << " " << c.state << " " << c.match;
    EXPECT_EQ(half(pad::kActuators + pad::kActuatorSize * (1 - port) + 4), 0u);
  }
}

}  // namespace
}  // namespace arena_fighting_test

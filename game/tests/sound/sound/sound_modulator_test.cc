// Modulators and slides: the slide step, the seven waves reached through the (i32) -> i32
// dispatcher by their console code addresses, the switch-off behind its checked row, restart,
// the step from a depth, the random generator and the tick's modulator pass.
#include "qel_core/runtime/services.h"
#include "sound/global_addresses.h"
#include "sound_seq_fixture.h"
#include "tests/dispatch/dispatch/dispatch_map_reader.h"

namespace sound_seq_test {
namespace sound_modulator_test {
namespace {

namespace wave = qel_testkit::sound::wave;

// The two scratch records lie 0x100 bytes apart, so the slide's 12 bytes and the modulator's 32
// cannot overlap.
constexpr u32 kSlide = 0x80130000;
constexpr u32 kModulator = 0x80130100;
constexpr u32 kRandomState = game_globals::sound_random_state;
constexpr u32 kOne = 0x10000;  // 1.0 in 16.16

// Members of a modulator.
namespace mod {
// Byte offsets. The first four members are words, those from kCount to kPeriod and kFlags are
// halfwords, and kTarget and kShape are single bytes, which makes the record 32 bytes long.
constexpr u32 kWave = 0, kPhase = 4, kSlope = 8, kStep = 12, kCount = 16, kRate = 18;
constexpr u32 kDelayCount = 20, kDelay = 22, kPeriodCount = 24, kPeriod = 26, kTarget = 28;
constexpr u32 kShape = 29, kFlags = 30;
}  // namespace mod

class Modulators : public Sequences {
 protected:
  // Builds a running modulator with no delay. Its period is zero when the restart copies it, so a
  // test that runs the tick's pass must afterwards set both kPeriod and kPeriodCount, or set
  // kPeriod and restart again.
  void modulator(u32 address, u32 wave_address, s32 step, u16 rate) {
    fill(address, 32, 0);
    set(address + mod::kWave, wave_address);
    set(address + mod::kStep, static_cast<u32>(step));
    set_half(address + mod::kRate, rate);
    set_half(address + mod::kFlags, 0x1);
    // Comes last because a restart derives the counts from the fields set above. It leaves kCount
    // at 1, so the wave's first step opens a segment.
    call(kRestartModulator, address);
  }
  // The wave's outputs over n steps, in whole units.
  std::vector<s32> steps(u32 wave_address, u32 n) {
    std::vector<s32> out;
    for (u32 i = 0; i < n; ++i) {
      // The outputs are 16.16 and signed: the cast comes before the shift so that -2.0 gives -2
      // and not 0xFFFE.
      out.push_back(static_cast<s32>(call(kCallWave, wave_address, kModulator)) >> 16);
    }
    return out;
  }
  // The runtime's own answer to an entry that stops the game.
  std::string stop_message(u32 entry, u32 a, u32 b = 0) {
    qel_core::runtime::Services services;
    // The fixture's own handler is swapped out so that the stop's message lands in
    // `services.pending_error`. It must be put back before returning, since `services` is a local
    // and the module would keep a dangling pointer.
    module.set_handler(&services);
    const auto result = qel_testkit::call_test(module, entry, a, b);
    module.set_handler(&imports);
    EXPECT_FALSE(result);
    return services.pending_error.value_or("<no stop>");
  }
  // The switch-off's code and its digest where the disc would put them.
  void place_switch_off_code() {
    const auto code = qel_testkit::sound::switch_off_code();
    ASSERT_TRUE(module.memory().write(wave::kSwitchOff, code));
    // The dispatcher compares the code in memory with a table of known digests, so both are
    // written: the bytes at the wave's address and their digest in the entry of that address's
    // group.
    const std::uint64_t digest = qel_dispatch_test::fnv1a64(code.data(), code.size());
    ASSERT_TRUE(module.memory().write(qel_dispatch_test::digest_entry(switch_off_group()),
                                      qel_dispatch_test::known_digest_entry(digest)));
  }
  // The group number is looked up in the dispatch map by address, so it need not be kept in step
  // here by hand. A map that cannot be read fails the test and gives 0; a map without the address
  // makes `at` throw.
  u32 switch_off_group() {
    auto m = qel_dispatch_test::read_dispatch_map(QEL_DISPATCH_MAP_FILE, QEL_DISPATCH_STUB_NAMES,
                                                  QEL_DISPATCH_DIGEST_GROUPS);
    EXPECT_TRUE(m.has_value());
    return m ? m->groups.at("0x8003F190") : 0;
  }
};

// `values` holds the result of each step and so also sets how many steps are run. It needs as many
// entries as `frames`, because the test expects the frame count to end at 0.
struct SlideCase {
  s16 frames;
  std::vector<u32> values;
};

class Slide : public Modulators, public ::testing::WithParamInterface<SlideCase> {};

// From 1.0 by 0.5 a step towards 5: it lands on the target at its last step.
TEST_P(Slide, StepsAndLandsOnItsTarget) {
  set(kSlide, kOne);
  set(kSlide + 4, kOne / 2);
  // The slide holds its value at +0 and its step at +4, both 16.16, then the frames left at +8 and
  // the target at +10 as halfwords. The target is in whole units: 5 lands as 0x50000.
  set_half(kSlide + 8, static_cast<u16>(GetParam().frames));
  set_half(kSlide + 10, 5);
  std::vector<u32> values;
  for (std::size_t i = 0; i < GetParam().values.size(); ++i)
    values.push_back(call(kStepSlide, kSlide, 1));
  EXPECT_EQ(values, GetParam().values);
  EXPECT_EQ(half(kSlide + 8), 0);
}

// With three frames the value goes 0x10000, 0x18000, 0x20000, and the last step writes 0x50000
// instead of adding another 0x8000. With one frame the target is reached at once.
INSTANTIATE_TEST_SUITE_P(Modulators, Slide,
                         ::testing::Values(SlideCase{1, {0x50000}},
                                           SlideCase{3, {0x18000, 0x20000, 0x50000}}));

// With a single frame left the result comes from the target alone, so the step at +4 is not set.
TEST_F(Modulators, ANegativeTargetLandsSignExtended) {
  set(kSlide, 0);
  set_half(kSlide + 8, 1);
  set_half(kSlide + 10, static_cast<u16>(-3));
  EXPECT_EQ(static_cast<s32>(call(kStepSlide, kSlide, 1)), -3 * 0x10000);
}

// `step` is 16.16 while `outputs` are whole units, one for each call, starting from a fresh
// restart.
struct WaveCase {
  const char* name;
  u32 wave;
  s32 step;
  u16 rate;
  std::vector<s32> outputs;
};

class Waves : public Modulators, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(Waves, GiveTheirOutputsThroughTheDispatcher) {
  const WaveCase& c = GetParam();
  modulator(kModulator, c.wave, c.step, c.rate);
  EXPECT_EQ(steps(c.wave, static_cast<u32>(c.outputs.size())), c.outputs) << c.name;
}

// The rate is the segment length in ticks. The triangle's first segment is half a swing: at rate 4
// it climbs 4 steps to 4, then takes 8 down to -4 and 8 up again. The sawtooth swings between 0
// and its peak, and the ramp starts at 0 and drops back after `rate` ticks.
INSTANTIATE_TEST_SUITE_P(
    Modulators, Waves,
    ::testing::Values(WaveCase{"pulse rate 1", wave::kPulse, 3 * kOne, 1, {3, 0, 3, 0, 3}},
                      WaveCase{"pulse rate 3", wave::kPulse, 3 * kOne, 3, {3, 3, 3, 0, 0, 0, 3}},
                      WaveCase{"square", wave::kSquare, 2 * kOne, 2, {2, 2, -2, -2, 2}},
                      WaveCase{"sawtooth", wave::kSawtooth, kOne, 2, {1, 2, 1, 0, 1, 2}},
                      WaveCase{"triangle", wave::kTriangle, kOne, 4, {1,  2,  3,  4,  3,  2,  1,
                                                                      0,  -1, -2, -3, -4, -3, -2,
                                                                      -1, 0,  1,  2,  3,  4,  3}},
                      WaveCase{"ramp", wave::kRamp, kOne, 4, {0, 1, 2, 3, 0, 1}}),
    [](const auto& info) {
      std::string name = info.param.name;
      // Test names may hold only letters, digits and underscores, so "pulse rate 1" becomes
      // "pulse_rate_1".
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// Rate 0: the count wraps to 0xFFFF at the second step, so the second segment is 65,536 ticks.
TEST_F(Modulators, APulseOfRate0HoldsItsSecondSegmentFor65536Ticks) {
  modulator(kModulator, wave::kPulse, kOne, 0);
  EXPECT_EQ(call(kCallWave, wave::kPulse, kModulator), kOne);
  EXPECT_EQ(call(kCallWave, wave::kPulse, kModulator), kOne);
  EXPECT_EQ(half(kModulator + mod::kCount), 0xFFFF);
  // The two calls above count as held. The count stands at 0xFFFF after call 2 and falls by one a
  // call, so it reaches 0 on call 65,537, the first to give another value. The bound of 70,000
  // only ends the loop if the wave never changes.
  u32 held = 2;
  while (held < 70000 && call(kCallWave, wave::kPulse, kModulator) == kOne) ++held;
  EXPECT_EQ(held, 65536u);
}

// Seeded with 1: 5 then 21 then 81; the plain random wave discards one number every step.
TEST_F(Modulators, TheRandomWavesScaleTheGeneratorsNumbers) {
  set(kRandomState, 1);
  modulator(kModulator, wave::kRandom, kOne, 2);
  // The first step draws twice: 5 is discarded and 21 is scaled by the step of 1.0 to 42. The
  // second step lies inside the segment and keeps that output.
  EXPECT_EQ(call(kCallWave, wave::kRandom, kModulator), 21u * 2);
  EXPECT_EQ(call(kCallWave, wave::kRandom, kModulator), 21u * 2);  // 81 drawn and discarded
  EXPECT_EQ(word(kRandomState), 0x220051u);
  set(kRandomState, 1);
  modulator(kModulator, wave::kSignedRandom, kOne, 2);
  // The signed wave uses its first number: 5 × 4 - 0x10000 = -65,516.
  EXPECT_EQ(static_cast<s32>(call(kCallWave, wave::kSignedRandom, kModulator)), 5 * 4 - kOne);
  EXPECT_EQ(word(kRandomState), 0x20005u);
  call(kCallWave, wave::kSignedRandom, kModulator);
  EXPECT_EQ(word(kRandomState), 0x20005u);  // nothing drawn inside a segment
}

// The states fit two xor shifts, left by 17 and then right by 15: 1 becomes 0x20001, whose right
// shift is 4, giving 0x20005. The returned number matches the low bits of the new state.
TEST_F(Modulators, TheGeneratorFollowsItsShiftsFromState1) {
  set(kRandomState, 1);
  std::vector<std::pair<u32, u32>> seen;
  for (int i = 0; i < 3; ++i) {
    const u32 r = call(kGenerateRandom);
    seen.push_back({r, word(kRandomState)});
  }
  EXPECT_EQ(seen, (std::vector<std::pair<u32, u32>>{{5, 0x20005}, {21, 0x80015}, {81, 0x220051}}));
  // The right shift is arithmetic.
  set(kRandomState, 0x80000000);
  EXPECT_EQ(call(kGenerateRandom), 0u);
  // Here the left shift gives 0 and the right shift 0xFFFF0000, so the xor leaves 0x7FFF0000. A
  // logical shift would leave 0x80010000.
  EXPECT_EQ(word(kRandomState), 0x7FFF0000u);
}

TEST_F(Modulators, RestartBeginsANewSegmentAndTheDelayAndDepthRampAgain) {
  // The pattern shows which members a restart leaves alone: the slope and the rate still read 0x77
  // bytes at the end. Of the flags only bits 2 and 3 are cleared, 0xFF to 0xF3, so a stopped
  // modulator is not started by it.
  fill(kModulator, 32, 0x77);
  set_half(kModulator + mod::kFlags, 0x00FF);
  set_half(kModulator + mod::kDelay, 8);
  set_half(kModulator + mod::kPeriod, 256);
  call(kRestartModulator, kModulator);
  EXPECT_EQ(half(kModulator + mod::kCount), 1);
  EXPECT_EQ(word(kModulator + mod::kPhase), 0u);
  EXPECT_EQ(half(kModulator + mod::kFlags), 0x00F3);
  EXPECT_EQ(half(kModulator + mod::kDelayCount), 8);
  EXPECT_EQ(half(kModulator + mod::kPeriodCount), 256);
  EXPECT_EQ(word(kModulator + mod::kSlope), 0x77777777u);
  EXPECT_EQ(half(kModulator + mod::kRate), 0x7777);
}

TEST_F(Modulators, SwitchingOffClearsOnlyTheRunningBit) {
  set_half(kModulator + mod::kFlags, 0x000F);
  call(kSwitchModulatorOff, kModulator);
  EXPECT_EQ(half(kModulator + mod::kFlags), 0x000E);
}

// Its checked row reaches the thunk when the code there is the one the table knows: it stops
// the modulator and gives 0. Without a known digest the game stops.
TEST_F(Modulators, TheSwitchOffRowNeedsItsCodeToBeKnown) {
  // The refused call has to be tried before the digest is placed, since afterwards the same
  // address is accepted. The flags still read 1 after the stop, which shows the thunk did not run.
  modulator(kModulator, wave::kSwitchOff, kOne, 1);
  set(kModulator + mod::kPhase, 0x1234);
  EXPECT_EQ(stop_message(kCallWave, wave::kSwitchOff, kModulator),
            "indirect call to 0x8003f190 (signature #2) found no loaded function");
  EXPECT_EQ(half(kModulator + mod::kFlags), 0x1);

  place_switch_off_code();
  EXPECT_EQ(call(kCallWave, wave::kSwitchOff, kModulator), 0u);
  EXPECT_EQ(half(kModulator + mod::kFlags), 0x0);
  EXPECT_EQ(word(kModulator + mod::kPhase), 0x1234u);
}

// `count` and `shape` are passed as full words so that a case can carry bits above the low 16.
struct StepCase {
  s32 amount;
  u32 count;
  u32 shape;
  s32 step;
};

class Step : public Modulators, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Step, GivesTheWaveItsDepth) {
  const StepCase& c = GetParam();
  EXPECT_EQ(
      static_cast<s32>(call(kComputeModulatorStep, static_cast<u32>(c.amount), c.count, c.shape)),
      c.step);
}

// Shapes 2 and 3 divide the amount by the count: -0x30000 / 4 = -0xC000. Shape 4 fits a division
// by one less, 0x30000 / 3 = 0x10000 for a count of 4. A count of 0, a count of 1 under shape 4,
// and shape 5 give the amount unchanged.
INSTANTIATE_TEST_SUITE_P(
    Modulators, Step,
    ::testing::Values(StepCase{0x30000, 3, 2, 0x10000}, StepCase{0x30000, 3, 3, 0x10000},
                      StepCase{-0x30000, 4, 3, -0xC000}, StepCase{0x30000, 4, 4, 0x10000},
                      StepCase{0x30000, 1, 4, 0x30000}, StepCase{0x30000, 0, 2, 0x30000},
                      StepCase{0x30000, 0, 4, 0x30000}, StepCase{0x30000, 3, 5, 0x30000},
                      StepCase{0, 3, 2, 0},
                      // Both read as signed 16 bits.
                      StepCase{0x30000, 0xFFFF, 2, -0x30000},
                      StepCase{0x30000, 0x10003, 0x10002, 0x10000},
                      StepCase{0x30000, 0x10000, 2, 0x30000}));

// One sequence of two channels, the second running, with modulators set by each test.
class Pass : public Modulators {
 protected:
  void SetUp() override {
    Modulators::SetUp();
    seq = create({.channels = {{}, {0x90}}});
    c = channel(seq, 1);
    // A channel whose kModulators is zero has its waves skipped, so the bit must be set for the
    // slots to run. Clearing kFlags2 keeps requests left from the set-up out of the first result.
    set_half(c + ch::kModulators, 0x1);
    set_half(c + ch::kFlags2, 0);
  }
  u32 slot(u32 k) { return c + ch::kModulator + 32 * k; }
  // A modulator of constant output (a pulse of rate 0 holds its step) on a target.
  void constant(u32 k, s32 step, u8 target) {
    modulator(slot(k), wave::kPulse, step, 0);
    module.memory().base()[slot(k) + mod::kTarget] = target;
    // 1024 is full depth, so the output reaches the channel unscaled from the first tick. Both
    // members are set after `modulator`, whose restart copied a period of zero.
    set_half(slot(k) + mod::kPeriod, 1024);
    set_half(slot(k) + mod::kPeriodCount, 1024);
  }
  struct Offsets {
    s16 pitch, level, pan;
    u16 requests;
    bool operator==(const Offsets&) const = default;
  };
  Offsets pass() {
    call(kRunSeqModulators, seq);
    Offsets o{shalf(c + ch::kPitchMod), shalf(c + ch::kLevelMod), shalf(c + ch::kPanMod),
              half(c + ch::kFlags2)};
    // The pass adds request bits to kFlags2, so they are cleared here and the next result shows
    // only its own.
    set_half(c + ch::kFlags2, 0);
    return o;
  }
  u32 seq = 0, c = 0;
};

// Slots 2 and 3 share the pan target and add up, 7 + 2 = 9. The request is 0x0200 for pitch joined
// with 0x0100 for level and pan.
TEST_F(Pass, EachTargetTakesItsOffsetAndItsRequest) {
  constant(0, 5 * kOne, 0);
  constant(1, -3 * kOne, 1);
  constant(2, 7 * kOne, 2);
  constant(3, 2 * kOne, 2);
  EXPECT_EQ(pass(), (Offsets{5, -3, 9, 0x0300}));
  EXPECT_EQ(pass(), (Offsets{5, -3, 9, 0x0300}));  // rebuilt from zero, not added up
}

TEST_F(Pass, PitchAsksForThePitchLevelAndPanForVolumes) {
  const Offsets want[] = {{4, 0, 0, 0x0200}, {0, 4, 0, 0x0100}, {0, 0, 4, 0x0100}};
  for (u8 target = 0; target < 3; ++target) {
    constant(0, 4 * kOne, target);
    EXPECT_EQ(pass(), want[target]) << int{target};
  }
}

// The period count grows by 256 a tick up to 1024 and scales the output by its share of 1024: 16 ×
// 256 / 1024 = 4, then 8, 12 and 16, where it stays.
TEST_F(Pass, TheDepthRampScalesTheFirstTicks) {
  constant(0, 16 * kOne, 0);
  set_half(slot(0) + mod::kPeriod, 256);
  set_half(slot(0) + mod::kPeriodCount, 256);
  std::vector<s16> pitch;
  for (int i = 0; i < 5; ++i) pitch.push_back(pass().pitch);
  EXPECT_EQ(pitch, (std::vector<s16>{4, 8, 12, 16, 16}));
}

TEST_F(Pass, ADelayedModulatorStartsWithANewSegment) {
  modulator(slot(0), wave::kSawtooth, kOne, 4);
  set_half(slot(0) + mod::kPeriod, 1024);
  set_half(slot(0) + mod::kDelay, 8);
  // This second restart loads the delay and the period set just above into their counts. The eight
  // passes that follow use up the delay without an offset or a request, and the ninth gives the
  // sawtooth's first output.
  call(kRestartModulator, slot(0));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pass(), (Offsets{0, 0, 0, 0})) << i;
  EXPECT_EQ(half(slot(0) + mod::kCount), 1);  // the wave has not run
  EXPECT_EQ(pass(), (Offsets{1, 0, 0, 0x0200}));
  EXPECT_EQ(pass(), (Offsets{2, 0, 0, 0x0200}));
}

TEST_F(Pass, AnOtherTargetRunsItsWaveAndChangesNothing) {
  modulator(slot(0), wave::kSawtooth, kOne, 4);
  set_half(slot(0) + mod::kPeriod, 1024);
  set_half(slot(0) + mod::kPeriodCount, 1024);
  module.memory().base()[slot(0) + mod::kTarget] = 3;
  EXPECT_EQ(pass(), (Offsets{0, 0, 0, 0}));
  // The phase has moved by one step, so the wave did run; only its output was dropped.
  EXPECT_EQ(word(slot(0) + mod::kPhase), kOne);
}

TEST_F(Pass, ChannelsWithoutModulatorsOnlyLoseTheirOffsets) {
  constant(0, 5 * kOne, 0);
  set_half(c + ch::kModulators, 0);
  set_half(c + ch::kPitchMod, 9);
  EXPECT_EQ(pass(), (Offsets{0, 0, 0, 0}));
  // Still the 1 left by the restart, so the wave was not called although the slot itself is
  // running.
  EXPECT_EQ(half(slot(0) + mod::kCount), 1);
  // A channel that has ended is left as it is.
  set_half(c + ch::kModulators, 1);
  set_half(c + ch::kFlags, 0);
  set_half(c + ch::kPitchMod, 9);
  EXPECT_EQ(pass(), (Offsets{9, 0, 0, 0}));
}

TEST_F(Pass, StoppedModulatorsAreSkipped) {
  constant(0, 5 * kOne, 0);
  constant(1, 5 * kOne, 0);
  set_half(slot(1) + mod::kFlags, 0);
  // Both slots aim 5 at the pitch, so a stopped one that still ran would show as 10.
  EXPECT_EQ(pass(), (Offsets{5, 0, 0, 0x0200}));
}

// The switch-off as a wave: in the tick it runs it adds nothing, and then the modulator stops.
TEST_F(Pass, TheSwitchOffWaveStopsItsModulator) {
  place_switch_off_code();
  constant(0, 5 * kOne, 0);
  set(slot(0) + mod::kWave, wave::kSwitchOff);
  // The pitch request is still made in this tick although the output is 0. On the next pass the
  // running bit is clear, and the request is gone too.
  EXPECT_EQ(pass(), (Offsets{0, 0, 0, 0x0200}));
  EXPECT_EQ(half(slot(0) + mod::kFlags), 0);
  EXPECT_EQ(pass(), (Offsets{0, 0, 0, 0}));
}

// Unlike the test before, this one does not place the code and its digest, so the tick's pass ends
// in the same stop as a direct call to the dispatcher.
TEST_F(Pass, AWaveAtAnUnknownAddressStopsTheGame) {
  constant(0, 5 * kOne, 0);
  set(slot(0) + mod::kWave, wave::kSwitchOff);
  EXPECT_EQ(stop_message(kRunSeqModulators, seq),
            "indirect call to 0x8003f190 (signature #2) found no loaded function");
}

}  // namespace
}  // namespace sound_modulator_test
}  // namespace sound_seq_test

// The driver tick: the output-mode poll and the pause, the common volume slides, sequence
// timing, event reading through the handler table and the note tables, the look-ahead, the
// length and gate rules, the end of channels and sequences, and the command dispatch's stop.
#include <string>

#include "qel_core/runtime/services.h"
#include "sound_tick_fixture.h"

namespace sound_tick_test {
namespace sound_tick_test_unit {
namespace {

constexpr u32 kKeyOnRegister = sound_test::kRegisters + 392;
constexpr u32 kKeyOffRegister = sound_test::kRegisters + 396;
constexpr u32 kVolumes = sound_test::kVolumes;
constexpr u32 kMasterSlideFrames = kVolumes + 48 + 8;
constexpr u32 kVoice = 0;  // channel 1's voice

// Channel 1 playing `commands`, one sequence tick to each driver tick from the first.
class Channel : public Ticks {
 protected:
  void start(const Bytes& commands, std::vector<kit::DrumEntry> drums = {}) {
    s = play(commands, std::move(drums));
    set(s + seq::kTickStep, 0x10000);
    set(s + seq::kUnk50, 0);
    c = channel(s, 1);
  }
  // The driver ticks (from 1) in which voice 0 was keyed on and keyed off.
  struct Keys {
    std::vector<u32> on;
    std::vector<u32> off;
  };
  Keys run_keys(u32 n) {
    Keys keys;
    for (u32 t = 1; t <= n; ++t) {
      set(kKeyOnRegister, 0);
      set(kKeyOffRegister, 0);
      ticks(1);
      if (half(kKeyOnRegister) & 1) keys.on.push_back(t);
      if (half(kKeyOffRegister) & 1) keys.off.push_back(t);
    }
    return keys;
  }
  u16 flags() { return half(c + ch::kFlags); }

  u32 s = 0;
  u32 c = 0;
};

// A mode change also sets the CD mix when the driver's flag 0x4000 asks for it.
TEST_F(Channel, AnOutputModeChangeIsFollowedEvenWhilePaused) {
  start(note(0, 48));
  set_driver_flag(kStereo | 0x4000, true);
  set_driver_flag(kPaused, true);
  imports.answer("sound_mode_change", 0);
  const u32 count = word(kTickCount);
  imports.clear();
  ticks(1);
  EXPECT_EQ(half(sound_test::kDriverFlags) & 0x0700, 0);
  EXPECT_EQ(imports.count("cd_mix"), 1u);
  EXPECT_EQ(word(kTickCount), count);
  EXPECT_EQ(word(s + seq::kUnk24), 0u);
  // The same mode again, or none, changes nothing.
  imports.clear();
  ticks(1);
  imports.answer("sound_mode_change", 0xFFFFFFFF);
  ticks(1);
  EXPECT_EQ(imports.count("cd_mix"), 0u);
}

// Every second tick, 120 times a second.
TEST_F(Channel, TheMasterSlideStepsOnlyAfterAnOddTickCount) {
  set_half(kMasterSlideFrames, 5);
  set(kTickCount, 0);
  ticks(1);
  EXPECT_EQ(half(kMasterSlideFrames), 5);
  ticks(1);
  EXPECT_EQ(half(kMasterSlideFrames), 4);
  EXPECT_EQ(word(kVolumes), 0u);  // the common attributes applied, their mask cleared
}

TEST_F(Channel, ATickStepOf0StillRunsSlidesAndModulatorsButNoSequenceTick) {
  start(Bytes{op::kVibrato, 10, 4, 0} + note(0, 48));
  ticks(1);
  set(s + seq::kTickStep, 0);
  set_half(s + seq::kFadeFrames, 3);
  const u32 phase = word(c + ch::kModulator + 4);
  ticks(2);
  EXPECT_EQ(word(s + seq::kUnk24), 1u);
  EXPECT_EQ(half(s + seq::kFadeFrames), 1);
  EXPECT_NE(word(c + ch::kModulator + 4), phase);
}

TEST_F(Channel, ATickStepOf0x30000RunsThreeSequenceTicksInOneDriverTick) {
  start(note(0, 48));
  set(s + seq::kTickStep, 0x30000);
  ticks(1);
  EXPECT_EQ(word(s + seq::kUnk24), 3u);
  EXPECT_EQ(shalf(c + ch::kLength), 46);
  EXPECT_EQ(static_cast<s32>(word(s + seq::kUnk50)), 0);
}

// Rate 102 and tempo 256: 0x6600 a driver tick, one sequence tick about every 2.5.
TEST_F(Ticks, AFreshSequenceEarnsItsSequenceTicksFromItsTempo) {
  const u32 s = play(note(0, 192));
  ticks(100);
  EXPECT_EQ(word(s + seq::kUnk20), 100u);
  EXPECT_EQ(word(s + seq::kTicks), 25600u);
  EXPECT_EQ(word(s + seq::kUnk24), (100u * 0x6600 - 0x10000) / 0x10000 + 1);
}

TEST_F(Channel, ANoteWithoutATableLengthTakesItsThirdByte) {
  start(note(2, 7) + note(4, 48));
  ticks(1);
  EXPECT_EQ(word(c + ch::kPosition) - word(c + 16), 3u);
  EXPECT_EQ(shalf(c + ch::kLength), 7);
  EXPECT_EQ(byte(c + ch::kCurrent), 62);
}

TEST_F(Channel, AnAdjustmentOfMinus6OnLength4BecomesMinus2) {
  start(Bytes{op::kDurationAdjust, 0xFA} + note(0, 4) + note(0, 4));
  ticks(1);
  EXPECT_EQ(static_cast<s8>(byte(c + ch::kAdjust)), -2);
  EXPECT_EQ(shalf(c + ch::kLength), 2);
  ticks(2);
  EXPECT_EQ(word(c + ch::kPosition) - word(c + 16), 6u);  // the second note was read
}

// Minus twice the length or less leaves a length below 1, which plays as 1.
TEST_F(Channel, ALengthStillBelow1Becomes1) {
  start(Bytes{op::kDurationAdjust, 0xF0} + note(0, 4));
  ticks(1);
  EXPECT_EQ(shalf(c + ch::kLength), 1);
}

struct GateCase {
  u8 fraction;
  u8 length;
  u32 ticks;
  std::vector<u32> key_off;  // after the claim's own in tick 1
  std::vector<u32> key_on;
};

class Gate : public Channel, public ::testing::WithParamInterface<GateCase> {};

TEST_P(Gate, ReleasesTheNoteAtItsFraction) {
  const GateCase& g = GetParam();
  start(Bytes{op::kGate, g.fraction} + note(0, g.length) + note(0, g.length) +
        Bytes{op::kRest, 100});
  const Keys keys = run_keys(g.ticks);
  EXPECT_EQ(std::vector<u32>(keys.off.begin() + 1, keys.off.end()), g.key_off);
  EXPECT_EQ(keys.on, g.key_on);
}

INSTANTIATE_TEST_SUITE_P(Ticks, Gate,
                         ::testing::Values(GateCase{8, 12, 24, {7, 19}, {2, 14}},
                                           GateCase{15, 1, 3, {2, 3}, {2, 3}},
                                           GateCase{16, 4, 9, {5, 9}, {2, 6}}));

TEST_F(Channel, ALegatoChannelChangesOnlyThePitchOfItsNextNote) {
  start(Bytes{op::kLegatoOn} + note(0, 4) + note(5, 4) + Bytes{op::kTie, 100});
  const Keys keys = run_keys(10);
  EXPECT_EQ(keys.off, (std::vector<u32>{1}));
  EXPECT_EQ(keys.on, (std::vector<u32>{2}));
  EXPECT_EQ(byte(c + ch::kCurrent), 65);
}

TEST_F(Channel, ATieHoldsTheNoteAndARestReleasesItEvenInLegato) {
  start(note(0, 4) + Bytes{op::kTie, 4, op::kLegatoOn} + note(0, 4) + Bytes{op::kRest, 4});
  const Keys keys = run_keys(14);
  // The note goes on past its gate (tick 4) into the tie, which has its own (tick 8); the
  // legato note is released at its gate (tick 12), before the rest's own key-off.
  EXPECT_EQ(keys.off, (std::vector<u32>{1, 8, 12, 13}));
}

TEST_F(Channel, ANoteBeforeANoteGetsTheFastReleaseOneTickEarly) {
  start(Bytes{op::kReleaseRate, 13} + note(0, 4) + note(0, 4));
  ticks(3);
  EXPECT_EQ(byte(c + ch::kState + state::kReleaseRate), 13);
  ticks(1);
  EXPECT_EQ(byte(c + ch::kState + state::kReleaseRate), 6);
  EXPECT_TRUE(flags() & 0x1000);
  ticks(1);
  EXPECT_EQ(byte(c + ch::kState + state::kReleaseRate), 13);
}

TEST_F(Channel, TheLastChannelEndingStopsTheSequence) {
  start(Bytes{op::kEnd});
  ticks(1);
  EXPECT_EQ(flags(), 0);
  EXPECT_EQ(word(s + seq::kVoices), 0u);
  EXPECT_EQ(half(s + seq::kFlags) & 0x8000, 0);
  EXPECT_EQ(owner(kVoice), 0u);
}

TEST_F(Channel, AFadeThatReaches0StopsTheSequence) {
  start(note(0, 48));
  set_half(s + seq::kFadeFrames, 1);
  set_half(s + seq::kFadeTarget, 0);
  ticks(1);
  EXPECT_EQ(half(s + seq::kFlags) & 0x8100, 0x0100);
}

TEST_F(Channel, SuppressedOutputEndsAtItsBarWithTheTempoBack) {
  start(Bytes{op::kTempo, 2} + note(0, 192));
  set_half(s + seq::kFlags, half(s + seq::kFlags) | 0x20);
  set_half(s + seq::kUnk1E, 1);
  set(s + seq::kTickStep, 0x10000);
  ticks(1);
  EXPECT_EQ(half(s + seq::kFlags) & 0x20, 0);
  EXPECT_EQ(half(s + seq::kUnk1E), 0);
  EXPECT_EQ(word(s + seq::kTempo), 0x1000000u);
}

TEST_F(Channel, DrumNotesTakeInstrumentKeyAndPanFromTheTable) {
  start(Bytes{op::kDrumOn} + note(10, 4) + Bytes{op::kOctave, 8} + note(4, 4),
        {{.key_index = 70, .instrument = 0, .key = 50, .pan = 0x20}});
  ticks(1);
  EXPECT_EQ(word(c + ch::kNote), static_cast<u32>(50 * 256) << 16);
  EXPECT_EQ(half(c + ch::kPan), 0x2000);
  // Semitone 100 lies past the table's 96 entries: it plays as a note.
  ticks(4);
  EXPECT_EQ(word(c + ch::kNote), static_cast<u32>(100 * 256) << 16);
}

TEST_F(Channel, PortamentoGlidesFromThePreviousNote) {
  start(Bytes{op::kPortamento, 4} + note(0, 8) + note(2, 8));
  ticks(9);
  EXPECT_EQ(word(c + ch::kPitchStep), (2u << 24) / 4);
  EXPECT_EQ(half(c + ch::kPitchTicks), 4);
  EXPECT_EQ(word(c + ch::kNote), static_cast<u32>(60 * 256) << 16);
  ticks(4);
  EXPECT_EQ(word(c + ch::kNote), static_cast<u32>(62 * 256) << 16);
}

// Data that loops without a note: reading stops for the tick, and the look-ahead after 64
// jumps counts it as no following note.
TEST_F(Channel, DataLoopingWithoutANoteHoldsNeitherTheTickNorTheLookAhead) {
  start(note(0, 2) + Bytes{op::kLoopPoint, op::kOctaveUp, op::kEnd});
  ASSERT_TRUE(qel_testkit::ends_within([&] { ticks(4); }));
  ticks(1);
  EXPECT_EQ(flags() & 0x1000, 0);
  ticks(3);
  EXPECT_NE(flags(), 0);
  EXPECT_EQ(word(c + ch::kLoop), word(c + 16) + 3);
}

// Past 4,096 bytes of commands the scan gives up: no following note.
TEST_F(Channel, TheLookAheadScansAtMost4096Bytes) {
  for (const auto& [commands, follows] : {std::pair{4000u, true}, std::pair{4100u, false}}) {
    start(note(0, 4) + Bytes(commands, op::kOctaveUp) + note(0, 4));
    ticks(1);
    EXPECT_EQ((flags() & 0x1000) != 0, follows) << commands;
  }
}

TEST_F(Channel, TheLookAheadFollowsRepeatsAndLoopPoints) {
  // After the block's last note the scan returns to the block's start: a note follows.
  start(Bytes{op::kRepeat, 2} + note(0, 4) + Bytes{op::kRepeatEnd, op::kRest, 4});
  ticks(1);
  EXPECT_TRUE(flags() & 0x1000);
}

// A repeat end or break with no level open stops the scan as no following note.
TEST_F(Channel, TheLookAheadStopsAtARepeatCommandWithNoLevelOpen) {
  for (const u8 command : {op::kRepeatEnd, op::kRepeatBreak}) {
    start(note(0, 4) + Bytes{command} + note(0, 4));
    ticks(1);
    EXPECT_EQ(flags() & 0x1000, 0) << int(command);
  }
}

TEST_F(Channel, AnUnknownHandlerAddressStopsTheGame) {
  set(kit::kOpcodeHandlersAddress + 4 * (0xF0 - 0x80), 0x8003FFF0);
  start(Bytes{0xF0});
  qel_core::runtime::Services services;
  module.set_handler(&services);
  const auto result = qel_testkit::call_test(module, kRunTicks, 1);
  module.set_handler(&imports);
  EXPECT_FALSE(result);
  EXPECT_EQ(services.pending_error.value_or("<no stop>"),
            "indirect call to 0x8003fff0 (signature #7) found no loaded function");
}

}  // namespace
}  // namespace sound_tick_test_unit
}  // namespace sound_tick_test

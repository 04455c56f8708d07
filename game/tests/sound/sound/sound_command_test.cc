// The sequence commands: each group's effects on the channel, its voice state, its modulators
// and its sequence, the operands each consumes, and the open cases pinned: the repeat stack's
// limits, the effect jump without a bank, and the mended slot and instrument checks.
#include "sound/global_addresses.h"
#include "sound_tick_fixture.h"
#include "system/global_addresses.h"

namespace sound_tick_test {
namespace sound_command_test {
namespace {

constexpr u32 kScratch = 0x80120000;
constexpr u32 kEffectBankList = game_globals::sound_effect_bank_list;
constexpr u32 kEffectBank = 0x80124000;
constexpr u32 kReverbSettings = game_globals::sound_reverb_settings;
constexpr u32 kLibraryReverbType = game_globals::system_reverb_type;
// The noise clock is read back from bits 8 to 13 of this register.
constexpr u32 kControl = sound_test::kRegisters + 0x1AA;

class Commands : public Ticks {
 protected:
  void SetUp() override {
    Ticks::SetUp();
    // Channel 0 has no commands. Channels 1 and 2 each hold one long note; channel 1 is given
    // voice 0 and channel 2 an odd voice, which the pitch modulation tests depend on.
    s = create({.channels = {{}, note(0, 192), note(0, 192)}});
    c = channel(s, 1);
    clear_logs();
  }
  // Runs the command in `bytes` on channel 1; the bytes it consumed.
  u32 run(const Bytes& bytes, u32 on = 0) {
    EXPECT_TRUE(module.memory().write(kScratch, bytes));
    // The handler returns the position to read next, so the difference is a byte count only for
    // commands that do not jump. Tests of jumps call the handler themselves and compare whole
    // addresses. An `on` of 0 stands for channel 1.
    return call(kCommand, kScratch, s, on != 0 ? on : c) - kScratch;
  }
  u32 bits(u32 address, u32 width) {
    return width == 1 ? byte(address) : width == 2 ? half(address) : word(address);
  }

  u32 s = 0;
  u32 c = 0;
};

struct Check {
  u32 offset;  // in the channel, or with kInSeq in the sequence
  u32 width;
  u32 value;
};
// One bit above the 16-bit offsets: it picks the base address and is masked off again before the
// read.
constexpr u32 kInSeq = 0x10000;

struct CommandCase {
  const char* name;
  Bytes bytes;
  u32 consumed;  // the command byte included
  // Left empty when only the number of consumed bytes matters, as for the skip and the no-op.
  std::vector<Check> checks;
};

// SetUp makes a new sequence for each case, so the expected values build on its starting state.
// For the sequence that is tempo 1 and rate 102: tempo 2 gives a tick step of 2 * 256 * 102, and
// adding 1 to the rate gives 103 * 256. A tempo operand of 0 counts as 1. A fade slide operand of
// 2 becomes 64 frames, and the step is the whole level 0x7F000000 spread over them.
class Effect : public Commands, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Effect, ChangesItsMembersAndConsumesItsOperands) {
  const CommandCase& k = GetParam();
  EXPECT_EQ(run(k.bytes), k.consumed) << k.name;
  for (const Check& check : k.checks) {
    const u32 base = check.offset & kInSeq ? s : c;
    EXPECT_EQ(bits(base + (check.offset & 0xFFFF), check.width), check.value)
        << k.name << " at " << (check.offset & 0xFFFF);
  }
}

const u32 kStateFlags = ch::kState + state::kFlags;
const u32 kEnvelope = ch::kState + state::kEnvelope;

// The channel starts with transpose 60, level 0x7F and pan 0x40. Additions wrap within 7 bits:
// level 0x7F + 0x50 = 0xCF leaves 0x4F, pan 0x40 + 0x50 = 0x90 leaves 0x10. A slide's step is the
// distance over its ticks: level 0x7F to 0x3F in 4 ticks is -0x10 a tick, stored as 0xF0000000,
// and pan 0x40 to 0x60 in 4 is 0x800. A detune of -1 is -32, stored as 0xFFE0, while the fine form
// counts in eighths of that against 32: 2 gives 16.
INSTANTIATE_TEST_SUITE_P(
    Commands, Effect,
    ::testing::Values(
        CommandCase{"rest", {op::kRest, 5}, 2, {{ch::kLength, 2, 5}, {ch::kFlags2, 2, 0x0172}}},
        CommandCase{"tie", {op::kTie, 7}, 2, {{ch::kLength, 2, 7}}},
        CommandCase{"gate", {op::kGate, 9}, 2, {{ch::kGateFraction, 2, 9}}},
        CommandCase{"octave", {op::kOctave, 4}, 2, {{ch::kTranspose, 2, 48}}},
        CommandCase{"octave up", {op::kOctaveUp}, 1, {{ch::kTranspose, 2, 72}}},
        CommandCase{"detune -1", {op::kDetune, 0xFF}, 2, {{ch::kDetune, 2, 0xFFE0}}},
        CommandCase{"detune fine", {op::kDetuneAddFine, 2}, 2, {{ch::kDetune, 2, 16}}},
        CommandCase{"detune word", {op::kDetuneAddWord, 1, 0}, 3, {{ch::kDetune, 2, 256}}},
        CommandCase{"pitch slide",
                    {op::kPitchSlide, 4, 1},
                    3,
                    {{ch::kPitchTicks, 2, 4}, {ch::kPitchStep, 4, 1u << 22}, {ch::kFlags3, 2, 1}}},
        CommandCase{
            "portamento", {op::kPortamento, 3}, 2, {{ch::kPortamento, 2, 3}, {ch::kFlags3, 2, 4}}},
        CommandCase{"level", {op::kLevel, 0x40}, 2, {{ch::kLevel, 4, 0x40000000}}},
        CommandCase{"level add wraps", {op::kLevelAdd, 0x50}, 2, {{ch::kLevel, 4, 0x4F000000}}},
        CommandCase{
            "level slide",
            {op::kLevelSlide, 4, 0x3F},
            3,
            {{ch::kLevelTicks, 2, 4}, {ch::kLevelStep, 4, 0xF0000000}, {ch::kFlags3, 2, 8}}},
        CommandCase{"level sweep",
                    {op::kLevelSweep, 0x10, 4, 0x30},
                    4,
                    {{ch::kSweepStart, 2, 0x1000},
                     {ch::kSweepTicks, 2, 4},
                     {ch::kSweepStep, 4, 0x08000000},
                     {ch::kFlags3, 2, 0x100}}},
        CommandCase{"pan", {op::kPan, 0x20}, 2, {{ch::kPan, 2, 0x2000}}},
        CommandCase{"pan add", {op::kPanAdd, 0x50}, 2, {{ch::kPan, 2, 0x1000}}},
        CommandCase{
            "pan slide",
            {op::kPanSlide, 4, 0x60},
            3,
            {{ch::kPanStep, 2, 0x800}, {ch::kPanTarget, 2, 0x6000}, {ch::kPanFrames, 2, 4}}},
        CommandCase{"pan slide to itself", {op::kPanSlide, 4, 0x40}, 3, {{ch::kPanFrames, 2, 0}}},
        CommandCase{"release rate",
                    {op::kReleaseRate, 9},
                    2,
                    {{kEnvelope + 6, 1, 9}, {ch::kUnk28, 1, 9}, {kStateFlags, 2, 0xFFFF}}},
        CommandCase{"envelope modes",
                    {op::kEnvelopeModes, 1, 2, 3},
                    4,
                    {{kEnvelope, 1, 1}, {kEnvelope + 1, 1, 2}, {kEnvelope + 2, 1, 3}}},
        CommandCase{"decay and sustain",
                    {op::kDecaySustain, 5, 6},
                    3,
                    {{kEnvelope + 4, 1, 5}, {kEnvelope + 7, 1, 6}}},
        CommandCase{"noise on", {op::kNoiseOn}, 1, {{ch::kState + state::kMode, 2, 0x20}}},
        CommandCase{"pitch mod on an even voice",
                    {op::kPitchModOn},
                    1,
                    {{ch::kState + state::kMode, 2, 0}}},
        CommandCase{"legato", {op::kLegatoOn}, 1, {{ch::kFlags, 2, 0x0C01}}},
        CommandCase{"drums without a table", {op::kDrumOn}, 1, {{ch::kFlags, 2, 0x0401}}},
        CommandCase{"tempo 0", {op::kTempo, 0}, 2, {{kInSeq | seq::kTempo, 4, 0x1000000}}},
        CommandCase{
            "tempo",
            {op::kTempo, 2},
            2,
            {{kInSeq | seq::kTempo, 4, 0x2000000}, {kInSeq | seq::kTickStep, 4, 2 * 256 * 102}}},
        CommandCase{"rate 0", {op::kRate, 0}, 2, {{kInSeq | seq::kTickStep, 4, 0}}},
        CommandCase{"rate add", {op::kRateAdd, 1}, 2, {{kInSeq | seq::kTickStep, 4, 103 * 256}}},
        CommandCase{"rate slide keeps its target",
                    {op::kRateSlide, 0, 50},
                    3,
                    {{kInSeq | seq::kRateTarget, 2, 50}, {kInSeq | seq::kRateFrames, 2, 0}}},
        CommandCase{"fade slide 0", {op::kFadeSlide, 0, 0}, 3, {{kInSeq | seq::kFadeFrames, 2, 0}}},
        CommandCase{"fade slide",
                    {op::kFadeSlide, 2, 0},
                    3,
                    {{kInSeq | seq::kFadeFrames, 2, 64},
                     {kInSeq | seq::kFadeTarget, 2, 0},
                     {kInSeq | seq::kFadeStep, 4, static_cast<u32>(-0x7F000000 / 64)}}},
        CommandCase{"time signature",
                    {op::kTimeSignature, 3, 4},
                    3,
                    {{kInSeq | seq::kBeatTicks, 2, 48},
                     {kInSeq | seq::kBeats, 2, 3},
                     {kInSeq | seq::kBeatLeft, 2, 48}}},
        CommandCase{"time signature 0",
                    {op::kTimeSignature, 3, 0},
                    3,
                    {{kInSeq | seq::kBeatTicks, 2, 0xFFFF}}},
        CommandCase{"three-byte skip", {op::kSkip3, 1, 2, 3}, 4, {}},
        CommandCase{"no-op", {op::kNoOp1, 1}, 1, {}}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a parameter's name, so "detune
      // -1" becomes "detune__1". Case names must still differ after this change.
      std::string name = info.param.name;
      for (char& ch : name) {
        // The cast keeps a negative char out of std::isalnum, whose behaviour is undefined for
        // one.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST_F(Commands, TheDurationAdjustmentAddsAndResets) {
  run({op::kDurationAdjust, 3});
  // 0xFE is -2 as a signed byte, so the sum is 3 - 2 = 1. An operand of 0 clears the adjustment
  // instead of adding nothing.
  run({op::kDurationAdjust, 0xFE});
  EXPECT_EQ(byte(c + ch::kAdjust), 1);
  run({op::kDurationAdjust, 0});
  EXPECT_EQ(byte(c + ch::kAdjust), 0);
}

TEST_F(Commands, APanSlideEndsOnItsTarget) {
  call(kPlaySeq, s, 127);
  set(s + seq::kTickStep, 0x10000);
  set(s + seq::kUnk50, 0);
  ticks(1);
  // From 0x4000 to 0x6000 in 4 frames is 0x800 a frame; the pan read after each tick shows every
  // step, the fourth landing exactly on the target.
  run({op::kPanSlide, 4, 0x60});
  std::vector<u16> pans;
  for (int i = 0; i < 4; ++i) {
    ticks(1);
    pans.push_back(half(c + ch::kPan));
  }
  EXPECT_EQ(pans, (std::vector<u16>{0x4800, 0x5000, 0x5800, 0x6000}));
}

// Below octave 0 the loop point keeps only the low byte, which comes back unsigned.
TEST_F(Commands, AnOctaveBelow0ComesBackFromTheLoopPointAs244) {
  set_half(c + ch::kTranspose, 0);
  run({op::kOctaveDown});
  EXPECT_EQ(shalf(c + ch::kTranspose), -12);
  // Only the loop point runs here, saving the position after itself, kScratch + 1. The end command
  // lies unread at kScratch + 4 until the direct call below.
  EXPECT_EQ(run({op::kLoopPoint, 0, 0, 0, op::kEnd}), 1u);
  // A value unlike the saved one, so that the 244 below can only come from the loop point: -12 is
  // 0xF4 in its low byte, which is 244 without a sign.
  set_half(c + ch::kTranspose, 30);
  EXPECT_EQ(call(kCommand, kScratch + 4, s, c), kScratch + 1);  // an end placed after it
  EXPECT_EQ(half(c + ch::kTranspose), 244);
  EXPECT_EQ(half(c + ch::kUnk20), 1);
}

TEST_F(Commands, AnEndWithoutALoopPointEndsTheChannelAndFreesItsVoice) {
  // Playing gives voice 0 to the channel; without an owner first, the release below would show
  // nothing.
  call(kPlaySeq, s, 127);
  ASSERT_EQ(owner(0), c + ch::kState);
  run({op::kEnd});
  EXPECT_EQ(half(c + ch::kFlags), 0);
  EXPECT_EQ(owner(0), 0u);
}

TEST_F(Commands, TheConditionalLoopPointNeedsTheSequencesByte) {
  // In a new sequence operand 1 leaves the loop point unset and operand 0 sets it, just past the
  // command's two bytes.
  run({op::kLoopPointIf, 1});
  EXPECT_EQ(word(c + ch::kLoop), 0u);
  EXPECT_EQ(run({op::kLoopPointIf, 0}), 2u);
  EXPECT_EQ(word(c + ch::kLoop), kScratch + 2);
}

// Channel 1 reading `commands` one sequence tick to each driver tick; the notes it reads
// (their semitones) until it reaches its rest.
class Repeats : public Ticks {
 protected:
  std::vector<u8> notes(const Bytes& commands) {
    // The long rest holds the channel in place once the commands are done, so its position stays
    // at a known address.
    const u32 s = play(commands + Bytes{op::kRest, 200});
    set(s + seq::kTickStep, 0x10000);
    c = channel(s, 1);
    // The channel's data start, then the commands under test, then the rest's two bytes: the
    // position once the rest has been read.
    const u32 past_rest = word(c + 16) + static_cast<u32>(commands.size()) + 2;
    std::vector<u8> out;
    // The limit stops a sequence that never reaches its rest. It must stay above 256, the passes a
    // repeat count of 0 takes at one tick each.
    for (u32 t = 0; t < 400 && word(c + ch::kPosition) != past_rest; ++t) {
      ticks(1);
      // Flag 0x0100 is taken as the sign that this tick began a note, so ticks without one add
      // nothing to the list.
      if (half(c + ch::kFlags) & 0x0100) out.push_back(byte(c + ch::kCurrent));
    }
    return out;
  }
  u32 c = 0;
};

TEST_F(Repeats, ABlockPlaysItsCountAndRestoresItsStartsOctave) {
  EXPECT_EQ(notes(Bytes{op::kRepeat, 1} + note(0, 1) + Bytes{op::kRepeatEnd}).size(), 1u);
  // The count is a byte that runs down through 0, so 0 means 256 passes.
  EXPECT_EQ(notes(Bytes{op::kRepeat, 0} + note(0, 1) + Bytes{op::kRepeatEnd}).size(), 256u);
  // Each return to the start brings octave 60 back, undoing the pass's octave up. The last pass
  // does not return, so its octave up stays and the following note is 72.
  EXPECT_EQ(
      notes(Bytes{op::kRepeat, 3} + note(0, 1) + Bytes{op::kOctaveUp, op::kRepeatEnd} + note(0, 1)),
      (std::vector<u8>{60, 60, 60, 72}));
}

TEST_F(Repeats, ABreakOnTheLastPassLeavesWithTheOctaveReachedAtTheEnd) {
  // Passes one and two reach the repeat end with transpose 72, which is remembered there. The
  // third leaves at the break, before its own octave up, yet the note after the block is 72 + 1 =
  // 73.
  EXPECT_EQ(notes(Bytes{op::kRepeat, 3} + note(0, 1) +
                  Bytes{op::kRepeatBreak, op::kOctaveUp, op::kRepeatEnd} + note(1, 1)),
            (std::vector<u8>{60, 60, 60, 73}));
}

TEST_F(Repeats, FourLevelsNestAndAFifthOpensNone) {
  const Bytes open = {op::kRepeat, 2};
  const Bytes close = {op::kRepeatEnd};
  // Four levels of two passes each play the note 2 * 2 * 2 * 2 = 16 times.
  EXPECT_EQ(notes(open + open + open + open + note(0, 1) + close + close + close + close).size(),
            16u);
  // The fifth is skipped with its operand: its end closes the fourth level instead.
  EXPECT_EQ(
      notes(open + open + open + open + open + note(0, 1) + close + close + close + close + close)
          .size(),
      16u);
  // 0xFFFF is the depth with no level open; the surplus fifth end found nothing to close and left
  // it so.
  EXPECT_EQ(half(c + ch::kLoopDepth), 0xFFFF);
}

TEST_F(Repeats, AnEndOrBreakWithNoLevelOpenDoesNothing) {
  EXPECT_EQ(notes(Bytes{op::kRepeatEnd, op::kRepeatBreak} + note(0, 1)).size(), 1u);
  EXPECT_EQ(half(c + ch::kLoopDepth), 0xFFFF);
}

TEST_F(Commands, TheVoiceCommandFreesTheOldVoiceAndStopsAt24) {
  call(kPlaySeq, s, 127);
  // Voices run from 0 to 23. A number above 24 is skipped with its operand and the channel keeps
  // voice 0.
  EXPECT_EQ(run({op::kVoice, 25}), 2u);
  EXPECT_EQ(owner(0), c + ch::kState);
  // 24 is accepted and means no voice: the old one is freed and none is taken, until a later
  // command names a real voice.
  run({op::kVoice, 24});
  EXPECT_EQ(owner(0), 0u);
  EXPECT_EQ(byte(c + ch::kVoice), 24);
  run({op::kVoice, 5});
  EXPECT_EQ(owner(5), c + ch::kState);
}

TEST_F(Commands, PitchModulationNeedsAnOddVoice) {
  // Channel 2 is on an odd voice. The same command on channel 1, an even voice, leaves the mode at
  // 0 in the table above.
  run({op::kPitchModOn}, channel(s, 2));
  EXPECT_EQ(half(channel(s, 2) + ch::kState + state::kMode), 0x10);
  EXPECT_EQ(half(channel(s, 2) + kStateFlags) & 0x1000, 0x1000);
}

TEST_F(Commands, TheNoiseClockIsWrittenAndAddedWithin6Bits) {
  run({op::kNoiseClock, 10});
  EXPECT_EQ(half(s + seq::kNoiseClock), 10);
  EXPECT_EQ((half(kControl) >> 8) & 0x3F, 10);
  run({op::kNoiseClockAdd, 0xF5});  // -11
  // 10 - 11 is -1, which keeps its low 6 bits as 0x3F. Noise mode, 0x20, is on as well after these
  // commands.
  EXPECT_EQ(half(s + seq::kNoiseClock), 0x3F);
  EXPECT_EQ(half(c + ch::kState + state::kMode), 0x20);
}

// The effect channel set takes reverb only while driver flag 0x2000 is set.
TEST_F(Commands, ReverbOnAnEffectChannelNeedsTheDriversFlag) {
  // This bit marks the sequence as the effect channel set.
  set_half(s + seq::kFlags, half(s + seq::kFlags) | 0x0002);
  set_driver_flag(0x2000, false);
  run({op::kReverbOn});
  EXPECT_EQ(half(c + ch::kState + state::kMode), 0);
  set_driver_flag(0x2000, true);
  run({op::kReverbOn});
  EXPECT_EQ(half(c + ch::kState + state::kMode), 0x40);
  run({op::kReverbOff});
  EXPECT_EQ(half(c + ch::kState + state::kMode), 0);
}

// The type the library has set already: only depth, delay and feedback change.
TEST_F(Commands, TheReverbSettingsKeepTheType) {
  set(kReverbSettings, 3 << 8);
  set(kLibraryReverbType, 3);
  EXPECT_EQ(run({op::kReverbSettings, 3, 4, 5}), 4u);
  EXPECT_EQ(half(sound_test::kVolumes + 44), 768);  // the depth as given
  // From the top byte down: feedback 5, delay 4, type 3. The type is the one stored before the
  // command; the depth operand, also 3, goes elsewhere as 3 * 256 = 768.
  EXPECT_EQ(word(kReverbSettings), 5u << 24 | 4 << 16 | 3 << 8);
  EXPECT_EQ(half(s + 68), 768);
}

// Without an effect sequence nothing starts, but the host still hears of the start.
TEST_F(Commands, TheEffectCommandsUseBank0AndConsumeTheirOperands) {
  // Drops the calls made while setting up, so the count below covers these two commands alone.
  imports.clear();
  // The effect number comes low byte first: 0x34, 0x12 is 0x1234.
  EXPECT_EQ(run({op::kPlayEffect, 0x34, 0x12, 0x99}), 4u);
  EXPECT_EQ(run({op::kStopEffect, 0x35, 0x12}), 3u);
  ASSERT_EQ(imports.count("spu_effect_started"), 1u);
  // Inside this loop `c` is a logged call and hides the fixture's channel address.
  for (const auto& c : imports.calls()) {
    if (c.name == "spu_effect_started") {
      EXPECT_EQ(c.args, (std::vector<u32>{0x2000, 0x1234}));
    }
  }
}

TEST_F(Commands, TheEffectJumpContinuesInTheBanksData) {
  EXPECT_EQ(run({op::kGotoEffect, 1, 0, 1}), 4u);  // no bank listed: the operands skipped
  fill(kEffectBank, 64, 0);
  // The id by which a channel's bank number is matched further down.
  set_half(kEffectBank + 20, 7);
  // The table of 16-bit offsets starts at 32, with two parts to an effect: 32 + 4 * 1 + 2 * 1 =
  // 38.
  set_half(kEffectBank + 32 + 4 + 2, 0x30);  // effect 1, part 1
  set(kEffectBankList, kEffectBank);
  // The command bytes are still in place from the run above. Reading goes on three bytes past the
  // offset the table gives.
  EXPECT_EQ(call(kCommand, kScratch, s, c), kEffectBank + 0x30 + 3);
  // A channel of bank 7 finds it by its id, one of bank 8 finds none.
  set_half(c + ch::kId + 2, 7);
  EXPECT_EQ(call(kCommand, kScratch, s, c), kEffectBank + 0x30 + 3);
  set_half(c + ch::kId + 2, 8);
  // With no bank of that id the jump is not taken, and reading continues after the command's four
  // bytes.
  EXPECT_EQ(call(kCommand, kScratch, s, c), kScratch + 4);
}

TEST_F(Commands, StopWhenSilentEndsOnlyASilentVoice) {
  call(kPlaySeq, s, 127);
  // Taken after the start of play, so that only the two commands' own synchronisations are
  // counted.
  const std::size_t syncs = imports.count("spu_sync");
  // Voice 0's current envelope level in the sound registers. While it is not 0 the command only
  // consumes its byte.
  set_half(sound_test::kRegisters + 12, 0x200);
  EXPECT_EQ(run({op::kStopWhenSilent}), 1u);
  EXPECT_NE(half(c + ch::kFlags), 0);
  set_half(sound_test::kRegisters + 12, 0);
  run({op::kStopWhenSilent});
  EXPECT_EQ(half(c + ch::kFlags), 0);
  EXPECT_EQ(owner(0), 0u);
  // The level is synchronised once for each command, whether or not the channel then ends.
  EXPECT_EQ(imports.count("spu_sync"), syncs + 2);
}

// Vibrato reads the triangle unless told otherwise; tremolo, and shape 2 of the wave table, read
// the sawtooth.
constexpr u32 kTriangle = 0x8003F2A0;
constexpr u32 kSawtooth = 0x8003F240;

TEST_F(Commands, VibratoOfDepthMinus2TakesMinus4Times2To14) {
  EXPECT_EQ(run({op::kVibrato, 10, 0xFE, 3}), 4u);
  const u32 m = c + ch::kModulator;
  // The rate becomes 10 + 100 / 64 = 11 in whole numbers, and the depth -2 is doubled to -4, so
  // the step is -65536 / 11 = -5957.
  EXPECT_EQ(static_cast<s32>(word(m + mod::kStep)), -4 * (1 << 14) / 11);  // rate 10 + 100 / 64
  EXPECT_EQ(half(m + mod::kRate), 11);
  EXPECT_EQ(half(m + mod::kDelay), 12);
  EXPECT_EQ(half(m + mod::kPeriodCount), 1024);
  EXPECT_EQ(word(m + mod::kWave), kTriangle);
  // Bit 0 is the modulator being on, bit 1 its restart at each note.
  EXPECT_EQ(half(m + mod::kFlags), 3);
  EXPECT_EQ(half(c + ch::kModulators), 1);
}

TEST_F(Commands, ASetUpWithRateOrDepth0ChangesNothing) {
  // The rate divides the depth, so a set-up with either at 0 is refused as a whole, its operands
  // still consumed.
  for (const u8 command : {op::kVibrato, op::kTremolo, op::kAutopan, op::kVibratoWave}) {
    EXPECT_EQ(run({command, 0, 5, 1}), 4u);
    EXPECT_EQ(run({command, 5, 0, 1}), 4u);
  }
  EXPECT_EQ(half(c + ch::kModulators), 0);
  // Four slots of 32 bytes each, all untouched.
  EXPECT_EQ(bytes(c + ch::kModulator, 128), std::vector<u8>(128, 0));
}

TEST_F(Commands, TremoloAndAutoPanSpreadTheirDepthOverTheRate) {
  run({op::kTremolo, 64, 2, 0});  // rate 64 + 4096 / 64
  const u32 m1 = c + ch::kModulator + 32;
  // The rate is 64 + 64 = 128, so the step is 2 * 2^24 / 128 = 0x40000. Unlike vibrato's, this
  // depth is not doubled.
  EXPECT_EQ(word(m1 + mod::kStep), (2u << 24) / 128);
  EXPECT_EQ(word(m1 + mod::kWave), kSawtooth);
  EXPECT_EQ(byte(m1 + mod::kTarget), 1);
  run({op::kAutopan, 64, 2, 0});
  const u32 m2 = c + ch::kModulator + 64;
  EXPECT_EQ(word(m2 + mod::kStep), (2u << 24) / 128);
  EXPECT_EQ(byte(m2 + mod::kTarget), 2);
  // One bit for each running slot: tremolo in slot 1 and auto-pan in slot 2 make 2 + 4 = 6.
  EXPECT_EQ(half(c + ch::kModulators), 6);
}

TEST_F(Commands, AWaveSetUpTakesItsShapeFromTheWaveTable) {
  // The low digit of 0x12 is the shape; the 0x10 bit turns the restart off, leaving flags 1 where
  // plain vibrato has 3.
  run({op::kVibratoWave, 64, 2, 0x12});  // shape 2, no restart at notes
  const u32 m = c + ch::kModulator;
  EXPECT_EQ(word(m + mod::kWave), kSawtooth);
  EXPECT_EQ(byte(m + mod::kShape), 2);
  EXPECT_EQ(half(m + mod::kFlags), 1);
  EXPECT_EQ(word(m + mod::kStep), (4u << 14) / 128);
}

TEST_F(Commands, ASelectedSlotStaysOffUntilSwitchedOn) {
  // Selecting fills in the slot and makes it the target of the depth and timing commands, which
  // carry no slot number. The on and off commands name theirs.
  run({op::kModulatorSelect, 3, 2, 1});
  const u32 m3 = c + ch::kModulator + 96;
  EXPECT_EQ(half(c + ch::kModulatorIndex), 3);
  EXPECT_EQ(half(m3 + mod::kFlags), 2);
  EXPECT_EQ(byte(m3 + mod::kTarget), 1);
  EXPECT_EQ(half(c + ch::kModulators), 0);
  run({op::kModulatorDepth, 64, 1, 0x80});
  // Depth is a whole part and a fraction in 256ths: 1 and 0x80 make 1.5, giving 0x1800000 / 128 =
  // 0x30000.
  EXPECT_EQ(word(m3 + mod::kStep), ((1u << 24) + (0x80u << 16)) / 128);
  run({op::kModulatorTiming, 2, 3});
  EXPECT_EQ(half(m3 + mod::kDelay), 8);
  EXPECT_EQ(half(m3 + mod::kPeriod), 64);
  run({op::kModulatorOn, 3});
  EXPECT_EQ(half(m3 + mod::kFlags), 3);
  // The mask gains 1 << 3 only now; after the selection alone it was still 0.
  EXPECT_EQ(half(c + ch::kModulators), 8);
  run({op::kModulatorOff, 3});
  EXPECT_EQ(half(c + ch::kModulators), 0);
}

// Slots past the four would lie in the next records: such commands only skip their operands.
TEST_F(Commands, SlotNumbersAbove3ChangeNothing) {
  const u32 next = channel(s, 2);
  const std::vector<u8> before = bytes(next, 64);
  EXPECT_EQ(run({op::kModulatorSelect, 5, 2, 1}), 4u);
  EXPECT_EQ(run({op::kModulatorOn, 4}), 2u);
  EXPECT_EQ(run({op::kModulatorOff, 6}), 2u);
  // Written directly, since the select command refuses such a number and would leave the index as
  // it was.
  set_half(c + ch::kModulatorIndex, 7);
  EXPECT_EQ(run({op::kModulatorDepth, 1, 1, 1}), 4u);
  EXPECT_EQ(run({op::kModulatorTiming, 1, 1}), 3u);
  EXPECT_EQ(bytes(next, 64), before);
  EXPECT_EQ(half(c + ch::kModulators), 0);
}

class Instruments : public Commands {
 protected:
  void SetUp() override {
    Commands::SetUp();
    kit::Instrument square = kit::square_instrument();
    // A tuning unlike instrument 0's 0, so the tests can tell which of the two was loaded.
    square.note = -40;
    square.envelope = 0x0A1B4C55;  // release 0xA, sustain 0x1B, level 4, decay 0xC, attack 0x55
    square.modes = 0x0513;         // release mode 5, sustain mode 1, attack mode 3
    bank = load_bank({.key = 9, .instruments = {kit::sine_instrument(), square}});
    set(c + ch::kInstruments, bank);
  }
  u32 bank = 0;
};

TEST_F(Instruments, SelectingLoadsSamplesEnvelopeAndTuning) {
  // A known flag, so the end of the test shows 0x8000 added and the rest kept.
  set_half(c + ch::kFlags, 0x0001);
  call(kSelectInstrument, 1, c);
  const u32 address = word(bank + 40);
  // Sample records take 16 bytes each from offset 48, so this is instrument 1's. Starts and loop
  // offsets count in units of 8 bytes.
  const u32 start = word(bank + 48 + 16);
  const u32 loop = half(bank + 48 + 16 + 4);
  EXPECT_EQ(byte(c + ch::kInstrument), 1);
  EXPECT_EQ(word(c + ch::kState + state::kSampleStart), address + start * 8);
  EXPECT_EQ(word(c + ch::kState + state::kSampleLoop), (start + loop) * 8);
  // The packed words spread to bytes: attack, sustain and release modes 3, 1, 5, then attack 0x55,
  // decay 0xC, sustain rate 0x1B, release 0xA and sustain level 4.
  EXPECT_EQ(bytes(c + kEnvelope, 8), (std::vector<u8>{3, 1, 5, 0x55, 0xC, 0x1B, 0xA, 4}));
  EXPECT_EQ(byte(c + ch::kUnk28), 0xA);
  EXPECT_EQ(shalf(c + ch::kTuning), -40);
  EXPECT_EQ(half(c + ch::kFlags), 0x8001);
}

TEST_F(Instruments, ANumberPastTheTableOrNoBankChangesOnlyTheNumber) {
  const std::vector<u8> before = bytes(c, 344);
  // The bank holds instruments 0 and 1, so 2 is the first number past its table.
  call(kSelectInstrument, 2, c);
  set(c + ch::kInstruments, 0);
  call(kSelectInstrument, 0, c);
  std::vector<u8> after = bytes(c, 344);
  EXPECT_EQ(after[ch::kInstrument], 0);
  // The number and the bank address, which the test itself cleared, are put back; all the other
  // bytes must match as they are.
  after[ch::kInstrument] = before[ch::kInstrument];
  for (u32 i = 0; i < 4; ++i) after[ch::kInstruments + i] = before[ch::kInstruments + i];
  EXPECT_EQ(after, before);
}

TEST_F(Instruments, TheWaveBankCommandsFallBackToTheFirstListedBank) {
  // Only bank 9 is loaded. Asking for 3 gives the channel that bank's address, while the number
  // asked for is kept.
  EXPECT_EQ(run({op::kWaveBank, 3}), 2u);
  EXPECT_EQ(word(c + ch::kInstruments), bank);
  EXPECT_EQ(byte(c + ch::kUnk25), 3);
  EXPECT_EQ(run({op::kWaveBankInstrument, 9, 1}), 3u);
  EXPECT_EQ(byte(c + ch::kInstrument), 1);
  EXPECT_EQ(shalf(c + ch::kTuning), -40);
  EXPECT_EQ(run({op::kInstrument, 0}), 2u);
  EXPECT_EQ(shalf(c + ch::kTuning), 0);
  // Spoils the tuning so that the reload has something to restore; instrument 0, chosen just
  // before, brings back 0.
  set_half(c + ch::kTuning, 5);
  EXPECT_EQ(run({op::kInstrumentReload}), 1u);
  EXPECT_EQ(shalf(c + ch::kTuning), 0);
}

}  // namespace
}  // namespace sound_command_test
}  // namespace sound_tick_test

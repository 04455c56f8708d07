// Sound effects on the effect sequence's 16 channels: the pair search with its priorities and
// stamps, the chosen pairs, the start's fields and scaled volume, the stops, setters, slide and
// active mask, and the host's notice of every start.
#include "sound_driver_fixture.h"

namespace sound_tick_test {
namespace sound_effects_test {
namespace {

constexpr u32 kBank = 0x80130000;
constexpr u32 kOtherBank = 0x80131000;
constexpr u32 kScratchCommand = 0x80120000;
constexpr u16 kBankId = 0x0042;
constexpr u16 kWaveKey = 9;
constexpr s32 kBoth = kBankId << 16 | 0;       // data on both channels, volume byte 0x80
constexpr s32 kFirstOnly = kBankId << 16 | 1;  // data on channel 0 only, volume byte 0x40
constexpr s32 kLoud = kBankId << 16 | 2;       // volume byte 0x81
constexpr s32 kLouder = kBankId << 16 | 3;     // volume byte 0x82
// Shares its data with kBoth but is not started by the tests; it serves as the id given to the
// search when a test asks which pair would be taken.
constexpr s32 kAlso = kBankId << 16 | 4;

// Members of a channel record the start writes.
namespace fx {
constexpr u32 kPriority = 7, kStamp = 12, kStart = 16, kLoopCell = 24;
}  // namespace fx

// Gives the tests a loaded wave bank and an effect bank of five effects, with nothing playing yet.
// An effect id is the bank's id in the high half and the effect's index in the low half, so
// 0x00420001 is effect 1 of bank 0x42.
class Effects : public Driver {
 protected:
  void SetUp() override {
    Driver::SetUp();
    // The wave bank goes in before any start, because a started channel takes its instruments from
    // the loaded bank whose key the effect bank names.
    wave = load(kit::WaveBank{.key = kWaveKey, .instruments = {kit::sine_instrument()}});
    // Two notes of 192 ticks keep a started channel active for a whole test, as the tests deliver
    // no ticks.
    const kit::Bytes data = note(0, 192) + note(0, 192) + Bytes{op::kEnd};
    kit::Effect both{.volume = 0x80, .channels = {data, data}};
    // The empty second list is what makes this a one-channel effect: a start stops the pair's
    // second channel instead of playing it.
    kit::Effect first{.volume = 0x40, .channels = {data, {}}};
    bank = kit::write_effect_bank({.id = kBankId,
                                   .wave_bank = kWaveKey,
                                   .effects = {both,
                                               first,
                                               {.volume = 0x81, .channels = {data, data}},
                                               {.volume = 0x82, .channels = {data, data}},
                                               both}});
    ASSERT_TRUE(module.memory().write(kBank, bank.bytes));
    call(kAddEffectBank, kBank);
    ASSERT_EQ(word(kEffectBankList), kBank);
    // Drops the calls made during setup, so started() reports just the test's own starts.
    imports.clear();
  }

  // Writes the file to game memory, has the driver load it and finishes the upload. The result is
  // the address of the driver's own copy, which is what a channel's instrument pointer is compared
  // with later.
  u32 load(const kit::WaveBank& b) {
    const kit::WaveBankFile file = kit::write_wave_bank(b);
    EXPECT_TRUE(module.memory().write(kBankFile, file.bytes));
    const u32 copy = call(kLoadWaveBank, kBankFile);
    complete_transfers();
    return copy;
  }
  // An id of -1 matches any playing effect. Bit n of the result stands for channel n, so 0x3000
  // means channels 12 and 13.
  u32 mask() { return call(kActiveEffectMask, static_cast<u32>(-1)); }
  // One entry per notice to the host, in call order: first the word that holds the channel, then
  // the effect id.
  std::vector<std::vector<u32>> started() { return calls_of("spu_effect_started"); }
  // Fills the three searched pairs from the top, 12 then 10 then 8, and then overwrites their
  // stamps. The three ids must differ, since starting an id again cuts off its first instance and
  // would leave a pair free.
  void busy_pairs_with_stamps(u32 s8, u32 s10, u32 s12) {
    call(kPlayEffect, kBoth);
    call(kPlayEffect, kLoud);
    call(kPlayEffect, kLouder);
    set(effect_channel(8) + fx::kStamp, s8);
    set(effect_channel(10) + fx::kStamp, s10);
    set(effect_channel(12) + fx::kStamp, s12);
  }

  u32 wave = 0;
  kit::EffectBankFile bank;
};

TEST_F(Effects, TheSearchTakesFreePairsFromTheTop) {
  call(kPlayEffect, kBoth);
  call(kPlayEffect, kLoud);
  call(kPlayEffect, kLouder);
  // The first word is 0x2000 with the pair's first channel in its low bits: 0x200C is channel 12,
  // 0x200A is 10 and 0x2008 is 8.
  EXPECT_EQ(started(), (std::vector<std::vector<u32>>{{0x200C, static_cast<u32>(kBoth)},
                                                      {0x200A, static_cast<u32>(kLoud)},
                                                      {0x2008, static_cast<u32>(kLouder)}}));
  EXPECT_EQ(mask(), 0x3F00u);
  // The sequence record's voice word must agree with the mask computed from the channels.
  EXPECT_EQ(word(word(kEffectChannelsCell) + seq::kVoices), 0x3F00u);
}

TEST_F(Effects, PlayingAnIdAgainCutsOffItsFirstInstanceUnlessTheCallerNamesThePair) {
  call(kPlayEffect, kBoth);
  call(kPlayEffect, kBoth);
  // The first instance is stopped before the search, so pair 12 is free again and the second start
  // lands there too; otherwise the mask would be 0x3F00 less channels 8 and 9.
  EXPECT_EQ(mask(), 0x3000u);
  EXPECT_EQ(started().back()[0], 0x200Cu);
  call(kStopAllEffects);
  // Caller numbers 0 and 2 are channels 8 and 10. Naming the pair skips the cut-off, so both
  // instances of the id stay alive and the mask covers channels 8 to 11.
  call(kPlayEffectOnChannel, kBoth, 0);
  call(kPlayEffectOnChannel, kBoth, 2);
  EXPECT_EQ(mask(), 0x0F00u);
}

// Only a strictly smaller stamp replaces the choice; pairs above priority 0x20 are kept.
TEST_F(Effects, WithEveryPairBusyTheOldestReplaceablePairIsTaken) {
  // Stamps and priorities of the pairs at 8, 10 and 12, then the expected first channel, 0 when no
  // pair may be taken. The search runs from 12 down. With stamps 5, 3, 7 it holds 12, changes to
  // 10 because 3 is below 7, and keeps 10 because 5 is not below 3. With equal stamps 12 stays. In
  // the last case 0x21 is just over the limit, so 8 is left although 12 is older.
  const struct {
    u32 s8, s10, s12;
    u8 p8, p10, p12;
    u32 first;
  } cases[] = {{5, 3, 7, 0x20, 0x20, 0x20, 10},
               {4, 4, 4, 0x20, 0x20, 0x20, 12},
               {9, 8, 1, 0x20, 0x20, 0x60, 10},
               {1, 1, 1, 0x60, 0x60, 0x60, 0},
               {2, 3, 1, 0x20, 0x21, 0x21, 8}};
  for (const auto& c : cases) {
    // Empties the pairs so that the next three starts fill them from the top again and no priority
    // from the previous case survives.
    call(kStopAllEffects);
    busy_pairs_with_stamps(c.s8, c.s10, c.s12);
    ASSERT_EQ(mask(), 0x3F00u);
    // The priority is one byte, and just the pair's first channel gets it; that is enough to keep
    // the pair from being taken.
    fill(effect_channel(8) + fx::kPriority, 1, c.p8);
    fill(effect_channel(10) + fx::kPriority, 1, c.p10);
    fill(effect_channel(12) + fx::kPriority, 1, c.p12);
    EXPECT_EQ(call(kFindEffectChannels, kAlso), c.first) << c.s8 << c.s10 << c.s12;
  }
}

TEST_F(Effects, ChannelsTwelveAndThirteenCarryPriority0x60AndAreNotTakenOver) {
  call(kPlayEffectOn12And13, kBoth);
  // 0x600C is 0x6000 with channel 12 in the low bits; an ordinary start on the same pair reports
  // 0x200C.
  EXPECT_EQ(started(), (std::vector<std::vector<u32>>{{0x600C, static_cast<u32>(kBoth)}}));
  EXPECT_EQ(byte(effect_channel(12) + fx::kPriority), 0x60);
  EXPECT_EQ(byte(effect_channel(13) + fx::kPriority), 0x60);
  // With 12 and 13 held, these two starts take the free pairs 10 and 8.
  call(kPlayEffect, kLoud);
  call(kPlayEffect, kLouder);
  set(effect_channel(12) + fx::kStamp, 0);
  // Stamp 0 would make channel 12 the choice by age, but priority 0x60 is above the limit of 0x20.
  // The other two pairs were started at the same tick, and a tie keeps 10, which is looked at
  // before 8.
  EXPECT_EQ(call(kFindEffectChannels, kAlso), 10u);
}

TEST_F(Effects, TheLastChannelsLeaveEightToThirteenAloneAndTellTheHostAllHighBits) {
  call(kPlayEffectOnLastChannels, kBoth);
  // The word is 0x800E, channel 14 with the top bit of the half set, sign-extended to 32 bits.
  EXPECT_EQ(started(), (std::vector<std::vector<u32>>{{0xFFFF800E, static_cast<u32>(kBoth)}}));
  EXPECT_EQ(mask(), 0xC000u);
  EXPECT_EQ(byte(effect_channel(14) + fx::kPriority), 0x80);
  for (u32 i = 8; i < 14; ++i) EXPECT_EQ(half(effect_channel(i) + ch::kFlags), 0) << i;
  EXPECT_EQ(word(kChannelsPerEffect), 2u);
}

TEST_F(Effects, CallerChannelNumbersAddressTheSwappedPair) {
  // A caller number n becomes channel n ^ 8, rounded down to the even channel of its pair. So 1
  // gives 9 and then 8, 7 gives 15 and then 14, and 15 gives 7 and then 6. The word is 0x2000 plus
  // that first channel.
  const struct {
    u32 n;
    u32 mask;
    u32 word;
  } cases[] = {{0, 0x0300, 0x2008}, {1, 0x0300, 0x2008}, {8, 0x0003, 0x2000},
               {9, 0x0003, 0x2000}, {7, 0xC000, 0x200E}, {15, 0x00C0, 0x2006}};
  for (const auto& c : cases) {
    call(kStopAllEffects);
    imports.clear();
    call(kPlayEffectOnChannel, kBoth, c.n);
    EXPECT_EQ(mask(), c.mask) << c.n;
    EXPECT_EQ(started().at(0)[0], c.word) << c.n;
    // The stop goes through the same mapping and ends both channels of the pair, also when the
    // caller gave the odd number.
    call(kStopEffectOnChannel, c.n);
    EXPECT_EQ(mask(), 0u) << c.n;
  }
}

TEST_F(Effects, TheEffectsVolumeByteScalesTheVolume) {
  // The stored volume is the caller's volume times 256, times the effect's byte over 0x80, capped
  // at 0x7FFF. Byte 0x40 halves 0x6000 to 0x3000. Byte 0x81 turns 0x7F00 into 0x7FFE, just under
  // the cap; byte 0x82 would give 0x80FC, so it is capped.
  const struct {
    s32 effect;
    u32 volume;
    s16 scaled;
  } cases[] = {{kBoth, 0x60, 0x6000},
               {kFirstOnly, 0x60, 0x3000},
               {kLoud, 0x7F, 0x7FFE},
               {kLouder, 0x7F, 0x7FFF}};
  for (const auto& c : cases) {
    call(kStopAllEffects);
    call(kPlayEffectVolumePan, static_cast<u32>(c.effect), c.volume, 0x20);
    EXPECT_EQ(shalf(effect_channel(12) + ch::kVolume), c.scaled) << c.effect;
    // The pan is stored times 256 and the effect's volume byte does not touch it.
    EXPECT_EQ(shalf(effect_channel(12) + ch::kPan), 0x2000) << c.effect;
  }
}

TEST_F(Effects, AStartWritesTheChannelsFromTheBankAndClaimsTheirVoices) {
  set(kTickCount, 77);
  call(kPlayEffect, kFirstOnly);
  const u32 c = effect_channel(12);
  EXPECT_EQ(word(c + ch::kId), static_cast<u32>(kFirstOnly));
  // The stamp is the driver's tick count at the start, which is why a smaller stamp means an older
  // effect in the pair search.
  EXPECT_EQ(word(c + fx::kStamp), 77u);
  EXPECT_EQ(half(c + ch::kFlags), 0x409 | 0x8000);  // instrument 0 selected
  EXPECT_EQ(half(c + ch::kFlags2), 0x170);
  EXPECT_EQ(half(c + ch::kFlags3), 0);
  // The bank holds offsets from its own start, and the channel gets the absolute address of effect
  // 1's data for channel 0. Start and position are equal until a command is read.
  EXPECT_EQ(word(c + fx::kStart), kBank + bank.offsets[1][0]);
  EXPECT_EQ(word(c + ch::kPosition), kBank + bank.offsets[1][0]);
  EXPECT_EQ(word(c + fx::kLoopCell), 0u);
  EXPECT_EQ(shalf(c + ch::kTranspose), 60);
  EXPECT_EQ(half(c + ch::kGateFraction), 15);
  EXPECT_EQ(half(c + ch::kLoopDepth), 0xFFFF);
  EXPECT_EQ(word(c + ch::kLevel), 0x7F000000u);
  EXPECT_EQ(half(c + ch::kPan), 0x4000);
  EXPECT_EQ(byte(c + ch::kUnk25), kWaveKey);
  // Points into the driver's copy of the wave bank, not at the file the test wrote.
  EXPECT_EQ(word(c + ch::kInstruments), wave);
  EXPECT_EQ(shalf(c + ch::kState + 4), 512);
  // Channel n of the effect sequence uses voice n + 8, so channel 12 owns voice 20. The owner is
  // the address of the channel's voice state, not of the channel record.
  EXPECT_EQ(owner(20), c + ch::kState);
  // Channel 1 has no data: it is stopped, though it carries the id.
  EXPECT_EQ(half(effect_channel(13) + ch::kFlags), 0);
  EXPECT_EQ(word(effect_channel(13) + ch::kId), static_cast<u32>(kFirstOnly));
  // Bit 12 alone: the second channel had no data and so claims no voice.
  EXPECT_EQ(word(word(kEffectChannelsCell) + seq::kVoices), 0x1000u);
  EXPECT_NE(half(word(kEffectChannelsCell) + seq::kFlags) & 0x8000, 0);
}

TEST_F(Effects, ABankThatForbidsReverbMarksItsChannels) {
  kit::Effect one{.channels = {note(0, 48) + Bytes{op::kEnd}, {}}};
  // Bank flag 1 is the one difference that matters here: the channel's flags read 0x40B where a
  // start from the fixture's bank gives 0x409, so bit 2 is the mark.
  const kit::EffectBankFile other = kit::write_effect_bank({.id = 5, .flags = 1, .effects = {one}});
  ASSERT_TRUE(module.memory().write(kOtherBank, other.bytes));
  call(kAddEffectBank, kOtherBank);
  call(kPlayEffect, 5 << 16);
  // No wave bank of its id: the first listed one is taken.
  EXPECT_EQ(half(effect_channel(12) + ch::kFlags), 0x40B | 0x8000);
  EXPECT_EQ(word(effect_channel(12) + ch::kInstruments), wave);
}

TEST_F(Effects, AMissingBankStillTellsTheHostOnce) {
  // No bank of id 0x43 is listed. The pair is still searched for and the host still told, but no
  // channel starts.
  call(kPlayEffect, 0x00430001);
  EXPECT_EQ(started(), (std::vector<std::vector<u32>>{{0x200C, 0x00430001}}));
  EXPECT_EQ(mask(), 0u);
  set(kFourth, 0x4000);
  // Calls the start itself, below the search. The host receives the first word unchanged, whatever
  // its bits. An entry call carries three arguments, so the fourth is passed through the kFourth
  // cell.
  call(kStartEffect, 0x1234, 0x80000001, 0x6000);
  EXPECT_EQ(started().back(), (std::vector<u32>{0x1234, 0x80000001}));
  EXPECT_EQ(mask(), 0u);
}

TEST_F(Effects, WithEffectsOffNothingStartsAndTheHostHearsNothing) {
  // Tries the four ways of starting an effect, because the flag has to stop each of them before
  // the host's notice goes out.
  set_driver_flag(kEffectsOn, false);
  call(kPlayEffect, kBoth);
  call(kPlayEffectOnChannel, kBoth, 0);
  call(kPlayEffectOn12And13, kBoth);
  call(kPlayEffectOnLastChannels, kBoth);
  EXPECT_EQ(mask(), 0u);
  EXPECT_TRUE(started().empty());
}

TEST_F(Effects, TheMaskNamesThePlayingChannelsOfAnIdOrOfAny) {
  call(kPlayEffectOnChannel, kBoth, 0);
  // This effect has data for its first channel only, so channel 14 plays and 15 does not: 0x4300
  // is channels 14, 9 and 8.
  call(kPlayEffectOnLastChannels, kFirstOnly);
  EXPECT_EQ(mask(), 0x4300u);
  EXPECT_EQ(call(kActiveEffectMask, kBoth), 0x0300u);
  EXPECT_EQ(call(kActiveEffectMask, kFirstOnly), 0x4000u);
  EXPECT_EQ(call(kActiveEffectMask, kLoud), 0u);
}

TEST_F(Effects, StopsByIdByPairByBankAndAll) {
  call(kPlayEffectOnChannel, kBoth, 0);
  call(kPlayEffectOnChannel, kBoth, 2);
  call(kPlayEffectOnChannel, kLoud, 4);
  // Unlike a repeated start, which cuts off one instance, the stop by id ends both: channels 8 to
  // 11 go silent and kLoud on 12 and 13 plays on.
  call(kStopEffect, kBoth);
  EXPECT_EQ(mask(), 0x3000u);
  EXPECT_EQ(word(word(kEffectChannelsCell) + seq::kVoices), 0x3000u);
  EXPECT_EQ(owner(16), 0u);            // channel 8's voice released
  call(kStopBankEffects, kOtherBank);  // a bank of id 0: not ours
  EXPECT_EQ(mask(), 0x3000u);
  // The bank is given by its address; its effect kLoud is still playing and must stop.
  call(kStopBankEffects, kBank);
  EXPECT_EQ(mask(), 0u);
  call(kPlayEffectOnChannel, kBoth, 0);
  call(kStopAllEffects);
  EXPECT_EQ(mask(), 0u);
  EXPECT_EQ(word(word(kEffectChannelsCell) + seq::kVoices), 0u);
}

// The setters replace `flags2`.
TEST_F(Effects, VolumeAndPanSettersReachOnlyTheirChannels) {
  call(kPlayEffectOnChannel, kBoth, 0);
  call(kPlayEffectOnChannel, kLoud, 2);
  call(kSetEffectVolume, kBoth, 0x20);
  EXPECT_EQ(half(effect_channel(8) + ch::kVolume), 0x2000);
  EXPECT_EQ(half(effect_channel(9) + ch::kVolume), 0x2000);
  // A start leaves 0x170 in this field, so reading 0x0100 shows that the setter stored a new value
  // rather than adding a bit.
  EXPECT_EQ(half(effect_channel(8) + ch::kFlags2), 0x0100);
  EXPECT_NE(half(effect_channel(10) + ch::kVolume), 0x2000);
  call(kSetEffectVolumeOnChannel, 3, 0x10);
  EXPECT_EQ(half(effect_channel(11) + ch::kVolume), 0x1000);
  // Pan is signed here: -0x10 is stored as -0x1000, and caller number 2 is channel 10.
  call(kSetEffectPanOnChannel, 2, static_cast<u32>(-0x10));
  EXPECT_EQ(shalf(effect_channel(10) + ch::kPan), -0x1000);
  EXPECT_EQ(half(effect_channel(10) + ch::kFlags2), 0x0100);
  EXPECT_EQ(half(effect_channel(8) + ch::kPan), 0x4000);
}

TEST_F(Effects, ASlideOf0TicksTakesOneAndAChannelAtItsTargetIsLeftAlone) {
  call(kPlayEffectOnChannel, kBoth, 0);
  // Puts channel 9 at the slide's target beforehand, so the slide has work on channel 8 alone.
  set_half(effect_channel(9) + ch::kVolume, 0x2000);
  call(kSlideEffectVolume, kBoth, 0x20, 0);
  const u32 c = effect_channel(8);
  EXPECT_EQ(half(c + 154), 1);                 // volume_frames
  // The step is the target less the current volume, divided by the ticks: a start leaves 0x6000,
  // so one tick must cover -0x4000.
  EXPECT_EQ(shalf(c + 140), 0x2000 - 0x6000);  // volume_step
  EXPECT_EQ(half(c + 142), 0x2000);
  EXPECT_EQ(half(c + ch::kFlags3), 0x20);
  EXPECT_EQ(half(effect_channel(9) + ch::kFlags3), 0);
  call(kSlideEffectVolume, kBoth, 0x40, 3);
  // No tick has run, so the volume is still 0x6000 and the second slide starts from there: -0x2000
  // over 3 is -2730, rounded toward zero.
  EXPECT_EQ(shalf(c + 140), (0x4000 - 0x6000) / 3);
}

TEST_F(Effects, TheAdapterPlaysOnTheNamedPairAtItsVolumeAndPan) {
  set(kFourth, 0x20);
  // The volume is the third argument and the pan comes through the kFourth cell. Both are stored
  // times 256: 0x30 becomes 0x3000 and 0x20 becomes 0x2000.
  call(kPlayEffectOnChannelAdapted, kBoth, 2, 0x30);
  EXPECT_EQ(mask(), 0x0C00u);
  EXPECT_EQ(half(effect_channel(10) + ch::kVolume), 0x3000);
  EXPECT_EQ(half(effect_channel(11) + ch::kPan), 0x2000);
}

// The effect commands of a sequence reach bank 0 through the same operations.
TEST_F(Effects, TheStopEffectCommandStopsItsIdsChannels) {
  kit::Effect one{.channels = {note(0, 192) + Bytes{op::kEnd}, {}}};
  // Two effects are needed, because the test plays index 1; with bank id 0 the whole effect id is
  // simply 1.
  const kit::EffectBankFile zero = kit::write_effect_bank({.id = 0, .effects = {one, one}});
  ASSERT_TRUE(module.memory().write(kOtherBank, zero.bytes));
  call(kAddEffectBank, kOtherBank);
  call(kPlayEffect, 1);
  call(kPlayEffect, kBoth);
  // Effect 1 has one channel and takes 12; kBoth then finds pair 12 busy and takes 10 and 11.
  // Together that is 0x1C00.
  ASSERT_EQ(mask(), 0x1C00u);
  ASSERT_TRUE(module.memory().write(kScratchCommand, Bytes{op::kStopEffect, 1, 0}));
  // The command runs on channel 12, which is itself playing effect 1, so the channel stops itself
  // while kBoth keeps 10 and 11.
  call(kCommand, kScratchCommand, word(kEffectChannelsCell), effect_channel(12));
  EXPECT_EQ(mask(), 0x0C00u);
}

}  // namespace
}  // namespace sound_effects_test
}  // namespace sound_tick_test

// The sound and music script commands, each run as one step of the interpreter: effect voices'
// volume, pan and slides, the waits, the two-command wave bank load, the music gate with the
// sequence's fade, tempo, pan, pitch and mutes, the track selection, the battle sound sets,
// one-shot effects, emitters, the emitter range and the listener, and the preset particle
// emitter.
#include "field_music_fixture.h"

namespace field_music_test {
namespace field_music_commands_test {
namespace {

// Offsets into sequence records that the tests write to memory and read back after a command has
// run. A record is a 148-byte head followed by channels of 344 bytes. The sixteen effect channels
// therefore end at 148 + 16 * 344 = 5652 (0x1614), well below the music record 0x4000 further on,
// so effect and music tests cannot disturb each other's fields.
constexpr u32 kEffectSeq = 0x80070000;
constexpr u32 kMusicSeqRecord = 0x80074000;
constexpr u32 kSeqHead = 148;
constexpr u32 kChannelSize = 344;
constexpr u32 kChannelFlags3 = 4;
constexpr u32 kChannelVoice = 0x27;
constexpr u32 kChannelState = 48;
constexpr u32 kChannelVolume = 0x76;
constexpr u32 kChannelVolumeStep = 0x8C;
constexpr u32 kChannelVolumeTarget = 0x8E;
constexpr u32 kChannelVolumeFrames = 0x9A;
constexpr u32 kSeqFlags = 0x10;
constexpr u32 kSeqChannels = 0x14;
constexpr u32 kSeqMuted = 0x4C;

// The address of channel c in the sequence record at seq. Channel 3 of the music record, for
// example, lies at offset 148 + 3 * 344 = 1180.
u32 channel(u32 seq, u32 c) { return seq + kSeqHead + kChannelSize * c; }

// A channel's volume slide fields.
struct Slide {
  // Target and step are signed because a falling slide has a negative step. The fields are in the
  // order the expected values are listed: target, step, frames, flags.
  s16 target, step;
  u16 frames, flags3;
  bool operator==(const Slide&) const = default;
};
// Lets a failed comparison print the four fields instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Slide& s) {
  return o << "{" << s.target << ", " << s.step << ", " << s.frames << ", " << s.flags3 << "}";
}

// Shared base of the command tests. A test prepares memory, runs one command, then compares its
// outcome, which is the script position and whether it yielded, along with the logged calls and
// the cells written.
class CommandTest : public FieldMusicTest {
 protected:
  void SetUp() override {
    FieldMusicTest::SetUp();
    set(kEffectChannels, kEffectSeq);
    set(kEffectChannelCount, 16);
    // Drops whatever the set-up logged, so that a test comparing the whole call list sees the
    // command's own calls.
    clear_calls();
  }
  // A command that waits: back on its prefix, with the yield.
  Outcome stays() const { return {0, true}; }
  // A command that stays where the interpreter called it (past the prefix, if any), yielding.
  Outcome unchanged(std::string_view routine) const {
    // The position is 1 for a command behind a prefix byte and 0 otherwise. This differs from
    // stays(), which is back at 0 even for a prefixed command.
    return {static_cast<u16>(extended(routine) ? 1 : 0), true};
  }
  // The length counts the opcode and its operands but not the prefix: 1 for the opcode, 2 for an
  // immediate or variable, 1 for a plain byte. Two immediates thus give 5.
  Outcome went(std::string_view routine, u16 length, bool yielded) const {
    return {past(routine, length), yielded};
  }
  // The flags are the halfword at the channel's start. The volume is kept in 256ths of the
  // script's unit, so a script volume of 32 corresponds to 0x2000 here.
  void set_channel(u32 seq, u32 c, u16 flags, s16 volume) {
    set_half(channel(seq, c), flags);
    set_half(channel(seq, c) + kChannelVolume, static_cast<u16>(volume));
  }
  Slide slide_of(u32 c) const {
    const u32 a = channel(kEffectSeq, c);
    return {shalf(a + kChannelVolumeTarget), shalf(a + kChannelVolumeStep),
            half(a + kChannelVolumeFrames), half(a + kChannelFlags3)};
  }
};

// ---- Effect voices.

struct VoiceCase {
  // The voice as the script gives it, and the argument the driver is expected to receive.
  u32 voice, channel_argument;
};

class VoiceVolumeTest : public CommandTest, public ::testing::WithParamInterface<VoiceCase> {};

// The doubled voice is passed on without being cut to a byte: voice 128 arrives as 256. The first
// operand is the volume, the second the voice.
TEST_P(VoiceVolumeTest, TheDriverGetsTwiceTheVoice) {
  const auto [voice, argument] = GetParam();
  const auto name = "field_event_set_voice_volume";
  EXPECT_EQ(command(name, {O::immediate(100), O::immediate(static_cast<s32>(voice))}),
            went(name, 5, false));
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallEffectVolume, {argument, 100})}));
}

// Arguments 0 and 256 both name channels 8 and 9 ((2v AND 255) XOR 8), 8 names 0 and 1.
INSTANTIATE_TEST_SUITE_P(Voices, VoiceVolumeTest,
                         ::testing::Values(VoiceCase{0, 0}, VoiceCase{4, 8}, VoiceCase{128, 256}));

// The operands are pan, then voice, while the driver takes the channel first. Variables are
// halfwords, so variable 3 sits at byte offset 6; its value 5 becomes channel argument 10.
TEST_F(CommandTest, VoicePanTakesThePanFirst) {
  const auto name = "field_event_set_voice_pan";
  set_half(L::kEventVariables + 2 * 3, 5);
  EXPECT_EQ(command(name, {O::immediate(40), O::variable(3)}), went(name, 5, false));
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallEffectPan, {10, 40})}));
}

// The operands are volume, voice and frames. Voice 0 means channels 8 and 9, and volume 32 means
// the target 0x2000. With 0 frames taken as 1, channel 8 steps by (0x2000 - 0x4000) / 1 = -0x2000.
// Channel 9 already stands at the target, so not even its target field is written.
TEST_F(CommandTest, ASlideOfZeroFramesTakesOneAndSkipsAChannelAlreadyThere) {
  set_channel(kEffectSeq, 8, 1, 0x4000);
  set_channel(kEffectSeq, 9, 1, 0x2000);
  const auto name = "field_event_slide_voice_volume";
  EXPECT_EQ(command(name, {O::immediate(32), O::immediate(0), O::immediate(0)}),
            went(name, 7, false));
  EXPECT_EQ(slide_of(8), (Slide{0x2000, -0x2000, 1, 0x20}));
  EXPECT_EQ(slide_of(9), (Slide{0, 0, 0, 0}));
}

// Voice 4 gives (8 XOR 8) = 0, hence channels 0 and 1. From 0x1003 = 4099 down to 0 in 4 frames is
// -1024.75 a frame, which truncates to -1024; rounding down would give -1025. Channel 1 has the
// same volume but flags of 0, so it is passed over.
TEST_F(CommandTest, ASlideStepsTruncateTowardZeroAndSkipSilentChannels) {
  set_channel(kEffectSeq, 0, 1, 0x1003);
  set_channel(kEffectSeq, 1, 0, 0x1003);
  command("field_event_slide_voice_volume", {O::immediate(0), O::immediate(4), O::immediate(4)});
  EXPECT_EQ(slide_of(0), (Slide{0, -1024, 4, 0x20}));
  EXPECT_EQ(slide_of(1), (Slide{0, 0, 0, 0}));
}

// Voice 12 gives (24 XOR 8) = 16, one past the last of the sixteen effect channels. Channel 16 is
// made to look active and away from the target, so that a missing bound check would show as a
// written slide.
TEST_F(CommandTest, AVoiceWhoseChannelsLiePastTheEffectChannelsSlidesNothing) {
  set_channel(kEffectSeq, 16, 1, 0x1000);
  command("field_event_slide_voice_volume", {O::immediate(0), O::immediate(12), O::immediate(4)});
  EXPECT_EQ(slide_of(16), (Slide{0, 0, 0, 0}));
}

// The operand is a mask whose bit 0 stands for bit 8 of the active mask. Operand 1 therefore waits
// on bit 8 and ignores bit 9, and operand 0 waits for nothing even with every channel active. The
// command yields when it advances, too.
TEST_F(CommandTest, WaitingForChannelsShiftsTheMaskOntoTheEffectChannels) {
  ASSERT_TRUE(extended("field_event_wait_sound_channels"));
  const auto name = "field_event_wait_sound_channels";
  set(kActiveMask, 1u << 8);
  EXPECT_EQ(command(name, {O::immediate(1)}), stays());
  set(kActiveMask, 1u << 9);
  EXPECT_EQ(command(name, {O::immediate(1)}), went(name, 3, true));
  set(kActiveMask, 0xFFFFFFFF);
  EXPECT_EQ(command(name, {O::immediate(0)}), went(name, 3, true));
}

// The pending flag is -1 while a load is outstanding. Once it is 0 the command moves on, but the
// script still gives up the rest of its step.
TEST_F(CommandTest, WaitingForTheMusicLoadYieldsEitherWay) {
  ASSERT_TRUE(extended("field_event_wait_music_load"));
  const auto name = "field_event_wait_music_load";
  set(kLoadPending, u(-1));
  EXPECT_EQ(command(name), stays());
  set(kLoadPending, 0);
  EXPECT_EQ(command(name), went(name, 1, true));
}

// ---- The wave bank load.

TEST_F(CommandTest, TheBankLoadWaitsWhileTheMusicStreamRuns) {
  // The leading byte picks the form: 0 starts a load and waits for the music stream to stop, 1
  // finishes it and waits for pending reads to reach zero. Neither form may touch anything while
  // it waits, because the command runs again from its prefix.
  ASSERT_TRUE(extended("field_event_sound_bank"));
  set(kStreamRunning, 1);
  EXPECT_EQ(command("field_event_sound_bank", {O::byte(0), O::immediate(2), O::immediate(5)}),
            stays());
  EXPECT_TRUE(calls().empty());
  set(kStreamRunning, 0);
  set(kPendingReads, 1);
  EXPECT_EQ(command("field_event_sound_bank", {O::byte(1)}), stays());
  EXPECT_TRUE(calls().empty());
}

// The slots are 4-byte bank addresses, so slot 2 is at offset 8. Its old bank is released before
// the buffer is allocated. Bank 5 is read as file 7 of directory 28, and directory 4 is selected
// again at the end. Slot, file and buffer are recorded for the finish form, which takes no
// operands of its own.
TEST_F(CommandTest, TheStartFormReleasesTheSlotsBankAndReadsTheFile) {
  set(kWaveBankSlots + 8, 0x80066800);
  set(kFileSize, 0x3000);
  const auto name = "field_event_sound_bank";
  EXPECT_EQ(command(name, {O::byte(0), O::immediate(2), O::immediate(5)}), went(name, 6, false));
  EXPECT_EQ(calls(),
            (std::vector<Call>{
                logged(kCallReleaseWaveBank, {0x80066800}), logged(kCallSelectDirectory, {28, 0}),
                logged(kCallAlignedSize, {7}), logged(kCallHeapAlloc, {0x3000, 0, kHeap}),
                logged(kCallReadFile, {7, kHeap, 0, 0x80}), logged(kCallSelectDirectory, {4, 0})}));
  EXPECT_EQ(word(kBankLoadSlot), 2u);
  EXPECT_EQ(word(kBankLoadFile), 7u);
  EXPECT_EQ(word(kBankLoadBuffer), kHeap);
}

struct BankFile {
  // The standalone setting, then the directory and file the read is expected to use.
  s32 standalone;
  u32 group, sub, file;
};

class FlaggedBankTest : public CommandTest, public ::testing::WithParamInterface<BankFile> {};

// 0x85 is 5 with bit 7 set. Without that bit, bank 5 was file 7 of directory 28; with it the file
// is 36 of directory 44, 1, or file 6 of directory 28 when standalone. Directory 4 is selected
// again in both cases.
TEST_P(FlaggedBankTest, AFlaggedBankComesFromTheSoundBankDirectoryUnlessStandalone) {
  const BankFile& f = GetParam();
  set(kFieldStandalone, u(f.standalone));
  command("field_event_sound_bank", {O::byte(0), O::immediate(0), O::immediate(0x85)});
  EXPECT_EQ(calls({kCallSelectDirectory, kCallReadFile}),
            (std::vector<Call>{logged(kCallSelectDirectory, {f.group, f.sub}),
                               logged(kCallReadFile, {f.file, kHeap, 0, 0x80}),
                               logged(kCallSelectDirectory, {4, 0})}));
  EXPECT_EQ(word(kBankLoadFile), f.file);
}

INSTANTIATE_TEST_SUITE_P(Standalone, FlaggedBankTest,
                         ::testing::Values(BankFile{0, 44, 1, 36}, BankFile{1, 28, 0, 6}));

// Valid slots are 0 to 3, and both ends are tried: 4 and 255 above, -1 below. The recorded slot
// must stay 1, since a finish form still to come would use it. The script advances rather than
// waiting, as waiting could not make the slot valid.
TEST_F(CommandTest, ASlotPastTheFourChangesNothingAndAdvances) {
  const auto name = "field_event_sound_bank";
  set(kBankLoadSlot, 1);
  for (const s32 s : {4, 255}) {
    EXPECT_EQ(command(name, {O::byte(0), O::immediate(s), O::immediate(5)}), went(name, 6, false))
        << s;
  }
  set_half(L::kEventVariables + 2 * 9, 0xFFFF);  // -1 from a variable
  EXPECT_EQ(command(name, {O::byte(0), O::variable(9), O::immediate(5)}), went(name, 6, false));
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(word(kBankLoadSlot), 1u);
}

// The buffer is freed after the transfer has been synchronised. The loaded bank's address then
// goes into slot 3, at offset 12, and into bank 5 as well. The finish uses up the prepared read,
// so running the same form again makes no calls and does not yield.
TEST_F(CommandTest, TheFinishFormListsTheBankInItsSlotAndSlotThreeAlsoInBankFive) {
  set(kBankLoadBuffer, 0x80110000);
  set(kBankLoadSlot, 3);
  set(kLoadedBank, 0x80066C00);
  const auto name = "field_event_sound_bank";
  EXPECT_EQ(command(name, {O::byte(1)}), went(name, 2, true));
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallLoadWaveBank, {0x80110000}),
                                        logged(kCallSyncTransfer, {0x10}),
                                        logged(kCallHeapFree, {0x80110000})}));
  EXPECT_EQ(word(kWaveBankSlots + 12), 0x80066C00u);
  EXPECT_EQ(word(kWaveBank5), 0x80066C00u);
  // Without a prepared read it only advances.
  clear_calls();
  EXPECT_EQ(command(name, {O::byte(1)}), went(name, 2, false));
  EXPECT_TRUE(calls().empty());
}

// The counterpart of the slot 3 case: with slot 0 the bank is listed in its slot alone.
TEST_F(CommandTest, TheFinishFormOfAnotherSlotLeavesBankFiveAlone) {
  set(kBankLoadBuffer, 0x80110000);
  set(kBankLoadSlot, 0);
  set(kLoadedBank, 0x80066C00);
  command("field_event_sound_bank", {O::byte(1)});
  EXPECT_EQ(word(kWaveBankSlots), 0x80066C00u);
  EXPECT_EQ(word(kWaveBank5), 0u);
}

// ---- The music gate and the sequence.

class MusicTest : public CommandTest {
 protected:
  void SetUp() override {
    // Adds a music sequence to the base set-up: five channels and the flag 0x8000, without which
    // unmuting keys no notes. No track is marked as started yet; tests that need one call
    // playing().
    CommandTest::SetUp();
    set(kMusicSeq, kMusicSeqRecord);
    set_byte(kMusicSeqRecord + kSeqChannels, 5);
    set_half(kMusicSeqRecord + kSeqFlags, 0x8000);
  }
  // Opens the music gate: a track other than 255 is selected and its sequence has started. With
  // the track alone, the gated commands wait.
  void playing() {
    set(kSelectedTrack, 7);
    set(kMusicStarted, 1);
  }
  u32 seq_word(u32 offset) const { return word(kMusicSeqRecord + offset); }
  u16 seq_half(u32 offset) const { return half(kMusicSeqRecord + offset); }
  u16 channel_flags(u32 c) const { return half(channel(kMusicSeqRecord, c)); }
};

// One command behind the music gate, with its length and operands, so that the gate's outcomes can
// be checked alike for the whole table.
struct Gated {
  const char* routine;
  u16 length;
  std::vector<O> operands;
};

// The selected operands of pan and pitch share a trailing flag byte that goes with their choice of
// immediate or variable, hence 1 + 2 + 2 + 1 = 6 bytes.
const std::vector<Gated>& gated() {
  static const std::vector<Gated> g = {
      {"field_event_music_fade", 5, {O::immediate(100), O::immediate(30)}},
      {"field_event_music_tempo", 5, {O::immediate(100), O::immediate(30)}},
      {"field_event_music_pan",
       6,
       {O::selected_immediate(10), O::selected_immediate(0), O::flag_byte()}},
      {"field_event_music_pitch",
       6,
       {O::selected_immediate(10), O::selected_immediate(0), O::flag_byte()}},
      {"field_event_music_mute", 3, {O::immediate(8)}},
  };
  return g;
}

// Track 255 stands for no music. Waiting would hang the script, as nothing is going to start, so
// the commands pass. Offset 0x92 is the pan's target, which would be written first if the gate
// leaked.
TEST_F(MusicTest, WithNoMusicTheGatedCommandsOnlyAdvanceAndYield) {
  set(kSelectedTrack, 255);
  for (const Gated& g : gated()) {
    EXPECT_EQ(command(g.routine, g.operands), went(g.routine, g.length, true)) << g.routine;
  }
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(seq_word(kSeqMuted), 0u);
  EXPECT_EQ(seq_half(0x92), 0u);
}

// A track is selected but has not started, so the commands wait. With 0 runs per frame, which
// marks a set-up run, the same state lets them pass without effect.
TEST_F(MusicTest, WhileATrackLoadsTheGatedCommandsWaitButASetUpRunSkipsThem) {
  set(kSelectedTrack, 7);
  for (const Gated& g : gated()) {
    ASSERT_TRUE(extended(g.routine)) << g.routine;
    EXPECT_EQ(command(g.routine, g.operands), stays()) << g.routine;
  }
  set(L::kEventRunsPerFrame, 0);
  for (const Gated& g : gated()) {
    EXPECT_EQ(command(g.routine, g.operands), went(g.routine, g.length, true)) << g.routine;
  }
  EXPECT_TRUE(calls().empty());
}

// The call list covers both runs, so the single fade also shows that the waiting run sent nothing.
TEST_F(MusicTest, AFadeTakesEffectOnceTheSequenceStarted) {
  set(kSelectedTrack, 7);
  const auto name = "field_event_music_fade";
  EXPECT_EQ(command(name, {O::immediate(100), O::immediate(30)}), stays());
  set(kMusicStarted, 1);
  EXPECT_EQ(command(name, {O::immediate(100), O::immediate(30)}), went(name, 5, true));
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallSeqFade, {kMusicSeqRecord, 100, 30})}));
}

// A tempo of 0 is passed on as it is, neither raised to 1 nor taken as no change.
TEST_F(MusicTest, TempoGoesToTheDriverUnchanged) {
  playing();
  command("field_event_music_tempo", {O::immediate(0), O::immediate(12)});
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallSeqTempo, {kMusicSeqRecord, 0, 12})}));
}

// Offsets of one slide's fields in the sequence record, and the bits passed to the channel update.
// Value and step are words; frames and target are halfwords. Pan and pitch share this shape at
// different offsets.
struct SlideFields {
  const char* routine;
  u32 value, step, frames, target, update;
};

class MusicSlideTest : public MusicTest, public ::testing::WithParamInterface<SlideFields> {};

// The target is 10 * 256 = 2560 and the value is that shifted up 16 more bits, 10 << 24. The frame
// count starts at 9 to show that an immediate change cancels a slide under way.
TEST_P(MusicSlideTest, NoTicksAppliesAtOnceAndTellsTheChannels) {
  const SlideFields& f = GetParam();
  playing();
  set_half(kMusicSeqRecord + f.frames, 9);
  command(f.routine, {O::selected_immediate(10), O::selected_immediate(0), O::flag_byte()});
  EXPECT_EQ(seq_word(f.value), 10u << 24);
  EXPECT_EQ(seq_half(f.frames), 0u);
  EXPECT_EQ(seq_half(f.target), 2560u);
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallChannelUpdates, {f.update, kMusicSeqRecord})}));
}

// From 2 to 10 in 8 ticks is 1 a tick, so the step is 1 << 24 in the value's scale. Eight such
// steps added to 2 << 24 reach 10 << 24. The command itself leaves the value alone and tells the
// channels nothing.
TEST_P(MusicSlideTest, ASlideStepsFromWhereTheValueStands) {
  const SlideFields& f = GetParam();
  playing();
  set(kMusicSeqRecord + f.value, 2u << 24);
  command(f.routine, {O::selected_immediate(10), O::selected_immediate(8), O::flag_byte()});
  EXPECT_EQ(seq_half(f.frames), 8u);
  EXPECT_EQ(seq_word(f.step), ((8 * 65536) / 8) * 256u);
  EXPECT_EQ(seq_half(f.target), 2560u);
  EXPECT_EQ(seq_word(f.value), 2u << 24);
  EXPECT_TRUE(calls().empty());
}

// The value already equals 10, so there is no distance to divide. The old step 77 and frame count
// 3 are sentinels that must survive, although the variable asks for 8 ticks.
TEST_P(MusicSlideTest, ASlideToTheValueInEffectWritesOnlyTheTarget) {
  const SlideFields& f = GetParam();
  playing();
  set(kMusicSeqRecord + f.value, 10u << 24);
  set(kMusicSeqRecord + f.step, 77);
  set_half(kMusicSeqRecord + f.frames, 3);
  set_half(L::kEventVariables + 2 * 4, 8);
  command(f.routine, {O::selected_immediate(10), O::selected_variable(4), O::flag_byte()});
  EXPECT_EQ(seq_half(f.target), 2560u);
  EXPECT_EQ(seq_word(f.step), 77u);
  EXPECT_EQ(seq_half(f.frames), 3u);
}

// Test names go by position, so pan must stay first. A third entry would need a name of its own,
// since the function calls everything after index 0 Pitch.
INSTANTIATE_TEST_SUITE_P(
    PanAndPitch, MusicSlideTest,
    ::testing::Values(SlideFields{"field_event_music_pan", 0x88, 0x8C, 0x90, 0x92, 0x100},
                      SlideFields{"field_event_music_pitch", 0x7C, 0x80, 0x84, 0x86, 0x200}),
    [](const auto& info) { return std::string(info.index == 0 ? "Pan" : "Pitch"); });

// The gate is open but the sequence address is 0. The command must still advance and yield,
// without writing through that address.
TEST_F(MusicTest, ASlideWithoutASequenceWritesNothing) {
  playing();
  set(kMusicSeq, 0);
  set(0x80000088, 0x5A5A5A5A);  // where a sequence at 0 would keep its pan
  const auto name = "field_event_music_pan";
  EXPECT_EQ(command(name, {O::selected_immediate(10), O::selected_immediate(0), O::flag_byte()}),
            went(name, 6, true));
  EXPECT_EQ(word(0x80000088), 0x5A5A5A5Au);
  EXPECT_TRUE(calls().empty());
}

// Channels 0 to 2 have flags of 0, so a count of used channels would reach channel 3 too early;
// the bit has to follow the channel's index. Muting adds 0x20 to the flags, 0x0100 to 0x0120, and
// keys off voice 9. Repeating the mute finds the bit set and keys nothing off again.
TEST_F(MusicTest, MuteBitThreeIsChannelThreeEvenPastUnusedChannels) {
  playing();
  set_half(channel(kMusicSeqRecord, 3), 0x0100);
  set_byte(channel(kMusicSeqRecord, 3) + kChannelVoice, 9);
  command("field_event_music_mute", {O::immediate(8)});
  EXPECT_EQ(seq_word(kSeqMuted), 8u);
  EXPECT_EQ(channel_flags(3), 0x0120u);
  EXPECT_EQ(
      calls(),
      (std::vector<Call>{logged(kCallKeyOff, {channel(kMusicSeqRecord, 3) + kChannelState, 9})}));
  clear_calls();
  command("field_event_music_mute", {O::immediate(8)});
  EXPECT_TRUE(calls().empty());
}

// In the flags, 0x100 is a begun note, 0x20 the mute and 0x10 drums. Channel 0 (0x0120) is the one
// case that qualifies. Channel 1 (0x0130) has drums, channels 2 and 4 (0x0020) have no note, and
// channel 3 was not muted. The mute bit is cleared whether or not a note is keyed on.
TEST_F(MusicTest, UnmutingKeysOnOnlyAChannelWithABegunNoteAndNoDrums) {
  playing();
  const u16 flags[] = {0x0120, 0x0130, 0x0020, 0x0000, 0x0020};
  for (u32 c = 0; c < 5; ++c) {
    set_half(channel(kMusicSeqRecord, c), flags[c]);
    set_byte(channel(kMusicSeqRecord, c) + kChannelVoice, static_cast<u8>(c + 1));
  }
  set_half(kMusicSeqRecord + kSeqFlags, 0);  // a stopped sequence keys nothing
  command("field_event_music_mute", {O::immediate(0)});
  EXPECT_TRUE(calls().empty());
  // Puts the mute bits back, so that the second run starts from the same channels whatever the
  // first one did to them.
  for (u32 c = 0; c < 5; ++c) set_half(channel(kMusicSeqRecord, c), flags[c]);
  set_half(kMusicSeqRecord + kSeqFlags, 0x8000);
  command("field_event_music_mute", {O::immediate(0)});
  EXPECT_EQ(
      calls(),
      (std::vector<Call>{logged(kCallKeyOn, {channel(kMusicSeqRecord, 0) + kChannelState, 1})}));
  EXPECT_EQ(channel_flags(0), 0x0100u);
  EXPECT_EQ(channel_flags(1), 0x0110u);
  EXPECT_EQ(channel_flags(2), 0x0000u);
}

// ---- The track selection.

TEST_F(MusicTest, ASelectionWaitsWhileABattleIsRequested) {
  set(L::kBattleNotRequested, 0);
  set(kStartFullVolume, 5);
  EXPECT_EQ(command("field_event_select_music", {O::immediate(3)}),
            unchanged("field_event_select_music"));
  EXPECT_EQ(word(kStartFullVolume), 5u);
  set(L::kEventRunsPerFrame, 0);
  EXPECT_EQ(command("field_event_select_music_keep", {O::immediate(3)}),
            unchanged("field_event_select_music_keep"));
}

// The loaded track starts at 7 so that its change to -1 is visible. The load is left pending
// instead of being started: the calls are just the stop and release of the cached sequence. The
// keep form differs in setting the full-volume cell to -1 where the plain form sets 0, and it does
// so even when the track is unchanged.
TEST_F(MusicTest, ASetUpRunOnlyRecordsTheTrackAndReleasesTheCachedSequence) {
  set(L::kEventRunsPerFrame, 0);
  set(kCachedSeq, 0x80071000);
  set(kSelectedTrack, 7);
  set(kLoadedTrack, 7);
  const auto name = "field_event_select_music";
  EXPECT_EQ(command(name, {O::immediate(3)}), went(name, 3, false));
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallStopSeq, {0x80071000}),
                                        logged(kCallReleaseSeq, {0x80071000})}));
  EXPECT_EQ(word(kSelectedTrack), 3u);
  EXPECT_EQ(sword(kLoadPending), -1);
  EXPECT_EQ(sword(kLoadedTrack), -1);  // stopped
  EXPECT_EQ(word(kStartFullVolume), 0u);
  set(kLoadPending, 0);
  command("field_event_select_music_keep", {O::immediate(3)});
  EXPECT_EQ(sword(kLoadPending), 0);  // the same track: nothing stopped
  EXPECT_EQ(sword(kStartFullVolume), -1);
}

// The selected track is compared before anything is stopped, so scripts may select the same track
// repeatedly without restarting it.
TEST_F(MusicTest, SelectingTheSelectedTrackLeavesTheMusicPlaying) {
  playing();
  const auto name = "field_event_select_music_keep";
  EXPECT_EQ(command(name, {O::immediate(7)}), went(name, 3, false));
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(word(kMusicStarted), 1u);
}

// Each condition is raised alone and then cleared, so each must hold the selection back by itself.
// The pending load uses -1 as its raised value; the others are counts or flags of 1. The selected
// track must not change during the wait, or the retry would take the new track for the current
// one.
TEST_F(MusicTest, ASelectionWaitsForTheStreamTheWaveBankAndAPendingLoad) {
  playing();
  for (const u32 busy : {kStreamRunning, kWaveStreaming, kLoadPending, kPendingReads}) {
    set(busy, busy == kLoadPending ? u(-1) : 1);
    EXPECT_EQ(command("field_event_select_music", {O::immediate(3)}),
              unchanged("field_event_select_music"))
        << busy;
    set(busy, 0);
  }
  EXPECT_EQ(word(kSelectedTrack), 7u);
}

// After the command the load is still pending: it has issued the first read, of file 2 * 4 + 19 =
// 27 into the ring, and the rest of the change is left for later.
TEST_F(MusicTest, ANewTrackStopsTheMusicAndStartsTheChange) {
  playing();
  set_track(3, 4, 2);
  set(kRingAddress, 0x80180000);
  const auto name = "field_event_select_music";
  EXPECT_EQ(command(name, {O::immediate(3)}), went(name, 3, false));
  EXPECT_EQ(word(kSelectedTrack), 3u);
  EXPECT_EQ(word(kMusicStarted), 0u);
  EXPECT_EQ(sword(kLoadPending), -1);
  EXPECT_EQ(calls({kCallReadFile}),
            (std::vector<Call>{logged(kCallReadFile, {2 * 4 + 19, 0x80180000, 0, 0x100})}));
}

// With nothing to load, the pending flag must end at 0; otherwise a script waiting for the music
// load would not get past it.
TEST_F(MusicTest, SelectingTrack255StopsTheMusicWithNothingToLoad) {
  playing();
  command("field_event_select_music_keep", {O::immediate(255)});
  EXPECT_EQ(word(kSelectedTrack), 255u);
  EXPECT_EQ(word(kMusicStarted), 0u);
  EXPECT_EQ(sword(kLoadPending), 0);
  EXPECT_EQ(count_calls(kCallSelectDirectory), 0u);
}

// The leading byte chooses the cell, 0 for encounters and 2 for events, and writing one leaves the
// other alone. 0x105 is stored as 5.
TEST_F(MusicTest, BattleSoundSetsKeepTheLowByte) {
  const auto name = "field_event_set_battle_sounds";
  EXPECT_EQ(command(name, {O::byte(0), O::immediate(0x105)}), went(name, 4, false));
  EXPECT_EQ(byte(kWorkEncounterBattleSounds), 5u);
  command(name, {O::byte(2), O::immediate(3)});
  EXPECT_EQ(byte(kWorkEventBattleSounds), 3u);
  EXPECT_EQ(byte(kWorkEncounterBattleSounds), 5u);
}

// ---- One-shot effects, emitters, range and listener.

TEST_F(CommandTest, PlaySoundUsesVoiceThreeAndSoundZeroStopsIt) {
  set(kWorkLastSoundEffect, 0x77);
  const auto name = "field_event_play_sound";
  EXPECT_EQ(command(name, {O::immediate(0)}), went(name, 3, false));
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallStopEffect, {6})}));
  EXPECT_EQ(word(kWorkLastSoundEffect), 0x77u);
  clear_calls();
  command(name, {O::immediate(0x12)});
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallStopEffect, {6}),
                                        logged(kCallPlayEffect, {0x12, 6, 127, 64})}));
  EXPECT_EQ(word(kWorkLastSoundEffect), 0x12u);
}

// Slot 9 AND 7 is 1, which doubles to channel argument 2.
TEST_F(CommandTest, OnlyTheLowThreeBitsOfAChannelSlotCount) {
  const auto name = "field_event_play_sound_effect_pair";
  EXPECT_EQ(command(name, {O::immediate(0x13), O::immediate(9)}), went(name, 5, false));
  EXPECT_EQ(calls({kCallPlayEffect}),
            (std::vector<Call>{logged(kCallPlayEffect, {0x13, 2, 127, 64})}));
}

// The operands are sound, pan, volume, while the driver is called with volume before pan. The full
// form adds a voice, 5 here, giving channel argument 10. Neither form records its sound as the
// last one played.
TEST_F(CommandTest, TheVolumeAndPanCommandsReadThePanBeforeTheVolume) {
  const auto effect = "field_event_play_sound_effect";
  EXPECT_EQ(command(effect, {O::immediate(0x14), O::immediate(20), O::immediate(100)}),
            went(effect, 7, false));
  const auto full = "field_event_play_sound_effect_full";
  EXPECT_EQ(
      command(full, {O::immediate(0x15), O::immediate(30), O::immediate(90), O::immediate(5)}),
      went(full, 9, false));
  EXPECT_EQ(calls({kCallPlayEffect}),
            (std::vector<Call>{logged(kCallPlayEffect, {0x14, 6, 100, 20}),
                               logged(kCallPlayEffect, {0x15, 10, 90, 30})}));
  EXPECT_EQ(word(kWorkLastSoundEffect), 0u);
}

struct EmitterSetting {
  const char* routine;
  s32 sound;
  u8 mode;
};

class SetEmitterTest : public CommandTest, public ::testing::WithParamInterface<EmitterSetting> {};

// Actor 2 already holds sound 0x40 in slot 1. The old sound must stop and its slot be freed before
// the slot could be matched to the new sound. The volume keeps its low byte, 0x1F0 to 0xF0. Sound
// 0 gives mode 255 from either routine; otherwise the routine decides between 0 and 0x80.
TEST_P(SetEmitterTest, SettingAnEmitterStopsTheActorsPlayingSoundAndFreesItsSlot) {
  const EmitterSetting& e = GetParam();
  set_emitter(2, 0x40, 127);
  set_slot(1, 2, 0x40);
  EXPECT_EQ(command(e.routine, {O::immediate(e.sound), O::immediate(0x1F0)}, 2),
            went(e.routine, 5, false));
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallStopEffect, {2})}));
  EXPECT_EQ(slot(1), (std::pair<u16, u16>{kFree, kFree}));
  EXPECT_EQ(half(field.actor(2) + kActorSound), static_cast<u16>(e.sound));
  EXPECT_EQ(byte(field.actor(2) + kActorSoundVolume), 0xF0u);
  EXPECT_EQ(byte(field.actor(2) + kActorSoundMode), e.mode);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SetEmitterTest,
    ::testing::Values(EmitterSetting{"field_event_set_sound_emitter", 0x41, 0},
                      EmitterSetting{"field_event_set_sound_emitter_80", 0x41, 0x80},
                      EmitterSetting{"field_event_set_sound_emitter", 0, 255},
                      EmitterSetting{"field_event_set_sound_emitter_80", 0, 255}));

// Both values are plain halfword stores, with no scaling or doubling.
TEST_F(CommandTest, RangeAndListenerAreStoredAsTheyCome) {
  const auto range = "field_event_set_emitter_range";
  EXPECT_EQ(command(range, {O::immediate(1023)}), went(range, 3, false));
  EXPECT_EQ(half(kWorkEmitterRange), 1023u);
  const auto listener = "field_event_set_listener";
  EXPECT_EQ(command(listener, {O::immediate(2)}), went(listener, 3, false));
  EXPECT_EQ(half(kWorkListener), 2u);
}

// ---- The preset particle emitter.

struct PresetCase {
  // The kind operand and the node the started effect is expected to attach to.
  s32 kind;
  u32 node;
};

class PresetEmitterTest : public CommandTest, public ::testing::WithParamInterface<PresetCase> {};

// Sub-code 1 resets the templates for the running actor, sets template 0 and starts it; the
// reset's pattern in the speed shows the start saw the template as the command left it.
TEST_P(PresetEmitterTest, SubCodeOneStartsTemplateZeroOnTheRunningActor) {
  const PresetCase& c = GetParam();
  const auto name = "field_event_emitter";
  EXPECT_EQ(command(name, {O::byte(1), O::immediate(7), O::immediate(c.kind), O::immediate(9)}, 2),
            went(name, 8, false));
  // The reset's fill byte repeated over a whole word, as it appears in a field the command has not
  // written.
  constexpr u32 kPattern = kTemplatePattern * 0x01010101u;
  EXPECT_EQ(
      calls(),
      (std::vector<Call>{
          logged(kCallResetTemplates, {2}),
          logged(kCallStartEffect, {2, 1 | 4096u << 16, 16 | 0x14u << 16, c.node << 16, kPattern}),
      }));
}

// Only a kind of 39 attaches to node 32.
INSTANTIATE_TEST_SUITE_P(Kinds, PresetEmitterTest,
                         ::testing::Values(PresetCase{39, 32}, PresetCase{0, 34},
                                           PresetCase{38, 34}, PresetCase{40, 34},
                                           PresetCase{39 + 256, 34}));

// The variable is resolved before the comparison with 39. The node is in the upper half of the
// fourth logged argument.
TEST_F(CommandTest, ThePresetEmittersKindMayComeFromAVariable) {
  set_half(L::kEventVariables + 2 * 5, 39);
  const auto name = "field_event_emitter";
  command(name, {O::byte(1), O::immediate(0), O::variable(5), O::immediate(0)});
  ASSERT_EQ(calls({kCallStartEffect}).size(), 1u);
  EXPECT_EQ(calls({kCallStartEffect})[0].args.at(3) >> 16, 32u);
}

// Sub-code 0 steps over the two bytes; any other leaves pc where the command began, so that it
// runs again at the actor's next step, and starts nothing.
TEST_F(CommandTest, ThePresetEmittersOtherSubCodesStartNothing) {
  const auto name = "field_event_emitter";
  EXPECT_EQ(command(name, {O::byte(0)}), went(name, 2, false));
  EXPECT_TRUE(calls().empty());
  // The outcome is spelled out because the command does not yield here, whereas unchanged()
  // expects a yield.
  for (s32 sub : {2, 255}) {
    EXPECT_EQ(command(name, {O::byte(sub), O::immediate(0), O::immediate(39), O::immediate(0)}),
              (Outcome{static_cast<u16>(extended(name) ? 1 : 0), false}))
        << sub;
    EXPECT_TRUE(calls().empty()) << sub;
  }
}

}  // namespace
}  // namespace field_music_commands_test
}  // namespace field_music_test

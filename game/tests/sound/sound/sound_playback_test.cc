// Sequence playback control: creation from music data, play, fades and their wake-up, tempo,
// stop and resume, release, the update requests, and where the tick is held off.
#include "mode/global_addresses.h"
#include "sound_seq_fixture.h"

namespace sound_seq_test {
namespace sound_playback_test {
namespace {

using namespace qel_testkit::sound;

constexpr u32 kFirstStateAddress = 0x80120000;  // voice states the tests make
constexpr u16 kStoppedByFade = 0x0100;

// Three channels, the first without data: they play on no voice, voice 0 and voice 1.
Music three_channels(std::int16_t bank = 9) {
  return {.sequence = 0x42,
          .wave_bank = bank,
          .unk18 = 0x33,
          .reverb_type = 3,
          .reverb_depth = 0x40,
          .reverb_delay = 7,
          .reverb_feedback = 9,
          .channels = {{}, {0x90}, {0x7F, 0x10, 0x90}}};
}

class Playback : public Sequences {
 protected:
  // A voice state of a priority, somewhere outside the sequences.
  u32 voice_state(u32 n, u16 priority) {
    const u32 address = kFirstStateAddress + 0x40 * n;
    set_half(address + state::kPriority, priority);
    return address;
  }
  u32 fast_key_offs() { return word(sound_test::kFastKeyOff); }
};

TEST_F(Playback, ARecordIsTheHeadAndItsChannels) {
  for (const auto& [channels, size] :
       {std::pair<u32, u32>{0, 148}, {1, 492}, {3, 1180}, {16, 5652}}) {
    EXPECT_EQ(call(kGetSeqSize, channels), size) << channels;
  }
}

TEST_F(Playback, CreationReadsTheHeaderAndLinksTheSequenceNotPlaying) {
  const u32 bank = load_bank(0, {.key = 9, .instruments = {sine_instrument()}});
  const u32 seq = create(three_channels());
  ASSERT_NE(seq, 0u);
  EXPECT_EQ(listed(), std::vector<u32>{seq});
  EXPECT_EQ(block_end(seq), seq + 1180);
  EXPECT_EQ(word(seq + seq::kHeader), kData);
  EXPECT_EQ(word(seq + seq::kTable), 0u);
  EXPECT_EQ(seq_flags(seq), 0x0001);
  EXPECT_EQ(half(seq + seq::kUnk12), 0x42);
  EXPECT_EQ(byte(seq + seq::kChannels), 3);
  EXPECT_EQ(half(seq + seq::kUnk16), 9);
  EXPECT_EQ(half(seq + seq::kUnk18), 0x33);
  EXPECT_EQ(byte(seq + seq::kReverbType), 3);
  EXPECT_EQ(half(seq + seq::kReverbDepth), 0x4000);
  EXPECT_EQ(byte(seq + seq::kReverbDelay), 7);
  EXPECT_EQ(byte(seq + seq::kReverbFeedback), 9);
  EXPECT_EQ(word(seq + seq::kVoices), 0x6u);
  EXPECT_EQ(word(seq + seq::kMuted), 0u);
  // Playback reset: full level, tempo 256, rate 102.
  EXPECT_EQ(word(seq + seq::kFade), 0x7F000000u);
  EXPECT_EQ(word(seq + seq::kTempo), 0x1000000u);
  EXPECT_EQ(word(seq + seq::kRate), 0x660000u);
  EXPECT_EQ(word(seq + seq::kTickStep), 0x6600u);
  EXPECT_EQ(word(seq + seq::kUnk50), 0x10000u);
  // The driver asks sequences for their reverb (0x1000 of 0xB801): type, depth, delay, feedback.
  EXPECT_EQ(records(kTagReverb), (std::vector<Logged>{{kTagReverb, {3, 0x4000, 7, 9, 0}}}));
  EXPECT_EQ(records(kTagInstrument),
            (std::vector<Logged>{{kTagInstrument, {0, channel(seq, 1), 0}},
                                 {kTagInstrument, {0, channel(seq, 2), 0}}}));
  EXPECT_EQ(word(channel(seq, 1) + ch::kInstruments), bank);
  EXPECT_EQ(errors(), std::vector<u32>{});
}

TEST_F(Playback, ChannelsWithDataStartOnTheirVoicesAndAChannelWithoutStaysOff) {
  const MusicFile file = place(three_channels());
  const u32 seq = call(kCreateSeq, kData);
  EXPECT_EQ(half(channel(seq, 0) + ch::kFlags), 0);
  EXPECT_EQ(half(channel(seq, 0) + ch::kFlags2), 0);
  for (u32 k = 1; k < 3; ++k) {
    const u32 c = channel(seq, k);
    SCOPED_TRACE(k);
    EXPECT_EQ(half(c + ch::kFlags), 0x0401);
    EXPECT_EQ(half(c + ch::kFlags2), 0x0170);
    EXPECT_EQ(byte(c + ch::kVoiceBit), k);
    EXPECT_EQ(byte(c + ch::kPriority), 16);
    EXPECT_EQ(word(c + ch::kId), 0x42u);
    EXPECT_EQ(word(c + ch::kStart), kData + file.offsets[k]);
    EXPECT_EQ(word(c + ch::kPosition), kData + file.offsets[k]);
    EXPECT_EQ(half(c + ch::kTranspose), 60);
    EXPECT_EQ(half(c + ch::kGate), 15);
    EXPECT_EQ(half(c + ch::kLoopDepth), 0xFFFF);
    EXPECT_EQ(half(c + ch::kVolume), 0x6000);
    EXPECT_EQ(word(c + ch::kLevel), 0x7F000000u);
    EXPECT_EQ(half(c + ch::kPan), 0x4000);
    EXPECT_EQ(byte(c + ch::kUnk25), 9);
    EXPECT_EQ(byte(c + ch::kVoice), k - 1);
    EXPECT_EQ(half(c + ch::kState + state::kPriority), 256);
    EXPECT_EQ(half(c + ch::kState + state::kMode), 0);
    EXPECT_EQ(owner(k - 1), state_of(seq, k));
  }
  EXPECT_EQ(owner(2), 0u);
  EXPECT_EQ(fast_key_offs(), 0x3u);
}

TEST_F(Playback, MutedChannelsAndTheSequencesChannelFlagStartWithTheirBits) {
  const u32 seq = create(three_channels());
  set(seq + seq::kMuted, 0x4);
  set_half(seq + seq::kFlags, 0x0005);
  call(kStartSeqChannels, seq);
  EXPECT_EQ(half(channel(seq, 1) + ch::kFlags), 0x0405);
  EXPECT_EQ(half(channel(seq, 2) + ch::kFlags), 0x0425);
  EXPECT_EQ(word(seq + seq::kVoices), 0x6u);
}

struct BankCase {
  std::int16_t id;
  bool banks;
  int want;  // index of the bank loaded, -1 for none
};

class ChannelBank : public Playback, public ::testing::WithParamInterface<BankCase> {};

// The sequence's bank by its id, else the first listed, else none and no instrument chosen.
TEST_P(ChannelBank, ChannelsPlayFromTheNamedBankOrTheFirstListed) {
  const BankCase& c = GetParam();
  std::vector<u32> copies;
  if (c.banks) {
    copies.push_back(load_bank(0, {.key = 3, .instruments = {sine_instrument()}}));
    copies.push_back(load_bank(1, {.key = 9, .instruments = {sine_instrument()}}));
  }
  const u32 seq = create(three_channels(c.id));
  const u32 want = c.want < 0 ? 0 : copies[static_cast<std::size_t>(c.want)];
  EXPECT_EQ(word(channel(seq, 2) + ch::kInstruments), want);
  EXPECT_EQ(records(kTagInstrument).size(), c.want < 0 ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Playback, ChannelBank,
                         ::testing::Values(BankCase{9, true, 1}, BankCase{5, true, 0},
                                           BankCase{9, false, -1}));

TEST_F(Playback, DrumEntriesFillTheTableAfterTheChannels) {
  Music music = three_channels();
  music.drums = {{5, 1, 60, 0xEE, 0x40}, {95, 2, 61, 0, 0x7F}, {96, 9, 9, 9, 9}};
  const u32 seq = create(music);
  const u32 table = seq + kHead + 3 * kChannel;
  EXPECT_EQ(block_end(seq), table + 384);
  EXPECT_EQ(word(seq + seq::kTable), table);
  EXPECT_EQ(word(table + 4 * 5), 0x40EE3C01u);
  EXPECT_EQ(word(table + 4 * 95), 0x7F003D02u);
  // Every other entry is empty, and an index past the table writes nothing.
  u32 others = 0;
  for (u32 k = 0; k < 96; ++k) others |= (k == 5 || k == 95) ? 0 : word(table + 4 * k);
  EXPECT_EQ(others, 0u);
  EXPECT_EQ(word(table + 4 * 96), 0u);
}

// Creation already takes voices 0 to n - 2, cutting what plays there, but not from a holder of
// higher priority.
TEST_F(Playback, CreationTakesItsVoicesExceptFromHigherPriorities) {
  const u32 lower = voice_state(0, 255);
  const u32 equal = voice_state(1, 256);
  const u32 higher = voice_state(2, 300);
  call(kClaim, lower, 0);
  call(kClaim, equal, 1);
  call(kClaim, higher, 2);
  set(sound_test::kFastKeyOff, 0);
  const u32 seq = create({.channels = {{0x90}, {0x90}, {0x90}, {0x90}}});
  EXPECT_EQ(owner(0), state_of(seq, 1));
  EXPECT_EQ(owner(1), state_of(seq, 2));
  EXPECT_EQ(owner(2), higher);
  EXPECT_EQ(fast_key_offs(), 0x3u);
  EXPECT_EQ(word(sound_test::kPendingKeyOn), 0u);
  EXPECT_EQ(seq_flags(seq) & 0x8000, 0);
}

TEST_F(Playback, WithoutPoolMemoryNothingIsMade) {
  ASSERT_NE(call(kAllocLow, 25000), 0u);
  const std::vector<u32> blocks = pool_blocks();
  EXPECT_EQ(create(three_channels()), 0u);
  EXPECT_EQ(errors(), std::vector<u32>{30});
  EXPECT_EQ(listed(), std::vector<u32>{});
  EXPECT_EQ(pool_blocks(), blocks);
}

// The adapter plays what it made: a failed creation reports the missing sequence too.
TEST_F(Playback, TheAdapterPlaysMusicFromTheModesBufferAtTheLevelsLowByte) {
  constexpr u32 kMusicBuffer = game_globals::mode_music_buffer;
  place(three_channels(), kMusicBuffer);
  const u32 seq = call(kCreateAndPlaySeq, 0x140, 7, 8);
  ASSERT_NE(seq, 0u);
  EXPECT_EQ(listed(), std::vector<u32>{seq});
  EXPECT_EQ(word(seq + seq::kHeader), kMusicBuffer);
  EXPECT_EQ(seq_flags(seq), 0x8001);
  EXPECT_EQ(word(seq + seq::kFade), 0x40000000u);

  ASSERT_NE(call(kAllocLow, 23000), 0u);
  EXPECT_EQ(call(kCreateAndPlaySeq, 127, 0, 0), 0u);
  EXPECT_EQ(errors(), (std::vector<u32>{30, 5}));
}

// A 0-channel sequence is a bare head, and nothing that walks channels touches what follows.
TEST_F(Playback, ASequenceWithoutChannelsIsOnlyItsHead) {
  const u32 seq = create({.sequence = 1});
  ASSERT_NE(seq, 0u);
  EXPECT_EQ(block_end(seq), seq + 148);
  EXPECT_EQ(word(seq + seq::kVoices), 0u);
  fill(seq + kHead, kChannel, 0xA5);
  const auto after = bytes(seq + kHead, kChannel);
  const auto owners = bytes(sound_test::kVoiceOwners, 96);
  set(sound_test::kFastKeyOff, 0);
  call(kStartSeqChannels, seq);
  call(kReleaseSeqVoices, seq);
  call(kRestartSeq, seq);
  call(kRequestChannelUpdates, 0x0100, seq);
  call(kRequestKeyOn, seq);
  call(kRequestVoiceUpdates, seq);
  EXPECT_EQ(bytes(seq + kHead, kChannel), after);
  EXPECT_EQ(bytes(sound_test::kVoiceOwners, 96), owners);
  EXPECT_EQ(fast_key_offs(), 0u);
  EXPECT_EQ(errors(), std::vector<u32>{});
}

TEST_F(Playback, PlayingStartsFromTheBeginningAtTheLevel) {
  const MusicFile file = place(three_channels());
  const u32 seq = call(kCreateSeq, kData);
  call(kPlaySeq, seq, 127);
  // As if it had played a while: moved on, slowed, its voice 0 written and keyed on.
  set(channel(seq, 1) + ch::kPosition, kData + 0x30);
  set(seq + seq::kTempo, 0x800000);
  set_half(state_of(seq, 1) + state::kFlags, 0);
  set(sound_test::kPendingKeyOn, 0x1);
  set(sound_test::kFastKeyOff, 0);
  call(kPlaySeq, seq, 64);
  EXPECT_EQ(seq_flags(seq), 0x8001);
  EXPECT_EQ(word(channel(seq, 1) + ch::kPosition), kData + file.offsets[1]);
  EXPECT_EQ(word(seq + seq::kTempo), 0x1000000u);
  EXPECT_EQ(word(seq + seq::kFade), 0x40000000u);
  EXPECT_EQ(half(seq + seq::kFadeTarget), 0x4000);
  // A playing sequence is stopped first: its voices given back, then taken anew.
  EXPECT_EQ(owner(0), state_of(seq, 1));
  EXPECT_EQ(half(state_of(seq, 1) + state::kFlags), 0xFFFF);
  EXPECT_EQ(word(sound_test::kPendingKeyOn), 0u);
  EXPECT_EQ(fast_key_offs(), 0x3u);
}

TEST_F(Playback, PlayHoldsTheTickOffWhileItReadsAndStartsAndCreationDoesNot) {
  load_bank(0, {.key = 9, .instruments = {sine_instrument()}});
  clear_logs();
  const u32 seq = create(three_channels());
  for (const Logged& r : records()) EXPECT_EQ(r.words.back(), 0u) << "created";
  EXPECT_TRUE(tick_enabled());
  clear_logs();
  call(kPlaySeq, seq, 100);
  const auto played = records();
  ASSERT_EQ(played.size(), 3u);
  for (const Logged& r : played) EXPECT_EQ(r.words.back(), 1u) << "played";
  EXPECT_TRUE(tick_enabled());
}

// Played at level 0, then as the tick leaves it when it finds the fade at 0: stopped with 0x0100
// set. The channels' flags say which had a note, which drums, which are muted, which ended.
class Woken : public Playback {
 protected:
  void SetUp() override {
    Playback::SetUp();
    seq = create({.channels = {{0x90}, {0x90}, {0x90}, {0x90}, {0x90}}});
    call(kPlaySeq, seq, 0);
    call(kStopSeq, seq);
    set_half(seq + seq::kFlags, seq_flags(seq) | kStoppedByFade);
    const u16 notes[] = {0x0101, 0x0501, 0x0111, 0x0121, 0x0401};
    for (u32 k = 0; k < 5; ++k) {
      set_half(channel(seq, k) + ch::kFlags, notes[k]);
      set_half(channel(seq, k) + ch::kFlags2, 0);
      set_half(state_of(seq, k) + state::kFlags, 0);
    }
    set_half(channel(seq, 4) + ch::kFlags, 0);  // ended
    clear_logs();
  }
  std::vector<u16> requests() {
    std::vector<u16> out;
    for (u32 k = 0; k < 5; ++k) out.push_back(half(channel(seq, k) + ch::kFlags2));
    return out;
  }
  std::vector<u16> voice_updates() {
    std::vector<u16> out;
    for (u32 k = 0; k < 5; ++k) out.push_back(half(state_of(seq, k) + state::kFlags));
    return out;
  }
  u32 seq = 0;
};

TEST_F(Woken, AFadeAboveZeroWakesItAndKeysOnTheChannelsThatHadANote) {
  call(kSetSeqFade, seq, 100, 0);
  EXPECT_EQ(seq_flags(seq), 0x8001);
  // Key-on for running channels with a note, neither drum nor muted; volumes for all running.
  EXPECT_EQ(requests(), (std::vector<u16>{0x0101, 0x0101, 0x0100, 0x0100, 0}));
  EXPECT_EQ(voice_updates(), (std::vector<u16>{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0}));
  EXPECT_EQ(records(kTagReverb).size(), 1u);
  EXPECT_EQ(records(kTagReverb)[0].words.back(), 1u);
  EXPECT_TRUE(tick_enabled());
}

TEST_F(Woken, AFadeSlideAboveZeroWakesItToo) {
  call(kSetSeqFade, seq, 127, 240);
  EXPECT_EQ(seq_flags(seq), 0x8001);
  EXPECT_EQ(requests(), (std::vector<u16>{0x0001, 0x0001, 0, 0, 0}));
}

TEST_F(Woken, AFadeToZeroLeavesItAsleep) {
  call(kSetSeqFade, seq, 0, 0);
  EXPECT_EQ(seq_flags(seq), 0x0101);
  EXPECT_EQ(requests(), (std::vector<u16>{0x0100, 0x0100, 0x0100, 0x0100, 0}));
  EXPECT_EQ(voice_updates(), (std::vector<u16>{0, 0, 0, 0, 0}));
  EXPECT_EQ(records(), std::vector<Logged>{});
}

TEST_F(Woken, WithoutTheDriversReverbFlagTheWakeUpKeepsTheReverb) {
  set_half(sound_test::kDriverFlags, 0xA801);
  call(kSetSeqFade, seq, 100, 0);
  EXPECT_EQ(seq_flags(seq), 0x8001);
  EXPECT_EQ(records(kTagReverb), std::vector<Logged>{});
}

// Playing a sequence its fade stopped wakes it inside the play; that wake-up's release ends
// the play's hold-off, and the tick is enabled at the end either way.
TEST_F(Woken, PlayingItAgainWakesItInsideThePlay) {
  call(kPlaySeq, seq, 90);
  EXPECT_EQ(seq_flags(seq), 0x8001);
  const auto reverbs = records(kTagReverb);
  ASSERT_EQ(reverbs.size(), 2u);  // the header's, then the wake-up's
  EXPECT_EQ(reverbs[1].words.back(), 1u);
  EXPECT_TRUE(tick_enabled());
}

TEST_F(Playback, ImmediateFadeSetsTheLevelAndAsksRunningChannelsForVolumes) {
  const u32 seq = create(three_channels());
  for (u32 k = 0; k < 3; ++k) set_half(channel(seq, k) + ch::kFlags2, 0);
  set_half(seq + seq::kFadeFrames, 5);
  call(kSetSeqFade, seq, 64, 0);
  EXPECT_EQ(word(seq + seq::kFade), 0x40000000u);
  EXPECT_EQ(half(seq + seq::kFadeTarget), 0x4000);
  EXPECT_EQ(half(seq + seq::kFadeFrames), 0);
  EXPECT_EQ(half(channel(seq, 0) + ch::kFlags2), 0);
  EXPECT_EQ(half(channel(seq, 1) + ch::kFlags2), 0x0100);
  EXPECT_EQ(half(channel(seq, 2) + ch::kFlags2), 0x0100);
}

TEST_F(Playback, AFadeSlideLeavesTheStepsToTheTick) {
  const u32 seq = create(three_channels());
  for (u32 k = 0; k < 3; ++k) set_half(channel(seq, k) + ch::kFlags2, 0);
  call(kSetSeqFade, seq, 0, 100);
  EXPECT_EQ(half(seq + seq::kFadeFrames), 100);
  EXPECT_EQ(static_cast<s32>(word(seq + seq::kFadeStep)), (-0x7F0000 / 100) * 256);
  EXPECT_EQ(word(seq + seq::kFade), 0x7F000000u);
  EXPECT_EQ(half(seq + seq::kFadeTarget), 0);
  EXPECT_EQ(half(channel(seq, 1) + ch::kFlags2), 0);
}

TEST_F(Playback, AFadeSlideToTheLevelItHasWritesOnlyTheTarget) {
  const u32 seq = create(three_channels());
  set_half(seq + seq::kFadeFrames, 7);
  set(seq + seq::kFadeStep, 0x1234);
  set_half(seq + seq::kFadeTarget, 0);
  call(kSetSeqFade, seq, 127, 30);
  EXPECT_EQ(half(seq + seq::kFadeTarget), 0x7F00);
  EXPECT_EQ(half(seq + seq::kFadeFrames), 7);
  EXPECT_EQ(word(seq + seq::kFadeStep), 0x1234u);
  EXPECT_EQ(word(seq + seq::kFade), 0x7F000000u);
}

struct TempoCase {
  s32 tempo, ticks;
  u32 value, step, tick_step;
  s16 frames, target;
};

class Tempo : public Playback, public ::testing::WithParamInterface<TempoCase> {};

// From tempo 256 and rate 50; the step is in the tempo's own unit, not scaled.
TEST_P(Tempo, SetsOrSlidesTheTempo) {
  const TempoCase& c = GetParam();
  const u32 seq = create(three_channels());
  set(seq + seq::kRate, 50 << 16);
  set(seq + seq::kTickStep, 0x1111);
  set(seq + seq::kTempoStep, 0x2222);
  set_half(seq + seq::kTempoFrames, 3);
  call(kSetSeqTempo, seq, static_cast<u32>(c.tempo), static_cast<u32>(c.ticks));
  EXPECT_EQ(word(seq + seq::kTempo), c.value);
  EXPECT_EQ(word(seq + seq::kTempoStep), c.step);
  EXPECT_EQ(word(seq + seq::kTickStep), c.tick_step);
  EXPECT_EQ(shalf(seq + seq::kTempoFrames), c.frames);
  EXPECT_EQ(shalf(seq + seq::kTempoTarget), c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Playback, Tempo,
    ::testing::Values(TempoCase{0, 0, 0x1000000, 0x2222, 256 * 50, 0, 256},
                      TempoCase{344, 0, 344 << 16, 0x2222, 344 * 50, 0, 344},
                      TempoCase{344, 10, 0x1000000, (88 << 16) / 10, 0x1111, 10, 344},
                      TempoCase{128, 3, 0x1000000, static_cast<u32>(-(128 << 16) / 3), 0x1111, 3,
                                128},
                      TempoCase{0, 10, 0x1000000, 0x2222, 0x1111, 3, 256}));

TEST_F(Playback, StoppingReleasesTheVoicesAndKeepsEverythingElse) {
  const u32 seq = create(three_channels());
  call(kPlaySeq, seq, 127);
  set(channel(seq, 1) + ch::kPosition, kData + 0x31);
  set(seq + seq::kFade, 0x30000000);
  set(sound_test::kFastKeyOff, 0);
  call(kStopSeq, seq);
  EXPECT_EQ(seq_flags(seq), 0x0001);
  EXPECT_EQ(owner(0), 0u);
  EXPECT_EQ(owner(1), 0u);
  EXPECT_EQ(fast_key_offs(), 0x3u);
  EXPECT_EQ(word(channel(seq, 1) + ch::kPosition), kData + 0x31);
  EXPECT_EQ(half(channel(seq, 1) + ch::kFlags), 0x0401);
  EXPECT_EQ(word(seq + seq::kFade), 0x30000000u);
  EXPECT_EQ(listed(), std::vector<u32>{seq});
}

TEST_F(Playback, ANullSequenceToPlayStopOrRestartOnlyReportsError5) {
  for (const u32 entry : {kPlaySeq, kStopSeq, kRestartSeq}) {
    clear_logs();
    const auto ram = bytes(0x80000000, 0x100);
    call(entry, 0, 127);
    EXPECT_EQ(errors(), std::vector<u32>{5}) << entry;
    EXPECT_EQ(bytes(0x80000000, 0x100), ram) << entry;
  }
}

// The resume fades in from 0 over 240 ticks and wakes the sequence at once; the channels go on
// from where they were and take their instruments' sample addresses from the bank again.
TEST_F(Playback, AfterStopAndRestartTheMusicGoesOnAndIsFullOneSecondLater) {
  const u32 bank = load_bank(
      0, {.key = 9, .instruments = {sine_instrument(), square_instrument(), noise_instrument()}});
  const WaveBankFile& f = bank_files[0];
  const u32 seq = create(three_channels());
  call(kPlaySeq, seq, 127);
  set(channel(seq, 1) + ch::kPosition, kData + 0x31);
  set_half(channel(seq, 1) + ch::kFlags, 0x0101);
  set_half(channel(seq, 1) + ch::kFlags2, 0);
  set_half(channel(seq, 2) + ch::kFlags2, 0);
  module.memory().base()[channel(seq, 2) + ch::kInstrument] = 2;
  call(kStopSeq, seq);
  clear_logs();
  call(kRestartSeq, seq);
  EXPECT_EQ(seq_flags(seq), 0x8001);
  EXPECT_EQ(word(seq + seq::kFade), 0u);
  EXPECT_EQ(half(seq + seq::kFadeFrames), 240);
  EXPECT_EQ(half(seq + seq::kFadeTarget), 0x7F00);
  EXPECT_EQ(word(channel(seq, 1) + ch::kPosition), kData + 0x31);
  EXPECT_EQ(half(channel(seq, 1) + ch::kFlags2), 0x0001);  // it had a note
  EXPECT_EQ(half(channel(seq, 2) + ch::kFlags2), 0);
  const u32 address = word(bank + 40);
  EXPECT_EQ(word(channel(seq, 2) + ch::kInstruments), bank);
  EXPECT_EQ(word(state_of(seq, 2) + state::kSampleStart), address + f.starts[2]);
  EXPECT_EQ(word(state_of(seq, 2) + state::kSampleLoop), f.starts[2] + 1 * 16);
  EXPECT_EQ(word(state_of(seq, 1) + state::kSampleStart), address + f.starts[0]);
  EXPECT_EQ(word(state_of(seq, 1) + state::kSampleLoop), f.starts[0] + 2 * 16);
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(half(state_of(seq, k) + state::kFlags), 0xFFFF) << k;
  EXPECT_EQ(records(kTagReverb).size(), 1u);
  // The voices come back with the following key-ons, not now.
  EXPECT_EQ(owner(0), 0u);
  // The tick's fade steps: short of full level after 239, on it at the 240th.
  const u32 fade = seq + seq::kFade;
  EXPECT_LT(call(kStepSlide, fade, 239), 0x7F000000u);
  EXPECT_EQ(call(kStepSlide, fade, 1), 0x7F000000u);
  EXPECT_EQ(half(seq + seq::kFadeFrames), 0);
}

// A bank released between stop and restart leaves its channels without instruments; an
// instrument number past the bank's table (the music data's, kept by the channel) is refused as
// selecting it is. Either way the old sample addresses stay and the restart goes on.
TEST_F(Playback, RestartingReadsNoInstrumentOfAReleasedBankOrPastItsTable) {
  struct Case {
    const char* what;
    bool released;
    u8 instrument;
  };
  const u32 bank = load_bank(0, {.key = 9, .instruments = {sine_instrument()}});
  u32 data = kData;
  // The release comes last: the bank is the one the other cases keep.
  for (const Case& c : {Case{"one past the table", false, 1},
                        Case{"far past the table", false, 200}, Case{"released", true, 0}}) {
    SCOPED_TRACE(c.what);
    clear_logs();
    const u32 seq = create(three_channels(), data);
    data += 0x1000;
    call(kPlaySeq, seq, 127);
    set(state_of(seq, 1) + state::kSampleStart, 0x5000);
    set(state_of(seq, 1) + state::kSampleLoop, 0x5010);
    module.memory().base()[channel(seq, 1) + ch::kInstrument] = c.instrument;
    call(kStopSeq, seq);
    if (c.released) call(kReleaseWaveBank, bank);
    call(kRestartSeq, seq);
    EXPECT_EQ(word(channel(seq, 1) + ch::kInstruments), c.released ? 0u : bank);
    EXPECT_EQ(word(state_of(seq, 1) + state::kSampleStart), 0x5000u);
    EXPECT_EQ(word(state_of(seq, 1) + state::kSampleLoop), 0x5010u);
    EXPECT_EQ(half(state_of(seq, 1) + state::kFlags), 0xFFFF);
    EXPECT_EQ(module.memory().base()[channel(seq, 1) + ch::kInstrument], c.instrument);
    EXPECT_EQ(seq_flags(seq), 0x8001);
    EXPECT_EQ(errors(), std::vector<u32>{});
  }
}

TEST_F(Playback, StoppingAllLeavesTheEffectSetAlone) {
  // An effect channel set as the start-up makes it: flags 0x0002, its channel 0 on voice 8.
  const u32 effects = call(kAllocLow, kHead + kChannel);
  set_half(effects + seq::kFlags, 0x8002);
  module.memory().base()[effects + seq::kChannels] = 1;
  module.memory().base()[channel(effects, 0) + ch::kVoice] = 8;
  set_half(state_of(effects, 0) + state::kPriority, 256);
  call(kLinkSeq, effects);
  call(kClaim, state_of(effects, 0), 8);
  const u32 a = create(three_channels());
  const u32 b = create({.channels = {{0x90}, {}, {}, {0x90}}}, kData + 0x1000);
  call(kPlaySeq, a, 127);
  call(kPlaySeq, b, 127);
  call(kStopAllSeqs);
  EXPECT_EQ(seq_flags(a), 0x0001);
  EXPECT_EQ(seq_flags(b), 0x0001);
  EXPECT_EQ(seq_flags(effects), 0x8002);
  EXPECT_EQ(owner(0), 0u);
  EXPECT_EQ(owner(2), 0u);
  EXPECT_EQ(owner(8), state_of(effects, 0));
  EXPECT_EQ(listed(), (std::vector<u32>{b, a, effects}));
}

class Release : public Playback {
 protected:
  void SetUp() override {
    Playback::SetUp();
    a = create(three_channels());
    b = create(three_channels(), kData + 0x1000);
    c = create(three_channels(), kData + 0x2000);
  }
  u32 a = 0, b = 0, c = 0;
};

TEST_F(Release, ReleasingStopsUnlinksAndFreesTheRecord) {
  call(kPlaySeq, b, 127);
  call(kReleaseSeq, b);
  EXPECT_EQ(listed(), (std::vector<u32>{c, a}));
  const auto blocks = pool_blocks();
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), b), 0);
  EXPECT_EQ(seq_flags(b) & 0x8000, 0);
  EXPECT_EQ(owner(0), 0u);  // b's voices went with it
  EXPECT_EQ(errors(), std::vector<u32>{});
}

TEST_F(Release, ARecordNotFromThePoolIsUnlinkedButKept) {
  set_half(c + seq::kFlags, 0x4001);
  call(kReleaseSeq, c);
  EXPECT_EQ(listed(), (std::vector<u32>{b, a}));
  const auto blocks = pool_blocks();
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), c), 1);
}

TEST_F(Release, ASequenceNotListedReports15Then5AndChangesNothingElse) {
  const u32 loose = call(kAllocLow, kHead + 3 * kChannel);
  set(loose + seq::kHeader, kData);
  call(kPlaySeq, loose, 127);
  ASSERT_EQ(seq_flags(loose), 0x8001);
  clear_logs();
  const auto blocks = pool_blocks();
  call(kReleaseSeq, loose);
  EXPECT_EQ(errors(), (std::vector<u32>{15, 5}));
  EXPECT_EQ(listed(), (std::vector<u32>{c, b, a}));
  EXPECT_EQ(pool_blocks(), blocks);
  EXPECT_EQ(seq_flags(loose), 0x0001);  // a playing sequence is stopped first
  EXPECT_EQ(owner(0), 0u);
}

TEST_F(Release, TheSnapshotChainIsFreedAndALoopInItEnds) {
  const u32 s1 = call(kAllocLow, kHead);
  const u32 s2 = call(kAllocLow, kHead);
  set(a + seq::kSnapshot, s1);
  set(s1 + seq::kSnapshot, s2);
  set(s2 + seq::kSnapshot, s1);  // back to the first
  ASSERT_TRUE(qel_testkit::ends_within([&] { call(kReleaseSeq, a); }));
  call(kReleaseSeq, a);
  const auto blocks = pool_blocks();
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), s1), 0);
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), s2), 0);
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), a), 0);
  EXPECT_EQ(word(a + seq::kSnapshot), 0u);
}

TEST_F(Playback, APlaybackResetEmptiesTheSnapshotChainAndKeepsFlagsAndChannels) {
  const u32 seq = create(three_channels());
  const u32 snapshot = call(kAllocLow, kHead);
  set(seq + seq::kSnapshot, snapshot);
  set_half(seq + seq::kFlags, 0x8101);
  set(seq + seq::kPitch, 0x123456);
  set(seq + seq::kPan, 0x654321);
  set(seq + seq::kVoices, 0x6);
  const auto channels = bytes(channel(seq, 0), 3 * kChannel);
  call(kResetSeqPlayback, seq);
  EXPECT_EQ(word(seq + seq::kSnapshot), 0u);
  const auto blocks = pool_blocks();
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), snapshot), 0);
  EXPECT_EQ(seq_flags(seq), 0x8101);
  EXPECT_EQ(word(seq + seq::kPitch), 0u);
  EXPECT_EQ(word(seq + seq::kPan), 0u);
  EXPECT_EQ(word(seq + seq::kVoices), 0u);
  EXPECT_EQ(bytes(channel(seq, 0), 3 * kChannel), channels);
}

TEST_F(Playback, UpdateRequestsReachOnlyRunningChannels) {
  const u32 seq = create(three_channels());
  for (u32 k = 0; k < 3; ++k) {
    set_half(channel(seq, k) + ch::kFlags2, 0x0001);
    set_half(state_of(seq, k) + state::kFlags, 0x0004);
  }
  call(kRequestChannelUpdates, 0x0200, seq);
  call(kRequestVoiceUpdates, seq);
  EXPECT_EQ(half(channel(seq, 0) + ch::kFlags2), 0x0001);
  EXPECT_EQ(half(channel(seq, 1) + ch::kFlags2), 0x0201);
  EXPECT_EQ(half(channel(seq, 2) + ch::kFlags2), 0x0201);
  EXPECT_EQ(half(state_of(seq, 0) + state::kFlags), 0x0004);
  EXPECT_EQ(half(state_of(seq, 1) + state::kFlags), 0xFFFF);
  EXPECT_EQ(half(state_of(seq, 2) + state::kFlags), 0xFFFF);
}

TEST_F(Playback, LinkingPutsTheSequenceFirstAndEndsAnyHoldOff) {
  const u32 first = create(three_channels());
  const u32 other = call(kAllocLow, kHead);
  call(kHoldTick);
  call(kLinkSeq, other);
  EXPECT_EQ(listed(), (std::vector<u32>{other, first}));
  EXPECT_TRUE(tick_enabled());
}

}  // namespace
}  // namespace sound_playback_test
}  // namespace sound_seq_test

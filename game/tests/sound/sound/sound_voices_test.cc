// Voice ownership and key control: claims by priority, key requests, the pause's silence and
// restore, and the volume writes of the output modes.
#include "sound_fixture.h"

namespace sound_test {
namespace {

// Voice states (SoundChannel records) somewhere in RAM.
constexpr u32 kMusic = 0x80100000;
constexpr u32 kOther = 0x80100040;
constexpr u32 kEffect = 0x80100080;

// The three states differ by at most one in priority, 256 for kMusic and kOther and 255 for
// kEffect, so the tests meet both the tie and the narrowest refusal.
class Voices : public SoundModule {
 protected:
  void SetUp() override {
    SoundModule::SetUp();
    state(kMusic, 256);
    state(kOther, 256);
    state(kEffect, 255);
  }
  // A state holds its voice number at 0, its priority at 4 and its update flags at 6. The starting
  // number 0x55 is past the 24 voices, so a call that writes the member can't leave it looking
  // untouched.
  void state(u32 address, u16 priority) {
    set_half(address + 4, priority);
    set_half(address + 6, 0);
    set_half(address, 0x55);
  }
  u32 owner(u32 voice) { return word(kVoiceOwners + 4 * voice); }
  u16 flags(u32 state) { return half(state + 6); }
  u16 voice_member(u32 state) { return half(state); }
  u32 reg(u32 voice, u32 offset) { return half(kRegisters + 16 * voice + offset); }
  // The three request masks are compared as one value, so a bit queued in the wrong mask fails a
  // test just as a missing one does.
  struct Masks {
    u32 key_on, key_off, fast_key_off;
    bool operator==(const Masks&) const = default;
  };
  Masks masks() { return {word(kPendingKeyOn), word(kPendingKeyOff), word(kFastKeyOff)}; }
};

TEST_F(Voices, AFreeVoiceIsClaimedWithEveryRegisterToBeRewritten) {
  set(kPendingKeyOn, 1u << 9);
  call(kClaim, kMusic, 9);
  EXPECT_EQ(owner(9), kMusic);
  EXPECT_EQ(flags(kMusic), 0xFFFF);
  EXPECT_EQ(voice_member(kMusic), 9);
  // The key-on queued for voice 9 beforehand is dropped by the claim, and the voice gets a fast
  // key-off in its place.
  EXPECT_EQ(masks(), (Masks{0, 0, 1u << 9}));
}

TEST_F(Voices, ClaimingAVoiceAlreadyHeldOnlyCutsIt) {
  call(kKeyOn, kMusic, 3);
  // The key-on took a free voice and so set the flags to 0xFFFF. A small value is put in their
  // place to show whether the second claim marks the registers again.
  set_half(kMusic + 6, 0x0004);
  set(kFastKeyOff, 0);
  call(kClaim, kMusic, 3);
  EXPECT_EQ(flags(kMusic), 0x0004);
  // The key-on bit survives here, unlike in a claim that changes the owner.
  EXPECT_EQ(masks(), (Masks{1u << 3, 0, 1u << 3}));
}

TEST_F(Voices, OfEqualPrioritiesTheLaterClaimTakesTheVoice) {
  call(kClaim, kMusic, 10);
  call(kClaim, kOther, 10);
  EXPECT_EQ(owner(10), kOther);
  EXPECT_EQ(voice_member(kMusic), 10);  // kept, though the voice is gone
  set(kFastKeyOff, 0);
  // The owner table decides, not the state's own voice number: kMusic still says 10, yet its
  // release and key-off leave kOther's voice alone.
  call(kRelease, kMusic, 10);
  call(kKeyOff, kMusic, 10);
  EXPECT_EQ(owner(10), kOther);
  EXPECT_EQ(masks(), (Masks{0, 0, 0}));
}

TEST_F(Voices, ALowerPriorityNeitherTakesTheVoiceNorQueuesAKeyOn) {
  call(kClaim, kMusic, 12);
  set(kFastKeyOff, 0);
  // 255 against 256 is enough to be refused. Both ways of taking a voice are tried, and neither
  // may touch the loser's flags or voice number.
  call(kKeyOn, kEffect, 12);
  call(kClaim, kEffect, 12);
  EXPECT_EQ(owner(12), kMusic);
  EXPECT_EQ(flags(kEffect), 0);
  EXPECT_EQ(voice_member(kEffect), 0x55);
  EXPECT_EQ(masks(), (Masks{0, 0, 0}));
}

TEST_F(Voices, AKeyOnThatTakesAVoiceOverCutsItAndKeysItOn) {
  call(kClaim, kEffect, 15);
  set(kFastKeyOff, 0);
  call(kKeyOn, kMusic, 15);
  EXPECT_EQ(owner(15), kMusic);
  EXPECT_EQ(flags(kMusic), 0xFFFF);
  EXPECT_EQ(voice_member(kMusic), 15);
  // The fast key-off cuts the old sound and the key-on starts the new one, so both bits stand
  // together after a takeover.
  EXPECT_EQ(masks(), (Masks{1u << 15, 0, 1u << 15}));
}

TEST_F(Voices, AKeyOnOfAVoiceHeldKeepsItsFlags) {
  call(kClaim, kMusic, 4);
  set_half(kMusic + 6, 0x0001);
  set(kFastKeyOff, 0);
  call(kKeyOn, kMusic, 4);
  EXPECT_EQ(flags(kMusic), 0x0001);
  // No fast key-off is queued, as the voice didn't change hands.
  EXPECT_EQ(masks(), (Masks{1u << 4, 0, 0}));
}

TEST_F(Voices, ReleasingGivesTheVoiceBackAndCancelsItsKeyOn) {
  call(kKeyOn, kMusic, 23);
  set(kFastKeyOff, 0);
  call(kRelease, kMusic, 23);
  EXPECT_EQ(owner(23), 0u);
  EXPECT_EQ(masks(), (Masks{0, 0, 1u << 23}));
  // With priority 255 kEffect would have been refused while kMusic held the voice.
  call(kClaim, kEffect, 23);  // free again for any priority
  EXPECT_EQ(owner(23), kEffect);
}

TEST_F(Voices, AKeyOffIsAskedForOnlyByTheHolder) {
  call(kClaim, kMusic, 0);
  call(kKeyOff, kOther, 0);
  EXPECT_EQ(word(kPendingKeyOff), 0u);
  call(kKeyOff, kMusic, 0);
  EXPECT_EQ(word(kPendingKeyOff), 1u);
}

class VoicesOutOfRange : public Voices, public ::testing::WithParamInterface<u32> {};

TEST_P(VoicesOutOfRange, VoiceNumbersPastTwentyThreeChangeNothing) {
  const u32 voice = GetParam();
  // The calls run in a row without a reset, so an ownership wrongly recorded by one could also
  // show in what the next ones do.
  for (const u32 entry : {kClaim, kKeyOn, kKeyOff, kRelease}) call(entry, kMusic, voice);
  EXPECT_EQ(masks(), (Masks{0, 0, 0}));
  EXPECT_EQ(flags(kMusic), 0);
  EXPECT_EQ(bytes(kVoiceOwners, 24 * 4), std::vector<u8>(24 * 4, 0));
  // What lies after the owner table stays as it was.
  EXPECT_EQ(word(kVoiceOwners + 4 * 24), 0u);
}

// 24 is the first number past the table. 0x80000000 is negative when read as signed, so an upper
// bound compared as signed would let it through.
INSTANTIATE_TEST_SUITE_P(Voices, VoicesOutOfRange, ::testing::Values(24u, 0xFFu, 0x80000000u));

TEST_F(Voices, TheFastReleaseChangesOnlyTheLowSixBitsOfAdsr2) {
  for (u32 v = 0; v < 24; ++v) set_half(kRegisters + 16 * v + 10, 0xFFFF);
  call(kWriteRelease, 5);
  // The low six bits become 6 and the upper ten stay: 0xFFFF gives 0xFFC0 | 6, and 0x1234 below
  // gives 0x1200 | 6 = 0x1206.
  EXPECT_EQ(reg(5, 10), 0xFFC6u);
  EXPECT_EQ(reg(4, 10), 0xFFFFu);
  EXPECT_EQ(reg(6, 10), 0xFFFFu);
  set_half(kRegisters + 16 * 5 + 10, 0x1234);
  call(kWriteRelease, 5);
  EXPECT_EQ(reg(5, 10), 0x1206u);
}

TEST_F(Voices, SilenceTellsTheHostFirstThenFreezesEveryVoice) {
  // Starts as true so that the check below also fails if the host is never told.
  bool paused_when_told = true;
  imports.on("pause_reached", [&](const auto&, auto& memory) {
    paused_when_told = (memory.read_u16(kDriverFlags).value() & 0x0040) != 0;
    return qel_core::module::ImportResult::done();
  });
  set_half(kDriverFlags, 0xB901);
  for (u32 v = 0; v < 24; ++v) {
    for (u32 offset = 0; offset < 16; offset += 2) set_half(kRegisters + 16 * v + offset, 0x1234);
  }
  call(kSilence);
  EXPECT_EQ(imports.count("pause_reached"), 1u);
  EXPECT_FALSE(paused_when_told);
  // Only the pause bit 0x0040 is added to 0xB901.
  EXPECT_EQ(half(kDriverFlags), 0xB941);
  for (u32 v = 0; v < 24; ++v) {
    EXPECT_EQ(reg(v, 0), 0u);
    EXPECT_EQ(reg(v, 2), 0u);
    EXPECT_EQ(reg(v, 4), 0u);
    EXPECT_EQ(reg(v, 6), 0x1234u);
    // The high byte becomes 0x7F, attack rate 0x7F with the mode bit clear, while the low byte
    // 0x34 with the decay and the sustain level is kept. The register at 10 is replaced whole.
    EXPECT_EQ(reg(v, 8), 0x7F34u);
    EXPECT_EQ(reg(v, 10), 0x1FDFu);
    EXPECT_EQ(reg(v, 12), 0x1234u);
    EXPECT_EQ(reg(v, 14), 0x1234u);
  }
  EXPECT_EQ(masks(), (Masks{0, 0, 0}));  // nothing is keyed off
}

TEST_F(Voices, RestoreAsksOnlyHeldVoicesForTheirRegistersAgain) {
  call(kClaim, kMusic, 2);
  call(kClaim, kEffect, 20);
  // Set after the claims, which leave 0xFFFF in the flags and would hide what the restore adds.
  set_half(kMusic + 6, 0x0008);
  set_half(kEffect + 6, 0);
  set_half(kOther + 6, 0);
  set_half(kDriverFlags, 0xB941);
  call(kRestore);
  // The restore ORs 0x01F5 into the flags, so the 0x0008 already asked for is kept: 0x0008 |
  // 0x01F5 = 0x01FD.
  EXPECT_EQ(flags(kMusic), 0x01FD);
  EXPECT_EQ(flags(kEffect), 0x01F5);
  EXPECT_EQ(flags(kOther), 0);
  EXPECT_EQ(half(kDriverFlags), 0xB901);
}

struct StereoCase {
  u16 mode_bits;
  std::int32_t side;
  std::int16_t left;
  std::int16_t right;
};

class StereoVolume : public Voices, public ::testing::WithParamInterface<StereoCase> {};

// Side 0 and side 1 give opposite signs in a wide mode, and 0x0500 mirrors 0x0300. Bit 0x0100
// alone inverts nothing, and 0x0200 without it already does.
TEST_P(StereoVolume, TheWideModesInvertOneSide) {
  constexpr u32 kPair = 0x80100100;
  set_half(kDriverFlags, static_cast<u16>(0x8801 | GetParam().mode_bits));
  call(kSetStereoVolume, 0x3FFF, kPair, static_cast<u32>(GetParam().side));
  EXPECT_EQ(static_cast<std::int16_t>(half(kPair)), GetParam().left);
  EXPECT_EQ(static_cast<std::int16_t>(half(kPair + 2)), GetParam().right);
}

INSTANTIATE_TEST_SUITE_P(Modes, StereoVolume,
                         ::testing::Values(StereoCase{0, 0, 0x3FFF, 0x3FFF},
                                           StereoCase{0, 1, 0x3FFF, 0x3FFF},
                                           StereoCase{0x0100, 0, 0x3FFF, 0x3FFF},
                                           StereoCase{0x0100, 1, 0x3FFF, 0x3FFF},
                                           StereoCase{0x0300, 0, 0x3FFF, -0x3FFF},
                                           StereoCase{0x0300, 1, -0x3FFF, 0x3FFF},
                                           StereoCase{0x0500, 0, -0x3FFF, 0x3FFF},
                                           StereoCase{0x0500, 1, 0x3FFF, -0x3FFF},
                                           StereoCase{0x0200, 0, 0x3FFF, -0x3FFF}));

// In the wide mode 0x0300: the master's right side and the reverb depth's left side inverted,
// the CD volume never.
TEST_F(Voices, ApplyingVolumesWritesTheirImagesAndMarksThem) {
  // 0xBB01 has the bits of 0x0300 set and 0x0400 clear.
  set_half(kDriverFlags, 0xBB01);
  set_half(kVolumes + 40, 0x3000);
  set_half(kVolumes + 42, 0x2000);
  set_half(kVolumes + 44, 0x1000);
  set(kVolumes, 0x4);
  call(kApplyVolumes);
  auto s16_at = [this](u32 address) { return static_cast<std::int16_t>(half(address)); };
  EXPECT_EQ(s16_at(kVolumes + 4), 0x3000);
  EXPECT_EQ(s16_at(kVolumes + 6), -0x3000);
  EXPECT_EQ(s16_at(kVolumes + 16), 0x2000);
  EXPECT_EQ(s16_at(kVolumes + 18), 0x2000);
  EXPECT_EQ(s16_at(kReverbDepth), -0x1000);
  EXPECT_EQ(s16_at(kReverbDepth + 2), 0x1000);
  // The bit 0x4 set beforehand is still there beside the newly marked 0xC3.
  EXPECT_EQ(word(kVolumes), 0xC7u);
}

}  // namespace
}  // namespace sound_test

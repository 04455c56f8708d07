// Voice output: the pan, level and pitch laws of the channel output stage, its key requests,
// the register flush in its store order with the enable masks, and the key-off flush.
#include "sound_tick_fixture.h"

namespace sound_tick_test {
namespace sound_voice_output_test {
namespace {

constexpr u32 kPendingKeyOn = sound_test::kPendingKeyOn;
constexpr u32 kPendingKeyOff = sound_test::kPendingKeyOff;
constexpr u32 kFastKeyOff = sound_test::kFastKeyOff;
constexpr u32 kRegisters = sound_test::kRegisters;

// Channel 1 (voice 0) at full note volume, level and fade, its requests set by hand.
class Output : public Ticks {
 protected:
  void SetUp() override {
    Ticks::SetUp();
    s = play(note(0, 192));
    c = channel(s, 1);
    sequence_ticks(s, 1);  // the note read: volume 0x7F00
  }
  void request(u16 flags2) { set_half(c + ch::kFlags2, flags2); }
  std::pair<s16, s16> volumes_for_pan(s16 pan) {
    set_half(c + ch::kPan, static_cast<u16>(pan));
    request(0x100);
    call(kOutputSeq, s);
    return {shalf(c + ch::kState + state::kLeft), shalf(c + ch::kState + state::kRight)};
  }
  u16 pitch_for(u16 note_whole) {
    set_half(c + ch::kNote + 2, note_whole);
    request(0x200);
    call(kOutputSeq, s);
    return half(c + ch::kState + state::kPitch);
  }

  u32 s = 0;
  u32 c = 0;
};

using Sides = std::pair<s16, s16>;

struct PanCase {
  s16 pan;
  s16 left;
  s16 right;
};

class Pan : public Output, public ::testing::WithParamInterface<PanCase> {};

// v = 16,002 from volume, level and fade 0x7F00; the sides are v × factor >> 15.
TEST_P(Pan, SplitsTheVolumeByThePanLaw) {
  set_driver_flag(kStereo, true);
  EXPECT_EQ(volumes_for_pan(GetParam().pan), Sides(GetParam().left, GetParam().right));
}

INSTANTIATE_TEST_SUITE_P(Ticks, Pan,
                         ::testing::Values(PanCase{0, 15876, 0},           // 0x7F00 and 0
                                           PanCase{-5, 15876, 0},          // counts as 0
                                           PanCase{0x2000, 13564, 5625},   // 27,776 and 11,520
                                           PanCase{0x4000, 11251, 11251},  // 0x5A00 both
                                           PanCase{0x7F00, 175, 15804},    // 360 and 32,364
                                           PanCase{0x7FFF, 175, 15804}));  // as 0x7F00

TEST_F(Output, MonoGivesBothSidesTheCentreWhateverThePan) {
  set_driver_flag(kStereo, false);
  EXPECT_EQ(volumes_for_pan(0), Sides(11251, 11251));
  EXPECT_EQ(volumes_for_pan(0x7000), Sides(11251, 11251));
}

TEST_F(Output, TheSequencesPanAndThePanModulatorAddToTheChannels) {
  set_driver_flag(kStereo, true);
  set_half(s + seq::kPan + 2, 0x1000);
  set_half(c + ch::kPanMod, 0x1000);
  EXPECT_EQ(volumes_for_pan(0), Sides(13564, 5625));
}

TEST_F(Output, TheLevelModulatorScalesTheLevelAndANegativeLevelIsSilent) {
  set_driver_flag(kStereo, false);
  set_half(c + ch::kLevel + 2, 0x7FFF);
  set_half(c + ch::kLevelMod, 0x4000);
  EXPECT_EQ(volumes_for_pan(0x4000).first, 5670);  // as level 0x4000
  set_half(c + ch::kLevelMod, 0);
  set_half(c + ch::kLevel + 2, static_cast<u16>(-0x100));
  EXPECT_EQ(volumes_for_pan(0x4000), Sides(0, 0));
}

TEST_F(Output, AFadeOf0SilencesWhileThePitchStillUpdates) {
  set(s + seq::kFade, 0);
  set_half(c + ch::kNote + 2, 72 * 256);
  request(0x300);
  call(kOutputSeq, s);
  EXPECT_EQ(half(c + ch::kState + state::kLeft), 0);
  EXPECT_EQ(half(c + ch::kState + state::kRight), 0);
  EXPECT_EQ(half(c + ch::kState + state::kPitch), 0x1000);
  EXPECT_EQ(half(c + ch::kFlags2), 0);
}

TEST_F(Output, OctavesShiftTheReferenceOctavesTableValue) {
  const u16 at6 = static_cast<u16>(kit::octave6_pitch(3 * 256));
  EXPECT_EQ(pitch_for(6 * 12 * 256 + 3 * 256), at6);
  EXPECT_EQ(pitch_for(4 * 12 * 256 + 3 * 256), at6 >> 2);
  EXPECT_EQ(pitch_for(8 * 12 * 256 + 3 * 256), (at6 << 2) & 0x3FFF);  // kept to 14 bits
  EXPECT_EQ(pitch_for(72 * 256 + 128), static_cast<u16>(kit::octave6_pitch(128)));
}

TEST_F(Output, TheSequencePitchAndThePitchModulatorAddToTheNote) {
  set_half(s + seq::kPitch + 2, 256);
  set_half(c + ch::kPitchMod, 256);
  EXPECT_EQ(pitch_for(72 * 256), static_cast<u16>(kit::octave6_pitch(2 * 256)));
}

// Past the 120 rows the top row (octave 9, semitone 11) stands in.
TEST_F(Output, SemitoneNumbersPastTheRowsUseTheTopRow) {
  const u16 top = pitch_for(119 * 256);
  EXPECT_EQ(top, (static_cast<u16>(kit::octave6_pitch(11 * 256)) << 3) & 0x3FFF);
  for (const u16 k : {120, 125, 127}) EXPECT_EQ(pitch_for(static_cast<u16>(k * 256)), top) << k;
}

TEST_F(Output, AChannelWithoutKeyOnsStillSendsItsKeyOffs) {
  set(kPendingKeyOn, 0);
  set(kPendingKeyOff, 0);
  set_half(c + ch::kFlags, half(c + ch::kFlags) | 0x20);
  request(0x3);
  call(kOutputSeq, s);
  EXPECT_EQ(word(kPendingKeyOn), 0u);
  EXPECT_EQ(word(kPendingKeyOff), 1u);
  set_half(c + ch::kFlags, half(c + ch::kFlags) & ~0x20);
  request(0x1);
  call(kOutputSeq, s);
  EXPECT_EQ(word(kPendingKeyOn), 1u);
}

// Voice 0's owner, with every update bit and the three modes asked for.
TEST_F(Output, TheFlushWritesTheAskedRegistersAndTheEnableMasks) {
  const u32 st = c + ch::kState;
  set_half(st + state::kLeft, 0x1234);
  set_half(st + state::kRight, 0x2345);
  set_half(st + state::kPitch, 0x0ABC);
  set(st + state::kSampleStart, 0x1010);
  set(st + state::kSampleLoop, 0x2000);
  // attack mode 4, sustain mode 5, release mode 4, attack 0x55, decay 0xA, sustain 0x33,
  // release 0x11, sustain level 7
  for (const auto& [k, v] : std::vector<std::pair<u32, u8>>{
           {0, 4}, {1, 5}, {2, 4}, {3, 0x55}, {4, 0xA}, {5, 0x33}, {6, 0x11}, {7, 7}}) {
    module.memory().base()[st + state::kEnvelope + k] = v;
  }
  set_half(st + state::kMode, 0x70);
  set_half(st + state::kFlags, 0x71FD);
  set_half(kRegisters + 8, 0);
  set_half(kRegisters + 10, 0);
  call(kFlushRegisters);
  EXPECT_EQ(voice_register(0, 0), 0x1234);
  EXPECT_EQ(voice_register(0, 2), 0x2345);
  EXPECT_EQ(voice_register(0, 4), 0x0ABC);
  EXPECT_EQ(voice_register(0, 6), 0x202);
  EXPECT_EQ(voice_register(0, 14), 0x400);
  EXPECT_EQ(voice_register(0, 8), 0xD5A7);   // 0x8000 | 0x55 << 8, decay 0xA0, level 7
  EXPECT_EQ(voice_register(0, 10), 0x8CF1);  // 0x8000 | 0x33 << 6, release mode 32, rate 0x11
  EXPECT_EQ(half(st + state::kFlags), 0);
  for (const u32 mask : {400u, 404u, 408u}) EXPECT_EQ(word(kRegisters + mask), 1u) << mask;
  // Without an asked enable the masks stay as they are, though voice 0 still counts in them.
  for (const u32 mask : {400u, 404u, 408u}) set(kRegisters + mask, 0);
  set_half(st + state::kFlags, 0x0001);
  call(kFlushRegisters);
  for (const u32 mask : {400u, 404u, 408u}) EXPECT_EQ(word(kRegisters + mask), 0u) << mask;
}

TEST_F(Output, TheKeyOffFlushReleasesFastThenKeysOff) {
  set(kFastKeyOff, 1u << 3 | 1u << 20);
  set(kPendingKeyOff, 1u << 5);
  set_half(kRegisters + 16 * 3 + 10, 0xFFFF);
  ticks(1);
  EXPECT_EQ(voice_register(3, 10), 0xFFC6);
  EXPECT_EQ(half(kRegisters + 396), 1u << 3 | 1u << 5);
  EXPECT_EQ(half(kRegisters + 398), 1u << 4);
  EXPECT_EQ(word(kFastKeyOff), 0u);
  EXPECT_EQ(word(kPendingKeyOff), 0u);
}

TEST_F(Output, KeyOnsAreWrittenAtTheStartOfTheNextTick) {
  set(kPendingKeyOn, 1u << 2 | 1u << 17);
  set(kRegisters + 392, 0);
  ticks(1);
  EXPECT_EQ(half(kRegisters + 392), 1u << 2);
  EXPECT_EQ(half(kRegisters + 394), 1u << 1);
  EXPECT_EQ(word(kPendingKeyOn), 0u);
}

}  // namespace
}  // namespace sound_voice_output_test
}  // namespace sound_tick_test

// The host side of the tick test module: the driver started with the kit's boot tables in
// place, music and wave banks written by the sound data kit, and readers of the records.
#pragma once

#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/music.h"
#include "qel_testkit/sound/wave_bank.h"
#include "sound/global_addresses.h"
#include "sound_fixture.h"
#include "sound_tick_entries.h"

namespace sound_tick_test {

namespace kit = qel_testkit::sound;
namespace op = qel_testkit::sound::op;
using kit::Bytes;
using kit::Music;
using sound_test::u16;
using sound_test::u32;
using sound_test::u8;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;

constexpr u32 kHead = 148;
constexpr u32 kChannelSize = 344;
constexpr u32 kPlayingList = game_globals::sound_playing_seq_list;
constexpr u32 kTickCount = game_globals::sound_tick_count;
constexpr u32 kData = 0x80100000;
constexpr u32 kBankFile = 0x80110000;
constexpr u16 kStereo = 0x0100;
constexpr u16 kPaused = 0x0040;

// Members of the sequence record.
namespace seq {
constexpr u32 kTable = 12, kFlags = 16, kChannels = 20, kUnk1B = 27, kNoiseClock = 28;
constexpr u32 kUnk1E = 30, kUnk20 = 32, kUnk24 = 36, kTicks = 40, kBar = 50, kBeat = 52;
constexpr u32 kBeatLeft = 54, kBeats = 56, kBeatTicks = 58, kUnk3C = 60, kVoices = 72;
constexpr u32 kUnk50 = 80, kTickStep = 84, kRate = 88, kRateStep = 92, kRateFrames = 96;
constexpr u32 kRateTarget = 98, kTempo = 100, kTempoFrames = 108, kFade = 112, kFadeStep = 116;
constexpr u32 kFadeFrames = 120, kFadeTarget = 122, kPitch = 124, kPan = 136, kPanFrames = 144;
}  // namespace seq

// Members of a channel record.
namespace ch {
constexpr u32 kFlags = 0, kFlags2 = 2, kFlags3 = 4, kVoiceBit = 6, kId = 8, kPosition = 20;
constexpr u32 kLoop = 24, kUnk20 = 32, kUnk23 = 35, kUnk25 = 37, kInstrument = 38, kVoice = 39;
constexpr u32 kUnk28 = 40, kInstruments = 44, kState = 48, kLength = 92, kGate = 94;
constexpr u32 kAdjust = 96, kGateFraction = 98, kPrevious = 100, kCurrent = 101;
constexpr u32 kTranspose = 102, kNote = 104, kTuning = 108, kDetune = 110, kPortamento = 112;
constexpr u32 kLoopDepth = 114, kPan = 116, kVolume = 118, kLevel = 120, kSweepStep = 124;
constexpr u32 kSweepTicks = 128, kSweepStart = 130, kPitchStep = 132, kLevelStep = 136;
constexpr u32 kPanStep = 144, kPanTarget = 146, kPitchTicks = 148, kLevelTicks = 150;
constexpr u32 kPanFrames = 152, kLoops = 156, kModulatorIndex = 204, kModulators = 206;
constexpr u32 kPitchMod = 208, kLevelMod = 210, kPanMod = 212, kModulator = 216;
}  // namespace ch

// Members of a voice state, from the state.
namespace state {
constexpr u32 kMode = 2, kFlags = 6, kLeft = 8, kRight = 10, kPitch = 20, kSampleStart = 28;
constexpr u32 kSampleLoop = 32, kEnvelope = 36, kReleaseRate = 42;
}  // namespace state

// Members of a modulator.
namespace mod {
constexpr u32 kWave = 0, kStep = 12, kRate = 18, kDelay = 22, kPeriodCount = 24, kPeriod = 26;
constexpr u32 kTarget = 28, kShape = 29, kFlags = 30;
}  // namespace mod

using kit::note;
using kit::operator+;

class Ticks : public sound_test::SoundModule {
 protected:
  void SetUp() override {
    SoundModule::SetUp();
    for (const auto& [address, bytes] : kit::driver_tables()) {
      set_bytes(address, bytes);
    }
    set_bytes(kit::kModulatorWavesAddress, kit::modulator_wave_bytes());
    imports.answer("sound_mode_change", 0xFFFFFFFF);
    call(kStartDriver);
    imports.clear();
    clear_logs();
  }

  // Music of these channels created at kData (channel 0 has no voice).
  u32 create(const Music& music) {
    const kit::MusicFile file = kit::write_music(music);
    set_bytes(kData, file.bytes);
    return call(kCreateSeq, kData);
  }
  // One channel's bytes on channel 1, created and played at full level.
  u32 play(const Bytes& commands, std::vector<kit::DrumEntry> drums = {}) {
    const u32 s = create({.drums = std::move(drums), .channels = {{}, commands}});
    call(kPlaySeq, s, 127);
    return s;
  }
  u32 load_bank(const kit::WaveBank& bank) {
    bank_file = kit::write_wave_bank(bank);
    set_bytes(kBankFile, bank_file.bytes);
    return call(kLoadWaveBank, kBankFile);
  }
  void ticks(u32 n) { call(kRunTicks, n); }
  // Runs driver ticks until the sequence has run n more sequence ticks.
  void sequence_ticks(u32 s, u32 n) {
    const u32 target = word(s + seq::kUnk24) + n;
    for (u32 guard = 0; word(s + seq::kUnk24) < target && guard < 100000; ++guard) ticks(1);
  }

  static u32 channel(u32 s, u32 k) { return s + kHead + kChannelSize * k; }
  static u32 state_of(u32 s, u32 k) { return channel(s, k) + ch::kState; }
  u32 owner(u32 voice) { return word(sound_test::kVoiceOwners + 4 * voice); }
  u16 voice_register(u32 voice, u32 offset) {
    return half(sound_test::kRegisters + 16 * voice + offset);
  }
  void set_driver_flag(u16 bit, bool on) {
    const u16 f = half(sound_test::kDriverFlags);
    set_half(sound_test::kDriverFlags, on ? f | bit : f & ~bit);
  }

  kit::WaveBankFile bank_file;
};

}  // namespace sound_tick_test

// The host side of the sequence test module: the driver started, music and wave banks written
// by the sound data kit, and readers of the sequence and channel records.
#pragma once

#include "qel_testkit/sound/music.h"
#include "qel_testkit/sound/wave_bank.h"
#include "sound/global_addresses.h"
#include "sound_fixture.h"
#include "sound_seq_entries.h"

namespace sound_seq_test {

using qel_testkit::sound::Music;
using qel_testkit::sound::MusicFile;
using qel_testkit::sound::WaveBank;
using qel_testkit::sound::WaveBankFile;
using sound_test::u16;
using sound_test::u32;
using sound_test::u8;

using s16 = std::int16_t;
using s32 = std::int32_t;

constexpr u32 kHead = 148;
constexpr u32 kChannel = 344;
constexpr u32 kPlayingList = game_globals::sound_playing_seq_list;

// Members of the sequence record.
namespace seq {
constexpr u32 kNext = 0, kSnapshot = 4, kHeader = 8, kTable = 12, kFlags = 16, kUnk12 = 18;
constexpr u32 kChannels = 20, kUnk16 = 22, kUnk18 = 24, kReverbType = 65, kReverbDelay = 66;
constexpr u32 kReverbFeedback = 67, kReverbDepth = 68, kVoices = 72, kMuted = 76, kUnk50 = 80;
constexpr u32 kTickStep = 84, kRate = 88, kTempo = 100, kTempoStep = 104, kTempoFrames = 108;
constexpr u32 kTempoTarget = 110, kFade = 112, kFadeStep = 116, kFadeFrames = 120;
constexpr u32 kFadeTarget = 122, kPitch = 124, kPan = 136;
}  // namespace seq

// Members of a channel record.
namespace ch {
constexpr u32 kFlags = 0, kFlags2 = 2, kFlags3 = 4, kVoiceBit = 6, kPriority = 7, kId = 8;
constexpr u32 kStart = 16, kPosition = 20, kLoop = 24, kUnk25 = 37, kInstrument = 38;
constexpr u32 kVoice = 39, kInstruments = 44, kState = 48, kTranspose = 102, kGate = 98;
constexpr u32 kLoopDepth = 114, kPan = 116, kVolume = 118, kLevel = 120, kModulators = 206;
constexpr u32 kPitchMod = 208, kLevelMod = 210, kPanMod = 212, kModulator = 216;
}  // namespace ch

// Members of a channel's voice state, from the state.
namespace state {
constexpr u32 kMode = 2, kPriority = 4, kFlags = 6, kSampleStart = 28, kSampleLoop = 32;
}  // namespace state

// Where the tests keep music data and wave bank files.
constexpr u32 kData = 0x80100000;
constexpr u32 kBankFiles = 0x80110000;
constexpr u32 kBankFileStride = 0x4000;

class Sequences : public sound_test::SoundModule {
 protected:
  void SetUp() override {
    SoundModule::SetUp();
    call(kStartDriver);
    imports.clear();
    clear_logs();
  }

  // The music written at an address (kData by default).
  MusicFile place(const Music& music, u32 address = kData) {
    MusicFile file = qel_testkit::sound::write_music(music);
    set_bytes(address, file.bytes);
    return file;
  }
  u32 create(const Music& music, u32 address = kData) {
    place(music, address);
    return call(kCreateSeq, address);
  }
  // A wave bank loaded from file slot n; the driver's listed copy.
  u32 load_bank(u32 n, const WaveBank& bank) {
    bank_files.resize(std::max<std::size_t>(bank_files.size(), n + 1));
    bank_files[n] = qel_testkit::sound::write_wave_bank(bank);
    const u32 file = kBankFiles + kBankFileStride * n;
    set_bytes(file, bank_files[n].bytes);
    return call(kLoadWaveBank, file);
  }

  static u32 channel(u32 seq, u32 k) { return seq + kHead + kChannel * k; }
  static u32 state_of(u32 seq, u32 k) { return channel(seq, k) + ch::kState; }
  u32 owner(u32 voice) { return word(sound_test::kVoiceOwners + 4 * voice); }
  u16 seq_flags(u32 s) { return half(s + seq::kFlags); }
  std::vector<u32> listed() {
    std::vector<u32> out;
    for (u32 s = word(kPlayingList); s != 0 && out.size() < 16; s = word(s + seq::kNext)) {
      out.push_back(s);
    }
    return out;
  }
  // The data addresses of the pool's blocks, in address order.
  std::vector<u32> pool_blocks() {
    std::vector<u32> out;
    for (u32 b = word(sound_test::kPoolHead + 12); b != 0 && out.size() < 64; b = word(b + 12)) {
      out.push_back(b + 16);
    }
    return out;
  }
  // The end of a pool block's data as its header records it.
  u32 block_end(u32 data) { return word(data - 16 + 8); }

  std::vector<Logged> records() { return records_tagged({kTagReverb, kTagInstrument}); }
  std::vector<Logged> records(u32 tag) {
    std::vector<Logged> out;
    for (const Logged& r : records()) {
      if (r.tag == tag) out.push_back(r);
    }
    return out;
  }

  std::vector<WaveBankFile> bank_files;
};

}  // namespace sound_seq_test

// The host side of the tick module with the driver's whole start-up: the kit's boot tables (the
// library's reverb work-area starts among them) and its error banks, the driver started as the
// boot starts it and its start-up uploads completed.
#pragma once

#include "qel_testkit/sound/effect_bank.h"
#include "sound/global_addresses.h"
#include "sound_tick_fixture.h"
#include "system/global_addresses.h"

namespace sound_tick_test {

constexpr u32 kEffectChannelsCell = game_globals::sound_effect_channels;
constexpr u32 kEffectBankList = game_globals::sound_effect_bank_list;
constexpr u32 kWaveBankListCell = game_globals::sound_wave_bank_list;
constexpr u32 kLastError = game_globals::sound_unread_last_error;
constexpr u32 kReverbSettings = game_globals::sound_reverb_settings;
constexpr u32 kReverbWorkAddress = game_globals::sound_reverb_work_address;
constexpr u32 kReverbClearBuffer = game_globals::sound_reverb_clear_buffer;
constexpr u32 kCdMix = game_globals::sound_cd_mix;
constexpr u32 kChannelsPerEffect = game_globals::sound_channels_per_effect;
constexpr u32 kLibraryReverbType = game_globals::system_reverb_type;
constexpr u32 kReverbDepthRegisters = sound_test::kRegisters + 0x184;
constexpr u32 kRing = game_globals::sound_transfer_ring;
constexpr u16 kClearing = 0x0020;
constexpr u16 kSignalled = 0x0008;
constexpr u16 kSilenced = 0x0080;
constexpr u16 kEffectsOn = 0x0800;
constexpr u16 kCdMixFollows = 0x4000;

// Members of the volume record.
namespace vol {
constexpr u32 kMask = 0, kMasterLeft = 4, kMasterRight = 6, kCdLeft = 16, kCdRight = 18;
constexpr u32 kCd = 42, kDepth = 44, kCdRequest = 46, kCdSlide = 60, kCdSlideFrames = 68;
}  // namespace vol

class Driver : public sound_test::SoundModule {
 protected:
  void SetUp() override {
    SoundModule::SetUp();
    for (const auto& [address, bytes] : kit::driver_tables()) set_bytes(address, bytes);
    for (const auto& [address, bytes] : kit::error_banks()) set_bytes(address, bytes);
    set_bytes(kit::kModulatorWavesAddress, kit::modulator_wave_bytes());
    imports.answer("sound_mode_change", 0xFFFFFFFF);
    call(kBootDriver);
    complete_transfers();
    imports.clear();
  }

  bool busy() { return (half(sound_test::kDriverFlags) & sound_test::kBusy) != 0; }
  // Completes queued uploads one by one; the number completed.
  u32 complete_transfers() {
    u32 n = 0;
    for (; busy() && n < 256; ++n) call(kTransferDone);
    return n;
  }
  // The upload in flight: its sound memory address and byte count.
  std::pair<u32, u32> in_flight() {
    const u32 entry = word(kRing) + 20 * (half(sound_test::kReadIndex) & 7);
    return {word(entry + 8), word(entry + 12)};
  }
  // Runs an entry whose error signal waits for its upload: each suspension stands for the
  // completion the host would deliver meanwhile.
  u32 run_signalling(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    on_suspend = [this] {
      set_half(sound_test::kDriverFlags, half(sound_test::kDriverFlags) & ~sound_test::kBusy);
    };
    return run(entry, a, b, c);
  }
  void set_driver_flag(u16 bit, bool on) {
    const u16 f = half(sound_test::kDriverFlags);
    set_half(sound_test::kDriverFlags, on ? f | bit : f & ~bit);
  }
  void ticks(u32 n) { call(kRunTicks, n); }
  u32 owner(u32 voice) { return word(sound_test::kVoiceOwners + 4 * voice); }
  u32 effect_channel(u32 i) { return word(kEffectChannelsCell) + kHead + kChannelSize * i; }
  std::vector<std::vector<u32>> calls_of(const char* name) {
    std::vector<std::vector<u32>> out;
    for (const auto& c : imports.calls()) {
      if (c.name == name) out.push_back(c.args);
    }
    return out;
  }
};

}  // namespace sound_tick_test

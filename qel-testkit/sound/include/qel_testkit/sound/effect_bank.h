#pragma once

// Effect bank files ("seds") as the game hands them to its sound driver: the 32-byte header,
// two channel offsets per effect, the volume table (a byte per effect) and the channels'
// command bytes, with the word that makes the file's 32-bit word sum 0. And the driver's
// built-in error banks, reverb work-area sizes and the sound library's work-area starts, which
// are boot-executable data: the kit writes synthetic ones.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/sound/adpcm.h"

namespace qel_testkit::sound {

inline constexpr std::uint32_t kEffectBankHeadSize = 32;
inline constexpr std::uint16_t kEffectBankVersion = 0x0101;
inline constexpr std::uint32_t kEffectBankBalance = 4;  // the word the driver does not read

struct Effect {
  std::uint8_t volume = 0x80;     // 0x80 keeps the started volume
  std::array<Bytes, 2> channels;  // an empty one has no data (offset 0)
};

struct EffectBank {
  std::uint16_t id = 0;
  std::uint16_t wave_bank = 0;  // the key of the wave bank whose instruments the effects use
  std::uint16_t flags = 0;      // bit 0: the effects may not switch reverb on
  std::vector<Effect> effects;
};

struct EffectBankFile {
  Bytes bytes;
  std::uint32_t volumes = 0;  // offset of the volume table
  std::vector<std::array<std::uint32_t, 2>> offsets;
};

// The header, the offset table, the volume table, then the channels' bytes in effect order;
// the size is a whole number of words, all of them checked.
EffectBankFile write_effect_bank(const EffectBank& bank);
// The 32-bit wrapping sum of the little-endian words of the first `size` bytes (rounded up).
std::uint32_t word_sum(const Bytes& bytes, std::size_t size);

// The error banks: an effect bank whose effect 1 plays one sine note on its channel 0, and a
// wave bank with the sine instrument. They fill the boot data's places, so the wave bank's
// samples lie elsewhere in game memory, where its header points.
inline constexpr std::uint32_t kErrorEffectBankAddress = game_globals::sound_error_effect_bank;
inline constexpr std::uint32_t kErrorWaveBankAddress = game_globals::sound_error_wave_bank;
inline constexpr std::uint32_t kErrorSamplesAddress = 0x801E0000;
inline constexpr std::uint16_t kErrorBankId = 0x7F00;
inline constexpr std::uint16_t kErrorWaveBankKey = 0x7F01;
inline constexpr std::uint8_t kErrorNoteTicks = 48;
std::map<std::uint32_t, Bytes> error_banks();

// The reverb work-area sizes by reverb type, in bytes.
inline constexpr std::uint32_t kReverbWorkAreaSizesAddress =
    game_globals::sound_reverb_work_area_sizes;
inline constexpr std::uint32_t kReverbTypes = 10;
std::array<std::uint32_t, kReverbTypes> reverb_work_area_sizes();
Bytes reverb_work_area_size_bytes(const std::array<std::uint32_t, kReverbTypes>& sizes);

// The sound library's work-area start by reverb type (8-byte units): each type's area runs to
// the end of sound memory, so it starts its size below the end (a size past the whole memory
// starts at 0). Type 0's start is the one the library's start-up sets.
inline constexpr std::uint32_t kReverbWorkAreaStartsAddress =
    game_globals::system_reverb_work_table;
inline constexpr std::uint32_t kSoundMemoryBytes = 0x80000;
std::array<std::uint32_t, kReverbTypes> reverb_work_area_starts(
    const std::array<std::uint32_t, kReverbTypes>& sizes);
Bytes reverb_work_area_start_bytes(const std::array<std::uint32_t, kReverbTypes>& sizes);

}  // namespace qel_testkit::sound

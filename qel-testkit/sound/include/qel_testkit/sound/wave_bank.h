#pragma once

// A wave bank file as the game hands it to its sound driver: the header (`SoundSequence`), the
// instrument table (`SoundInstrument`, 16 bytes each) and the instruments' ADPCM samples.

#include <cstdint>
#include <vector>

#include "qel_testkit/sound/adpcm.h"

namespace qel_testkit::sound {

inline constexpr std::uint32_t kHeadSize = 48;
inline constexpr std::uint32_t kInstrumentSize = 16;

struct Instrument {
  Samples source;
  std::size_t loop_block = 0;
  std::int16_t note = 0;
  std::uint32_t envelope = 0;
  std::uint16_t modes = 0;
};

// The three synthetic instruments, each looping: a sine of a 56-sample period over four
// periods (looping after the first), a square of a 28-sample period and a short noise burst.
inline constexpr std::size_t kSinePeriod = 56, kSquarePeriod = 28;
Instrument sine_instrument();
Instrument square_instrument();
Instrument noise_instrument();

struct WaveBank {
  std::uint16_t key = 0;
  std::uint16_t volume = 0x7F;
  std::int32_t address = 0;        // a fixed place in sound memory, or 0 to let the driver choose
  std::uint32_t gap = 0;           // filler bytes between the header and the samples
  std::uint32_t sample_bytes = 0;  // at least this much sample data (silence after the last)
  std::vector<Instrument> instruments;
};

struct WaveBankFile {
  Bytes bytes;
  std::uint32_t header_size = 0;
  std::uint32_t offset = 0;           // of the samples from the start of the file
  std::uint32_t size = 0;             // of the samples, whole 64-byte blocks
  std::vector<std::uint32_t> starts;  // each instrument's first byte within the samples
};

inline constexpr std::uint8_t kGapFiller = 0xEE;

WaveBankFile write_wave_bank(const WaveBank& bank);

}  // namespace qel_testkit::sound

/*
 * Builds wave banks as byte images from instruments whose sources are encoded to ADPCM here.
 * write_wave_bank encodes the samples first, because the header needs their starts and total size,
 * then joins header, gap and samples.
 */
#include "qel_testkit/sound/wave_bank.h"

#include <algorithm>

#include "little_endian.h"

namespace qel_testkit::sound {
namespace {

constexpr std::uint32_t kTransferBlock = 64;
constexpr std::uint32_t kSampleAlignment = 16;

std::uint32_t round_up(std::uint32_t value, std::uint32_t unit) {
  return (value + unit - 1) / unit * unit;
}

}  // namespace

Instrument sine_instrument() {
  // Four periods fill 8 blocks, so a loop from block 2 skips exactly one period and repeats three
  // whole ones.
  return {sine(kSinePeriod, 4 * kSinePeriod, 8000), 2, 0, 0x000F80FF, 0x0101};
}

Instrument square_instrument() {
  return {square(kSquarePeriod, 4 * kSquarePeriod, 6000), 1, -12, 0x000F80FF, 0};
}

Instrument noise_instrument() {
  return {noise_burst(2 * kBlockSamples, 7, 4000), 1, 5, 0x1F00007F, 0x0505};
}

WaveBankFile write_wave_bank(const WaveBank& bank) {
  WaveBankFile file;
  const auto count = static_cast<std::uint32_t>(bank.instruments.size());
  file.header_size = kHeadSize + kInstrumentSize * count;
  file.offset = round_up(file.header_size + bank.gap, kSampleAlignment);

  Bytes samples;
  for (const Instrument& instrument : bank.instruments) {
    file.starts.push_back(static_cast<std::uint32_t>(samples.size()));
    const Bytes encoded = encode_adpcm(instrument.source, instrument.loop_block);
    samples.insert(samples.end(), encoded.begin(), encoded.end());
  }
  // The bank holds at least `sample_bytes`, in whole transfer blocks: 14 ADPCM blocks are 224
  // bytes and become 256, the rest zeros.
  file.size = round_up(std::max(static_cast<std::uint32_t>(samples.size()), bank.sample_bytes),
                       kTransferBlock);
  samples.resize(file.size, 0);

  Bytes& out = file.bytes;
  out.assign(file.offset, 0);
  std::fill(out.begin() + file.header_size, out.end(), kGapFiller);
  put32(out, 16, file.header_size);
  put32(out, 20, file.size);
  put32(out, 24, file.offset);
  put16(out, 30, bank.volume);
  put16(out, 32, bank.key);
  put32(out, 40, static_cast<std::uint32_t>(bank.address));
  for (std::uint32_t n = 0; n < count; ++n) {
    const Instrument& instrument = bank.instruments[n];
    const std::size_t at = kHeadSize + kInstrumentSize * n;
    // Starts are stored in units of 8 bytes from the first sample byte, so byte 128 becomes 16.
    put32(out, at, file.starts[n] / 8);
    // The loop point is relative to the instrument's own start: block 2 gives 2 * 16 / 8 = 4.
    put16(out, at + 4, static_cast<std::uint32_t>(instrument.loop_block * kBlockBytes / 8));
    put16(out, at + 6, static_cast<std::uint16_t>(instrument.note));
    put32(out, at + 8, instrument.envelope);
    put16(out, at + 12, instrument.modes);
  }
  out.insert(out.end(), samples.begin(), samples.end());
  return file;
}

}  // namespace qel_testkit::sound

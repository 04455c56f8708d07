/*
 * Checks the ADPCM encoder by decoding its blocks with qel_spu's decoder, and the wave bank layout
 * against positions worked out by hand. Decoded samples need only come within one quantisation
 * step of the source, since the encoding is lossy. The layout tests compare the returned sizes and
 * starts with the header fields and with the bytes themselves.
 */
#include "qel_testkit/sound/wave_bank.h"

#include <gtest/gtest.h>

#include "qel_spu/voice.h"

namespace qel_testkit::sound {
namespace wave_bank_test {
namespace {

std::uint32_t le32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t le16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Each source sample against the device's decoding of its block, within the block's step.
void expect_decodes_to_source(const Bytes& blocks, const Samples& source, const char* name) {
  // The decoder's two previous samples carry over from block to block, so the blocks must be
  // decoded in order from the first.
  std::int32_t s1 = 0;
  std::int32_t s2 = 0;
  for (std::size_t b = 0; b * kBlockBytes < blocks.size(); ++b) {
    const std::span<const std::uint8_t, kBlockBytes> block(blocks.data() + b * kBlockBytes,
                                                           kBlockBytes);
    std::array<std::int16_t, kBlockSamples> out{};
    qel_spu::adpcm::decode_block(block, s1, s2, out);
    const std::int32_t step = quantisation_step(block);
    for (std::size_t i = 0; i < kBlockSamples; ++i) {
      const std::size_t n = b * kBlockSamples + i;
      // Samples past the end of the source must decode to silence, as the encoder fills the last
      // block.
      const std::int32_t want = n < source.size() ? source[n] : 0;
      // A fatal assertion leaves only this helper, so the calling test goes on to its next
      // instrument.
      ASSERT_LE(std::abs(out[i] - want), step) << name << " sample " << n;
    }
  }
}

TEST(Adpcm, InstrumentsDecodeThroughTheDevicesDecoderWithinOneStep) {
  for (const auto& [instrument, name] :
       {std::pair{sine_instrument(), "sine"}, std::pair{square_instrument(), "square"},
        std::pair{noise_instrument(), "noise"}}) {
    const Bytes blocks = encode_adpcm(instrument.source, instrument.loop_block);
    // This equality holds only for sources that fill whole blocks, as the three instruments do.
    ASSERT_EQ(blocks.size(), instrument.source.size() / kBlockSamples * kBlockBytes) << name;
    expect_decodes_to_source(blocks, instrument.source, name);
  }
}

TEST(Adpcm, FlagsMarkTheLoopStartAndTheRepeatingEnd) {
  const Bytes blocks = encode_adpcm(sine(56, 4 * 56, 8000), 2);
  ASSERT_EQ(blocks.size(), 8 * kBlockBytes);
  for (std::size_t b = 0; b < 8; ++b) {
    // The flags are the second byte of each block. Blocks between the loop start and the end carry
    // none.
    const std::uint8_t want = b == 2   ? block_flag::kLoopStart
                              : b == 7 ? block_flag::kLoopEnd | block_flag::kRepeat
                                       : 0;
    EXPECT_EQ(blocks[b * kBlockBytes + 1], want) << "block " << b;
  }
  // A one-block sample that loops onto itself carries all three.
  EXPECT_EQ(encode_adpcm(Samples(10, 100), 0)[1], 0x07);
}

TEST(Adpcm, ShortSourcesArePaddedWithSilence) {
  // 30 samples need a second block of 28, of which only the first 2 come from the source.
  const Samples source = square(28, 30, 3000);
  const Bytes blocks = encode_adpcm(source, 0);
  ASSERT_EQ(blocks.size(), 2 * kBlockBytes);
  expect_decodes_to_source(blocks, source, "square");
}

TEST(WaveBank, HeaderInstrumentsAndSamplesLieWhereTheDriverReadsThem) {
  const WaveBankFile file = write_wave_bank(
      {.key = 0x1234,
       .volume = 0x60,
       .address = 0x20000,
       .gap = 20,
       .instruments = {sine_instrument(), square_instrument(), noise_instrument()}});
  const Bytes& b = file.bytes;
  EXPECT_EQ(file.header_size, 48u + 3 * 16);
  EXPECT_EQ(le32(b, 16), file.header_size);
  EXPECT_EQ(file.offset, 128u);  // header and gap, rounded up to 16
  EXPECT_EQ(le32(b, 24), file.offset);
  // 8 + 4 + 2 blocks of 16 bytes, rounded up to whole 64-byte transfer blocks.
  EXPECT_EQ(file.size, 256u);
  EXPECT_EQ(le32(b, 20), file.size);
  EXPECT_EQ(b.size(), file.offset + file.size);
  EXPECT_EQ(le16(b, 30), 0x60);
  EXPECT_EQ(le16(b, 32), 0x1234);
  EXPECT_EQ(le32(b, 40), 0x20000u);
  EXPECT_EQ(le32(b, 44), 0u);
  // The sine takes 8 blocks of 16 bytes and the square 4, giving starts at 128 and 128 + 64 = 192.
  EXPECT_EQ(file.starts, (std::vector<std::uint32_t>{0, 128, 192}));
  // Each loop block is 16 bytes, or two units of 8, counted from the instrument's own start.
  const std::uint32_t loops[3] = {2 * 2, 1 * 2, 1 * 2};
  const std::int16_t notes[3] = {0, -12, 5};
  for (std::uint32_t n = 0; n < 3; ++n) {
    const std::size_t at = 48 + 16 * n;
    EXPECT_EQ(le32(b, at), file.starts[n] / 8) << n;
    EXPECT_EQ(le16(b, at + 4), loops[n]) << n;
    // The field is read unsigned, so the cast back is needed for -12 to compare equal.
    EXPECT_EQ(static_cast<std::int16_t>(le16(b, at + 6)), notes[n]) << n;
  }
  for (std::size_t i = file.header_size; i < file.offset; ++i) EXPECT_EQ(b[i], kGapFiller) << i;
  const Bytes noise = encode_adpcm(noise_instrument().source, 1);
  EXPECT_TRUE(std::equal(noise.begin(), noise.end(), b.begin() + file.offset + file.starts[2]));
  // The samples end at 192 + 32 = 224, and the last 32 bytes up to 256 are padding.
  EXPECT_TRUE(
      std::all_of(b.begin() + file.offset + 224, b.end(), [](std::uint8_t x) { return x == 0; }));
}

TEST(WaveBank, SampleBytesSetTheLeastSizeOfAnEmptyBank) {
  const WaveBankFile file = write_wave_bank({.sample_bytes = 0x2000});
  EXPECT_EQ(file.header_size, 48u);
  // 0x2000 is already a multiple of 64, so rounding leaves it unchanged.
  EXPECT_EQ(file.size, 0x2000u);
  EXPECT_EQ(file.bytes.size(), 48u + 0x2000);
}

}  // namespace
}  // namespace wave_bank_test
}  // namespace qel_testkit::sound

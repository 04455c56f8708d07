// The decoder's arithmetic against values worked from its formulas, not from another decoder:
// the dequantised coefficients with their rounding and table choice, and colour macroblocks
// whose colour-difference blocks vary pixel by pixel, converted from the blocks they keep.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <vector>

#include "qel_media/mdec.h"

namespace qel_media::mdec {
namespace mdec_formulas_test {
namespace {

constexpr std::uint16_t kEnd = 0xFE00;

// Position k of a coefficient in the data to its raster index (the JPEG zigzag).
constexpr std::array<int, 64> kRaster = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

std::uint16_t half(unsigned high6, int level) {
  return static_cast<std::uint16_t>(high6 << 10 | (level & 0x3FF));
}

std::vector<std::uint32_t> pack(const std::vector<std::uint16_t>& halves) {
  std::vector<std::uint32_t> words;
  for (std::size_t i = 0; i < halves.size(); i += 2) {
    const std::uint16_t high = i + 1 < halves.size() ? halves[i + 1] : kEnd;
    words.push_back(halves[i] | static_cast<std::uint32_t>(high) << 16);
  }
  return words;
}

// Luminance table entry k = 1 + k, colour-difference entry k = 64 + 2k: no two alike.
Mdec decoder_with_tables() {
  Mdec m;
  m.command(2u << 29 | 1);
  std::vector<std::uint8_t> bytes(128);
  for (int k = 0; k < 64; ++k) {
    bytes[k] = static_cast<std::uint8_t>(1 + k);
    bytes[64 + k] = static_cast<std::uint8_t>(64 + 2 * k);
  }
  std::vector<std::uint32_t> words(32);
  for (int i = 0; i < 32; ++i) {
    words[i] = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
               static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
  }
  m.push_input(words);
  return m;
}

int luma_entry(int k) { return 1 + k; }
int colour_entry(int k) { return 64 + 2 * k; }

// Each AC coefficient is (level x scale x table[k] + 4) >> 3, rounded towards minus infinity,
// then held to -1024..1023; the DC is level x table[0]. Colour-difference blocks (the first two
// of a colour macroblock) use the colour table, the others the luminance table.
TEST(MdecFormulas, CoefficientsAreDequantisedWithTheirRoundingAndTable) {
  struct Case {
    int block;  // 0 Cr, 1 Cb, 2 Y1
    unsigned scale;
    int dc;
    std::vector<std::pair<unsigned, int>> ac;  // (run, level)
  };
  const Case cases[] = {
      {0, 1, -3, {{0, -1}, {0, 1}, {2, -3}, {5, 7}}},
      {1, 3, 5, {{0, -5}, {1, 511}, {3, -512}, {9, -1}}},
      {2, 1, -1, {{0, -1}, {0, -2}, {0, 3}, {20, -7}, {30, 1}}},
      {2, 63, 100, {{0, 1}, {4, -1}, {50, 2}}},
      // Products just past either end of 11 bits: 256 x 8 x 4 gives 1024, -205 x 8 x 5 -1025.
      {2, 8, 0, {{2, 256}, {0, -205}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    Mdec m = decoder_with_tables();
    std::vector<std::uint16_t> halves;
    for (int b = 0; b < c.block; ++b) halves.insert(halves.end(), {half(1, 0), kEnd});
    halves.push_back(half(c.scale, c.dc));
    for (const auto& [run, level] : c.ac) halves.push_back(half(run, level));
    // A filler would end the block: an even count needs no filler.
    if (halves.size() % 2 != 0) halves.push_back(half(0, 0));
    const auto words = pack(halves);
    // 24-bit output; the block stays open, so its coefficients are still there to read.
    m.command(1u << 29 | 2u << 27 | static_cast<std::uint32_t>(words.size()));
    m.push_input(words);
    ASSERT_TRUE(m.in_block);
    const auto table = [&](int k) { return c.block < 2 ? colour_entry(k) : luma_entry(k); };
    std::array<int, 64> want{};
    want[0] = std::clamp(c.dc * table(0), -1024, 1023);
    int k = 0;
    for (const auto& [run, level] : c.ac) {
      k += static_cast<int>(run) + 1;
      const int product = level * static_cast<int>(c.scale) * table(k) + 4;
      // Floor division by 8, written out rather than shifted.
      const int floored = product >= 0 ? product / 8 : -((-product + 7) / 8);
      want[kRaster[k]] = std::clamp(floored, -1024, 1023);
    }
    for (int i = 0; i < 64; ++i) EXPECT_EQ(m.coefficients[i], want[i]) << "raster index " << i;
  }
}

struct Pixel {
  int r, g, b;
};

// The pixel (x, y) of a macroblock from its kept IDCT blocks (Y1, Y2, Y3, Y4, Cb, Cr): its own
// luminance sample and the colour-difference sample of its 2 x 2 square.
Pixel convert(const Macroblock& mb, int x, int y, bool is_signed) {
  const int luma = mb.blocks[(y >= 8 ? 2 : 0) + (x >= 8 ? 1 : 0)][(y % 8) * 8 + x % 8];
  const int chroma = (y / 2) * 8 + x / 2;
  const int cb = mb.blocks[4][chroma], cr = mb.blocks[5][chroma];
  const auto finish = [&](int v) { return std::clamp(v, -128, 127) + (is_signed ? 0 : 128); };
  return {finish(luma + ((cr * 5743 + 2048) >> 12)),
          finish(luma + ((cr * -2926 + cb * -1408 + 2048) >> 12)),
          finish(luma + ((cb * 7258 + 2048) >> 12))};
}

TEST(MdecFormulas, ColourDifferencesThatVaryPixelByPixelLandOnTheirSquares) {
  std::mt19937 rng(7);
  for (const bool is_signed : {false, true}) {
    for (int round = 0; round < 6; ++round) {
      Mdec m;
      m.keep_decoded(true);
      std::vector<std::uint16_t> halves;
      for (int b = 0; b < 6; ++b) {
        // A DC and a dozen AC terms at small scales: blocks far from flat, mostly in range.
        halves.push_back(half(1 + rng() % 3, static_cast<int>(rng() % 201) - 100));
        for (int t = 0; t < 12; ++t) {
          halves.push_back(half(rng() % 4, static_cast<int>(rng() % 61) - 30));
        }
        halves.push_back(kEnd);
      }
      const auto words = pack(halves);
      m.command(1u << 29 | 2u << 27 | std::uint32_t{is_signed} << 26 |
                static_cast<std::uint32_t>(words.size()));
      m.push_input(words);
      std::vector<std::uint32_t> out(m.output.size());
      m.pop_output(out);
      ASSERT_EQ(out.size(), 192u);
      const std::vector<Macroblock> kept = m.take_decoded();
      ASSERT_EQ(kept.size(), 1u);
      const Macroblock& mb = kept[0];
      // The colour differences really differ from pixel to pixel.
      for (int b : {4, 5}) {
        const std::set<int> values(mb.blocks[b].begin(), mb.blocks[b].end());
        ASSERT_GT(values.size(), 16u) << "block " << b;
      }
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const Pixel want = convert(mb, x, y, is_signed);
          const int at = (y * 16 + x) * 3;
          const auto byte = [&](int i) {
            return (out[(at + i) / 4] >> (8 * ((at + i) % 4))) & 0xFF;
          };
          ASSERT_EQ(byte(0), static_cast<std::uint32_t>(want.r & 0xFF)) << x << "," << y;
          ASSERT_EQ(byte(1), static_cast<std::uint32_t>(want.g & 0xFF)) << x << "," << y;
          ASSERT_EQ(byte(2), static_cast<std::uint32_t>(want.b & 0xFF)) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace mdec_formulas_test
}  // namespace qel_media::mdec

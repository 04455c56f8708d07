// The vector colour conversion against its plain form, on blocks of every kind of value.

#include "qel_media/colour.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qel_media::mdec {
namespace {

using Blocks = std::array<Block, 6>;

Blocks filled(std::int16_t chroma, std::int16_t luma) {
  Blocks b;
  for (int i = 0; i < 6; ++i) b[i].fill(i < 2 ? chroma : luma);
  return b;
}

// Flat blocks at the 16-bit limits and at the edges of the byte range, random blocks of any
// 16-bit value, and random blocks near the clamps (luma about -128 or 127 with small chroma),
// where an offset that is one off shows.
std::vector<Blocks> test_blocks() {
  std::vector<Blocks> all;
  for (std::int16_t chroma : {0, 1, -1, 300, -300, 32767, -32768}) {
    for (std::int16_t luma : {0, -128, 127, -129, 128, 32767, -32768}) {
      all.push_back(filled(chroma, luma));
    }
  }
  std::mt19937 rng(41);
  for (int n = 0; n < 400; ++n) {
    Blocks b;
    for (int i = 0; i < 6; ++i) {
      for (auto& v : b[i]) {
        if (n % 3 == 0) {
          v = static_cast<std::int16_t>(rng());
        } else if (i < 2) {
          v = static_cast<std::int16_t>(static_cast<int>(rng() % 81) - 40);
        } else {
          v = static_cast<std::int16_t>((rng() % 2 ? 127 : -128) + static_cast<int>(rng() % 41) -
                                        20);
        }
      }
    }
    all.push_back(b);
  }
  return all;
}

TEST(ColourConversion, EveryPathEqualsPlainForEveryOutputSetting) {
  std::vector<ColourPath> paths;
  for (ColourPath path : {ColourPath::kSse2, ColourPath::kAvx2}) {
    if (colour_path_available(path)) paths.push_back(path);
  }
#if defined(__x86_64__) && defined(__GNUC__)
  // This machine runs every path this build has, so none goes untested here.
  EXPECT_EQ(paths.size(), __builtin_cpu_supports("avx2") ? 2u : 1u);
#endif
  const auto all = test_blocks();
  for (std::size_t n = 0; n < all.size(); ++n) {
    for (int setting = 0; setting < 8; ++setting) {
      const bool is_signed = setting & 1, truecolor = setting & 2, bit15 = setting & 4;
      const std::size_t words = truecolor ? 192 : 128;
      std::uint32_t plain[kConvertedWords];
      convert_macroblock_portable(all[n], is_signed, truecolor, bit15, plain);
      const std::vector<std::uint32_t> expected(plain, plain + words);
      std::uint32_t fast[kConvertedWords];
      convert_macroblock(all[n], is_signed, truecolor, bit15, fast);
      ASSERT_EQ(std::vector<std::uint32_t>(fast, fast + words), expected)
          << "blocks " << n << ", setting " << setting;
      for (ColourPath path : paths) {
        convert_macroblock_with(path, all[n], is_signed, truecolor, bit15, fast);
        ASSERT_EQ(std::vector<std::uint32_t>(fast, fast + words), expected)
            << "path " << static_cast<int>(path) << ", blocks " << n << ", setting " << setting;
      }
    }
  }
}

// The plain form itself against values worked by hand: a flat grey macroblock with chroma 0 is
// luma clamped, plus 128 unless signed, in every channel.
TEST(ColourConversion, PlainFlatGrey) {
  struct Case {
    std::int16_t luma;
    bool is_signed;
    std::uint8_t byte;
  };
  const Case cases[] = {{0, false, 128},  {-200, false, 0},   {200, false, 255},
                        {-1, true, 0xFF}, {-200, true, 0x80}, {90, true, 90}};
  for (const Case& c : cases) {
    std::uint32_t out[kConvertedWords];
    convert_macroblock_portable(filled(0, c.luma), c.is_signed, true, false, out);
    const std::uint32_t word = c.byte * 0x01010101u;
    for (int w = 0; w < 192; ++w) ASSERT_EQ(out[w], word) << c.luma;
    convert_macroblock_portable(filled(0, c.luma), c.is_signed, false, true, out);
    const std::uint32_t five = c.byte >> 3;
    const std::uint32_t pixel = five | five << 5 | five << 10 | 0x8000;
    for (int w = 0; w < 128; ++w) ASSERT_EQ(out[w], pixel | pixel << 16) << c.luma;
  }
}

}  // namespace
}  // namespace qel_media::mdec

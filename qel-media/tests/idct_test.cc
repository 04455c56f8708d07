#include "qel_media/idct.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "qel_media/mdec.h"

namespace qel_media::mdec {
namespace {

// Blocks as the decoder makes them: levels within 11 bits, mostly zero beyond the first few.
Block decoded_levels(std::mt19937& rng) {
  Block b{};
  const int filled = static_cast<int>(rng() % 65);
  for (int i = 0; i < filled; ++i) {
    b[rng() % 64] = static_cast<std::int16_t>(static_cast<int>(rng() % 2048) - 1024);
  }
  return b;
}

Block any_values(std::mt19937& rng) {
  Block b;
  for (auto& v : b) v = static_cast<std::int16_t>(rng());
  return b;
}

// Every way the transform runs on this build and machine.
std::vector<IdctPath> available_paths() {
  std::vector<IdctPath> paths;
  for (IdctPath path : {IdctPath::kPlain, IdctPath::kSse2, IdctPath::kAvx2}) {
    if (idct_path_available(path)) paths.push_back(path);
  }
  return paths;
}

TEST(Idct, FastEqualsReferenceOnAMillionBlocks) {
  const std::vector<IdctPath> paths = available_paths();
  std::mt19937 rng(15);
  Block scale = Mdec::kDefaultScale;
  IdctMatrix matrix = IdctMatrix::from_scale(scale);
  Block out;
  for (int n = 0; n < 1'000'000; ++n) {
    // Now and then a game-loaded scale table, and now and then inputs of any 16-bit value (a
    // loaded state may hold them), which take the wide path.
    if (n % 50'000 == 1) {
      scale = any_values(rng);
      matrix = IdctMatrix::from_scale(scale);
    }
    const Block c = n % 16 == 0 ? any_values(rng) : decoded_levels(rng);
    const Block expected = idct_reference(c, scale);
    idct(c, matrix, out);
    ASSERT_EQ(out, expected) << "block " << n;
    for (IdctPath path : paths) {
      idct_with(path, c, matrix, out);
      ASSERT_EQ(out, expected) << "path " << static_cast<int>(path) << ", block " << n;
    }
  }
}

// This machine runs every path this build has, so none goes untested here.
TEST(Idct, EveryBuiltPathRuns) {
  EXPECT_TRUE(idct_path_available(IdctPath::kPlain));
#if defined(__SSE2__) || defined(_M_X64)
  EXPECT_TRUE(idct_path_available(IdctPath::kSse2));
#endif
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) {
    EXPECT_TRUE(idct_path_available(IdctPath::kAvx2));
  }
#endif
}

TEST(Idct, ExtremesMatchReference) {
  for (std::int16_t level : {std::int16_t{-32768}, std::int16_t{32767}}) {
    for (std::int16_t entry : {std::int16_t{-32768}, std::int16_t{32767}}) {
      Block c, s;
      c.fill(level);
      s.fill(entry);
      Block out;
      idct(c, IdctMatrix::from_scale(s), out);
      EXPECT_EQ(out, idct_reference(c, s));
      idct_portable(c, IdctMatrix::from_scale(s), out);
      EXPECT_EQ(out, idct_reference(c, s));
    }
  }
}

// Blocks that pick out each shortcut of the fast transform: a single value at every position
// (so every count of non-zero row and column pairs), the triangle a block fills when its end
// code comes after zigzag position k for every k, full blocks, and the all-zero block, with
// single columns, full blocks, and the all-zero block, with values at and just past the +-4096
// bound of the 16-bit path and at the 16-bit limits, under the default table, tables of the
// largest entries of either sign, and one whose first row is tiny: a first pass far past 16 bits
// then comes back within them.
TEST(Idct, EdgeBlocksMatchReference) {
  const std::int16_t values[] = {1,     -1,   1023,  -1024,  4096,  -4096, 4097,
                                 -4097, 8192, 16384, -16384, 32767, -32768};
  Block extreme_low, extreme_high, skewed;
  extreme_low.fill(std::int16_t{-32768});
  extreme_high.fill(std::int16_t{32767});
  skewed.fill(std::int16_t{32767});
  std::fill_n(skewed.begin(), 8, std::int16_t{8});
  std::vector<Block> blocks{Block{}};
  for (const std::int16_t v : values) {
    for (int at = 0; at < 64; ++at) {
      Block single{};
      single[at] = v;
      blocks.push_back(single);
      Block triangle{};
      for (int k = 0; k <= at; ++k) triangle[Mdec::kZigzag[k]] = k % 2 ? v : -v;
      blocks.push_back(triangle);
    }
    for (int k = 0; k < 8; ++k) {
      Block column{};
      for (int z = 0; z < 8; ++z) column[z * 8 + k] = v;
      blocks.push_back(column);
    }
    Block full;
    full.fill(v);
    blocks.push_back(full);
  }
  for (const Block& scale : {Mdec::kDefaultScale, extreme_low, extreme_high, skewed}) {
    const IdctMatrix matrix = IdctMatrix::from_scale(scale);
    for (std::size_t n = 0; n < blocks.size(); ++n) {
      const Block expected = idct_reference(blocks[n], scale);
      Block out;
      idct(blocks[n], matrix, out);
      ASSERT_EQ(out, expected) << "block " << n;
      for (IdctPath path : available_paths()) {
        idct_with(path, blocks[n], matrix, out);
        ASSERT_EQ(out, expected) << "path " << static_cast<int>(path) << ", block " << n;
      }
    }
  }
}

TEST(Idct, DcOnlyWithTheDefaultTable) {
  // A lone DC value v gives a flat block of ((v*2896 + 4095) >> 13) * 2896 + 4095) >> 13.
  for (int v = -1024; v <= 1023; ++v) {
    Block c{};
    c[0] = static_cast<std::int16_t>(v);
    const int pass = (v * 2896 + 4095) >> 13;
    const int flat = (pass * 2896 + 4095) >> 13;
    Block expected;
    expected.fill(static_cast<std::int16_t>(flat));
    EXPECT_EQ(idct_reference(c, Mdec::kDefaultScale), expected) << v;
  }
}

}  // namespace
}  // namespace qel_media::mdec

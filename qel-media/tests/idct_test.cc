#include "qel_media/idct.h"

#include <gtest/gtest.h>

#include <random>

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

TEST(Idct, FastEqualsReferenceOnAMillionBlocks) {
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
    if (n % 8 == 0) {
      idct_portable(c, matrix, out);
      ASSERT_EQ(out, expected) << "portable, block " << n;
    }
  }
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

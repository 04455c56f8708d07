// The game's LZSS variant unpacked on the host: the format's edge cases byte by byte, and random
// data through the test kit's packer and back.
#include "qel_testkit/lzss.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "qel_core/runtime/presentation.h"

namespace qel_core::presentation {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(UnpackLzss, EdgesOfTheFormat) {
  const struct {
    const char* name;
    Bytes input;
    std::optional<Bytes> output;
  } cases[] = {
      {"no size", {}, std::nullopt},
      {"a short size", {0, 0, 0}, std::nullopt},
      {"size 0", {0, 0, 0, 0}, Bytes{}},
      {"three literals", {3, 0, 0, 0, 0x00, 0x61, 0x62, 0x63}, Bytes{0x61, 0x62, 0x63}},
      {"input ends short of the size", {6, 0, 0, 0, 0x02, 0x41, 0x01, 0x00}, std::nullopt},
      {"input ends after a whole group short of the size",
       {9, 0, 0, 0, 0x00, 1, 2, 3, 4, 5, 6, 7, 8},
       std::nullopt},
      {"a reference ends on the size",
       {4, 0, 0, 0, 0x02, 0x41, 0x01, 0x00},
       Bytes{0x41, 0x41, 0x41, 0x41}},
      {"a reference overshoots, the group goes on",
       {2, 0, 0, 0, 0x02, 0x41, 0x01, 0x00, 1, 2, 3, 4, 5, 6},
       Bytes{0x41, 0x41}},
      {"the overshooting group runs out of input",
       {2, 0, 0, 0, 0x02, 0x41, 0x01, 0x00, 1, 2, 3, 4, 5},
       std::nullopt},
      {"a longest reference repeats",
       {20, 0, 0, 0, 0x02, 0x41, 0x01, 0xF0, 0x42},
       Bytes{0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41,
             0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x42}},
      {"a reference in the second group",
       {11, 0, 0, 0, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 0x04, 0x00},
       Bytes{1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7}},
      {"distance 0", {4, 0, 0, 0, 0x02, 0x41, 0x00, 0x00}, std::nullopt},
      {"a reference before the start", {4, 0, 0, 0, 0x02, 0x41, 0x02, 0x00}, std::nullopt},
      {"a reference's second byte missing", {4, 0, 0, 0, 0x02, 0x41, 0x01}, std::nullopt},
      {"the distance's high bits", {4, 0, 0, 0, 0x02, 0x41, 0x01, 0x01}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unpack_lzss(c.input, 81'920), c.output) << c.name;
  }
}

TEST(UnpackLzss, ASizeAboveTheLimitIsRefusedUndecoded) {
  const Bytes packed = qel_testkit::lzss::pack(Bytes(4'096, 7));
  const std::size_t size = packed[0] | packed[1] << 8 | packed[2] << 16;
  ASSERT_GE(size, 4'096u);
  EXPECT_TRUE(unpack_lzss(packed, size));
  EXPECT_EQ(unpack_lzss(packed, size - 1), std::nullopt);
  const Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(unpack_lzss(huge, 81'920), std::nullopt);
}

// Random bytes of a small or large alphabet, with runs, at random sizes: the packer's output
// unpacks to them, followed by the zeros the packer counts in when it has nothing left to split.
TEST(UnpackLzss, UnpacksWhatTheTestKitPacks) {
  std::mt19937 random(31);
  for (int round = 0; round < 40; ++round) {
    const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 20'000)(random);
    const unsigned alphabet = std::uniform_int_distribution<unsigned>(1, 256)(random);
    Bytes data;
    while (data.size() < size) {
      const auto byte = static_cast<std::uint8_t>(random() % alphabet);
      const std::size_t run = random() % 4 == 0 ? random() % 40 : 1;
      data.insert(data.end(), std::min(run, size - data.size()), byte);
    }
    const Bytes packed = qel_testkit::lzss::pack(data);
    const auto unpacked = unpack_lzss(packed, 81'920);
    ASSERT_TRUE(unpacked) << "round " << round << ", " << size << " bytes";
    ASSERT_GE(unpacked->size(), data.size());
    ASSERT_LT(unpacked->size(), data.size() + 8);
    Bytes padded = data;
    padded.resize(unpacked->size(), 0);
    EXPECT_EQ(*unpacked, padded) << "round " << round;
  }
}

// The format's steps one byte at a time, as plainly as they can be written.
std::optional<Bytes> unpacked_bytewise(const Bytes& input, std::size_t limit) {
  if (input.size() < 4) return std::nullopt;
  const std::size_t size = input[0] | input[1] << 8 | input[2] << 16 | std::size_t{input[3]} << 24;
  if (size > limit) return std::nullopt;
  Bytes out;
  std::size_t at = 4;
  while (out.size() < size) {
    if (at == input.size()) return std::nullopt;
    const unsigned flag = input[at++];
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (out.size() == size) return out;
      if (at == input.size()) return std::nullopt;
      if ((flag >> bit & 1) == 0) {
        out.push_back(input[at++]);
        continue;
      }
      if (input.size() - at < 2) return std::nullopt;
      const std::size_t distance = input[at] | (input[at + 1] & 0x0F) << 8;
      const std::size_t length = (input[at + 1] >> 4) + 3;
      at += 2;
      if (distance == 0 || distance > out.size()) return std::nullopt;
      for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
    }
  }
  out.resize(size);
  return out;
}

// Streams of random groups: literal runs, references near and far, now and then one of
// distance 0 or reaching before the start, sizes that end inside a group or past the input,
// and inputs cut short; each unpacks as the plain steps unpack it, or is refused as they refuse.
TEST(UnpackLzss, RandomStreamsUnpackAsThePlainStepsDo) {
  std::mt19937 random(77);
  auto below = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  int accepted = 0;
  for (int round = 0; round < 600; ++round) {
    const std::size_t target = below(6'000);
    const bool hostile = below(5) == 0;
    Bytes stream = {0, 0, 0, 0};
    std::size_t n = 0;
    while (n < target + 40) {
      unsigned flag = below(3) == 0 ? 0 : static_cast<unsigned>(below(256));
      if (n == 0) flag &= ~1u;  // nothing to refer to yet
      stream.push_back(static_cast<std::uint8_t>(flag));
      for (unsigned bit = 0; bit < 8; ++bit) {
        if ((flag >> bit & 1) == 0) {
          stream.push_back(static_cast<std::uint8_t>(below(4) == 0 ? 0x41 : below(256)));
          n += 1;
          continue;
        }
        std::size_t distance = 1 + below(std::min<std::size_t>(std::max<std::size_t>(n, 1), 4'095));
        if (below(8) == 0)
          distance = 1 + below(std::min<std::size_t>(n, 15) + 1);  // repeats itself
        if (hostile && below(200) == 0) distance = below(2) == 0 ? 0 : n + 1 + below(4);
        const std::size_t length = below(16);
        stream.push_back(static_cast<std::uint8_t>(distance));
        stream.push_back(static_cast<std::uint8_t>(length << 4 | distance >> 8));
        n += length + 3;
      }
    }
    const std::size_t size = below(4) == 0 ? target + below(400) : target;
    for (int i = 0; i < 4; ++i) stream[i] = static_cast<std::uint8_t>(size >> (8 * i));
    if (hostile && below(2) == 0) stream.resize(4 + below(stream.size() - 3));
    const auto expected = unpacked_bytewise(stream, 81'920);
    accepted += expected.has_value();
    ASSERT_EQ(unpack_lzss(stream, 81'920), expected) << "round " << round;
  }
  EXPECT_GT(accepted, 300) << "most streams are whole";
}

}  // namespace
}  // namespace qel_core::presentation

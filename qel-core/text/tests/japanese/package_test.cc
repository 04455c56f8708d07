/*
 * Checks the byte form in which a Japanese value is stored: encoding and decoding must give back
 * an equal value, and damaged payloads must be refused as a whole. One substitution is also
 * compared byte by byte, which fixes the integer format.
 */
#include "qel_core/text/japanese/package.h"

#include <gtest/gtest.h>

#include <climits>

namespace qel_core::japanese {
namespace {

Japanese sample() {
  Japanese p;
  p.font = std::vector<std::uint8_t>(700, 9);
  p.translations.texts = {{1, {{1, 2, 3}, 4, 5}}, {0x1234567890ULL, {{}, 300, 0}}};
  p.translations.entries = {{77, {std::vector<std::uint8_t>(260, 2), 0x10000, 1}}};
  // 251 is 0xFB, the byte that announces a two-byte number, so it is the smallest value that
  // cannot be written as itself.
  p.paired = 251;
  p.entries = 0xFFFFFFFFFULL;
  p.media[0] = {{.slot = 12,
                 .english = {300, -5},
                 .japanese = {301, 4096},
                 .disc = 1,
                 .lba = 70000,
                 .sectors = 3}};
  p.media[1] = {
      {.slot = 0,
       .english = {0, 0},
       .japanese = {0xFFFFFF, INT32_MIN},
       .disc = 2,
       .lba = 0,
       .sectors = 0},
      {.slot = 1, .english = {5, 1}, .japanese = {6, -1}, .disc = 1, .lba = 1, .sectors = 1}};
  return p;
}

TEST(JapanesePackage, RoundTrips) {
  const Japanese p = sample();
  const auto payload = encode(p);
  EXPECT_EQ(decode(payload), p);
  EXPECT_EQ(decode(encode(Japanese{})), Japanese{});
}

TEST(JapanesePackage, RefusesMalformedPayloads) {
  const auto payload = encode(sample());
  // Each proper prefix has to be refused, including the empty one, so a truncated payload never
  // yields a partial value.
  for (std::size_t cut = 0; cut < payload.size(); ++cut) {
    EXPECT_EQ(decode(std::span(payload).first(cut)), std::nullopt) << cut;
  }
  auto longer = payload;
  longer.push_back(0);
  EXPECT_EQ(decode(longer), std::nullopt);
  // A font that declares more than the limit, though the bytes would follow.
  const std::vector<std::uint8_t> huge = {252, 0x01, 0x00, 0x00, 0x02};
  EXPECT_EQ(decode(huge), std::nullopt);
  // Map keys out of order were not written by the encoder.
  Japanese two;
  two.translations.texts = {{1, {}}, {2, {}}};
  auto swapped = encode(two);
  // font 0, count 2, key 1, {bytes 0, 0, 0}, key 2, ... : put key 2 first.
  ASSERT_EQ(swapped[2], 1);
  ASSERT_EQ(swapped[6], 2);
  std::swap(swapped[2], swapped[6]);
  EXPECT_EQ(decode(swapped), std::nullopt);
}

TEST(JapanesePackageEncoding, SubstitutionHasTheCompactForm) {
  qel_disc::varint::Writer out;
  encode(out, Substitution{.slot = 300,
                           .english = {1000, -2},
                           .japanese = {200, 70000},
                           .disc = 2,
                           .lba = 5,
                           .sectors = 9});
  // Values below 251 take one byte; 0xFB introduces two little-endian bytes and 0xFC four, so 300
  // = 0x012C becomes FB 2C 01. Signed sizes are first folded to unsigned: -2 becomes 3, and 70,000
  // becomes 140,000 = 0x000222E0, written FC E0 22 02 00.
  const std::vector<std::uint8_t> expected{0xFB, 0x2C, 0x01, 0xFB, 0xE8, 0x03, 0x03, 0xC8,
                                           0xFC, 0xE0, 0x22, 0x02, 0x00, 0x02, 0x05, 0x09};
  EXPECT_EQ(out.out, expected);
}

}  // namespace
}  // namespace qel_core::japanese

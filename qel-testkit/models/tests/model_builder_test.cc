/*
 * Builds small models and reads the finished bytes back, comparing header words with the offsets
 * the builder reports and with sizes worked out by hand. One test covers a group of two models,
 * the other a model on its own.
 */
#include "qel_testkit/models/model_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace qel_testkit::models {
namespace {

std::uint32_t word(const std::vector<std::uint8_t>& b, std::uint32_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
// Joins the low byte first, so it expects little-endian data whatever the host.
std::uint16_t half(const std::vector<std::uint8_t>& b, std::uint32_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The triangle's aux bytes 10, 20, 30, 0x20 read back as the word 0x201E140A. Only the first FT4
// carries a command word, and both leave their records empty.
Model two_kinds() {
  Model m;
  m.vertices = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {1, 1, 1, 0}};
  m.normals = m.vertices;
  m.groups = {{kF3Lit, {{{0, 1, 2, 0}, {}, {10, 20, 30, 0x20}}}},
              {kFt4, {{{0, 1, 2, 3}, {0xC4000123}, {}}, {{3, 2, 1, 0}, {}, {}}}}};
  return m;
}

TEST(ModelBuilder, GroupHeadersPointAtTheirDataWithTheAuxAtTheTail) {
  Model second = two_kinds();
  // Only the second model has morphs, so the first one's table offset must stay 0.
  second.morphs = std::vector<MorphEntry>{{1, {1, 2, 3, 4, 5, 6, 7, 8}, {}}, {0, {9, 0}, {}}};
  const std::vector<Model> models = {two_kinds(), second};
  const Blob blob = build_group(models);
  const auto& b = blob.bytes;
  EXPECT_EQ(word(b, 0), 2u);
  for (std::uint32_t i = 0; i < 2; ++i) {
    const std::uint32_t h = 16 + 56 * i;
    EXPECT_EQ(blob.models[i].header, h);
    EXPECT_EQ(half(b, h + 2), 4u);
    EXPECT_EQ(half(b, h + 4), 3u);
    EXPECT_EQ(half(b, h + 6), 2u);
    EXPECT_EQ(word(b, h + 8), blob.models[i].vertices);
    EXPECT_EQ(word(b, h + 20), blob.models[i].aux);
    EXPECT_EQ(word(b, h + 48), 12u);           // one flat lit triangle's cache entry
    EXPECT_EQ(word(b, h + 52), 20u + 2 * 40);  // F3 and two FT4 packets
  }
  EXPECT_EQ(word(b, 16 + 28), 0u);
  EXPECT_GT(blob.models[0].aux, blob.models[1].groups);  // model 0's aux first at the tail
  // Model 0's stream takes 32 bytes: the F3 record's 4, one command word of 4 and two FT4 records
  // of 12.
  EXPECT_EQ(blob.models[1].aux, blob.models[0].aux + 4 + 4 + 12 + 12);
  // The aux stream: F3 lit record, then the FT4's command word before its record.
  EXPECT_EQ(word(b, blob.models[0].aux), 0x201E140Au);
  EXPECT_EQ(word(b, blob.models[0].aux + 4), 0xC4000123u);
  const std::uint32_t table = blob.models[1].morphs;
  EXPECT_EQ(word(b, 16 + 56 + 28), table);
  EXPECT_EQ(word(b, table), 1u);  // the last entry's index
  EXPECT_EQ(word(b, table + 4), 1u);
  EXPECT_EQ(word(b, table + 8), blob.models[1].morph_deltas[0]);
  EXPECT_EQ(b[blob.models[1].morph_deltas[1]], 9);
  // The second group follows the first's one record.
  const std::uint32_t g = blob.models[0].groups;
  EXPECT_EQ(b[g], kF3Lit);
  // The first group takes 12 bytes, a 4-byte head and one 8-byte record.
  EXPECT_EQ(b[g + 12], kFt4);
  EXPECT_EQ(half(b, g + 14), 2u);
  // The second group's first record starts after its head, at g + 16, and its fourth index lies 6
  // bytes in.
  EXPECT_EQ(half(b, g + 16 + 6), 3u);
}

TEST(ModelBuilder, AStandAloneModelCountsFromItsHeader) {
  Model m = two_kinds();
  m.morphs = std::vector<MorphEntry>{};
  const Blob blob = build_sprite_model(m);
  EXPECT_EQ(blob.models[0].header, 0u);
  // Vertices directly follow the 56-byte header.
  EXPECT_EQ(word(blob.bytes, 8), 56u);
  EXPECT_EQ(word(blob.bytes, blob.models[0].morphs), 0xFFFFFFFFu);  // no entries
}

}  // namespace
}  // namespace qel_testkit::models

#include "qel_testkit/battle/drawing.h"

#include <gtest/gtest.h>

#include <map>

namespace qel_testkit::battle {
namespace drawing_test {
namespace {

// The writes laid into a sparse memory, read back as little-endian words.
struct Bytes {
  explicit Bytes(const std::vector<Placed>& writes) {
    for (const Placed& p : writes)
      for (std::uint32_t i = 0; i < p.bytes.size(); i++) at[p.address + i] = p.bytes[i];
  }
  std::uint32_t u32(std::uint32_t a) const { return u16(a) | u16(a + 2) << 16; }
  std::uint32_t u16(std::uint32_t a) const { return u8(a) | u8(a + 1) << 8; }
  std::uint32_t u8(std::uint32_t a) const {
    const auto i = at.find(a);
    return i == at.end() ? 0xEEEEu : i->second;  // unwritten bytes show as garbage
  }
  std::map<std::uint32_t, std::uint8_t> at;
};

models::Model triangle_model(std::int16_t size, std::uint32_t triangles) {
  models::Model m;
  m.vertices = {{0, 0, 0, 0}, {size, 0, 0, 0}, {0, size, 0, 0}};
  m.normals = {{0, 0, -4096, 0}};
  models::Primitive p;
  p.indices = {0, 1, 2, 0};
  m.groups = {{models::kF3, std::vector<models::Primitive>(triangles, p)}};
  return m;
}

TEST(BattleDrawingObjects, HierarchiesLieOverTheGroupsModelsWithTheirOwnBuffers) {
  constexpr std::uint32_t kRecord = 0x80100000, kHierarchy = 0x80100300, kBase = 0x80101000;
  ObjectSpec spec;
  spec.models = {triangle_model(50, 1), triangle_model(60, 3)};
  spec.position = {100, -20, 7};
  spec.flags = 0;
  // Parts: model 1 under the root; model 0 under part 1, hidden, mode 2; no model under a
  // parent after itself; a model past the group under a parent past the list.
  spec.parts = {{1, 0, true, 0, {1, 2, 3}},
                {0, 1, false, 2, {}},
                {kNoObjectModel, 3, true, 1, {}},
                {2, 9, true, 0, {}}};
  const ObjectLayout l = object(spec, kRecord, kHierarchy, kBase);
  const Bytes b(l.writes);

  EXPECT_EQ(b.u32(kRecord), kBase);
  EXPECT_EQ(b.u32(kRecord + 4), kHierarchy);
  EXPECT_EQ(b.u16(kRecord + 28), 4096u);
  EXPECT_EQ(b.u8(kRecord + 52), 1u);
  EXPECT_EQ(b.u16(kRecord + 74), 0u);
  // The table: its list right after it, one address per model, each a model header of the
  // group after the group's own 16-byte header.
  EXPECT_EQ(b.u32(kBase), kBase + 8);
  ASSERT_EQ(b.u32(kBase + 4), 2u);
  for (std::uint32_t m = 0; m < 2; m++) {
    EXPECT_EQ(b.u32(kBase + 8 + 4 * m), l.group + 16 + models::kHeaderBytes * m);
    EXPECT_EQ(l.models[m], l.group + 16 + models::kHeaderBytes * m);
  }

  struct Expected {
    std::uint16_t model;
    std::uint32_t parent;  // entry number, 0 for none
    std::uint8_t shown;
    std::uint16_t mode;
    std::uint32_t buffer_bytes;  // 0: no buffers
  };
  const std::uint32_t f3 = models::kind_info(models::kF3).packet_bytes;
  const Expected expected[] = {
      {1, 0, 1, 0, 3 * f3}, {0, 1, 0, 2, f3}, {0xFFFF, 0, 1, 1, 0}, {0xFFFF, 0, 1, 0, 0}};
  EXPECT_EQ(b.u16(kHierarchy + 10), 5u) << "the root counts itself";
  EXPECT_EQ(b.u16(kHierarchy + 8), 0xFFFFu);
  EXPECT_EQ(b.u32(kHierarchy + 12 + 20), 100u);
  EXPECT_EQ(b.u32(kHierarchy + 92 + 8), 7u);
  std::uint32_t previous_end = l.group;
  for (std::uint32_t k = 1; k <= 4; k++) {
    SCOPED_TRACE(k);
    const Expected& x = expected[k - 1];
    const std::uint32_t e = kHierarchy + kObjectPartBytes * k;
    EXPECT_EQ(b.u16(e + 8), x.model);
    EXPECT_EQ(b.u16(e + 10), k);
    EXPECT_EQ(b.u32(e), x.parent == 0 ? 0 : kHierarchy + kObjectPartBytes * x.parent);
    EXPECT_EQ(b.u8(e + 7), x.shown);
    EXPECT_EQ(b.u16(e + 82), x.mode);
    EXPECT_EQ(b.u16(e + 76), 4096u);
    EXPECT_EQ(b.u16(e + 44), 4096u);
    const std::uint32_t p = b.u32(e + 104), alt = b.u32(e + 108);
    if (x.buffer_bytes == 0) {
      EXPECT_EQ(p, 0u);
      EXPECT_EQ(alt, 0u);
      continue;
    }
    // Each buffer past the group and the buffers before it, written, and as large as the model's
    // packets.
    EXPECT_GE(p, previous_end);
    EXPECT_GE(alt, p + x.buffer_bytes);
    EXPECT_LE(alt + x.buffer_bytes, l.end);
    EXPECT_EQ(b.u8(alt + x.buffer_bytes - 1), 0u);
    previous_end = alt + x.buffer_bytes;
  }
  EXPECT_EQ(b.u32(kHierarchy + kObjectPartBytes + 44 + 20), 1u) << "part 1's world translation";
}

TEST(BattleDrawingObjects, PartsPastTheMostAreLeftOut) {
  ObjectSpec spec;
  spec.models = {triangle_model(50, 1)};
  spec.parts.assign(kObjectMostParts + 5, {0, 0, true, 0, {}});
  const ObjectLayout l = object(spec, 0x80100000, 0x80100300, 0x80110000);
  const Bytes b(l.writes);
  EXPECT_EQ(b.u16(0x80100300 + 10), kObjectMostParts + 1);
  EXPECT_EQ(l.packets.size(), kObjectMostParts);
  EXPECT_EQ(b.u8(0x80100300 + kObjectPartBytes * (kObjectMostParts + 1)), 0xEEEEu);
}

}  // namespace
}  // namespace drawing_test
}  // namespace qel_testkit::battle

/*
 * Builds small files and follows their stored offsets by hand, comparing the result with the
 * layouts the builders report. This catches a mistake in either the packed bytes or the separately
 * computed positions.
 */
#include "qel_testkit/gear_model/gear_files.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qel_testkit::gear_model {
namespace {

std::uint32_t word(const Bytes& b, std::uint32_t at) {
  std::uint32_t v;
  // Copies four bytes in the host's order, so the expected values hold on a little-endian host;
  // half() puts its value together from bytes and doesn't depend on that.
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
std::uint16_t half(const Bytes& b, std::uint32_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(GearFiles, OffsetTablesCountFromTheirOwnStartAndKeepWords) {
  const Bytes t = offset_table({Bytes{1, 2, 3}, Bytes{}, Bytes{9}});
  EXPECT_EQ(word(t, 0), 3u);
  EXPECT_EQ(word(t, 4), 16u);
  EXPECT_EQ(word(t, 8), 20u);  // 3 bytes padded to a word
  EXPECT_EQ(word(t, 12), 20u);
  EXPECT_EQ(t[16], 1);
  EXPECT_EQ(t[20], 9);
  EXPECT_EQ(t.size(), 24u);
}

TEST(GearFiles, AssemblerWritesOpcodeArgAndJumpsFromTheInstruction) {
  Assembler a;
  // Words 0 and 1 are the first instruction, 2 and 3 the backward jump, 4 and 5 the forward one,
  // so "end" is word 6, byte 12. The jumps are 2 * (0 - 2) = -4 and 2 * (6 - 4) = 4.
  a.label("top").op(1, 0, {5}).op(50, 0, {"top"}).op(49, 7, {"end"}).label("end");
  const Bytes b = a.bytes();
  EXPECT_EQ(half(b, 0), 0x0001);
  EXPECT_EQ(half(b, 2), 5);
  EXPECT_EQ(static_cast<std::int16_t>(half(b, 6)), -4);
  // Opcode 49 is 0x31 in the low byte, with arg 7 in the high byte.
  EXPECT_EQ(half(b, 8), 0x0731);
  EXPECT_EQ(half(b, 10), 4);
  EXPECT_EQ(a.at("end"), 12u);
  EXPECT_EQ(Assembler::pair(3, 200), static_cast<std::int16_t>(200 << 8 | 3));
}

TEST(GearFiles, ScriptFileNestsItsTables) {
  const ScriptLayout s =
      build_script_file({{Bytes{7, 7, 7, 7}}, {Bytes{1, 0}, Bytes{2, 0}}, Bytes(8, 5)});
  const Bytes& b = s.bytes;
  const std::uint32_t e0 = word(b, 4), e1 = word(b, 8);
  EXPECT_EQ(word(b, e0), 3u);  // animations, entry 0, entry 1
  EXPECT_EQ(e0 + word(b, e0 + 8), s.entries[0]);
  EXPECT_EQ(b[s.entries[1]], 2);
  const std::uint32_t animations = e0 + word(b, e0 + 4);
  EXPECT_EQ(animations + word(b, animations + 4), s.animations[0]);
  EXPECT_EQ(e1 + word(b, e1 + 8), s.bank);
  EXPECT_EQ(word(b, e1 + 12) - word(b, e1 + 8), 8u);  // the bank's end
  const ScriptLayout none = build_script_file({{}, {Bytes{1, 0}}, {}});
  const std::uint32_t n1 = word(none.bytes, 8);
  // Equal offsets for the bank and the entry behind it mean that there is no bank.
  EXPECT_EQ(word(none.bytes, n1 + 8), word(none.bytes, n1 + 12));
}

TEST(GearFiles, ModelFilePutsTheNodeListBehindTheGroup) {
  ModelFile f;
  f.images.push_back({0x1100, 0, 0, 8, 0, 1, 1, {0x7FFF}});
  f.models.emplace_back();
  f.nodes = {{0, kNone}, {kNone, 0}};
  f.header.scale = 2048;
  f.header.flags = 0x0204;
  Surface s;
  s.node = 1;
  s.spheres = {{1, 30, 2, 3, 4}};
  s.mesh = Bytes(12, 1);
  f.surfaces.push_back(s);
  const ModelLayout m = build_model_file(f);
  const Bytes& b = m.bytes;
  EXPECT_EQ(word(b, 0), 4u);
  EXPECT_EQ(word(b, 8), m.group);
  // Holds because the group is whole words, so no padding separates it from the node list.
  EXPECT_EQ(word(b, 12), m.group + m.group_bytes);
  // Two nodes of 4 bytes come before the end mark.
  EXPECT_EQ(half(b, m.nodes + 8), 0xFFFE);
  // The first 8 skips the list's count and single offset, the second the record's kind and its two
  // offset fields.
  EXPECT_EQ(half(b, word(b, 4) + 8 + 8), 8);  // the image's x
  EXPECT_EQ(half(b, m.header + 8), 2048);
  EXPECT_EQ(half(b, m.header + 12), 0x0204);
  EXPECT_EQ(b[m.header + 18], 1);  // one surface
  EXPECT_EQ(half(b, m.header + 20), 1);
  EXPECT_EQ(half(b, m.header + 20 + 34), 1);       // one sphere
  EXPECT_EQ(half(b, m.header + 20 + 36 + 2), 30);  // its radius
  const std::uint32_t t3 = word(b, 16);
  // The header and one mesh: a table entry for the header plus one per surface.
  EXPECT_EQ(word(b, t3), 2u);
  EXPECT_EQ(b[t3 + word(b, t3 + 8)], 1);  // the mesh
}

}  // namespace
}  // namespace qel_testkit::gear_model

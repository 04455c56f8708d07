/*
 * Builds AnimationResource values by hand, places them in a WindowMemory and reads the raw bytes
 * back to pin the layout. Most checks compare an offset stored in memory with the address that
 * place reports for the same piece, so the written tables and the returned record must agree. The
 * cases cover plain frames, pixel-cell references, cell-directory references and inputs that place
 * refuses. The last test covers the command length table on its own.
 */
#include "qel_testkit/sprite/animation_resource.h"

#include <gtest/gtest.h>

#include "qel_testkit/console_memory.h"
#include "qel_testkit/window_memory.h"

namespace qel_testkit::sprite {
namespace {

constexpr std::uint32_t kBase = 0x80010000;

std::uint16_t half(WindowMemory& m, std::uint32_t a) { return m.read_u16(a).value(); }
std::uint32_t word(WindowMemory& m, std::uint32_t a) { return console_memory::word(m, a); }

TEST(AnimationResource, HeaderWordsTablesAndEntriesPointWhereThePiecesLie) {
  WindowMemory memory(kBase, 0x1000);
  AnimationResource r;
  r.animations = {{0x0802, {{0x0001, 0x0202}, {0x0003}}, {0x00, 0x80}}, {0x0001, {{5}}, {0x8E}}};
  r.battle_module = 3;
  r.frame_bytes = {7, 8, 9};
  r.frames = {{0x02, {0x00, 1, 2, 0x00, 3, 4}}, {0x81, {0x00, 1, 0, 2, 0}}};
  r.part_count = 12;
  const auto placed = r.place(memory, kBase);
  ASSERT_TRUE(placed) << placed.error();
  const auto& p = *placed;
  EXPECT_EQ(kBase + word(memory, kBase + 4), p.animation_table);
  EXPECT_EQ(kBase + word(memory, kBase + 8), p.frame_table);
  EXPECT_EQ(kBase + word(memory, kBase + 12), p.palettes);
  // The low six bits hold the animation count and the bits above them the battle module: 2 + 3 *
  // 64 = 0xC2.
  EXPECT_EQ(half(memory, p.animation_table), 2 | 3 << 6);
  // Two bytes of count and two 2-byte entry offsets put the frame bytes at 2 + 2 * 2 = 6.
  EXPECT_EQ(p.frame_bytes, p.animation_table + 6);
  EXPECT_EQ(memory.read_u8(p.frame_bytes + 2).value(), 9);
  for (unsigned i = 0; i < 2; ++i) {
    // Entry offsets count from the start of the animation table.
    const std::uint32_t e = p.animation_table + half(memory, p.animation_table + 2 + 2 * i);
    ASSERT_EQ(e, p.entries[i]);
    // The script offset at e + 2 and the facing offsets from e + 4 each count from the halfword
    // that holds them, not from the table or the entry.
    EXPECT_EQ(e + 2 + half(memory, e + 2), p.scripts[i]);
    for (unsigned k = 0; k < p.facing_tables[i].size(); ++k) {
      const std::uint32_t slot = e + 4 + 2 * k;
      EXPECT_EQ(slot + half(memory, slot), p.facing_tables[i][k]);
    }
  }
  EXPECT_EQ(half(memory, p.facing_tables[0][0] + 2), 0x0202);
  EXPECT_EQ(memory.read_u8(p.scripts[0] + 1).value(), 0x80);
  // The part count sits above nine bits of frame count: 2 + 12 * 512 = 0x1802.
  EXPECT_EQ(half(memory, p.frame_table), 2 | 12 << 9);
  // Pixel-cell frames: the stream follows 6 + 4n bytes of head and cells.
  EXPECT_EQ(p.frame_table + half(memory, p.frame_table + 4), p.frames[1]);
  // Frame 0 has two parts, so its stream starts at 6 + 4 * 2 = 14, and the next byte is the 1 from
  // {0x00, 1, 2, ...}. Frame 1, with first byte 0x81, has room for one cell, so its stream starts
  // at 10.
  EXPECT_EQ(memory.read_u8(p.frames[0] + 6 + 8 + 1).value(), 1);
  EXPECT_EQ(memory.read_u8(p.frames[1] + 6 + 4 + 1).value(), 1);
}

TEST(AnimationResource, PixelCellFramesReferTheirCellsInWordsFromTheTable) {
  WindowMemory memory(kBase, 0x1000);
  AnimationResource r;
  r.animations = {{3, {}, {0xBE, 1, 0}}};
  r.pixel_cells = {{8, 2, false, {0x1111, 0x2222, 0x3333, 0x4444}}, {4, 1, true, {0xABCD, 0x0102}}};
  r.frames = {{0x02, {0x00, 0xF8, 0xF0, 0x01, 0, 0}, 9, 40, 8, 4, {{1, 3, 2}, {0, 0, 0}}}};
  const auto placed = r.place(memory, kBase);
  ASSERT_TRUE(placed) << placed.error();
  const std::uint32_t f = placed->frames[0], table = placed->frame_table;
  EXPECT_EQ(memory.read_u8(f + 1).value(), 9);
  EXPECT_EQ(memory.read_u8(f + 3).value(), 40);
  EXPECT_EQ(memory.read_u8(f + 4).value(), 8);
  EXPECT_EQ(memory.read_u8(f + 5).value(), 4);
  ASSERT_EQ(placed->pixel_cells.size(), 2u);
  // Cell offsets are stored in 4-byte units, so the halfword is multiplied by four before it is
  // added to the frame table.
  EXPECT_EQ(table + 4 * half(memory, f + 6), placed->pixel_cells[1]);
  // The second halfword of a reference packs the last two values of {1, 3, 2}: 3 in the low five
  // bits and 2 above them, giving 0x43.
  EXPECT_EQ(half(memory, f + 8), 3 | 2 << 5);
  EXPECT_EQ(table + 4 * half(memory, f + 10), placed->pixel_cells[0]);
  EXPECT_EQ(half(memory, f + 12), 0);
  EXPECT_EQ(memory.read_u8(f + 14 + 3).value(), 0x01) << "the stream after the references";
  const std::uint32_t c = placed->pixel_cells[1];
  EXPECT_EQ(memory.read_u8(c).value(), 4);
  EXPECT_EQ(memory.read_u8(c + 1).value(), 1);
  EXPECT_EQ(half(memory, c + 2), 1);
  EXPECT_EQ(half(memory, c + 4), 0xABCD);
  // The pixels follow a 4-byte cell head, so the fourth halfword lies at 4 + 3 * 2 = 10.
  EXPECT_EQ(half(memory, placed->pixel_cells[0] + 10), 0x4444);
  EXPECT_LT(placed->pixel_cells[1], placed->palettes);

  // Two cells exist, so 1 is the highest index a frame may name.
  r.frames[0].cells[0].cell = 2;
  EXPECT_FALSE(r.place(memory, kBase)) << "no such cell";
  r.frames[0].cells.pop_back();
  EXPECT_FALSE(r.place(memory, kBase)) << "fewer cells than parts";
}

TEST(AnimationResource, CellDirectoryFramesKeepTwoBytesPerCellReference) {
  WindowMemory memory(kBase, 0x1000);
  AnimationResource r;
  r.animations = {{0, {{1}}, {0x8E}}};
  r.frames = {{0x03, {0xC5}}};
  r.cell_directory = true;
  const auto placed = r.place(memory, kBase);
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(half(memory, placed->frame_table) & 0x8000, 0x8000);
  // The head is 4 bytes here, and three parts take 3 * 2 = 6 more even though the frame names no
  // cells, so the stream starts at 10.
  EXPECT_EQ(memory.read_u8(placed->frames[0] + 4 + 6).value(), 0xC5);
}

// A directory frame's references are byte offsets from the table to its cells, five bytes each
// and six for a fixed-page cell, which carries its palette byte; the depth and height are the
// frame's.
TEST(AnimationResource, CellDirectoryFramesReferTheirCellsInBytesFromTheTable) {
  WindowMemory memory(kBase, 0x1000);
  AnimationResource r;
  r.animations = {{0, {{1}}, {0x8E}}};
  r.cell_directory = true;
  r.directory_cells = {{0x12, 0x07, 1, 2, 3, 4}, {0x04, 0, 8, 16, 32, 48}};
  r.frames = {{0x02, {0x00, 1, 2, 0x01, 3, 4}, 6, 48, 0, 0, {{1}, {0}}}};
  const auto placed = r.place(memory, kBase);
  ASSERT_TRUE(placed) << placed.error();
  const std::uint32_t f = placed->frames[0], table = placed->frame_table;
  ASSERT_EQ(placed->directory_cells.size(), 2u);
  EXPECT_EQ(memory.read_u8(f + 1).value(), 6);
  EXPECT_EQ(memory.read_u8(f + 3).value(), 48);
  // Unlike the pixel-cell references, this halfword is added unscaled.
  EXPECT_EQ(table + half(memory, f + 4), placed->directory_cells[1]);
  EXPECT_EQ(table + half(memory, f + 6), placed->directory_cells[0]);
  EXPECT_EQ(memory.read_u8(f + 8 + 3).value(), 0x01) << "the stream after the references";
  const std::uint32_t fixed = placed->directory_cells[0], paged = placed->directory_cells[1];
  // Cells are packed without padding, so the second follows the six bytes of the first directly.
  // Its own second value, 0, is not written, which is why paged_bytes has five entries.
  EXPECT_EQ(paged, fixed + 6);
  const std::uint8_t fixed_bytes[] = {0x12, 0x07, 1, 2, 3, 4};
  const std::uint8_t paged_bytes[] = {0x04, 8, 16, 32, 48};
  for (std::uint32_t k = 0; k < 6; ++k)
    EXPECT_EQ(memory.read_u8(fixed + k).value(), fixed_bytes[k]);
  for (std::uint32_t k = 0; k < 5; ++k)
    EXPECT_EQ(memory.read_u8(paged + k).value(), paged_bytes[k]);
  EXPECT_LE(paged + 5, placed->palettes);

  r.frames[0].cells[0].cell = 2;
  EXPECT_FALSE(r.place(memory, kBase)) << "no such cell";
}

TEST(AnimationResource, RefusesWhatTheTablesCannotCountAndMemoryCannotHold) {
  WindowMemory memory(kBase, 0x40);
  AnimationResource r;
  // The count has only the six bits below the battle module, so 63 is the most it can state.
  r.animations.resize(64);
  EXPECT_FALSE(r.place(memory, kBase));
  // Back to a countable number, so that the next refusal comes from the palettes, which cannot fit
  // in a window of 0x40 bytes.
  r.animations.resize(1);
  r.palettes.resize(0x100);
  EXPECT_FALSE(r.place(memory, kBase));
}

TEST(CommandLengths, CountTheOperandBytesOfEachCommand) {
  struct Case {
    std::uint8_t opcode, length;
  };
  // The lengths include the opcode byte: 0xBE gives 3, the size of the whole {0xBE, 1, 0} script
  // used above, and 0x8E gives 1.
  for (const auto c : {Case{0x80, 1}, Case{0x8E, 1}, Case{0xA7, 2}, Case{0xB4, 2}, Case{0xBE, 3},
                       Case{0xE2, 3}, Case{0xE4, 3}, Case{0xFA, 4}, Case{0xFC, 4}, Case{0xFF, 1}}) {
    EXPECT_EQ(command_length(c.opcode), c.length) << int{c.opcode};
  }
  // One byte for each opcode from 0x80 to 0xFF, indexed by opcode - 0x80, so 0xE2 is found at
  // 0x62.
  WindowMemory memory(kCommandLengths, 128);
  ASSERT_TRUE(install_command_lengths(memory));
  EXPECT_EQ(memory.read_u8(kCommandLengths + 0x62).value(), 3);  // 0xE2
}

}  // namespace
}  // namespace qel_testkit::sprite

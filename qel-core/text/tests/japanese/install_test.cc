/*
 * Checks how the Japanese font and texts are laid out as one block and installed in game memory
 * behind a translation package. The tests build a small Japanese value and a synthetic package,
 * pass both to install_japanese with a test memory, then read the memory back. japanese_block,
 * which builds the same bytes for a given address, serves as the reference for what was written.
 * The last test uses memories that refuse accesses, to pin down what remains after a failed
 * install.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "qel_core/text/locale/japanese_block.h"
#include "qel_testkit/game_memory/fenced_memory.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/refusing_memory.h"

namespace qel_core::japanese::testing {
namespace install_test {
namespace {

using qel_testkit::game_memory::ModuleMemory;

// A translation package of its own: the magic, a zero block word, and filler.
std::expected<locale::Image, std::string> package_of(std::size_t size) {
  // The pattern goes in first and the fixed fields overwrite it, so size must be at least 0x18 for
  // the word at 0x14 to fit. That word starts at zero because the installer stores the block's
  // address there, and a nonzero value would look like a block already present.
  locale::Image image;
  image.bytes = kit::pattern(size, 5);
  const std::uint8_t magic[] = {'Q', 'L', 'C', '2'};
  std::copy(std::begin(magic), std::end(magic), image.bytes.begin());
  std::fill_n(image.bytes.begin() + 0x14, 4, 0);
  image.id = "test";
  return image;
}

std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

Japanese sample() {
  Japanese p;
  p.font = kit::pattern(9, 1);
  // The larger key is listed first, and 300 columns and 256 rows exceed one byte, so Layout can
  // observe both the ordering and the cap.
  p.translations.texts = {{0x1111222233334444, {text({0xF0, 0x21}), 300, 2}},
                          {0x5555, {text({0x41}), 4, 256}}};
  p.translations.entries = {{0x99, {text({0xF1, 0x05, 0xF0, 0x22}), 7, 1}}};
  return p;
}

TEST(JapaneseBlock, LiesBehindThePackageAtItsSixteenAlignedEnd) {
  ModuleMemory memory;
  EXPECT_FALSE(locale::japanese_installed(memory.memory()));
  const auto installed = locale::install_japanese(memory.memory(), sample(), package_of(0x1234));
  ASSERT_TRUE(installed.has_value()) << installed.error();
  ASSERT_TRUE(installed->has_value());
  // The package ends at 0x20000000 + 0x1234 = 0x20001234, and the next multiple of 16 is
  // 0x20001240. The word at offset 0x14 of the package holds that address.
  EXPECT_EQ(memory.memory().read_u32(0x20000014), 0x20001240u);
  EXPECT_TRUE(locale::japanese_installed(memory.memory()));
  const std::vector<std::uint8_t> block = locale::japanese_block(sample(), 0x20001240);
  std::vector<std::uint8_t> written(block.size());
  ASSERT_TRUE(memory.memory().read(0x20001240, written));
  EXPECT_EQ(written, block);
  EXPECT_EQ(installed->value().substr(0, 9), "japanese ");
  EXPECT_EQ(installed->value().size(), 9u + 64u);
  // The same package gives the same identity; another gives another.
  ModuleMemory again;
  EXPECT_EQ(locale::install_japanese(again.memory(), sample(), package_of(0x1234)), installed);
  Japanese other = sample();
  other.font.push_back(0);
  EXPECT_NE(locale::install_japanese(again.memory(), other, package_of(0x1234)), installed);
}

TEST(JapaneseBlock, Layout) {
  const std::uint32_t b = 0x20000100;
  const std::vector<std::uint8_t> block = locale::japanese_block(sample(), b);
  // Two texts and one entry: records at 24, 40 and 56, the font at 72 (9 bytes, 3 zeros).
  const std::uint32_t header[] = {b + 72, 9, b + 24, 2, b + 56, 1};
  // The header is three pairs of words: an address followed by the font's byte count, the text
  // count or the entry count. Addresses are absolute, so a block is valid just for the base it was
  // built with.
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(u32_at(block, 4 * k), header[k]) << k;
  EXPECT_TRUE(std::equal(block.begin() + 72, block.begin() + 81, kit::pattern(9, 1).begin()));
  // The font ends at 72 + 9 = 81, and three zeros bring the first text to 84, a multiple of four.
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 81, block.begin() + 84),
            (std::vector<std::uint8_t>{0, 0, 0}));
  // Records in key order, each pointing at its own bytes; columns and rows capped at 255.
  struct Record {
    std::size_t at;
    std::uint64_t key;
    std::size_t bytes;
    kit::Bytes text;
    std::uint8_t columns, rows;
  };
  // The texts follow one another without padding: 84 + 2 = 86, 86 + 3 = 89, and the last one's 5
  // bytes end the block at 94. The lengths include the terminator.
  const Record records[] = {{24, 0x5555, 84, text({0x41}), 4, 255},
                            {40, 0x1111222233334444, 86, text({0xF0, 0x21}), 255, 2},
                            {56, 0x99, 89, text({0xF1, 0x05, 0xF0, 0x22}), 7, 1}};
  for (const Record& r : records) {
    EXPECT_EQ(u32_at(block, r.at) | std::uint64_t{u32_at(block, r.at + 4)} << 32, r.key);
    EXPECT_EQ(u32_at(block, r.at + 8), b + r.bytes);
    EXPECT_EQ(block[r.at + 12], r.columns);
    EXPECT_EQ(block[r.at + 13], r.rows);
    EXPECT_EQ(block[r.at + 14] | block[r.at + 15], 0);
    EXPECT_TRUE(std::equal(r.text.begin(), r.text.end(), block.begin() + r.bytes));
  }
  EXPECT_EQ(block.size(), 89u + 5u);
  const std::vector<std::uint8_t> empty = locale::japanese_block(Japanese{}, b);
  EXPECT_EQ(empty.size(), 24u);
  // With nothing to store, the three addresses still point just behind the header instead of being
  // zero; the zero counts mark them as empty.
  const std::uint32_t none[] = {b + 24, 0, b + 24, 0, b + 24, 0};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(u32_at(empty, 4 * k), none[k]) << k;
}

TEST(JapaneseBlock, RefusedWrites) {
  qel_testkit::game_memory::RefusingMemory refusing;
  // A memory that refuses the very first access gives an empty optional, not an error, and no
  // further access is tried.
  EXPECT_EQ(locale::install_japanese(refusing, sample(), package_of(64)), std::nullopt);
  EXPECT_EQ(refusing.accesses, 1);
  EXPECT_EQ(locale::install_japanese(refusing, sample(), std::unexpected("fr: broken")),
            std::unexpected(std::string("fr: broken")));
  // A memory that refuses the block takes the package but not the block, nor its address.
  ModuleMemory memory;
  qel_testkit::game_memory::FencedMemory fenced(memory.memory());
  // The 64-byte package ends at 0x20000040, already a multiple of 16, so the block starts right
  // there. Its 94 (0x5e) bytes run across the fenced address, while the package lies wholly below
  // it and is written.
  fenced.fence(0x20000050, 1);
  const auto got = locale::install_japanese(fenced, sample(), package_of(64));
  EXPECT_EQ(got,
            std::unexpected(std::string("game memory access 0x20000040+0x5e is out of bounds")));
  // This is the magic 'Q', 'L', 'C', '2' read as a little-endian word.
  EXPECT_EQ(memory.memory().read_u32(0x20000000), 0x32434C51u);
  EXPECT_FALSE(locale::japanese_installed(memory.memory()));
  // The block word names a block, yet no package stands there.
  memory.put_u32(0x20000000, 0);
  memory.put_u32(0x20000014, 0x20001000);
  EXPECT_FALSE(locale::japanese_installed(memory.memory()));
}

}  // namespace
}  // namespace install_test
}  // namespace qel_core::japanese::testing

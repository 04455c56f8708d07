/*
 * Checks the builders that make battle file images by reading their bytes back at the offsets a
 * reader would use. Most cases build one small input, then follow its count, offsets and fields
 * through the little-endian helpers below, so a moved field fails even if the builder agrees with
 * itself. The directory cases check instead which list index each file lands on. The last case
 * needs the dispatch map named by the build's macros and compares module code with its digests.
 */
#include "qel_testkit/battle/loads.h"

#include <gtest/gtest.h>

#include <cstring>

#include "dispatch_map_reader.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/sound/wave_bank.h"

namespace qel_testkit::battle {
namespace loads_test {
namespace {

// Little-endian, with no bounds check: the caller must know that at + 3 is inside the buffer. The
// top byte is widened before its shift because a promoted int would put a byte of 0x80 or more
// into the sign bit.
u32 word(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24;
}
u16 half(const Bytes& b, std::size_t at) { return static_cast<u16>(b[at] | b[at + 1] << 8); }
Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

TEST(BattleLoadsKit, ACommandFileCountsItsPartsAndPointsAtEachFromAWordBoundary) {
  const std::vector<Bytes> parts = {Bytes{1, 2, 3}, Bytes(8, 7), Bytes{9}};
  const CommandFile f = command_file(parts);
  // ASSERT rather than EXPECT, since the loop indexes f.offsets by part and a shorter list would
  // be read past its end.
  ASSERT_EQ(word(f.bytes, 0), 3u);
  ASSERT_EQ(f.offsets.size(), 3u);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    EXPECT_EQ(word(f.bytes, 4 + 4 * k), f.offsets[k]) << k;
    EXPECT_EQ(f.offsets[k] % 4, 0u) << k;
    EXPECT_EQ(slice(f.bytes, f.offsets[k], parts[k].size()), parts[k]) << k;
  }
  EXPECT_EQ(f.offsets[0], 16u);  // right after the count and three offsets
  EXPECT_EQ(f.offsets[1], 20u);  // the three bytes of part 0 padded to four
  // The last part is a single byte, so this holds only if padding follows the final part too and
  // not just those between.
  EXPECT_EQ(f.bytes.size() % 4, 0u);
}

TEST(BattleLoadsKit, AWaveBankPartIsTheSoundKitsBankUnderItsMagic) {
  const sound::WaveBankFile bank =
      sound::write_wave_bank({.key = 9, .instruments = {sound::square_instrument()}});
  const Bytes part = wave_bank_part(bank);
  ASSERT_EQ(part.size(), bank.bytes.size());
  EXPECT_EQ(std::string(part.begin(), part.begin() + 4), "wds ");
  // Only the first four bytes may differ from the sound kit's file; offsets inside the bank stay
  // valid because nothing moves.
  EXPECT_EQ(slice(part, 4, part.size() - 4), slice(bank.bytes, 4, bank.bytes.size() - 4));
  EXPECT_EQ(half(part, 32), 9u);
}

TEST(BattleLoadsKit, ASpriteResourceAsksForItsModuleInItsAnimationTable) {
  // The module number takes six bits, so 0 and 63 are its ends and 5 is a mixed pattern.
  for (const u16 module : {u16{0}, u16{5}, u16{63}}) {
    const Bytes r = sprite_resource(module);
    ASSERT_GE(r.size(), 18u);
    EXPECT_EQ(word(r, 0), 0u);
    for (const std::size_t w : {4u, 8u, 12u}) EXPECT_LT(word(r, w), r.size()) << w;
    // The word at 4 is the table's offset from the start of the resource. The shift binds before
    // the mask: module 5 is stored as 5 << 6 = 0x140, and bits outside 6 to 11 are ignored.
    EXPECT_EQ(half(r, word(r, 4)) >> 6 & 63, module);
  }
}

TEST(BattleLoadsKit, TheGearTableGivesEachGearsBaseAndVariants) {
  const GearDirectory d = gear_directory({
      {Bytes{1}, Bytes{2}, {Bytes{3}}},
      {},
      {Bytes{4}, Bytes{5}, {}},
  });
  ASSERT_EQ(d.files.size(), 5u);
  struct Case {
    u32 gear;
    u8 base, variants;
  };
  // A gear takes two table bytes, its base and its variant count. Gear 0 uses three files, so gear
  // 2 starts at base 3; gear 1 has none and stays 0, 0 without moving the next base. Gear 19 was
  // not passed in, so the table must reach past the gears given and read zero there.
  for (const Case c : {Case{0, 0, 1}, Case{1, 0, 0}, Case{2, 3, 0}, Case{19, 0, 0}}) {
    EXPECT_EQ(d.file_table[2 * c.gear], c.base) << c.gear;
    EXPECT_EQ(d.file_table[2 * c.gear + 1], c.variants) << c.gear;
  }
  // Gear 0's files b + 1, b + 2 and variant 1 at b + 3; gear 2's from file 4.
  EXPECT_EQ(d.files[0], Bytes{1});
  EXPECT_EQ(d.files[2], Bytes{3});
  EXPECT_EQ(d.files[3], Bytes{4});
  EXPECT_EQ(d.files[4], Bytes{5});
}

TEST(BattleLoadsKit, PortraitsAre1120ByteTimsWithTheirOwnPalettesAndPixels) {
  const Bytes block = portrait_block(12);
  ASSERT_EQ(block.size(), 12 * kPortraitBytes);
  for (const u32 c : {0u, 5u, 11u}) {
    const std::size_t at = kPortraitBytes * c;
    EXPECT_EQ(word(block, at), 0x10u) << c;
    EXPECT_EQ(word(block, at + 4), 8u) << c;  // 4-bit, with a palette
    // The palette block's length counts its own 12-byte header, then 16 colours of two bytes: 44
    // in all. The colours therefore start at 8 + 12 = 20.
    const u32 palette_bytes = word(block, at + 8);
    EXPECT_EQ(palette_bytes, 12u + 32u) << c;
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(half(block, at + 20 + 2 * i), portrait_palette(c)[i]);
    // The block length leads to the image block: 8 + 44 = 52 bytes into the portrait. Its own
    // 12-byte header puts the pixels at 64.
    const std::size_t image = at + 8 + palette_bytes;
    EXPECT_EQ(half(block, image + 8), kPortraitWords) << c;
    EXPECT_EQ(half(block, image + 10), kPortraitRows) << c;
    EXPECT_EQ(slice(block, image + 12, 2 * kPortraitWords * kPortraitRows), portrait_pixels(c));
  }
  // Guards the comparisons above, which would also pass if the pixels were the same for these
  // portraits.
  EXPECT_NE(portrait_pixels(1), portrait_pixels(2));
}

// Read as the sheet's texture lookup reads it: the cell's offset at 4 + 2n from the sheet, its
// part count, then its first part's values at cell bytes 4, 6 and 20 to 28.
TEST(BattleLoadsKit, AGlyphSheetsCellsGiveTheirTextureValues) {
  const Bytes sheet = glyph_sheet(
      {{97,
        {.u = 8, .v = 16, .mode = 1, .clut_x = 32, .clut_y = 480, .page_x = 704, .page_y = 256}},
       {99, {.u = 4, .mode = 0, .page_x = 640}}});
  // Cell 97's entry is at 4 + 194 = 198. The value found there counts from the sheet's start, not
  // from the entry.
  const u16 cell = half(sheet, 4 + 2 * 97);
  EXPECT_EQ(half(sheet, cell), 1u);
  EXPECT_EQ(half(sheet, cell + 4), 8u);
  EXPECT_EQ(half(sheet, cell + 6), 16u);
  EXPECT_EQ(half(sheet, cell + 20), 1u);
  EXPECT_EQ(half(sheet, cell + 22), 32u);
  EXPECT_EQ(half(sheet, cell + 24), 480u);
  EXPECT_EQ(half(sheet, cell + 26), 704u);
  EXPECT_EQ(half(sheet, cell + 28), 256u);
  const u16 other = half(sheet, 4 + 2 * 99);
  EXPECT_EQ(half(sheet, other + 26), 640u);
  // The count is the highest cell number plus one, not the number of cells given: two cells, but
  // 100 entries, so that 99 can be indexed directly.
  EXPECT_EQ(half(sheet, 0), 100u);
}

TEST(BattleLoadsKit, TheDirectoriesNumberTheFilesAsTheBattleReadsThem) {
  BattleFiles files;
  files.effect_modules = {{1, Bytes(40, 1)}, {3, Bytes(40, 3)}};
  files.image_list = Bytes(8, 0xA1);
  files.wave_bank_5 = Bytes(8, 0xA5);
  files.member_files = {Bytes{}, Bytes(4, 0xB2)};
  std::map<u32, std::vector<Bytes>> by_directory;
  for (const auto& [directory, list] : files.directories()) by_directory[directory] = list;
  // No gear files were set, so their directory is left out altogether instead of being listed
  // empty.
  ASSERT_EQ(by_directory.count(kGearDirectory), 0u);
  const auto& modules = by_directory.at(kModuleDirectory);
  ASSERT_EQ(modules.size(), 5u);  // module n is file n + 2
  // Files are numbered from 1 but the list from 0, so module 1 is file 3 at index 2 and module 3
  // is file 5 at index 4. Index 3 belongs to module 2, which was not given, and must not have been
  // closed up.
  EXPECT_EQ(modules[2], Bytes(40, 1));
  EXPECT_EQ(modules[4], Bytes(40, 3));
  EXPECT_NE(modules[3], Bytes(40, 3));
  const auto& battle = by_directory.at(kBattleDirectory);
  ASSERT_EQ(battle.size(), 7u);
  EXPECT_EQ(battle[0], Bytes(8, 0xA1));
  EXPECT_EQ(battle[4], Bytes(8, 0xA5));
  EXPECT_FALSE(battle[6].empty());  // a filler stands for a file not given
  const auto& members = by_directory.at(kMemberDirectory);
  ASSERT_EQ(members.size(), 2u);
  // An empty entry is replaced by a filler, which keeps the next member at its own number.
  EXPECT_FALSE(members[0].empty());
  EXPECT_EQ(members[1], Bytes(4, 0xB2));
}

TEST(BattleLoadsKit, AnEffectModuleHoldsItsRowsCodeAndItsGroupsDigests) {
  auto map = qel_dispatch_test::read_dispatch_map(QEL_TEST_DISPATCH_MAP, QEL_TEST_STUB_NAMES,
                                                  QEL_TEST_DIGEST_GROUPS);
  ASSERT_TRUE(map) << map.error();
  const auto spin = BattleOverlay::effect_module(*map, "module_spin", 0x800);
  ASSERT_TRUE(spin) << spin.error();
  ASSERT_EQ(spin->bytes.size(), 0x800u);
  u32 rows = 0;
  for (const auto& row : map->rows) {
    for (const auto& c : row.candidates) {
      // A row can list candidates from several overlays at one address; only this module's, with
      // code to hash, count here.
      if (c.overlay != "module_spin" || c.length == 0) continue;
      rows += 1;
      // Row addresses are where the module runs, so subtracting the module area's base gives the
      // offset in the image.
      const std::uint8_t* code = spin->bytes.data() + (row.address - BattleOverlay::kModuleArea);
      const std::uint64_t digest = qel_dispatch_test::fnv1a64(code, c.length);
      const u32 entry = qel_dispatch_test::digest_entry(map->groups.at(c.group));
      bool listed = false;
      // Searches the whole list, so the digests' order does not matter; entry and value must match
      // in the same digest.
      for (const auto& d : spin->digests) listed |= d.entry == entry && d.value == digest;
      EXPECT_TRUE(listed) << row.address;
    }
  }
  // Without a minimum the loop would pass on a map that names no row of this module.
  EXPECT_GE(rows, 2u);
  const auto tiles = BattleOverlay::effect_module(*map, "module_tiles", 0x800);
  ASSERT_TRUE(tiles) << tiles.error();
  EXPECT_NE(tiles->bytes, spin->bytes);
  EXPECT_FALSE(BattleOverlay::effect_module(*map, "battle", 0x800));
  // The same module was built at 0x800 bytes above, so here it is the size alone that makes it
  // fail.
  EXPECT_FALSE(BattleOverlay::effect_module(*map, "module_spin", 0x10));
}

}  // namespace
}  // namespace loads_test
}  // namespace qel_testkit::battle

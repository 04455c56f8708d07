// The kit's menu set as a disc holds it: the files at their places in (16, 0), (16, 1) and
// (16, 2), the packed tables' offsets and sizes, the portraits' size, the state image's values
// and the main menu, member change and name entry programs' tables at their addresses.
#include "qel_testkit/menu/menu_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qel_testkit::menu {
namespace {

u32 le(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

// Entry n of directory d in the file index: its sector and size.
std::pair<u32, s32> index_entry(const disc::TessaluneDisc& disc, u32 d, u32 n) {
  const Bytes index = disc.file_index();
  const u32 k = disc.directory_values()[d] - 1 + n - 1;
  return {le(&index[7 * k]) & 0xFFFFFF, static_cast<s32>(le(&index[7 * k + 3]))};
}

TEST(MenuSet, TheFilesLieInTheMenuDirectoriesWithTheirSizes) {
  const MenuSet set = make_menu_set();
  const disc::TessaluneDisc disc = menu_disc(set);
  const Bytes image = disc.build();
  struct Case {
    u32 directory, file;
    const Bytes* data;
  };
  const Case cases[] = {{16, kResourceFile, &set.resource_file},
                        {16, kArchiveFile, &set.archive},
                        {16, kNewGameFile, &set.game_data_file},
                        {16, kFirstProgramFile, &set.screen_programs[0]},
                        {16, kFirstProgramFile + 6, &set.screen_programs[6]},
                        {17, kSaveTitleFile, &set.save_titles},
                        {18, kEffectBankFile, &set.effect_bank}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.directory << ", " << c.file << ")");
    const auto [lba, size] = index_entry(disc, c.directory, c.file);
    EXPECT_EQ(lba, disc.sector_of(c.directory, c.file));
    EXPECT_EQ(size, static_cast<s32>(c.data->size()));
    const std::size_t head = std::min<std::size_t>(c.data->size(), 2048);
    EXPECT_EQ(
        std::memcmp(image.data() + std::size_t{lba} * disc::kSectorSize + 24, c.data->data(), head),
        0);
  }
}

TEST(MenuSet, PackedTablesCountTheirEntriesAndEachUnpacksToItsSize) {
  const MenuSet set = make_menu_set();
  struct Case {
    const Bytes* file;
    std::size_t entries;
    const Bytes* unpacked;
  };
  const Case cases[] = {{&set.resource_file, kResourceEntries, set.resources.data()},
                        {&set.archive, kArchiveEntries, set.archive_entries.data()}};
  for (const Case& c : cases) {
    const Bytes& f = *c.file;
    ASSERT_EQ(le(f.data()), c.entries);
    u32 last = 0;
    for (u32 k = 1; k <= c.entries; k++) {
      const u32 offset = le(&f[4 * k]);
      EXPECT_GT(offset, last);
      EXPECT_EQ(offset % 4, 0u);
      ASSERT_LT(offset + 4, f.size());
      // The packed block's size word covers the entry (a few zero bytes may close the last group).
      EXPECT_GE(le(&f[offset]), c.unpacked[k].size());
      EXPECT_LE(le(&f[offset]), c.unpacked[k].size() + 18);
      last = offset;
    }
  }
  EXPECT_EQ(set.resources[5].size(), kPortraitBytes * kPortraits);
  EXPECT_EQ(set.archive_entries[23].size(), kGearArtTableBytes);
  EXPECT_EQ(set.archive_entries[kWeaponDescriptionsWord + 2].size(), kGearArtTableBytes);
}

TEST(MenuSet, ThePortraitsAreEightBitTimsOfTheirCharacters) {
  const MenuSet set = make_menu_set();
  const Bytes& all = set.resources[5];
  for (u32 c : {0u, 4u, 10u}) {
    const u8* t = all.data() + kPortraitBytes * c;
    EXPECT_EQ(le(t), 0x10u);
    EXPECT_EQ(le(t + 4), 0x09u);
    EXPECT_EQ(le(t + 8), 12u + 512u);
    const u8* pixels = t + 8 + 524;
    EXPECT_EQ(le(pixels), 12u + 2304u);
    const Bytes expected = portrait_pixels(c);
    EXPECT_EQ(std::memcmp(pixels + 12, expected.data(), expected.size()), 0);
  }
}

TEST(MenuSet, TheStateImageFollowsTheOptions) {
  Options o;
  o.party = {3, 255, 9};
  o.gold = 77;
  o.members[9].gear = 255;
  o.gear_max_hp[3] = 4500;
  const MenuSet set = make_menu_set(o);
  const GameData& d = set.game_data;
  EXPECT_EQ(d.party[0], 3);
  EXPECT_EQ(d.party[1], 255);
  EXPECT_EQ(d.gold, 77u);
  EXPECT_EQ(d.joined, (1u << 3) | (1u << 9));
  EXPECT_EQ(d.characters[3].gearId, 3);
  EXPECT_EQ(d.characters[9].gearId, 255);
  EXPECT_EQ(d.gears[3].maxHp, 4500u);
  EXPECT_EQ(d.characters[3].hp, o.members[3].hp);
  // The file is the image byte for byte.
  EXPECT_EQ(le(&set.game_data_file[6436]), 77u);
  EXPECT_EQ(set.game_data_file[7476 + 2], 9);
}

TEST(MenuSet, TheMainMenuProgramHoldsItsTablesAtTheirAddresses) {
  const MenuSet set = make_menu_set();
  const auto parts = field_block_part_images();
  for (u32 k = 0; k < 20; k++)
    EXPECT_EQ(program_word(set, tables::kFieldBlockPartImages + 4 * k), parts[k]);
  EXPECT_EQ(program_word(set, tables::kNameImageY + 4 * 18), static_cast<u32>(name_image_y()[18]));
  EXPECT_EQ(program_word(set, tables::kBitMasks32 + 4 * 31), 0x80000000u);
  EXPECT_EQ(set.screen_programs[2], set.screen_programs[0]);
  EXPECT_EQ(set.screen_programs[6], set.screen_programs[0]);
  EXPECT_NE(set.screen_programs[1], set.screen_programs[0]);
  // Every cell the menu names is on the sheet.
  for (u32 cell : {0u, 9u, 16u, 253u, 264u, 331u, 333u, 347u, 356u, 357u}) {
    EXPECT_NE(sheet_cell(cell), nullptr) << cell;
  }
}

TEST(MenuSet, TheMemberChangeAndNameEntryProgramsHoldTheirTablesAndTheNameTableIsEntry6) {
  const MenuSet set = make_menu_set();
  const auto at = [&set](u32 screen, u32 address) {
    return set.screen_programs[screen][address - kScreenProgramAddress];
  };
  EXPECT_EQ(at(1, tables::kMemberChangeBitMasks + 2 * 10), 0x00);
  EXPECT_EQ(at(1, tables::kMemberChangeBitMasks + 2 * 10 + 1), 0x04);
  EXPECT_EQ(at(3, tables::kNameEntryBitMasks + 2 * 3), 0x08);
  const auto grid = name_entry_grid();
  for (u32 i = 0; i < grid.size(); i++) EXPECT_EQ(at(3, tables::kNameEntryGridCodes + i), grid[i]);
  EXPECT_EQ(grid[54 * 3 + 6 * 4 + 4], 31) << "the end cell where the cursor starts";
  EXPECT_EQ(grid[54 * 3 + 5], 255) << "a row end";
  EXPECT_EQ(set.resources[6], name_table());
  EXPECT_EQ(name_table()[32 + 3 * 20 + 1], 29);
  for (u32 cell : {240u, 249u, 252u}) EXPECT_NE(sheet_cell(cell), nullptr) << cell;
}

TEST(MenuSet, TheItemShopProgramHoldsItsTablesAndItsSaveNamePrefix) {
  const MenuSet set = make_menu_set();
  const Bytes& image = set.screen_programs[4];
  ASSERT_EQ(image.size(), kItemShopProgramBytes);
  const auto word = [&image](u32 address) { return le(&image[address - kScreenProgramAddress]); };
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data())), kItemShopSaveName);
  for (u32 k = 0; k < 3; k++) {
    EXPECT_EQ(word(tables::kItemShopCommandImages + 8 * k), kShopCommandCells[k]);
    EXPECT_EQ(word(tables::kItemShopCommandImages + 8 * k + 4), kShopCommandLabelCells[k]);
    EXPECT_NE(sheet_cell(kShopCommandCells[k] + 13), nullptr) << "the highlighted form";
  }
  // Only the Sell command has a choice window.
  EXPECT_EQ(word(tables::kItemShopChoiceWindowImages), kNoPart);
  EXPECT_EQ(word(tables::kItemShopChoiceWindowImages + 4 * 8), kShopSellCells[0]);
  EXPECT_EQ(word(tables::kItemShopChoiceWindowImages + 4 * 15), kShopSellLabelCells[3]);
  EXPECT_EQ(word(tables::kItemShopChoiceWindowImages + 4 * 16), kNoPart);
  EXPECT_EQ(word(tables::kItemShopBitMasks + 2 * 10) & 0xFFFF, 1u << 10);
  EXPECT_EQ(word(tables::kItemShopPortraitX + 4 * 8), 16u + 34 * 8);
  for (u32 cell : {kShopHolderMark, kShopCartMark, kShopHeadingCells[3], kShopSellLabelCells[0]}) {
    EXPECT_NE(sheet_cell(cell), nullptr) << cell;
  }
}

TEST(MenuSet, TheStockTableIsEntry6AndItsShopsNameRecordsOfTheDataSet) {
  const MenuSet set = make_menu_set();
  ASSERT_EQ(set.resources[7], stock_table());
  ASSERT_EQ(stock_table().size(), kStockRecordBytes * kShops);
  const auto stocked = [](u32 shop) {
    const Bytes t = stock_table();
    u32 n = 0;
    for (u32 i = 0; i < 90; i++) n += t[kStockRecordBytes * shop + i] != 0;
    return n;
  };
  const u32 counts[kShops] = {9, 20, 0, 3, 60, 3};
  for (u32 shop = 0; shop < kShops; shop++) EXPECT_EQ(stocked(shop), counts[shop]) << shop;
  EXPECT_EQ(stock_table()[kStockRecordBytes * 3 + 29], kShopFirstWeapon + 3);
  // Prices and bonuses at the records' places, in tables long enough for every id.
  const Bytes& weapons = set.archive_entries[2];
  const Bytes& accessories = set.archive_entries[3];
  const Bytes& items = set.archive_entries[1];
  ASSERT_EQ(weapons.size(), 16u * 100);
  ASSERT_EQ(accessories.size(), 16u * 200);
  EXPECT_EQ(le(&weapons[16 * 41 + 4]) & 0xFFFF, shop_price(0, 41));
  EXPECT_EQ(weapons[16 * 41 + 12], 8);
  EXPECT_EQ(le(&weapons[16 * 45]) & 0xFFFF, 0u) << "weapon 45 equips nobody";
  EXPECT_EQ(le(&accessories[16 * 122 + 2]) & 0xFFFF, shop_price(1, 122));
  EXPECT_EQ(accessories[16 * 122 + 8], 4);
  EXPECT_EQ(le(&items[16 * 101 + 2]) & 0xFFFF, shop_price(2, 101));
  // The description tables: text n of each at its offset, the tables as long as a gear's arts.
  for (u32 t = 0; t < 3; t++) {
    const Bytes& d = set.archive_entries[kWeaponDescriptionsWord + t];
    ASSERT_GE(d.size(), kGearArtTableBytes);
    const u32 offset = le(&d[4 + 2 * 101]) & 0xFFFF;
    EXPECT_EQ(d[offset + 1], 33 + 8 * t + 101 % 26);
  }
}

}  // namespace
}  // namespace qel_testkit::menu

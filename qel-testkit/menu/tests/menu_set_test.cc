// The kit's menu set as a disc holds it: the files at their places in (16, 0), (16, 1) and
// (16, 2) and the gear model program at (4, 1721), the packed tables' offsets and sizes, the
// portraits' size, the state image's values and the screen programs' tables at their addresses.
#include "qel_testkit/menu/menu_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "qel_testkit/digit_glyphs.h"
#include "qel_testkit/letter_glyphs.h"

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
                        {18, kEffectBankFile, &set.effect_bank},
                        {kGearModelDirectory, kGearModelFile, &set.gear_model_program}};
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

// The texts of a table of the kit's layout: the count, each text's offset, the texts with their
// ends (a text without its end is cut at the table's end and reported).
std::vector<std::string> texts_of(const Bytes& table) {
  std::vector<std::string> texts;
  if (table.size() < 4) return texts;
  const u32 count = table[0] | table[1] << 8;
  for (u32 n = 0; n < count && 5 + 2 * n < table.size(); ++n) {
    std::string text;
    u32 at = table[4 + 2 * n] | table[5 + 2 * n] << 8;
    for (; at < table.size() && table[at] != 0; ++at) text.push_back(static_cast<char>(table[at]));
    if (at >= table.size()) text += "<no end>";
    texts.push_back(text);
  }
  return texts;
}

// A byte the text renderer draws as the font's letter or mark: no control code (1 to 3, 15), no
// glyph of the codes 4 to 14.
bool drawn(char c) {
  return (c >= 'A' && c <= 'Z') || std::string_view(" .,?!-':").find(c) != std::string_view::npos;
}

// Every text the menus draw is letters and marks, ended by its 0, and none is empty.
TEST(MenuSet, TheLabelAndShopTextsAreLettersEndedByNul) {
  const MenuSet set = make_menu_set();
  std::vector<std::pair<std::string, const Bytes*>> tables = {{"labels", &set.resources[4]}};
  for (u32 t = 0; t < 3; ++t)
    tables.push_back(
        {"descriptions " + std::to_string(t), &set.archive_entries[kWeaponDescriptionsWord + t]});
  for (u32 t = 0; t < kGearShopTexts; ++t)
    tables.push_back(
        {"gear shop texts " + std::to_string(t), &set.archive_entries[kGearShopTextsWord + t]});
  for (const auto& [name, table] : tables) {
    SCOPED_TRACE(name);
    const std::vector<std::string> texts = texts_of(*table);
    ASSERT_FALSE(texts.empty());
    for (std::size_t n = 0; n < texts.size(); ++n) {
      EXPECT_FALSE(texts[n].empty()) << "text " << n;
      for (const char c : texts[n]) EXPECT_TRUE(drawn(c)) << "text " << n << " byte " << +c;
    }
  }
}

// The shops ask their questions by fixed label ids, the item shop drawing four lines from the
// first and the gear shop three: each question's lines lie in the table, and each asks or tells
// in words.
TEST(MenuSet, TheShopsQuestionsReadInWords) {
  const std::vector<std::string> labels = texts_of(make_menu_set().resources[4]);
  // The item shop's buy and sell lists, and its member choice.
  for (const u32 first : {140u, 143u, 146u, 149u, 152u}) {
    ASSERT_LT(first + 3, labels.size()) << first;
    EXPECT_NE(labels[first + 1].find(' '), std::string::npos) << first << ": " << labels[first + 1];
  }
  // The gear shop's buy list (cart, lower part, other part and its question) and its services.
  for (const u32 first : {140u, 143u, 163u, 166u, 169u, 175u, 178u, 181u, 184u}) {
    ASSERT_LT(first + 2, labels.size()) << first;
    const std::string lines = labels[first] + labels[first + 1];
    EXPECT_GE(std::count(lines.begin(), lines.end(), ' '), 2) << first << ": " << lines;
  }
  // A yes/no question's answers under the markers.
  for (const u32 first : {140u, 143u, 146u, 149u, 163u, 178u})
    EXPECT_NE(labels[first + 2].find("YES"), std::string::npos) << first;
}

// The name entry's drawn cells hold letters, digits and marks of the font; the end cell its code.
TEST(MenuSet, TheNameEntryGridDrawsLettersAndDigits) {
  const auto grid = name_entry_grid();
  std::string letters;
  for (u32 j = 0; j < 36; ++j) {
    for (u32 k = 0; k < 5; ++k) {
      const u8 code = grid[6 * j + k];
      if (6 * j + k == 54 * 3 + 6 * 4 + 4) continue;  // the end cell
      const bool letter = (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9') ||
                          drawn(static_cast<char>(code));
      EXPECT_TRUE(letter) << "cell " << j << " code " << +code;
      if (code != ' ') letters.push_back(static_cast<char>(code));
    }
  }
  for (const char c : std::string("AZaz09?")) EXPECT_NE(letters.find(c), std::string::npos) << c;
  // Rows 5 to 8 lie below the cursor's reach and the panel: blank.
  for (u32 g = 0; g < 4; ++g) {
    for (u32 r = 5; r < 9; ++r) {
      for (u32 k = 0; k < 5; ++k) EXPECT_EQ(grid[54 * g + 6 * r + k], ' ') << g << " " << r;
    }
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

// The command window: a row per command up the screen, each box with a highlighted form in
// another colour at the same place, the highlight beside its row, the title load menu on the
// first three rows.
TEST(MenuSet, TheCommandWindowHasARowPerCommandAndTheHighlightFollowsIt) {
  const MenuSet set = make_menu_set();
  std::vector<s32> row_tops;
  for (u32 k = 0; k < kCommands; k++) {
    SCOPED_TRACE(testing::Message() << "command " << k);
    const u32 cursor = program_word(set, tables::kFieldCommandImages + 8 * k);
    const u32 label = program_word(set, tables::kFieldCommandImages + 8 * k + 4);
    const SheetCell* box = sheet_cell(cursor);
    const SheetCell* lit = sheet_cell(cursor + 13);
    const SheetCell* bar = sheet_cell(label);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(std::tie(lit->x, lit->y, lit->w, lit->h), std::tie(box->x, box->y, box->w, box->h));
    EXPECT_NE(lit->colour, box->colour) << "the highlighted form shows";
    // On screen (the cells are drawn from one point), the bar beside the box on its row.
    const s32 top = kCellPointY + box->y;
    EXPECT_GE(kCellPointX + box->x, 0);
    EXPECT_GE(top, 0);
    EXPECT_LE(top + box->h, 224);
    EXPECT_GE(bar->x, box->x + box->w);
    EXPECT_GE(kCellPointY + bar->y, top);
    EXPECT_LE(kCellPointY + bar->y + bar->h, top + box->h);
    // The highlight (cell 264) right of the bar, across the row.
    const s32 hx = static_cast<s32>(program_word(set, tables::kHighlightX + 4 * k));
    const s32 hy = static_cast<s32>(program_word(set, tables::kHighlightY + 4 * k));
    EXPECT_GE(hx, kCellPointX + bar->x + bar->w);
    EXPECT_LE(hy, top);
    EXPECT_GE(hy + sheet_cell(264)->h, top + box->h);
    if (k < 3) {
      EXPECT_EQ(program_word(set, tables::kTitleLoadCommandImages + 8 * k), cursor);
      EXPECT_EQ(program_word(set, tables::kTitleLoadCommandImages + 8 * k + 4), label);
    }
    row_tops.push_back(top);
  }
  // The rows do not overlap, and the next command (the up button) lies above.
  for (u32 k = 1; k < kCommands; k++) {
    EXPECT_LE(row_tops[k] + kCommandBox, row_tops[k - 1]) << k;
  }
}

// Every 4-bit cell lies on its page; the name images lie where their quads read them (page
// (384, 0), u = 4 x, v = y); the portraits lie clear of the picture the menu shows behind it.
TEST(MenuSet, TheSheetsCellsTheNamesAndThePortraitsLieWhereTheyAreRead) {
  for (const SheetCell& c : sheet_cells()) {
    if (c.mode != 0) continue;
    EXPECT_LE(c.u + c.w, 256) << c.number;
    EXPECT_LE(c.v + c.h, 256) << c.number;
  }
  const auto nx = name_image_x(), ny = name_image_y();
  for (u32 e = 0; e < nx.size(); e++) {
    EXPECT_LE(4 * nx[e] + 160, 256) << e;
    EXPECT_LE(ny[e] + 13, 256) << e;
    for (u32 f = 0; f < e; f++) {
      const bool apart =
          nx[e] >= nx[f] + 24 || nx[f] >= nx[e] + 24 || ny[e] >= ny[f] + 13 || ny[f] >= ny[e] + 13;
      EXPECT_TRUE(apart) << "name images " << f << " and " << e;
    }
  }
  constexpr u32 kBackX = 704, kBackY = 256, kBackH = 224;
  for (u32 s = 0; s < 3; s++) {
    const SheetCell* p = sheet_cell(kPortraitCell + s);
    ASSERT_NE(p, nullptr);
    const u32 x = static_cast<u32>(p->page_x), y = static_cast<u32>(p->page_y) + p->v;
    const bool clear = x + 24 + 12 <= kBackX || y + p->h <= kBackY || y >= kBackY + kBackH;
    EXPECT_TRUE(clear) << "portrait " << s << " at (" << x << ", " << y << ")";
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

// The member change's portraits lie on their own page, clear of the sheet's, the picture behind
// the menu and each other; the TIM list brings that page; the program holds the status panels'
// label images (each on the sheet), layouts, name image places and marker rows.
TEST(MenuSet, TheMemberChangeStatusPanelsHaveTheirPortraitsTablesAndPage) {
  const MenuSet set = make_menu_set();
  const auto word = [&set](u32 address) {
    return le(&set.screen_programs[1][address - kScreenProgramAddress]);
  };
  for (u32 m = 0; m < kMemberPortraits; m++) {
    const SheetCell* p = sheet_cell(kMemberPortraitCell + m);
    ASSERT_NE(p, nullptr) << m;
    EXPECT_EQ(p->page_x, static_cast<s16>(kMemberPortraitPageX));
    EXPECT_LE(p->u + p->w, 64) << m;
    EXPECT_LE(p->v + p->h, 48) << m;
    for (u32 n = 0; n < m; n++) {
      const SheetCell* q = sheet_cell(kMemberPortraitCell + n);
      EXPECT_TRUE(p->u >= q->u + q->w || p->v >= q->v + q->h) << n << " " << m;
    }
  }
  EXPECT_GE(kMemberPortraitPageX, kSheetPageX + 64) << "right of the sheet's page";
  EXPECT_LE(kMemberPortraitPageY + 3 * kMemberPortraitSide, 256u) << "above the background";
  const Bytes& list = set.resources[2];
  EXPECT_EQ(le(&list[0]), 3u);
  const u32 third = le(&list[12]);
  EXPECT_EQ(le(&list[third + 4]), 0x08u) << "a 4-bit image with its palette";
  const auto labels = member_change_label_images();
  for (u32 k = 0; k < 9; k++) {
    EXPECT_EQ(word(tables::kMemberChangeStatusLayoutImages + 4 * k), labels[k]);
    if (labels[k] != kNoPart) {
      EXPECT_NE(sheet_cell(labels[k]), nullptr) << k;
    }
  }
  const auto member = member_change_member_layout(), party = member_change_party_layout();
  for (u32 k = 0; k < 17; k++) {
    EXPECT_EQ(word(tables::kMemberChangeMemberPanelX + 4 * k), static_cast<u32>(member[k][0]));
    EXPECT_EQ(word(tables::kMemberChangePartyPanelY + 4 * k), static_cast<u32>(party[k][1]));
  }
  // The member list's six rows stay inside the window (120, 6, 184 x 200).
  EXPECT_LE(member[9][1] + 5 * 32 + 16, 206);
  EXPECT_LE(member[4][0] + 16, 304);
  EXPECT_EQ(word(tables::kMemberChangeNameImageY + 4 * 5), 65u);
  EXPECT_EQ(word(tables::kMemberChangeRowMarkerX + 4 * 3), 110u);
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
    EXPECT_EQ(d[offset], 'A' + (8 * t + 101) % 26);
  }
}

TEST(MenuSet, TheGearShopProgramHoldsItsTablesAndEveryCellItNamesIsOnTheSheet) {
  const MenuSet set = make_menu_set();
  const Bytes& image = set.screen_programs[5];
  ASSERT_EQ(image.size(), kGearShopProgramBytes);
  const auto word = [&image](u32 address) { return le(&image[address - kScreenProgramAddress]); };
  const auto half = [&word](u32 address) { return static_cast<s16>(word(address) & 0xFFFF); };
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data())), kGearShopSaveName);
  EXPECT_EQ(sizeof(kGearShopSaveName), 13u);
  for (u32 k = 0; k < kGearShopCommands; k++) {
    EXPECT_EQ(word(tables::kGearShopCommandImages + 8 * k), kGearShopCommandCells[k]);
    EXPECT_EQ(word(tables::kGearShopCommandImages + 8 * k + 4), kGearShopCommandLabelCells[k]);
  }
  // Rows of each command up to its count, 0xFFFF after; command 0 has none.
  for (u32 c = 0; c < 4; c++) {
    for (u32 j = 0; j < 4; j++) {
      const u32 entry = tables::kGearShopChoiceWindowImages + 4 * (8 * c + 2 * j);
      const bool row = j < kGearShopChoiceRows[c];
      EXPECT_EQ(word(entry), row ? kGearShopChoiceCells[c] + j : kNoPart) << c << " " << j;
      EXPECT_EQ(word(entry + 4), row ? kGearShopChoiceCells[c] + 4 + j : kNoPart);
    }
  }
  EXPECT_EQ(word(tables::kGearShopMemberCount), 0u);
  EXPECT_EQ(word(tables::kGearShopMemberIndex), 0u);
  EXPECT_EQ(word(tables::kGearShopBitMasks + 2 * 7) & 0xFFFF, 0x80u);
  EXPECT_EQ(half(tables::kGearShopCameraX + 2 * 16), gear_camera_x(16));
  EXPECT_EQ(half(tables::kGearShopCameraY + 2 * 203), gear_camera_y(203));
  EXPECT_EQ(half(tables::kGearShopCameraDistance + 2 * 11), gear_camera_distance(11));
  EXPECT_EQ(static_cast<s32>(word(tables::kGearShopMemberMarkX + 4)),
            kGearShopMemberMarkXValues[1]);
  // Each cell lies on its own item shop block, so no cell leaves the page.
  std::vector<u32> cells = {kGearShopTitleCell, kGearShopMarkCells[0], kGearShopMarkCells[1]};
  for (u32 k = 0; k < kGearShopCommands; k++) {
    cells.insert(cells.end(), {kGearShopCommandCells[k], kGearShopCommandCells[k] + 13,
                               kGearShopCommandLabelCells[k]});
  }
  for (u32 c = 1; c < 4; c++) {
    for (u32 j = 0; j < kGearShopChoiceRows[c]; j++) {
      const u32 cell = kGearShopChoiceCells[c] + j;
      cells.insert(cells.end(), {cell, cell + 13, cell + 4});
    }
  }
  for (const u32 cell : cells) {
    const SheetCell* c = sheet_cell(cell);
    ASSERT_NE(c, nullptr) << cell;
    EXPECT_LE(c->v + c->h, 256) << cell;
  }
  EXPECT_NE(sheet_cell(kGearShopCommandCells[1])->u, sheet_cell(kGearShopCommandCells[1] + 13)->u);
}

TEST(MenuSet, EachGearHasAScriptAndAModelFileThatTheGearShopsTableNames) {
  const MenuSet set = make_menu_set();
  const Bytes& image = set.screen_programs[5];
  const auto half = [&image](u32 address) {
    const std::size_t at = address - kScreenProgramAddress;
    return static_cast<u32>(image[at] | image[at + 1] << 8);
  };
  ASSERT_EQ(set.gear_models.size(), 2 * kGearShopModelGears);
  for (u32 g = 0; g < kGearShopModelGears; g++) {
    EXPECT_EQ(half(tables::kGearShopModelFileIds + 2 * g), kGearShopFirstModelFile + 2 * g) << g;
    EXPECT_EQ(half(tables::kGearShopModelField1c + 2 * g), 4096u) << "the actor's scale";
    EXPECT_EQ(image[tables::kGearShopModelVariants - kScreenProgramAddress + g], 0) << "entry 0";
    // The files differ by gear: each model its own size and colour.
    EXPECT_FALSE(set.gear_models[2 * g].empty());
    if (g > 0) {
      EXPECT_NE(set.gear_models[2 * g + 1], set.gear_models[2 * g - 1]) << g;
    }
  }
  // The model tables lie in the program's room between the money places and the camera's.
  EXPECT_LT(tables::kGearShopModelVariants + kGearShopModelGears, tables::kGearShopCameraX);
}

TEST(MenuSet, TheGearStockTableIsEntry7WithItsShopsLists) {
  const MenuSet set = make_menu_set();
  ASSERT_EQ(set.resources[8], gear_stock_table());
  const Bytes t = gear_stock_table();
  ASSERT_EQ(t.size(), kGearStockRecordBytes * kGearShops);
  const auto count = [&t](u32 shop, u32 list) {
    u32 n = 0;
    for (u32 i = 0; i < 20; i++) n += t[kGearStockRecordBytes * shop + 20 * list + i] != 0;
    return n;
  };
  const u32 shop0[5] = {3, 5, 0, 2, 9};
  for (u32 list = 0; list < 5; list++) {
    EXPECT_EQ(count(0, list), shop0[list]) << list;
    EXPECT_EQ(count(1, list), 0u);
    EXPECT_EQ(count(2, list), 1u);
  }
  EXPECT_EQ(t[20 * 3 + 3], 5);
  EXPECT_EQ(t[20 * 3 + 19], 7);
  EXPECT_EQ(t[20 * 4 + 8], 9) << "the last accessory";
  EXPECT_EQ(t[2 * kGearStockRecordBytes + 20 * 4 + 19], 204);
}

TEST(MenuSet, TheGearShopsTextsAreEntries44To51WithATextForEveryStockedId) {
  const MenuSet set = make_menu_set();
  for (u32 k = kGearShopTextsWord; k < kGearShopTextsWord + kGearShopTexts; k++) {
    const Bytes& e = set.archive_entries[k];
    ASSERT_EQ((le(&e[0]) & 0xFFFF), kGearShopTextIds) << k;
    for (u32 n = 0; n < kGearShopTextIds; n++) {
      const u32 at = le(&e[4 + 2 * n]) & 0xFFFF;
      ASSERT_LT(at + 2, e.size());
      EXPECT_EQ(e[at + 2], 0) << "text " << n << " ends";
    }
  }
}

// With digit glyphs the digit cells' blocks hold their digits on a clear ground (the kit's
// glyphs, one texel in from the cell's corner); without them each block is filled.
TEST(MenuSet, TheDigitCellsShowTheirDigitsWhenAsked) {
  Options options;
  for (const bool glyphs : {false, true}) {
    options.digit_glyphs = glyphs;
    const Bytes list = make_menu_set(options).resources[2];
    const u32 first = le(&list[4]);
    ASSERT_EQ(le(&list[first + 4]), 0x08u);
    const u32 pixels = first + 8 + le(&list[first + 8]) + 12;  // past the palette block
    const auto texel = [&](u32 u, u32 v) {
      const u8 b = list.at(pixels + 128 * v + u / 2);
      return u % 2 == 0 ? b & 0x0F : b >> 4;
    };
    for (u32 d = 0; d < 10; d++) {
      const SheetCell* c = sheet_cell(d);
      ASSERT_NE(c, nullptr) << d;
      for (u32 y = 0; y < 8; y++) {
        for (u32 x = 0; x < 8; x++) {
          const bool set = texel(c->u + x, c->v + y) != 0;
          const bool drawn = x >= 1 && glyph_texel(kDigitGlyphs[d], x - 1, y);
          EXPECT_EQ(set, !glyphs || drawn) << d << " at " << x << ", " << y << " glyphs " << glyphs;
        }
      }
    }
  }
}

// With lettered headings each heading cell shows the whole of its block, 24 texels wide, where
// its word stands a letter every six texels on a clear ground, and the gear shop's title, which
// otherwise shares the first one's block, keeps its fill elsewhere; without them the cells are
// 20 wide over their filled blocks.
TEST(MenuSet, TheHeadingCellsShowTheirWordsWhenAsked) {
  Options options;
  for (const bool lettered : {false, true}) {
    options.lettered_headings = lettered;
    const MenuSet set = make_menu_set(options);
    const Bytes& list = set.resources[2];
    const u32 first = le(&list[4]);
    const u32 pixels = first + 8 + le(&list[first + 8]) + 12;  // past the palette block
    const auto texel = [&](u32 u, u32 v) {
      const u8 b = list.at(pixels + 128 * v + u / 2);
      return u % 2 == 0 ? b & 0x0F : b >> 4;
    };
    const Bytes& sheet = set.resources[3];
    const auto record = [&](u32 cell, u32 half) {
      const u32 at = static_cast<u32>(sheet.at(4 + 2 * cell) | sheet.at(5 + 2 * cell) << 8);
      return static_cast<u32>(sheet.at(at + 4 + 2 * half) | sheet.at(at + 5 + 2 * half) << 8);
    };
    for (u32 k = 0; k < 4; k++) {
      SCOPED_TRACE(::testing::Message() << "heading " << k << " lettered " << lettered);
      const SheetCell* c = sheet_cell(kShopHeadingCells[k]);
      ASSERT_NE(c, nullptr);
      const u32 u0 = lettered ? c->u - 4u : c->u, width = lettered ? kLetteredHeadingWidth : 20;
      EXPECT_EQ(record(c->number, 0), u0);
      EXPECT_EQ(record(c->number, 2), width);
      if (k == 0) {
        // The title keeps the first heading's fill, on a block of its own when that one is
        // lettered.
        const u32 tu = record(kGearShopTitleCell, 0), tv = record(kGearShopTitleCell, 1);
        EXPECT_EQ(record(kGearShopTitleCell, 2), 20u);
        EXPECT_EQ(tu == c->u && tv == c->v, !lettered);
        for (u32 y = 0; y < 8; y++)
          for (u32 x = 0; x < 20; x++) EXPECT_EQ(texel(tu + x, tv + y), c->colour) << "title";
      }
      for (u32 y = 0; y < 8; y++) {
        for (u32 x = 0; x < width; x++) {
          const auto glyph = glyph_rows(kShopHeadingWords[k][x / 6]);
          const bool drawn = x % 6 < kGlyphColumns && glyph_texel(*glyph, x % 6, y);
          EXPECT_EQ(texel(u0 + x, c->v + y) != 0, !lettered || drawn) << x << ", " << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qel_testkit::menu

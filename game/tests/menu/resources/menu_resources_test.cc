// The main menu's resources from the kit's resource file: the sheet and label texts kept, the TIM
// list's images and the party's portraits in video memory through the real GPU device (slot 1's
// 12 units to the right of its frame's image), the card file's header and names, the effect
// bank of a debug start, the translation hooks, and the heap left with only the kept blocks;
// and the game's GameData declaration against the kit's mirror.
#include <algorithm>

#include "menu_resources_fixture.h"

namespace menu_resources_test {
namespace menu_resources_test_unit {
namespace {

using call_log::Call;

constexpr u32 kSlotImageX[3] = {kit::kPortraitPageX, kit::kPortraitPageX + 64 + 12,
                                kit::kPortraitPageX + 128};

// The portrait of character c at party slot s's place.
void expect_portrait(const MenuResourcesTest& t, u32 s, u32 c) {
  SCOPED_TRACE(testing::Message() << "slot " << s << ", character " << c);
  EXPECT_EQ(t.vram(0, kit::kPortraitClutY + s, 256, 1), kit::portrait_palette(c));
  EXPECT_EQ(t.vram(kSlotImageX[s], kit::kPortraitPageY, 24, 48),
            MenuResourcesTest::halves(kit::portrait_pixels(c)));
}

using MenuResources = MenuResourcesTest;

TEST_F(MenuResources, KeepsTheSheetAndTextsAndPutsTheImagesAndPortraitsInVideoMemory) {
  start({.party = {4, 9, 0}});
  const auto before = used_blocks();
  call(kLoadResources);
  const u32 sheet = word(state + ms::kSpriteSheet), texts = word(state + ms::kTextResource);
  EXPECT_TRUE(equal_bytes(sheet, menu_set().resources[3]));
  EXPECT_TRUE(equal_bytes(texts, menu_set().resources[4]));
  // The resource file is freed; only the sheet and the texts stay.
  std::vector<u32> expected = before;
  expected.erase(std::find(expected.begin(), expected.end(), resource_file));
  expected.push_back(sheet);
  expected.push_back(texts);
  std::vector<u32> after = used_blocks();
  std::sort(expected.begin(), expected.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, expected);
  // The TIM list: the sheet's page and palette, the 16-bit image and the portrait page.
  const kit::Bytes& list = menu_set().resources[2];
  const u32 first_tim = u32{list[4]} | u32{list[5]} << 8 | u32{list[6]} << 16 | u32{list[7]} << 24;
  const u32 page_at = first_tim + 8 + 12 + 32 + 12;
  EXPECT_EQ(vram(kit::kSheetPageX, kit::kSheetPageY, 64, 256),
            halves(kit::Bytes(list.begin() + page_at, list.begin() + page_at + 64 * 2 * 256)));
  EXPECT_EQ(vram(kit::kSheetClutX + 1, kit::kSheetClutY, 1, 1)[0], 30 << 5 | 2 | 3 << 10);
  EXPECT_EQ(vram(kit::kExtraImageX, kit::kExtraImageY, 1, 1)[0], 0x4140);
  EXPECT_EQ(vram(kit::kMemberPortraitPageX + 4, kit::kMemberPortraitPageY, 1, 1)[0], 0x2222)
      << "member 1's portrait";
  expect_portrait(*this, 0, 4);
  expect_portrait(*this, 1, 9);
  expect_portrait(*this, 2, 0);
  // Nothing at the frame's own image place for slot 1: the portrait lies 12 units on.
  EXPECT_EQ(pixel(kit::kPortraitPageX + 64, kit::kPortraitPageY), 0);
}

TEST_F(MenuResources, EmptySlotsGetNoPortraitAndTheSlotsAfterThemStillDo) {
  start({.party = {255, 255, 6}});
  call(kLoadResources);
  expect_portrait(*this, 2, 6);
  for (u32 s = 0; s < 2; ++s) {
    EXPECT_EQ(vram(kSlotImageX[s], kit::kPortraitPageY, 24, 48), std::vector<u16>(24 * 48, 0));
    EXPECT_EQ(vram(0, kit::kPortraitClutY + s, 256, 1), std::vector<u16>(256, 0));
  }
}

TEST_F(MenuResources, WritesTheCardFilesHeaderAndNamesWhateverTheCardStateHeld) {
  start();
  std::memset(memory + card + card::kSaveHeader, 0xAA, 256);
  call(kLoadResources);
  const u8* h = memory + card + card::kSaveHeader;
  EXPECT_EQ(std::vector<u8>(h, h + 4), (std::vector<u8>{0x53, 0x43, 0x11, 0x01}));
  EXPECT_EQ(std::vector<u8>(h + 4, h + 96), std::vector<u8>(92, 0));
  const kit::Bytes& icon = menu_set().resources[1];
  EXPECT_TRUE(std::equal(h + 96, h + 128, icon.begin() + 20));
  EXPECT_TRUE(std::equal(h + 128, h + 256, icon.begin() + 20 + 32 + 12));
  EXPECT_STREQ(reinterpret_cast<const char*>(memory + card + card::kSaveName), "BASLUS-27301");
  EXPECT_STREQ(reinterpret_cast<const char*>(memory + card + card::kOtherSaveName), "BASLUS-27410");
  // The icon's descriptor was filled (its addresses point into the freed icon block).
  EXPECT_EQ(word(card + card::kIconTim), 0x08u);
}

TEST_F(MenuResources, ANormalStartReadsNoDiscFileAndKeepsTheBankInUse) {
  start();
  set_byte(kDebugStart, 0);
  call(kLoadResources);
  EXPECT_EQ(disc_calls(), std::vector<Call>{});
  EXPECT_EQ(logged({kTagAddBank}), std::vector<Call>{});
  EXPECT_EQ(word(state + st::kEffectBank), bank_in_use);
}

TEST_F(MenuResources, ADebugStartReadsAndAddsTheMenusEffectBank) {
  start();
  set_byte(kDebugStart, 1);
  call(kLoadResources);
  const u32 bank = word(kSoundEffectBank);
  EXPECT_EQ(word(state + st::kEffectBank), bank);
  EXPECT_TRUE(equal_bytes(bank, menu_set().effect_bank));
  EXPECT_EQ(disc_calls(), (std::vector<Call>{{kTagSelect, {16, 2}},
                                             {kTagFileSize, {5, 0}},
                                             {kTagRead, {5, bank}},
                                             {kTagSyncReads, {0, 0}},
                                             {kTagSelect, {16, 0}}}));
  EXPECT_EQ(logged({kTagAddBank}), (std::vector<Call>{{kTagAddBank, {bank, 0}}}));
}

TEST_F(MenuResources, TheTranslationHooksRunLastOnTheSheetAndTheLetterRows) {
  start();
  set_byte(kDebugStart, 1);
  call(kLoadResources);
  const u32 sheet = word(state + ms::kSpriteSheet), bank = word(kSoundEffectBank);
  // After the bank of the debug start, the labels, the words and the three letter rows.
  EXPECT_EQ(logged({kTagAddBank, kTagLocaleLabels, kTagLocaleWords, kTagLetterRow}),
            (std::vector<Call>{{kTagAddBank, {bank, 0}},
                               {kTagLocaleLabels, {sheet, 0}},
                               {kTagLocaleWords, {sheet, 0}},
                               {kTagLetterRow, {10, 8}},
                               {kTagLetterRow, {5, 8}},
                               {kTagLetterRow, {29, 8}}}));
}

TEST_F(MenuResources, TheGamesRecordsHaveTheSameOffsetsOnTheHost) {
  call(kGameDataOffsets);
  const u32 expected[kGameDataFields] = {offsetof(kit::GameData, characters),
                                         offsetof(kit::GameData, gears),
                                         offsetof(kit::GameData, gold),
                                         offsetof(kit::GameData, party),
                                         sizeof(kit::CharacterRecord),
                                         offsetof(kit::CharacterRecord, expNextA),
                                         offsetof(kit::CharacterRecord, hp),
                                         offsetof(kit::CharacterRecord, maxEp),
                                         offsetof(kit::CharacterRecord, level),
                                         offsetof(kit::CharacterRecord, gearId),
                                         sizeof(kit::GearRecord),
                                         offsetof(kit::GearRecord, maxHp)};
  for (u32 k = 0; k < kGameDataFields; ++k) {
    EXPECT_EQ(word(menu_widgets_test::kArguments + 4 * k), expected[k]) << k;
  }
}

}  // namespace
}  // namespace menu_resources_test_unit
}  // namespace menu_resources_test

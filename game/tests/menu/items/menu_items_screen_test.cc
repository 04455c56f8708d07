// The item screen on the kit's state with the test's items: the list's inventory tidying, count
// codes and widths, usability against the screen parameter, the rows' images in video memory
// and their labels' places; the description with its copies and target words, and an empty
// slot's; an entry across the end of RAM; dimming and undimming with rows of unusable items kept
// dim.
#include "menu_items_fixture.h"

namespace menu_items_test {
namespace menu_items_screen_test {
namespace {

using menu_widgets_test::kRenders;
using menu_widgets_test::kRenderTexts;

constexpr u8 kSemiTransparent = 0x02;  // the POLY_FT4 code's bit

class MenuItemsScreen : public MenuItemsTest {
 protected:
  void SetUp() override {
    MenuItemsTest::SetUp();
    begin();
    clear_inventory();
    open_screen();
  }
  // The decoded count text the list rendered for visible position m (names and counts alternate
  // over the rows built).
  u32 rendered_text(u32 render) const { return word(kRenderTexts + 4 * render) & 0xFFFFFF; }
  u32 colour(u32 quad) const { return byte(quad + 4); }
  bool semi_transparent(u32 quad) const { return (byte(quad + 7) & kSemiTransparent) != 0; }
  u32 shown_words() const {
    u32 bits = 0;
    for (u32 k = 0; k < 8; ++k) bits |= flag(fb::kListLabels + k) << k;
    return bits;
  }
};

TEST_F(MenuItemsScreen, TheListTidiesStaleSlotsAndKeepsCountsToNinetyNine) {
  slot(0, 0, 5);        // a stale count
  slot(1, kPotion, 0);  // a stale id
  slot(2, kEther, 150);
  slot(3, kPotion, 7);
  call(kBuildList, {0});
  EXPECT_EQ(count_at(0), 0u);
  EXPECT_EQ(id_at(1), 0u);
  EXPECT_EQ(count_at(2), 99u);
  const u32 present = label_block() + lb::kRowPresent;
  EXPECT_EQ(std::vector<u32>({byte(present), byte(present + 1), byte(present + 2),
                              byte(present + 3), byte(present + 4)}),
            (std::vector<u32>{0, 0, 1, 1, 0}));
  EXPECT_EQ(flag(kItemLabelsShown), 1u);
  // Two rows, a name and a count each: 99 is codes 25 and 25, 7 a blank then code 23.
  ASSERT_EQ(word(kRenders), 4u);
  EXPECT_EQ(rendered_text(1), 25u | 25u << 8);
  EXPECT_EQ(rendered_text(3), 0u | 23u << 8);
  EXPECT_EQ(width_of(count_label(2)), 16u + 4 * 25);
  EXPECT_EQ(width_of(count_label(3)), 16u);
  EXPECT_EQ(width_of(name_label(2)), 16u + 4 * (kEther % 23));
}

TEST_F(MenuItemsScreen, RowsLieInTheirColumnsImagesAndPlanesFromTheFirstRowOn) {
  slot(2, kPotion, 5);  // visible position 0 from row 1
  slot(5, kEther, 12);  // position 3: the right column, second line
  call(kBuildList, {1});
  const u32 present = label_block() + lb::kRowPresent;
  EXPECT_EQ(byte(present), 1u);
  EXPECT_EQ(byte(present + 3), 1u);
  EXPECT_EQ(byte(present + 1), 0u);
  const u32 n0 = name_label(0), c0 = count_label(0), n3 = name_label(3), c3 = count_label(3);
  EXPECT_EQ(std::make_pair(vx(n0 + ml::kVerts, 0), vy(n0 + ml::kVerts, 0)), std::make_pair(40, 14));
  EXPECT_EQ(std::make_pair(vx(c0 + ml::kVerts, 0), vy(c0 + ml::kVerts, 0)),
            std::make_pair(144, 14));
  EXPECT_EQ(std::make_pair(vx(n3 + ml::kVerts, 0), vy(n3 + ml::kVerts, 0)),
            std::make_pair(176, 30));
  EXPECT_EQ(std::make_pair(vx(c3 + ml::kVerts, 0), vy(c3 + ml::kVerts, 0)),
            std::make_pair(280, 30));
  EXPECT_EQ(vx(n3 + ml::kVerts, 1) - vx(n3 + ml::kVerts, 0), s32(width_of(n3)));
  EXPECT_EQ(byte(n0 + ml::kPlane), 0u);
  EXPECT_EQ(byte(c0 + ml::kPlane), 1u);
  EXPECT_EQ(byte(n0 + ml::kBuffer), buffer_index());
  // The right column's texture starts 96 texels in, on the line's image rows.
  EXPECT_EQ(byte(n3 + 12), 96u);
  EXPECT_EQ(byte(n3 + 13), 128u + 13);
  // Position 0's image at (384, 128): the name (plane 0, name code 1) over the count (plane 1,
  // empty: a count below 10 leads with the blank, which decodes to nothing); position 3's at
  // (408, 141): name code 5 over the count 12, led by its tens code 17.
  EXPECT_EQ(image_unlike(384, 128, 96, 0, "1"), 0u);
  EXPECT_EQ(image_unlike(384, 128, 96, 1, ""), 0u);
  EXPECT_EQ(image_unlike(408, 141, 96, 0, "5"), 0u);
  EXPECT_EQ(image_unlike(408, 141, 96, 1, "17"), 0u);
}

TEST_F(MenuItemsScreen, ItemsForTheScreenParameterAreDimWithoutItAndUnusableOnesAlways) {
  slot(0, kTent, 1);
  slot(1, kKey, 1);
  slot(2, kPotion, 1);
  for (const u8 parameter : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(parameter));
    set_byte(kScreenParameter, parameter);
    call(kBuildList, {0});
    for (u32 copy = 0; copy < 2; ++copy) {
      const u32 tent = name_label(0) + 40 * copy, tent_count = count_label(0) + 40 * copy;
      EXPECT_EQ(colour(tent), parameter ? 128u : 32u);
      EXPECT_EQ(semi_transparent(tent), parameter == 0);
      EXPECT_EQ(colour(tent_count), parameter ? 128u : 32u);
      EXPECT_EQ(colour(name_label(1) + 40 * copy), 32u);
      EXPECT_EQ(colour(name_label(2) + 40 * copy), 128u);
    }
  }
}

TEST_F(MenuItemsScreen, ADescriptionShowsTheBrightRowCopiesAndTheItemsTargetWords) {
  slot(0, kCharm, 3);  // not usable: a dim row
  slot(1, kPotion, 12);
  slot(2, kPartyPotion, 1);
  call(kBuildList, {0});
  struct Case {
    u32 cursor;
    u32 words;  // the bits of the eight target words shown
    s32 count_x;
  };
  const Case cases[] = {
      {0, 1u << 2 | 1u << 6, 124}, {1, 1u << 1 | 1u << 5, 120}, {2, 1u << 0 | 1u << 4, 124}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cursor);
    for (u32 w = 0; w < 8; ++w) set_flag(fb::kListLabels + w, 1);
    call(kShowDescription, {k.cursor, 0});
    EXPECT_EQ(shown_words(), k.words);
    EXPECT_EQ(byte(label_block() + lb::kDescriptionShown), 1u);
    const u32 name = label_block() + lb::kNameCopy, count = label_block() + lb::kCountCopy;
    const u32 text = label_block() + lb::kDescription;
    EXPECT_EQ(std::make_pair(vx(name + ml::kVerts, 0), vy(name + ml::kVerts, 0)),
              std::make_pair(16, 147));
    EXPECT_EQ(vx(count + ml::kVerts, 0), k.count_x);
    EXPECT_EQ(width_of(name), width_of(name_label(k.cursor)));
    EXPECT_EQ(colour(current_quad(name)), 128u);
    EXPECT_FALSE(semi_transparent(current_quad(name)));
    EXPECT_FALSE(semi_transparent(current_quad(count)));
    const u32 id = id_at(k.cursor);
    EXPECT_EQ(width_of(text), 16u + 4 * (id + 1));
    const u32 q = current_quad(text);
    EXPECT_EQ(std::make_pair(shalf(q + 8), shalf(q + 10)), std::make_pair(s16(28), s16(161)));
    EXPECT_EQ(std::make_pair(u32{byte(q + 12)}, u32{byte(q + 13)}), std::make_pair(0u, 78u));
    EXPECT_EQ(std::make_pair(vx(text + ml::kVerts, 0), vy(text + ml::kVerts, 0)),
              std::make_pair(28, 161));
    for (u32 w = 0; w < 8; ++w) {
      if (k.words & 1u << w) {
        const u32 word_label = state + ms::kListLabels + 128 * w;
        EXPECT_EQ(colour(current_quad(word_label)), 128u) << w;
        EXPECT_FALSE(semi_transparent(current_quad(word_label))) << w;
      }
    }
  }
  // The row itself stays dim behind its bright copy.
  EXPECT_EQ(colour(name_label(0) + 40 * buffer_index()), 32u);
}

// The game's data can put an item's entry in the last bytes of RAM: the list and the description
// read its flags and targets on from RAM's start, as the console reads them.
TEST_F(MenuItemsScreen, AnEntryAcrossTheEndOfRamReadsOnFromTheStart) {
  constexpr u32 kRamEnd = 0x80200000;
  const u32 table = word(table_directory() + 28);
  std::vector<u8> potion(16);
  for (u32 k = 0; k < 16; ++k) potion[k] = byte(table + 16 * kPotion + k);
  slot(0, kPotion, 12);
  for (const u32 before_end : {15u, 5u, 1u}) {
    SCOPED_TRACE(before_end);
    const u32 entry = kRamEnd - before_end;
    set(table_directory() + 28, entry - 16 * kPotion);
    set_mirrored(entry - 16 * kPotion, 0, 16);  // item 0, that empty slots read
    for (u32 k = 0; k < 16; ++k) set_mirrored(entry + k, potion[k], 1);
    call(kBuildList, {0});
    EXPECT_EQ(colour(name_label(0) + 40 * buffer_index()), 128u) << "usable: a bright row";
    for (u32 w = 0; w < 8; ++w) set_flag(fb::kListLabels + w, 1);
    call(kShowDescription, {0, 0});
    EXPECT_EQ(shown_words(), 1u << 1 | 1u << 5);
  }
}

TEST_F(MenuItemsScreen, AnEmptySlotOrOneBelowSixtyFourShowsNoTargetWords) {
  slot(1, kPebble, 2);
  call(kBuildList, {0});
  for (u32 w = 0; w < 8; ++w) set_flag(fb::kListLabels + w, 1);
  set_byte(label_block() + lb::kDescriptionShown, 1);
  call(kShowDescription, {0, 0});
  EXPECT_EQ(shown_words(), 0u);
  EXPECT_EQ(byte(label_block() + lb::kDescriptionShown), 0u);
  for (u32 w = 0; w < 8; ++w) set_flag(fb::kListLabels + w, 1);
  call(kShowDescription, {1, 0});
  EXPECT_EQ(shown_words(), 0u);
  EXPECT_EQ(byte(label_block() + lb::kDescriptionShown), 1u);
  EXPECT_EQ(width_of(label_block() + lb::kDescription), 16u + 4 * (kPebble + 1));
}

TEST_F(MenuItemsScreen, UndimmingLeavesRowsOfUnusableItemsDim) {
  slot(0, kPotion, 4);
  slot(1, kKey, 1);
  call(menu_widgets_test::kPanelOpen, {3, 12, 10, 292, 132, 0, 1, 1});
  call(menu_widgets_test::kPanelOpen, {4, 8, 143, 304, 34, 0, 1, 0});
  call(menu_widgets_test::kScrollBarShow, {12, 18, 116});
  call(menu_widgets_test::kListCursorAlloc, {0});
  call(menu_widgets_test::kListCursorPlace, {0, 0, 0, 0});
  call(kBuildList, {0});
  call(kShowDescription, {0, 0});
  const u32 bar = word(state + ms::kScrollBar), cursor = word(state + kListCursors);
  const u32 bar_quad = bar + 40 * byte(bar + 112), cursor_quad = cursor + 40 * byte(cursor + 117);
  const u32 word1 = state + ms::kListLabels + 128 * 1;
  struct Case {
    u32 dimmed, usable_colour;
    bool semi;
  };
  for (const Case& k : {Case{1, 33, true}, Case{0, 128, false}}) {
    SCOPED_TRACE(k.dimmed);
    call(kSetDimmed, {k.dimmed});
    for (u32 q : {current_quad(name_label(0)), current_quad(count_label(0)), bar_quad, cursor_quad,
                  current_quad(label_block() + lb::kNameCopy),
                  current_quad(label_block() + lb::kDescription), current_quad(word1)}) {
      EXPECT_EQ(colour(q), k.usable_colour) << std::hex << q;
      EXPECT_EQ(semi_transparent(q), k.semi) << std::hex << q;
    }
    EXPECT_EQ(colour(current_quad(name_label(1))), 32u);
    EXPECT_EQ(colour(current_quad(count_label(1))), 32u);
    EXPECT_TRUE(semi_transparent(current_quad(name_label(1))));
    EXPECT_EQ(colour(panel(3) + 40 * byte(panel(3) + mp::kBuffer)), k.dimmed ? 33u : 128u);
  }
}

}  // namespace
}  // namespace menu_items_screen_test
}  // namespace menu_items_test

// The arts list, description, dimming and closing on the kit's state with the test's arts:
// learned cells by kind, names and cost figures with leading blanks, EP or fuel and maximum EP,
// usability by EP, fuel and the usable masks, labels 6 and 7 and the member's name; the
// description's lines, bright title and words, and an empty cell's; dimming that leaves
// unusable rows at colour 32; closing each kind.
#include "menu_arts_fixture.h"

namespace menu_items_test {
namespace menu_arts_list_test {
namespace {

using menu_widgets_test::kRenders;
using menu_widgets_test::kRenderTexts;

class MenuArtsList : public MenuArtsTest {
 protected:
  void SetUp() override {
    MenuArtsTest::SetUp();
    begin_arts();
  }
  u32 rendered_text(u32 render) const { return word(kRenderTexts + 4 * render); }
  std::vector<u32> filled() const {
    std::vector<u32> out;
    for (u32 n = 0; n < 14; ++n) out.push_back(cell_flag(n));
    return out;
  }
};

TEST_F(MenuArtsList, AMemberWithoutLearnedArtsStillShowsEpWordsAndName) {
  set_skills(0, 0, 0, 0);
  set_member(0, 100, 150, 10, 20);
  open_arts(0);
  set(kRenders, 0);
  call(kArtsBuildList, {0, 0});
  std::vector<u32> expected(12, 0);
  expected.push_back(0x81);
  expected.push_back(0x81);
  EXPECT_EQ(filled(), expected);
  ASSERT_EQ(word(kRenders), 2u);                         // the two figures only
  EXPECT_EQ(rendered_text(0) & 0xFFFF, 17u | 16u << 8);  // 10
  EXPECT_EQ(rendered_text(1) & 0xFFFF, 18u | 16u << 8);  // 20
  EXPECT_EQ(vx(art_figure(12) + ml::kVerts, 0), 120);
  EXPECT_EQ(vy(art_figure(13) + ml::kVerts, 0), 18 + 16 * 6);
  EXPECT_EQ(shown_words(), 0xC0u);
  EXPECT_EQ(flag(kArtsShown), 1u);
  const u32 name = arts_block() + ab::kMemberName;
  EXPECT_EQ(byte(name + ml::kBuffer), buffer_index());
  EXPECT_EQ(shalf(name + 40 * buffer_index() + 8), 140 - 36);  // the name row 1 of the kit
}

TEST_F(MenuArtsList, FiguresGetLeadingBlanksAndZeroShowsAsOneDigit) {
  set_skills(1, 0x8000, 0, 0);  // cell 0, which costs nothing
  set_member(1, 100, 150, 7, 20);
  open_arts(0);
  set(kRenders, 0);
  call(kArtsBuildList, {1, 0});
  ASSERT_EQ(word(kRenders), 4u);
  EXPECT_EQ(rendered_text(1) & 0xFFFF, 0u | 16u << 8);  // cost 0: a blank, then 0
  EXPECT_EQ(rendered_text(2) & 0xFFFF, 0u | 23u << 8);  // EP 7: a blank, then 7
  EXPECT_EQ(width_of(art_name(0)), 16u + 4 * ((1 * 16 + 0) % 17 + 1));
  // Fuel 420 in five places: two blanks, then 4, 2, 0.
  set_gear_figures(1, 100, 200, 420);
  set_skills(1, 0, 0, 0);
  set(state + kArtLabelBlock, zeroed(4244));
  call(menu_resources_test::kDataSet, {6});
  set(kRenders, 0);
  call(kArtsBuildList, {1, 2});
  ASSERT_EQ(word(kRenders), 2u);
  EXPECT_EQ(rendered_text(0), 0u | 0u << 8 | 20u << 16 | 18u << 24);
}

TEST_F(MenuArtsList, FuelArtsFillEvenCellsFromTheirBitsAndOnlyTheFirstCanBeUsed) {
  set_skills(0, 0, 0, 0xE000);  // fuel arts 0, 1 and 2
  set_gear_figures(0, 1000, 3000, 5000);
  open_arts(2);
  set(kRenders, 0);
  call(kArtsBuildList, {0, 2});
  EXPECT_EQ(filled(), (std::vector<u32>{0x81, 0, 0x01, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x81, 0x81}));
  // Gear 0's fuel arts 0 and 2 by name; fuel art 2 costs 200 in four places.
  EXPECT_EQ(width_of(art_name(0)), 16u + 4 * ((1024 + 0) % 17 + 1));
  EXPECT_EQ(width_of(art_name(4)), 16u + 4 * ((1024 + 2) % 17 + 1));
  EXPECT_EQ(rendered_text(5), 0u | 18u << 8 | 16u << 16 | 16u << 24);
  EXPECT_EQ(shown_words(), 0xC0u);
  // Fuel art 0's cost comes from the gear's maximum HP: 3000 / 10 x 2 / 9, to the ten below.
  EXPECT_EQ(rendered_text(1), 0u | 0u << 8 | 22u << 16 | 16u << 24);
}

TEST_F(MenuArtsList, UsabilityNeedsTheEpAndTheUsableMaskAndNeverComesToGearArts) {
  set_skills(2, 0xF000, 0xF000, 0);  // cells 0 to 3
  set_member(2, 100, 150, 11, 20);
  set_half(kUsableMasks + 2 * 2, 0x000D);  // cell 1 missing
  open_arts(0);
  call(kArtsBuildList, {2, 0});
  // Cell 1 lacks the mask bit, cell 3 costs 12 of the 11 EP.
  EXPECT_EQ(filled(),
            (std::vector<u32>{0x81, 0x01, 0x81, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x81, 0x81}));
  for (u32 n : {1u, 3u}) {
    EXPECT_EQ(colour(current_quad(art_name(n))), 32u) << n;
    EXPECT_EQ(colour(current_quad(art_figure(n))), 32u) << n;
  }
  EXPECT_EQ(colour(current_quad(art_name(2))), 128u);
  EXPECT_EQ(std::make_pair(vx(art_name(3) + ml::kVerts, 0), vy(art_name(3) + ml::kVerts, 0)),
            std::make_pair(172, 34));
  EXPECT_EQ(vx(art_figure(3) + ml::kVerts, 0), 256);
  set_gear_of(2, 2);
  open_arts(1);
  call(kArtsBuildList, {2, 1});
  EXPECT_EQ(filled(),
            (std::vector<u32>{0x01, 0x01, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x81, 0x81}));
}

TEST_F(MenuArtsList, ADescriptionShowsItsLinesABrightTitleAndTheArtsWords) {
  set_skills(0, 0xF000, 0, 0);
  set_half(kUsableMasks, 0x000B);  // cell 2 dim
  open_arts(0);
  call(kArtsBuildList, {0, 0});
  struct Case {
    u32 cell;
    u32 words;  // category and target, with the list's 6 and 7
  };
  for (const Case& k :
       {Case{0, 1u << 1 | 1u << 3}, Case{2, 1u << 2 | 1u << 4}, Case{3, 1u << 0 | 1u << 5}}) {
    SCOPED_TRACE(k.cell);
    call(kArtsShowDescription, {0, k.cell, 0});
    EXPECT_EQ(shown_words(), k.words | 0xC0u);
    EXPECT_EQ(byte(arts_block() + ab::kDescriptionShown), 1u);
    const u32 d = 2 * k.cell;  // character 0
    for (u32 line = 0; line < 2; ++line) {
      const u32 l = arts_block() + ab::kLines + 128 * line;
      EXPECT_EQ(width_of(l), 16u + 4 * ((d + line) % 30 + 1));
      EXPECT_EQ(vy(l + ml::kVerts, 0), line == 0 ? 158 : 174);
      EXPECT_EQ(byte(l + ml::kPlane), line);
      EXPECT_EQ(byte(current_quad(l) + 13), 78u);
    }
    const u32 title = arts_block() + ab::kTitle;
    EXPECT_EQ(std::make_pair(vx(title + ml::kVerts, 0), vy(title + ml::kVerts, 0)),
              std::make_pair(18, 142));
    EXPECT_EQ(colour(current_quad(title)), 128u);
    EXPECT_FALSE(semi_transparent(current_quad(title)));
  }
  EXPECT_EQ(colour(current_quad(art_name(2))), 32u);  // the row stays dim
  // An empty cell hides the words 0 to 5 only.
  for (u32 w = 0; w < 8; ++w) set_flag(fb::kListLabels + w, 1);
  call(kArtsShowDescription, {0, 4, 0});
  EXPECT_EQ(shown_words(), 0xC0u);
  EXPECT_EQ(byte(arts_block() + ab::kDescriptionShown), 0u);
}

TEST_F(MenuArtsList, UndimmingLeavesUnusableRowsAtColour32) {
  set_skills(0, 0xC000, 0, 0);
  set_half(kUsableMasks, 0x0001);  // cell 1 dim
  open_arts(0);
  call(menu_widgets_test::kLabelRenderTable, {8, state + ms::kListLabels, kLabelIds});
  for (u32 p : {5u, 6u}) call(menu_widgets_test::kPanelOpen, {p, 12, 10, 100, 50, 0, 1, 0});
  call(menu_widgets_test::kListCursorAlloc, {0});
  call(menu_widgets_test::kListCursorPlace, {0, 0, 2, 0});
  call(kArtsBuildList, {0, 0});
  call(kArtsShowDescription, {0, 0, 0});
  const u32 cursor = word(state + kListCursors);
  const u32 cursor_quad = cursor + 40 * byte(cursor + 117);
  for (const u32 dimmed : {1u, 0u}) {
    SCOPED_TRACE(dimmed);
    call(kArtsSetDimmed, {dimmed});
    for (u32 q :
         {current_quad(art_name(0)), current_quad(art_figure(0)), cursor_quad,
          current_quad(arts_block() + ab::kTitle), current_quad(arts_block() + ab::kLines)}) {
      EXPECT_EQ(colour(q), dimmed ? 33u : 128u);
      EXPECT_EQ(semi_transparent(q), dimmed == 1);
    }
    EXPECT_EQ(colour(current_quad(art_name(1))), 32u);
    EXPECT_EQ(colour(current_quad(art_figure(12))), 128u);  // the EP is never dimmed
    EXPECT_EQ(colour(current_quad(state + ms::kListLabels + 128 * 6)), 128u);
    EXPECT_EQ(colour(panel(5) + 40 * byte(panel(5) + mp::kBuffer)), dimmed ? 33u : 128u);
  }
}

TEST_F(MenuArtsList, ClosingReleasesTheKindsSetAndShowsThePlayTimeAgain) {
  const auto layout = heap_layout();
  for (const u32 kind : {0u, 1u, 2u}) {
    SCOPED_TRACE(kind);
    open_arts(kind);
    for (u32 p = 3; p <= 6; ++p) call(menu_widgets_test::kPanelOpen, {p, 12, 10, 100, 50, 0, 1, 0});
    set_flag(kPlayTimeShown, 0);
    set_flag(kPanel1Shown, 0);
    set_flag(kArtsShown, 1);
    const u32 before = frames();
    call(kArtsClose, {kind});
    EXPECT_EQ(frames(), before + 1);
    EXPECT_EQ(heap_layout(), layout);
    EXPECT_EQ(flag(kPlayTimeShown), 1u);
    EXPECT_EQ(flag(kPanel1Shown), 1u);
    EXPECT_EQ(flag(kArtsShown), 0u);
    for (u32 p = 3; p <= 6; ++p) EXPECT_EQ(flag(fb::kPanelShown + p), 0u) << p;
  }
}

}  // namespace
}  // namespace menu_arts_list_test
}  // namespace menu_items_test

// The party's labels, name images, name labels and member marks on the kit's state and sheet,
// and the step from one party slot to the next (with the mend for a party where no slot
// qualifies).
#include <algorithm>

#include "menu_resources_fixture.h"

namespace menu_resources_test {
namespace menu_party_labels_test {
namespace {

using menu_widgets_test::kRenders;

class MenuPartyLabels : public MenuResourcesTest {
 protected:
  void begin(const kit::Options& o = {}) {
    start(o);
    call(kLoadResources);
  }
  u32 image_x(u32 e) const { return 384 + static_cast<u32>(kit::name_image_x()[e]); }
  u32 image_y(u32 e) const { return static_cast<u32>(kit::name_image_y()[e]); }
  std::vector<u16> name_image(u32 e) const { return vram(image_x(e), image_y(e), 40, 13); }
  u32 marks() const { return word(state + st::kMemberMarks); }
};

TEST_F(MenuPartyLabels, NameImagesHoldTwoNamesOnTheirPlanesAndNoNameIsBlank) {
  begin();
  const u32 names = kGameData;
  call(kNameImageRender, {4, 0});
  const std::vector<u16> four = name_image(0);
  EXPECT_NE(four, std::vector<u16>(40 * 13, 0));
  // The two texts: names 4 and 5, planes 0 and 1, width 36.
  ASSERT_EQ(word(kRenders), 2u);
  EXPECT_EQ(word(kRenders + 4), names + 20 * 4);
  EXPECT_EQ(word(kRenders + 4 + 12), 0u);
  EXPECT_EQ(word(kRenders + 4 + 16), names + 20 * 5);
  EXPECT_EQ(word(kRenders + 4 + 16 + 8), 36u);
  EXPECT_EQ(word(kRenders + 4 + 16 + 12), 1u);
  call(kNameImageRender, {5, 1});  // slot 1 is entry 0 as well
  EXPECT_EQ(name_image(0), four);
  // A blank image to entry 3 over whatever was there.
  const auto layout = heap_layout();
  upload(image_x(3), image_y(3), 40, 13, word(state + ms::kSpriteSheet));
  EXPECT_NE(name_image(3), std::vector<u16>(40 * 13, 0));
  call(kNameImageRender, {255, 6});
  EXPECT_EQ(name_image(3), std::vector<u16>(40 * 13, 0));
  EXPECT_EQ(word(kRenders), 4u);     // no text for 255
  EXPECT_EQ(heap_layout(), layout);  // the work buffer is freed
}

TEST_F(MenuPartyLabels, NameLabelsShowTheCharacterOrTheGearNameOfTheirSlot) {
  kit::Options o;
  o.party = {3, 4, 255};
  o.members[3].gear = 6;  // gear 6's name is 17: odd, plane 1
  begin(o);
  const u32 label = state + ms::kRowLabels;
  set_buffer_index(1);
  const struct {
    u32 slot, gear, row;
    s32 x;
    u16 clut;
    u32 entry;
    s32 width;
  } cases[] = {
      {0, 0, 2, 180 - 36, half(menu_widgets_test::kPlane1Clut), 0, 72},
      {1, 0, 0, 100 - 36, half(menu_widgets_test::kPlane0Clut), 1, 72},
      {0, 1, 1, 140 - 48, half(menu_widgets_test::kPlane1Clut), 3, 96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " gear " << c.gear);
    call(kNameLabelLayout, {label, c.slot, c.gear, c.row});
    const u32 q = label + 40;
    EXPECT_EQ(shalf(q + 8), c.x);
    const s32 ys[4] = {20, 30, 40, 50};
    EXPECT_EQ(shalf(q + 10), ys[c.row]);
    EXPECT_EQ(shalf(q + 16) - shalf(q + 8), c.width);
    EXPECT_EQ(half(q + 14), c.clut);
    EXPECT_EQ(byte(q + 12), static_cast<u8>(4 * kit::name_image_x()[c.entry]));
    EXPECT_EQ(byte(q + 13), static_cast<u8>(kit::name_image_y()[c.entry]));
    EXPECT_EQ(vx(label + 80, 0), c.x);
    EXPECT_EQ(vx(label + 80, 1), c.x + c.width);
    EXPECT_EQ(byte(label + 125), 1u);
  }
}

TEST_F(MenuPartyLabels, MemberMarksNeedMoreThanOneMemberAndHideFreesOnce) {
  begin();
  const auto layout = heap_layout();
  set_byte(state + st::kPartyCount, 1);
  call(kMarksShow, {0, 0});
  EXPECT_EQ(flag(fl::kMarksAllocated), 0u);
  EXPECT_EQ(flag(fl::kMarksShown), 0u);
  EXPECT_EQ(heap_layout(), layout);
  // With a gear party of one the gear marks stay away as well; with none they show.
  set_byte(state + st::kPartyCount, 3);
  set_byte(state + st::kGearCount, 1);
  call(kMarksShow, {1, 1});
  EXPECT_EQ(flag(fl::kMarksAllocated), 0u);
  set_byte(state + st::kPartyCount, 0);
  call(kMarksShow, {2, 0});
  EXPECT_EQ(flag(fl::kMarksAllocated), 1u);
  EXPECT_EQ(flag(fl::kMarksShown), 1u);
  const u32 m = marks(), b = byte(m + 448);
  EXPECT_EQ(kit_cell_of(m + 40 * b), 356u);
  EXPECT_EQ(kit_cell_of(m + 160 + 40 * b), 357u);
  EXPECT_EQ(shalf(m + 40 * b + 8), 16);
  EXPECT_EQ(shalf(m + 160 + 40 * b + 8), 290);
  EXPECT_EQ(shalf(m + 40 * b + 10), 100);  // row 2's y
  // The corners as vertex rectangles.
  EXPECT_EQ(vx(m + 320, 0), 16);
  EXPECT_EQ(vx(m + 320, 1), 32);
  EXPECT_EQ(vy(m + 320, 2), 116);
  call(kMarksHide);
  const auto hidden = heap_layout();
  EXPECT_EQ(hidden, layout);
  call(kMarksHide);
  EXPECT_EQ(heap_layout(), hidden);
  EXPECT_EQ(flag(fl::kMarksShown), 0u);
}

// The sheet is disc data: a mark's cell of more parts than the mark's two pairs is left out, and
// the other mark keeps its place.
TEST_F(MenuPartyLabels, AMarkCellOfMorePartsThanItsPairsIsLeftOut) {
  const struct {
    u16 parts_356, parts_357;
    bool first_drawn, second_drawn;
  } cases[] = {{3, 1, false, true}, {1, 3, true, false}, {2, 2, true, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.parts_356 << ", " << k.parts_357);
    begin();
    const u32 sheet = word(state + 732);
    set_half(sheet + half(sheet + 4 + 2 * 356), k.parts_356);
    set_half(sheet + half(sheet + 4 + 2 * 357), k.parts_357);
    set_byte(state + st::kPartyCount, 3);
    if (flag(fl::kMarksAllocated) != 0) std::memset(memory + marks(), 0, 320);
    call(kMarksShow, {0, 0});
    ASSERT_EQ(flag(fl::kMarksShown), 1u);
    const u32 m = marks(), b = byte(m + 448);
    const auto written = [&](u32 pair) { return word(m + 80 * pair + 40 * b) != 0; };
    EXPECT_EQ(written(0), k.first_drawn);
    EXPECT_EQ(written(1), k.first_drawn && k.parts_356 == 2);
    EXPECT_EQ(written(2), k.second_drawn);
    EXPECT_EQ(written(3), k.second_drawn && k.parts_357 == 2);
    if (k.second_drawn) {
      EXPECT_EQ(kit_cell_of(m + 160 + 40 * b), 357u);
    }
  }
}

TEST_F(MenuPartyLabels, PartyLabelsShowSixAndHideOnlyTheFirstThree) {
  begin();
  call(kPartyLabelsShow, {1});
  for (u32 k = 3; k < 6; ++k) {
    const u32 l = state + ms::kRowLabels + 128 * k;
    EXPECT_EQ(flag(fl::kRowLabelsShown + k), 1u) << k;
    EXPECT_EQ(byte(l + 127), 1u);
    EXPECT_EQ(vx(l + 80, 0), 24);
    const s32 ys[3] = {40, 96, 152};
    EXPECT_EQ(vy(l + 80, 0), ys[k - 3]);
    EXPECT_EQ(vy(l + 80, 2) - vy(l + 80, 0), 13);
  }
  for (u32 k = 0; k < 3; ++k) set_flag(fl::kRowLabelsShown + k, 1);
  call(kPartyLabelsShow, {0});
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(flag(fl::kRowLabelsShown + k), k < 3 ? 0u : 1u) << k;
}

TEST_F(MenuPartyLabels, StepsGoToTheNextSlotThatQualifies) {
  begin();
  const struct {
    std::array<u8, 3> ids;
    std::array<u8, 3> gears;
    u32 slot, direction, gear, expected;
  } cases[] = {
      {{0, 255, 2}, {0, 0, 0}, 2, 0, 0, 0},     {{0, 255, 2}, {0, 0, 0}, 0, 1, 0, 2},
      {{0, 1, 255}, {0, 0, 0}, 1, 0, 0, 0},     {{255, 1, 255}, {0, 0, 0}, 1, 0, 0, 1},
      {{0, 1, 2}, {0, 0, 0}, 1, 5, 0, 1},       {{0, 1, 2}, {1, 0, 1}, 0, 0, 1, 2},
      {{0, 1, 2}, {0, 0, 0}, 0, 1, 1, 0},        // no gear anywhere: back at the start
      {{255, 255, 255}, {0, 0, 0}, 2, 0, 0, 2},  // nobody: back at the start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "slot " << c.slot << " direction " << c.direction << " gear " << c.gear
                 << " ids " << u32{c.ids[0]} << "," << u32{c.ids[1]} << "," << u32{c.ids[2]});
    for (u32 s = 0; s < 3; ++s) {
      set_flag(fl::kPartySlots + s, c.ids[s]);
      set_flag(fl::kSlotHasGear + s, c.gears[s]);
    }
    EXPECT_EQ(call(kStepPartySlot, {c.slot, c.direction, c.gear}), c.expected);
  }
  // Each step that does not land polls: with only slot 1 filled, two polls before it.
  for (u32 s = 0; s < 3; ++s) set_flag(fl::kPartySlots + s, s == 1 ? 1 : 255);
  call(kStepPartySlot, {1, 0, 0});
  EXPECT_EQ(polls(), 2u);
}

}  // namespace
}  // namespace menu_party_labels_test
}  // namespace menu_resources_test

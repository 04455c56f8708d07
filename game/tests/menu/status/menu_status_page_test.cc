// The detail page: the eleven numbers in their places, the derived value with its tenths, the
// part images with a skipped entry, the name image's plane and width, the build into copy 1, and
// the gear page's tabs with the ghosted one.
#include <gtest/gtest.h>

#include "menu_status_fixture.h"

namespace menu_status_test {
namespace {

namespace wt = menu_widgets_test;
using Page = MenuStatusTest;

// One number on the page: the field to write, the page to build and the digits expected. The page
// kind and the source record are separate, because the gear page also shows numbers from the
// character record, such as the level.
struct NumberCase {
  const char* name;
  u32 kind;
  u32 record;  // 0 the character record, 1 the gear record
  u32 offset, bytes, value;
  Area area;
  Place place;
  // Offset from the position table's entry, since the gear page shifts some numbers from where the
  // character page puts them.
  s32 dx, dy;
  // Counted in 8-pixel steps. A lone digit in a three-place field has first place 2 and so lands
  // 16 pixels right of x0.
  u32 first_place;  // the place of the first digit shown, from x0
  std::vector<u32> digits;
};

class Numbers : public Page, public ::testing::WithParamInterface<NumberCase> {};

// Writes one field into the seated character's or gear's record, builds the page and reads the
// digits back from the quads. glyphs() also compares each quad's corner with its vertex rectangle,
// so both outputs of the build are covered.
TEST_P(Numbers, ShowRightAlignedInTheirPlaces) {
  const NumberCase& c = GetParam();
  seat(0, 3, 5);
  const u32 at_record = c.record == 0 ? character(3) : gear(5);
  // The store has to be as wide as the field: a wider one would overwrite the neighbouring fields,
  // a narrower one would leave old high bytes in the value.
  if (c.bytes == 1) set_byte(at_record + c.offset, static_cast<u8>(c.value));
  if (c.bytes == 2) set_half(at_record + c.offset, static_cast<u16>(c.value));
  if (c.bytes == 4) set(at_record + c.offset, c.value);
  build(0, c.kind);
  EXPECT_EQ(glyphs(c.area),
            row(c.digits, place_x(c.place) + c.dx, place_y(c.place) + c.dy, c.first_place));
  EXPECT_EQ(flag(kPageShown), 1u);
}

// The values probe each field's width. Digits that do not fit are lost from the left: 1234 in
// three places shows 234, and 98765432 in seven shows 8765432. Short values leave the left places
// empty, so the maximum fuel of 9 sits in the last of four places, at x = 220 - 56 + 24 = 188.
INSTANTIATE_TEST_SUITE_P(
    DetailPage, Numbers,
    ::testing::Values(
        NumberCase{"HpOfFourDigitsShowsThree",
                   0,
                   0,
                   ch::kHp,
                   2,
                   1234,
                   pa::kHp,
                   kHpPlace,
                   0,
                   0,
                   0,
                   {2, 3, 4}},
        NumberCase{"GearHpOfSixDigitsShowsFive",
                   1,
                   1,
                   gr::kHp,
                   4,
                   123456,
                   pa::kHp,
                   kHpPlace,
                   -16,
                   0,
                   0,
                   {2, 3, 4, 5, 6}},
        NumberCase{
            "ZeroIsOneDigitInTheLastPlace", 0, 0, ch::kHp, 2, 0, pa::kHp, kHpPlace, 0, 0, 2, {0}},
        NumberCase{
            "HpSevenLeavesTwoPlacesEmpty", 0, 0, ch::kHp, 2, 7, pa::kHp, kHpPlace, 0, 0, 2, {7}},
        NumberCase{"GearMaxHp",
                   1,
                   1,
                   gr::kMaxHp,
                   4,
                   70000,
                   pa::kMaxHp,
                   kMaxHpPlace,
                   -56,
                   8,
                   0,
                   {7, 0, 0, 0, 0}},
        NumberCase{"EpTwoPlaces", 0, 0, kEp, 2, 345, pa::kEp, kEpPlace, 0, 0, 0, {4, 5}},
        NumberCase{"GearFuelFourPlaces",
                   1,
                   1,
                   gr::kFuel,
                   2,
                   1200,
                   pa::kEp,
                   kEpPlace,
                   -24,
                   8,
                   0,
                   {1, 2, 0, 0}},
        NumberCase{
            "GearMaxFuel", 1, 1, gr::kMaxFuel, 2, 9, pa::kMaxEp, kMaxEpPlace, -56, 16, 3, {9}},
        NumberCase{"CharacterMaxEp", 0, 0, kMaxEp, 2, 40, pa::kMaxEp, kMaxEpPlace, 0, 0, 0, {4, 0}},
        NumberCase{"LevelOnTheGearPageMovesLeft",
                   1,
                   0,
                   kLevel,
                   1,
                   42,
                   pa::kLevel,
                   kLevelPlace,
                   -24,
                   0,
                   1,
                   {4, 2}},
        NumberCase{"ExperienceTotalEightPlaces",
                   0,
                   0,
                   kExpTotalA,
                   4,
                   123456789,
                   pa::kExpTotalA,
                   kExpTotalAPlace,
                   0,
                   0,
                   0,
                   {2, 3, 4, 5, 6, 7, 8, 9}},
        NumberCase{"SecondExperienceTotal",
                   1,
                   0,
                   kExpTotalB,
                   4,
                   5,
                   pa::kExpTotalB,
                   kExpTotalBPlace,
                   -24,
                   0,
                   7,
                   {5}},
        NumberCase{"ExperienceToNextSevenPlaces",
                   0,
                   0,
                   kExpNextA,
                   4,
                   98765432,
                   pa::kExpNextA,
                   kExpNextAPlace,
                   0,
                   0,
                   0,
                   {8, 7, 6, 5, 4, 3, 2}},
        NumberCase{"SecondExperienceToNext",
                   0,
                   0,
                   kExpNextB,
                   4,
                   100,
                   pa::kExpNextB,
                   kExpNextBPlace,
                   0,
                   0,
                   4,
                   {1, 0, 0}},
        NumberCase{"GearValue68FivePlacesNoTenths",
                   1,
                   1,
                   gr::kField68,
                   2,
                   65535,
                   pa::kExtra,
                   kValuePlace,
                   -16,
                   8,
                   0,
                   {6, 5, 5, 3, 5}}),
    [](const auto& info) { return info.param.name; });

// The level lies in the table at x = 172, so with the first place empty 5 and 7 stand at 180 and
// 188; the gear page moves both 24 pixels left.
TEST_F(Page, LevelTwoIsGreenOnBothPages) {
  seat(1, 2, 4);
  set_byte(character(2) + kLevel2, 57);
  for (u32 kind : {0u, 1u}) {
    build(1, kind);
    EXPECT_EQ(glyphs(pa::kLevel2), row({5, 7}, place_x(kLevel2Place) - 24 * static_cast<s32>(kind),
                                       place_y(kLevel2Place), 1));
    for (u32 k = 0; k < count(pa::kLevel2); ++k) {
      const u32 q = quad(pa::kLevel2, k, 0);
      // Bytes 4 to 6 of a quad are its red, green and blue. Bit 0 of byte 7 must be clear, because
      // with it set the GPU draws the raw texture and ignores the colour, and the digits would not
      // turn green.
      EXPECT_EQ(byte(q + 4), 0u);
      EXPECT_EQ(byte(q + 5), 128u);
      EXPECT_EQ(byte(q + 6), 0u);
      EXPECT_EQ(byte(q + 7) & 1u, 0u) << "texture shading on";
    }
  }
}

// Three character bytes and the number the page derives from them. The last entry of digits is the
// tenths, so {1, 6, 9, 4} stands for 169.4 and {0, 2} for 0.2.
struct ValueCase {
  u8 f77, f78, f79;
  std::vector<u32> digits;  // the number's, then the tenths
  u32 first_place;
};

class DerivedValue : public Page, public ::testing::WithParamInterface<ValueCase> {};

// Uses the character page, as the gear page's number in this area has no tenths.
TEST_P(DerivedValue, ShowsTheTenthsAfterAnEmptyPlace) {
  const ValueCase& c = GetParam();
  seat(0, 1, 255);
  set_byte(character(1) + kField77, c.f77);
  set_byte(character(1) + kField78, c.f78);
  set_byte(character(1) + kField79, c.f79);
  build(0, 0);
  // The tenths are split off because row() spaces digits evenly. The whole part has places 0 to 2
  // and the tenths go to x0 + 32, which is place 4, leaving place 3 empty. With x0 = 280 the
  // tenths digit stands at 312.
  std::vector<u32> whole(c.digits.begin(), c.digits.end() - 1);
  std::vector<Glyph> want = row(whole, place_x(kValuePlace), place_y(kValuePlace), c.first_place);
  want.push_back({c.digits.back(), place_x(kValuePlace) + 32, place_y(kValuePlace)});
  EXPECT_EQ(glyphs(pa::kExtra), want);
}

// A whole part of zero still shows one 0 in place 2, and zero tenths are drawn too, so all-zero
// fields give two digits.
INSTANTIATE_TEST_SUITE_P(DetailPage, DerivedValue,
                         ::testing::Values(ValueCase{77, 0, 0, {1, 6, 9, 4}, 0},
                                           ValueCase{0, 0, 1, {0, 2}, 2},
                                           ValueCase{255, 255, 0, {4, 6, 6, 6}, 0},
                                           ValueCase{0, 0, 0, {0, 0}, 2}));

// The image table has 48 entries, which the fixture fills with 0xFFFF, the mark for no image. The
// character page reads from entry 0 and the gear page from entry 24.
TEST_F(Page, PartImagesSkipTheEmptyEntries) {
  seat(2, 0, 1);
  // Cell 0xFFFF read as a cell would be digit 7's: a skipped entry must draw nothing.
  set_half(wt::kSheet + 4 + 2 * 0xFFFF, half(wt::kSheet + 4 + 2 * 7));
  set(kPartImages + 0, kFirstPartCell);
  set(kPartX + 0, 10);
  set(kPartY + 0, 20);
  set(kPartImages + 4 * 5, kFirstPartCell + 2);
  set(kPartX + 4 * 5, 30);
  set(kPartY + 4 * 5, 40);
  set(kPartImages + 4 * 24, kFirstPartCell + 1);  // the gear page's first
  set(kPartX + 4 * 24, 50);
  set(kPartY + 4 * 24, 60);
  // Entries 0 and 5 are set, yet the quads are packed: entry 5 becomes quad 1, and the count is
  // the number drawn rather than the last index used.
  build(2, 0);
  ASSERT_EQ(count(pa::kParts), 2u);
  // Part k of the synthetic cells lies k right and 1 down of its anchor.
  EXPECT_EQ(qx(quad(pa::kParts, 0, 0)), 10);
  EXPECT_EQ(qy(quad(pa::kParts, 0, 0)), 21);
  // Entry 5 uses the third part cell, whose own offset is 2 right and 1 down, so its anchor of 30,
  // 40 gives 32, 41.
  EXPECT_EQ(qx(quad(pa::kParts, 1, 0)), 32);
  EXPECT_EQ(qy(quad(pa::kParts, 1, 0)), 41);
  // Vertex rectangles are 32 bytes apart and packed like the quads. Corners 0 and 1 are 10 pixels
  // apart, the width of the part cell.
  EXPECT_EQ(vx(page + pa::kParts.verts + 32, 0), 32);
  EXPECT_EQ(vx(page + pa::kParts.verts + 32, 1), 42);
  // Rebuilding the same block for the gear page has to replace the earlier count of 2, not add to
  // it.
  build(2, 1);
  ASSERT_EQ(count(pa::kParts), 1u);
  EXPECT_EQ(qx(quad(pa::kParts, 0, 0)), 51);
}

// The page kind, who is seated, and which of the two palettes the name must be drawn with.
struct NameCase {
  u32 kind, character, gear;
  bool plane1;
};

class NameImage : public Page, public ::testing::WithParamInterface<NameCase> {};

// Both cases of a page expect the same texture corner and differ only in the palette at byte 14 of
// the quad: two names share one image area, and the palette picks which one appears. A wrong
// palette would therefore show the other name.
TEST_P(NameImage, PlaneAndWidthFollowThePage) {
  const NameCase& c = GetParam();
  seat(0, c.character, c.gear);
  build(0, c.kind);
  const u32 q = page + pa::kName.pairs;
  EXPECT_EQ(half(q + 14), half(c.plane1 ? wt::kPlane1Clut : wt::kPlane0Clut));
  const s32 w = c.kind == 0 ? 72 : 96;
  // Entry 0 serves the character cases and entry 3 the gear cases. Entry 3 has table x 9 + 72 =
  // 81, whose low six bits are 17, so its texture u is 68; entry 0 gives 36.
  const u32 i = 3 * c.kind;
  // The name table's x is 9 + 24 i: its low six bits, in 4-pixel units.
  EXPECT_EQ(byte(q + 12), ((9 + 24 * i) & 63) * 4 & 0xFF);
  EXPECT_EQ(byte(q + 13), 200 + i);
  // Byte 20 is the u of the quad's second corner. The right edges are 36 + 72 = 108 and 68 + 96 =
  // 164, both within a byte, so the plain difference does not wrap.
  EXPECT_EQ(byte(q + 20) - byte(q + 12), static_cast<u32>(w));
  const u32 v = page + pa::kName.verts;
  EXPECT_EQ(vx(v, 0), place_x(kNamePlace) - 24 * static_cast<s32>(c.kind));
  EXPECT_EQ(vx(v, 1) - vx(v, 0), w);
  EXPECT_EQ(vy(v, 2) - vy(v, 0), 13);
}

INSTANTIATE_TEST_SUITE_P(DetailPage, NameImage,
                         ::testing::Values(NameCase{0, 3, 255, true}, NameCase{0, 4, 255, false},
                                           NameCase{1, 3, 5, false}, NameCase{1, 3, 6, true}));

// The portrait is the first area of the page block, so its quad is at the block's start. It moves
// from x = 24 on the character page to 0 on the gear page.
TEST_F(Page, PortraitOfTheSlotAtItsPagePlace) {
  seat(2, 6, 2);
  build(2, 0);
  EXPECT_EQ(qx(page), 24);
  EXPECT_EQ(qy(page), 14);
  // The fixture adds three portraits, three parts and two tabs at the end of the cells, so the
  // third portrait is sixth from the end. Cells appended after these would shift this index.
  EXPECT_EQ(byte(page + 12), block_u(cells.size() - 6));  // cell 333 is the third portrait
  // The rectangle is 48 pixels wide although the portrait cell is only 16.
  EXPECT_EQ(vx(page + pa::kPortrait.verts, 1) - vx(page + pa::kPortrait.verts, 0), 48);
  build(2, 1);
  EXPECT_EQ(qx(page), 0);
}

// Each quad is stored twice, 40 bytes apart, and the buffer index selects the copy to build. The
// page block starts zeroed, so position words still at 0 in copy 0 show that it was not written.
TEST_F(Page, BuiltInCopyOneLeavesCopyZeroAlone) {
  seat(0, 5, 255);
  set_half(character(5) + ch::kHp, 321);
  set_buffer_index(1);
  build(0, 0);
  EXPECT_EQ(byte(page + pa::kBuffer), 1u);
  EXPECT_EQ(glyphs(pa::kHp, 1), row({3, 2, 1}, place_x(kHpPlace), place_y(kHpPlace), 0));
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(word(quad(pa::kHp, k, 0) + 8), 0u) << k;
  EXPECT_EQ(qx(page + 40), 24);
  EXPECT_EQ(word(page + 8), 0u);
}

// The gear page is built first on purpose: the character page must then clear a count of 2. In the
// reverse order the 0 could simply be left from the zeroed block.
TEST_F(Page, CharacterPageHasNoTabsGearPageTwo) {
  seat(0, 5, 3);
  build(0, 1);
  EXPECT_EQ(count(pa::kTabs), 2u);
  build(0, 0);
  EXPECT_EQ(count(pa::kTabs), 0u);
}

// ---- The tabs ----

bool ghosted(const Page& t, u32 q) {
  // Bit 1 of byte 7 makes the quad semi-transparent, and 0x20 in the texture page word at byte 22
  // belongs to its blend mode. Colour 32 is a quarter of 128, the level at which a texture keeps
  // its own brightness.
  return (t.byte(q + 7) & 2) != 0 && (t.half(q + 22) & 0x20) != 0 && t.byte(q + 4) == 32 &&
         t.byte(q + 5) == 32 && t.byte(q + 6) == 32;
}

TEST_F(Page, TabsHiddenWithShowZeroChangeNothingElse) {
  // The 160 bytes are two tabs of two 40-byte copies. The 0xAB fill and a buffer index of 7, which
  // no build would store, make a stray write visible; only the count may change.
  for (u32 i = pa::kTabs.pairs; i < pa::kTabs.pairs + 160; ++i) set_byte(page + i, 0xAB);
  set_byte(page + pa::kTabs.count, 2);
  set_byte(page + pa::kTabBuffer, 7);
  call(kLayoutTabs, {0, 1});
  EXPECT_EQ(count(pa::kTabs), 0u);
  EXPECT_EQ(byte(page + pa::kTabBuffer), 7u);
  for (u32 i = pa::kTabs.pairs; i < pa::kTabs.pairs + 160; ++i) ASSERT_EQ(byte(page + i), 0xABu);
}

class TabActive : public Page, public ::testing::WithParamInterface<u32> {};

// Runs on copy 1, so it also covers the buffer index being recorded and copy 0 being left alone.
TEST_P(TabActive, GhostsTheOtherTab) {
  const u32 active = GetParam();
  set_buffer_index(1);
  call(kLayoutTabs, {1, active});
  EXPECT_EQ(count(pa::kTabs), 2u);
  EXPECT_EQ(byte(page + pa::kTabBuffer), 1u);
  // Active 0 ghosts tab 1, and every other value ghosts tab 0. The parameters 2 and 255 check that
  // the choice tests for nonzero, not for exactly 1.
  const u32 ghost = active == 0 ? 1 : 0;
  EXPECT_TRUE(ghosted(*this, quad(pa::kTabs, ghost, 1)));
  const u32 shown = quad(pa::kTabs, 1 - ghost, 1);
  EXPECT_FALSE(ghosted(*this, shown));
  // ghosted() is false as soon as one of its conditions fails, so the semi-transparency bit needs
  // its own check here.
  EXPECT_EQ(byte(shown + 7) & 2u, 0u) << "the tab on view stays opaque";
  EXPECT_EQ(word(quad(pa::kTabs, 0, 0) + 8), 0u) << "copy 0 untouched";
}

INSTANTIATE_TEST_SUITE_P(DetailTabs, TabActive, ::testing::Values(0u, 1u, 2u, 255u));

// No page build is needed beforehand, as the tab layout fills its area alone. The anchors are 120
// and 152 at y = 90, and the cell's offset of 2, 3 moves the corners to 122 and 154 at y = 93.
TEST_F(Page, TabsSitThirtyTwoApartAndTheirCornersComeFromTheQuads) {
  call(kLayoutTabs, {1, 0});
  const s32 x[2] = {120 + kTabOffsetX, 152 + kTabOffsetX};
  for (u32 t = 0; t < 2; ++t) {
    const u32 q = quad(pa::kTabs, t, 0);
    EXPECT_EQ(qx(q), x[t]);
    EXPECT_EQ(qy(q), 90 + kTabOffsetY);
    const u32 v = page + pa::kTabs.verts + 32 * t;
    EXPECT_EQ(vx(v, 0), x[t]);
    EXPECT_EQ(vy(v, 0), 90 + kTabOffsetY);
    EXPECT_EQ(vx(v, 1) - vx(v, 0), 28);
    // Corner 3 lies on the bottom edge, so its distance from corner 0 is the cell's height of 12.
    EXPECT_EQ(vy(v, 3) - vy(v, 0), 12);
  }
}

}  // namespace
}  // namespace menu_status_test

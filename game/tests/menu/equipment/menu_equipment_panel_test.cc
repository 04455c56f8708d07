// The stat panel's build as its block's quads, colours, counts and rectangles (a rise, a fall,
// no change, all values 0, long values and changes, dimmed odd rows, the gear rows' scale, no
// rows at all, the copy written), the gauge bar's colours, and the panel drawn by the real GPU
// device through the frame loop's equip-block step.
#include "menu_equipment_fixture.h"

namespace menu_equipment_test {
namespace menu_equipment_panel_test {
namespace {

constexpr s32 kX = 128, kY = 144;  // the equipment screen's place
constexpr s32 kBarX = 40 + kX, kDigitsX = 110 + kX;

class Panel : public MenuEquipmentTest {
 protected:
  // Fills both value lists of seven, `before` into the kept values and `after` into the shown
  // ones. Entries a test leaves out become 0, so nothing carries over from an earlier call.
  void values(const std::vector<u16>& before, const std::vector<u16>& after) {
    for (u32 k = 0; k < 7; ++k) {
      set_half(kept + kKeptValues + 2 * k, k < before.size() ? before[k] : 0);
      set_half(dir + td::kShown + 2 * k, k < after.size() ? after[k] : 0);
    }
  }
  u32 copy() const { return buffer_index(); }
  u32 digit_quad(u32 r, u32 k) const {
    // A row has room for four digits. Each digit is a pair of 40-byte quads, one for each display
    // buffer, which makes 80 bytes a digit and 320 a row.
    return panel + ep::kDigitQuads + 320 * r + 80 * k + 40 * copy();
  }
  u32 change_quad(u32 r, u32 k) const {
    return panel + ep::kChangeQuads + 320 * r + 80 * k + 40 * copy();
  }
  // Bars are 36-byte quads kept in the same paired way, 72 bytes a row.
  u32 bar(u32 r) const { return panel + ep::kBars + 72 * r + 36 * copy(); }
  u32 change_bar(u32 r) const { return panel + ep::kChangeBars + 72 * r + 36 * copy(); }
  u32 digit_count(u32 r) const { return byte(panel + ep::kDigitCounts + r); }
  u32 change_count(u32 r) const { return byte(panel + ep::kChangeCounts + r); }
  std::vector<u32> digit_cells(u32 r) const {
    return list_cells(panel + ep::kDigitQuads + 320 * r, digit_count(r), copy());
  }
  std::vector<u32> change_cells(u32 r) const {
    return list_cells(panel + ep::kChangeQuads + 320 * r, change_count(r), copy());
  }
  std::vector<s32> quad_xs(u32 first, u32 count) const {
    std::vector<s32> out;
    // Stepping by 80 stays in the same copy of each pair; the x position is at byte 8 of the quad.
    for (u32 k = 0; k < count; ++k) out.push_back(shalf(first + 80 * k + 8));
    return out;
  }
  // A rectangle: x, y, width, height back from its vertices.
  std::vector<s32> rect(u32 verts) const {
    // Vertex 1 supplies the right edge and vertex 2 the bottom one, each vertex being 8 bytes of
    // the 32 a rectangle takes.
    return {vx(verts, 0), vy(verts, 0), vx(verts, 1) - vx(verts, 0), vy(verts, 2) - vy(verts, 0)};
  }
  std::vector<s32> bar_rect(u32 r) const { return rect(panel + ep::kBarVerts + 32 * r); }
  std::vector<s32> change_bar_rect(u32 r) const {
    return rect(panel + ep::kChangeBarVerts + 32 * r);
  }
  // The colour bytes of a primitive: r, g, b.
  std::vector<u32> rgb(u32 prim, u32 at_offset = 4) const {
    // Offset 4 is the first vertex's colour; in a Gouraud bar the other three follow at 12, 20 and
    // 28.
    return {byte(prim + at_offset), byte(prim + at_offset + 1), byte(prim + at_offset + 2)};
  }
  // Shading on: the texture is modulated by the colour.
  bool shaded(u32 quad) const { return (byte(quad + 7) & 1) == 0; }
};

using Rgb = std::vector<u32>;
const Rgb kGauge{255, 128, 128}, kRise{255, 0, 0}, kFall{0, 0, 255}, kBlack{0, 0, 0};
// Digits are textured, so a colour only scales the texels, with 128 as full strength: the rise
// tint keeps red and halves green and blue, and 64 throughout halves the brightness.
const Rgb kRiseTint{128, 64, 64}, kFallTint{64, 64, 128}, kDim{64, 64, 64};

// Lengths are scaled by the largest value, 250, first to a whole percentage and then to 64 pixels.
// 100 is 40 %, giving 25.6 cut to 25; 120 is 48 %, giving 30.72 cut to 30. The change bar starts
// at 25 and covers the 5 between them.
TEST_F(Panel, ARiseExtendsTheGaugeInRedWithARedPlusAndTheChange) {
  values({100, 250}, {120, 250});
  // The first argument picks the place, 1 for the equipment screen and 0 for the status page. The
  // second turns the comparison on. The third is 0 for the seven character rows and 1 for the six
  // gear rows.
  call(kPanelBuild, {1, 1, 0});
  EXPECT_EQ(bar_rect(0), (std::vector<s32>{kBarX, kY + 1, 25, 6})) << "40 % of 64";
  EXPECT_EQ(change_bar_rect(0), (std::vector<s32>{kBarX + 25, kY + 1, 5, 6}));
  // Both buffers' bars carry the colours, not just the current copy. The top two vertices have the
  // colour and the bottom two are black, which makes the bar fade downward.
  for (u32 half_k = 0; half_k < 2; ++half_k) {
    const u32 g = panel + ep::kBars + 36 * half_k, c = panel + ep::kChangeBars + 36 * half_k;
    EXPECT_EQ(rgb(g), kGauge);
    EXPECT_EQ(rgb(g, 12), kGauge);
    EXPECT_EQ(rgb(g, 20), kBlack);
    EXPECT_EQ(rgb(g, 28), kBlack);
    EXPECT_EQ(rgb(c), kRise);
    EXPECT_EQ(rgb(c, 12), kRise);
    EXPECT_EQ(rgb(c, 28), kBlack);
  }
  EXPECT_EQ(digit_cells(0), (std::vector<u32>{1, 0, 0})) << "the value before";
  // Values are right-aligned in four 8-pixel columns, so three digits begin one column in. The
  // sign always starts at the fifth column, whatever the value's length.
  EXPECT_EQ(quad_xs(digit_quad(0, 0), 3),
            (std::vector<s32>{kDigitsX + 8, kDigitsX + 16, kDigitsX + 24}));
  EXPECT_EQ(change_cells(0), (std::vector<u32>{kPlusCell, 2, 0}));
  EXPECT_EQ(quad_xs(change_quad(0, 0), 3),
            (std::vector<s32>{kDigitsX + 32, kDigitsX + 40, kDigitsX + 48}));
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(rgb(change_quad(0, k)), kRiseTint);
    EXPECT_TRUE(shaded(change_quad(0, k)));
    EXPECT_FALSE(shaded(digit_quad(0, k))) << "row 0's value is not dimmed";
  }
  EXPECT_EQ(byte(panel + ep::kChangesShown), 1u);
  EXPECT_EQ(flag(8), 1u) << "the panel's display switch";
}

// The gauge keeps the old value's length, 30, and the change bar is laid back over its end from
// 25, the new value's length. For a fall the change bar therefore has to be drawn on top of the
// gauge.
TEST_F(Panel, AFallCutsTheGaugeInBlueWithABlueMinus) {
  values({120, 250}, {100, 250});
  call(kPanelBuild, {1, 1, 0});
  EXPECT_EQ(bar_rect(0), (std::vector<s32>{kBarX, kY + 1, 30, 6}));
  EXPECT_EQ(change_bar_rect(0), (std::vector<s32>{kBarX + 25, kY + 1, 5, 6}))
      << "over the gauge's last 5 pixels";
  EXPECT_EQ(rgb(change_bar(0)), kFall);
  EXPECT_EQ(digit_cells(0), (std::vector<u32>{1, 2, 0}));
  EXPECT_EQ(change_cells(0), (std::vector<u32>{kMinusCell, 2, 0}));
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(rgb(change_quad(0, k)), kFallTint);
  // Row 6 is built last and has 0 before and after, so these hold an unchanged row's results, not
  // row 0's fall. No change counts as a rise: colour 2 is red and the sign is a plus, though no
  // sign is drawn.
  EXPECT_EQ(sword(kBarFrom), 0) << "the working values are the last row's";
  EXPECT_EQ(byte(kBarColour), 2u);
  EXPECT_EQ(byte(kBarSign), kPlusCell);
}

TEST_F(Panel, NoChangeGivesAZeroLengthBarAndNoSign) {
  values({100, 250}, {100, 250});
  // Cleared first, so the 0 expected at the end shows that an unchanged panel does not set it.
  set_byte(panel + ep::kChangesShown, 0);
  call(kPanelBuild, {1, 1, 0});
  for (u32 r = 0; r < 7; ++r) {
    EXPECT_EQ(change_bar_rect(r)[2], 0) << r;
    EXPECT_EQ(change_count(r), 0u) << r;
    // The empty change bar still records its buffer, unlike a build without comparison, which
    // leaves that byte alone.
    EXPECT_EQ(byte(panel + ep::kChangeBarBuffers + r), copy());
    EXPECT_EQ(byte(panel + ep::kRowsBuilt + r), 1u);
  }
  EXPECT_EQ(change_bar_rect(0)[0], kBarX + 25) << "at the gauge's end";
  EXPECT_EQ(rgb(change_bar(0)), kRise);
  EXPECT_EQ(byte(panel + ep::kChangesShown), 0u);
}

// With the comparison off, the digits and gauge come from the shown values, not the kept ones, and
// the change bars are not written at all. The marks set on row 0's bar and its buffer byte must
// survive.
TEST_F(Panel, WithoutComparingNoChangeIsBuilt) {
  values({5, 6, 7}, {100, 250});
  const u32 untouched = panel + ep::kChangeBars;
  set(untouched + 4, 0x11223344);
  set_byte(panel + ep::kChangeBarBuffers, 9);
  call(kPanelBuild, {0, 0, 0});
  EXPECT_EQ(bar_rect(0), (std::vector<s32>{40 + 152, 38 + 1, 25, 6})) << "the status page's place";
  EXPECT_EQ(digit_cells(0), (std::vector<u32>{1, 0, 0})) << "the shown values alone";
  EXPECT_EQ(word(untouched + 4), 0x11223344u);
  EXPECT_EQ(byte(panel + ep::kChangeBarBuffers), 9u);
  for (u32 r = 0; r < 7; ++r) EXPECT_EQ(change_count(r), 0u);
  EXPECT_EQ(byte(panel + ep::kChangesShown), 0u);
}

// The largest value is 0 here, so the scaling has no divisor and must give length 0. A value of 0
// still shows one digit, in the last column.
TEST_F(Panel, AllValuesZeroGiveEmptyGaugesAndSingleZeros) {
  values({}, {});
  call(kPanelBuild, {1, 1, 0});
  for (u32 r = 0; r < 7; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(bar_rect(r)[2], 0);
    EXPECT_EQ(change_bar_rect(r)[2], 0);
    EXPECT_EQ(digit_cells(r), (std::vector<u32>{0}));
    EXPECT_EQ(shalf(digit_quad(r, 0) + 8), kDigitsX + 24) << "right-aligned";
    EXPECT_EQ(shalf(digit_quad(r, 0) + 10), kY + 8 * static_cast<s32>(r));
  }
}

// 12,345 loses its leading 1 and the change of 1,234 keeps 234, but the gauge uses the full
// values: 12,345 x 100 / 13,579 = 90 %, which gives 57 pixels. The cut digits are not stripped of
// zeros, so a change of 1,000 is a sign and three zeros.
TEST_F(Panel, LongValuesShowTheirLastFourDigitsAndChangesTheirLastThree) {
  values({12345, 1000}, {13579, 0});
  call(kPanelBuild, {1, 1, 0});
  EXPECT_EQ(digit_cells(0), (std::vector<u32>{2, 3, 4, 5}));
  EXPECT_EQ(change_cells(0), (std::vector<u32>{kPlusCell, 2, 3, 4}));
  EXPECT_EQ(bar_rect(0)[2], 12345 * 100 / 13579 * 6400 / 10000);
  EXPECT_EQ(digit_cells(1), (std::vector<u32>{1, 0, 0, 0}));
  EXPECT_EQ(change_cells(1), (std::vector<u32>{kMinusCell, 0, 0, 0})) << "1,000 shows 000";
}

TEST_F(Panel, OddRowsHaveDimmedNamesAndDigits) {
  values({1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7});
  call(kPanelBuild, {1, 0, 0});
  ASSERT_EQ(byte(panel + ep::kNameCount), 7u);
  for (u32 r = 0; r < 7; ++r) {
    SCOPED_TRACE(r);
    const u32 name = panel + 80 * r + 40 * copy();
    EXPECT_EQ(cell_of(name), kFirstNameCell + r);
    // Even rows are drawn with the texture as it is, so their colour bytes have no effect and only
    // the odd rows' are checked.
    EXPECT_EQ(shaded(name), r % 2 == 1);
    EXPECT_EQ(shaded(digit_quad(r, 0)), r % 2 == 1);
    if (r % 2 == 1) {
      EXPECT_EQ(rgb(name), kDim);
      EXPECT_EQ(rgb(digit_quad(r, 0)), kDim);
    }
    EXPECT_EQ(rect(panel + ep::kNameVerts + 32 * r),
              (std::vector<s32>{kX + 4 * s32(r), kY + 8 * s32(r), 24, 7}));
  }
}

// The largest value is looked for in all seven entries of both lists, though only six gear rows
// are drawn. Entry 6 is 1,000, so 500 in row 0 fills half the gauge.
TEST_F(Panel, TheGearRowsScaleByAllFourteenValues) {
  values({500, 0, 0, 0, 0, 0, 0}, {500, 0, 0, 0, 0, 0, 1000});
  // Cleared so that row 6 still reading 0 afterwards proves it was not built.
  for (u32 r = 0; r < 7; ++r) set_byte(panel + ep::kRowsBuilt + r, 0);
  call(kPanelBuild, {1, 0, 1});
  ASSERT_EQ(byte(panel + ep::kNameCount), 6u);
  for (u32 r = 0; r < 6; ++r)
    EXPECT_EQ(cell_of(panel + 80 * r + 40 * copy()), kFirstNameCell + 7 + r);
  EXPECT_EQ(bar_rect(0)[2], 32) << "scaled by entry 6: half of 64";
  for (u32 r = 0; r < 6; ++r) EXPECT_EQ(byte(panel + ep::kRowsBuilt + r), 1u);
  EXPECT_EQ(byte(panel + ep::kRowsBuilt + 6), 0u) << "row 6 is not built";
  values({}, {10, 0, 0, 0, 0, 0, 0});
  // This has to follow `values`, which zeroes every kept entry. It makes 500 the largest, so 10 is
  // 2 % and 1.28 pixels, cut to 1.
  set_half(kept + kKeptValues + 12, 500);
  call(kPanelBuild, {1, 1, 1});
  EXPECT_EQ(bar_rect(0)[2], 0) << "before 0 of 500";
  EXPECT_EQ(change_bar_rect(0)[2], 1) << "10 of 500, where 10 alone would fill the gauge";
}

// The third argument is how many of the seven rows to leave out, so from 7 up there are none left.
// 0xFFFFFFFF would be -1 if taken as signed and must not lead to eight rows. The display switch is
// still set and the empty name list still records its buffer.
TEST_F(Panel, SevenRowsOrMoreBuildNothing) {
  for (const u32 rows : {7u, 8u, 255u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(rows);
    std::memset(memory + panel, 0xA5, ep::kBytes);
    set_flag(8, 0);
    call(kPanelBuild, {1, 1, rows});
    EXPECT_EQ(byte(panel + ep::kNameCount), 0u);
    EXPECT_EQ(byte(panel + ep::kNameBuffer), copy());
    EXPECT_EQ(flag(8), 1u);
    u32 changed = 0;
    // The quads, bars and rectangles before the name buffer's byte keep their fill, so nothing was
    // built.
    for (u32 k = 0; k < ep::kNameBuffer; ++k) changed += byte(panel + k) != 0xA5;
    EXPECT_EQ(changed, 0u);
  }
}

// The sheet is disc data: a cell with more parts than its group has pairs left is not drawn.
TEST_F(Panel, ACellTooLargeForItsGroupIsNotDrawn) {
  // The sheet has a table of 16-bit offsets from byte 4, one for each cell, and the data an offset
  // leads to begins with the cell's part count.
  const auto parts = [&](u32 cell) {
    return menu_widgets_test::kSheet + half(menu_widgets_test::kSheet + 4 + 2 * cell);
  };
  set_half(parts(kFirstNameCell), 48);
  // A digit group holds four pairs, so a five-part cell for the digit 5 cannot fit, and rows 0 and
  // 1, which both show 5, end with no digits.
  set_half(parts(5), 5);
  values({5, 5}, {5, 5});
  std::memset(memory + panel + ep::kNameVerts, 0x5A, ep::kDigitVerts - ep::kNameVerts);
  call(kPanelBuild, {1, 0, 0});
  EXPECT_EQ(byte(panel + ep::kNameCount), 6u) << "rows 1 to 6 only";
  // A skipped name leaves no gap: the next one takes its quad pair, so row 1's name is now first
  // in the list.
  EXPECT_EQ(cell_of(panel + 40 * copy()), kFirstNameCell + 1);
  EXPECT_EQ(byte(panel + ep::kNameVerts + 32 * 6), 0x5Au) << "no rectangle past the names";
  EXPECT_EQ(digit_count(0), 0u);
  EXPECT_EQ(digit_count(1), 0u);
}

// A stat name's cell id is disc data too: one outside the sheet's table of 360 cells (one that
// would read past the table, or whose offset's address leaves console memory) is left out.
TEST_F(Panel, ANameCellOutsideTheSheetsTableIsNotDrawn) {
  for (const u32 cell : {360u, 0x7FFFu, 0x30000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(cell);
    set(kNameImages + 4 * 2, cell);
    values({5, 5, 5}, {5, 5, 5});
    call(kPanelBuild, {1, 0, 0});
    ASSERT_EQ(byte(panel + ep::kNameCount), 6u);
    const std::vector<u32> drawn = list_cells(panel, 6, copy());
    // The replaced id belonged to row 2, so its cell is the one absent and the later names move
    // up.
    EXPECT_EQ(drawn,
              (std::vector<u32>{kFirstNameCell, kFirstNameCell + 1, kFirstNameCell + 3,
                                kFirstNameCell + 4, kFirstNameCell + 5, kFirstNameCell + 6}));
  }
}

// The copy not being built may still be on its way to the screen, so it must stay as it was. Copy
// 0 is marked in both the names and the digits while copy 1 is built, and each group then records
// 1 as its buffer.
TEST_F(Panel, ABuildWritesOnlyItsCopyAndRecordsIt) {
  values({100, 250}, {120, 250});
  set_buffer_index(1);
  const u32 other = panel + ep::kDigitQuads;  // copy 0 of row 0's first digit pair
  std::memset(memory + other, 0x3C, 40);
  std::memset(memory + panel, 0x3C, 40);
  call(kPanelBuild, {1, 1, 0});
  for (u32 k = 0; k < 40; ++k) {
    EXPECT_EQ(byte(other + k), 0x3Cu);
    EXPECT_EQ(byte(panel + k), 0x3Cu);
  }
  EXPECT_EQ(cell_of(digit_quad(0, 0)), 1u);
  for (const u32 o :
       {ep::kDigitBuffers, ep::kChangeBuffers, ep::kBarBuffers, ep::kChangeBarBuffers}) {
    EXPECT_EQ(byte(panel + o), 1u) << o;
  }
  EXPECT_EQ(byte(panel + ep::kNameBuffer), 1u);
}

TEST_F(Panel, TheGaugeBarColours) {
  // The index is the colour number: 2 is the rise and 3 the fall. Numbers past 3 give black, tried
  // with 4 and with 0xFFFFFFFF, which stands in for case 5.
  const Rgb colours[] = {kGauge, {128, 255, 128}, kRise, kFall, kBlack, kBlack};
  const u32 bar_pair = zeroed(72);
  for (u32 c = 0; c < 6; ++c) {
    SCOPED_TRACE(c);
    std::memset(memory + bar_pair, 0x77, 72);
    call(kInitGaugeBar, {bar_pair, c == 5 ? 0xFFFFFFFF : c});
    for (u32 q = 0; q < 2; ++q) {
      const u32 p = bar_pair + 36 * q;
      // The low two bits of the command byte are the blend and raw-texture switches, so they are
      // masked off and only the primitive's kind is compared.
      EXPECT_EQ(byte(p + 7) & 0xFC, 0x38u) << "a Gouraud quad";
      EXPECT_EQ(rgb(p), colours[c]);
      EXPECT_EQ(rgb(p, 12), colours[c]);
      EXPECT_EQ(rgb(p, 20), kBlack);
      EXPECT_EQ(rgb(p, 28), kBlack);
      EXPECT_EQ(half(p + 8), 0x7777u) << "positions are the caller's";
    }
  }
}

// The frame draws the panel: each gauge spans its length, a rise in red beyond it, a fall in
// blue over its end.
TEST_F(Panel, TheFrameDrawsTheGaugesTheirComputedLengths) {
  values({100, 120, 250}, {120, 100, 250});
  call(kPanelBuild, {1, 1, 0});
  const u32 zeros = zeroed(320 * 16 * 2);
  // The picture area is cleared in fourteen strips of 16 lines, so that any lit pixel found later
  // comes from this frame.
  for (u32 y = 0; y < 224; y += 16) upload(0, y, 320, 16, zeros);
  call(menu_frame_test::kRunFrame);
  // Drawing has to be finished before pixels are read back.
  call(menu_widgets_test::kSync);
  // A pixel holds 5 bits each of red, green and blue from the lowest bit up, so full colour reads
  // 31 and the gauge's 128 about 16. The limits leave room for the shading and still tell the
  // gauge from the rise by its green.
  const auto red = [&](u32 x, u32 y) { return pixel(x, y) & 31; };
  const auto green = [&](u32 x, u32 y) { return pixel(x, y) >> 5 & 31; };
  const auto blue = [&](u32 x, u32 y) { return pixel(x, y) >> 10 & 31; };
  // Row 0: gauge 25 pixels, red 5 beyond.
  const u32 top0 = kY + 1;
  for (u32 x = kBarX; x < kBarX + 25; ++x) {
    EXPECT_GE(red(x, top0), 24u) << x;
    EXPECT_GE(green(x, top0), 10u) << x;
  }
  for (u32 x = kBarX + 25; x < kBarX + 30; ++x) {
    EXPECT_GE(red(x, top0), 24u) << x;
    EXPECT_LE(green(x, top0), 2u) << x;
  }
  EXPECT_EQ(pixel(kBarX - 1, top0), 0u);
  EXPECT_EQ(pixel(kBarX + 30, top0), 0u);
  EXPECT_GT(red(kBarX, top0), red(kBarX, top0 + 5)) << "darker toward the bottom";
  EXPECT_EQ(pixel(kBarX, top0 + 6), 0u) << "6 pixels high";
  // Row 1: gauge 30 pixels, its last 5 blue.
  const u32 top1 = kY + 9;
  for (u32 x = kBarX; x < kBarX + 25; ++x) EXPECT_GE(red(x, top1), 24u) << x;
  // These pixels belong to both bars. Blue with almost no red means the fall was drawn after the
  // gauge and covers it.
  for (u32 x = kBarX + 25; x < kBarX + 30; ++x) {
    EXPECT_LE(red(x, top1), 2u) << x;
    EXPECT_GE(blue(x, top1), 24u) << x;
  }
  EXPECT_EQ(pixel(kBarX + 30, top1), 0u);
  // Row 2: the whole 64.
  const u32 top2 = kY + 17;
  // 250 is the largest value, so its gauge has the full 64 pixels and the next one stays black.
  EXPECT_GE(red(kBarX + 63, top2), 24u);
  EXPECT_EQ(pixel(kBarX + 64, top2), 0u);
}

}  // namespace
}  // namespace menu_equipment_panel_test
}  // namespace menu_equipment_test

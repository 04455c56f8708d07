// The name entry's letter grid (its moves as one table over a synthetic grid, the cells' images
// and quads, the cursor and its box) and the name being edited (letters, insertion point,
// deletion, blank cells, the name quad, the confirmation into the targets).
#include <gtest/gtest.h>

#include "menu_screens_fixture.h"

namespace menu_screens_test {
namespace menu_screens_grid_test {
namespace {

// Drives the name entry's routines one call at a time on a synthetic letter grid and reads the
// results back from memory. The grid is built first and the name-entry block allocated after it,
// so that each test starts from the same cells. Grid tests pass a position and an action and look
// at the new position, or look at the quads laid out for one draw buffer. Name tests set the
// block's limits and targets, start an edit record, then send commands whose effects add up in the
// codes, the insertion point, the changed flag and the sound log.
enum : u8 { kRight = 0, kDown = 1, kLeft = 2, kUp = 3, kCircle = 4, kCross = 5, kTriangle = 7 };
enum : u8 { kNone = 8, kR1 = 9, kL1 = 10, kStart = 11, kSelect = 12 };

// Letters 40 to 89 everywhere, then the blank cells, row ends and end cell the cases need.
void make_grid(MenuScreensTest& t) {
  // Each column adds 5 and each row 1, so neighbouring cells hold different codes and a move that
  // typed the wrong cell would show: (6, 0) holds 40 + 30 = 70 and (7, 0) holds 75.
  for (s32 c = 0; c < 24; ++c) {
    for (s32 r = 0; r < 9; ++r) t.set_grid(c, r, static_cast<u8>(40 + (c * 5 + r) % 50));
  }
  // Column 5 is the sixth byte of the first group, blank in each row; 255 marks a row end. Rows 3
  // and 4 of column 23 are left out so that moves can also run off the right edge without a row
  // end there.
  for (s32 r = 0; r < 9; ++r) {
    t.set_grid(5, r, 15);
    if (r != 3 && r != 4) t.set_grid(23, r, 255);
  }
  struct Special {
    s32 column, row;
    u8 code;
  };
  const Special specials[] = {
      {5, 1, 207}, {3, 2, 255}, {1, 0, 207}, {2, 0, 15}, {3, 1, 207}, {4, 2, 15},  {7, 4, 15},
      {8, 4, 207}, {9, 3, 15},  {10, 3, 15}, {0, 0, 15}, {22, 3, 15}, {23, 3, 15}, {22, 4, 31},
  };
  // The special cells go in last because some replace what the loops wrote: (5, 1) turns from 15
  // to 207, and (22, 4) becomes 31, the end cell that confirms a name.
  for (const Special& s : specials) t.set_grid(s.column, s.row, s.code);
}

class GridTest : public MenuScreensTest {
 protected:
  void SetUp() override {
    MenuScreensTest::SetUp();
    make_grid(*this);
    alloc_name_entry_block();
  }
  // The move's result is not a return value: the new column and row are read from the argument
  // area at 16 and 20, signed, so a step to -1 would show as such.
  std::pair<s32, s32> move(s32 column, s32 row, u8 action) {
    call(kGridMove, {u(column), u(row), action});
    return {sword(kArguments + 16), sword(kArguments + 20)};
  }
};

TEST_F(GridTest, EachMoveLooksAtOneCellAndNeverLeavesTheGrid) {
  struct Case {
    s32 column, row;
    u8 action;
    s32 to_column, to_row;
    const char* what;
  };
  // Expected rules: sideways, 15 and 207 are both stepped over once and 255 leads to column 0.
  // Going down, 15 is stepped over but 207 ends the column: (8, 3) meets 207 in row 4 and lands in
  // row 0. A step that would leave the columns, or go above row 0 after a skip, keeps the old
  // position. Row 4 is the last row for wrapping, though a skipped blank there reaches row 5.
  const Case cases[] = {
      {6, 0, kRight, 7, 0, "right onto a letter"},
      {4, 0, kRight, 6, 0, "right over a blank 15 sixth byte to the next group"},
      {4, 1, kRight, 6, 1, "right over a blank 207 sixth byte"},
      {2, 2, kRight, 0, 2, "right onto a row end in the middle of a row"},
      {22, 0, kRight, 0, 0, "right onto the last group's row end"},
      {8, 3, kRight, 10, 3, "right skips one blank only, onto the second"},
      {22, 3, kRight, 22, 3, "right past column 23 is kept"},
      {23, 4, kRight, 23, 4, "right from a last letter without a row end is kept"},
      {7, 0, kLeft, 6, 0, "left onto a letter"},
      {6, 0, kLeft, 4, 0, "left over a blank sixth byte"},
      {11, 3, kLeft, 9, 3, "left skips one blank only"},
      {0, 3, kLeft, 22, 3, "left from column 0 to 22, a blank there"},
      {0, 0, kLeft, 22, 0, "left from column 0 to 22"},
      {1, 0, kLeft, 1, 0, "left over a blank column 0 is kept"},
      {6, 0, kDown, 6, 1, "down onto a letter"},
      {6, 4, kDown, 6, 0, "down from row 4 wraps to row 0"},
      {1, 4, kDown, 1, 0, "down wraps onto a 207 in row 0"},
      {2, 4, kDown, 2, 1, "down wraps onto a 15 in row 0 and skips it"},
      {3, 0, kDown, 3, 0, "down onto a 207 in row 1 goes back to row 0"},
      {4, 1, kDown, 4, 3, "down over a blank 15"},
      {8, 3, kDown, 8, 0, "down onto a 207 in row 4"},
      {7, 3, kDown, 7, 5, "down onto a blank in row 4 reaches row 5, a drawn row"},
      {7, 5, kDown, 7, 0, "down from row 5 wraps to row 0"},
      {6, 2, kUp, 6, 1, "up onto a letter"},
      {6, 0, kUp, 6, 4, "up from row 0 wraps to row 4"},
      {7, 0, kUp, 7, 3, "up wraps onto a blank row 4 and skips it"},
      {4, 3, kUp, 4, 1, "up over a blank"},
      {2, 1, kUp, 2, 1, "up over a blank row 0 is kept"},
      {6, 2, kCircle, 6, 2, "no move"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(move(c.column, c.row, c.action), std::make_pair(c.to_column, c.to_row)) << c.what;
  }
}

TEST_F(GridTest, TheCellsAreRenderedIntoTheirImagesWithTheirQuadsInTheLayoutHalf) {
  set_buffer_index(1);
  const auto before = heap_layout();
  call(kGridBuildCells);
  EXPECT_EQ(heap_layout(), before) << "the work buffer is freed";
  EXPECT_EQ(byte(block + ne::kCellsBuffer), 1u);
  // Each image: 13 rows of 112 pixels on plane 0 showing its decoded text, a synthetic entry
  // led by its first letter's byte.
  for (u32 j : {0u, 1u, 9u, 20u, 35u}) {
    // Images lie two to a row, 32 VRAM words apart, which is 128 pixels at 4 bits each. Cell 35 is
    // thus at x 416 and y 13 * 17 = 221.
    const u32 x = 384 + 32 * (j % 2), y = 13 * (j / 2);
    const u32 first = decoded(byte(kGrid + 6 * j))[0];
    EXPECT_EQ(image_unlike(x, y, 112, 0, code_shown(first)), 0u) << "cell " << j;
    EXPECT_EQ(image_unlike(x, y, 112, 1, ""), 0u) << "cell " << j << ": nothing on plane 1";
  }
  const u32 renders = word(menu_widgets_test::kRenders);
  EXPECT_EQ(renders, 36u);
  EXPECT_EQ(word(menu_widgets_test::kRenders + 4 + 8), 24u) << "rendered 24 wide";
  // Sampled cells cover both image columns and all four letter groups but the third's images.
  // Quads come in pairs of 40 bytes, one for each buffer, so cell j's second quad is 80 * j + 40
  // into the cell quads.
  for (u32 j : {0u, 1u, 9u, 17u, 35u}) {
    const u32 q = block + ne::kCellQuads + 80 * j + 40;
    // Cells run down a group's nine rows before the next group starts: cell 17 is group 1, row 8,
    // so its quad stands at x 116 and y 174.
    const s32 x = 68 + 48 * static_cast<s32>(j / 9), y = 46 + 16 * static_cast<s32>(j % 9);
    const u32 uu = 128 * (j % 2), v = 13 * (j / 2);
    EXPECT_EQ(std::vector<s32>(
                  {shalf(q + 8), shalf(q + 10), shalf(q + 16), shalf(q + 26), shalf(q + 34)}),
              std::vector<s32>({x, y, x + 60, y + 13, y + 13}))
        << "cell " << j;
    EXPECT_EQ(std::vector<u32>({byte(q + 12), byte(q + 13), byte(q + 20), byte(q + 29)}),
              std::vector<u32>({uu, v, uu + 60, v + 13}))
        << "cell " << j;
    EXPECT_EQ(shalf(q - 40 + 8), 0) << "the other half is not laid out";
  }
  // All 37 pairs, the name's too: raw-textured, opaque, on the text plane's palette.
  for (u32 k = 0; k < 74; ++k) {
    const u32 q = block + ne::kCellQuads + 40 * k;
    EXPECT_EQ(byte(q + 7), 0x2Du) << k;
    EXPECT_EQ(byte(q + 4), 128u);
    EXPECT_EQ(half(q + 14), half(menu_widgets_test::kPlane0Clut));
    EXPECT_EQ(half(q + 22), 6u) << "the 4-bit page at (384, 0)";
  }
}

TEST_F(GridTest, TheCursorAndItsBoxAreDrawnInTheLayoutHalf) {
  set_buffer_index(1);
  const u32 markers = word(state + ms::kMarkers);
  call(kGridDrawCursor, {5, 2});
  const u32 q = markers + 40;
  EXPECT_EQ(std::vector<s32>({shalf(q + 8), shalf(q + 10), shalf(q + 16), shalf(q + 26)}),
            std::vector<s32>({112, 86, 120, 94}))
      << "cell 264 at half scale";
  // The box is two open lines of three points, one for the top and right edges and one for the
  // left and bottom. Its corner follows the cell layout: x = 68 + 8 * 5 = 108 and y = 46 + 16 * 2
  // = 78, and it spans 8 by 12 pixels.
  const u32 top = block + ne::kBoxTopRight + 24, bottom = block + ne::kBoxLeftBottom + 24;
  EXPECT_EQ(std::vector<s32>({shalf(top + 8), shalf(top + 10), shalf(top + 12), shalf(top + 14),
                              shalf(top + 16), shalf(top + 18)}),
            std::vector<s32>({108, 78, 116, 78, 116, 90}));
  EXPECT_EQ(std::vector<s32>({shalf(bottom + 8), shalf(bottom + 10), shalf(bottom + 12),
                              shalf(bottom + 14), shalf(bottom + 16), shalf(bottom + 18)}),
            std::vector<s32>({108, 78, 108, 90, 116, 90}));
  EXPECT_EQ(shalf(block + ne::kBoxTopRight + 8), 0) << "half 0 untouched";
  EXPECT_EQ(byte(block + ne::kBoxBuffer), 1u);
  EXPECT_EQ(byte(markers + 328), 1u);
  EXPECT_EQ(byte(markers + 320), 1u);
}

class NameTest : public GridTest {
 protected:
  // The limit, the point and the targets belong to the block and MenuState, not to the edit
  // record, so they are set anew here before the start call; otherwise a second start in one test
  // would carry on from the last edit's point.
  void start(u32 name, u8 max_letters, std::array<u8, 3> targets = {3, 3, 3}) {
    set_byte(block + ne::kMaxLetters, max_letters);
    set_byte(block + ne::kInsertionPoint, 0);
    set_byte(state + st::kSoundsOn, 1);
    for (u32 k = 0; k < 3; ++k) set_byte(state + st::kNameTargets + k, targets[k]);
    call(kNameEditStart, {kEdit, name});
  }
  // Returns 1 when the command confirms the name and 0 when editing goes on. The default cell (6,
  // 0) holds a letter, so a bare circle types one.
  u32 command(u8 action, s32 column = 6, s32 row = 0) {
    return call(kNameEditCommand, {kEdit, u(column), u(row), action});
  }
  // Types the letter of (column, row 0) and returns it.
  u8 type(s32 column) {
    // The cell is read after the command because typing a blank cell rewrites it to 195, and the
    // code entered is then the new one.
    command(kCircle, column, 0);
    return grid(column, 0);
  }
  u32 point() const { return byte(block + ne::kInsertionPoint); }
};

TEST_F(NameTest, OneLetterIntoACharacterName) {
  set_name(3, {1, 2, 3});
  start(3, 9);
  EXPECT_EQ(text(), std::vector<u8>({1, 2, 3})) << "the name as it was";
  // Starting fills the codes with the untyped 28 but leaves the text alone. The tenth code is 31
  // as the maximum is 9.
  EXPECT_EQ(codes(), std::vector<u16>({28, 28, 28, 28, 28, 28, 28, 28, 28, 31}));
  const u8 g = type(6);
  EXPECT_EQ(codes(), std::vector<u16>({g, 28, 28, 28, 28, 28, 28, 28, 28, 31}));
  // The first letter replaces the whole old name: the text is now decoded from the codes, so the
  // eight untyped positions show as 0x4F.
  EXPECT_EQ(text(), decoding({g, 28, 28, 28, 28, 28, 28, 28, 28}));
  EXPECT_EQ(point(), 1u);
  EXPECT_EQ(changed(), 1u);
  EXPECT_EQ(sounds(), std::vector<u32>({2}));
}

TEST_F(NameTest, ANameTakesItsMaximumOfLettersAndRefusesMore) {
  struct Case {
    u32 name;
    u8 max;
  };
  for (const Case c : {Case{3, 9}, Case{20, 10}}) {
    make_grid(*this);
    clear_log();
    start(c.name, c.max);
    std::vector<u16> typed;
    // Eleven letters are sent to both names, so two are refused at a maximum of 9 and one at 10.
    for (s32 k = 0; k < 11; ++k) {
      const u8 g = type(6 + k);
      if (typed.size() < c.max) typed.push_back(g);
    }
    std::vector<u16> expected = typed;
    if (c.max == 9) expected.push_back(31);
    EXPECT_EQ(codes(), expected) << c.name;
    EXPECT_EQ(text(), decoding(typed)) << "count gives " << typed.size();
    EXPECT_EQ(point(), c.max);
    EXPECT_EQ(changed(), 0u) << "a refused letter is no edit";
    std::vector<u32> expected_sounds(c.max, 2);
    // Accepted letters play sound 2 and the refused rest sound 4: for a maximum of 9 that is nine
    // 2s, then two 4s.
    expected_sounds.resize(11, 4);
    EXPECT_EQ(sounds(), expected_sounds);
  }
}

TEST_F(NameTest, R1AndL1MoveTheInsertionPointWithinTheName) {
  start(3, 9);
  for (int k = 0; k < 3; ++k) command(kR1);
  EXPECT_EQ(point(), 3u);
  const u8 g = type(8);
  EXPECT_EQ(codes(), std::vector<u16>({28, 28, 28, g, 28, 28, 28, 28, 28, 31}));
  // The point is already 4 after the typed letter; twelve steps overshoot either end. It may rest
  // on 9, one past the last position, where a further letter would be refused.
  for (int k = 0; k < 12; ++k) command(kR1);
  EXPECT_EQ(point(), 9u) << "at most the maximum";
  for (int k = 0; k < 12; ++k) command(kL1);
  EXPECT_EQ(point(), 0u);
  EXPECT_EQ(sounds(), std::vector<u32>({2})) << "the point moves silently";
}

TEST_F(NameTest, CrossBlanksBackwardsAndABlankFirstPositionIsNotConfirmed) {
  set_name(3, {7, 7});
  start(3, 9);
  const u8 a = type(6), b = type(7);
  // Cross steps back first and then blanks the position it reaches: from point 2 it writes 15 at
  // position 1. The blank is 15, not the untyped 28, so it decodes to 0x40 rather than 0x4F.
  command(kCross);
  EXPECT_EQ(point(), 1u);
  EXPECT_EQ(codes(), std::vector<u16>({a, 15, 28, 28, 28, 28, 28, 28, 28, 31}));
  EXPECT_EQ(text(), decoding({a, 15, 28, 28, 28, 28, 28, 28, 28}));
  (void)b;
  command(kCross);
  // This one finds the point at 0 already and must leave it there instead of wrapping.
  command(kCross);
  EXPECT_EQ(point(), 0u);
  EXPECT_EQ(code(0), 15u);
  EXPECT_EQ(changed(), 1u);
  // Both ways to confirm are tried, since each has to refuse a name whose first code is 15 and
  // leave the stored record as it was.
  EXPECT_EQ(command(kStart), 0u);
  EXPECT_EQ(command(kCircle, 22, 4), 0u) << "circle on the end cell";
  EXPECT_EQ(changed(), 1u) << "a refused confirmation keeps the flag";
  EXPECT_EQ(name(3), std::vector<u8>({7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(sounds(), std::vector<u32>({2, 2})) << "cross plays nothing here";
}

TEST_F(NameTest, EveryOtherCommandClearsTheChangedFlag) {
  start(20, 10);
  // 6 and 40 have no name in the enums and stand for codes without a command. One edit serves all
  // seven actions: each types one letter and the R1 and L1 steps cancel out, so the maximum of 10
  // is not reached and no letter is refused.
  const u8 actions[] = {kR1, kL1, kNone, kTriangle, kSelect, 6, 40};
  for (const u8 action : actions) {
    type(6);
    ASSERT_EQ(changed(), 1u);
    command(action);
    EXPECT_EQ(changed(), 0u) << int(action);
  }
}

TEST_F(NameTest, ABlankCellEnters195AndStays195) {
  start(3, 9);
  EXPECT_EQ(move(8, 3, kRight), std::make_pair(10, 3));
  // The two cells hold 15 and 207 at first. Entering either writes 195 into both the name and the
  // grid, and as 195 is not a code the moves skip, the last move stops on column 9 where the first
  // went on to 10.
  command(kCircle, 9, 3);
  command(kCircle, 3, 1);
  EXPECT_EQ(code(0), 195u);
  EXPECT_EQ(code(1), 195u);
  EXPECT_EQ(grid(9, 3), 195u);
  EXPECT_EQ(grid(3, 1), 195u) << "a 207 cell too";
  EXPECT_EQ(move(8, 3, kRight), std::make_pair(9, 3)) << "no longer skipped";
}

// Name records are 20 bytes, so comparing with zeros filled in also proves that nothing of a
// longer old name is left behind.
std::vector<u8> padded(std::vector<u8> bytes) {
  bytes.resize(20, 0);
  return bytes;
}

// Only the 0x4F bytes at the end are cut; the one between 5 and 6 stays. Name 14 starts full of 9s
// to show that its tail is cleared.
TEST_F(NameTest, StartAtOnceStoresTheUnchangedNameTrimmedIntoTheTargets) {
  set_name(3, {5, 0x4F, 6, 0x4F, 0x4F});
  set_name(14, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  start(3, 9, {3, 14, 3});
  EXPECT_EQ(command(kStart), 1u);
  EXPECT_EQ(name(3), padded({5, 0x4F, 6}));
  EXPECT_EQ(name(14), padded({5, 0x4F, 6}));
}

TEST_F(NameTest, TheStoredNameIsCutAt18BytesAndLosesTrailing4F) {
  struct Case {
    u32 name;
    u8 max;
    std::vector<u8> typed;  // grid codes entered in turn, kR1 stepping over a position
    std::vector<u8> stored;
  };
  // Codes 41 and 42 decode to the single bytes 2 and 3. The ten codes from 100 on make 20 bytes,
  // so the cut at 18 drops the whole last letter, 109, and splits no pair.
  const u8 a = decoded(41)[0], b = decoded(42)[0];
  const Case cases[] = {
      {25,
       10,
       {100, 101, 102, 103, 104, 105, 106, 107, 108, 109},
       {0x81, 100, 0x81, 101, 0x81, 102, 0x81, 103, 0x81, 104, 0x81, 105, 0x81, 106, 0x81, 107,
        0x81, 108}},
      {3, 9, {41, 42}, {a, b}},
      {3, 9, {41, kR1, 42}, {a, 0x4F, b}},
  };
  for (const Case& c : cases) {
    start(c.name, c.max, {static_cast<u8>(c.name), static_cast<u8>(c.name), 4});
    for (const u8 l : c.typed) {
      // The value 9 in a typed list is a step and not a letter, which leaves an untyped 28 in the
      // middle of the name; it is stored as 0x4F because a letter follows it.
      if (l == kR1) {
        command(kR1);
        continue;
      }
      // Each code is put under the default cell just before it is typed, so codes the synthetic
      // grid lacks can be entered too.
      set_grid(6, 0, l);
      command(kCircle);
    }
    EXPECT_EQ(command(kStart), 1u);
    EXPECT_EQ(name(c.name), padded(c.stored)) << c.name;
    EXPECT_EQ(name(4), padded(c.stored)) << c.name;
  }
}

TEST_F(NameTest, RepeatedTargetsGetTheSameName) {
  for (u32 n : {5u, 6u, 7u}) set_name(n, std::vector<u8>(20, 0x33));
  // Targets 5, 5 and 7 leave out 6, whose bytes must survive.
  start(5, 9, {5, 5, 7});
  const u8 g = type(6);
  EXPECT_EQ(command(kCircle, 22, 4), 1u) << "circle on the end cell confirms";
  const std::vector<u8> expected = padded({decoded(g)[0]});
  EXPECT_EQ(name(5), expected);
  EXPECT_EQ(name(7), expected);
  EXPECT_EQ(name(6), std::vector<u8>(20, 0x33));
}

TEST_F(NameTest, TheNameQuadShowsTheMaximumOfLettersUnderTheGrid) {
  for (const u8 max : {u8{9}, u8{10}}) {
    set_buffer_index(1);
    set_byte(block + ne::kMaxLetters, max);
    call(kNameBuildQuad);
    const u32 q = block + ne::kNameQuads + 40;
    // The name's image starts below the cells' 18 rows of images, at 18 * 13 = 234. At 8 pixels a
    // letter, a maximum of 9 gives a quad 72 wide, from x 80 to 152.
    EXPECT_EQ(std::vector<u32>({byte(q + 12), byte(q + 13), byte(q + 20), byte(q + 29)}),
              std::vector<u32>({0, 234, 8u * max, 247}));
    const u32 verts = block + ne::kNameVerts;
    EXPECT_EQ(std::vector<s32>({vx(verts, 0), vy(verts, 0), vx(verts, 3), vy(verts, 3)}),
              std::vector<s32>({80, 182, 80 + 8 * max, 195}));
    EXPECT_EQ(byte(block + ne::kNameBuffer), 1u);
  }
}

}  // namespace
}  // namespace menu_screens_grid_test
}  // namespace menu_screens_test

// The command and choice windows: each opening step's lists and frames, the set-cursor
// rebuilds with their highlight, and the two list drawers with the command window's dimming.
#include <algorithm>

#include "menu_frame_fixture.h"

namespace menu_frame_test {
namespace menu_frame_window_test {
namespace {

// Fixture for tests that call the window routines and then read back the lists they leave in
// memory. Its readers decode a list into the cells it shows, so an expectation is a run of cell
// numbers. The command lists live under `images` and the choice lists under `lists`, each with its
// own count and buffer byte.
class Windows : public MenuFrameTest {
 protected:
  void SetUp() override {
    MenuFrameTest::SetUp();
    // The field form takes seven cells from cell 0 and the title form three from cell 4, so a test
    // can tell from the cells which table was read.
    command_images(kFieldCommandImages, 0, 7);
    command_images(kTitleLoadCommandImages, 4, 3);
    // Slot n of the highlight lies at x 100 + 10n, y 20 + 12n. The unequal steps make a wrong slot
    // or swapped axes show up in the expected places.
    highlight_rows(100, 10, 20, 12);
  }
  // Row `row` of the choice table: its used entries first, the rest empty.
  void choice_row(u32 row, u32 used) {
    // An entry is 8 bytes, the cursor cell's word and then the label cell's. Only the cursor word
    // marks an entry as empty, with 0xFFFF; the label word is filled in even then, so a routine
    // that went by labels would show too many.
    for (u32 k = 0; k < 4; ++k) {
      set(kChoiceImages + 32 * row + 8 * k, k < used ? kChoiceCursorCells + k : 0xFFFF);
      set(kChoiceImages + 32 * row + 8 * k + 4, kChoiceLabelCells + k);
    }
  }
  std::vector<u32> command_cursor_list() const {
    // The count is a number of 80-byte pairs, and the buffer byte picks which of a pair's two
    // 40-byte quads is read.
    return list_cells(images, word(images + si::kCursorCount), byte(images + si::kCursorBuffer));
  }
  std::vector<u32> command_label_list() const {
    return list_cells(images + si::kLabels, word(images + si::kLabelCount),
                      byte(images + si::kLabelBuffer));
  }
  std::vector<u32> choice_cursor_list() const {
    return list_cells(lists, word(lists + sl::kCursorCount), byte(lists + sl::kCursorBuffer));
  }
  std::vector<u32> choice_label_list() const {
    return list_cells(lists + sl::kLabels, word(lists + sl::kLabelCount),
                      byte(lists + sl::kLabelBuffer));
  }
  // Consecutive cells, so run_of(5, 3) is 5, 6, 7; a count of 0 gives the empty list.
  static std::vector<u32> run_of(u32 first, u32 n) {
    std::vector<u32> out;
    for (u32 k = 0; k < n; ++k) out.push_back(first + k);
    return out;
  }
  // The highlight sprite's place: the quad built last.
  std::pair<s32, s32> highlight_at() const {
    const u32 h = word(state + ms::kHighlight);
    // The byte at 344 is the index of the 40-byte quad to read, and its first corner is the signed
    // x at 8 and y at 10.
    const u32 q = h + 40 * byte(h + 344);
    return {shalf(q + 8), shalf(q + 10)};
  }
};

TEST_F(Windows, TheCommandWindowOpensOneCommandEveryTwoFrames) {
  suspend_each_frame();
  // Both dim bytes start at 1 so that the zeros checked at the end can only come from the opening.
  set_byte(images + si::kDimRequest, 1);
  set_byte(images + si::kDimState, 1);
  std::vector<std::vector<u32>> cursors, labels;
  run_resumed(kCommandWindowOpen, {8, kFieldCommandImages}, [&] {
    cursors.push_back(command_cursor_list());
    labels.push_back(command_label_list());
  });
  ASSERT_EQ(cursors.size(), 16u);
  for (u32 s = 1; s <= 8; ++s) {
    SCOPED_TRACE(::testing::Message() << "step " << s);
    // Step s covers the zero-based frames 2s - 2 and 2s - 1. Step 3, for one, is frames 4 and 5
    // with three cursor cells and two labels. The labels run one step behind, which is why seven
    // commands need eight steps, and the cursor count is held at 7 in the last.
    for (const u32 f : {2 * s - 2, 2 * s - 1}) {
      EXPECT_EQ(cursors[f], run_of(kCommandCursorCells, std::min(s, 7u)));
      EXPECT_EQ(labels[f], run_of(kCommandLabelCells, s - 1));
    }
  }
  EXPECT_EQ(flag(fl::kCommandWindowShown), 1u);
  EXPECT_EQ(byte(images + si::kDimRequest), 0u);
  EXPECT_EQ(byte(images + si::kDimState), 0u);
}

TEST_F(Windows, TheThreeCommandFormOpensInEightFrames) {
  // Three commands take four steps, the fourth for the last label, at two frames each.
  call(kCommandWindowOpen, {4, kTitleLoadCommandImages});
  EXPECT_EQ(frames(), 8u);
  EXPECT_EQ(command_cursor_list(), run_of(kCommandCursorCells + 4, 3));
  EXPECT_EQ(command_label_list(), run_of(kCommandLabelCells + 4, 3));
}

TEST_F(Windows, NoStepsShowsTheWindowWithoutAFrame) {
  for (const s32 steps : {0, -1}) {
    // Everything the call should change is put back for each count, or the second pass would
    // succeed on what the first one left.
    set_flag(fl::kCommandWindowShown, 0);
    set_byte(images + si::kDimRequest, 1);
    set_byte(images + si::kDimState, 1);
    call(kCommandWindowOpen, {u(steps), kFieldCommandImages});
    EXPECT_EQ(frames(), 0u);
    EXPECT_EQ(flag(fl::kCommandWindowShown), 1u);
    EXPECT_EQ(byte(images + si::kDimRequest), 0u);
    EXPECT_EQ(byte(images + si::kDimState), 0u);
  }
}

TEST_F(Windows, TheCommandCursorHighlightsItsEntry) {
  // With buffer 1 current, the two buffer bytes checked below must have been written by the
  // rebuild from the current index.
  set_buffer_index(1);
  call(kCommandWindowSetCursor, {7, 3, kFieldCommandImages});
  EXPECT_EQ(frames(), 0u);
  std::vector<u32> cursors = run_of(kCommandCursorCells, 7);
  cursors[3] += kHighlighted;
  EXPECT_EQ(command_cursor_list(), cursors);
  EXPECT_EQ(command_label_list(), run_of(kCommandLabelCells, 7));
  EXPECT_EQ(byte(images + si::kCursorBuffer), 1u);
  EXPECT_EQ(byte(images + si::kLabelBuffer), 1u);
  // Entry 3 gives 100 + 10 * 3 = 130 and 20 + 12 * 3 = 56.
  EXPECT_EQ(highlight_at(), (std::pair<s32, s32>{130, 56}));
  EXPECT_EQ(flag(fb::kHighlightSpriteShown), 1u);
}

TEST_F(Windows, ATwoEntryChoiceRowOpensInEightFrames) {
  // The row shown is the top cursor plus the call's argument, here 1 + 0. The empty row's test
  // reaches row 5 as 2 + 3.
  set_byte(state + st::kTopCursor, 1);
  choice_row(1, 2);
  suspend_each_frame();
  std::vector<std::pair<std::vector<u32>, std::vector<u32>>> seen;
  run_resumed(kChoiceWindowOpen, {0}, [&] {
    seen.push_back({choice_cursor_list(), choice_label_list()});
  });
  ASSERT_EQ(seen.size(), 8u);
  const std::vector<u32> c1 = run_of(kChoiceCursorCells, 1), c2 = run_of(kChoiceCursorCells, 2);
  const std::vector<u32> l1 = run_of(kChoiceLabelCells, 1), l2 = run_of(kChoiceLabelCells, 2);
  const std::vector<u32> none;
  // Each new entry's cursor cell shows two frames before its label cell.
  const std::vector<std::pair<std::vector<u32>, std::vector<u32>>> expected = {
      {c1, none}, {c1, none}, {c1, l1}, {c1, l1}, {c2, l1}, {c2, l1}, {c2, l2}, {c2, l2}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(byte(state + st::kChoiceCount), 2u);
  EXPECT_EQ(choice_cursor_list(), c2);
  EXPECT_EQ(choice_label_list(), l2);
  EXPECT_EQ(flag(fl::kChoiceWindowShown), 1u);
}

TEST_F(Windows, AFullChoiceRowTakes16Frames) {
  // Each entry costs four frames, two for its cursor cell and two for its label, so four entries
  // make 16.
  choice_row(0, 4);
  call(kChoiceWindowOpen, {0});
  EXPECT_EQ(frames(), 16u);
  EXPECT_EQ(byte(state + st::kChoiceCount), 4u);
}

TEST_F(Windows, AnEmptyChoiceRowRunsNoFrame) {
  set_byte(state + st::kTopCursor, 2);
  choice_row(5, 0);
  call(kChoiceWindowOpen, {3});
  EXPECT_EQ(frames(), 0u);
  EXPECT_EQ(byte(state + st::kChoiceCount), 0u);
  EXPECT_EQ(word(lists + sl::kCursorCount), 0u);
  EXPECT_EQ(word(lists + sl::kLabelCount), 0u);
  // An empty row still counts as an open window: the flag goes up although both lists are empty.
  EXPECT_EQ(flag(fl::kChoiceWindowShown), 1u);
}

TEST_F(Windows, TheChoiceCursorHighlightsItsEntry) {
  struct Case {
    u8 count, cursor;
    std::vector<u32> cursors, labels;
  };
  const Case cases[] = {
      {2,
       1,
       {kChoiceCursorCells, kChoiceCursorCells + 1 + kHighlighted},
       run_of(kChoiceLabelCells, 2)},
      {3,
       0,
       {kChoiceCursorCells + kHighlighted, kChoiceCursorCells + 1, kChoiceCursorCells + 2},
       run_of(kChoiceLabelCells, 3)},
      {0, 2, {}, {}},
  };
  // All four entries are used, so the shorter lists expected above must come from the stored count
  // and not from the row.
  choice_row(0, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "count " << u32(c.count) << " cursor " << u32(c.cursor));
    set_flag(fb::kHighlightSpriteShown, 0);
    set_byte(state + st::kChoiceCount, c.count);
    set_byte(state + st::kChoiceCursor, c.cursor);
    call(kChoiceWindowSetCursor, {0});
    EXPECT_EQ(choice_cursor_list(), c.cursors);
    EXPECT_EQ(choice_label_list(), c.labels);
    // The highlight's slots 0 to 6 belong to the seven commands and the choices follow from 7.
    // Cursor 1 is slot 8, at x 180 and y 116.
    const u32 slot = 7 + c.cursor;
    EXPECT_EQ(highlight_at(), (std::pair<s32, s32>{s32(100 + 10 * slot), s32(20 + 12 * slot)}));
    EXPECT_EQ(flag(fb::kHighlightSpriteShown), 1u);
  }
  EXPECT_EQ(frames(), 0u);
}

// ---- The list drawers ----

// The sheet is disc data: a label whose parts no longer fit the list's 28 pairs is left out, and
// the record after the pairs keeps its bytes.
TEST_F(Windows, ALabelPastTheListsPairsIsLeftOut) {
  for (u32 k = 0; k < 7; ++k) {
    const u32 cell = kCommandLabelCells + k;
    // The sheet's halfwords from byte 4 are offsets to the cell records, and a record opens with
    // its number of parts. Each part takes one pair of the list.
    set_half(menu_widgets_test::kSheet + half(menu_widgets_test::kSheet + 4 + 2 * cell), 5);
  }
  const std::vector<u8> after(memory + images + si::kLabels + 28 * 80,
                              memory + images + si::kLabels + 28 * 80 + 8);
  call(kCommandWindowSetCursor, {7, 3, kFieldCommandImages});
  // Five labels fill 25 pairs; a sixth would need 30, past the 28, and is dropped whole, not cut
  // short.
  EXPECT_EQ(word(images + si::kLabelCount), 25u) << "five labels of five parts";
  // Pair 20 is the first part of the fifth label, after four labels of five parts.
  EXPECT_EQ(list_cells(images + si::kLabels, 25, 0)[20], kCommandLabelCells + 4);
  EXPECT_TRUE(std::equal(after.begin(), after.end(), memory + images + si::kLabels + 28 * 80));
  EXPECT_EQ(command_cursor_list().size(), 7u);
}

TEST_F(Windows, TheCommandListsAreDrawnWhileShownLabelsFirst) {
  call(kCommandWindowSetCursor, {3, 0, kFieldCommandImages});
  call(kDrawScreenImages);
  // Building the lists does not show them: until the flag is set the drawer adds nothing.
  EXPECT_TRUE(added().empty());
  set_flag(fl::kCommandWindowShown, 1);
  call(kDrawScreenImages);
  std::vector<u32> expected;
  for (u32 k = 0; k < 3; ++k) expected.push_back(images + si::kLabels + 80 * k);
  for (u32 k = 0; k < 3; ++k) expected.push_back(images + 80 * k);
  EXPECT_EQ(added(), expected);
}

TEST_F(Windows, TheChoiceListsAreDrawnWhileShownLabelsFirst) {
  choice_row(0, 2);
  set_byte(state + st::kChoiceCount, 2);
  set_buffer_index(1);
  call(kChoiceWindowSetCursor, {0});
  call(kDrawSpriteLists);
  EXPECT_TRUE(added().empty());
  set_flag(fl::kChoiceWindowShown, 1);
  call(kDrawSpriteLists);
  // Buffer 1 is the second quad of each pair, hence 40 for the first pair and 80 + 40 = 120 for
  // the second.
  EXPECT_EQ(added(), (std::vector<u32>{lists + sl::kLabels + 40, lists + sl::kLabels + 120,
                                       lists + 40, lists + 120}));
}

// The window's cells as laid out, dimmed and plain again: each pair's copy of the list's buffer
// faint and added when dimmed, neutral and opaque when not, shaded either way; the other copy
// keeps what the layout left in it.
TEST_F(Windows, TheCommandListsDimAndUndimOnRequest) {
  call(kCommandWindowSetCursor, {2, 0, kFieldCommandImages});
  set_flag(fl::kCommandWindowShown, 1);
  const auto code = [&](u32 quad) { return byte(quad + 7); };
  const u32 pairs[] = {images, images + 80, images + si::kLabels, images + si::kLabels + 80};
  const u32 buffers[] = {si::kCursorBuffer, si::kCursorBuffer, si::kLabelBuffer, si::kLabelBuffer};
  std::vector<std::vector<u8>> others;
  // The copies not in use are saved before any drawing, so both passes compare with what the
  // layout left.
  for (u32 k = 0; k < 4; ++k)
    others.push_back(bytes(pairs[k] + 40 * (byte(images + buffers[k]) ^ 1), 40));
  // Dimming comes first so that the second pass has something to undo.
  for (const u8 request : {1, 0}) {
    set_byte(images + si::kDimRequest, request);
    call(kDrawScreenImages);
    EXPECT_EQ(byte(images + si::kDimState), request);
    for (u32 k = 0; k < 4; ++k) {
      SCOPED_TRACE(::testing::Message() << "pair " << k << " request " << u32(request));
      const u32 own = byte(images + buffers[k]);
      const u32 quad = pairs[k] + 40 * own;
      // Bit 1 of a primitive's code turns blending on, and bit 0 would turn colour shading off, in
      // which case the 32 or 128 below would have no effect.
      EXPECT_EQ((code(quad) & 2) != 0, request == 1) << "semi-transparent when dimmed";
      EXPECT_EQ(code(quad) & 1, 0) << "shaded";
      EXPECT_EQ(byte(quad + 4), request == 1 ? 32 : 128);
      // Bits 5 and 6 of the texture page word select the blend, and 0x20 adds to the background.
      // They stay set in the plain pass too, where the cleared code bit keeps the quad opaque.
      EXPECT_EQ(half(quad + 22) & 0x60, 0x20) << "added";
      EXPECT_EQ(bytes(pairs[k] + 40 * (own ^ 1), 40), others[k]) << "the other copy";
    }
  }
}

}  // namespace
}  // namespace menu_frame_window_test
}  // namespace menu_frame_test

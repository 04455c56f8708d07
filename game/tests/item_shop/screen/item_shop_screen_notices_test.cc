// The shop's frame, highlight, markers, notice, the details' hiding and the yes/no question:
// the bar beside the pointer at the bar's width (collapsing at width 0); markers opened hidden,
// drawn only when shown (the followers at the file cursor's slot) and closed after one frame
// without them; the notice grown open before its four labels (x 80, y 80 to 128, images at
// lines 78 and 91), the notice total shown only while it is open, with nothing of the list (its
// headings and rows, the portraits with what stands under them, the detail labels) about it
// while a question hides them; and the question's answers.
#include "item_shop_screen_fixture.h"
#include "menu/screens/shop_places.h"

namespace item_shop_screen_test {
namespace {

class ItemShopNotices : public ItemShopScreenTest {};

// Byte offsets into the highlight's block. The bar at 80 and the two triangles at 200 and 248 keep
// one copy per buffer, 36 and 24 bytes apart, so with buffer index 1 the test reads the second
// copies.
constexpr u32 kHighlightWidth = 347, kBar = 80, kUpper = 200, kLower = 248, kBarBuffer = 345;

TEST_F(ItemShopNotices, TheHighlightsBarStartsTwentyRightOfThePointerAtItsWidth) {
  const u32 h = word(state + ms::kHighlight);
  // Width 76 gives a bar from x to x + 76. Width 0 puts the left and right corners on the same x,
  // so the shape must collapse to a line without keeping the earlier width.
  for (const u8 width : {u8{76}, u8{0}}) {
    SCOPED_TRACE(::testing::Message() << "width " << u32{width});
    set_byte(h + kHighlightWidth, width);
    set_buffer_index(1);
    call(kHighlightPlace, {4});
    const s32 x = item_shop_widgets_test::kHighlightXs[4] + 20;
    const s32 y = item_shop_widgets_test::kHighlightYs[4];
    const s32 w = width;
    EXPECT_EQ(corners(h + kBar + 36),
              (std::array<s32, 8>{x, y - 36, x + w, y - 36, x, y - 20, x + w, y - 20}));
    const u32 upper = h + kUpper + 24, lower = h + kLower + 24;
    // The two triangles split the bar's rectangle along the diagonal from top left to bottom
    // right: the upper one takes the top right corner, the lower one the bottom left. Both must
    // follow the same width or the bar would show a gap.
    const s32 up[6] = {x, y - 36, x + w, y - 36, x + w, y - 20};
    const s32 low[6] = {x, y - 36, x, y - 20, x + w, y - 20};
    for (u32 i = 0; i < 6; ++i) {
      EXPECT_EQ(shalf(upper + 8 + 2 * i), up[i]);
      EXPECT_EQ(shalf(lower + 8 + 2 * i), low[i]);
    }
    EXPECT_EQ(byte(h + kBarBuffer), 1u);
    EXPECT_EQ(flag(kHighlightShown), 1u);
    // The 348 bytes run up to and include the width byte at 347. A second placing at the same
    // position must start again from the pointer; one that added the offset of 20 to the last
    // result would change these bytes.
    std::vector<u8> before(memory + h, memory + h + 348);
    call(kHighlightPlace, {4});
    EXPECT_TRUE(std::equal(before.begin(), before.end(), memory + h)) << "placed twice, the same";
  }
}

TEST_F(ItemShopNotices, MarkersOpenHiddenShowWhenFlaggedAndCloseAfterAFrameWithoutThem) {
  // Taken before the markers' block exists, so that the same probe after the close can tell
  // whether the block was given back.
  const u32 before = probe();
  call(kMarkersOpen);
  const u32 m = markers();
  EXPECT_EQ(flag(kMarkersShown), 1u);
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(byte(m + kMarkerShown + k), 0u);
    // Markers 0 and 1 follow the file cursor; 2 and 3 stay at their table places and serve as the
    // question's yes and no marks.
    EXPECT_EQ(byte(m + kFollows + k), k < 2 ? 1u : 0u);
    // Each marker owns 80 bytes, two quads of 40, one per buffer. The marker's buffer byte tells
    // which of the two was laid out last, so reading a fixed half could find stale corners.
    const std::array<s32, 8> c = corners(m + 80 * k + 40 * byte(m + kMarkerBuffer + k));
    EXPECT_EQ(c[0], kMarkerXs[k]);
    EXPECT_EQ(c[1], kMarkerYs[k]);
    EXPECT_EQ(c[2] - c[0], 8) << "half size";
  }
  script({});
  call(kRunFrame);
  // Looks for either of the marker's two quads, because each frame changes the buffer and the test
  // does not care which half was linked.
  const auto has_marker = [&](u32 k) {
    for (const u32 p : whole_table()) {
      if (p == m + 80 * k || p == m + 80 * k + 40) return true;
    }
    return false;
  };
  // The markers as a whole are open here, yet none is drawn: each one also needs its own shown
  // byte, which opening leaves at 0.
  for (u32 k = 0; k < 4; ++k) EXPECT_FALSE(has_marker(k)) << k;
  // Marker 2 does not follow the cursor, so it can be shown without setting up the cursor and slot
  // tables.
  set_byte(m + kMarkerShown + 2, 1);
  call(kRunFrame);
  EXPECT_TRUE(has_marker(2));
  EXPECT_FALSE(has_marker(3));
  script({});
  call(kMarkersClose);
  EXPECT_EQ(frames(), 1u);
  EXPECT_EQ(flag(kMarkersShown), 0u);
  EXPECT_FALSE(has_marker(2)) << "the closing frame draws none";
  EXPECT_EQ(probe(), before) << "the block is free again";
}

TEST_F(ItemShopNotices, AFollowingMarkerTakesTheFileCursorsSlot) {
  call(kMarkersOpen);
  // The lookup goes through three tables of words: cursor 3 reads the card slot at byte 12, which
  // is 5, and slot 5 reads x 100 and y 60 at byte 20. The marker then covers 16 by 16 pixels from
  // 108, 54, that is 8 right of and 6 above the slot.
  const u32 m = markers(), card = word(state + kCardState);
  set_byte(m + kMarkerShown, 1);
  set(card + kFileCursor, 3);
  set(game_globals::item_shop_file_cursor_card_slots + 12, 5);
  set(game_globals::item_shop_file_slot_x_table + 20, 100);
  set(game_globals::item_shop_file_slot_y_table + 20, 60);
  script({});
  call(kRunFrame);
  EXPECT_EQ(corners(m + 40 * byte(m + kMarkerBuffer)),
            (std::array<s32, 8>{108, 54, 124, 54, 108, 70, 124, 70}));
  set(card + kFileCursor, 30);  // past the cursor table: the marker keeps its place
  set(game_globals::item_shop_file_slot_x_table + 20, 0);
  // The slot's x is now 0, so a marker that still looked it up would move to 8. Staying at 108
  // shows that the lookup was skipped and not merely given the same answer.
  call(kRunFrame);
  EXPECT_EQ(corners(m + 40 * byte(m + kMarkerBuffer))[0], 108);
}

TEST_F(ItemShopNotices, TheNoticeGrowsOpenThenShowsItsFourLabels) {
  // The total is laid out before the notice opens and waits in state 2. Opening moves it to 1,
  // where it is drawn, and closing moves it to 0.
  call(kNoticeTotal, {1234});
  EXPECT_EQ(flag(kNoticeTotalState), 2u);
  script({});
  set(menu_widgets_test::kRenders, 0);
  call(kNoticeOpen, {143});
  // These eight frames are why the question tests below put eight idle actions before the first
  // answer.
  EXPECT_EQ(frames(), 6u + 2u) << "six steps of growth, two after the upload";
  const u32 p = panel(4);
  using namespace menu::screens;
  EXPECT_EQ(rect(p + mp::kFillVerts),
            (std::array<s32, 4>{kShopNoticeX, kShopNoticeY, kShopNoticeX + kItemShopNoticeWidth,
                                kShopNoticeY + kShopNoticeHeight}));
  EXPECT_EQ(flag(kNoticeShown), 1u);
  EXPECT_EQ(flag(kNoticeTotalState), 1u) << "the total is drawn once the notice is open";
  for (u32 b = 0; b < 4; ++b) {
    SCOPED_TRACE(::testing::Message() << "label " << b);
    const u32 l = word(state + kNoticeLabels + 4 * b);
    EXPECT_EQ(rect(l + 80)[0], 80);
    EXPECT_EQ(rect(l + 80)[1], 80 + 16 * static_cast<s32>(b));
    // Only the even label of a pair is checked for its image's line, since the odd one uses the
    // same image through the other plane.
    if (b % 2 == 0) {
      EXPECT_EQ(shalf(l + 112 + 2), 78 + 13 * static_cast<s32>(b / 2)) << "its image's line";
    }
    EXPECT_EQ(byte(l + 40 * byte(l + 125) + 13), 78 + 13 * (b / 2)) << "the quad's v";
    EXPECT_EQ(byte(l + 127), 1u);
    EXPECT_EQ(word(menu_widgets_test::kRenderTexts + 4 * b) & 0xFF, 143 + b) << "its text";
    // The render log starts with a word that the test cleared, followed by 16-byte records whose
    // last word is the plane.
    EXPECT_EQ(word(menu_widgets_test::kRenders + 4 + 16 * b + 12), b & 1) << "its plane";
  }
  script({});
  call(kNoticeClose);
  EXPECT_EQ(frames(), 1u);
  EXPECT_EQ(flag(kNoticeShown), 0u);
  EXPECT_EQ(flag(kNoticeTotalState), 0u);
  EXPECT_EQ(flag(fb::kPanelShown + 4), 0u);
}

TEST_F(ItemShopNotices, ClosingANoticeThatIsNotShownFreesNothingButRunsItsFrame) {
  call(kNoticeTotal, {5});
  // Probed after the total is laid out, so the comparison covers the close alone.
  const u32 before = probe();
  script({});
  call(kNoticeClose);
  EXPECT_EQ(frames(), 1u);
  EXPECT_EQ(flag(kNoticeTotalState), 0u);
  EXPECT_EQ(probe(), before);
}

TEST_F(ItemShopNotices, HidingTheDetailsClosesOnlyWhatItIsAskedTo) {
  // Panels 2 and 3 belong to the list and panel 5 stands beside it; all three are opened so that
  // each call below has something it must leave alone.
  for (const u32 index : {2u, 3u, 5u})
    call(item_shop_widgets_test::kPanelOpen, {index, 0, 0, 32, 32, 0, 0});
  call(item_shop_widgets_test::kScrollBarShow, {20, 0});
  call(item_shop_widgets_test::kListCursorAlloc);
  call(item_shop_widgets_test::kListCursorPlace, {0});
  set_flag(kPortraitsShown, 1);
  // The marks sit at high indexes, such as row 7 of the eight rows, so that a clearing loop that
  // ends early leaves one behind.
  set_byte(details + sd::kDescriptionShown, 1), set_byte(details + sd::kHolderCount, 3);
  set_byte(details + sd::kFrameShown + 8, 1), set_byte(details + sd::kRowShown + 7, 1);
  set_byte(details + sd::kCartCounts + 7, 2), set_byte(details + sd::kAttackCounts + 8, 2);
  // The first argument asks for the list's panels, scroll bar and cursor to close, the second for
  // the details. Each is passed alone here to show that neither reaches the other's parts.
  call(kHideDetails, {0, 1});
  EXPECT_EQ(flag(kPortraitsShown), 0u);
  for (const u32 at : {sd::kDescriptionShown, sd::kHolderCount, sd::kFrameShown + 8,
                       sd::kRowShown + 7, sd::kCartCounts + 7, sd::kAttackCounts + 8}) {
    EXPECT_EQ(byte(details + at), 0u) << at;
  }
  for (const u32 index : {2u, 3u, 5u}) EXPECT_EQ(flag(fb::kPanelShown + index), 1u) << index;
  EXPECT_EQ(flag(fb::kScrollBarShown), 1u);
  EXPECT_EQ(flag(fb::kListCursorShown), 1u);
  call(kHideDetails, {1, 0});
  EXPECT_EQ(flag(fb::kPanelShown + 2), 0u);
  EXPECT_EQ(flag(fb::kPanelShown + 3), 0u);
  EXPECT_EQ(flag(fb::kPanelShown + 5), 1u) << "the side panel stays";
  EXPECT_EQ(flag(fb::kScrollBarShown), 0u);
  EXPECT_EQ(flag(fb::kListCursorShown), 0u);
}

struct Question {
  // Only the actions after the notice has opened; the test adds the opening's idle frames itself.
  std::vector<u8> actions;
  u32 answer;
  bool confirm_sound;
};

TEST_F(ItemShopNotices, TheQuestionAnswersByTheMarkedChoice) {
  // No is marked first, so a bare circle answers 0 and left then circle answers 1. Cross answers 0
  // without a sound even while yes is marked, and actions other than left, right, circle and cross
  // change nothing.
  const Question cases[] = {{{kCircle}, 0, true},
                            {{kLeft, kCircle}, 1, true},
                            {{kLeft, kRight, kCircle}, 0, true},
                            {{kCross}, 0, false},
                            {{kLeft, kCross}, 0, false},
                            {{kUp, kDown, kNone, 6, 7, kLeft, kCircle}, 1, true}};
  for (const Question& q : cases) {
    SCOPED_TRACE(::testing::Message() << q.actions.size() << " actions, answer " << q.answer);
    call(kMarkersOpen);
    std::vector<u8> actions(8, kNone);  // the notice's opening frames
    actions.insert(actions.end(), q.actions.begin(), q.actions.end());
    script(actions);
    EXPECT_EQ(call(kAskYesNo, {143}), q.answer);
    // For the first case this is 8 opening frames, 1 for the circle and 1 for the close, 10 in
    // all.
    EXPECT_EQ(frames(), actions.size() + 1) << "the closing frame";
    EXPECT_EQ(sounds(), q.confirm_sound ? std::vector<u32>{2} : std::vector<u32>{});
    // Read while the markers' block is still open: the question has to clear its own two marks,
    // since the markers outlive it.
    EXPECT_EQ(byte(markers() + kMarkerShown + 2), 0u);
    EXPECT_EQ(byte(markers() + kMarkerShown + 3), 0u);
    EXPECT_EQ(flag(kNoticeShown), 0u);
    call(kMarkersClose);
  }
}

TEST_F(ItemShopNotices, TheQuestionMarksNoFirstAndFollowsLeftAndRight) {
  call(kMarkersOpen);
  std::vector<u8> actions(8, kNone);
  actions.insert(actions.end(), {kNone, kLeft, kRight, kUp, kCircle});
  script(actions);
  EXPECT_EQ(call(kAskYesNo, {143}), 0u);
  // The marks each question frame finds: bit 0 yes (marker 2), bit 1 no (marker 3).
  std::vector<u32> marks;
  // The log holds entries of other tags too, so only the marks are kept, in frame order.
  for (const auto& [tag, v] : logged()) {
    if (tag == kTagMarks) marks.push_back(v);
  }
  // Each value is what a frame finds before its own action takes effect: left is read in the
  // second frame, so yes (1) appears only in the third, and right brings no (2) back in the
  // fourth. Up changes nothing, and the closing frame finds both marks cleared.
  const std::vector<u32> want = {2, 2, 1, 2, 2, 0};
  // Stops the test before the end() - 6 below could step in front of a shorter vector.
  ASSERT_GE(marks.size(), want.size());
  EXPECT_EQ(std::vector<u32>(marks.end() - 6, marks.end()), want);
}

TEST_F(ItemShopNotices, TheAdapterOpensTheNoticeOfTheLabelsLowByte) {
  call(kMarkersOpen);
  std::vector<u8> actions(8, kNone);
  actions.insert(actions.end(), {kLeft, kCircle});
  script(actions);
  set(menu_widgets_test::kRenders, 0);
  EXPECT_EQ(call(kAskByAdapter, {300, 0xFFFF, 7}), 1u);
  // 300 is 256 + 44, so the low byte leaves 44. The answer 1 checked above shows that the adapter
  // also hands the question's result back.
  EXPECT_EQ(word(menu_widgets_test::kRenderTexts) & 0xFF, 44u) << "label 300 opens notice 44";
}

// What a frame links of the lists while a question may be up: the headings and the rows' names,
// prices and quantities stand on the list panel and go with it; the portraits, the holder marks
// and the attack and defence changes under them, and the detail labels (the top bar's name and
// price, the held count) go with the details; the notice's total is drawn either way, so that
// nothing of the list lies over the question or about it.
struct ListShown {
  const char* name;
  // These set two independent flags, panel 2's and the portraits', which is why all four
  // combinations are tried.
  u8 list_panel, details;
};
constexpr ListShown kListShown[] = {{"browsing", 1, 1},
                                    {"a question up", 0, 0},
                                    {"after a no, the details not yet laid out again", 1, 0},
                                    {"the details without their list", 0, 1}};

TEST_F(ItemShopNotices, AQuestionsNoticeHasNothingOfTheListOverIt) {
  // A row and a slot other than 0 are used so that a wrong stride in the drawing or in the
  // addresses below would show.
  constexpr u32 kRow = 2, kSlot = 3, kLabelBytes = 128, kPlacedBuffer = 125, kHeldLabel = 17840;
  constexpr u32 kHeldShown = 18309, kPortraitQuads = 0, kAttackDigits = 10160;
  constexpr u32 kDefenseDigits = 12320, kSlotLists = 3 * 80;
  // Everything from here to the total's state is marked as present, so that only the two flags of
  // each case can keep a part out of the frame.
  set_byte(details + sd::kRowShown + kRow, 1);
  set_byte(details + sd::kHeadingCount, 1);
  set_byte(details + sd::kHolderCount, 1);
  set_byte(details + sd::kPortraitCount, 1);
  set_byte(details + sd::kAttackCounts + kSlot, 1);
  set_byte(details + sd::kDefenseCounts + kSlot, 1);
  set_byte(details + sd::kCartCounts + kRow, 1);
  set_byte(details + sd::kDescriptionShown, 1);
  set_byte(details + sd::kSellLabelShown, 1);
  set_byte(details + kHeldShown, 1);
  set_byte(details + sd::kNoticeTotalCount, 1);
  set_flag(kNoticeTotalState, 1);
  // A label's byte at 125 names the buffer half it was placed in, and the frame links that 40-byte
  // quad.
  const auto label_quad = [&](u32 label) { return label + 40 * byte(label + kPlacedBuffer); };
  const u32 name = label_quad(details + sd::kRowNames + kLabelBytes * kRow);
  const u32 price = label_quad(details + sd::kRowPrices + kLabelBytes * kRow);
  // A row's quantity has four places of 80 bytes, so row 2 starts 640 bytes in; its first quad
  // stands for the whole quantity.
  const u32 quantity = details + sd::kCartDigits + 4 * 80 * kRow;
  const u32 top_name = label_quad(details + sd::kDescription);
  const u32 top_price = label_quad(details + sd::kSellLabel);
  const u32 held = label_quad(details + kHeldLabel);
  const u32 total = details + sd::kNoticeTotalDigits;
  const u32 heading = details + sd::kHeadings, holder = details + sd::kHolderMarks;
  const u32 portrait = details + kPortraitQuads;
  const u32 attack = details + kAttackDigits + kSlotLists * kSlot;
  const u32 defense = details + kDefenseDigits + kSlotLists * kSlot;
  for (const ListShown& c : kListShown) {
    SCOPED_TRACE(c.name);
    set_flag(fb::kPanelShown + 2, c.list_panel);
    set_flag(kPortraitsShown, c.details);
    script({});
    call(kRunFrame);
    const std::vector<u32> table = added();
    const auto linked = [&](u32 p) { return std::ranges::find(table, p) != table.end(); };
    for (const u32 p : {heading, name, price, quantity})
      EXPECT_EQ(linked(p), c.list_panel != 0) << "list part at " << p - details;
    for (const u32 p : {portrait, holder, attack, defense, top_name, top_price, held})
      EXPECT_EQ(linked(p), c.details != 0) << "detail at " << p - details;
    EXPECT_TRUE(linked(total)) << "the notice's total";
  }
}

TEST_F(ItemShopNotices, AFrameWithTheScreenHiddenDrawsOnlyTheFade) {
  // Gives the frame a panel to draw, so that an empty result below comes from the hidden screen
  // and not from having nothing open.
  call(item_shop_widgets_test::kPanelOpen, {2, 12, 42, 196, 116, 0, 1});
  set(state + kScreenRunning, 0);
  script({kLeft});
  const u32 before = buffer_index();
  call(kRunFrame);
  // The buffer still flips and the pad is still read while the screen is hidden; only the drawing
  // of its parts stops.
  EXPECT_EQ(buffer_index(), 1 - before);
  EXPECT_EQ(byte(state + kInputEvent), u32{kLeft}) << "the pad read into the input";
  EXPECT_TRUE(added(4).empty());
  EXPECT_FALSE(added(8).empty()) << "the fade";
  EXPECT_EQ(imports.count("debug_break"), 0u);
  set(state + kScreenRunning, 1);
  // The same panel is drawn once the screen runs again, which proves that the empty result above
  // was no accident of the setup.
  call(kRunFrame);
  EXPECT_FALSE(added(4).empty());
  set(kDiscModeWord, 0);
  call(kRunFrame);
  ASSERT_EQ(imports.count("debug_break"), 1u) << "a disc mode that allows debug text";
}

}  // namespace
}  // namespace item_shop_screen_test

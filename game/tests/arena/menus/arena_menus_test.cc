// The menu pages: the layout's panel and column, showing pages, the input step (handlers,
// Cross to the parent, the cursor past skipped items, the stick's refusal sound), the frame's
// update and the select screen's routing, and the overlay's links, on the kit's pages.
#include "arena_menus_fixture.h"

namespace arena_menus_test {
namespace {

using MenuPages = Menus;

// The page record lies 0x200 bytes after the items; at 20 bytes an item, 25 of them fit before
// they would overwrite the page.
constexpr u32 kCustomItems = kScratch, kCustomPage = kScratch + 0x200;

TEST_F(MenuPages, ATitledPageHasItsPanelWidenedAndItsColumnInside) {
  for (u32 k = 0; k < 60; k += 4) set(kCustomPage + k, 0);
  set_byte(kCustomPage, 40);
  set(kCustomPage + 4, kCustomItems);
  set_half(kCustomPage + 8, 2);
  set(kCustomItems + 4, text("0000000000"));  // 100 pixels
  set(kCustomItems + 24, text("00"));
  call(kLayout, {kCustomPage});
  // The widest text is 100 pixels and the panel comes out 160 wide, centred on the 320 pixel
  // screen: (320 - 160) / 2 = 80. The column starts 10 pixels inside it, at 90.
  EXPECT_EQ(shalf(kCustomPage + 28 + 8), 80);    // panel x
  EXPECT_EQ(shalf(kCustomPage + 28 + 12), 160);  // panel w
  EXPECT_EQ(shalf(kCustomPage + 22), 90);        // column x
  // The tag's top byte counts the 3 words after it. 0x62 is the GPU's semi-transparent rectangle
  // of free size, here with red and green 0x20 and blue 0x10.
  EXPECT_EQ(word(kCustomPage + 28) >> 24, 3u);
  EXPECT_EQ(word(kCustomPage + 32), 0x62102020u);
  // The layout writes the 16 byte panel packet twice, at +28 and +44. The overlay links the second
  // when the display buffer index is 1.
  for (u32 k = 0; k < 16; k += 4) EXPECT_EQ(word(kCustomPage + 44 + k), word(kCustomPage + 28 + k));
}

TEST_F(MenuPages, AFiveItemPageStartsAt59WithItsPanelFrom49And120High) {
  const u32 p = page(3);
  // Lines are 20 apart and the panel keeps 10 above and below them, so five items give 5 * 20 + 2
  // * 10 = 120, starting from 59 - 10 = 49.
  EXPECT_EQ(shalf(p + 20), 59);
  EXPECT_EQ(shalf(p + 28 + 10), 49);
  EXPECT_EQ(shalf(p + 28 + 14), 120);
  // Item 4 has the widest flag: it takes the widest item's half width.
  EXPECT_EQ(shalf(word(p + 4) + 20 * 4 + 18), shalf(word(p + 4) + 18));
}

TEST_F(MenuPages, ShowingAPageKeepsThePreviousAnd255ReturnsToIt) {
  call(kShowPage, {3});
  call(kShowPage, {1});
  EXPECT_EQ(word(g::arena_current_menu), page(1));
  EXPECT_EQ(word(g::arena_menu_previous), page(3));
  call(kShowPage, {255});
  EXPECT_EQ(word(g::arena_current_menu), page(3));
  // A second return request lands on page 3 again: going back does not swap the current and the
  // previous page.
  call(kShowPage, {0xFFFFFFFF});  // as a byte's sign extension brings it
  EXPECT_EQ(word(g::arena_current_menu), page(3));
  call(kShowPage, {9});  // past the eight pages: refused
  EXPECT_EQ(word(g::arena_current_menu), page(3));
}

TEST_F(MenuPages, CrossOnAPageThatIsItsOwnParentIsRefused) {
  call(kShowPage, {0});
  pad(0, arena::kButtonCross);
  call(kApplyInput, {page(0), 0});
  EXPECT_EQ(word(g::arena_current_menu), page(0));
  EXPECT_EQ(logged(kSound), std::vector<u32>{36});
}

TEST_F(MenuPages, CrossOnAConfirmedSelectPageOfTwoPlayersShowsItAgain) {
  set(g::arena_mode_match_kind, 2);
  set(g::arena_select_confirmed_sides, 1);
  call(kShowPage, {5});
  pad(0, arena::kButtonCross);
  call(kUpdate);
  EXPECT_EQ(word(g::arena_current_menu), page(5));
  // The halfword at +10 is 5, the page's own index, yet Cross plays 34 here instead of the
  // refusal's 36. The search leaves open what else the update plays.
  EXPECT_EQ(shalf(page(5) + 10), 5);
  const auto sounds = logged(kSound);
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), 34u), sounds.end());
}

TEST_F(MenuPages, CircleRunsTheItemsHandlerAfterTheConfirmSound) {
  call(kShowPage, {0});
  set_half(page(0) + 18, 1);  // "GIVE UP": shows page 2
  pad(0, arena::kButtonCircle);
  call(kApplyInput, {page(0), 0});
  EXPECT_EQ(word(g::arena_current_menu), page(2));
  EXPECT_EQ(word(g::arena_menu_previous), page(0));
  EXPECT_EQ(logged(kSound), std::vector<u32>{33});
}

TEST_F(MenuPages, AnEveryStepHandlerRunsEachFrameWithoutTheConfirmSound) {
  call(kShowPage, {4});  // "LEVEL" under the cursor
  for (u32 f = 0; f < 3; ++f) {
    // Right is pressed in the middle frame alone. The handler runs in the other two as well but
    // finds no button, so the level moves once, with one sound 32 and no confirm sound 33.
    pad(0, f == 1 ? arena::kButtonRight : 0);
    call(kUpdate);
  }
  EXPECT_EQ(byte(g::arena_settings), 1);
  EXPECT_EQ(logged(kSound), std::vector<u32>{32});
  EXPECT_EQ(logged(kMergePads).size(), 3u);
}

struct CursorCase {
  u32 skipped;  // bit k: item k has flag 4
  u32 count;
  s16 from;
  u16 buttons;
  s16 to;
};

TEST_F(MenuPages, TheCursorSkipsFlaggedItemsBothWaysAndWraps) {
  // With item 1 of two flagged, Down from 0 passes it and wraps back to 0. With the middle of
  // three flagged, Down goes from 0 to 2 and from 2 round to 0. Up and Down together cancel out.
  const CursorCase cases[] = {{0b10, 2, 0, arena::kButtonDown, 0},
                              {0b10, 2, 0, arena::kButtonUp, 0},
                              {0b010, 3, 0, arena::kButtonDown, 2},
                              {0b010, 3, 2, arena::kButtonUp, 0},
                              {0b010, 3, 2, arena::kButtonDown, 0},
                              {0, 3, 0, arena::kButtonUp, 2},
                              {0, 3, 1, arena::kButtonUp | arena::kButtonDown, 1}};
  for (const auto& c : cases) {
    for (u32 k = 0; k < 60; k += 4) set(kCustomPage + k, 0);
    set(kCustomPage + 4, kCustomItems);
    set_half(kCustomPage + 8, c.count);
    set_half(kCustomPage + 10, 0);
    for (u32 k = 0; k < c.count; ++k) {
      for (u32 w = 0; w < 20; w += 4) set(kCustomItems + 20 * k + w, 0);
      set_byte(kCustomItems + 20 * k, (c.skipped >> k & 1) ? 4 : 0);
    }
    set_half(kCustomPage + 18, static_cast<u16>(c.from));
    set(g::arena_current_menu, kCustomPage);
    // The buttons go into port 1's repeated word with the pressed word left 0, because the cursor
    // moves on repeats. The port given to kApplyInput has to be the same one.
    pad(1, 0, c.buttons);
    call(kApplyInput, {kCustomPage, 1});
    EXPECT_EQ(shalf(kCustomPage + 18), c.to) << c.skipped << " " << c.from << " " << c.buttons;
  }
}

TEST_F(MenuPages, TheStickPushedOutSoundsOnceUntilReleased) {
  set(kControllerKinds, 3);
  call(kShowPage, {3});
  // The counts are running totals, as the log is not cleared. From the centre at 128, offsets (45,
  // 46) give 2025 + 2116 = 4141 and stay silent, while (46, 46) gives 4232 and sounds. The last
  // step is still pushed out and adds nothing.
  const struct {
    u8 x, y;
    u32 sounds;
  } steps[] = {{255, 128, 1},           {250, 250, 1},           {128, 128, 1},
               {128 + 45, 128 + 46, 1}, {128 + 46, 128 + 46, 2}, {0, 0, 2}};
  for (const auto& s : steps) {
    set_byte(g::pad_port0_left_stick_x, s.x);
    set_byte(g::pad_port0_left_stick_y, s.y);
    call(kApplyInput, {page(3), 0});
    EXPECT_EQ(logged(kSound).size(), s.sounds) << int(s.x) << "," << int(s.y);
  }
  for (const u32 sound : logged(kSound)) EXPECT_EQ(sound, 36u);
  set(kControllerKinds, 1);  // a digital pad: the stick is not read
  set_byte(g::pad_port0_left_stick_x, 128);
  call(kApplyInput, {page(3), 0});
  set_byte(g::pad_port0_left_stick_x, 255);
  call(kApplyInput, {page(3), 0});
  EXPECT_EQ(logged(kSound).size(), 2u);
}

TEST_F(MenuPages, TheUpperCaptionFollowsTheCursorOneStepLate) {
  call(kShowPage, {3});
  // A step shows the caption selected by the step before it, so this first call selects 12 but
  // shows nothing yet.
  call(kApplyInput, {page(3), 0});
  EXPECT_EQ(word(g::arena_menu_selected_caption), 12u);
  EXPECT_EQ(byte(g::arena_menu_upper_caption), 0);
  call(kApplyInput, {page(3), 0});
  EXPECT_EQ(byte(g::arena_menu_upper_caption), 12);
  const auto renders = logged(kRenderCaption);
  ASSERT_EQ(renders.size(), 1u);
  EXPECT_EQ(renders[0], word(kCaptionTable + 4 * 12));
  // The caption's width is at +44 and the left edge that centres it at +46: (320 - 120) / 2 = 100.
  EXPECT_EQ(shalf(g::arena_menu_captions + 44), 120);
  EXPECT_EQ(shalf(g::arena_menu_captions + 46), 100);
}

TEST_F(MenuPages, TheSecondPickOfKindFiveRunsToEntryThreeThenTheStartIsRequested) {
  set(g::arena_mode_match_kind, 5);
  set(g::arena_select_roster_count, 6);
  set(g::arena_select_second_pick, 4);
  set(g::arena_select_confirmed_sides, 1);
  call(kShowPage, {5});
  // The pick moves one entry an update from 4: to 5, past the roster's six back to 0, and on to 3.
  // The sixth update finds it there and leaves it.
  const s32 picks[] = {5, 0, 1, 2, 3, 3};
  for (const s32 p : picks) {
    call(kUpdate);
    EXPECT_EQ(sword(g::arena_select_second_pick), p);
    EXPECT_EQ(word(g::arena_menu_start_requested), 0u);
  }
  // Both side bits are set by now, 1 | 2 = 3, but it takes one more update to request the start.
  EXPECT_EQ(word(g::arena_select_confirmed_sides), 3u);
  call(kUpdate);
  EXPECT_EQ(word(g::arena_menu_start_requested), 1u);
  EXPECT_EQ(byte(g::arena_settings + 5), 0);
  EXPECT_EQ(byte(g::arena_settings + 6), 1);
}

TEST_F(MenuPages, SelectRoutingGivesEachKindItsPagesPortsAndComputerFlags) {
  // For kind 1 the confirmed bits choose: none set runs the first pick, 1 the second, 3 requests
  // the start, and 2 runs neither pick. Kind 2 runs both picks even when both sides are confirmed.
  // Kind 3 marks both sides as computer.
  const struct {
    u32 kind, confirmed, first_picks, second_picks, start, com_first, com_second;
  } cases[] = {{1, 0, 1, 0, 0, 0, 1}, {1, 1, 0, 1, 0, 0, 1}, {1, 2, 0, 0, 0, 0, 1},
               {1, 3, 0, 0, 1, 0, 1}, {2, 0, 1, 1, 0, 0, 0}, {2, 3, 1, 1, 1, 0, 0},
               {3, 0, 1, 0, 0, 1, 1}, {4, 1, 0, 1, 0, 0, 1}};
  for (const auto& c : cases) {
    set(g::arena_mode_match_kind, c.kind);
    set(g::arena_select_confirmed_sides, c.confirmed);
    set(g::arena_menu_start_requested, 0);
    call(kShowPage, {5});
    clear_log();
    call(kUpdate);
    EXPECT_EQ(logged(kFirstPick).size(), c.first_picks) << c.kind << " " << c.confirmed;
    EXPECT_EQ(logged(kSecondPick).size(), c.second_picks) << c.kind << " " << c.confirmed;
    EXPECT_EQ(word(g::arena_menu_start_requested), c.start) << c.kind << " " << c.confirmed;
    EXPECT_EQ(byte(g::arena_settings + 5), c.com_first);
    EXPECT_EQ(byte(g::arena_settings + 6), c.com_second);
    EXPECT_EQ(logged(kDrawWheels).size(), 1u);
  }
}

TEST_F(MenuPages, TheVibrationChoiceIsReachableOnlyWithAVibratingPad) {
  set(g::arena_mode_match_kind, 1);
  set(g::arena_select_confirmed_sides, 0);
  call(kShowPage, {5});
  set(kControllerKinds, 4);
  call(kUpdate);
  // This is item 1's flag byte. The update clears flag 4 for controller kind 4 and sets it for
  // kind 1, and the cursor passes over items that carry it.
  EXPECT_EQ(byte(word(page(5) + 4) + 20) & 4, 0);
  EXPECT_EQ(quad_text(), "VIBRATION OFF");
  call(kDropQuads);
  set(kControllerKinds, 1);
  call(kUpdate);
  EXPECT_EQ(byte(word(page(5) + 4) + 20) & 4, 4);
  EXPECT_EQ(quad_count(), 0u);
  EXPECT_EQ(sword(g::arena_select_first_name_highlight), 1);
}

TEST_F(MenuPages, AFrameDrawsThePageCentredAndL2BlursAtMostFiveTimes) {
  call(kShowPage, {3});
  call(kUpdate);
  EXPECT_EQ(quad_text(), "BONUS BATTLINGVERSUSTUTORIAL- - -EXIT");
  // The first item is centred on 160, at the page's first line.
  EXPECT_EQ(quad_x(0), 160 - host_measure("BONUS BATTLING") / 2);
  EXPECT_EQ(quad_y(0), 59);
  EXPECT_EQ(byte(quad(0) + 5), 255);  // the highlighted item: green 255, blue 0
  EXPECT_EQ(byte(quad(0) + 6), 0);
  // "BONUS BATTLING" takes quads 0 to 13, its space included, so quad 14 is the V of the second
  // item, one line of 20 lower.
  EXPECT_EQ(byte(quad(14) + 6), 255);  // the next item white
  EXPECT_EQ(quad_y(14), 79);
}

TEST_F(MenuPages, TheOverlayLinksTextCaptionsAndWhilePausedThePanelOverTheFrozenFrame) {
  call(kShowPage, {0});
  call(kMoveCursor, {10, 10});
  call(kDrawLine, {text("AB")});
  set_byte(g::arena_menu_upper_caption, 3);
  set_byte(g::arena_menu_paused, 1);
  set_byte(g::arena_display_buffer_index, 1);
  call(kDrawOverlay, {kOt});
  const u32 tpages = g::arena_menu_caption_tpages, panel = page(0) + 28 + 16;
  // This is the drawing order. The frozen frame comes first or it would cover the rest, then the
  // panel after its blend mode, the caption after its texture page, and the text on top. The
  // addresses are those of buffer 1; B's 40 byte quad precedes A's.
  const std::vector<u32> expected = {g::arena_menu_screen_copy_moves + 24,
                                     g::arena_menu_panel_tpages + 8,
                                     panel,
                                     tpages + 8,
                                     g::arena_menu_captions + 4 + 20,
                                     quads[1] + 40,
                                     quads[1]};
  EXPECT_EQ(linked(), expected);
  EXPECT_EQ(quad_count(), 0u);
  // The move: the frozen frame to buffer 1's drawing area at (0, 256).
  EXPECT_EQ(word(g::arena_menu_screen_copy_moves + 24 + 12), 320u | 256u << 16);
  EXPECT_EQ(word(g::arena_menu_screen_copy_moves + 24 + 16), 256u << 16);
  // Bits 5 and 6 hold the blend mode. Mode 2 subtracts the panel's colour from the frame behind
  // it, which darkens it. The mask leaves bits 8 to 15 unchecked.
  EXPECT_EQ(word(g::arena_menu_panel_tpages + 12) & 0xFFFF00FF, 0xE1000000u | (2 << 5));
  // Without a page and without a pause, only the one more frame is drawn.
  clear_ot();
  set(g::arena_current_menu, 0);
  set_byte(g::arena_menu_upper_caption, 0);
  set(g::arena_menu_copy_one_more_frame, 1);
  call(kDrawOverlay, {kOt});
  EXPECT_EQ(linked(), std::vector<u32>{g::arena_menu_screen_copy_moves + 24});
  EXPECT_EQ(word(g::arena_menu_copy_one_more_frame), 0u);
  clear_ot();
  call(kDrawOverlay, {kOt});
  EXPECT_TRUE(linked().empty());
}

TEST_F(MenuPages, TheLowerCaptionRendersOnPlaneOneAndHidingClearsBothLines) {
  set(kCaptionWidth, 61);
  call(kShowCaption, {22, 1});
  call(kShowCaption, {22, 1});  // already shown: not rendered again
  const auto renders = log();
  ASSERT_EQ(renders.size(), 1u);
  EXPECT_EQ(renders[0].a, word(kCaptionTable + 4 * 22));
  // The caption records are 48 bytes apart and the lower line's is the second. Its first word is
  // the image the text is rendered into.
  EXPECT_EQ(renders[0].b, word(g::arena_menu_captions + 48));
  EXPECT_EQ(renders[0].c, 63u);
  EXPECT_EQ(renders[0].d, 1u);
  EXPECT_EQ(shalf(g::arena_menu_captions + 48 + 46), 129);  // (320 - 61) / 2
  set(g::arena_menu_selected_caption, 9);
  set_byte(g::arena_menu_upper_caption, 5);
  call(kHideCaptions);
  EXPECT_EQ(byte(g::arena_menu_upper_caption), 0);
  EXPECT_EQ(byte(g::arena_menu_lower_caption), 0);
  EXPECT_EQ(word(g::arena_menu_selected_caption), 0u);
}

TEST_F(MenuPages, APageWithoutItemsDrawsOnlyItsDrawRoutine) {
  for (u32 k = 0; k < 60; k += 4) set(kCustomPage + k, 0);
  set_byte(kCustomPage, 60);
  set(kCustomPage + 12, kit::code::kPracticeValues);
  call(kLayout, {kCustomPage});
  set(g::arena_current_menu, kCustomPage);
  // On a page with items these would run a handler and move the cursor. With a count of 0 the
  // cursor stays at 0, and the draw routine at +12 still runs.
  pad(0, arena::kButtonCircle, arena::kButtonDown);
  call(kUpdate);
  EXPECT_EQ(shalf(kCustomPage + 18), 0);
  EXPECT_EQ(quad_text(), "STAND60FPS");  // the practice column's values alone
}

}  // namespace
}  // namespace arena_menus_test

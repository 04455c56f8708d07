// The quit dialog: the card's size and place, the backdrop and card under the pointer and the
// wheel, Tab kept between the two buttons, the two actions in their order, the host closing
// it, the fade and the accessible tree.

#include "qel_ui/chrome/quit_dialog.h"

#include <string>
#include <vector>

#include "panel_harness.h"

namespace qel_ui::chrome {
namespace {

using namespace qel_toolkit;
using panel::find_by_id;

// Each test opens its own panel and drives it through the harness. The quit callback only records
// what it saw, so a test can check afterwards both that Quit ran and what state the panel was in
// when it did.
class QuitDialogTest : public panel::PanelHarness {
 protected:
  QuitDialogTest() {
    golden_directory =
        std::filesystem::path(QEL_UI_GOLDEN).parent_path().parent_path() / "chrome" / "golden";
  }
  // Fills the dialog's slot before the panel opens, since the slots are moved into open_at, then
  // raises the flag that brings the dialog up. The quit callback reads the flag at the moment it
  // runs, because a later look could not tell which of the two actions came first.
  void open_with_dialog(float width = 640, float height = 560, float at_scale = 1) {
    panel::PanelSlots slots = panel::probe_cards();
    add_quit_dialog(slots);
    open_at(width, height, at_scale, std::move(slots));
    panel->on_quit_requested([this] {
      ++quits;
      confirming_at_quit = panel->get_quit_confirming();
    });
    panel->set_quit_confirming(true);
    update();
    update();
  }
  // Looked up afresh on each call and null while no dialog exists. The element goes away on the
  // update after the flag clears, so a pointer to it must not be kept past that.
  Element* dialog() { return find_by_id(*panel->elements().quit_dialog_slot, "quit-dialog"); }
  Element& in_dialog(const std::string& id) {
    Element* found = dialog() ? find_by_id(*dialog(), id) : nullptr;
    EXPECT_TRUE(found) << id;
    return *found;
  }
  Rect card() { return in_dialog("card").window_geometry(); }
  Element* section_start() { return panel->elements().section_start.get(); }

  int quits = 0;
  // Starts true, so a test expecting false passes only if the callback really ran and found the
  // flag already cleared.
  bool confirming_at_quit = true;
};

TEST_F(QuitDialogTest, TheCardIsCentredAndAtMost340Wide) {
  // The card keeps 16 clear on each side until it reaches 340. At 300 it gets 300 - 32 = 268, at
  // 372 both limits meet (372 - 32 = 340), and at 900 the cap holds and the rest is shared: (900 -
  // 340) / 2 = 280.
  const struct {
    float width, height, card_width, card_x;
  } cases[] = {{900, 600, 340, 280}, {300, 600, 268, 16}, {372, 500, 340, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    open_with_dialog(c.width, c.height);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->window_geometry(), (Rect{0, 0, c.width, c.height}));
    Rect box = card();
    EXPECT_FLOAT_EQ(box.width, c.card_width);
    EXPECT_FLOAT_EQ(box.x, c.card_x);
    // The height follows from the rows and the font, so the centring is checked against the
    // measured height instead of a fixed number.
    EXPECT_FLOAT_EQ(box.y, (c.height - box.height) / 2);
    EXPECT_EQ(in_dialog("card-shadow").window_geometry(), box);
    // The card is as high as its rows need: padding 20 and 16 with 18 between the rows.
    Rect quit = in_dialog("quit").window_geometry(), cancel = in_dialog("cancel").window_geometry();
    EXPECT_FLOAT_EQ(quit.x + quit.width, box.x + box.width - 20) << "Quit at the right";
    EXPECT_FLOAT_EQ(cancel.x + cancel.width + 8, quit.x);
    EXPECT_FLOAT_EQ(quit.y + quit.height, box.y + box.height - 16);
    EXPECT_GE(quit.height, 32);
    Rect badge = in_dialog("badge").window_geometry();
    // The layout keeps boxes on whole pixels.
    EXPECT_NEAR(badge.x, box.x + 20, 0.5f);
    EXPECT_NEAR(badge.y, box.y + 20, 0.5f) << "at the top of its row";
    EXPECT_EQ(badge.width, 36);
    EXPECT_EQ(badge.height, 36);
  }
}

TEST_F(QuitDialogTest, ABackdropClickCancelsAndACardClickDoesNothing) {
  open_with_dialog();
  Rect box = card();
  // Five pixels in from the card's left edge lies within its padding of 20, so the click lands on
  // the card itself and not on a text or a button.
  click(box.x + 5, box.y + box.height / 2);
  update();
  EXPECT_TRUE(panel->get_quit_confirming()) << "on the card";
  EXPECT_TRUE(dialog());
  // In a window of 640 the card runs from x 150 to 490, so this point is on the backdrop. The flag
  // and the focus change within the click, while the element is gone only after the next update.
  click(10, 10);
  EXPECT_FALSE(panel->get_quit_confirming());
  EXPECT_EQ(window.focused(), section_start());
  update();
  EXPECT_FALSE(dialog());
  EXPECT_EQ(quits, 0);
}

TEST_F(QuitDialogTest, TheWheelScrollsNothingBeneath) {
  // The panel is opened by hand because the wheel must first be tried with the dialog closed.
  // Seven cards of 200 come to at least 1400, well over the window's 560, so there is something to
  // scroll.
  panel::PanelSlots slots = panel::probe_cards({.height = 200});
  add_quit_dialog(slots);
  open_at(640, 560, 1, std::move(slots));
  panel->set_selected_section(panel::kDebugSection);  // seven cards of 200
  update();
  auto& scroll = panel->elements().section_scroll;
  wheel(400, 300, -40);
  update();
  // Without this the later comparisons would also hold for a panel that cannot scroll at all.
  ASSERT_NE(scroll.offset_y.peek(), 0) << "the cards scroll without the dialog";
  const float before = scroll.offset_y.peek();
  panel->set_quit_confirming(true);
  update();
  Rect box = card();
  // One point on the backdrop and one on the card. At both the wheel must be reported as handled
  // as well as leave the offset alone.
  for (Point at : {Point{400, 10}, Point{box.x + 5, box.y + 5}}) {
    EXPECT_TRUE(wheel(at.x, at.y, -40)) << at.x << "," << at.y;
    update();
    EXPECT_EQ(scroll.offset_y.peek(), before) << at.x << "," << at.y;
  }
}

TEST_F(QuitDialogTest, TabAndShiftTabAlternateCancelAndQuit) {
  open_with_dialog();
  EXPECT_EQ(window.focused(), &in_dialog("dialog-scope")) << "the dialog has the focus";
  // Focus starts on the scope around the buttons, so Return or Space pressed right after opening
  // triggers neither action.
  EXPECT_FALSE(key(Key::Return)) << "no button has the focus yet";
  EXPECT_FALSE(key(Key::Space));
  EXPECT_TRUE(panel->get_quit_confirming());
  Element* cancel = &in_dialog("cancel");
  Element* quit = &in_dialog("quit");
  // Each step starts where the one before left the focus, so the order matters. The third Tab
  // wraps from Quit to Cancel and the fourth step wraps back. Going backwards is tried both as Tab
  // with shift and as the separate Backtab key.
  const struct {
    Key key;
    Modifiers mods;
    Element* to;
  } steps[] = {{Key::Tab, {}, cancel},     {Key::Tab, {}, quit},
               {Key::Tab, {}, cancel},     {Key::Tab, {.shift = true}, quit},
               {Key::Backtab, {}, cancel}, {Key::Backtab, {}, quit}};
  for (const auto& s : steps) {
    EXPECT_TRUE(key(s.key, KeyEventKind::Pressed, s.mods));
    EXPECT_EQ(window.focused(), s.to) << int(s.key) << " " << s.mods.shift;
  }
  EXPECT_FALSE(key(Key::Escape)) << "the host's";
}

TEST_F(QuitDialogTest, ReturnOnQuitClearsTheFlagBeforeQuitRequested) {
  open_with_dialog();
  key(Key::Tab);
  key(Key::Tab);
  ASSERT_EQ(window.focused(), &in_dialog("quit"));
  tap(Key::Return);
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(confirming_at_quit);
  EXPECT_FALSE(panel->get_quit_confirming());
  // Cancelling puts the focus on the section start, so its absence there shows that Quit did not
  // pass through the cancel path.
  EXPECT_NE(window.focused(), section_start()) << "Quit moves no focus";
  update();
  EXPECT_FALSE(dialog());
  // Counted again after the dialog is gone, since its removal must not run the action a second
  // time.
  EXPECT_EQ(quits, 1);
}

TEST_F(QuitDialogTest, ReturnOnCancelCancels) {
  open_with_dialog();
  key(Key::Tab);
  ASSERT_EQ(window.focused(), &in_dialog("cancel"));
  tap(Key::Return);
  EXPECT_FALSE(panel->get_quit_confirming());
  EXPECT_EQ(window.focused(), section_start());
  EXPECT_EQ(quits, 0);
}

TEST_F(QuitDialogTest, TheHostClosingItRunsNeitherAction) {
  open_with_dialog();
  // Puts the focus on Cancel, so that closing the dialog under a focused button is what gets
  // tested. Had the cancel action run, the focus would now be on the section start.
  key(Key::Tab);
  panel->set_quit_confirming(false);
  update();
  EXPECT_FALSE(dialog());
  EXPECT_EQ(quits, 0);
  EXPECT_NE(window.focused(), section_start());
}

TEST_F(QuitDialogTest, ItFadesInOver120Ms) {
  panel::PanelSlots slots = panel::probe_cards();
  add_quit_dialog(slots);
  open_at(640, 560, 1, std::move(slots));
  panel->set_quit_confirming(true);
  // A step of zero builds the dialog without moving the fade on, which makes its starting opacity
  // visible. The two steps of 60 that follow add up to the full 120.
  update(0);
  ASSERT_TRUE(dialog());
  EXPECT_FLOAT_EQ(dialog()->opacity.get(), 0) << "at opening";
  update(60);
  const float half = dialog()->opacity.get();
  // A linear fade would stand at exactly 0.5 here, so the strict comparison is what tells the
  // easing apart.
  EXPECT_GT(half, 0.5f) << "ease-out: past half way at half time";
  EXPECT_LT(half, 1);
  update(60);
  EXPECT_FLOAT_EQ(dialog()->opacity.get(), 1);
}

TEST_F(QuitDialogTest, AssistiveTechnologySeesTheCardWithItsTextsAndButtons) {
  open_with_dialog();
  std::vector<std::pair<Role, std::string>> seen;
  int card_depth = -1;
  // The tree comes as a flat list with depths. Collection starts at the group box, which is let in
  // because the list is still empty, and then takes only deeper nodes. The title therefore appears
  // twice: as the box's label and as its first text.
  for (const auto& n : tree()) {
    if (n.role == Role::GroupBox && n.label == "Quit Tessalune Ostravel?") card_depth = n.depth;
    if (card_depth >= 0 && (seen.empty() || n.depth > card_depth))
      seen.emplace_back(n.role, n.label);
  }
  const std::vector<std::pair<Role, std::string>> expected = {
      {Role::GroupBox, "Quit Tessalune Ostravel?"},
      {Role::Text, "Quit Tessalune Ostravel?"},
      {Role::Text, "Progress since your last save is lost."},
      {Role::Button, "Cancel"},
      {Role::Button, "Quit"}};
  EXPECT_EQ(seen, expected);
}

TEST_F(QuitDialogTest, TheDialogOverThePanelLooksAsItsGoldens) {
  // The two widths cover both sizing rules, the capped card of 340 and the narrowed one of 268,
  // the latter at scale 2.
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide);
    if (wide)
      open_with_dialog(640, 560, 1);
    else
      open_with_dialog(300, 560, 2);
    settle();
    expect_golden(wide ? "quit_dialog_wide" : "quit_dialog_narrow");
  }
}

}  // namespace
}  // namespace qel_ui::chrome

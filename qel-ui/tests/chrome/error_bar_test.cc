// The error bar: its geometry for one and three lines, its existence with `error`, the dismiss
// button's ways and where they leave the focus, and its accessible tree.

#include "qel_ui/chrome/error_bar.h"

#include <string>
#include <vector>

#include "panel_harness.h"
#include "qel_ui/chrome/header_buttons.h"

namespace qel_ui::chrome {
namespace {

using namespace qel_toolkit;
using panel::find_by_id;

// Long enough to take three lines in the 509-wide text cell of a 600-wide bar. The wrapping test
// asserts that line count before relying on it, so a change to these words or to the font fails
// there first.
constexpr const char* kLong =
    "The memory card could not be written because the file that holds it is read-only; "
    "copy it somewhere writable, or choose another card in the Saves section, then try again "
    "and the game will keep its progress.";

// The message's height when wrapped at a width, as the toolkit measures 12-pixel text.
float wrapped_height(const std::string& words, float width) {
  auto text = make_text(words);
  // Size and wrap mode have to match the bar's own text, or the heights compared with "error-text"
  // drift apart.
  text->text().font_size.set(12);
  text->text().wrap.set(Wrap::WordWrap);
  return height_for_width(*text, width);
}

class ErrorBarTest : public panel::PanelHarness {
 protected:
  ErrorBarTest() {
    // Two parent steps drop the last two components of QEL_UI_GOLDEN, so a/b/c leads to
    // a/chrome/golden. A trailing slash would use up one of the steps.
    golden_directory =
        std::filesystem::path(QEL_UI_GOLDEN).parent_path().parent_path() / "chrome" / "golden";
  }
  void open_with_bar(float width = 600) {
    // The bar joins the slots before opening, because open_at takes them over by move.
    panel::PanelSlots slots = panel::probe_cards();
    add_error_bar(slots);
    open_at(width, 400, 1, std::move(slots));
  }
  // Looked up afresh on each call and null while there is no error, so tests use it both to reach
  // the bar and to tell whether it exists.
  Element* bar() { return find_by_id(*panel->elements().error_bar_slot, "error"); }
  Element& in_bar(const std::string& id) {
    Element* found = bar() ? find_by_id(*bar(), id) : nullptr;
    EXPECT_TRUE(found) << id;
    return *found;
  }
  // A box relative to the bar.
  Rect at(const std::string& id) {
    // Subtracting the bar's corner keeps the expected boxes independent of where the bar sits in
    // the window. The bar has to be up.
    Rect b = bar()->window_geometry(), e = in_bar(id).window_geometry();
    return {e.x - b.x, e.y - b.y, e.width, e.height};
  }
};

// Across, 18 of margin, 15 of icon, 8, 509 of text, 8, 34 of button and 8 make 600. Down, 5 + 34 +
// 5 make 44, and the icon's top is 5 + (34 - 15) / 2 = 14.5.
TEST_F(ErrorBarTest, OneLineIs44HighWithItsCellsInPlace) {
  open_with_bar();
  EXPECT_FALSE(bar());
  panel->set_error("Not applied: the value is out of range.");
  update();
  ASSERT_TRUE(bar());
  Rect b = bar()->window_geometry();
  EXPECT_EQ(b, (Rect{0, 400 - 44, 600, 44}));
  EXPECT_EQ(at("error-rule"), (Rect{0, 0, 600, 1}));
  EXPECT_EQ(at("alert-icon"), (Rect{18, 14.5f, 15, 15}));
  Rect text = at("error-text");
  EXPECT_FLOAT_EQ(text.x, 41);
  EXPECT_FLOAT_EQ(text.x + text.width, 550);
  EXPECT_FLOAT_EQ(text.y, 5);
  EXPECT_FLOAT_EQ(text.height, 34);
  EXPECT_EQ(at("dismiss"), (Rect{558, 5, 34, 34}));
  EXPECT_FLOAT_EQ(in_bar("alert-icon").path().stroke_width.get(), 1.9f);
  settle();
  expect_golden("error_bar_one_line");
}

TEST_F(ErrorBarTest, AWrappedMessageMakesTheBarTallerAndKeepsIconAndButtonCentred) {
  open_with_bar();
  // 509 is 600 less the 91 taken by margins, icon, gaps and button.
  const float lines = wrapped_height(kLong, 509);
  ASSERT_GT(lines, 34) << "three lines of 12-pixel text";
  ASSERT_GT(lines, 2.5f * wrapped_height("x", 509));
  ASSERT_LT(lines, 3.5f * wrapped_height("x", 509));
  panel->set_error(kLong);
  update();
  ASSERT_TRUE(bar());
  const float h = lines + 10;
  EXPECT_FLOAT_EQ(bar()->window_geometry().height, h);
  // Icon and button are centred between the 5-high margins. With 48 of text, h is 58, the icon
  // starts at 5 + (48 - 15) / 2 = 21.5 and the button at 12.
  EXPECT_FLOAT_EQ(at("alert-icon").y, 5 + (h - 10 - 15) / 2);
  EXPECT_FLOAT_EQ(at("dismiss").y, 5 + (h - 10 - 34) / 2);
  EXPECT_FLOAT_EQ(at("error-text").height, lines);
  // The bar's own limits at that width, as the main column asks for them.
  LayoutInfo up = layout_info(*bar(), Axis::Vertical, 600);
  EXPECT_FLOAT_EQ(up.preferred, h);
  LayoutInfo across = layout_info(*bar(), Axis::Horizontal);
  auto text = make_text(kLong);
  text->text().font_size.set(12);
  text->text().wrap.set(Wrap::WordWrap);
  // Asked for a width with no height given, the bar wants the whole message on one line plus the
  // fixed 91.
  EXPECT_FLOAT_EQ(across.preferred, 91 + layout_info(*text, Axis::Horizontal).preferred);
  settle();
  expect_golden("error_bar_three_lines");

  // Another message keeps the same bar and takes its height.
  Element* same = bar();
  panel->set_error("Short again.");
  update();
  EXPECT_EQ(bar(), same);
  EXPECT_FLOAT_EQ(bar()->window_geometry().height, 44);
}

TEST_F(ErrorBarTest, ASingleSpaceShowsTheBarAndOnlyEmptyHidesIt) {
  open_with_bar();
  panel->set_error(" ");
  update();
  ASSERT_TRUE(bar());
  EXPECT_FLOAT_EQ(bar()->window_geometry().height, 44);
  panel->set_error("");
  update();
  EXPECT_FALSE(bar());
}

// Every way of dismissing empties `error` and puts the focus at the section's start.
TEST_F(ErrorBarTest, EachWayOfDismissingEmptiesTheErrorAndFocusesTheSection) {
  enum class Way { Click, Space, Return, Action };
  for (Way way : {Way::Click, Way::Space, Way::Return, Way::Action}) {
    SCOPED_TRACE(int(way));
    open_with_bar();
    panel->set_error("Not saved: the disk is full.");
    update();
    ASSERT_TRUE(bar());
    Element& dismiss = in_bar("dismiss");
    // Key focus belongs to this inner element, while the accessible action is invoked on the
    // button itself.
    Element& focus = *find_by_id(dismiss, "focus");
    Rect d = dismiss.window_geometry();
    switch (way) {
      case Way::Click:
        click(d.x + 17, d.y + 17);
        break;
      case Way::Space:
      case Way::Return:
        window.set_focus(focus);
        EXPECT_TRUE(key(way == Way::Space ? Key::Space : Key::Return));
        break;
      case Way::Action:
        EXPECT_TRUE(invoke(dismiss, Action::Default));
        break;
    }
    // Checked before update(): the error is emptied and the focus moved while the event is
    // handled, and the bar's absence is tested after the update.
    EXPECT_EQ(panel->get_error(), "");
    EXPECT_EQ(window.focused(), panel->elements().section_start.get());
    update();
    EXPECT_FALSE(bar());
    // Asked a second time because the bar's removal must not disturb the focus just placed.
    EXPECT_EQ(window.focused(), panel->elements().section_start.get());
  }
}

TEST_F(ErrorBarTest, TheHostClearingTheErrorMovesNoFocus) {
  open_with_bar();
  panel->set_error("Not applied: busy.");
  update();
  // The element about to vanish holds the focus, so a focus move tied to the bar's removal instead
  // of to dismissing would show here.
  window.set_focus(*find_by_id(in_bar("dismiss"), "focus"));
  panel->set_error("");
  update();
  EXPECT_FALSE(bar());
  EXPECT_NE(window.focused(), panel->elements().section_start.get());
}

TEST_F(ErrorBarTest, AssistiveTechnologySeesAGroupWithTheMessageAndDismiss) {
  open_with_bar();
  panel->set_error("Not applied: busy.");
  update();
  std::vector<std::pair<Role, std::string>> seen;
  int group_depth = -1;
  for (const auto& n : tree()) {
    if (n.role == Role::GroupBox && n.label == "Error") group_depth = n.depth;
    // Nodes ahead of the group are skipped. Whatever follows it must be its direct child, so the
    // test also needs the bar to come last in the tree.
    if (group_depth < 0) continue;
    if (!seen.empty()) {
      EXPECT_EQ(n.depth, group_depth + 1) << n.label;
    }
    seen.emplace_back(n.role, n.label);
  }
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::pair{Role::GroupBox, std::string("Error")}));
  EXPECT_EQ(seen[1], (std::pair{Role::Text, std::string("Not applied: busy.")}));
  EXPECT_EQ(seen[2], (std::pair{Role::Button, std::string("Dismiss")}));
}

}  // namespace
}  // namespace qel_ui::chrome

/*
 * Shows a popup over a window and checks its place, the focus and where presses go. The fixture
 * holds an anchor that has the focus, an area under everything that logs presses, and a popup with
 * a focus scope and a clickable item. open() shows the popup and updates the layout, so its
 * geometry can be read at once. Closing gives the focus back to the anchor.
 */
#include <string>

#include "qel_toolkit_testkit/input_fixture.h"

namespace qel_toolkit {
namespace {

class PopupTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    anchor = placed(make_focus_scope(), 50, 40, 100, 30);
    window.root().add(anchor);
    under = placed(make_pointer_area(), 0, 0, 400, 300);
    under->pointer_area().on_pressed = [this](const PointerEvent&) { log += "under "; };
    window.root().insert(0, under);
    popup = placed(make_rectangle(), 0, 0, 120, 80);
    // Emptied so that the popup has no position of its own and show_popup decides where it goes.
    popup->x.set(std::nullopt);
    popup->y.set(std::nullopt);
    inside = make_focus_scope();
    auto item = make_pointer_area();
    item->pointer_area().on_clicked = [this] { log += "item "; };
    inside->add(item);
    popup->add(inside);
    update();
    window.set_focus(*anchor);
  }
  PopupHandle open() {
    // The offset counts from the anchor's top left corner: 40 + 34 = 74. The anchor is 30 high,
    // which leaves a gap of 4.
    PopupHandle handle = window.show_popup(popup, anchor, {0, 34});
    update();
    return handle;
  }
  std::string log;
  ElementPtr anchor, under, popup, inside;
};

TEST_F(PopupTest, OpensAnchoredWithTheFocusInside) {
  PopupHandle handle = open();
  EXPECT_TRUE(window.popup_open(handle));
  EXPECT_EQ(popup->window_geometry(), (Rect{50, 74, 120, 80}));
  EXPECT_EQ(window.focused(), inside.get());
  EXPECT_TRUE(inside->focus_scope().has_focus.peek());
  key(Key::Tab);
  EXPECT_EQ(window.focused(), inside.get()) << "Tab stays inside the popup";
  click(60, 80);
  EXPECT_EQ(log, "item ") << "the popup lies over the window";
}

TEST_F(PopupTest, AnOutsidePressClosesItAndReachesNothingElse) {
  PopupHandle handle = open();
  // True although no area got it: the press that closes the popup is used up.
  EXPECT_TRUE(press(300, 250));
  release(300, 250);
  EXPECT_FALSE(window.popup_open(handle));
  EXPECT_EQ(log, "");
  EXPECT_EQ(window.focused(), anchor.get()) << "the focus goes back where it was";
  click(300, 250);
  EXPECT_EQ(log, "under ") << "the next press goes through again";
}

TEST_F(PopupTest, ClosingByHandleTwiceIsHarmless) {
  PopupHandle handle = open();
  window.close_popup(handle);
  window.close_popup(handle);
  // An empty handle names no popup and is accepted too.
  window.close_popup(PopupHandle{});
  EXPECT_FALSE(window.popup_open(handle));
  EXPECT_EQ(window.focused(), anchor.get());
  EXPECT_TRUE(window.popups().empty());
  PopupHandle again = open();
  // A closed popup's handle is not given out again at once, so an old one cannot close the new
  // popup.
  EXPECT_NE(again, handle);
  EXPECT_TRUE(window.popup_open(again));
}

TEST_F(PopupTest, APopupThatWouldLeaveTheWindowIsMovedInside) {
  struct {
    const char* name;
    std::uint32_t window_height;
    float x, y;
    Rect placed;
  } cases[] = {
      {"room below", 300, 50, 40, {50, 74, 120, 80}},
      {"no room below or right: above, as far from the anchor", 300, 350, 250, {280, 166, 120, 80}},
      {"no room below or above: kept inside", 175, 50, 70, {50, 95, 120, 80}},
  };
  // Second case: 350 + 120 passes 400, so x becomes 280; below would end at 364, so it goes above
  // with the same gap of 4, 250 - 4 - 80 = 166. Third: below ends at 184 of 175 and above would
  // start at -14, so it is pushed up to 175 - 80 = 95.
  for (const auto& test : cases) {
    window.resize(400, test.window_height, 1);
    anchor->x.set(test.x);
    anchor->y.set(test.y);
    update();
    PopupHandle handle = open();
    EXPECT_EQ(popup->window_geometry(), test.placed) << test.name;
    // Needed before the next case, since a popup that is still open cannot be shown again.
    window.close_popup(handle);
  }
}

TEST_F(PopupTest, AShownPopupCannotBeShownTwice) {
  PopupHandle handle = open();
  // The refusal is an empty handle, and the first showing stays open under its own.
  EXPECT_EQ(window.show_popup(popup, anchor, {0, 0}), PopupHandle{});
  EXPECT_EQ(window.popups().size(), 1u);
  window.close_popup(handle);
}

}  // namespace
}  // namespace qel_toolkit

/*
 * Sends pointer and wheel events to a window and checks which area they reach. The areas add short
 * marks to one string, so a test compares both what arrived and in what order. The first fixture
 * has three areas, two of which overlap; the second has one tall area inside a flickable, where a
 * drag may take the press over. A change to the tree or the scroll offset is followed by update()
 * before laid-out positions are read.
 */
#include <limits>
#include <string>
#include <vector>

#include "qel_toolkit_testkit/input_fixture.h"

namespace qel_toolkit {
namespace {

// Each area logs what reaches it: + press (t for touch), - release, * click, ! cancel.
ElementPtr logging_area(const std::string& name, std::string& log) {
  // The callbacks keep the log by reference and the name by copy. No event may reach the area
  // after the string is gone.
  auto area = make_pointer_area();
  auto& style = area->pointer_area();
  style.on_pressed = [&log, name](const PointerEvent& event) {
    log += name + "+" + (event.touch ? "t" : "") + " ";
  };
  style.on_released = [&log, name](const PointerEvent&) { log += name + "- "; };
  style.on_clicked = [&log, name] { log += name + "* "; };
  style.on_cancelled = [&log, name] { log += name + "! "; };
  return area;
}

class PointerTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    a = placed(logging_area("A", log), 10, 10, 100, 100);
    b = placed(logging_area("B", log), 200, 10, 100, 100);
    c = placed(logging_area("C", log), 60, 60, 100, 100);  // over A's lower right corner
    // Later children lie on top. A reaches to 110 and C starts at 60 both ways, so (80, 80) is
    // inside both and belongs to C.
    for (auto& area : {a, b, c}) window.root().add(area);
    // Only A asks for a cursor of its own, so the window's cursor tells whether A decides it.
    a->pointer_area().cursor.set(CursorShape::Pointer);
    update();
  }
  std::string log;
  ElementPtr a, b, c;
};

// The defaults stand for a mouse with its left button, so the table spells out only touches and
// other buttons.
struct Step {
  PointerEventKind kind;
  float x, y;
  bool touch = false;
  PointerButton button = PointerButton::Left;
};

struct PointerCase {
  const char* name;
  std::vector<Step> steps;
  const char* log;
};

TEST_F(PointerTest, PressesReleasesAndClicksFollowTheRules) {
  using K = PointerEventKind;
  const PointerCase cases[] = {
      {"a press and release inside clicks",
       {{K::Pressed, 20, 20}, {K::Released, 30, 30}},
       "A+ A- A* "},
      {"a press inside released outside gives no click",
       {{K::Pressed, 20, 20}, {K::Moved, 350, 250}, {K::Released, 350, 250}},
       "A+ A- "},
      {"a press held across two areas stays with the first",
       {{K::Pressed, 20, 20}, {K::Moved, 220, 20}, {K::Released, 220, 20}},
       "A+ A- "},
      {"coming back inside before the release still clicks",
       {{K::Pressed, 20, 20}, {K::Moved, 350, 250}, {K::Moved, 20, 30}, {K::Released, 20, 30}},
       "A+ A- A* "},
      {"the topmost of two overlapping areas takes the press",
       {{K::Pressed, 80, 80}, {K::Released, 80, 80}},
       "C+ C- C* "},
      {"a touch press reports touch",
       {{K::Pressed, 20, 20, true}, {K::Released, 20, 20, true}},
       "A+t A- A* "},
      {"a touch without a button clicks like the left one",
       {{K::Pressed, 20, 20, true, PointerButton::None},
        {K::Released, 20, 20, true, PointerButton::None}},
       "A+t A- A* "},
      {"another button presses and releases without a click",
       {{K::Pressed, 20, 20, false, PointerButton::Right},
        {K::Released, 20, 20, false, PointerButton::Right}},
       "A+ A- "},
      {"a press on nothing reaches no area", {{K::Pressed, 350, 250}, {K::Released, 20, 20}}, ""},
  };
  // All cases run on the same window, so each must end with its press released, or the next would
  // start with an area still held.
  for (const PointerCase& test : cases) {
    log.clear();
    for (const Step& step : test.steps) pointer(step.kind, step.x, step.y, step.touch, step.button);
    EXPECT_EQ(log, test.log) << test.name;
  }
}

TEST_F(PointerTest, PressedIsHeldUntilTheReleaseWhereverThePointerGoes) {
  press(20, 20);
  EXPECT_TRUE(a->pointer_area().pressed.peek());
  // This is inside B. The press keeps A pressed and keeps A's cursor, while the hover moves to B,
  // so the two states must be tracked apart.
  move(220, 20);
  EXPECT_TRUE(a->pointer_area().pressed.peek());
  EXPECT_FALSE(b->pointer_area().pressed.peek());
  EXPECT_TRUE(b->pointer_area().hovered.peek()) << "hover follows the pointer";
  EXPECT_FALSE(a->pointer_area().hovered.peek());
  EXPECT_EQ(window.cursor(), CursorShape::Pointer) << "the held area's cursor";
  release(220, 20);
  EXPECT_FALSE(a->pointer_area().pressed.peek());
  EXPECT_EQ(window.cursor(), CursorShape::Default);
}

TEST_F(PointerTest, HoverGoesToTheTopmostAreaAndExitClearsIt) {
  move(20, 20);
  EXPECT_TRUE(a->pointer_area().hovered.peek());
  EXPECT_EQ(window.cursor(), CursorShape::Pointer);
  move(80, 80);
  EXPECT_TRUE(c->pointer_area().hovered.peek());
  EXPECT_FALSE(a->pointer_area().hovered.peek());
  EXPECT_EQ(window.cursor(), CursorShape::Default);
  // The position is left empty: leaving the window clears the hover without a new place to test.
  window.dispatch(PointerEvent{PointerEventKind::Exited, {}, PointerButton::None, false, {}});
  EXPECT_FALSE(c->pointer_area().hovered.peek());
}

TEST_F(PointerTest, CancellingEndsAPressWithoutAClick) {
  press(20, 20);
  window.cancel_pointer();
  // The press is already over, so this release adds neither a release nor a click to the log.
  release(20, 20);
  EXPECT_EQ(log, "A+ A! ");
  EXPECT_FALSE(a->pointer_area().pressed.peek());
}

TEST_F(PointerTest, DisabledAndHiddenAreasLetThePressThrough) {
  // C is on top at (80, 80) but is passed over when it is disabled, and A below gets the press.
  c->pointer_area().enabled.set(false);
  press(80, 80);
  release(80, 80);
  EXPECT_EQ(log, "A+ A- A* ");
  log.clear();
  // Enabled again first, so that the second half depends on visibility alone.
  c->pointer_area().enabled.set(true);
  c->visible.set(false);
  click(80, 80);
  EXPECT_EQ(log, "A+ A- A* ");
}

TEST_F(PointerTest, AnAreaInsideAnotherHoversBothAndTakesThePressAlone) {
  // Placed relative to B, which starts at (200, 10), so it covers 210 to 230 across and 20 to 40
  // down in the window.
  auto inner = placed(logging_area("I", log), 10, 10, 20, 20);
  b->add(inner);
  update();
  move(215, 25);
  EXPECT_TRUE(inner->pointer_area().hovered.peek());
  EXPECT_TRUE(b->pointer_area().hovered.peek());
  click(215, 25);
  // No mark from B: a press goes to the innermost area and is not passed on to its parent, unlike
  // the hover.
  EXPECT_EQ(log, "I+ I- I* ");
}

class FlickableTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    flick = placed(make_flickable(), 0, 0, 100, 100);
    auto content = make_group();
    // With a viewport 100 high, the offset can run from 0 to 400 - 100 = 300.
    content->height.set(400);
    area = placed(logging_area("A", log), 0, 0, 100, 400);
    content->add(area);
    flick->add(content);
    window.root().add(flick);
    update();
  }
  float offset() { return flick->flickable().offset_y.peek(); }
  std::string log;
  ElementPtr flick, area;
};

TEST_F(FlickableTest, TheWheelMovesTheOffsetWithinTheContent) {
  EXPECT_EQ(flick->flickable().content_size.peek().height, 400);
  EXPECT_TRUE(wheel(50, 50, -120));
  // A negative wheel delta scrolls down by the same amount. The next one would lead to 1120 and is
  // held at 300.
  EXPECT_EQ(offset(), 120);
  wheel(50, 50, -1000);
  EXPECT_EQ(offset(), 300) << "the content's end";
  EXPECT_FALSE(wheel(50, 50, -10)) << "nothing left to move passes the wheel on";
  wheel(50, 50, 1000);
  EXPECT_EQ(offset(), 0);
  update();
  EXPECT_EQ(area->window_geometry().y, 0);
}

TEST_F(FlickableTest, EventsThatAreNotNumbersGoNowhere) {
  // A NaN fails every comparison, so it could slip past a range check and stay in the offset; such
  // events must be turned away whole.
  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(wheel(50, 50, nan));
  EXPECT_FALSE(wheel(50, 50, std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(press(nan, 50));
  EXPECT_EQ(offset(), 0);
  EXPECT_EQ(log, "");
}

TEST_F(FlickableTest, AnAreaThatTakesTheWheelKeepsItFromTheFlickable) {
  // Returning true marks the wheel as used, which stops it before the flickable around the area.
  area->pointer_area().on_scrolled = [](const PointerEvent&) { return true; };
  EXPECT_TRUE(wheel(50, 50, -120));
  EXPECT_EQ(offset(), 0);
}

TEST_F(FlickableTest, DraggingPansAndCancelsThePressUnderneath) {
  press(50, 80);
  // Five units from the press do not start a pan yet, so small jitter in a click does not scroll.
  move(50, 75);
  EXPECT_EQ(offset(), 0) << "under the threshold";
  move(50, 30);
  // Counted from the press and not from where the pan began: 80 - 30 = 50, including the first
  // five.
  EXPECT_EQ(offset(), 50);
  release(50, 30);
  // The pan cancels the area's press, so the release brings neither a release mark nor a click.
  EXPECT_EQ(log, "A+ A! ");
  update();
  EXPECT_EQ(area->window_geometry().y, -50) << "the content moved with the offset";
  log.clear();
  click(50, 50);
  EXPECT_EQ(log, "A+ A- A* ") << "the area below the moved content takes a click";
}

TEST_F(FlickableTest, PanningCanBeSwitchedOff) {
  flick->flickable().interactive.set(false);
  press(50, 80);
  move(50, 10);
  release(50, 10);
  EXPECT_EQ(offset(), 0);
  EXPECT_EQ(log, "A+ A- A* ") << "the press stays with the area, and ends inside it";
}

TEST_F(FlickableTest, WithMouseDragOffOnlyATouchPans) {
  flick->flickable().mouse_drag.set(false);
  press(50, 80);
  // The area is 400 high, so (50, 10) is still inside it. With no pan to take the press, the
  // release makes a click.
  move(50, 10);
  release(50, 10);
  EXPECT_EQ(offset(), 0);
  EXPECT_EQ(log, "A+ A- A* ") << "the mouse press stays with the area";
  log.clear();
  press(50, 80, /*touch=*/true);
  move(50, 30);
  release(50, 30);
  EXPECT_EQ(offset(), 50);
  EXPECT_EQ(log, "A+t A! ") << "the touch drag pans and cancels the press";
}

TEST_F(FlickableTest, ContentOutsideTheViewportTakesNoPress) {
  flick->flickable().offset_y.set(0);
  auto below = placed(logging_area("B", log), 0, 150, 100, 50);
  // Outside the flickable and under it. The tall area also spans y 160, but the viewport ends at
  // 100 and clips presses as well as drawing.
  window.root().insert(0, below);  // drawn under the flickable
  update();
  click(50, 160);
  EXPECT_EQ(log, "B+ B- B* ") << "the clipped content at y 160 is not there";
}

}  // namespace
}  // namespace qel_toolkit

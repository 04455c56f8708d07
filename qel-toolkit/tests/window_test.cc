/*
 * Drives whole windows through repeated updates at chosen times and checks when a frame is drawn,
 * what its pixels hold and how the element tree follows its properties and models. Most tests
 * share a fixture that owns one window and a running time; each step moves that time on and
 * reports whether the window drew. A test builds elements, adds them to the window's root, updates
 * once to use up the first draw, then changes a property and updates again. The exact counts of
 * draws and instances depend on that order.
 */
#include "qel_toolkit/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel_toolkit {
namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts 1000 past the clock's present reading, so the times given to the window run forward
    // from wherever the clock already stands.
    now = Clock::current().peek() + 1000;
    window.resize(100, 50, 1);
  }
  // Moves the time on before drawing, 16 ms unless told otherwise. A failed update is reported as
  // a test failure and then counts as false, the same as an update that drew nothing.
  bool update(std::int64_t step = 16) {
    now += step;
    auto drawn = window.update(now);
    EXPECT_TRUE(drawn) << drawn.error().message;
    return drawn.value_or(false);
  }
  Window window;
  std::int64_t now = 0;
};

TEST_F(WindowTest, DrawsOnlyWhenSomethingShownChangedOrARedrawWasAsked) {
  auto rect = make_rectangle();
  Property<Color> fill(Color::argb(0xFF000000));
  rect->rectangle().background.bind([=] { return Brush{fill.get()}; });
  Property<int> unrelated(0);
  window.root().add(rect);
  EXPECT_TRUE(update()) << "a new window draws";
  EXPECT_FALSE(update());
  unrelated.set(1);
  EXPECT_FALSE(update()) << "nothing drawn read it";
  fill.set(Color::argb(0xFF0000FF));
  EXPECT_TRUE(update());
  // Index 2 is the blue byte: pixels are stored red, green, blue, alpha, while the colour is
  // written as ARGB.
  EXPECT_EQ(window.frame().pixel(5, 5)[2], 255);
  EXPECT_FALSE(update());
  window.request_redraw();
  EXPECT_TRUE(update());
  // The size and scale equal those from SetUp, so the redraw comes from the call itself and not
  // from a new size.
  window.resize(100, 50, 1);
  EXPECT_TRUE(update()) << "a resize asks for a redraw";
  rect->width.set(10);
  EXPECT_TRUE(update()) << "a layout input changed";
  EXPECT_FALSE(update());
  // The five are the first draw, the fill, the asked redraw, the resize and the width; updates
  // that returned false add nothing.
  EXPECT_EQ(window.frames_drawn(), 5u);
}

// An element moved to another window asks that one, not the one that drew it before, to draw
// its next change; the earlier window, if still open, has nothing to draw for it.
TEST_F(WindowTest, AChangeAsksTheWindowThatDrewTheElementLast) {
  auto rect = make_rectangle();
  auto veiled = make_rectangle();
  veiled->opacity.set(0.5f);
  window.root().add(rect);
  window.root().add(veiled);
  EXPECT_TRUE(update());
  Window other;
  other.resize(100, 50, 1);
  other.root().add(rect);
  other.root().add(veiled);
  EXPECT_TRUE(update()) << "the window lost its children";
  ASSERT_TRUE(other.update(now).has_value());
  // Both windows have just drawn, so neither has a request pending and the ones seen below can
  // come only from the sets that follow.
  EXPECT_FALSE(window.redraw_requested());
  EXPECT_FALSE(other.redraw_requested());
  // A change of what an element draws, and of its opacity, which is read apart.
  rect->rectangle().background.set(Color::argb(0xFF0000FF));
  EXPECT_TRUE(other.redraw_requested());
  EXPECT_FALSE(window.redraw_requested());
  ASSERT_TRUE(other.update(now + 16).has_value());
  EXPECT_EQ(other.frame().pixel(5, 5)[2], 255);
  veiled->opacity.set(0.25f);
  EXPECT_TRUE(other.redraw_requested());
  EXPECT_FALSE(window.redraw_requested());
}

TEST_F(WindowTest, DrawsEveryUpdateWhileAnAnimationRuns) {
  auto rect = make_rectangle();
  rect->rectangle().background.animate({140, Easing::ease_out()});
  window.root().add(rect);
  EXPECT_TRUE(update());
  EXPECT_FALSE(update());
  rect->rectangle().background.set(Color::argb(0xFFFFFFFF));
  int draws = 0;
  // Each true adds 1, so seven steps of 20 ms count 7 only if every one of them drew, the last at
  // exactly 140 ms included.
  for (int i = 0; i < 7; ++i) draws += update(20);  // 140 ms
  EXPECT_EQ(draws, 7);
  EXPECT_EQ(window.frame().pixel(1, 1), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_FALSE(update());
}

TEST_F(WindowTest, ElementLengthsAnimateAndTheLayoutFollows) {
  // A selection bar that grows from 0 to 16 over 160 ms.
  Property<bool> selected(false);
  auto bar = make_rectangle();
  bar->height.animate({160, Easing::linear()});
  bar->height.bind([=] { return std::optional<float>(selected.get() ? 16 : 0); });
  bar->rectangle().background.set(Color::argb(0xFF60CDFF));
  window.root().add(bar);
  update();
  EXPECT_EQ(bar->geometry().height, 0);
  selected.set(true);
  update(80);
  // 80 of 160 ms on a linear curve is half the way from 0 to 16, so 8.
  EXPECT_NEAR(bar->geometry().height, 8, 0.2);
  update(80);
  EXPECT_EQ(bar->geometry().height, 16);
  // A height of 16 at scale 1 covers rows 0 to 15; row 16 is the first below the bar and stays
  // transparent.
  EXPECT_EQ(window.frame().pixel(1, 15)[3], 255);
  EXPECT_EQ(window.frame().pixel(1, 16)[3], 0);
}

TEST_F(WindowTest, ScaleAndZeroSides) {
  // The size is in physical pixels: 30 at scale 2 gives a height of 15 in the window's own units.
  // The frame keeps the 30 rows, each widened from 0 to one pixel of 4 bytes.
  window.resize(0, 30, 2);
  EXPECT_EQ(window.width().peek(), 0);
  EXPECT_EQ(window.height().peek(), 15);
  EXPECT_TRUE(update());
  EXPECT_EQ(window.frame().width, 1u) << "a side of 0 still draws one pixel";
  EXPECT_EQ(window.frame().height, 30u);
  EXPECT_EQ(window.frame().rgba.size(), 30u * 4);
}

TEST_F(WindowTest, AConditionalElementIsAFreshInstanceEachTimeItsConditionTurnsTrue) {
  Property<bool> shown(true);
  int made = 0;
  auto slot = make_conditional([=] { return shown.get(); },
                               [&] {
                                 auto instance = make_rectangle();
                                 instance->id = std::to_string(++made);
                                 return instance;
                               });
  window.root().add(slot);
  // The condition already holds, so the instance exists before any update.
  ASSERT_EQ(slot->children().size(), 1u);
  EXPECT_EQ(slot->children()[0]->id, "1");
  update();
  shown.set(false);
  update();
  EXPECT_TRUE(slot->children().empty());
  shown.set(true);
  update();
  ASSERT_EQ(slot->children().size(), 1u);
  EXPECT_EQ(slot->children()[0]->id, "2");
  shown.set(true);
  update();
  EXPECT_EQ(made, 2) << "an equal set makes nothing";
}

TEST_F(WindowTest, ARepeaterMakesUpdatesInPlaceAndRemovesRows) {
  auto keys = std::make_shared<ListModel<std::string>>(std::vector<std::string>{"F5", "South"});
  Property<ModelPtr<std::string>> model(keys);
  int made = 0;
  auto slot = make_repeater<std::string>(model, [&](const Row<std::string>& row) {
    ++made;
    auto cap = make_text();
    // The text follows the row's data through the binding, while the id below is read once and
    // keeps the index the row had when it was made.
    cap->text().text.bind([row] { return row.data.get(); });
    cap->id = std::to_string(row.index.peek());
    return cap;
  });
  auto column = make_vertical_box();
  column->add(slot);
  window.root().add(column);
  // Reads the rows' texts without updating the window, so the checks after each change of the list
  // show that the rows follow it at once.
  auto texts = [&] {
    std::vector<std::string> result;
    for (const auto& child : slot->children()) result.push_back(child->text().text.peek());
    return result;
  };
  EXPECT_EQ(texts(), (std::vector<std::string>{"F5", "South"}));
  EXPECT_EQ(made, 2);
  Element* second = slot->children()[1].get();

  keys->set(1, "East");
  EXPECT_EQ(texts(), (std::vector<std::string>{"F5", "East"}));
  EXPECT_EQ(slot->children()[1].get(), second) << "a changed row is updated in place";
  EXPECT_EQ(made, 2);

  keys->insert(0, "KeyS");
  EXPECT_EQ(texts(), (std::vector<std::string>{"KeyS", "F5", "East"}));
  // Only the new row is made; the two others move down and keep their elements. Erasing index 1
  // then drops "F5", which brings the element of "East" back to index 1.
  EXPECT_EQ(made, 3);
  keys->erase(1);
  EXPECT_EQ(texts(), (std::vector<std::string>{"KeyS", "East"}));
  EXPECT_EQ(slot->children()[1].get(), second);
  EXPECT_TRUE(update());
  float line = slot->children()[0]->geometry().height;
  EXPECT_EQ(slot->children()[1]->geometry().y, line) << "the rows are the column's items";

  model.set(std::make_shared<ListModel<std::string>>(std::vector<std::string>{"MouseLeft"}));
  update();
  EXPECT_EQ(texts(), (std::vector<std::string>{"MouseLeft"}));
  keys->push_back("ignored");
  EXPECT_EQ(texts(), (std::vector<std::string>{"MouseLeft"})) << "the old model is no longer shown";
}

TEST(ElementTree, AnElementHasOnePlaceAndNoCycles) {
  auto a = make_group(), b = make_group(), child = make_rectangle();
  a->add(child);
  b->add(child);
  EXPECT_TRUE(a->children().empty()) << "adding elsewhere moves it";
  EXPECT_EQ(child->parent(), b.get());
  b->add(child);
  EXPECT_EQ(b->children().size(), 1u) << "adding it again keeps one";
  // b is the child's parent at this point, so the add would close a loop and leaves the tree as it
  // was.
  child->add(b);
  EXPECT_TRUE(child->children().empty()) << "an ancestor cannot become a child";
  // Puts a at the index the child held, and the child is left without a parent.
  b->replace(0, a);
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_EQ(b->children().at(0), a);
}

struct PadFocus {
  Property<bool> list_open{false};
  Property<bool> shown{false};
};

TEST_F(WindowTest, GlobalsAreSharedByTheWindowsElements) {
  PadFocus& focus = window.globals().get<PadFocus>();
  auto ring = make_rectangle();
  // Looks the global up again on each evaluation; it has to be the object held in focus above, or
  // setting that one would not show the ring.
  ring->visible.bind([&] { return window.globals().get<PadFocus>().shown.get(); });
  ring->rectangle().background.set(Color::argb(0xFF60CDFF));
  window.root().add(ring);
  update();
  EXPECT_EQ(window.frame().pixel(1, 1)[3], 0);
  focus.shown.set(true);
  EXPECT_TRUE(update());
  EXPECT_EQ(window.frame().pixel(1, 1)[3], 255);
  Window other;
  EXPECT_FALSE(other.globals().get<PadFocus>().shown.peek()) << "each window has its own";
}

TEST_F(WindowTest, TimersAndReactionsRunInUpdate) {
  Property<int> left(5);
  int reacted = 0;
  Reaction reaction = Reaction::on_change<int>(left, [&](const int&) { ++reacted; });
  Timer timer;
  timer.start(1000, [&] { left.set(left.peek() - 1); });
  // Each update fires the timer once, taking 5 down to 0. The first lands 2000 ms past the clock's
  // reading in SetUp and is still expected to fire only once.
  for (int i = 0; i < 5; ++i) update(1000);
  EXPECT_EQ(left.peek(), 0);
  EXPECT_EQ(reacted, 5);
}

}  // namespace
}  // namespace qel_toolkit

/*
 * Drives the drop-down choice widget through its own calls, the keyboard, the pointer and
 * accessibility actions, and checks what each leaves behind. The fixture's `make` puts a new
 * choice on the bench at a fixed box, and a test then acts on it and reads the stored index, the
 * number of reports, the window's popups and the focus. The open list is a popup of the window and
 * not a child of the field, so the helpers reach it through `window.popups()` and find its rows in
 * the accessibility tree. Those helpers need an open list, and geometry is read after an
 * `update()`. A second, parameterised fixture repeats the pixel and golden checks at scales 1 and
 * 2.
 */
#include "qel_ui/widgets/choice.h"

#include <climits>
#include <vector>

#include "panel_test.h"
#include "qel_toolkit/accessibility.h"
#include "qel_toolkit/controls.h"

namespace qel_ui::widgets {
namespace choice_test {
namespace {

using namespace qel_toolkit;

// The field's box in logical pixels, from which the expected geometry below is worked out. The
// tallest list starts at y 20 + 32 + 4 = 56 and is 200 high, so it ends at 256, inside the canvas
// height of 280, and leaves the bottom right corner free for presses outside it.
constexpr Rect kField{20, 20, 150, 32};
constexpr float kCanvasWidth = 240, kCanvasHeight = 280;
const std::vector<std::string> kThree{"Nearest", "Linear", "Sharp bilinear"};

std::vector<std::string> numbered(int n) {
  std::vector<std::string> options;
  for (int i = 0; i < n; ++i) options.push_back("Option " + std::to_string(i));
  return options;
}

class ChoiceTest : public PanelTest {
 protected:
  // May be called many times in one test. An open list has to be closed while the old choice still
  // exists, because `show` clears only the window's root and would leave the popup standing. The
  // counter starts again at 0, so each test counts reports from its latest `make`.
  void make(std::vector<std::string> options = kThree, int index = 0, float at_scale = 1) {
    if (choice.root) choice.close();  // the last case's list
    choice = make_choice(window, std::move(options));
    choice.current_index.set(index);
    reports = 0;
    choice.changed.set([this] { ++reports; });
    show(choice.root, kField, kCanvasWidth, kCanvasHeight, at_scale);
  }
  std::string label() const { return choice.label->text().text.peek(); }
  // Looks at any popup of the window, which is enough because nothing but the choice opens one
  // here.
  bool list_shown() const { return !window.popups().empty(); }
  // Needs an open list: `back()` on an empty vector is undefined, so tests assert `list_shown()`
  // or call `open()` first.
  ElementPtr popup() const { return window.popups().back(); }
  Element& popup_focus() const { return *popup()->children().at(0); }
  Element& viewport() const {
    // The list panel, then the scroll view's root holding its flickable.
    return *popup_focus().children().at(1)->children().at(0);
  }
  // The rows in tree order, which the tests use as option order. Rows scrolled out of view are
  // included. The pointers own nothing, so they are fetched again after the list is reopened or
  // its options change.
  std::vector<Element*> rows() {
    std::vector<Element*> found;
    for (const AccessibleNode& node : accessibility_tree(window))
      if (node.role == Role::ListItem) found.push_back(node.element);
    return found;
  }
  // In window coordinates, as the pointer helpers take them, so it already accounts for the list's
  // scroll offset. An index without a row throws from `at`.
  Point row_centre(int i) {
    Rect r = rows().at(std::size_t(i))->window_geometry();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  // `std::get` throws unless the background holds a plain colour, so a row painted with another
  // kind of brush fails the test.
  Color row_tint(int i) {
    return std::get<Color>(rows().at(std::size_t(i))->rectangle().background.peek());
  }
  // State kept for the window rather than for the choice; its `list_open` has to go up and down
  // together with the list.
  PadFocus& pad_state() { return pad_focus(window); }

  Choice choice;
  // Calls of `changed` since the last `make`.
  int reports = 0;
};

// An index outside the options, such as 3 of three or -1, is kept as it is and shows an empty
// label, and the accessible value agrees with the label.
TEST_F(ChoiceTest, TheLabelShowsTheCurrentOptionOrNothing) {
  struct Case {
    std::vector<std::string> options;
    int index;
    const char* shown;
  } cases[] = {
      {kThree, 0, "Nearest"},
      {kThree, 2, "Sharp bilinear"},
      {kThree, 3, ""},
      {kThree, -1, ""},
      {{}, 0, ""},
  };
  for (const Case& c : cases) {
    make(c.options, c.index);
    EXPECT_EQ(label(), c.shown) << c.index;
    EXPECT_EQ(accessibility_tree(window)[0].value, c.shown);
  }
  make();
  choice.options.set(nullptr);
  EXPECT_EQ(label(), "") << "no list at all";
  // With a null list there is nothing to pick from, and the index keeps the 0 that `make` gave it.
  choice.pick(1);
  EXPECT_EQ(choice.current_index.peek(), 0);
  // Followed live: the chosen entry's text, and the index set from outside.
  make();
  // Edits the model in place without touching the index, so the label has to follow the row's data
  // as well as the index.
  choice.options.peek()->set(0, "Point");
  EXPECT_EQ(label(), "Point");
  Property<int> setting(0);
  link(setting, choice.current_index);
  setting.set(1);
  EXPECT_EQ(label(), "Linear");
  EXPECT_EQ(reports, 0) << "a change from outside reports nothing";
}

// The stored index is the picked one clamped to the options: of three, 5 gives 2 and -1 gives 0.
// With no options it is 0, even from 4. A pick that changes nothing still reports once.
TEST_F(ChoiceTest, PickClampsAndAlwaysReports) {
  struct Case {
    std::vector<std::string> options;
    int from, index, stored;
  } cases[] = {
      {kThree, 0, 1, 1},       {kThree, 1, 1, 1},       {kThree, 0, 5, 2}, {kThree, 2, -1, 0},
      {kThree, 0, INT_MAX, 2}, {kThree, 0, INT_MIN, 0}, {{}, 0, 3, 0},     {{}, 4, -1, 0},
  };
  for (const Case& c : cases) {
    make(c.options, c.from);
    choice.pick(c.index);
    EXPECT_EQ(choice.current_index.peek(), c.stored) << c.from << " pick " << c.index;
    EXPECT_EQ(reports, 1) << c.from << " pick " << c.index;
    EXPECT_FALSE(list_shown());
  }
}

// A step is taken from the index as stored and clamped afterwards: from 5 of three, Up goes to 4
// and lands on 2, not on 1. The `INT_MAX` and `INT_MIN` cases check that a step at the ends of the
// range does not wrap round to the other end.
TEST_F(ChoiceTest, TheArrowKeysStepTheFieldWithoutOpeningIt) {
  struct Case {
    std::vector<std::string> options;
    int from;
    Key key;
    Modifiers mods;
    int stored;
  } cases[] = {
      {kThree, 0, Key::Down, {}, 1},
      {kThree, 0, Key::Right, {}, 1},
      {kThree, 2, Key::Up, {}, 1},
      {kThree, 2, Key::Left, {}, 1},
      {kThree, 0, Key::Up, {}, 0},
      {kThree, 0, Key::Left, {}, 0},
      {kThree, 2, Key::Down, {}, 2},
      {kThree, 2, Key::Right, {}, 2},
      {kThree, 5, Key::Up, {}, 2},
      {kThree, 5, Key::Down, {}, 2},
      {kThree, -1, Key::Down, {}, 0},
      {kThree, -1, Key::Up, {}, 0},
      {kThree, 0, Key::Down, {.shift = true}, 1},
      {kThree, INT_MAX, Key::Down, {}, 2},
      {kThree, INT_MIN, Key::Up, {}, 0},
      {{}, 0, Key::Down, {}, 0},
      {{}, 0, Key::Left, {}, 0},
  };
  for (const Case& c : cases) {
    make(c.options, c.from);
    // Keys go to the focused element, and each `make` puts in a new root, so the focus is set
    // again for each case.
    window.set_focus(*choice.root);
    EXPECT_TRUE(key(c.key, KeyEventKind::Pressed, c.mods)) << c.from;
    EXPECT_EQ(choice.current_index.peek(), c.stored) << c.from;
    EXPECT_EQ(reports, 1) << "reported even when it stays: " << c.from;
    EXPECT_FALSE(list_shown());
  }
  make(kThree, 1);
  window.set_focus(*choice.root);
  key(Key::Down, KeyEventKind::Repeated);
  EXPECT_EQ(choice.current_index.peek(), 2) << "a repeat steps too";
  // The field leaves Escape, typed text and key releases unhandled. The one report counted below
  // is the repeat's.
  EXPECT_FALSE(key(Key::Escape));
  EXPECT_FALSE(type("n"));
  EXPECT_FALSE(key(Key::Down, KeyEventKind::Released));
  EXPECT_EQ(choice.current_index.peek(), 2);
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(list_shown());
}

// All four ways must end in the same state: the focus on the list's own scope, and the choice, the
// pad state and the accessibility node all saying that it is open. Opening alone reports nothing.
TEST_F(ChoiceTest, AClickReturnSpaceOrTheExpandActionOpensTheList) {
  for (int way = 0; way < 4; ++way) {
    make();
    if (way == 0) click(kField.x + 20, kField.y + 16);
    if (way == 1 || way == 2) {
      window.set_focus(*choice.root);
      key(way == 1 ? Key::Return : Key::Space);
    }
    if (way == 3) {
      EXPECT_TRUE(invoke(*choice.root, Action::Expand));
    }
    ASSERT_TRUE(list_shown()) << way;
    EXPECT_EQ(window.focused(), &popup_focus()) << way;
    EXPECT_TRUE(choice.expanded.peek());
    EXPECT_TRUE(pad_state().list_open.peek());
    EXPECT_TRUE(accessibility_tree(window)[0].expanded);
    EXPECT_EQ(reports, 0);
  }
}

TEST_F(ChoiceTest, TheListOpensFourBelowAsWideAsTheField) {
  make();
  click(kField.x + 20, kField.y + 16);
  update();
  Rect list = popup()->window_geometry();
  // The top is the field's 32 plus the gap of 4, hence 36. The height is three rows of 32 plus a
  // margin of 4 above and below, 104.
  EXPECT_EQ(list, (Rect{kField.x, kField.y + 36, 150, 3 * 32 + 8}));
  Rect row = rows()[1]->window_geometry();
  // The margin of 4 on each side leaves 150 - 8 = 142 for a row, and the text's inset of 8 on each
  // side leaves 142 - 16 = 126.
  EXPECT_EQ(row, (Rect{kField.x + 4, kField.y + 36 + 4 + 32, 142, 32}));
  Rect text = rows()[1]->children()[0]->window_geometry();
  EXPECT_FLOAT_EQ(text.x, row.x + 8);
  EXPECT_FLOAT_EQ(text.width, 126);
}

// The height is min(options, 6) * 32 + 8, so no options leave only the margins, 8, and both six
// and seven give 200. Seven rows have content 7 * 32 + 8 = 232 high, which is more than the view
// and so scrolls.
TEST_F(ChoiceTest, TheListIsAsHighAsSixRowsAtMost) {
  struct Case {
    int options;
    float height;
    bool bar;
  } cases[] = {{0, 8, false},   {1, 40, false}, {3, 104, false},
               {6, 200, false}, {7, 200, true}, {20, 200, true}};
  for (const Case& c : cases) {
    make(numbered(c.options));
    choice.open();
    update();
    EXPECT_FLOAT_EQ(popup()->window_geometry().height, c.height) << c.options;
    EXPECT_EQ(int(rows().size()), c.options);
    Size content = viewport().flickable().content_size.peek();
    EXPECT_FLOAT_EQ(content.height, std::max(c.height, c.options * 32.0f + 8)) << c.options;
    EXPECT_EQ(content.height > viewport().geometry().height, c.bar) << c.options;
  }
  // Rows follow the options while the list is open.
  make(numbered(2));
  choice.open();
  choice.options.peek()->push_back("Late");
  update();
  EXPECT_EQ(rows().size(), 3u);
  EXPECT_FLOAT_EQ(popup()->window_geometry().height, 104);
}

TEST_F(ChoiceTest, TheCurrentOptionOpensInViewAndTheOffsetFollowsItUntilTheUserScrolls) {
  make(numbered(10), 7);
  choice.open();
  update();
  // Row 7 ends at 4 + 8 * 32 = 260 in the content. With the margin of 4 below it that makes 264,
  // and 264 - 200 = 64 is the least offset that shows it whole.
  EXPECT_FLOAT_EQ(viewport().flickable().offset_y.peek(), 64);
  EXPECT_EQ(row_tint(7), Color::argb(kChoiceRowCurrent));
  Rect last = rows()[7]->window_geometry(), list = popup()->window_geometry();
  EXPECT_FLOAT_EQ(last.y + last.height, list.y + list.height - 4) << "the bottom row of six";
  make(numbered(10), 3);
  choice.open();
  update();
  EXPECT_FLOAT_EQ(viewport().flickable().offset_y.peek(), 0);
  // Down past the sixth row scrolls one row a press.
  for (int expected : {0, 0, 32, 64}) {
    // Starting from 3, rows 4 and 5 still fit at offset 0. Row 6 needs 32 and row 7 needs 64.
    EXPECT_TRUE(key(Key::Down));
    EXPECT_FLOAT_EQ(viewport().flickable().offset_y.peek(), float(expected));
  }
  EXPECT_EQ(choice.current_index.peek(), 7);
  EXPECT_EQ(reports, 4);
  Point over = row_centre(4);
  wheel(over.x, over.y, 32);  // up by a row
  // The exact offset after the wheel is left open. It is only compared with itself: showing row 8
  // would take an offset of 96, so an unchanged value proves that the list has stopped following
  // the current row.
  float scrolled = viewport().flickable().offset_y.peek();
  EXPECT_LT(scrolled, 64);
  key(Key::Down);
  EXPECT_EQ(choice.current_index.peek(), 8);
  EXPECT_FLOAT_EQ(viewport().flickable().offset_y.peek(), scrolled) << "the user's offset stays";
}

TEST_F(ChoiceTest, TheListKeysPickAndClose) {
  make(numbered(5));
  choice.open();
  // In the open list each arrow press stores and reports at once, so Escape has nothing to undo
  // and adds no report to the three.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(key(Key::Down));
  EXPECT_EQ(choice.current_index.peek(), 3);
  EXPECT_TRUE(list_shown());
  EXPECT_TRUE(key(Key::Escape));
  EXPECT_EQ(choice.current_index.peek(), 3) << "Escape keeps the moves";
  EXPECT_FALSE(list_shown());
  EXPECT_FALSE(choice.expanded.peek());
  EXPECT_FALSE(pad_state().list_open.peek());
  EXPECT_EQ(window.focused(), choice.root.get());
  EXPECT_EQ(reports, 3);

  make(numbered(3), 0);
  choice.open();
  EXPECT_TRUE(key(Key::Up, KeyEventKind::Pressed, {.shift = true}));
  EXPECT_EQ(choice.current_index.peek(), 0) << "no wrap";
  EXPECT_EQ(reports, 1) << "still reported";
  EXPECT_TRUE(list_shown());
  // Set from outside, this adds no report. The Down after it stays at 2 but does report, which
  // makes the total of 2 checked below.
  choice.current_index.set(2);
  EXPECT_TRUE(key(Key::Down, KeyEventKind::Repeated));
  EXPECT_EQ(choice.current_index.peek(), 2);
  // Space, Left and Right act on the closed field but are left unhandled by the open list.
  for (Key other :
       {Key::Space, Key::Home, Key::End, Key::PageUp, Key::PageDown, Key::Left, Key::Right})
    EXPECT_FALSE(key(other));
  EXPECT_FALSE(type("o"));
  key(Key::Tab);
  EXPECT_EQ(window.focused(), &popup_focus()) << "Tab stays inside the list";
  EXPECT_EQ(choice.current_index.peek(), 2);
  EXPECT_EQ(reports, 2);
  EXPECT_TRUE(key(Key::Return));
  EXPECT_FALSE(list_shown());
  EXPECT_FALSE(pad_state().list_open.peek());
}

TEST_F(ChoiceTest, ARowTintsUnderThePointerAndAClickOnItPicksAndCloses) {
  make(numbered(4), 1);
  choice.open();
  update();
  EXPECT_EQ(row_tint(0), Color::argb(0));
  EXPECT_EQ(row_tint(1), Color::argb(kChoiceRowCurrent));
  Point current = row_centre(1), other = row_centre(2);
  move(current.x, current.y);
  EXPECT_EQ(row_tint(1), Color::argb(kChoiceRowHovered)) << "hover outranks current";
  EXPECT_EQ(choice.current_index.peek(), 1);
  press(other.x, other.y);
  EXPECT_EQ(row_tint(2), Color::argb(kChoiceRowPressed));
  // The press was on row 2 and the release is on row 1, so neither row counts as clicked.
  release(current.x, current.y);
  EXPECT_TRUE(list_shown()) << "released elsewhere: nothing";
  EXPECT_EQ(reports, 0);
  // The margin around the rows is the panel's.
  Rect list = popup()->window_geometry();
  // Two pixels in from the corner lies within the margin of 4, on the list but on no row.
  click(list.x + 2, list.y + 2);
  EXPECT_TRUE(list_shown());
  click(current.x, current.y);
  EXPECT_FALSE(list_shown()) << "the current row too";
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(choice.current_index.peek(), 1);
  choice.open();
  // The reopened list has new rows, which need a layout before their centres can be read.
  update();
  press(row_centre(3).x, row_centre(3).y, true);
  release(row_centre(3).x, row_centre(3).y);
  EXPECT_EQ(choice.current_index.peek(), 3) << "a touch picks alike";
  EXPECT_FALSE(choice.expanded.peek());
}

TEST_F(ChoiceTest, APressOutsideClosesTheListAndTheNextOpenIsFresh) {
  make(numbered(4), 2);
  choice.open();
  update();
  // The point (235, 275) is clear of both the field and the list of four rows, which ends at x 170
  // and y 192.
  press(kCanvasWidth - 5, kCanvasHeight - 5);
  release(kCanvasWidth - 5, kCanvasHeight - 5);
  EXPECT_FALSE(list_shown());
  EXPECT_FALSE(choice.expanded.peek());
  EXPECT_FALSE(pad_state().list_open.peek());
  EXPECT_EQ(reports, 0);
  choice.open();
  EXPECT_TRUE(list_shown());
  EXPECT_TRUE(choice.expanded.peek());
  EXPECT_TRUE(pad_state().list_open.peek());
}

TEST_F(ChoiceTest, OpenWhileOpenReplacesTheListAndCloseWithoutOneOnlyRefocuses) {
  make();
  choice.open();
  // Holding the old popup keeps its address in use, so the comparison below cannot be fooled by a
  // new element at the same place.
  ElementPtr first = popup();
  choice.open();
  ASSERT_EQ(window.popups().size(), 1u);
  EXPECT_NE(popup(), first);
  EXPECT_EQ(window.focused(), &popup_focus());
  // Taking down the replaced list must not clear the flags that now stand for the new one.
  EXPECT_TRUE(choice.expanded.peek());
  EXPECT_TRUE(pad_state().list_open.peek());
  choice.close();
  choice.close();
  EXPECT_FALSE(choice.expanded.peek());
  EXPECT_EQ(window.focused(), choice.root.get());
  EXPECT_EQ(reports, 0);
}

// The popup belongs to the window and can outlive the choice that opened it. Its key handling then
// has to work without the choice: it still takes its four keys and leaves Home alone. After the
// press outside, the window's `list_open` must be down, although no choice is left to clear it.
TEST_F(ChoiceTest, AListWhoseChoiceIsGoneTakesItsKeysToNoEffect) {
  make();
  choice.open();
  // Keeps the popup's elements alive, so the raw `receiver` pointer stays valid whatever the
  // window does with the popup.
  ElementPtr list = popup();
  Element* receiver = &popup_focus();
  choice = {};
  window.root().clear();
  update();
  ASSERT_TRUE(window.popup_open(PopupHandle{1}) || !window.popups().empty());
  window.set_focus(*receiver);
  EXPECT_TRUE(pad_state().list_open.peek());
  for (Key k : {Key::Up, Key::Down, Key::Return, Key::Escape}) EXPECT_TRUE(key(k));
  EXPECT_FALSE(key(Key::Home));
  click(kCanvasWidth - 5, kCanvasHeight - 5);
  EXPECT_FALSE(pad_state().list_open.peek());
}

TEST_F(ChoiceTest, ReadsAsAComboBoxAndItsListAsItems) {
  make(kThree, 1);
  auto tree = accessibility_tree(window);
  ASSERT_EQ(tree[0].role, Role::ComboBox);
  EXPECT_EQ(tree[0].value, "Linear");
  EXPECT_EQ(tree[0].label, "");
  EXPECT_TRUE(tree[0].expandable);
  EXPECT_FALSE(tree[0].expanded);
  EXPECT_EQ(tree[0].actions, std::vector<Action>{Action::Expand});
  invoke(*choice.root, Action::Expand);
  // The tree is a snapshot, so it has to be taken again to see the expanded state and the rows.
  tree = accessibility_tree(window);
  EXPECT_TRUE(tree[0].expanded);
  std::vector<AccessibleNode> items;
  for (const AccessibleNode& node : tree)
    if (node.role == Role::ListItem) items.push_back(node);
  ASSERT_EQ(items.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items[std::size_t(i)].label, kThree[std::size_t(i)]);
    EXPECT_EQ(items[std::size_t(i)].selected, i == 1);
  }
  // The default action on a row does what a click does: it picks, reports once and closes.
  EXPECT_TRUE(invoke(*items[2].element, Action::Default));
  EXPECT_EQ(choice.current_index.peek(), 2);
  EXPECT_FALSE(list_shown());
  EXPECT_EQ(reports, 1);
}

// The width never asks for less than 130. Beyond that it is the text plus 41: 11 before the label,
// 8 between label and chevron, 12 for the chevron and 10 after it.
TEST_F(ChoiceTest, ItsSizeRules) {
  make({"Short"});
  LayoutInfo across = layout_info(*choice.root, Axis::Horizontal);
  EXPECT_EQ(across.min, 130);
  EXPECT_EQ(across.preferred, 130);
  EXPECT_EQ(across.stretch, 0);
  EXPECT_EQ(layout_info(*choice.root, Axis::Vertical, 150.0f).preferred, 32);
  std::string wide = "An option whose text is much wider than the field";
  make({wide});
  // Measured with the label's family, size and weight; any other font would give a different
  // natural width.
  float natural = TextEngine::current().measure({FontFamily::Sans, 13, 400}, wide).natural_width;
  EXPECT_FLOAT_EQ(layout_info(*choice.root, Axis::Horizontal).preferred, natural + 41);
  // At 150 the label spans 11 to 120 and the chevron 128 to 140, the long text elided.
  Rect label = choice.label->window_geometry(), chevron = choice.chevron->window_geometry();
  EXPECT_FLOAT_EQ(label.x - kField.x, 11);
  EXPECT_FLOAT_EQ(label.x + label.width - kField.x, 120);
  EXPECT_EQ(chevron, (Rect{kField.x + 128, kField.y + 10, 12, 12}));
}

// The parameter is the window's scale.
class ChoiceLookTest : public ChoiceTest, public ::testing::WithParamInterface<float> {};

TEST_P(ChoiceLookTest, BoxColoursAndTheListBackground) {
  float s = GetParam();
  make(kThree, 0, s);
  // Logical to physical, rounded down, since `at` takes physical pixels: 150 at scale 2 is column
  // 300.
  auto px = [s](float v) { return static_cast<std::uint32_t>(std::floor(v * s)); };
  // Expected colours are built up layer by layer. The panel's background over nothing comes first,
  // and each box or row colour then goes over the pixel below it.
  Pixel background = over(kPanelBackground, 0);
  // `inside` is above the chevron, which starts 10 down, and to the right of the label, so only
  // the fill is drawn there. `edge` is on the top border line.
  Point inside{kField.x + 130, kField.y + 3}, edge{kField.x + 75, kField.y};
  update();
  EXPECT_TRUE(near(at(px(inside.x), px(inside.y)), over(kChoiceFill, background)));
  EXPECT_TRUE(near(at(px(edge.x), px(edge.y)), over(kChoiceBorder, background)));
  move(inside.x, inside.y + 10);
  update();
  EXPECT_TRUE(near(at(px(inside.x), px(inside.y)), over(kChoiceHovered, background)));
  press(inside.x, inside.y + 10);
  update();
  EXPECT_TRUE(near(at(px(inside.x), px(inside.y)), over(kChoicePressed, background)));
  release(inside.x, inside.y + 10);  // opens
  update();
  Rect list = popup()->window_geometry();
  EXPECT_TRUE(near(at(px(list.x + 2), px(list.y + 2)), over(kChoiceListBackground, background)));
  EXPECT_TRUE(near(at(px(list.x + 70), px(list.y)), over(kChoiceListBorder, background)))
      << "the border, inside the list panel";
  Rect row = rows()[0]->window_geometry();
  // A point near the row's right end and top, clear of the short text. The row's tint lies over
  // the list's background, which lies over the panel's, so three layers are combined.
  EXPECT_TRUE(near(at(px(row.x + row.width - 20), px(row.y + 2)),
                   over(kChoiceRowCurrent, over(kChoiceListBackground, background))));
  // Closing gives the focus back to the field, and moving the pointer away ends the hover. What
  // remains is the focused border around the resting fill.
  key(Key::Escape);
  move(kCanvasWidth - 2, kCanvasHeight - 2);
  update();
  EXPECT_TRUE(near(at(px(edge.x), px(edge.y)), over(0xFF60CDFF, background)))
      << "the accent border while the field has the focus";
  EXPECT_TRUE(near(at(px(inside.x), px(inside.y)), over(kChoiceFill, background)));
}

// The columns, relative to the field, where something brighter than the box is drawn.
TEST_P(ChoiceLookTest, TheLabelInksElevenToOneTwentyAndTheChevronOneTwentyEightToOneForty) {
  float s = GetParam();
  make({"Sharp bilinear filtering with a long name"}, 0, s);
  settle();
  Pixel fill = over(kChoiceFill, over(kPanelBackground, 0));
  // The starting values fail the checks below if nothing is drawn: a label without ink leaves 1e9,
  // which is above 13, and -1, which is below 112.
  float first_label = 1e9, last_label = -1, first_chevron = 1e9, last_chevron = -1;
  // Starts and stops 2 inside the box, so that the border does not count as ink. A column has ink
  // when some pixel's red is more than 40 above the fill's.
  for (std::uint32_t px = std::uint32_t((kField.x + 2) * s);
       px < std::uint32_t((kField.x + 148) * s); ++px) {
    bool ink = false;
    for (std::uint32_t py = std::uint32_t((kField.y + 2) * s);
         py < std::uint32_t((kField.y + 30) * s); ++py)
      ink = ink || at(px, py)[0] > fill[0] + 40;
    if (!ink) continue;
    float x = float(px) / s - kField.x;
    // 124 is the middle of the gap between the label's end at 120 and the chevron's start at 128.
    if (x < 124) {
      first_label = std::min(first_label, x);
      last_label = std::max(last_label, x);
    } else {
      first_chevron = std::min(first_chevron, x);
      last_chevron = std::max(last_chevron, x);
    }
  }
  EXPECT_GE(first_label, 11);
  EXPECT_LE(first_label, 13);
  EXPECT_LE(last_label, 120) << "elided inside its cell";
  EXPECT_GE(last_label, 112);
  EXPECT_GE(first_chevron, 128);
  EXPECT_LE(last_chevron, 140);
  EXPECT_LE(first_chevron, 131);
  EXPECT_GE(last_chevron, 137);
}

TEST_P(ChoiceLookTest, EachStateMatchesItsGolden) {
  make(kThree, 1, GetParam());
  settle();
  expect_golden("choice_closed");
  move(kField.x + 40, kField.y + 16);
  settle();
  expect_golden("choice_hovered");
  // The focus is set directly and the pointer moved off the field, so the image shows the focus
  // without the hover.
  window.set_focus(*choice.root);
  move(kCanvasWidth - 2, kCanvasHeight - 2);
  settle();
  expect_golden("choice_focused");
  // One image covers a long option both in the field and in its row, the current row's tint on row
  // 0 and the hover tint on row 2. The `update()` before the move lays out the rows that
  // `row_centre` reads.
  choice.current_index.set(0);
  choice.options.peek()->set(0, "A rather long option that does not fit");
  choice.open();
  update();
  move(row_centre(2).x, row_centre(2).y);
  settle();
  expect_golden("choice_open");
}

// Whole scales only: `expect_golden` cuts the scale to an integer for the file name, so 1.5 would
// be compared with the scale 1 image.
INSTANTIATE_TEST_SUITE_P(Scales, ChoiceLookTest, ::testing::Values(1.0f, 2.0f));

}  // namespace
}  // namespace choice_test
}  // namespace qel_ui::widgets

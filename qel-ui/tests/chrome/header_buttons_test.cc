// The header's buttons: sizes and icon places in both layouts, colours by hover and press,
// activation by pointer, keys and the accessible action, the focus frame, the instances'
// actions and their wrapper's centring.

#include "qel_ui/chrome/header_buttons.h"

#include <string>
#include <vector>

#include "panel_harness.h"

namespace qel_ui::chrome {
namespace header_buttons_test {
namespace {

using namespace qel_toolkit;
using panel::Arrangement;
using panel::find_by_id;

// The width the toolkit gives a one-line text at the label's size.
float text_width(const std::string& words) {
  // Measured by the toolkit itself, so the expected button widths follow the font in use. The 12.5
  // has to match the button label's size.
  auto text = make_text(words);
  text->text().font_size.set(12.5f);
  return layout_info(*text, Axis::Horizontal).preferred;
}

// std::get throws when the brush holds something other than a plain Color, so a different kind of
// brush fails the test instead of being compared wrongly.
Color stroke(Element& icon) { return std::get<Color>(icon.path().stroke.get()); }
Color fill(Element& button) { return std::get<Color>(button.rectangle().background.get()); }
Color border(Element& button) { return button.rectangle().border_color.get(); }

// Opens the panel with the header buttons among probe cards and counts the requests that reach the
// host, so tests can tell an activation from a mere change of looks.
class HeaderButtonsTest : public panel::PanelHarness {
 protected:
  HeaderButtonsTest() {
    golden_directory =
        std::filesystem::path(QEL_UI_GOLDEN).parent_path().parent_path() / "chrome" / "golden";
  }
  void open_with_buttons(Arrangement arrangement) {
    panel::PanelSlots slots = panel::probe_cards();
    add_header_buttons(slots);
    open(arrangement, std::move(slots));
    // The counters belong to the fixture and are not cleared on opening, so a test that opens
    // twice would see sums.
    panel->on_reset_requested([this] { ++resets; });
    panel->on_close_requested([this] { ++closes; });
    panel->on_quit_requested([this] { ++quits; });
    // The Reset button exists only while can_reset is on. Both flags are set, and update() run,
    // before a test looks a button up.
    panel->set_can_reset(true);
    panel->set_can_quit(true);
    update();
  }
  Element& button(const std::string& id) {
    Element* found = find_by_id(*panel->elements().header, id);
    EXPECT_TRUE(found) << id;
    return *found;
  }
  Element& part(const std::string& id, const std::string& inner) {
    Element* found = find_by_id(button(id), inner);
    EXPECT_TRUE(found) << id << " " << inner;
    return *found;
  }
  Rect box(Element& e) { return e.window_geometry(); }
  // Aims at the middle: 17 is half of the 34-high button, and the width varies with the label.
  void hover(const std::string& id) {
    Rect b = box(button(id));
    move(b.x + b.width / 2, b.y + 17);
  }

  int resets = 0, closes = 0, quits = 0;
};

// With a label, 10 before the icon, 18 of icon and a gap of 6 put the text at 34, and 13 after it
// make 47 plus the text's width. Without one, the icon is centred in a 34 square: (34 - 18) / 2 =
// 8 on each side.
TEST_F(HeaderButtonsTest, SizesAndIconPlacesFollowTheLayout) {
  for (Arrangement arrangement : {Arrangement::Narrow, Arrangement::Wide}) {
    const bool wide = arrangement == Arrangement::Wide;
    SCOPED_TRACE(wide ? "wide" : "narrow");
    open_with_buttons(arrangement);
    const struct {
      const char* id;
      const char* label;  // shown in the wide layout
    } cases[] = {{"reset", "Reset"}, {"quit", "Quit"}, {"close", nullptr}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.id);
      // The icon is reached by position, as the first child three levels down. Another layer
      // around it, or a sibling before it, breaks this path here and in the hover and drag tests.
      Rect b = box(button(c.id)),
           icon = box(*button(c.id).children()[0]->children()[0]->children()[0]);
      const bool labelled = wide && c.label;
      EXPECT_FLOAT_EQ(b.height, 34);
      EXPECT_FLOAT_EQ(b.width, labelled ? 47 + text_width(c.label) : 34);
      EXPECT_FLOAT_EQ(icon.x - b.x, labelled ? 10 : 8);
      EXPECT_FLOAT_EQ(icon.y - b.y, 8);
      EXPECT_FLOAT_EQ(icon.width, 18);
      Element* label = find_by_id(button(c.id), "label");
      // The label element must be absent, not just hidden, in the narrow layout and on Close.
      ASSERT_EQ(label != nullptr, labelled);
      if (label) {
        EXPECT_FLOAT_EQ(box(*label).x - b.x, 34);
        EXPECT_FLOAT_EQ(box(*label).height, 34);
        EXPECT_EQ(label->text().text.get(), c.label);
      }
      // 13 from the header's top in its 60-high header, the inner height 34.
      EXPECT_FLOAT_EQ(b.y, 13);
    }
    Rect reset = box(button("reset")), quit = box(button("quit")), close = box(button("close"));
    // Fixes both the order, Reset, Quit, Close from the left, and the gap of 12 between
    // neighbours.
    EXPECT_FLOAT_EQ(reset.x + reset.width + 12, quit.x);
    EXPECT_FLOAT_EQ(quit.x + quit.width + 12, close.x);
  }
}

TEST_F(HeaderButtonsTest, AssistiveTechnologyNamesTheButtonsInBothLayouts) {
  for (Arrangement arrangement : {Arrangement::Narrow, Arrangement::Wide}) {
    open_with_buttons(arrangement);
    std::vector<std::string> buttons, texts;
    for (const auto& n : tree()) {
      if (n.role == Role::Button) buttons.push_back(n.label);
      if (n.role == Role::Text) texts.push_back(n.label);
    }
    // The names hold in the narrow layout too, where no label text exists to supply them; the text
    // nodes below show that difference.
    EXPECT_EQ(buttons, (std::vector<std::string>{"Reset", "Quit", "Close"}));
    if (arrangement == Arrangement::Wide) {
      EXPECT_EQ(texts, (std::vector<std::string>{"Settings", "Reset", "Quit"}));
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{"Settings"});
    }
  }
}

// Colours are ARGB, so white at rest has alpha 0xA8, about 66 percent, and rises to 0xEB, about 92
// percent, under the pointer. Quit's icon alone changes hue, to an opaque red tint, while its
// label turns white like Reset's.
TEST_F(HeaderButtonsTest, HoverTintsTheIconByInstanceAndTheLabelAlwaysWhite) {
  open_with_buttons(Arrangement::Wide);
  const struct {
    const char* id;
    std::uint32_t icon;
  } cases[] = {{"reset", 0xEBFFFFFF}, {"quit", 0xFFFFA3A3}, {"close", 0xEBFFFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Element& icon = *button(c.id).children()[0]->children()[0]->children()[0];
    EXPECT_EQ(stroke(icon), Color::argb(0xA8FFFFFF));
    hover(c.id);
    settle();
    EXPECT_EQ(stroke(icon), Color::argb(c.icon));
    EXPECT_EQ(fill(button(c.id)), Color::argb(0x0FFFFFFF));
    EXPECT_EQ(border(button(c.id)), Color::argb(0x17FFFFFF));
    if (Element* label = find_by_id(button(c.id), "label")) {
      EXPECT_EQ(label->text().color.get(), Color::argb(0xEBFFFFFF));
    }
    // Well below the 60-high header, so no button is hovered and the resting colours must return.
    move(1, 300);
    settle();
    EXPECT_EQ(stroke(icon), Color::argb(0xA8FFFFFF));
    // Only the alpha matters here, since a fully transparent colour shows nothing whatever its
    // other channels hold.
    EXPECT_EQ(fill(button(c.id)).a, 0);
    EXPECT_EQ(border(button(c.id)).a, 0);
    if (Element* label = find_by_id(button(c.id), "label")) {
      EXPECT_EQ(label->text().color.get(), Color::argb(0xA8FFFFFF));
    }
  }
}

// Two states are told apart: the fill follows the press, which lasts until release, while the
// border and the icon's tint follow the pointer and go back to rest as soon as it leaves.
TEST_F(HeaderButtonsTest, ADragOffKeepsThePressFillAndReleasingOutsideDoesNothing) {
  open_with_buttons(Arrangement::Wide);
  Element& reset = button("reset");
  Element& icon = *reset.children()[0]->children()[0]->children()[0];
  Rect b = box(reset);
  press(b.x + 10, b.y + 17);
  settle();
  EXPECT_EQ(fill(reset), Color::argb(0x1AFFFFFF));
  EXPECT_EQ(border(reset), Color::argb(0x17FFFFFF));
  move(b.x + 10, b.y + 200);
  settle();
  EXPECT_EQ(fill(reset), Color::argb(0x1AFFFFFF)) << "still pressed";
  EXPECT_EQ(border(reset).a, 0);
  EXPECT_EQ(stroke(icon), Color::argb(0xA8FFFFFF));
  release(b.x + 10, b.y + 200);
  update();
  EXPECT_EQ(resets, 0);
  // A whole click after the abandoned one must count once, which shows that no press was left
  // hanging.
  click(b.x + 10, b.y + 17);
  update();
  EXPECT_EQ(resets, 1);
}

TEST_F(HeaderButtonsTest, AClickShowsNoFrameAndTabShowsIt) {
  open_with_buttons(Arrangement::Wide);
  Rect b = box(button("close"));
  click(b.x + 17, b.y + 17);
  update();
  EXPECT_EQ(closes, 1);
  // The click leaves the keyboard focus unset, which is why the first Tab below starts at Reset
  // and not after Close.
  EXPECT_EQ(window.focused(), nullptr);
  EXPECT_FALSE(find_by_id(button("close"), "focus-frame"));
  EXPECT_EQ(window.cursor(), CursorShape::Pointer);

  key(Key::Tab);
  update();
  EXPECT_EQ(window.focused(), &part("reset", "focus")) << "Tab reaches Reset first";
  Element* frame = find_by_id(button("reset"), "focus-frame");
  ASSERT_TRUE(frame);
  // The frame covers the button's box exactly, so showing it shifts nothing.
  EXPECT_EQ(frame->window_geometry(), box(button("reset")));
  EXPECT_FLOAT_EQ(frame->rectangle().border_width.get(), 1.5f);
  EXPECT_FLOAT_EQ(frame->rectangle().border_radius.get(), 8);
  EXPECT_EQ(frame->rectangle().border_color.get(), accent().get());
  key(Key::Tab);
  update();
  EXPECT_EQ(window.focused(), &part("quit", "focus"));
  // The frame exists only on the focused button: it leaves Reset as it appears on Quit.
  EXPECT_FALSE(find_by_id(button("reset"), "focus-frame"));
  EXPECT_TRUE(find_by_id(button("quit"), "focus-frame"));
}

// Each press of Space or Return activates once, Shift or not; nothing else is taken.
TEST_F(HeaderButtonsTest, SpaceAndReturnActivateOncePerPressAndOtherKeysPassOn) {
  open_with_buttons(Arrangement::Narrow);
  key(Key::Tab);
  ASSERT_EQ(window.focused(), &part("reset", "focus"));
  const struct {
    Key key;
    Modifiers mods;
    bool taken;
    // A running total after the row, not a count for it, so the rows depend on their order.
    int resets;
  } cases[] = {
      {Key::Space, {}, true, 1},
      {Key::Return, {}, true, 2},
      {Key::Space, {.shift = true}, true, 3},
      {Key::Escape, {}, false, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key(c.key, KeyEventKind::Pressed, c.mods), c.taken) << int(c.key);
    // The release is sent too, so a button that activated on both press and release would
    // overshoot the total.
    key(c.key, KeyEventKind::Released, c.mods);
    EXPECT_EQ(resets, c.resets) << int(c.key);
  }
  EXPECT_FALSE(type("r")) << "a letter passes on";
  EXPECT_EQ(resets, 3);
  // Tab is not the button's: it moves on.
  key(Key::Tab);
  EXPECT_EQ(window.focused(), &part("quit", "focus"));
  EXPECT_EQ(resets, 3);
  EXPECT_EQ(closes, 0);
}

TEST_F(HeaderButtonsTest, EachInstanceRunsItsOwnActionOncePerActivation) {
  open_with_buttons(Arrangement::Wide);
  ASSERT_TRUE(invoke(button("reset"), Action::Default));
  EXPECT_EQ(resets, 1);
  ASSERT_TRUE(invoke(button("close"), Action::Default));
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(panel->get_quit_confirming());

  Rect quit = box(button("quit"));
  click(quit.x + 10, quit.y + 17);
  // Read without an update(): the click sets the flag directly.
  EXPECT_TRUE(panel->get_quit_confirming());
  ASSERT_TRUE(invoke(button("quit"), Action::Default));
  update();
  // A second activation must not toggle the confirmation off.
  EXPECT_TRUE(panel->get_quit_confirming()) << "again: still true";
  EXPECT_EQ(quits, 0) << "Quit only asks for the confirmation";
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(closes, 1);
}

TEST_F(HeaderButtonsTest, TurningCanResetOffWhileFocusedRemovesTheButtonAndItsFrame) {
  open_with_buttons(Arrangement::Wide);
  key(Key::Tab);
  update();
  ASSERT_TRUE(find_by_id(button("reset"), "focus-frame"));
  // Switched off while the button holds the focus, the case in which a frame or a focus pointer
  // could outlive its element.
  panel->set_can_reset(false);
  update();
  EXPECT_FALSE(find_by_id(*panel->elements().header, "reset"));
  // Searched from the header, because button("reset") expects the button to exist.
  EXPECT_FALSE(find_by_id(*panel->elements().header, "focus-frame"));
  EXPECT_EQ(window.focused(), nullptr);
  EXPECT_TRUE(held(panel->elements().reset_slot).empty());
  EXPECT_EQ(resets, 0);
}

TEST_F(HeaderButtonsTest, TheHeaderLooksAsItsGoldensIdleAndHoveredAndFocused) {
  for (Arrangement arrangement : {Arrangement::Wide, Arrangement::Narrow}) {
    const std::string layout = arrangement == Arrangement::Wide ? "wide" : "narrow";
    SCOPED_TRACE(layout);
    open_with_buttons(arrangement);
    settle();
    expect_golden("header_" + layout);
    // Focus and hover sit on different buttons, so one picture shows both looks. The first Tab
    // after opening lands on Reset.
    key(Key::Tab);
    hover("quit");
    settle();
    expect_golden("header_" + layout + "_quit_hovered_reset_focused");
  }
}

// The wrapper centres the 34-high button in the height it is given, and puts it at its top
// when that height is less.
class ButtonWrapperTest : public widgets::PanelTest {};

TEST_F(ButtonWrapperTest, CentresTheButtonNeverAboveItsTop) {
  // The offset is (height - 34) / 2, held at zero: 60 gives 13, while 20 would give -7 and so
  // gives 0. The button keeps its 34 even in a box of height 0.
  const struct { float height, y; } cases[] = {{34, 0}, {60, 13}, {20, 0}, {0, 0}};
  for (const auto& c : cases) {
    IconButton b = make_icon_button();
    b.label.set("Go");
    ElementPtr wrapper = make_button_wrapper(b.root);
    show(wrapper, {4, 4, 120, c.height}, 128, 100);
    // This y is relative to the wrapper, so the box's own offset of 4 does not enter into it.
    EXPECT_FLOAT_EQ(b.root->geometry().y, c.y) << c.height;
    EXPECT_FLOAT_EQ(b.root->geometry().height, 34) << c.height;
    LayoutInfo across = layout_info(*wrapper, Axis::Horizontal);
    EXPECT_FLOAT_EQ(across.min, 47 + text_width("Go"));
    // Equal limits keep the wrapper from being stretched or squeezed across; it is as wide as its
    // button.
    EXPECT_FLOAT_EQ(across.max, across.min);
    LayoutInfo up = layout_info(*wrapper, Axis::Vertical);
    EXPECT_FLOAT_EQ(up.min, 34);
    EXPECT_FLOAT_EQ(up.preferred, 34);
    // A container may make the wrapper taller than the button, which is what leaves room for
    // centring.
    EXPECT_GE(up.max, 1e6f) << "no maximum";
  }
}

// An activation without a handler does nothing, but Space is still the button's.
TEST_F(ButtonWrapperTest, AButtonWithoutAHandlerStillTakesSpace) {
  IconButton b = make_icon_button();
  show(make_button_wrapper(b.root), {0, 0, 34, 34}, 40, 40);
  key(Key::Tab);
  ASSERT_EQ(window.focused(), b.focus.get());
  // The key counts as taken even though nothing runs, so it does not go on to something else in
  // the window.
  EXPECT_TRUE(key(Key::Space));
  EXPECT_TRUE(invoke(*b.root, Action::Default));
}

}  // namespace
}  // namespace header_buttons_test
}  // namespace qel_ui::chrome

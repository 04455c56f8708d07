// The section's scroll view follows the keyboard focus: a move by Tab, Shift+Tab or any pad
// direction to a control out of view scrolls the least that shows it whole with its focus
// frame; a move within the view and a click leave the view where it is.

#include "bridge_fixture.h"
#include "qel_ui/cards/panel_cards.h"
#include "qel_ui/chrome/header_buttons.h"
#include "qel_ui/chrome/navigation.h"

namespace qel_ui::bridge {
namespace {

using qel_toolkit::Element;
using qel_toolkit::FocusReason;
using qel_toolkit::Key;
using qel_toolkit::KeyEvent;
using qel_toolkit::KeyEventKind;
using qel_toolkit::Rect;

constexpr float kCardHeight = 600;  // each taller than the view

class FocusInViewTest : public PadHarness {
 protected:
  void SetUp() override {
    PadHarness::SetUp();
    open_with(panel::probe_cards({kCardHeight}));
    panel->set_selected_section(panel::kDebugSection);
    update();
  }
  float offset() { return panel->elements().section_scroll.offset_y.peek(); }
  Rect view() { return panel->elements().section_scroll.viewport->window_geometry(); }
  // Where a control is in the window, scrolled as the view is.
  Rect on_screen(Element& scope) { return scope.window_geometry(); }
  // The probes' controls of the section, top to bottom.
  std::vector<Element*> controls() {
    std::vector<Element*> out;
    for (const char* name : {"KernelMenu", "FieldTest", "BattleTest", "WorldMapTest",
                             "BattlingTest", "MenuTest", "MovieTest"}) {
      out.push_back(
          panel::find_by_id(*panel->elements().cards_column, std::string(name) + "-focus"));
    }
    return out;
  }
  // The pad's first press only puts the focus into the section; later ones move it.
  void pad(std::string_view button) {
    let_go_of_everything();
    poll();
    hold(button);
    poll();
    let_go_of_everything();
    poll();
    update();
  }
};

enum class Way { Tab, ShiftTab, PadDown, PadUp, PadLeft, PadRight };

TEST_F(FocusInViewTest, EachWayOfMovingShowsTheFocusedControlWholeByTheLeastScroll) {
  struct Case {
    const char* name;
    Way way;
    bool forwards;
  };
  const Case cases[] = {
      {"Tab", Way::Tab, true},
      {"Shift+Tab", Way::ShiftTab, false},
      {"pad down", Way::PadDown, true},
      {"pad up", Way::PadUp, false},
      // A probe takes no arrows: left and right fall back to Backtab and Tab.
      {"pad left", Way::PadLeft, false},
      {"pad right", Way::PadRight, true},
  };
  const float reach = panel::kFocusFrameReach;
  for (const Case& c : cases) {
    input->cancel_pointer();  // the pad as after the panel was opened again
    panel->set_selected_section(panel::kAudioSection);
    update();
    panel->set_selected_section(panel::kDebugSection);
    update();
    const std::vector<Element*> stops = controls();
    ASSERT_EQ(std::count(stops.begin(), stops.end(), nullptr), 0);
    pad("South");  // the pad's focus placed: the first control, at the top
    ASSERT_EQ(window.focused(), stops.front()) << c.name;
    if (!c.forwards) {
      ASSERT_TRUE(window.set_focus(*stops.back()));
      update();
      EXPECT_FLOAT_EQ(on_screen(*stops.back()).y + 10 + reach, view().y + view().height)
          << c.name << ": a move by the program shows its control too";
    }
    for (std::size_t step = 1; step < stops.size(); ++step) {
      const std::size_t to = c.forwards ? step : stops.size() - 1 - step;
      const float before = offset();
      switch (c.way) {
        case Way::Tab:
          window.dispatch(KeyEvent::named(Key::Tab));
          break;
        case Way::ShiftTab:
          window.dispatch(KeyEvent::named(Key::Tab, KeyEventKind::Pressed, {.shift = true}));
          break;
        case Way::PadDown:
          pad("Down");
          break;
        case Way::PadUp:
          pad("Up");
          break;
        case Way::PadLeft:
          pad("Left");
          break;
        case Way::PadRight:
          pad("Right");
          break;
      }
      update();
      ASSERT_EQ(window.focused(), stops[to]) << c.name << " step " << step;
      const Rect shown = on_screen(*stops[to]), v = view();
      EXPECT_GE(shown.y - reach, v.y - 0.01f) << c.name << " step " << step;
      EXPECT_LE(shown.y + shown.height + reach, v.y + v.height + 0.01f)
          << c.name << " step " << step;
      ASSERT_NE(offset(), before) << c.name << " step " << step << ": each card is out of view";
      // The least scroll: the control's frame meets the edge it came in by.
      if (c.forwards)
        EXPECT_FLOAT_EQ(shown.y + shown.height + reach, v.y + v.height) << c.name << " " << step;
      else
        EXPECT_FLOAT_EQ(shown.y - reach, v.y) << c.name << " " << step;
    }
  }
}

TEST_F(FocusInViewTest, AMoveWithinTheViewAndAClickLeaveTheViewWhereItIs) {
  const std::vector<Element*> stops = controls();
  ASSERT_EQ(std::count(stops.begin(), stops.end(), nullptr), 0);
  panel->invoke_focus_section();
  window.dispatch(KeyEvent::named(Key::Tab));
  update();
  EXPECT_EQ(window.focused(), stops[0]);
  EXPECT_EQ(offset(), 0) << "already in view";
  // Scrolled by the wheel so that the third control is half in view at the bottom.
  qel_toolkit::ScrollView scroll = panel->elements().section_scroll;  // handles
  scroll.offset_y.set(on_screen(*stops[2]).y - view().y - view().height + 5);
  update();
  const float wheel = offset();
  ASSERT_TRUE(window.set_focus(*stops[2], FocusReason::Click));
  update();
  EXPECT_EQ(offset(), wheel) << "a click that focuses does not scroll";
  ASSERT_TRUE(window.set_focus(*stops[0], FocusReason::Click));
  update();
  EXPECT_EQ(offset(), wheel) << "not even to a control out of view";
}

// The host's Graphics section with the default settings, as a keyboard user meets it: ten
// Tabs from the section's start reach a control of the Motion and framing card, below the
// first view, and the view has followed it.
TEST_F(FocusInViewTest, TenTabsInGraphicsLeaveTheFocusedControlInView) {
  panel::PanelSlots slots = cards::panel_cards();
  chrome::add_navigation(slots);
  chrome::add_header_buttons(slots);
  open_with(std::move(slots));
  panel->set_selected_section(panel::kGraphicsSection);
  update();
  panel->invoke_focus_section();
  for (int i = 0; i < 10; ++i) {
    window.dispatch(KeyEvent::named(Key::Tab));
    update();
  }
  Element* focused = window.focused();
  ASSERT_TRUE(focused);
  Element* card = focused;
  while (card && card->id != "Motion and framing") card = card->parent();
  EXPECT_TRUE(card) << "the tenth stop lies in the Motion and framing card";
  EXPECT_GT(offset(), 0) << "scrolled";
  const Rect shown = on_screen(*focused), v = view();
  EXPECT_GE(shown.y - panel::kFocusFrameReach, v.y - 0.01f);
  EXPECT_FLOAT_EQ(shown.y + shown.height + panel::kFocusFrameReach, v.y + v.height)
      << "the least scroll";
  settle();
  expect_golden("graphics_ten_tabs");
}

}  // namespace
}  // namespace qel_ui::bridge

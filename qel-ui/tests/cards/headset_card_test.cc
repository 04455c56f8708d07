// The Graphics section's Headset card in a panel of the host's cards: the rows each state of
// the view, the headset, the renderer, passthrough and the note brings, the labels, the number
// boxes' steps and refusals, the sliders' rounding and one-way ties, the turns, the toggles and
// the buttons, and what assistive technology reads.

#include "qel_ui/cards/headset_card.h"

#include "graphics_harness.h"
#include "qel_toolkit/layout.h"

namespace qel_ui::cards {
namespace headset_card_test {
namespace {

using namespace qel_toolkit;
using Strings = std::vector<std::string>;

// The names assistive technology reads for the four number boxes. They differ from the labels
// drawn beside them, such as "Distance" or "Table height", so a box is looked up by these and a
// row by its visible text.
constexpr const char* kDistance = "Headset screen distance in centimetres";
constexpr const char* kWidth = "Headset screen width in centimetres";
constexpr const char* kHeight = "Diorama table height from the head in centimetres";
constexpr const char* kTableDistance = "Diorama table distance in centimetres";

// Each test starts with a distance of 200, a width of 300 and an empty call list, so what it
// expects in `calls` comes from its own steps alone.
class HeadsetCard : public GraphicsHarness {
 protected:
  void SetUp() override {
    GraphicsHarness::SetUp();
    // The base set-up has already opened the section in the wide arrangement. This opens it again
    // at a size the tests choose.
    open_headset(640);
  }
  // The Graphics section with the window high enough for every card at the height it asks for.
  void open_headset(float width) {
    open_graphics_at(width, 2400, 1);
    // The harness's own recorder does not cover recentring, so this handler is registered after
    // every opening.
    panel->on_xr_recenter_requested([this] { calls.push_back("recenter"); });
    panel->set_gfx_xr_distance(200);
    panel->set_gfx_xr_width(300);
    update();
    calls.clear();
  }
  // Writes every property that decides the card's rows, as the host would. Arguments left out are
  // written too, as no passthrough and no note, so nothing lingers from an earlier case. The calls
  // are cleared last, which means a test must do its edits after this.
  void state(int view, bool in_headset, int renderer, bool offered = false,
             const std::string& note = "") {
    panel->set_gfx_xr_view(view);
    panel->set_in_headset(in_headset);
    panel->set_gfx_renderer(renderer);
    panel->set_xr_passthrough_offered(offered);
    panel->set_gfx_xr_note(note);
    update();
    calls.clear();
  }
  // The cells as their first texts, a button row read as its buttons.
  Strings cells() {
    // A row of buttons becomes one string in the order the tree is read, for example "buttons:
    // Recenter Reset diorama". Any other cell is read as its first text.
    Strings out;
    for (Element* cell : cell_elements("Headset")) {
      if (cell->id == "headset-buttons") {
        std::string buttons = "buttons:";
        for (const auto& node : tree()) {
          if (node.role != Role::Button) continue;
          // Climbs from the button through its parents and counts it only if this cell is among
          // them, which leaves out buttons elsewhere in the window.
          for (const Element* at = node.element; at; at = at->parent())
            if (at == cell) buttons += " " + node.label;
        }
        out.push_back(buttons);
      } else {
        out.push_back(first_text(*cell));
      }
    }
    return out;
  }
  // A label that is not found fails the test inside `reads`, and the action then goes to an empty
  // group, so the test runs on. The update lets the next lookup see the rows as the action left
  // them.
  void act(Role role, const std::string& label, Action action, std::string_view argument = {}) {
    invoke(reads(role, label), action, argument);
    update();
  }
  Element& button(const std::string& label) { return reads(Role::Button, label); }
};

TEST_F(HeadsetCard, TheRowsEachStateBrings) {
  // The "-" entries are the rules between rows, which have no text of their own.
  const Strings screen = {"View", "-", "Distance", "-", "Width"};
  const Strings diorama = {"View",           "-",          "Screen distance", "-",
                           "Screen width",   "-",          "Diorama scale",   "Table height",
                           "Table distance", "Table tilt", "Table turns"};
  // Both lists are taken by value, so `screen` and `diorama` stay as they are for the cases that
  // follow.
  const auto with = [](Strings head, Strings tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  struct Case {
    const char* what;
    int view;
    bool in_headset;
    int renderer;
    bool offered;
    const char* note;
    Strings rows;
  };
  // Recenter needs the headset, Reset diorama needs the diorama view, and Depth of field needs
  // renderer 1. Passthrough and the note need the diorama view as well: the second case offers
  // both in screen view and neither row appears.
  const Case cases[] = {
      {"screen, original", 0, false, 0, false, "", screen},
      {"screen in the headset, Ostravel", 0, true, 1, true, "A note.",
       with(screen, {"buttons: Recenter", "-", "Depth of field"})},
      {"screen, Ostravel", 0, false, 1, false, "", with(screen, {"-", "Depth of field"})},
      {"a view of 2 is Screen", 2, false, 0, true, "A note.", screen},
      {"diorama, no passthrough or note", 1, false, 1, false, "",
       with(diorama, {"buttons: Reset diorama", "-", "Depth of field"})},
      {"diorama in the headset with passthrough and a note, original", 1, true, 0, true, "A note.",
       with(diorama, {"Passthrough", "A note.", "buttons: Recenter Reset diorama"})},
  };
  for (const Case& c : cases) {
    // The cases run one after another on the same card, so rows must go as well as come when the
    // properties change.
    state(c.view, c.in_headset, c.renderer, c.offered, c.note);
    EXPECT_EQ(cells(), c.rows) << c.what;
    EXPECT_TRUE(find(Role::Text, "VR")) << "the caption, " << c.what;
    EXPECT_TRUE(find(Role::GroupBox, "Headset")) << c.what;
  }
  // Away and back, the card is made again as the properties stand.
  panel->set_selected_section(panel::kAudioSection);
  update();
  EXPECT_FALSE(card("Headset"));
  panel->set_selected_section(panel::kGraphicsSection);
  update();
  // Index 5 is the last case, whose state the loop left in the properties. A case added at the end
  // has to move this index.
  EXPECT_EQ(cells(), cases[5].rows);
}

// Checks the card's least height against the sum of its parts, at a wide and a narrow window, so
// that no hidden row adds a gap or a rule.
TEST_F(HeadsetCard, InScreenViewTheCardIsItsThreeRowsAndTwoRules) {
  state(0, false, 0);
  for (float width : {640.0f, 300.0f}) {
    open_headset(width);
    // Written again after each opening, so that both widths measure the screen view with renderer
    // 0.
    state(0, false, 0);
    const float w = card("Headset")->geometry().width;
    float rows = 0;
    for (Element* cell : cell_elements("Headset"))
      if (first_text(*cell) != "-") rows += layout_info(*cell, Axis::Vertical, w - 28).min;
    const float caption =
        layout_info(*panel::find_by_id(*card("Headset"), "caption"), Axis::Vertical, w).min;
    // Five cells have four gaps of 12, which makes 48. With 6, 7, 26 and 2 that is 89, to which
    // the caption and the three rows are added.
    EXPECT_FLOAT_EQ(layout_info(*card("Headset"), Axis::Vertical, w).min,
                    6 + caption + 7 + 26 + 4 * 12 + 2 + rows)
        << width;
  }
}

TEST_F(HeadsetCard, PickingDioramaSetsTheViewAndTheLabelsBeforeTheEdit) {
  std::string label_at_call;
  // No view has the value -1, so a handler that never ran would show up in the check below.
  int view_at_call = -1;
  // Takes the place of the harness's recorder, so it records the call itself. Reading the view and
  // the label inside the handler shows what a host would find at that moment, before the test's
  // next update.
  panel->on_graphics_edited([this, &label_at_call, &view_at_call](std::string key, int value) {
    calls.push_back(key + " " + std::to_string(value));
    view_at_call = panel->get_gfx_xr_view();
    label_at_call =
        cell_elements("Headset")[2]->children().front()->children().front()->text().text.get();
  });
  pick_segment("Diorama");
  EXPECT_EQ(calls, Strings{"xr-view 1"});
  EXPECT_EQ(view_at_call, 1) << "the view held 1 when the edit went out";
  EXPECT_EQ(label_at_call, "Screen distance") << "and the label had followed it";
  EXPECT_TRUE(find(Role::Text, "Screen distance"));
  EXPECT_TRUE(find(Role::Text, "Screen width"));
  EXPECT_TRUE(find(Role::Slider, "Diorama scale"));
  pick_segment("Diorama");
  EXPECT_EQ(calls, Strings{"xr-view 1"}) << "the option already picked sends nothing";
  pick_segment("Screen");
  EXPECT_EQ(calls, (Strings{"xr-view 1", "xr-view 0"}));
  EXPECT_FALSE(find(Role::Slider, "Diorama scale"));
}

TEST_F(HeadsetCard, TheScreenBoxesStepByTenAndRefuseWhatIsOutOfRange) {
  // From 1990 the first increment reaches 2000. The second would reach 2010 and is refused, so
  // only one distance call is expected.
  panel->set_gfx_xr_distance(1990);
  update();
  act(Role::SpinBox, kDistance, Action::Increment);
  act(Role::SpinBox, kDistance, Action::Increment);
  EXPECT_EQ(panel->get_gfx_xr_distance(), 2000);
  // 45 is under the minimum of 50, so the width keeps the 300 it was given in the set-up.
  act(Role::SpinBox, kWidth, Action::SetValue, "45");
  EXPECT_EQ(panel->get_gfx_xr_width(), 300);
  act(Role::SpinBox, kWidth, Action::SetValue, "120");
  act(Role::SpinBox, kWidth, Action::SetValue, "120");
  EXPECT_EQ(calls, (Strings{"xr-distance 2000", "xr-width 120", "xr-width 120"}))
      << "a refused value sends nothing; the same value taken again is sent again";
  // The step that is read out is a hundredth of the range, (2000 - 50) / 100 = 19.5, although an
  // increment moves the value by 10.
  EXPECT_EQ(node_of(Role::SpinBox, kDistance).value_step, "19.5");
  EXPECT_EQ(node_of(Role::SpinBox, kWidth).value_minimum, "50");
  EXPECT_EQ(node_of(Role::SpinBox, kWidth).value_maximum, "2000");
}

TEST_F(HeadsetCard, TheSlidersRoundWhatTheySendAndFollowTheirPropertyUntilMoved) {
  state(1, false, 1);
  struct Case {
    const char* slider;
    const char* set;
    const char* sent;
  };
  // The scale goes to the nearest 5 and the tilt to the nearest whole degree, with halves going
  // up: 137.5 is sent as 140 and 22.5 as 23. The order matters, because the last entry for each
  // slider leaves it at its top, 400 and 45, where the increments below must do nothing.
  const Case cases[] = {
      {"Diorama scale", "137.3", "xr-scale 135"},   {"Diorama scale", "137.5", "xr-scale 140"},
      {"Diorama scale", "25", "xr-scale 25"},       {"Diorama scale", "401", "xr-scale 400"},
      {"Diorama table tilt", "22.5", "xr-tilt 23"}, {"Diorama table tilt", "0.4", "xr-tilt 0"},
      {"Diorama table tilt", "45", "xr-tilt 45"},
  };
  for (const Case& c : cases) {
    calls.clear();
    act(Role::Slider, c.slider, Action::SetValue, c.set);
    EXPECT_EQ(calls, Strings{c.sent}) << c.slider << " " << c.set;
  }
  // At the top an increment moves nothing and sends nothing.
  calls.clear();
  act(Role::Slider, "Diorama scale", Action::Increment);
  act(Role::Slider, "Diorama table tilt", Action::Increment);
  EXPECT_TRUE(calls.empty());
  // A reset from outside moves the readout, not the moved thumb.
  panel->set_gfx_xr_scale(100);
  panel->set_gfx_xr_tilt(12);
  update();
  EXPECT_TRUE(find(Role::Text, "100%"));
  EXPECT_TRUE(find(Role::Text, "12\u00b0"));
  EXPECT_FLOAT_EQ(slider_value("Diorama scale"), 400);
  EXPECT_TRUE(find(Role::Text, "Table tilt")) << "the visible label";
  // A hundredth of the range again: (400 - 25) / 100 = 3.75, and 45 / 100 = 0.45 for the tilt.
  EXPECT_EQ(node_of(Role::Slider, "Diorama scale").value_step, "3.75");
  EXPECT_EQ(node_of(Role::Slider, "Diorama table tilt").value_step, "0.45");
  // Made again, a slider follows its property once more.
  state(0, false, 1);
  state(1, false, 1);
  EXPECT_FLOAT_EQ(slider_value("Diorama scale"), 100);
  panel->set_gfx_xr_scale(395);
  update();
  // The new slider has followed the property to 395. One step gives 398.75, which rounds to 400.
  act(Role::Slider, "Diorama scale", Action::Increment);
  EXPECT_EQ(calls, Strings{"xr-scale 400"});
}

TEST_F(HeadsetCard, TheTableBoxesTakeOnlyValuesInTheirRanges) {
  state(1, false, 0);
  panel->set_gfx_xr_height(27);
  update();
  // The height steps by 5, so 27 would become 32. The refusal leaves 27 in place, and the
  // decrement after it gives 22.
  act(Role::SpinBox, kHeight, Action::Increment);
  EXPECT_EQ(panel->get_gfx_xr_height(), 27) << "32 is past the top";
  act(Role::SpinBox, kHeight, Action::Decrement);
  // The fraction is dropped, not rounded: 12.9 is sent as 12. Text that is no number sends
  // nothing.
  act(Role::SpinBox, kHeight, Action::SetValue, "12.9");
  act(Role::SpinBox, kHeight, Action::SetValue, "abc");
  act(Role::SpinBox, kHeight, Action::SetValue, "-45");
  EXPECT_EQ(calls, (Strings{"xr-height 22", "xr-height 12", "xr-height -45"}));
  // Typed into the emptied fields, each keystroke's number is offered.
  const auto type_into = [this](const char* field, const char* keys) {
    const Rect box = reads(Role::SpinBox, field).window_geometry();
    click(box.x + 20, box.y + box.height / 2);
    // All of the text selected and deleted: a lone "-" would not stand as a number.
    type("a", Modifiers{.control = true});
    tap(Key::Backspace);
    update();
    // One key at a time with an update after each, because the box offers its number at every
    // keystroke and not only at the end.
    for (const char* k = keys; *k; ++k) {
      window.dispatch(KeyEvent::typed(std::string(1, *k), KeyEventKind::Pressed));
      update();
    }
  };
  calls.clear();
  // The 3 is in range and is sent at once. The second key makes 35, which is refused, so the
  // property stays at 3.
  type_into(kHeight, "35");
  EXPECT_EQ(calls, Strings{"xr-height 3"}) << "35 is past the top";
  EXPECT_EQ(panel->get_gfx_xr_height(), 3);
  calls.clear();
  type_into(kTableDistance, "50");
  EXPECT_EQ(calls, Strings{"xr-table-distance 50"}) << "5 is below the bottom";
  // With a minimum of -100, a step of 1.3 for a hundredth of the range puts the top at 30, between
  // the accepted 27 and the refused 32.
  EXPECT_EQ(node_of(Role::SpinBox, kHeight).value_step, "1.3");
  EXPECT_EQ(node_of(Role::SpinBox, kTableDistance).value_step, "1.7");
  EXPECT_EQ(node_of(Role::SpinBox, kHeight).value_minimum, "-100");
  // A host write shows at once and sends nothing.
  calls.clear();
  panel->set_gfx_xr_height(-45);
  update();
  EXPECT_EQ(node_of(Role::SpinBox, kHeight).value, "-45");
  EXPECT_TRUE(calls.empty());
}

TEST_F(HeadsetCard, TheTurnsStepByKeysWithinTheirThreeOptions) {
  state(1, false, 0);
  // The segments' focus area carries the accessible label; it lies beside the segments.
  Element* group = nullptr;
  // Looks by label alone, whatever the role. It is a std::function because it has to call itself
  // for the children.
  std::function<void(Element&)> search = [&](Element& e) {
    if (const auto* a = e.accessibility(); a && a->label.peek() == "Diorama table turns")
      group = &e;
    for (const auto& child : e.children()) search(*child);
  };
  search(*card("Headset"));
  ASSERT_TRUE(group);
  window.set_focus(*group, FocusReason::Tab);
  update();
  // The turns start on the first option, so Left has nowhere to go and does not wrap round to the
  // last.
  key(Key::Left);
  update();
  EXPECT_TRUE(calls.empty()) << "Left on Smooth";
  key(Key::Right);
  update();
  EXPECT_EQ(calls, Strings{"xr-turns 1"});
  // Two presses before one update: the first moves from 1 to 2, and the second finds the last
  // option already picked.
  key(Key::Right);
  key(Key::Right);
  update();
  EXPECT_EQ(calls, (Strings{"xr-turns 1", "xr-turns 2"})) << "Right on Fixed does nothing";
  panel->set_gfx_xr_turns(0);
  update();
  EXPECT_EQ(calls.size(), 2u) << "a host write is silent";
}

TEST_F(HeadsetCard, TheTogglesSendEachFlip) {
  // Passthrough is offered here outside the headset, and its row is still there. Renderer 1 brings
  // the Depth of field row.
  state(1, false, 1, true);
  flip("Passthrough");
  flip("Passthrough");
  flip("Depth of field");
  EXPECT_EQ(calls, (Strings{"xr-passthrough 1", "xr-passthrough 0", "xr-dof 1"}));
  // The switch follows this write even though it has just been flipped by hand, and the call count
  // stays at three.
  panel->set_gfx_xr_dof(false);
  update();
  EXPECT_FALSE(node_of(Role::Switch, "Depth of field").checked);
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(HeadsetCard, TheButtonsStandAtTheRowsRightEndAndSendEachPress) {
  struct Case {
    bool in_headset;
    int view;
    Strings buttons;
  };
  // Names are listed from left to right, an order both the walk over their edges and the expected
  // calls rely on.
  const Case cases[] = {{true, 0, {"Recenter"}},
                        {false, 1, {"Reset diorama"}},
                        {true, 1, {"Recenter", "Reset diorama"}}};
  for (const Case& c : cases) {
    state(c.view, c.in_headset, 0);
    Element* row = panel::find_by_id(*card("Headset"), "headset-buttons");
    ASSERT_TRUE(row);
    const Rect r = row->window_geometry();
    float right = r.x + r.width;
    // Walks from the rightmost button to the left. The first must end at the row's right edge, and
    // each next one a spacing short of the button before it.
    for (auto it = c.buttons.rbegin(); it != c.buttons.rend(); ++it) {
      const Rect b = button(*it).window_geometry();
      EXPECT_FLOAT_EQ(b.x + b.width, right) << *it;
      right = b.x - kHeadsetButtonSpacing;
    }
    for (const std::string& name : c.buttons) {
      act(Role::Button, name, Action::Default);
      act(Role::Button, name, Action::Default);
    }
    Strings sent;
    for (const std::string& name : c.buttons) {
      // Recentring has a callback of its own, while the reset goes out as a graphics edit with the
      // value 0. Each button is pressed twice, so each call is expected twice.
      const std::string call = name == "Recenter" ? "recenter" : "xr-diorama-reset 0";
      sent.push_back(call);
      sent.push_back(call);
    }
    EXPECT_EQ(calls, sent);
  }
}

}  // namespace
}  // namespace headset_card_test
}  // namespace qel_ui::cards

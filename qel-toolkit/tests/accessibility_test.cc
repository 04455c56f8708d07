/*
 * Checks what a window's accessibility tree reports and what the actions invoked on controls do.
 * The tests set properties, then read nodes from accessibility_tree() or values from the controls
 * themselves. A node is a snapshot, so a state changed later is looked up in a newly fetched tree;
 * node_of() also updates the window before it looks.
 */
#include <string>
#include <vector>

#include "qel_toolkit/controls.h"
#include "qel_toolkit_testkit/input_fixture.h"

namespace qel_toolkit {
namespace {

class AccessibilityTest : public InputTest {
 protected:
  // Finds the node by the element's address. A missing one is recorded as a failure that does not
  // stop the test, so the caller goes on with an empty node.
  AccessibleNode node_of(const ElementPtr& element) {
    update();
    for (const AccessibleNode& node : accessibility_tree(window)) {
      if (node.element == element.get()) return node;
    }
    ADD_FAILURE() << "not in the tree";
    return {};
  }
};

TEST_F(AccessibilityTest, EveryControlAnswersItsRoleLabelAndValue) {
  Switch toggle = make_switch();
  toggle.text.set("Spatial music");
  toggle.checked.set(true);
  Button button = make_button("Save state");
  Slider slider = make_slider();
  slider.label.set("Volume");
  slider.maximum.set(50);
  slider.step.set(5);
  slider.value.set(12.5f);
  SpinBox spin = make_spin_box();
  spin.minimum.set(-100);
  spin.maximum.set(30);
  spin.value.set(-20);
  LineEdit edit = make_line_edit();
  edit.placeholder.set("User name");
  edit.text.set("ada");
  auto column = make_vertical_box();
  for (auto& e : {toggle.root, button.root, slider.root, spin.root, edit.root}) column->add(e);
  window.root().add(column);

  struct Expected {
    ElementPtr element;
    Role role;
    std::string label, value, minimum, maximum, step;
    bool checkable, checked;
  };
  // The expected steps work out to a hundredth of the range: 50 / 100 = 0.5 for the slider, whose
  // own step of 5 does not appear, and (30 + 100) / 100 = 1.3 for the spin box. The line edit is
  // labelled by its placeholder and has its text as value.
  const Expected cases[] = {
      {toggle.root, Role::Switch, "Spatial music", "", "", "", "", true, true},
      {button.root, Role::Button, "Save state", "", "", "", "", false, false},
      {slider.root, Role::Slider, "Volume", "12.5", "0", "50", "0.5", false, false},
      {spin.root, Role::SpinBox, "", "-20", "-100", "30", "1.3", false, false},
      {edit.root, Role::TextInput, "User name", "ada", "", "", "", false, false},
  };
  for (const Expected& test : cases) {
    AccessibleNode node = node_of(test.element);
    EXPECT_EQ(node.role, test.role) << test.label;
    EXPECT_EQ(node.label, test.label);
    EXPECT_EQ(node.value, test.value) << test.label;
    EXPECT_EQ(node.value_minimum, test.minimum) << test.label;
    EXPECT_EQ(node.value_maximum, test.maximum) << test.label;
    EXPECT_EQ(node.value_step, test.step) << test.label;
    EXPECT_EQ(node.checkable, test.checkable) << test.label;
    EXPECT_EQ(node.checked, test.checked) << test.label;
    // No control here had `enabled` set, so this checks what an untouched one reports.
    EXPECT_TRUE(node.enabled);
  }
  // Five nodes for five controls also means that the column holding them adds none.
  EXPECT_EQ(accessibility_tree(window).size(), 5u) << "the controls' insides add nothing";
}

// An element's accessible states hold nothing until first set; what read one before that
// (a binding, the tree) reads each again once set, whichever is set first.
TEST(Accessible, AStateFirstSetLaterReachesWhatReadItBefore) {
  auto element = make_rectangle();
  Accessible& a = element->accessible();
  Property<std::string> heard;
  // The three states are read on every run, with nothing short-circuited, so the first run already
  // depends on each of them.
  heard.bind([&a] {
    return a.label.get() + (a.checked.get() ? " checked" : "") + (a.enabled.get() ? "" : " off");
  });
  // This read has to come before the first set: it makes the binding meet the states while they
  // are still unset.
  EXPECT_EQ(heard.get(), "");
  a.checked.set(true);
  EXPECT_EQ(heard.get(), " checked");
  // Two states are first set between reads, and in another order than the binding reads them; the
  // next read must show both.
  a.enabled.set(false);
  a.label.set("Run by default");
  EXPECT_EQ(heard.get(), "Run by default checked off");
  a.checked.set(false);
  EXPECT_EQ(heard.get(), "Run by default off");
}

TEST_F(AccessibilityTest, TheDefaultActionWorksLikeAClick) {
  Switch toggle = make_switch();
  int toggles = 0;
  toggle.toggled.set([&](bool) { ++toggles; });
  Button button = make_button("Go");
  int clicks = 0;
  button.clicked.set([&] { ++clicks; });
  // Fixed boxes make the clicks below land: (10, 10) is inside the switch's 36 x 20, and (10, 60)
  // is inside the button, which spans 50 to 82 downwards.
  window.root().add(placed(toggle.root, 0, 0, 36, 20));
  window.root().add(placed(button.root, 0, 50, 80, 32));
  update();
  EXPECT_TRUE(invoke(*toggle.root, Action::Default));
  click(10, 10);
  // One toggle comes from the action and one from the click, so the switch ends where it began.
  EXPECT_EQ(toggles, 2);
  EXPECT_FALSE(toggle.checked.peek()) << "twice flipped";
  EXPECT_TRUE(invoke(*button.root, Action::Default));
  click(10, 60);
  EXPECT_EQ(clicks, 2);
  button.enabled.set(false);
  EXPECT_FALSE(invoke(*button.root, Action::Default)) << "a disabled control refuses";
  EXPECT_FALSE(invoke(*toggle.root, Action::Increment)) << "an action not offered";
  // Still 2: the refused action on the disabled button must not have called the handler either.
  EXPECT_EQ(clicks, 2);
}

TEST_F(AccessibilityTest, SliderAndSpinBoxStepThroughTheirActions) {
  Slider slider = make_slider();
  // Starting from -1 shows that the callback ran, since the value expected from it is 100.
  float changed = -1;
  slider.changed.set([&](float value) { changed = value; });
  slider.value.set(98);
  SpinBox spin = make_spin_box();
  int edited = -1;
  spin.edited.set([&](int value) { edited = value; });
  spin.value.set(3);
  window.root().add(slider.root);
  window.root().add(spin.root);
  invoke(*slider.root, Action::Increment);
  invoke(*slider.root, Action::Increment);
  EXPECT_EQ(slider.value.peek(), 100);
  EXPECT_EQ(changed, 100);
  invoke(*spin.root, Action::Decrement);
  EXPECT_EQ(edited, 2);
  // The fraction is dropped, not rounded: 41.7 gives 41. Text that is not a number leaves the
  // value as it was.
  invoke(*spin.root, Action::SetValue, "41.7");
  EXPECT_EQ(spin.value.peek(), 41);
  invoke(*spin.root, Action::SetValue, "many");
  EXPECT_EQ(spin.value.peek(), 41);
  EXPECT_EQ(node_of(spin.root).value, "41");
}

TEST_F(AccessibilityTest, TheTreeNestsByAccessibleAncestorsAndSkipsHiddenOnes) {
  auto panel = make_group();
  panel->accessible().role.set(Role::TabPanel);
  panel->accessible().description.set("The shown section");
  auto item = make_rectangle();
  item->accessible().role.set(Role::ListItem);
  item->accessible().selected.set(true);
  auto wrapper = make_group();  // no role: its child counts as the panel's
  wrapper->add(item);
  panel->add(wrapper);
  // Has a role like the others, so only its being hidden can keep it out of the tree.
  auto hidden = make_text("gone");
  hidden->accessible().role.set(Role::Text);
  hidden->visible.set(false);
  panel->add(hidden);
  window.root().add(panel);
  auto nodes = accessibility_tree(window);
  // Stops the test on a wrong count, since the lines below index both nodes.
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].role, Role::TabPanel);
  EXPECT_EQ(nodes[0].depth, 0);
  EXPECT_EQ(nodes[0].description, "The shown section");
  EXPECT_EQ(nodes[1].role, Role::ListItem);
  EXPECT_EQ(nodes[1].description, "");
  // The item lies two elements below the panel but at depth 1, because the wrapper between them
  // has no role.
  EXPECT_EQ(nodes[1].depth, 1);
  EXPECT_TRUE(nodes[1].selected);
  EXPECT_FALSE(nodes[0].expandable);
}

TEST_F(AccessibilityTest, AnExpandableElementSaysSoAndWhetherItIsExpanded) {
  auto field = make_focus_scope();
  Accessible& a = field->accessible();
  a.role.set(Role::ComboBox);
  a.expandable.set(true);
  window.root().add(field);
  auto nodes = accessibility_tree(window);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_TRUE(nodes[0].expandable);
  EXPECT_FALSE(nodes[0].expanded);
  a.expanded.set(true);
  // Fetches the tree again, as `nodes` still holds the state from before the change.
  EXPECT_TRUE(accessibility_tree(window)[0].expanded);
}

TEST_F(AccessibilityTest, TheAboutBadgeCreditsTheLayer) {
  window.root().add(make_about_badge());
  auto nodes = accessibility_tree(window);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].role, Role::Image);
  EXPECT_EQ(nodes[1].role, Role::Text);
  EXPECT_NE(nodes[1].label.find(std::string("qel toolkit ") + kToolkitVersion), std::string::npos);
  // The text's label must contain the whole label of the image, so the two have to be changed
  // together.
  EXPECT_NE(nodes[1].label.find(nodes[0].label), std::string::npos) << "the tag line";
}

}  // namespace
}  // namespace qel_toolkit

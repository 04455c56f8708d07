#pragma once

// What an element tells assistive technology: a role, a label, a value and states, and the
// actions it offers. Elements without a role are not in the tree; their children are.
//
// `Accessible` (role, label, description, value, bounds, step, checkable, checked, expandable,
// expanded, selected, enabled, the offered actions and what performs them),
// `accessibility_tree(window)` and `invoke(element, action, text)`.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qel_toolkit/property.h"

namespace qel_toolkit {

enum class Role {
  None,
  Button,
  Switch,
  Slider,
  SpinBox,
  ComboBox,
  RadioButton,
  ListItem,
  Text,
  TabPanel,
  Image,
  TextInput,
  GroupBox,  // a labelled container of related controls
  TabList,
  Tab,
  List,
};

enum class Action { Default, Increment, Decrement, SetValue, Expand };

struct Accessible {
  // Most elements set two or three of these: the rest hold no storage until they change, their
  // reads tracked here (declared first, so that it outlives them).
  graph::Node unset;
  Property<Role> role{Role::None, SharedUnset{&unset}};
  Property<std::string> label{std::string{}, SharedUnset{&unset}};
  Property<std::string> description{std::string{}, SharedUnset{&unset}};  // after the label, a hint
  Property<std::string> value{std::string{}, SharedUnset{&unset}};
  Property<std::string> value_minimum{std::string{}, SharedUnset{&unset}};
  Property<std::string> value_maximum{std::string{}, SharedUnset{&unset}};
  Property<std::string> value_step{std::string{}, SharedUnset{&unset}};
  Property<bool> checkable{false, SharedUnset{&unset}};
  Property<bool> checked{false, SharedUnset{&unset}};
  Property<bool> expandable{false, SharedUnset{&unset}};  // it can be expanded (a combo box, say)
  Property<bool> expanded{false, SharedUnset{&unset}};
  Property<bool> selected{false, SharedUnset{&unset}};
  Property<bool> enabled{true, SharedUnset{&unset}};
  // The actions offered, and what performs them (SetValue gets its text, the others nothing).
  std::vector<Action> actions;
  std::function<void(Action, std::string_view)> perform;
};

class Element;
class Window;

// One element of the tree as assistive technology reads it.
struct AccessibleNode {
  Element* element = nullptr;
  int depth = 0;  // among accessible nodes: a node's children are one deeper
  Role role = Role::None;
  std::string label, value, value_minimum, value_maximum, value_step;
  bool checkable = false, checked = false, expanded = false, selected = false, enabled = true;
  std::vector<Action> actions;
  bool expandable = false;
  std::string description;
};

// The window's accessible elements in element order (the root's tree, then each popup's).
std::vector<AccessibleNode> accessibility_tree(Window& window);
// Performs an offered action; false when the element does not offer it or is disabled.
bool invoke(Element& element, Action action, std::string_view argument = {});

}  // namespace qel_toolkit

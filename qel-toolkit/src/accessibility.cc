// The accessibility tree of a window's elements, and the actions performed through it.
#include "qel_toolkit/accessibility.h"

#include <algorithm>

#include "qel_toolkit/window.h"

namespace qel_toolkit {
namespace {

void collect(Element& element, int depth, std::vector<AccessibleNode>& nodes) {
  if (!element.visible.peek()) return;
  int inner = depth;
  if (const Accessible* a = element.accessibility(); a && a->role.peek() != Role::None) {
    nodes.push_back({&element, depth, a->role.peek(), a->label.peek(), a->value.peek(),
                     a->value_minimum.peek(), a->value_maximum.peek(), a->value_step.peek(),
                     a->checkable.peek(), a->checked.peek(), a->expanded.peek(), a->selected.peek(),
                     a->enabled.peek(), a->actions, a->expandable.peek(), a->description.peek()});
    inner = depth + 1;
  }
  for (const ElementPtr& child : graph::untracked([&] { return element.children(); })) {
    collect(*child, inner, nodes);
  }
}

}  // namespace

std::vector<AccessibleNode> accessibility_tree(Window& window) {
  std::vector<AccessibleNode> nodes;
  collect(window.root(), 0, nodes);
  for (const ElementPtr& popup : window.popups()) collect(*popup, 0, nodes);
  return nodes;
}

bool invoke(Element& element, Action action, std::string_view argument) {
  if (!element.accessibility()) return false;
  Accessible* a = &element.accessible();
  if (!a->perform || !a->enabled.peek()) return false;
  if (std::find(a->actions.begin(), a->actions.end(), action) == a->actions.end()) return false;
  a->perform(action, argument);
  return true;
}

}  // namespace qel_toolkit

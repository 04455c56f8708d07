#include "qel_toolkit/element.h"

#include <algorithm>

namespace qel_toolkit {

Element::Element(Style style) : style_(std::move(style)) {}

Element::~Element() {
  for (const ElementPtr& child : children_) child->parent_ = nullptr;
}

const std::vector<ElementPtr>& Element::children() const {
  children_node_.track();
  return children_;
}

void Element::adopt(const ElementPtr& child) {
  // An element has one place in one tree: moving it takes it out of where it was.
  if (Element* previous = child->parent_) {
    auto& siblings = previous->children_;
    auto found = std::find(siblings.begin(), siblings.end(), child);
    if (found != siblings.end()) {
      siblings.erase(found);
      previous->children_changed();
    }
  }
  child->parent_ = this;
}

void Element::children_changed() { children_node_.changed(); }

void Element::add(ElementPtr child) { insert(children_.size(), std::move(child)); }

void Element::insert(std::size_t index, ElementPtr child) {
  if (!child || child.get() == this) return;
  for (const Element* up = parent_; up != nullptr; up = up->parent_) {
    if (up == child.get()) return;  // an ancestor cannot become a child
  }
  adopt(child);
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
  children_changed();
}

void Element::remove(std::size_t index) {
  if (index >= children_.size()) return;
  children_[index]->parent_ = nullptr;
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
  children_changed();
}

void Element::replace(std::size_t index, ElementPtr child) {
  if (index >= children_.size() || !child) return;
  remove(index);
  insert(index, std::move(child));
}

void Element::clear() {
  if (children_.empty()) return;
  for (const ElementPtr& child : children_) child->parent_ = nullptr;
  children_.clear();
  children_changed();
}

Rect Element::window_geometry() const {
  Rect box = geometry();
  for (const Element* up = parent_; up != nullptr; up = up->parent_) {
    Rect outer = up->geometry();
    box.x += outer.x;
    box.y += outer.y;
  }
  return box;
}

ElementPtr make_group() { return std::make_shared<Element>(GroupStyle{}); }
ElementPtr make_rectangle() { return std::make_shared<Element>(std::in_place_type<RectangleStyle>); }
ElementPtr make_shadow() { return std::make_shared<Element>(std::in_place_type<ShadowStyle>); }
ElementPtr make_image(ImagePtr image) {
  auto element = std::make_shared<Element>(std::in_place_type<ImageStyle>);
  element->image().source.set(std::move(image));
  return element;
}
ElementPtr make_slot() { return std::make_shared<Element>(SlotStyle{}); }
ElementPtr make_pointer_area() { return std::make_shared<Element>(std::in_place_type<PointerAreaStyle>); }
ElementPtr make_focus_scope() { return std::make_shared<Element>(std::in_place_type<FocusScopeStyle>); }
ElementPtr make_flickable() { return std::make_shared<Element>(std::in_place_type<FlickableStyle>); }

Accessible& Element::accessible() {
  if (!accessible_) accessible_ = std::make_unique<Accessible>();
  return *accessible_;
}

ElementPtr make_text(std::string text) {
  auto element = std::make_shared<Element>(std::in_place_type<TextStyle>);
  element->text().text.set(std::move(text));
  return element;
}

ElementPtr make_path(std::string commands) {
  auto element = std::make_shared<Element>(std::in_place_type<PathStyle>);
  element->path().commands.set(std::move(commands));
  return element;
}

ElementPtr make_horizontal_box() {
  auto element = std::make_shared<Element>(std::in_place_type<BoxStyle>);
  element->box().axis = Axis::Horizontal;
  return element;
}

ElementPtr make_vertical_box() {
  auto element = std::make_shared<Element>(std::in_place_type<BoxStyle>);
  element->box().axis = Axis::Vertical;
  return element;
}

namespace {

struct ConditionalState {
  Element* slot = nullptr;
  std::function<ElementPtr()> make;
  Reaction reaction;

  void show(bool shown) {
    slot->clear();
    if (!shown) return;
    if (ElementPtr instance = make()) slot->add(std::move(instance));
  }
};

}  // namespace

ElementPtr make_conditional(std::function<bool()> condition, std::function<ElementPtr()> make) {
  ElementPtr slot = make_slot();
  auto state = std::make_shared<ConditionalState>();
  state->slot = slot.get();
  state->make = std::move(make);
  auto* raw = state.get();
  state->reaction =
      Reaction::watch<bool>(condition, [raw](const bool& shown) { raw->show(shown); });
  raw->show(graph::untracked(condition));
  slot->keep_alive = state;
  return slot;
}

}  // namespace qel_toolkit

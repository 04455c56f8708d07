// The element tree: elements, their kinds and slots, children added and removed, and geometry in
// the window.
#include "qel_toolkit/element.h"

#include <algorithm>
#include <new>
#include <vector>

namespace qel_toolkit {
namespace {

// A section switch frees and makes elements by the hundred. An element is over a kilobyte,
// and the system allocator serves a block that large only after merging every small block
// freed since (a torn-down card's thousands): freed element blocks are kept for the next.
class ElementBlocks {
 public:
  ~ElementBlocks() {
    gone = true;
    for (void* block : free_) ::operator delete(block);
  }
  void* take(std::size_t size) {
    if (size != size_ || free_.empty()) return ::operator new(size);
    void* block = free_.back();
    free_.pop_back();
    return block;
  }
  void give(void* block, std::size_t size) {
    if (size_ == 0) size_ = size;
    if (size != size_ || free_.size() >= kKept) {
      ::operator delete(block);
      return;
    }
    free_.push_back(block);
  }
  // Set once the thread's blocks are freed: an element outliving them frees its own.
  static thread_local bool gone;

 private:
  // About five megabytes: more than a panel's elements.
  static constexpr std::size_t kKept = 4096;
  std::size_t size_ = 0;
  std::vector<void*> free_;
};

thread_local bool ElementBlocks::gone = false;
thread_local ElementBlocks blocks;

template <class T>
struct ElementAllocator {
  using value_type = T;
  ElementAllocator() = default;
  template <class U>
  ElementAllocator(const ElementAllocator<U>&) {}
  T* allocate(std::size_t n) {
    const std::size_t size = n * sizeof(T);
    return static_cast<T*>(ElementBlocks::gone ? ::operator new(size) : blocks.take(size));
  }
  void deallocate(T* p, std::size_t n) {
    const std::size_t size = n * sizeof(T);
    if (ElementBlocks::gone) {
      ::operator delete(p);
      return;
    }
    blocks.give(p, size);
  }
  template <class U>
  bool operator==(const ElementAllocator<U>&) const {
    return true;
  }
};

template <class... Args>
ElementPtr make_element(Args&&... args) {
  return std::allocate_shared<Element>(ElementAllocator<Element>{}, std::forward<Args>(args)...);
}

}  // namespace

Element::Element(Style style) : style_(std::move(style)) {}

Element::~Element() {
  for (const ElementPtr& child : children_) child->parent_ = nullptr;
}

const Children& Element::children() const {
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
  // Most elements hold a few children: their list grows to four at once.
  if (children_.capacity() == 0) children_.reserve(4);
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

ElementPtr make_group() { return make_element(GroupStyle{}); }
ElementPtr make_rectangle() { return make_element(std::in_place_type<RectangleStyle>); }
ElementPtr make_shadow() { return make_element(std::in_place_type<ShadowStyle>); }
ElementPtr make_image(ImagePtr image) {
  auto element = make_element(std::in_place_type<ImageStyle>);
  element->image().source.set(std::move(image));
  return element;
}
ElementPtr make_slot() { return make_element(SlotStyle{}); }
ElementPtr make_pointer_area() { return make_element(std::in_place_type<PointerAreaStyle>); }
ElementPtr make_focus_scope() { return make_element(std::in_place_type<FocusScopeStyle>); }
ElementPtr make_flickable() { return make_element(std::in_place_type<FlickableStyle>); }

// Most of a card's elements that speak to assistive technology are made and dropped with it.
Accessible& Element::accessible() {
  if (!accessible_) accessible_.reset(detail::make_in_block<Accessible>());
  return *accessible_;
}

ElementPtr make_text(std::string text) {
  auto element = make_element(std::in_place_type<TextStyle>);
  element->text().text.set(std::move(text));
  return element;
}

ElementPtr make_path(std::string commands) {
  auto element = make_element(std::in_place_type<PathStyle>);
  element->path().commands.set(std::move(commands));
  return element;
}

ElementPtr make_horizontal_box() {
  auto element = make_element(std::in_place_type<BoxStyle>);
  element->box().axis = Axis::Horizontal;
  return element;
}

ElementPtr make_vertical_box() {
  auto element = make_element(std::in_place_type<BoxStyle>);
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
  auto state = std::allocate_shared<ConditionalState>(detail::BlockAllocator<ConditionalState>{});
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

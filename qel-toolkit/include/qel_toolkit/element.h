#pragma once

// The element tree. Every element has a box in logical pixels relative to its parent, layout
// constraints, an opacity and children drawn over it in order; its kind adds what it draws:
// a rectangle, a drop shadow, text, a vector path, an image, or a box layout of its children.
// Conditional elements and repeaters are slots whose children come and go with a condition or
// a list model; boxes lay a slot's children out as their own items.
//
// Placement: the children of a box get their boxes from the box's solver. Any other child
// takes x and y (0 when unset) and width and height (the parent's when unset) from its own
// properties.
//
// `Element` with `x`, `y`, `width`, `height` (unset: 0, 0 and the parent's size), layout
// constraints, stretch, `opacity`, `visible`, children in drawing order and one style:
// `RectangleStyle` (background brush, border inside the box, radius, `clip` to the rounded inner
// shape), `ShadowStyle`, `TextStyle` (family, size, weight, colour, alignment, `Wrap`,
// `Overflow::Elide`), `PathStyle` (SVG path data, view box fitted with one scale and inset by half
// the stroke width, stroke in logical pixels, caps, joins, miter limit, fill rule), `ImageStyle`
// (`ImageFit::Cover`), `BoxStyle` (horizontal or vertical, padding, spacing, alignment along and
// across; a horizontal box that `wraps` stacks its items while it is too narrow for them side by
// side). `make_conditional` and `make_repeater` (over `ListModel<T>`) give slots whose children a
// box lays out as its own items. `geometry()` is the solved box, readable in bindings;
// `window_geometry()` the same in window pixels (for hit tests).
//
// `make_pointer_area()` (`PointerAreaStyle`: enabled, cursor; `hovered`, `pressed`, `pressed_at`
// written by the window; handlers for press, release, move, click, cancel and wheel, given
// positions in the area's own pixels); `make_focus_scope()` (`FocusScopeStyle`: enabled, focus-on-
// click and Tab policies, `has_focus`, key-press, key-capture and key-release handlers that consume
// or pass, a focus-change handler); `make_flickable()` (`FlickableStyle`: offset, `interactive` for
// drag panning, `mouse_drag` off for touch-only panning, `content_size` written by the layout).
// `Element::accessible()` gives an element a role.
//
// Building on it: a new element kind joins `Element::Style` and gets its case in the layout pass
// (`src/element_layout.cc`) and the painter (`src/paint.cc`: its drawing, and in `own_ink` how far
// that drawing reaches, so partial redraws cover it); state that a window shares goes into
// `Globals`; input reaches elements through pointer areas and focus scopes. A control keeps its
// behaviour in its root's `keep_alive` and holds its elements by plain pointers, never its root.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "qel_toolkit/accessibility.h"
#include "qel_toolkit/image.h"
#include "qel_toolkit/input.h"
#include "qel_toolkit/layout.h"
#include "qel_toolkit/model.h"
#include "qel_toolkit/property.h"
#include "qel_toolkit/text.h"
#include "qel_toolkit/types.h"

namespace qel_toolkit {

class Element;
using ElementPtr = std::shared_ptr<Element>;
// An element's children: their lists come and go with the cards, from the kept blocks.
using Children = std::vector<ElementPtr, detail::BlockAllocator<ElementPtr>>;

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Center, Bottom };
enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class FillRule { NonZero, EvenOdd };
enum class ImageFit { Fill, Contain, Cover };
enum class Axis { Horizontal, Vertical };

// A rectangle: its border lies inside its box; with `clip` its children are cut to the
// rounded shape inside the border.
struct RectangleStyle {
  SharedUnset unset{};  // the element's, when it makes the style
  Property<Brush> background{Brush{Color{}}, unset};
  Property<float> border_width{0, unset};
  Property<Color> border_color{Color{}, unset};
  Property<float> border_radius{0, unset};
  Property<bool> clip{false, unset};
};

// A drop shadow of the element's box (a rounded rectangle of `radius`), moved by the offset,
// grown by `spread` and blurred over `blur` pixels: it reaches offset + spread + blur beyond
// the box and no further.
struct ShadowStyle {
  SharedUnset unset{};  // the element's, when it makes the style
  Property<Color> color{Color{}, unset};
  Property<float> offset_x{0, unset};
  Property<float> offset_y{0, unset};
  Property<float> blur{0, unset};
  Property<float> spread{0, unset};
  Property<float> radius{0, unset};
};

struct TextStyle {
  SharedUnset unset{};  // the element's, when it makes the style
  Property<std::string> text{std::string{}, unset};
  Property<FontFamily> family{FontFamily::Sans, unset};
  Property<float> font_size{13, unset};
  Property<int> font_weight{400, unset};
  Property<Color> color{Color::argb(0xFF000000), unset};
  Property<HorizontalAlignment> horizontal_alignment{HorizontalAlignment::Left, unset};
  Property<VerticalAlignment> vertical_alignment{VerticalAlignment::Top, unset};
  Property<Wrap> wrap{Wrap::NoWrap, unset};
  Property<Overflow> overflow{Overflow::Clip, unset};
};

// A path from SVG path data, its view box fitted into the element's box with one scale
// (centred), inset by half the stroke width so the stroke stays inside. An empty view box
// means the path's own bounds. Stroke widths are logical pixels, not view-box units.
struct PathStyle {
  SharedUnset unset{};  // the element's, when it makes the style
  Property<std::string> commands{std::string{}, unset};
  Property<Rect> view_box{Rect{}, unset};
  Property<Brush> fill{Brush{Color{}}, unset};
  Property<Brush> stroke{Brush{Color{}}, unset};
  Property<float> stroke_width{0, unset};
  Property<LineCap> line_cap{LineCap::Butt, unset};
  Property<LineJoin> line_join{LineJoin::Miter, unset};
  Property<float> miter_limit{4, unset};
  Property<FillRule> fill_rule{FillRule::NonZero, unset};
};

struct ImageStyle {
  SharedUnset unset{};  // the element's, when it makes the style
  Property<ImagePtr> source{ImagePtr{}, unset};
  Property<ImageFit> fit{ImageFit::Cover, unset};
};

struct BoxStyle {
  SharedUnset unset{};  // the element's, when it makes the style
  Axis axis = Axis::Horizontal;
  Property<float> spacing{0, unset};
  Property<Padding> padding{Padding{}, unset};
  Property<Alignment> alignment{Alignment::Stretch, unset};
  // Where an item whose maximum is smaller than the box sits across it: Start, End, or
  // centred (any other value).
  Property<Alignment> cross_alignment{Alignment::Center, unset};
  // A horizontal box that wraps stacks its items, wrap_spacing apart, each as wide as the box
  // allows up to its maximum and at the start, while it is narrower than they need side by
  // side; so it asks for no more width than its widest item's minimum.
  Property<bool> wraps{false, unset};
  Property<float> wrap_spacing{0, unset};
};

struct GroupStyle {};
struct SlotStyle {};

// A pointer area: hover, a press held until its release wherever the pointer goes, a click
// when the release lands inside, the cursor shape. The topmost enabled area under the pointer
// takes a press; it draws nothing. Positions given to the handlers are the area's own.
struct PointerAreaStyle {
  SharedUnset unset{};  // the element's, when it makes the style
  Property<bool> enabled{true, unset};
  Property<CursorShape> cursor{CursorShape::Default, unset};
  // Written by the window.
  Property<bool> hovered{false, unset};
  Property<bool> pressed{false, unset};
  Property<Point> pressed_at{Point{}, unset};
  std::function<void(const PointerEvent&)> on_pressed, on_released, on_moved;
  std::function<void()> on_clicked, on_cancelled;
  // A wheel turn over the area; false passes it to what encloses the area.
  std::function<bool(const PointerEvent&)> on_scrolled;
};

// A focus scope: it can hold the keyboard focus. Key presses go first to the capture handlers
// of the scopes enclosing the focused one (outermost first), then to the focused scope's
// handler and on outwards while each passes; releases go inside out only.
struct FocusScopeStyle {
  SharedUnset unset{};  // the element's, when it makes the style
  Property<bool> enabled{true, unset};
  Property<bool> focus_on_click{true, unset};
  Property<bool> focus_on_tab{true, unset};
  // Written by the window.
  Property<bool> has_focus{false, unset};
  std::function<KeyResult(const KeyEvent&)> on_key_pressed, on_key_captured, on_key_released;
  // The loser's runs before the gainer's.
  std::function<void(bool focused, FocusReason)> on_focus_changed;
};

// A flickable viewport: its children are laid out at their own size (at least the viewport's)
// and moved up and left by the offset, and drawn clipped to the viewport. The wheel moves the
// offset; so does dragging the pointer, unless `interactive` is off. With `mouse_drag` off
// only a touch drags it (a mouse drag then reaches what lies under the pointer).
struct FlickableStyle {
  SharedUnset unset{};  // the element's, when it makes the style
  Property<float> offset_x{0, unset};
  Property<float> offset_y{0, unset};
  Property<bool> interactive{true, unset};
  Property<bool> mouse_drag{true, unset};
  // Written by the layout: the extent of the children.
  Property<Size> content_size{Size{}, unset};
};

class Element {
 public:
  using Style =
      std::variant<GroupStyle, RectangleStyle, ShadowStyle, TextStyle, PathStyle, ImageStyle,
                   BoxStyle, SlotStyle, PointerAreaStyle, FocusScopeStyle, FlickableStyle>;

  explicit Element(Style style);
  // An element whose style's properties, like its own, take storage only once they change.
  template <class S>
  explicit Element(std::in_place_type_t<S>)
      : style_(std::in_place_type<S>, S{SharedUnset{&unset_node_}}) {}
  ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  std::string id;

 private:
  // What the properties below share until each first changes: most keep their first value.
  mutable graph::Node unset_node_;
  using Length = Property<std::optional<float>>;
  Length unset_length() { return Length(std::nullopt, SharedUnset{&unset_node_}); }

 public:
  Length x{unset_length()}, y{unset_length()}, width{unset_length()}, height{unset_length()};
  // Layout constraints; a set width or height fixes minimum, preferred and maximum alike,
  // and these override what the element's content asks for.
  Length min_width{unset_length()}, preferred_width{unset_length()}, max_width{unset_length()};
  Length min_height{unset_length()}, preferred_height{unset_length()}, max_height{unset_length()};
  // Unset: a box's own comes from its items (along its axis the largest, across it the
  // smallest); any other element's is 1.
  Length horizontal_stretch{unset_length()}, vertical_stretch{unset_length()};
  Property<float> opacity{1.0f, SharedUnset{&unset_node_}};
  Property<bool> visible{true, SharedUnset{&unset_node_}};

  const Style& style() const { return style_; }
  Style& style() { return style_; }
  RectangleStyle& rectangle() { return std::get<RectangleStyle>(style_); }
  ShadowStyle& shadow() { return std::get<ShadowStyle>(style_); }
  TextStyle& text() { return std::get<TextStyle>(style_); }
  PathStyle& path() { return std::get<PathStyle>(style_); }
  ImageStyle& image() { return std::get<ImageStyle>(style_); }
  BoxStyle& box() { return std::get<BoxStyle>(style_); }
  PointerAreaStyle& pointer_area() { return std::get<PointerAreaStyle>(style_); }
  FocusScopeStyle& focus_scope() { return std::get<FocusScopeStyle>(style_); }
  FlickableStyle& flickable() { return std::get<FlickableStyle>(style_); }
  bool is_slot() const { return std::holds_alternative<SlotStyle>(style_); }

  // What the element tells assistive technology; made on first use.
  Accessible& accessible();
  const Accessible* accessibility() const { return accessible_.get(); }

  // The children, in drawing order; reading them is tracked like a property.
  const Children& children() const;
  void add(ElementPtr child);
  void insert(std::size_t index, ElementPtr child);
  void remove(std::size_t index);
  void replace(std::size_t index, ElementPtr child);
  void clear();
  Element* parent() const { return parent_; }

  // The box the last layout gave the element, relative to its parent (a slot's children are
  // relative to the slot's parent).
  Rect geometry() const { return geometry_.get(); }
  // The same box in the window's logical pixels.
  Rect window_geometry() const;
  Property<Rect>& solved_geometry() { return geometry_; }

  // What a slot's condition or repeater, or a control's behaviour, keeps alive with it.
  std::shared_ptr<void> keep_alive;
  // The painter's caches (shaped text, parsed paths, shadow masks).
  std::shared_ptr<void> paint_cache;
  // What the painter kept of the last frame (what the drawing read, where it drew).
  std::shared_ptr<void> paint_record;
  // The layout pass's cache: the answers of the pass that asked last, which stand in later
  // passes while nothing they read moves.
  struct LayoutAnswers {
    std::optional<LayoutInfo> horizontal;
    // At one width, and at none: a holder asking a card's stretch at none leaves the card's
    // heights at its width cached.
    std::optional<float> vertical_width;
    LayoutInfo vertical;
    std::optional<LayoutInfo> vertical_unbounded;
    // A height at another width took the place of one asked before: that answer is gone.
    bool replaced = false;
    const LayoutInfo* find(Axis axis, std::optional<float> across) const {
      if (axis == Axis::Horizontal) return horizontal ? &*horizontal : nullptr;
      if (!across) return vertical_unbounded ? &*vertical_unbounded : nullptr;
      return vertical_width == *across ? &vertical : nullptr;
    }
  };
  struct LayoutCache {
    std::uint64_t pass = 0;
    LayoutAnswers answers;
    // What the element answered before it was last asked afresh: whoever read those answers
    // needs another look only where they moved.
    LayoutAnswers before;
  };
  LayoutCache& layout_cache() const { return layout_cache_; }
  // What the element's layout queries read, and who read their results: a binding over a
  // layout result follows it when a pass moves it.
  graph::Node& layout_results() const { return layout_results_; }

 private:
  void adopt(const ElementPtr& child);
  void children_changed();

  Style style_;
  Children children_;
  mutable graph::Node children_node_;
  Element* parent_ = nullptr;
  // What the solved box's reads depend on until a layout moves it while it is read: most
  // elements keep the box their first layout gave them, and need no storage for it. Its own
  // node, not the element's other properties': a box taking storage turns dirty only its own
  // readers, not the layout queries that read the element's lengths.
  mutable graph::Node geometry_unset_;
  Property<Rect> geometry_{Rect{}, SharedUnset{&geometry_unset_}};
  mutable LayoutCache layout_cache_;
  mutable graph::Node layout_results_;
  std::unique_ptr<Accessible, detail::DropInBlock> accessible_;
};

ElementPtr make_group();
ElementPtr make_rectangle();
ElementPtr make_shadow();
ElementPtr make_text(std::string text = {});
ElementPtr make_path(std::string commands = {});
ElementPtr make_image(ImagePtr image = {});
ElementPtr make_horizontal_box();
ElementPtr make_vertical_box();
ElementPtr make_slot();
ElementPtr make_pointer_area();
ElementPtr make_focus_scope();
ElementPtr make_flickable();

// A slot holding one element while the condition holds: made afresh each time the condition
// turns true (when reactions run), dropped when it turns false.
ElementPtr make_conditional(std::function<bool()> condition, std::function<ElementPtr()> make);

// One row handed to a repeater's maker: its data and index follow the model in place.
template <class T>
struct Row {
  Property<T> data;
  Property<int> index;
};

// A slot holding one element per row of the model: rows are made when inserted, updated in
// place when changed (the row's data property is set) and removed when removed. Replacing the
// model, or resetting it, makes every row afresh.
template <class T>
ElementPtr make_repeater(Property<ModelPtr<T>> model,
                         std::function<ElementPtr(const Row<T>&)> make);

// Layout queries, as a box asks them of its items; lengths are logical pixels. The vertical
// constraints may depend on the width given in `across` (wrapped text, boxes of it).
LayoutInfo layout_info(const Element& element, Axis axis, std::optional<float> across = {});
// The height the element asks for at a width (its preferred height there).
float height_for_width(const Element& element, float width);
// The stretch layout_info(element, axis) gives, found without measuring anything: the sizes of
// a card's texts have no part in it.
float layout_stretch(const Element& element, Axis axis);
// Lays the tree out: the element gets `box` (relative to its parent) and its descendants theirs.
void lay_out(Element& element, Rect box);

// Implementation of make_repeater.
namespace detail {

template <class T>
struct RepeaterState {
  Element* slot = nullptr;
  Property<ModelPtr<T>> model;
  std::function<ElementPtr(const Row<T>&)> make;
  // In kept blocks a few rows each: one array of a long list's rows would be a large block
  // from the system allocator, which merges every small block the last card freed first.
  std::deque<Row<T>, BlockAllocator<Row<T>>> rows;
  std::shared_ptr<void> listening;
  ModelPtr<T> shown;
  Reaction model_reaction;

  ElementPtr make_row(const ModelPtr<T>& source, std::size_t index) {
    Row<T> row{Property<T>(graph::untracked([&] { return source->at(index); })),
               Property<int>(static_cast<int>(index))};
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(index), row);
    return make(row);
  }
  void renumber() {
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].index.set(static_cast<int>(i));
  }
  void rebuild() {
    shown = model.peek();
    slot->clear();
    rows.clear();
    listening.reset();
    if (!shown) return;
    std::size_t count = graph::untracked([&] { return shown->size(); });
    for (std::size_t i = 0; i < count; ++i) slot->add(make_row(shown, i));
    listening = shown->listen([this](const ModelChange& change) { apply(change); });
  }
  void apply(const ModelChange& change) {
    switch (change.kind) {
      case ModelChange::Kind::Changed:
        if (change.index < rows.size())
          rows[change.index].data.set(graph::untracked([&] { return shown->at(change.index); }));
        break;
      case ModelChange::Kind::Inserted:
        slot->insert(change.index, make_row(shown, change.index));
        renumber();
        break;
      case ModelChange::Kind::Removed:
        if (change.index < rows.size()) {
          rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(change.index));
          slot->remove(change.index);
          renumber();
        }
        break;
      case ModelChange::Kind::Reset:
        rebuild();
        break;
    }
  }
};

}  // namespace detail

template <class T>
ElementPtr make_repeater(Property<ModelPtr<T>> model,
                         std::function<ElementPtr(const Row<T>&)> make) {
  ElementPtr slot = make_slot();
  auto state = std::allocate_shared<detail::RepeaterState<T>>(
      detail::BlockAllocator<detail::RepeaterState<T>>{});
  state->slot = slot.get();
  state->model = model;
  state->make = std::move(make);
  state->rebuild();
  auto* raw = state.get();
  state->model_reaction =
      Reaction::on_change<ModelPtr<T>>(model, [raw](const ModelPtr<T>&) { raw->rebuild(); });
  slot->keep_alive = state;
  return slot;
}

}  // namespace qel_toolkit

// The layout pass over the element tree: what each element asks for, and the boxes it gets.

#include <algorithm>

#include "layout_pass.h"
#include "qel_toolkit/blocks.h"
#include "qel_toolkit/element.h"

namespace qel_toolkit {
namespace {

thread_local std::uint64_t current_pass = 0;
// While answers are asked again (between passes), those whose sources moved are computed afresh;
// within a pass they stand as the pass found them, and the next pass follows what moved.
thread_local bool asking_again = false;

// A pass makes and drops a few short lists for each box: they take kept blocks.
template <class T>
using Scratch = std::vector<T, detail::BlockAllocator<T>>;

// The items a box lays out: its children, with each slot's children in the slot's place.
void collect_items(const Element& element, Scratch<Element*>& items) {
  for (const ElementPtr& child : element.children()) {
    if (child->is_slot()) {
      collect_items(*child, items);
    } else {
      items.push_back(child.get());
    }
  }
}

// A box's items as collect_items finds them. Most boxes hold no slot: their children are their
// items as they stand, and no list of them is made.
class Items {
 public:
  explicit Items(const Element& box) : children_(box.children()) {
    slots_ = std::any_of(children_.begin(), children_.end(),
                         [](const ElementPtr& child) { return child->is_slot(); });
    if (slots_) collect_items(box, collected_);
  }
  std::size_t size() const { return slots_ ? collected_.size() : children_.size(); }
  bool empty() const { return size() == 0; }
  Element* operator[](std::size_t i) const { return slots_ ? collected_[i] : children_[i].get(); }

  class Iterator {
   public:
    Iterator(const Items& items, std::size_t at) : items_(&items), at_(at) {}
    Element* operator*() const { return (*items_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const Items* items_;
    std::size_t at_;
  };
  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, size()}; }

 private:
  const Children& children_;
  bool slots_ = false;
  Scratch<Element*> collected_;
};

Font font_of(const TextStyle& text) {
  return {text.family.get(), text.font_size.get(), text.font_weight.get()};
}

LayoutInfo text_info(const TextStyle& text, Axis axis, std::optional<float> across) {
  TextEngine& engine = TextEngine::current();
  Font font = font_of(text);
  std::string content = text.text.get();
  Wrap wrap = text.wrap.get();
  Overflow overflow = text.overflow.get();
  if (axis == Axis::Horizontal) {
    TextMetrics metrics = engine.measure(font, content);
    float min = wrap == Wrap::WordWrap        ? metrics.min_width
                : overflow == Overflow::Elide ? 0.0f
                                              : metrics.natural_width;
    return {min, metrics.natural_width, kUnbounded, 1};
  }
  float height = 0;
  if (wrap == Wrap::WordWrap && across) {
    height = engine.height_for_width(font, content, *across);
  } else {
    // Unwrapped text is as many lines high as it has mandatory breaks, plus one.
    float line = engine.measure(font, content).line_height;
    height = line * static_cast<float>(engine.line_count(content));
  }
  return {height, height, kUnbounded, 1};
}

Padding padding_of(const BoxStyle& box) { return box.padding.get(); }

float along_padding(const Padding& p, Axis axis) {
  return axis == Axis::Horizontal ? p.left + p.right : p.top + p.bottom;
}

// What each item asks for along a row: a box asks once and solves, stacks and places from it.
Scratch<LayoutInfo> widths_asked(const Items& items) {
  Scratch<LayoutInfo> infos;
  infos.reserve(items.size());
  for (Element* item : items) infos.push_back(layout_info(*item, Axis::Horizontal));
  return infos;
}

// The width each item of a horizontal box gets when the box is `width` wide.
Scratch<Segment> solve_row(const BoxStyle& box, const Scratch<LayoutInfo>& widths, float width) {
  Padding padding = padding_of(box);
  Scratch<Segment> columns(widths.size());
  solve_axis(widths, padding.left, width - padding.left - padding.right, box.spacing.get(),
             box.alignment.get(), columns);
  return columns;
}

bool wrapping_row(const BoxStyle& box) { return box.axis == Axis::Horizontal && box.wraps.get(); }

// Whether a wrapping row of that width stacks its items: narrower than they need side by side.
bool stacks(const BoxStyle& box, const Scratch<LayoutInfo>& widths, float width) {
  Padding padding = padding_of(box);
  return width + 1e-3f < along(widths, box.spacing.get(), padding.left + padding.right).min;
}

// The stacked items' widths: each as wide as the box's inside allows, at the start.
Scratch<Segment> stacked_columns(const Scratch<LayoutInfo>& widths, float left, float inner) {
  Scratch<Segment> columns;
  columns.reserve(widths.size());
  for (const LayoutInfo& item : widths)
    columns.push_back(place_across(item, left, inner, Alignment::Start));
  return columns;
}

LayoutInfo box_info(const Element& element, const BoxStyle& box, Axis axis,
                    std::optional<float> across) {
  const Items items(element);
  Padding padding = padding_of(box);
  Scratch<LayoutInfo> infos;
  if (axis == Axis::Horizontal) {
    infos = widths_asked(items);
    if (wrapping_row(box)) {
      LayoutInfo side_by_side = along(infos, box.spacing.get(), padding.left + padding.right);
      side_by_side.min = qel_toolkit::across(infos, padding.left + padding.right).min;
      return side_by_side;
    }
  } else if (!across) {
    infos.reserve(items.size());
    for (Element* item : items) infos.push_back(layout_info(*item, Axis::Vertical));
  } else {
    infos.reserve(items.size());
    const Scratch<LayoutInfo> widths = widths_asked(items);
    if (wrapping_row(box) && stacks(box, widths, *across)) {
      auto columns = stacked_columns(widths, 0, *across - padding.left - padding.right);
      for (std::size_t i = 0; i < items.size(); ++i)
        infos.push_back(layout_info(*items[i], Axis::Vertical, columns[i].size));
      return along(infos, box.wrap_spacing.get(), padding.top + padding.bottom);
    }
    if (box.axis == Axis::Horizontal) {
      // Each item's height at the width the row gives it.
      const Scratch<Segment> columns = solve_row(box, widths, *across);
      for (std::size_t i = 0; i < items.size(); ++i)
        infos.push_back(layout_info(*items[i], Axis::Vertical, columns[i].size));
    } else {
      const float inner = *across - padding.left - padding.right;
      for (std::size_t i = 0; i < items.size(); ++i)
        infos.push_back(
            layout_info(*items[i], Axis::Vertical, place_across(widths[i], 0, inner).size));
    }
  }
  if (axis == box.axis) return along(infos, box.spacing.get(), along_padding(padding, axis));
  return qel_toolkit::across(infos, along_padding(padding, axis));
}

// A plain element asks for what the children that fill it ask for.
LayoutInfo filling_children_info(const Element& element, Axis axis, std::optional<float> across) {
  const Children& children = element.children();
  Scratch<LayoutInfo> infos;
  infos.reserve(children.size());
  for (const ElementPtr& child : children) {
    if (!child->is_slot()) {
      // Only whether the length is set matters. A bound one (a thumb's, following the content's
      // extent, which the layout solves after asking this) may move within the pass: the
      // answers are asked again then and stand where they come out as they were.
      auto& length = axis == Axis::Horizontal ? child->width : child->height;
      if (length.get()) continue;
    }
    infos.push_back(layout_info(*child, axis, across));
  }
  if (infos.empty()) return {};
  return qel_toolkit::across(infos, 0);
}

LayoutInfo intrinsic_info(const Element& element, Axis axis, std::optional<float> across) {
  const auto& style = element.style();
  if (auto* text = std::get_if<TextStyle>(&style)) return text_info(*text, axis, across);
  if (auto* box = std::get_if<BoxStyle>(&style)) return box_info(element, *box, axis, across);
  if (auto* image = std::get_if<ImageStyle>(&style)) {
    ImagePtr picture = image->source.get();
    float natural = !picture                   ? 0.0f
                    : axis == Axis::Horizontal ? float(picture->width())
                                               : float(picture->height());
    return {0, natural, kUnbounded, 1};
  }
  LayoutInfo info = filling_children_info(element, axis, across);
  // A viewport shows any part of its content: it asks for its content's size, not more.
  if (std::holds_alternative<FlickableStyle>(style)) info.min = 0;
  return info;
}

LayoutInfo compute_info(const Element& element, Axis axis, std::optional<float> across) {
  LayoutInfo info = intrinsic_info(element, axis, across);
  bool horizontal = axis == Axis::Horizontal;
  // Reading a property is not a change; the element's properties are handles.
  auto& e = const_cast<Element&>(element);
  std::optional<float> stretch = (horizontal ? e.horizontal_stretch : e.vertical_stretch).get();
  bool is_box = std::holds_alternative<BoxStyle>(element.style());
  if (stretch)
    info.stretch = *stretch;
  else if (!is_box)
    info.stretch = 1;
  if (auto fixed = (horizontal ? e.width : e.height).get())
    info.min = info.preferred = info.max = *fixed;
  if (auto min = (horizontal ? e.min_width : e.min_height).get()) info.min = *min;
  if (auto max = (horizontal ? e.max_width : e.max_height).get()) info.max = *max;
  if (auto preferred = (horizontal ? e.preferred_width : e.preferred_height).get())
    info.preferred = *preferred;
  info.max = std::max(info.max, info.min);
  info.preferred = std::clamp(info.preferred, info.min, info.max);
  return info;
}

// A flickable's children take their own size, at least the viewport's, moved by the offset.
void lay_out_flickable_content(Element& element, FlickableStyle& flickable, Rect box) {
  float offset_x = flickable.offset_x.get(), offset_y = flickable.offset_y.get();
  Size extent{0, 0};
  for (const ElementPtr& child : element.children()) {
    float width =
        child->width.get().value_or(std::max(box.width, layout_info(*child, Axis::Horizontal).min));
    float height =
        child->height.get().value_or(std::max(box.height, height_for_width(*child, width)));
    float x = child->x.get().value_or(0), y = child->y.get().value_or(0);
    lay_out(*child, {x - offset_x, y - offset_y, width, height});
    extent.width = std::max(extent.width, x + width);
    extent.height = std::max(extent.height, y + height);
  }
  flickable.content_size.set(extent);
}

// Keeps an answer of this pass; a height at a new width takes the place of the one kept.
void keep(Element::LayoutAnswers& answers, Axis axis, std::optional<float> across,
          const LayoutInfo& info) {
  if (axis == Axis::Horizontal) {
    answers.horizontal = info;
  } else if (!across) {
    answers.vertical_unbounded = info;
  } else {
    if (answers.vertical_width) answers.replaced = true;
    answers.vertical_width = *across;
    answers.vertical = info;
  }
}

// Whether an answer differs from what the same question got before the element was asked
// afresh (a question not asked then moved nothing anyone read).
bool moved(const Element::LayoutAnswers& before, Axis axis, std::optional<float> across,
           const LayoutInfo& info) {
  const LayoutInfo* was = before.find(axis, across);
  return was && !(*was == info);
}

LayoutInfo answer(const Element& element, Axis axis, std::optional<float> across, bool afresh) {
  auto& cache = element.layout_cache();
  graph::Node& results = element.layout_results();
  const auto compute = [&] { return compute_info(element, axis, across); };
  const LayoutInfo info = afresh ? results.evaluate(compute) : results.evaluate_further(compute);
  keep(cache.answers, axis, across, info);
  if (moved(cache.before, axis, across, info)) results.value_changed();
  return info;
}

// Asks again, within the pass they came from, what an element answered when something they
// read moved after: its answers keep their version when each comes out as it was.
void refresh_layout_results(void* owner) {
  const Element& element = *static_cast<const Element*>(owner);
  auto& cache = element.layout_cache();
  if (!element.layout_results().dirty() || cache.pass == 0) return;
  const Element::LayoutAnswers asked = cache.answers;
  const std::uint64_t previous = current_pass;
  const bool was_asking = asking_again;
  current_pass = cache.pass;
  asking_again = true;
  if (asked.horizontal) layout_info(element, Axis::Horizontal);
  if (asked.vertical_unbounded) layout_info(element, Axis::Vertical);
  if (asked.vertical_width) layout_info(element, Axis::Vertical, asked.vertical_width);
  current_pass = previous;
  asking_again = was_asking;
  // An answer that was replaced cannot be asked again: whoever read it looks again.
  if (asked.replaced) element.layout_results().value_changed();
}

}  // namespace

LayoutInfo layout_info(const Element& element, Axis axis, std::optional<float> across) {
  // Leaves keep their answers too: a leaf is asked again and again in a pass (by its box's
  // solving, stacking and placing, by the refresh after it), and reading its properties each
  // time costs more than keeping what they gave.
  if (current_pass == 0) return compute_info(element, axis, across);
  auto& cache = element.layout_cache();
  graph::Node& results = element.layout_results();
  // The answers are the results' own: what computing them read is their sources, whoever
  // asks, and the asker depends on the results. A binding that asks within the pass gets the
  // pass's answers and follows them when a later pass moves them. Answers that nothing they
  // read has moved under since an earlier pass stand in this one, with what they read.
  if (cache.pass != current_pass && cache.pass != 0 && !results.dirty()) {
    cache.pass = current_pass;
    cache.before = {};
  }
  // Asked again after something it read moved: where everything it read came out as it was
  // (a holder whose child's bound width moved, still set), its answers stand. What settling
  // asks again is read for the element, not for whoever asks it.
  if (cache.pass == current_pass && asking_again && results.dirty())
    graph::untracked([&] { results.settle(); });
  if (cache.pass == current_pass && !(asking_again && results.dirty())) {
    const LayoutInfo* kept = cache.answers.find(axis, across);
    const LayoutInfo info = kept ? *kept : answer(element, axis, across, false);
    // An answer whose sources moved since stands for the pass: whoever reads it looks again.
    results.track_result();
    return info;
  }
  // From an earlier pass, or asked again after something it read moved: computed afresh.
  if (cache.pass == 0) results.set_refresh(&refresh_layout_results, const_cast<Element*>(&element));
  // Only this pass's answers were read by anyone who still looks at their version.
  cache.before = cache.pass == current_pass ? cache.answers : Element::LayoutAnswers{};
  cache.answers = {};
  cache.pass = current_pass;
  const LayoutInfo info = answer(element, axis, across, true);
  results.track();
  return info;
}

// As compute_info and box_info find it with no width given, where a box's own stretch is its
// items' largest along its axis (along) or smallest across it (across).
float layout_stretch(const Element& element, Axis axis) {
  auto& e = const_cast<Element&>(element);
  if (auto stretch = (axis == Axis::Horizontal ? e.horizontal_stretch : e.vertical_stretch).get())
    return *stretch;
  auto* box = std::get_if<BoxStyle>(&element.style());
  if (!box) return 1;
  const Items items(element);
  if (items.empty()) return 1;
  const bool along_axis = axis == box->axis;
  float stretch = along_axis ? 0.0f : kUnbounded;
  for (Element* item : items) {
    const float of_item = layout_stretch(*item, axis);
    stretch = along_axis ? std::max(stretch, of_item) : std::min(stretch, of_item);
  }
  return stretch;
}

float height_for_width(const Element& element, float width) {
  return layout_info(element, Axis::Vertical, width).preferred;
}

void lay_out(Element& element, Rect box) {
  element.solved_geometry().set(box);
  if (auto* style = std::get_if<BoxStyle>(&element.style())) {
    const Items items(element);
    Padding padding = padding_of(*style);
    float inner_width = box.width - padding.left - padding.right;
    float inner_height = box.height - padding.top - padding.bottom;
    Alignment cross = style->cross_alignment.get();
    Scratch<Rect> boxes(items.size());
    const bool wrapping = wrapping_row(*style);
    Scratch<LayoutInfo> widths;
    if (style->axis == Axis::Horizontal) widths = widths_asked(items);
    if (wrapping && stacks(*style, widths, box.width)) {
      auto columns = stacked_columns(widths, padding.left, inner_width);
      Scratch<LayoutInfo> infos;
      infos.reserve(items.size());
      for (std::size_t i = 0; i < items.size(); ++i)
        infos.push_back(layout_info(*items[i], Axis::Vertical, columns[i].size));
      Scratch<Segment> rows(infos.size());
      solve_axis(infos, padding.top, inner_height, style->wrap_spacing.get(), Alignment::Start,
                 rows);
      for (std::size_t i = 0; i < items.size(); ++i)
        boxes[i] = {columns[i].position, rows[i].position, columns[i].size, rows[i].size};
    } else if (style->axis == Axis::Horizontal) {
      auto columns = solve_row(*style, widths, box.width);
      for (std::size_t i = 0; i < items.size(); ++i) {
        Segment row = place_across(layout_info(*items[i], Axis::Vertical, columns[i].size),
                                   padding.top, inner_height, cross);
        boxes[i] = {columns[i].position, row.position, columns[i].size, row.size};
      }
    } else {
      Scratch<LayoutInfo> infos;
      Scratch<Segment> columns;
      infos.reserve(items.size());
      columns.reserve(items.size());
      for (Element* item : items) {
        Segment column =
            place_across(layout_info(*item, Axis::Horizontal), padding.left, inner_width, cross);
        columns.push_back(column);
        infos.push_back(layout_info(*item, Axis::Vertical, column.size));
      }
      Scratch<Segment> rows(infos.size());
      solve_axis(infos, padding.top, inner_height, style->spacing.get(), style->alignment.get(),
                 rows);
      for (std::size_t i = 0; i < items.size(); ++i) {
        boxes[i] = {columns[i].position, rows[i].position, columns[i].size, rows[i].size};
      }
    }
    // Slots between the box and its items take the box's own area, so their children's boxes
    // stay relative to the box.
    for (const ElementPtr& child : element.children()) {
      if (child->is_slot()) child->solved_geometry().set({0, 0, box.width, box.height});
    }
    std::size_t next = 0;
    for (const ElementPtr& child : element.children()) {
      if (!child->is_slot()) {
        lay_out(*child, boxes[next++]);
        continue;
      }
      Scratch<Element*> nested;
      collect_items(*child, nested);
      for (Element* item : nested) lay_out(*item, boxes[next++]);
    }
    return;
  }
  if (auto* flickable = std::get_if<FlickableStyle>(&element.style())) {
    lay_out_flickable_content(element, *flickable, box);
    return;
  }
  for (const ElementPtr& child : element.children()) {
    if (child->is_slot()) {
      lay_out(*child, {0, 0, box.width, box.height});
      continue;
    }
    Rect placed{child->x.get().value_or(0), child->y.get().value_or(0),
                child->width.get().value_or(box.width), child->height.get().value_or(box.height)};
    lay_out(*child, placed);
  }
}

LayoutPass::LayoutPass() : previous_(current_pass) {
  static thread_local std::uint64_t counter = 0;
  current_pass = ++counter;
}

LayoutPass::~LayoutPass() { current_pass = previous_; }

}  // namespace qel_toolkit

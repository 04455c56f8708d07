// The section navigation: the sections as a scrollable column or a strip, picked by pointer or
// keys, the selected entry kept in view.
#include "qel_ui/chrome/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "qel_ui/panel/settings_panel.h"
#include "qel_ui/panel_globals.h"
#include "qel_ui/widgets/icon.h"

namespace qel_ui::chrome {

using namespace qel_toolkit;
using panel::Model;
using panel::Section;
using panel::Text;

namespace {

// Both colours share one RGB value and differ only in alpha, 0xF7 against 0, so the gradient
// between them changes transparency without shifting in hue.
constexpr std::uint32_t kFadeOpaque = 0xF715171C, kFadeClear = 0x0015171C;
constexpr std::int64_t kFadeMs = 150, kItemFadeMs = 140, kBarMs = 160;
// All four tints are white at a low alpha. A selected entry under the pointer (0x1F) is the
// strongest, then pressed (0x1A), selected (0x17) and hovered (0x0F).
constexpr std::uint32_t kItemPressed = 0x1AFFFFFF, kItemSelectedHovered = 0x1FFFFFFF,
                        kItemSelected = 0x17FFFFFF, kItemHovered = 0x0FFFFFFF;
constexpr std::uint32_t kInkBright = 0xEBFFFFFF, kInkDim = 0xA8FFFFFF;
constexpr float kItemRadius = 8, kBarRadius = 1.5f, kBarThickness = 3;
constexpr float kColumnBar = 16, kStripBar = 18, kStripBarY = 49;
constexpr float kFrameRadius = 10;
constexpr std::uint32_t kRule = 0x10FFFFFF;

// A null list counts as no rows, and a size beyond the int range is cut to the largest int, so
// callers can do their arithmetic on the result without checking the list themselves.
int row_count(const Property<Model<Section>>& sections) {
  auto list = sections.get();
  if (!list) return 0;
  return static_cast<int>(std::min<std::size_t>(list->size(), std::numeric_limits<int>::max()));
}

// The opaque stop is at 0 and the clear one at 1. The callers pass 180 for the top edge, 0 for the
// bottom, 90 for the left and 270 for the right.
Brush fade(float angle) {
  return LinearGradient{angle, {{Color::argb(kFadeOpaque), 0}, {Color::argb(kFadeClear), 1}}};
}

// The rectangle stays in the tree the whole time and only its opacity follows `shown`, so the
// animation runs both when the fade appears and when it goes.
ElementPtr make_fade(float angle, std::function<bool()> shown) {
  auto fade_rect = make_rectangle();
  fade_rect->rectangle().background.set(fade(angle));
  fade_rect->opacity.bind([shown = std::move(shown)] { return shown() ? 1.0f : 0.0f; });
  fade_rect->opacity.animate({kFadeMs, Easing::linear()});
  return fade_rect;
}

// One entry: what both forms share (background, colours, touch, accessibility).
struct ItemParts {
  ElementPtr root, touch;
  // Compares the shared selection with this row's index at each call. Bindings that call it follow
  // both values, so the background, bar, icon and label change together.
  std::function<bool()> selected;
  Property<bool> hovered, pressed;
};

// Builds the entry's root and its pointer area but doesn't join them: the column and strip makers
// add `touch` themselves, after their own content. Copies of a Property stand for one shared value
// here, which is why `parts.hovered` and `parts.pressed` keep following the area.
ItemParts make_item_parts(const Row<Section>& section, const Property<int>& current) {
  ItemParts parts;
  parts.selected = [current, index = section.index] { return current.get() == index.get(); };
  parts.touch = make_pointer_area();
  parts.touch->id = "item-touch";
  auto& area = parts.touch->pointer_area();
  area.cursor.set(CursorShape::Pointer);
  parts.hovered = area.hovered;
  parts.pressed = area.pressed;
  // Writing the index the column already holds changes nothing.
  auto pick = [current, index = section.index]() mutable {
    // Setting this local copy writes the selection shared with the rest of the navigation. The
    // index is read at the click, not at creation, so a row that has moved picks its present
    // position.
    Property<int> selected = current;
    selected.set(index.peek());
  };
  area.on_clicked = pick;

  parts.root = make_rectangle();
  parts.root->id = "item";
  auto& style = parts.root->rectangle();
  style.border_radius.set(kItemRadius);
  style.background.bind(
      [selected = parts.selected, hovered = area.hovered, pressed = area.pressed] {
        // The order of the tests decides overlaps. An entry that is selected, hovered and pressed
        // gets the pressed tint 0x1A, not 0x1F. The last case is white at zero alpha rather than
        // black, so fading in or out never darkens the entry.
        std::uint32_t tint = pressed.get()                 ? kItemPressed
                             : selected() && hovered.get() ? kItemSelectedHovered
                             : selected()                  ? kItemSelected
                             : hovered.get()               ? kItemHovered
                                                           : 0x00FFFFFF;
        return Brush{Color::argb(tint)};
      });
  style.background.animate({kItemFadeMs, Easing::ease_out()});
  Accessible& a = parts.root->accessible();
  a.role.set(Role::Tab);
  a.label.bind([data = section.data] { return data.get().title; });
  a.selected.bind(parts.selected);
  a.actions = {Action::Default};
  // The default accessibility action runs the same pick as a click, so both ways of choosing an
  // entry stay in step. Other actions and the text argument are ignored.
  a.perform = [pick](Action action, std::string_view) mutable {
    if (action == Action::Default) pick();
  };
  return parts;
}

widgets::Icon make_item_icon(const Row<Section>& section, const ItemParts& parts) {
  widgets::Icon icon = widgets::make_icon();
  icon.root->id = "icon";
  icon.path.bind([data = section.data] { return data.get().icon; });
  // Read once at creation and compared by value below. The fill therefore depends on the icon text
  // and not on the row's position, and an entry with the same icon text would be filled too.
  const Text gameplay = panel::section_list()[panel::kGameplaySection].icon;
  icon.filled.bind([data = section.data, gameplay] { return data.get().icon == gameplay; });
  // Selection wins over hover, so a selected icon keeps the accent colour under the pointer.
  // accent() is read inside the binding, which lets a change of accent reach icons that already
  // exist.
  icon.color.bind([selected = parts.selected, hovered = parts.hovered] {
    if (selected()) return Brush{accent().get()};
    return Brush{Color::argb(hovered.get() ? kInkBright : kInkDim)};
  });
  return icon;
}

// `words` serves both the visible text and the accessible label. The first bind takes a copy and
// the last one moves the function away, so that order has to stay.
ElementPtr make_item_label(std::function<Text()> words, const ItemParts& parts, float size) {
  auto label = make_text();
  label->id = "label";
  auto& text = label->text();
  text.text.bind(words);
  text.font_size.set(size);
  text.font_weight.bind([selected = parts.selected] { return selected() ? 600 : 400; });
  text.color.bind([selected = parts.selected, hovered = parts.hovered] {
    return Color::argb(selected() || hovered.get() ? kInkBright : kInkDim);
  });
  text.color.animate({kItemFadeMs, Easing::linear()});
  text.overflow.set(Overflow::Elide);
  // Lets the label become narrower than its words, which is what gives the elision above something
  // to do in a tight entry.
  label->min_width.set(0);
  Accessible& a = label->accessible();
  a.role.set(Role::Text);
  a.label.bind(std::move(words));
  return label;
}

// The bar's length, animated; the bar grows from its middle.
Property<float> bar_length(std::function<bool()> selected, float shown) {
  // The animated value is a property of its own so that a bar can bind both its size and its
  // position to it. Were only the size animated, the bar would not stay centred while growing.
  Property<float> length;
  length.bind([selected = std::move(selected), shown] { return selected() ? shown : 0.0f; });
  length.animate({kBarMs, Easing::ease_out()});
  return length;
}

ElementPtr make_bar() {
  auto bar = make_rectangle();
  bar->id = "bar";
  bar->rectangle().border_radius.set(kBarRadius);
  bar->rectangle().background.bind([accent = accent()] { return Brush{accent.get()}; });
  return bar;
}

// Lays out an entry as the bar at the left edge, then icon and title side by side. `pitch` is the
// distance from one entry's top to the next and includes the column's spacing of 2, hence the
// height of pitch - 2.
ElementPtr make_column_item(const Row<Section>& section, const Property<int>& current,
                            const Property<double>& pitch) {
  ItemParts parts = make_item_parts(section, current);
  Element& root = *parts.root;
  // The lower bound matters before layout: at height 0 column_pitch divides -1 by 1.5 and gives a
  // negative pitch, which would otherwise become a negative height.
  root.height.bind([pitch] { return std::optional(float(std::max(pitch.get() - 2, 0.0))); });
  root.min_width.set(0);
  // The bindings below belong to children of this root, so they hold a raw pointer. An ElementPtr
  // captured there would make the entry keep itself alive.
  Element* self = parts.root.get();

  auto bar = make_bar();
  Property<float> length = bar_length(parts.selected, kColumnBar);
  bar->x.set(0);
  bar->width.set(kBarThickness);
  bar->height.bind([length] { return std::optional(length.get()); });
  // Centres the bar at its current animated length. In an entry 40 high the full length of 16
  // gives y = 12, and halfway through the animation a length of 8 gives y = 16, so the middle
  // stays at 20.
  bar->y.bind(
      [self, length] { return std::optional((self->geometry().height - length.get()) / 2); });

  auto row = make_horizontal_box();
  row->box().padding.set({12, 0, 8, 0});
  row->box().spacing.set(10);
  row->box().alignment.set(Alignment::Stretch);
  // The horizontal box stretches its children in height, so the icon sits in a group of its own,
  // where it can keep its size and be centred by its y.
  auto cell = make_group();
  cell->width.set(widgets::kIconSize);
  widgets::Icon icon = make_item_icon(section, parts);
  icon.root->x.set(0);
  Element* cell_ptr = cell.get();
  // When the cell is lower than the icon, the bound at 0 pins the icon to the top instead of
  // moving it above the cell.
  icon.root->y.bind([cell_ptr] {
    return std::optional(std::max(cell_ptr->geometry().height - widgets::kIconSize, 0.0f) / 2);
  });
  cell->add(icon.root);
  auto title = make_item_label([data = section.data] { return data.get().title; }, parts, 13);
  title->text().vertical_alignment.set(VerticalAlignment::Center);
  title->horizontal_stretch.set(1);
  row->add(cell);
  row->add(title);

  root.add(bar);
  root.add(row);
  // Added last, so the pointer area lies over the bar and the row and the whole entry answers to
  // the pointer.
  root.add(parts.touch);
  return parts.root;
}

// The strip's counterpart of make_column_item: icon above label, the bar lying across the entry at
// a fixed y. Here the spacing between entries is 4, so an entry is pitch - 4 wide, and not below 0
// while the strip has no width.
ElementPtr make_strip_item(const Row<Section>& section, const Property<int>& current,
                           const Property<float>& pitch) {
  ItemParts parts = make_item_parts(section, current);
  Element& root = *parts.root;
  root.height.set(kStripItemHeight);
  auto item_width = [pitch] { return std::optional(std::max(pitch.get() - 4, 0.0f)); };
  // The minimum and the preferred width share one function, so the row can't squeeze an entry
  // below its share of the pitch. Long labels are elided instead.
  root.min_width.bind(item_width);
  root.preferred_width.bind(item_width);
  root.horizontal_stretch.set(1);
  Element* self = parts.root.get();

  auto bar = make_bar();
  Property<float> length = bar_length(parts.selected, kStripBar);
  bar->y.set(kStripBarY);
  bar->height.set(kBarThickness);
  bar->width.bind([length] { return std::optional(length.get()); });
  bar->x.bind(
      [self, length] { return std::optional((self->geometry().width - length.get()) / 2); });

  auto stack = make_vertical_box();
  stack->box().padding.set({0, 7, 0, 9});
  stack->box().spacing.set(3);
  stack->box().alignment.set(Alignment::Stretch);
  auto icon_row = make_group();
  icon_row->height.set(widgets::kIconSize);
  icon_row->min_width.set(0);
  widgets::Icon icon = make_item_icon(section, parts);
  icon.root->y.set(0);
  Element* row_ptr = icon_row.get();
  icon.root->x.bind([row_ptr] {
    return std::optional(std::max(row_ptr->geometry().width - widgets::kIconSize, 0.0f) / 2);
  });
  icon_row->add(icon.root);
  auto label = make_item_label(
      [data = section.data] {
        const Section& s = data.get();
        // An empty short label falls back to the full title. Only this label is shortened: the
        // accessible label of the entry's root stays the title.
        return s.short_label.empty() ? s.title : s.short_label;
      },
      parts, 10.5f);
  label->text().horizontal_alignment.set(HorizontalAlignment::Center);
  label->vertical_stretch.set(1);
  stack->add(icon_row);
  stack->add(label);

  root.add(bar);
  root.add(stack);
  root.add(parts.touch);
  return parts.root;
}

// What a column or strip keeps alive: its scrolling reaction.
struct Keeper {
  Reaction reaction;
};

// Scrolls now, and again after each change of the selection or of the length along the list.
void keep_in_view(Element& root, const Property<int>& selected, const Property<double>& length,
                  std::function<void()> scroll) {
  // The direct call places the list at once. It may run before layout, when the length is still 0;
  // the reaction then scrolls again as soon as the real length arrives.
  scroll();
  auto keeper = std::make_shared<Keeper>();
  // The pair only says when to scroll. The callback ignores its values, since `scroll` reads the
  // properties itself.
  keeper->reaction = Reaction::watch<std::pair<int, double>>(
      [selected, length] {
        return std::pair{selected.get(), length.get()};
      },
      [scroll](const std::pair<int, double>&) { scroll(); });
  // The root owns the reaction, so the watching ends with the column or strip it scrolls.
  root.keep_alive = keeper;
}

// Height drives everything here: the root's geometry gives `height`, that gives `pitch`, and the
// entries, the content's length and the fades follow from the two. The list sits in a flickable,
// and the fades lie over its ends.
ElementPtr make_column(const Nav& nav) {
  auto root = make_group();
  root->id = "column";
  Element* self = root.get();
  auto sections = nav.sections;
  Property<int> selected = nav.selected;
  Property<double> height;
  height.bind([self] { return double(self->geometry().height); });
  Property<double> pitch;
  pitch.bind([sections, height] { return column_pitch(row_count(sections), height.get()).pitch; });
  // Matches the box below: padding of 2 at both ends, entries of pitch - 2 and gaps of 2. Five
  // entries at a pitch of 40 take 2 + 5 * 38 + 4 * 2 + 2 = 202, which is 5 * 40 + 2. A change to
  // the padding or spacing has to be made here and in reveal too.
  auto content_height = [sections, pitch] { return row_count(sections) * pitch.get() + 2; };
  // The content is never shorter than the column itself, and a length that is not a number falls
  // back to the column's height.
  auto viewport_height = [height, content_height] {
    double wanted = content_height();
    return std::isnan(wanted) ? height.get() : std::max(height.get(), wanted);
  };

  auto flick = make_flickable();
  flick->id = "column-flick";
  auto column = make_vertical_box();
  column->id = "column-entries";
  column->box().padding.set(Padding::all(2));
  column->box().spacing.set(2);
  column->box().alignment.set(Alignment::Start);
  column->width.bind([self] { return std::optional(self->geometry().width); });
  column->height.bind([viewport_height] { return std::optional(float(viewport_height())); });
  column->add(make_repeater<Section>(sections, [selected, pitch](const Row<Section>& row) {
    return make_column_item(row, selected, pitch);
  }));
  flick->add(column);
  // The offset counts how far the list has moved past its top, from 0 upwards. reveal, settle and
  // wheel work with the negated value, which is why the sign flips wherever they are called.
  auto offset = flick->flickable().offset_y;
  auto top = make_fade(180, [offset] { return -offset.get() < 0; });
  top->id = "top-fade";
  top->height.set(kFadeExtent);
  // Shown while more than one unit of content remains below the edge. With 500 of content in a
  // height of 300, offset 150 leaves 350 > 301 and shows the fade; at the end, offset 200 leaves
  // 300 and hides it. The extra 1 absorbs rounding.
  auto bottom = make_fade(0, [offset, viewport_height, height] {
    return viewport_height() - offset.get() > height.get() + 1;
  });
  bottom->id = "bottom-fade";
  bottom->height.set(kFadeExtent);
  bottom->y.bind([height] { return std::optional(float(height.get()) - kFadeExtent); });

  // Uses peek for the height, the selection and the offset: this is a one-time computation, and it
  // writes the same offset it reads.
  auto run_reveal = [sections, selected, height, offset]() mutable {
    offset.set(float(-reveal(row_count(sections), height.peek(), selected.peek(), -offset.peek())));
  };
  keep_in_view(*root, selected, height, run_reveal);
  root->add(flick);
  root->add(top);
  root->add(bottom);
  return root;
}

// Follows make_column with width in place of height, but differs in two ways: it brings the
// selected entry to the middle instead of moving as little as possible, and it turns a vertical
// wheel into sideways scrolling.
ElementPtr make_strip(const Nav& nav) {
  auto root = make_group();
  root->id = "strip";
  Element* self = root.get();
  auto sections = nav.sections;
  Property<int> selected = nav.selected;
  Property<double> width;
  width.bind([self] { return double(self->geometry().width); });
  Property<float> pitch;
  pitch.bind([width] { return strip_pitch(width.get()); });
  // Paddings of 2, entries of pitch - 4 and gaps of 4 add up to exactly rows * pitch: five entries
  // at 60 give 2 + 5 * 56 + 4 * 4 + 2 = 300. With no rows only the two paddings remain, hence 4.
  auto content_width = [sections, pitch] {
    int rows = row_count(sections);
    return rows > 0 ? double(rows) * pitch.get() : 4.0;
  };

  auto catcher = make_pointer_area();
  catcher->id = "wheel-catcher";
  auto flick = make_flickable();
  flick->id = "strip-flick";
  auto offset = flick->flickable().offset_x;
  // Returns false when `wheel` declines the event, leaving the offset alone. Otherwise the event
  // counts as handled, even if the strip was already at its end.
  catcher->pointer_area().on_scrolled = [sections, width,
                                         offset](const PointerEvent& event) mutable {
    auto to =
        wheel(row_count(sections), width.peek(), -offset.peek(), event.delta.x, event.delta.y);
    if (!to) return false;
    offset.set(-*to);
    return true;
  };
  auto row = make_horizontal_box();
  row->id = "strip-entries";
  row->box().padding.set(Padding::all(2));
  row->box().spacing.set(4);
  row->box().alignment.set(Alignment::Stretch);
  row->width.bind([content_width] { return std::optional(float(content_width())); });
  row->height.bind([self] { return std::optional(self->geometry().height); });
  row->add(make_repeater<Section>(sections, [selected, pitch](const Row<Section>& entry) {
    return make_strip_item(entry, selected, pitch);
  }));
  flick->add(row);
  catcher->add(flick);

  auto left = make_fade(90, [offset] { return -offset.get() < 0; });
  left->id = "left-fade";
  left->width.set(kFadeExtent);
  auto right = make_fade(270, [offset, content_width, width] {
    return -offset.get() + content_width() > width.get() + 1;
  });
  right->id = "right-fade";
  right->width.set(kFadeExtent);
  right->x.bind([width] { return std::optional(float(width.get()) - kFadeExtent); });

  auto run_settle = [sections, selected, width, offset]() mutable {
    // Without a width there is no result, and the offset keeps its value until the strip is laid
    // out.
    if (auto to = settle(row_count(sections), width.peek(), selected.peek())) offset.set(-*to);
  };
  keep_in_view(*root, selected, width, run_settle);
  root->add(catcher);
  root->add(left);
  root->add(right);
  return root;
}

// Up and Left step back, Down and Right on, Home and End jump; no wrap, and a key that moves
// nothing is still taken. The arithmetic is wide: the host may write any index.
KeyResult nav_key(Property<int> selected, int rows, Key key) {
  // Widening before the arithmetic keeps now + 1 from overflowing at the largest int. An index
  // outside the list comes back step by step or at once: with 5 rows and index 9, Down gives 4 and
  // Up gives 8; from -3, Up gives 0.
  const std::int64_t now = selected.peek(), last = std::int64_t{rows} - 1;
  std::int64_t next = now;
  switch (key) {
    case Key::Up:
    case Key::Left:
      next = std::max<std::int64_t>(now - 1, 0);
      break;
    case Key::Down:
    case Key::Right:
      next = std::min(now + 1, last);
      break;
    case Key::Home:
      next = 0;
      break;
    case Key::End:
      next = last;
      break;
    default:
      return KeyResult::Pass;
  }
  // With no rows `last` is -1, so End or Down would select -1. The key is still consumed, but
  // nothing is written.
  if (rows > 0) selected.set(static_cast<int>(next));
  return KeyResult::Consume;
}

}  // namespace

// If all rows fit, the default pitch stays. Otherwise the pitch is stretched so that a whole
// number of entries plus a half fills the height, leaving an entry cut at the edge. With a
// kColumnPitch of 40, say, and a height of 201, k is floor(5 - 0.5) = 4 and the pitch 200 / 4.5,
// about 44.4. At least one and a half entries are shown, even if that makes the pitch smaller than
// kColumnPitch.
ColumnPitch column_pitch(int rows, double height) {
  ColumnPitch result;
  result.overflows = double(rows) * kColumnPitch + 2 > height;
  if (!result.overflows) return result;
  double k = std::max(std::floor((height - 1) / kColumnPitch - 0.5), 1.0);
  result.pitch = (height - 1) / (k + 0.5);
  return result;
}

// Gives the new viewport position, 0 or negative, that shows the selected entry clear of the fades
// with the least movement. Stops lie a quarter pitch into an entry; as the height holds a whole
// number of entries plus a half, about a quarter is then cut at each end.
double reveal(int rows, double height, int selected, double viewport_y) {
  auto [overflows, pitch] = column_pitch(rows, height);
  // Written as a negated comparison so that a height that is not a number also gives 0.
  if (!overflows || !(height > 0)) return 0;
  const double viewport = std::max(height, rows * pitch + 2);
  const double shown = -viewport_y;
  const double top = pitch * selected + 2, upper = top - kFadeExtent;
  // An entry already clear of both fades keeps the current position; only the clamp at the end can
  // still change it.
  double target = shown;
  if (upper < shown) {
    // Rounds down to a quarter stop, so the target never passes `upper`. At pitch 40 and upper 62,
    // q is 1 and the target 50. A target within half a pitch of the start goes to 0, so no sliver
    // of the first entry stays hidden.
    double q = std::floor(upper / pitch - 0.25);
    target = pitch * (q + 0.25);
    if (target < pitch / 2) target = 0;
  } else if (double lower = top + pitch - 2 + kFadeExtent; lower > shown + height) {
    // Rounds up, so the entry's lower edge and the fade's extent fit. At pitch 40, height 181 and
    // lower 300, q is ceil(2.725) = 3 and the target 130, showing 130 to 311. Close to the end it
    // goes all the way.
    double q = std::ceil((lower - height) / pitch - 0.25);
    target = pitch * (q + 0.25);
    if (target > (viewport - height) - pitch / 2) target = viewport - height;
  }
  return std::max(std::min(height - viewport, 0.0), std::min(-target, 0.0));
}

// The same half-entry rule as column_pitch, but applied even when all entries would fit. With a
// kStripCell of 60, say, a width of 330 gives n = 5 and a pitch of 60. A width of 0 gives a pitch
// of 0, not a division by zero, since n is at least 1.
float strip_pitch(double width) {
  double n = std::max(std::floor(width / kStripCell - 0.5), 1.0);
  return static_cast<float>(width / (n + 0.5));
}

std::optional<float> settle(int rows, double width, int selected) {
  if (!(width > 0)) return std::nullopt;
  const double p = strip_pitch(width);
  const double content = rows > 0 ? rows * p : 4.0;
  // Finds the quarter stop nearest to the position that centres the entry. At width 270, pitch 60
  // and index 5, (330 - 135) / 60 - 0.25 = 3, so t is 3.25 * 60 = 195 and the entry's centre at
  // 330 falls in the middle of the view.
  double e = std::round((p * (selected + 0.5) - width * 0.5) / p - 0.25);
  double t = (e + 0.25) * p;
  double offset = p * 0.5 > t ? 0 : t > (content - width) - p * 0.5 ? content - width : t;
  // The clamp also covers a strip whose entries all fit: content - width is then negative, and
  // both bounds become 0.
  return std::max(std::min(float(width - content), 0.0f), std::min(float(-offset), 0.0f));
}

// Takes only vertical movement: any sideways part is declined. The result is clamped but not moved
// to a stop. With 600 of content in 270, position -195 and dy -50 give -245, while dy -200 stops
// at -330.
std::optional<float> wheel(int rows, double width, float viewport_x, double dx, double dy) {
  if (!(std::abs(dx) < 0.000001)) return std::nullopt;
  if (!(std::abs(dy) >= 0.000001) || !std::isfinite(width)) return std::nullopt;
  const double content = rows > 0 ? rows * double(strip_pitch(width)) : 4.0;
  return std::max(std::min(float(width - content), 0.0f), std::min(float(viewport_x + dy), 0.0f));
}

// The root is a focus scope that takes the keys for both forms, so key handling is the same
// whichever is shown. The caller connects `sections`, `selected` and `narrow` after this returns,
// and the bindings pick the values up.
Nav make_nav() {
  Nav nav;
  nav.root = make_focus_scope();
  nav.root->id = "nav";
  auto& scope = nav.root->focus_scope();
  scope.on_key_pressed = [selected = nav.selected, sections = nav.sections](const KeyEvent& event) {
    return nav_key(selected, row_count(sections), event.key);
  };
  Accessible& a = nav.root->accessible();
  a.role.set(Role::TabList);
  a.label.set("Settings sections");

  nav.frame = make_rectangle();
  nav.frame->id = "nav-frame";
  auto& frame = nav.frame->rectangle();
  frame.border_radius.set(kFrameRadius);
  frame.border_color.bind([accent = accent()] { return accent.get(); });
  // The frame is visible only while the scope has the focus, as a border in the accent colour.
  frame.border_width.bind([focused = scope.has_focus] { return focused.get() ? 1.0f : 0.0f; });
  nav.root->add(nav.frame);

  // The makers hold the properties only: the root holds them.
  Nav shared = nav;
  shared.root = nullptr;
  shared.frame = nullptr;
  // The two conditions are opposites, so one form exists at a time. A switch builds the other form
  // anew, and its first scroll brings the selected entry into view again.
  nav.root->add(make_conditional([narrow = nav.narrow] { return !narrow.get(); },
                                 [shared] { return make_column(shared); }));
  nav.root->add(make_conditional([narrow = nav.narrow] { return narrow.get(); },
                                 [shared] { return make_strip(shared); }));
  return nav;
}

namespace {

// A Nav on the panel's sections and selection, placed in its slot by `place`.
ElementPtr make_slot_nav(panel::SettingsPanel& panel, bool narrow,
                         std::function<Rect(const Rect&)> place) {
  auto slot = make_group();
  slot->id = narrow ? "narrow-navigation" : "wide-navigation";
  Nav nav = make_nav();
  link(panel.root_state().sections, nav.sections);
  link(panel.selected_section(), nav.selected);
  nav.narrow.set(narrow);
  Element* self = slot.get();
  Element& root = *nav.root;
  root.x.bind([self, place] { return std::optional(place(self->geometry()).x); });
  root.y.bind([self, place] { return std::optional(place(self->geometry()).y); });
  root.width.bind([self, place] { return std::optional(place(self->geometry()).width); });
  root.height.bind([self, place] { return std::optional(place(self->geometry()).height); });
  slot->add(nav.root);
  return slot;
}

}  // namespace

ElementPtr make_wide_navigation(panel::SettingsPanel& panel) {
  return make_slot_nav(panel, false, [](const Rect& slot) {
    // Leaves 12 above and 10 below: a slot 600 high gives a height of 578. Below a slot height of
    // 104 the navigation stays at 82.
    return Rect{10, 12, 144, std::max(slot.height - 22, 82.0f)};
  });
}

ElementPtr make_narrow_navigation(panel::SettingsPanel& panel) {
  return make_slot_nav(panel, true, [](const Rect& slot) {
    // Leaves 8 at each side and above, and 6 below. A slot 72 high gives exactly the minimum of
    // 58.
    return Rect{8, 8, std::max(slot.width - 16, 0.0f), std::max(slot.height - 14, 58.0f)};
  });
}

// The panel is not used; the parameter is there because the slot calls its makers with it.
ElementPtr make_navigation_rule(panel::SettingsPanel&) {
  auto rule = make_rectangle();
  rule->id = "navigation-rule";
  rule->rectangle().background.set(Color::argb(kRule));
  return rule;
}

ElementPtr make_strip_divider(panel::SettingsPanel&) {
  auto divider = widgets::make_divider();
  divider->id = "strip-divider";
  return divider;
}

// Stores the makers only. No element is built until a slot's maker is called.
void add_navigation(panel::PanelSlots& slots) {
  slots.wide_navigation = make_wide_navigation;
  slots.narrow_navigation = make_narrow_navigation;
  slots.navigation_rule = make_navigation_rule;
  slots.strip_divider = make_strip_divider;
}

}  // namespace qel_ui::chrome

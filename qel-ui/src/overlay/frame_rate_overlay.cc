// The frame-rate overlay's elements: the status chips and the notice card with its icon or badge,
// title and detail.
#include "qel_ui/overlay/frame_rate_overlay.h"

#include <algorithm>

#include "qel_toolkit/text.h"
#include "qel_ui/panel_globals.h"

namespace qel_ui::overlay {

using namespace qel_toolkit;

namespace {

// These fonts serve measuring alone. Their size and weight have to match what make_hud_text sets,
// and the counter's family what make_counter_chip sets, or a measured width would not fit the text
// as drawn.
constexpr Font kTitleFont{FontFamily::Sans, kHudTextSize, kHudTextWeight};
constexpr Font kCounterFont{FontFamily::Mono, kHudTextSize, kHudTextWeight};

// Sets plain values, so it suits parts whose geometry stays put; parts that shift with the badge
// go through place_on_card.
void place(Element& element, float x, float y, float width, float height) {
  element.x.set(x);
  element.y.set(y);
  element.width.set(width);
  element.height.set(height);
}

// The kind icon's path and colour; any kind but the three others is a success.
const char* kind_path(int kind) {
  switch (kind) {
    case kKindFailure:
      return kAlertPath;
    case kKindAchievement:
      return kTrophyPath;
    case kKindInfo:
      return kInfoPath;
    default:
      return kCheckPath;
  }
}

// Keep the cases in step with kind_path, which also takes an unknown kind for a success. The info
// colour is read from the accent property inside the call, so a binding that calls this follows a
// change of accent.
Color kind_color(int kind) {
  switch (kind) {
    case kKindFailure:
      return Color::argb(kFailureColor);
    case kKindAchievement:
      return Color::argb(kGold);
    case kKindInfo:
      return accent().get();
    default:
      return Color::argb(kSuccessColor);
  }
}

}  // namespace

// Leaves the size to the caller. The child may be null: notice_card starts from an empty chip and
// adds its parts afterwards.
ElementPtr make_hud_chip(ElementPtr child) {
  ElementPtr chip = make_rectangle();
  chip->id = "HudChip::root";
  RectangleStyle& style = chip->rectangle();
  style.background.set(Color::argb(kChipFill));
  style.border_width.set(1);
  style.border_color.set(Color::argb(kChipBorder));
  style.border_radius.set(kChipRadius);
  if (child) chip->add(std::move(child));
  return chip;
}

// Text, horizontal alignment and size are left to the caller. The role set here suits a text that
// stands alone; title_line takes it away again.
ElementPtr make_hud_text() {
  ElementPtr text = make_text();
  text->id = "HudText::root";
  TextStyle& style = text->text();
  style.color.set(Color::argb(kHudTextColor));
  style.font_size.set(kHudTextSize);
  style.font_weight.set(kHudTextWeight);
  style.vertical_alignment.set(VerticalAlignment::Center);
  text->accessible().role.set(Role::Text);
  return text;
}

// Returns the whole Icon rather than its root alone, so that a caller can still bind the path and
// colour, as kind_icon does.
widgets::Icon make_hud_icon(std::string path) {
  widgets::Icon icon = widgets::make_icon(std::move(path));
  icon.root->id = "Icon::root";
  icon.color.set(Brush{Color::argb(kHudTextColor)});
  return icon;
}

ElementPtr make_counter_chip(Property<std::string> counter) {
  ElementPtr text = make_hud_text();
  text->text().family.set(FontFamily::Mono);
  text->text().horizontal_alignment.set(HorizontalAlignment::Center);
  text->text().text.bind([=] { return counter.get(); });
  // Centred at its own size, so a text wider than the chip passes both edges alike.
  text->width.bind([=] {
    // The larger of the two widths wins, so a minimum of 40 beats a natural width of 38.
    TextMetrics m = TextEngine::current().measure(kCounterFont, counter.get());
    return std::max(m.min_width, m.natural_width);
  });
  text->height.bind(
      [=] { return TextEngine::current().measure(kCounterFont, counter.get()).line_height; });
  // The two position bindings live in the element they read. They hold a plain pointer, because an
  // ElementPtr captured there would make the element keep itself alive.
  Element* raw = text.get();
  // Half of what is left over goes on the left. A text 10 wider than the chip gets x = -5 and so
  // sticks out by 5 on both sides; a width not yet set counts as 0.
  text->x.bind([raw] { return (kCounterWidth - raw->width.get().value_or(0)) / 2; });
  text->y.bind([raw] { return (kChipHeight - raw->height.get().value_or(0)) / 2; });
  ElementPtr chip = make_hud_chip(std::move(text));
  chip->width.set(kCounterWidth);
  chip->height.set(kChipHeight);
  return chip;
}

ElementPtr make_icon_chip(const char* path, const char* label) {
  widgets::Icon icon = make_hud_icon(path);
  place(*icon.root, 8, 8, 16, 16);
  ElementPtr chip = make_hud_chip(icon.root);
  // The tree takes just the icon's root. The chip holds a copy of the Icon so that its other parts
  // last as long as the chip, not merely until this function returns.
  chip->keep_alive = std::make_shared<widgets::Icon>(icon);
  chip->width.set(kIconChipSide);
  chip->height.set(kIconChipSide);
  chip->accessible().role.set(Role::Image);
  chip->accessible().label.set(label);
  return chip;
}

namespace {

// The card's computed switches and its width, as the card's parts read them.
struct CardLayout {
  // The code relies on copies of a Property sharing one value: notice_card binds the width on its
  // own copy, and the parts it hands the layout to read the result.
  Property<bool> has_badge, two_lines;
  Property<float> width;
};

// Where a part of the card lies, by its left, top and height and the margin it leaves on the
// card's right.
struct CardPlace {
  // No width is stored, because it follows from the card's: what remains after the left offset and
  // the right margin.
  float x, y, height, right;
};

// Places a part of the card as the badge beside it asks: `with_badge` while one shows.
void place_on_card(Element& part, const CardLayout& layout, CardPlace with_badge,
                   CardPlace without) {
  const Property<bool> has_badge = layout.has_badge;
  const Property<float> card_width = layout.width;
  // Chosen inside the bindings, so when has_badge flips, position and size all switch together and
  // the part need not be built again.
  const auto place = [=] { return has_badge.get() ? with_badge : without; };
  part.x.bind([=] { return place().x; });
  part.y.bind([=] { return place().y; });
  part.height.bind([=] { return place().height; });
  // On a card 300 wide, the detail's place with a badge {72, 32, 32, 12} gives 300 - 72 - 12 =
  // 216; without one, {34, 30, 34, 12} gives 254.
  part.width.bind([=] { return card_width.get() - place().x - place().right; });
}

// The row of status chips along the window's top, each shown while its switch is on.
ElementPtr chip_row(const OverlayProperties& p, Property<float> window_width) {
  ElementPtr row = make_horizontal_box();
  row->id = "chip-row";
  row->x.set(0);
  row->y.set(0);
  row->height.set(kChipHeight);
  row->width.bind([=] { return window_width.get(); });
  row->box().spacing.set(kChipSpacing);
  row->box().alignment.set(Alignment::Start);
  // The lambdas capture p by value because they can run after this function has returned. The
  // three switches are independent, so several chips can show at once, in the order they are added
  // here.
  row->add(make_conditional([=] { return p.show_fps.get(); },
                            [=] {
                              ElementPtr chip = make_counter_chip(p.counter);
                              chip->id = "counter-chip";
                              return chip;
                            }));
  row->add(make_conditional([=] { return p.fast_forward.get(); },
                            [] {
                              ElementPtr chip = make_icon_chip(kFastForwardPath, "Fast-forwarding");
                              chip->id = "fast-forward-chip";
                              return chip;
                            }));
  row->add(make_conditional([=] { return p.rewinding.get(); },
                            [] {
                              ElementPtr chip = make_icon_chip(kRewindPath, "Rewinding");
                              chip->id = "rewind-chip";
                              return chip;
                            }));
  return row;
}

// The achievement's badge picture, clipped to its rounded square.
ElementPtr badge_picture(const OverlayProperties& p) {
  ElementPtr badge = make_rectangle();
  badge->id = "badge";
  // The square fills the two-line card's height of 72 with equal margins: 10 + 52 + 10.
  place(*badge, 10, 10, 52, 52);
  badge->rectangle().border_radius.set(6);
  // Without the clip the picture's square corners would show outside the rounded ones.
  badge->rectangle().clip.set(true);
  ElementPtr image = make_image();
  image->id = "badge-image";
  place(*image, 0, 0, 52, 52);
  image->image().fit.set(ImageFit::Cover);
  // Bound rather than set, so a new notice with another badge changes the picture in place.
  image->image().source.bind([=] { return p.notice_badge.get(); });
  badge->add(image);
  return badge;
}

// The badge's gold frame, drawn over the picture.
ElementPtr badge_frame() {
  ElementPtr frame = make_rectangle();
  frame->id = "badge-frame";
  // Position, size and radius repeat those in badge_picture; change both together or the frame
  // will no longer follow the picture's edge.
  place(*frame, 10, 10, 52, 52);
  frame->rectangle().border_radius.set(6);
  frame->rectangle().border_width.set(1);
  frame->rectangle().border_color.set(Color::argb(kBadgeFrameColor));
  return frame;
}

// The notice kind's 16-pixel icon, centred in the line's height.
ElementPtr kind_icon(const OverlayProperties& p) {
  ElementPtr holder = make_vertical_box();
  holder->id = "kind-icon";
  holder->width.set(16);
  holder->height.set(32);
  holder->box().alignment.set(Alignment::Center);
  // The path starts empty because the binding below supplies it. One icon then serves whatever
  // kind the notice has, and changes shape and colour when the notice is replaced.
  widgets::Icon icon = make_hud_icon({});
  icon.root->width.set(16);
  icon.root->height.set(16);
  icon.path.bind([=] { return std::string(kind_path(p.notice_kind.get())); });
  icon.color.bind([=] { return Brush{kind_color(p.notice_kind.get())}; });
  holder->add(icon.root);
  // Path and colour are bound on this Icon and not on the element in the tree, so the holder keeps
  // it for its own lifetime.
  holder->keep_alive = std::make_shared<widgets::Icon>(icon);
  return holder;
}

// The card's first line: the kind icon (none beside a badge) and the title, elided.
ElementPtr title_line(const OverlayProperties& p, const CardLayout& layout) {
  const Property<bool> has_badge = layout.has_badge;
  ElementPtr line = make_horizontal_box();
  line->id = "FrameRateOverlay::line";
  // The offsets line the title up with the detail below it. With a badge the line starts at 62 and
  // its padding adds 10, giving 72, the detail's left there. Without one, padding 10, icon 16 and
  // spacing 8 give 34, again the detail's left.
  place_on_card(*line, layout, {62, 4, 32, 0}, {0, 0, 32, 0});
  line->box().padding.set(Padding{10, 0, 12, 0});
  line->box().spacing.set(8);
  line->box().alignment.set(Alignment::Stretch);
  line->add(make_conditional([=] { return !has_badge.get(); }, [=] { return kind_icon(p); }));
  ElementPtr title = make_hud_text();
  title->id = "title";
  title->text().text.bind([=] { return p.notice_title.get(); });
  title->text().overflow.set(Overflow::Elide);
  // The card's accessible label already carries the whole notice, so the title has no role of its
  // own; otherwise it would be announced twice.
  title->accessible().role.set(Role::None);
  title->height.set(32);
  // Lets the title become narrower than its text, so that a long one is elided instead of pushing
  // the line past the card's edge.
  title->min_width.set(0);
  line->add(title);
  return line;
}

// The detail under the title, word-wrapped and elided.
ElementPtr detail_text(const OverlayProperties& p, const CardLayout& layout) {
  ElementPtr detail = make_text();
  detail->id = "detail";
  TextStyle& style = detail->text();
  style.text.bind([=] { return p.notice_detail.get(); });
  style.color.set(Color::argb(kDetailColor));
  style.font_size.set(kDetailSize);
  style.wrap.set(Wrap::WordWrap);
  style.overflow.set(Overflow::Elide);
  // Both places end at 64 of the card's 72 (32 + 32 and 30 + 34), which leaves 8 below the text.
  // The lefts match the title's; see title_line.
  place_on_card(*detail, layout, {72, 32, 32, 12}, {34, 30, 34, 12});
  return detail;
}

// The notice card, under the chips when any shows.
ElementPtr notice_card(const OverlayProperties& p, CardLayout layout, Property<float> window_width,
                       Property<bool> any_chip) {
  const Property<bool> has_badge = layout.has_badge, two_lines = layout.two_lines;
  // A one-line card is as wide as its line asks: 10, the icon, 8, the title, 12.
  layout.width.bind([=] {
    float full = window_width.get();
    // A card with a detail takes the full width, since the detail wraps to whatever width it gets
    // and has none of its own to ask for.
    if (two_lines.get()) return full;
    float title = TextEngine::current().measure(kTitleFont, p.notice_title.get()).natural_width;
    // The 22 is the line's left and right padding, 10 + 12. A title 100 wide beside an icon asks
    // for 100 + 22 + 24 = 146; in a window 120 wide the card stops at 120 and the title is elided.
    float line = title + 22 + (has_badge.get() ? 0 : 16 + 8);
    return std::min(full, line);
  });
  const Property<float> card_width = layout.width;
  ElementPtr card = make_hud_chip();
  card->id = "card";
  card->x.set(0);
  // The card moves up to the top edge as soon as the last chip goes.
  card->y.bind([=] { return any_chip.get() ? kChipHeight + kChipSpacing : 0.0f; });
  card->height.bind([=] { return two_lines.get() ? 72.0f : 32.0f; });
  card->width.bind([=] { return card_width.get(); });
  card->accessible().role.set(Role::Text);
  // The label is the joined title and detail that FrameRateUi::show puts into notice, not the two
  // separate properties.
  card->accessible().label.bind([=] { return p.notice.get(); });
  // The order of these adds matters: the frame has to come after the picture to lie over it.
  card->add(make_conditional([=] { return has_badge.get(); }, [=] { return badge_picture(p); }));
  card->add(make_conditional([=] { return has_badge.get(); }, [] { return badge_frame(); }));
  card->add(title_line(p, layout));
  card->add(
      make_conditional([=] { return two_lines.get(); }, [=] { return detail_text(p, layout); }));
  return card;
}

}  // namespace

// Keeps the window by reference and uses it again in the destructor, so the window must outlive
// the overlay. The element tree is built in create.
FrameRateOverlay::FrameRateOverlay(Window& window) : window_(window) {}

std::unique_ptr<FrameRateOverlay> FrameRateOverlay::create(Window& window) {
  std::unique_ptr<FrameRateOverlay> made(new FrameRateOverlay(window));
  FrameRateOverlay& overlay = *made;
  // A copy, but one that shares its values with overlay.properties: what the driver sets there
  // later reaches the bindings made here.
  OverlayProperties p = overlay.properties;
  overlay.has_badge_.bind([=] {
    ImagePtr badge = p.notice_badge.get();
    // The null test has to come before the width. An achievement without a usable picture counts
    // as having no badge and shows the trophy icon instead.
    return p.notice_kind.get() == kKindAchievement && badge && badge->width() >= 1;
  });
  Property<bool> has_badge = overlay.has_badge_;
  // A badge forces the tall card. Otherwise a detail is needed and the kind must not be a success:
  // an info notice with a detail gets two lines, a success with the same detail stays at one,
  // though its label still includes the detail.
  overlay.two_lines_.bind([=] {
    return has_badge.get() ||
           (p.notice_kind.get() != kKindSuccess && !p.notice_detail.get().empty());
  });
  Property<bool> two_lines = overlay.two_lines_;
  Property<float> window_width = window.width();
  Property<bool> any_chip;
  any_chip.bind([=] { return p.show_fps.get() || p.fast_forward.get() || p.rewinding.get(); });

  // The window's root stays transparent: only the chips and the card cover the game.
  ElementPtr root = make_group();
  root->id = "FrameRateOverlay::root";
  // Hidden until show is called, which lets the driver give the window its size first.
  root->visible.set(false);
  root->add(chip_row(p, window_width));
  // An empty notice text is what takes the card away; clearing the title or detail alone would
  // leave it up.
  root->add(
      make_conditional([=] { return !p.notice.get().empty(); },
                       [=] {
                         // The layout's width goes in unbound; notice_card binds it before the
                         // parts read it.
                         return notice_card(p, {has_badge, two_lines, {}}, window_width, any_chip);
                       }));
  window.root().add(root);
  // Kept for show and for the destructor, which looks for this very element.
  overlay.root_ = root;
  return made;
}

FrameRateOverlay::~FrameRateOverlay() {
  const auto& children = window_.root().children();
  // Searches by identity, because the root's place among the window's children may have changed
  // since it was added. The loop must stop after the removal, which changes the list being walked.
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i] == root_) {
      window_.root().remove(i);
      break;
    }
  }
}

void FrameRateOverlay::show() { root_->visible.set(true); }

}  // namespace qel_ui::overlay

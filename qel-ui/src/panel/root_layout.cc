// The panel root's element tree: frame, header, divider, body with the section scroll view and
// its cards column, and the conditional children in their places.
#include "root_layout.h"

#include <algorithm>

#include "qel_ui/chrome/header_buttons.h"
#include "qel_ui/widgets/icon.h"

namespace qel_ui::panel {

using namespace qel_toolkit;

namespace {

constexpr std::uint32_t kFrameBackground = 0xF715171C, kFrameBorder = 0x17FFFFFF;
constexpr float kFrameRadius = 14;

constexpr Padding kHeaderPadding{16, 13, 13, 13};
constexpr float kHeaderSpacing = 12;
// The icon is centred in the badge by these numbers: 7 + 20 + 7 = 34. Change them together.
constexpr float kBadgeSize = 34, kBadgeRadius = 9, kBadgeIconSize = 20, kBadgeIconInset = 7;
constexpr float kBadgeFill = 0.14f, kBadgeBorder = 0.30f;
constexpr const char* kBadgeIcon =
    "M12 2.6 L20.2 7.3 L20.2 16.7 L12 21.4 L3.8 16.7 L3.8 7.3 Z M12 8.4 A3.6 3.6 0 1 1 11.99 8.4 Z";
constexpr float kTitleSize = 17, kTitleSpacing = 1;
constexpr int kTitleWeight = 650;
constexpr std::uint32_t kTitleColor = 0xEBFFFFFF;

constexpr float kNavigationColumnWidth = 164, kNavigationMinHeight = 104, kRuleWidth = 1;
constexpr float kStripHeight = 72, kStripDividerHeight = 1;
constexpr float kScrollMinSize = 50;

constexpr Padding kCardsPadding{16, 8, 20, 16};
constexpr float kCardsSpacing = 12;

// For children of a parent that does not lay them out itself, such as the icon inside the badge's
// rectangle.
void placed_at(Element& element, float x, float y, float width, float height) {
  element.x.set(x);
  element.y.set(y);
  element.width.set(width);
  element.height.set(height);
}

ElementPtr make_badge(RootElements& e) {
  e.badge = make_rectangle();
  e.badge->id = "badge";
  e.badge->width.set(kBadgeSize);
  e.badge->height.set(kBadgeSize);
  auto& style = e.badge->rectangle();
  style.border_radius.set(kBadgeRadius);
  style.border_width.set(1);
  // The bindings below hold their own copy of the accent property, so fill, border and icon all
  // follow when the accent changes.
  auto accent = qel_ui::accent();
  style.background.bind([accent] { return Brush{accent.get().with_alpha(kBadgeFill)}; });
  style.border_color.bind([accent] { return accent.get().with_alpha(kBadgeBorder); });
  widgets::Icon icon = widgets::make_icon(kBadgeIcon);
  icon.color.bind([accent] { return Brush{accent.get()}; });
  e.badge_icon = icon.root;
  placed_at(*e.badge_icon, kBadgeIconInset, kBadgeIconInset, kBadgeIconSize, kBadgeIconSize);
  e.badge->add(e.badge_icon);
  return e.badge;
}

// Stores both the title and its column in e. The column's horizontal stretch makes it take up the
// spare width, which pushes the two button slots and Close to the header's right end.
ElementPtr make_title_column(RootElements& e) {
  e.title = make_text(kPanelTitle);
  e.title->id = "title";
  auto& text = e.title->text();
  text.font_size.set(kTitleSize);
  text.font_weight.set(kTitleWeight);
  text.color.set(Color::argb(kTitleColor));
  e.title->vertical_stretch.set(0);  // its natural height, centred by the column
  Accessible& a = e.title->accessible();
  a.role.set(Role::Text);
  a.label.set(kPanelTitle);

  e.title_column = make_vertical_box();
  e.title_column->id = "title-column";
  e.title_column->box().alignment.set(Alignment::Center);
  e.title_column->box().spacing.set(kTitleSpacing);
  e.title_column->min_width.set(0);  // all the width the row leaves, and no more
  e.title_column->horizontal_stretch.set(1);
  e.title_column->add(e.title);
  return e.title_column;
}

// The Close button, in a column of the header's inner height that centres it.
ElementPtr make_close_column(SettingsPanel& panel, RootElements& e) {
  // The button's parts are copied into e one by one, so code that holds the RootElements can reach
  // them without searching the tree.
  chrome::IconButton close = chrome::make_close_button(panel);
  e.close_button = close.root;
  e.close_touch = close.touch;
  e.close_icon = close.icon;
  e.close_focus = close.focus;
  e.close_column = chrome::make_button_wrapper(e.close_button);
  e.close_column->id = "close-column";
  return e.close_column;
}

ElementPtr make_header(SettingsPanel& panel, RootElements& e) {
  e.header = make_horizontal_box();
  e.header->id = "header";
  auto& box = e.header->box();
  box.padding.set(kHeaderPadding);
  box.spacing.set(kHeaderSpacing);
  // The badge keeps to the top padding; the columns span the inner height.
  box.cross_alignment.set(Alignment::Start);
  e.header->vertical_stretch.set(0);
  // The slots hold the buttons' places in the row while they are empty;
  // create_conditional_children fills them later. They must be made before the list below, which
  // copies the pointers.
  e.reset_slot = make_slot();
  e.quit_slot = make_slot();
  // A braced list is evaluated from left to right, so the badge, the title column and the Close
  // column are built, and their fields in e filled, in the order they appear on screen.
  for (auto& child : {make_badge(e), make_title_column(e), e.reset_slot, e.quit_slot,
                      make_close_column(panel, e)}) {
    e.header->add(child);
  }
  return e.header;
}

// The cards column sits in a content box as wide as the viewport and as tall as the larger
// of the viewport and what the cards need at that width.
ElementPtr make_cards(RootElements& e) {
  e.cards_column = make_vertical_box();
  e.cards_column->id = "cards";
  auto& box = e.cards_column->box();
  box.padding.set(kCardsPadding);
  box.spacing.set(kCardsSpacing);
  box.alignment.set(Alignment::Start);
  // Taken by reference, so the new slot lands in e.card_slots. The order here is the order down
  // the column, and slot i later receives the card of rule i.
  for (auto& slot : e.card_slots) {
    slot = make_slot();
    e.cards_column->add(slot);
  }
  // The column's own limits come from the cards, not from their holders (which ignore the
  // cards' width limits so that every card gets the column's width).
  Element* column = e.cards_column.get();
  auto cards = [column] {
    std::vector<Element*> shown;
    // The four levels mirror how a card gets here: slot, the conditional from add_conditional, the
    // holder from hold_card, then the card. Adding or dropping a level there without changing this
    // walk would make it collect the wrong elements. A hidden card simply has no holder to find.
    for (const ElementPtr& place : column->children()) {
      for (const ElementPtr& conditional : place->children()) {
        for (const ElementPtr& holder : conditional->children()) {
          for (const ElementPtr& card : holder->children()) shown.push_back(card.get());
        }
      }
    }
    return shown;
  };
  // Found once for the four limits that read it.
  Property<LayoutInfo> cards_across;
  cards_across.bind([cards] {
    std::vector<LayoutInfo> infos;
    for (Element* card : cards()) infos.push_back(layout_info(*card, Axis::Horizontal));
    // The column's own side padding, 16 + 20 = 36, goes in as well, so that the limits describe
    // the whole column and not just its inner width.
    return across(infos, kCardsPadding.left + kCardsPadding.right);
  });
  e.cards_column->min_width.bind([cards_across] { return std::optional(cards_across.get().min); });
  e.cards_column->preferred_width.bind(
      [cards_across] { return std::optional(cards_across.get().preferred); });
  e.cards_column->max_width.bind([cards_across] { return std::optional(cards_across.get().max); });
  e.cards_column->horizontal_stretch.bind(
      [cards_across] { return std::optional(cards_across.get().stretch); });
  // Adds up the stretch of the cards on show, so the column wants extra height as soon as one of
  // its cards does; with no cards the sum is 0.
  e.cards_column->vertical_stretch.bind([cards] {
    float sum = 0;
    for (Element* card : cards()) sum += layout_stretch(*card, Axis::Vertical);
    return std::optional(sum);
  });
  // Lets the column grow to fill a content box that is taller than the cards need.
  e.cards_column->max_height.set(kUnbounded);

  e.cards_viewport_content = make_group();
  e.cards_viewport_content->id = "cards-content";
  e.cards_viewport_content->add(e.cards_column);
  return e.cards_viewport_content;
}

ElementPtr make_section_scroll(SettingsPanel& panel, RootElements& e) {
  // make_cards runs first and sets e.cards_column, which the height binding below depends on.
  e.section_scroll = make_scroll_view(make_cards(e));
  ScrollView& view = e.section_scroll;
  view.root->id = "section-scroll";
  view.root->min_width.set(kScrollMinSize);
  view.root->min_height.set(kScrollMinSize);
  view.root->vertical_stretch.set(1);
  // Dragging with the mouse scrolls in the narrow layout and is off in the wide one. The property
  // is captured by value, so the setting follows a change of layout.
  view.mouse_drag.bind([wide = panel.wide_layout()] { return !wide.get(); });

  Element* viewport = view.viewport.get();
  Element* column = e.cards_column.get();
  // Tied to the viewport's width, so the content does not scroll sideways; the cards have to fit
  // the width they get.
  view.content->width.bind([viewport] { return std::optional(viewport->geometry().width); });
  // The cards are measured at the width actually shown, since wrapped text needs more height when
  // narrow. In a viewport 400 high, cards that need 650 make the content 650 and it scrolls; cards
  // that need 300 leave it at 400, with nothing to scroll.
  view.content->height.bind([viewport, column] {
    Rect shown = viewport->geometry();
    return std::optional(
        std::max(shown.height, layout_info(*column, Axis::Vertical, shown.width).min));
  });

  Accessible& a = view.root->accessible();
  a.role.set(Role::TabPanel);
  // Names the tab panel after the current section, and the name changes along with the selection.
  a.label.bind([title = panel.root_state().section_title] { return title.get(); });
  return view.root;
}

ElementPtr make_body(SettingsPanel& panel, RootElements& e) {
  // Takes no height, and neither a click nor Tab gives it focus. It sits directly before the
  // scroll view, so it marks the point where the section's content begins.
  e.section_start = make_focus_scope();
  e.section_start->id = "section-start";
  e.section_start->height.set(0);
  e.section_start->focus_scope().focus_on_click.set(false);
  e.section_start->focus_scope().focus_on_tab.set(false);

  e.content_column = make_vertical_box();
  e.content_column->id = "content";
  e.content_column->min_width.set(0);  // the scroll view keeps its 50 on its own
  e.content_column->horizontal_stretch.set(1);
  // The slots for both layouts are built once, and the conditions in create_conditional_children
  // decide which are filled: here the strip above the cards, further down the column beside them.
  // Changing the layout therefore leaves the scroll view and its cards in place.
  e.narrow_navigation_slot = make_slot();
  e.strip_divider_slot = make_slot();
  for (auto& child : {e.narrow_navigation_slot, e.strip_divider_slot, e.section_start,
                      make_section_scroll(panel, e)}) {
    e.content_column->add(child);
  }

  e.body = make_horizontal_box();
  e.body->id = "body";
  e.body->vertical_stretch.set(1);
  e.wide_navigation_slot = make_slot();
  e.navigation_rule_slot = make_slot();
  // Navigation, rule, content from left to right. In the narrow layout the first two slots are
  // empty.
  for (auto& child : {e.wide_navigation_slot, e.navigation_rule_slot, e.content_column}) {
    e.body->add(child);
  }
  return e.body;
}

}  // namespace

// Builds the fixed skeleton with empty slots and returns handles to its elements. Pass the result
// to create_conditional_children, which puts the changing parts into those slots.
RootElements build_root_layout(SettingsPanel& panel) {
  RootElements e;
  e.frame = make_rectangle();
  e.frame->id = "frame";
  auto& frame = e.frame->rectangle();
  frame.background.set(Color::argb(kFrameBackground));
  frame.border_width.set(1);
  frame.border_color.set(Color::argb(kFrameBorder));
  frame.border_radius.set(kFrameRadius);
  // Keeps the children inside the frame's rounded corners.
  frame.clip.set(true);
  e.frame->min_width.set(kPanelMinWidth);
  e.frame->preferred_width.set(kPanelPreferredWidth);
  e.frame->max_width.set(kUnbounded);
  e.frame->min_height.set(kPanelMinHeight);
  e.frame->preferred_height.set(kPanelPreferredHeight);
  e.frame->max_height.set(kUnbounded);
  // With no stretch and no upper limit, the frame does not ask for spare room but accepts a larger
  // size when given one.
  e.frame->horizontal_stretch.set(0);
  e.frame->vertical_stretch.set(0);

  e.main_column = make_vertical_box();
  e.main_column->id = "main";
  e.header_divider = widgets::make_divider();
  e.header_divider->id = "header-divider";
  // Made before the list below, which would otherwise add an empty pointer as the last child.
  e.error_bar_slot = make_slot();
  for (auto& child :
       {make_header(panel, e), e.header_divider, make_body(panel, e), e.error_bar_slot}) {
    e.main_column->add(child);
  }
  e.quit_dialog_slot = make_slot();
  // The dialog's slot follows the main column so that the dialog lies over it.
  e.frame->add(e.main_column);
  e.frame->add(e.quit_dialog_slot);
  return e;
}

namespace {

// A conditional child in its place: what the factory makes, inside the holder when one is
// given.
void add_conditional(SettingsPanel& panel, Element& place, std::function<bool()> condition,
                     SlotFactory factory, std::function<ElementPtr(ElementPtr)> hold = {}) {
  // The factory can run again whenever its condition turns true, so it keeps a pointer to the
  // panel, which has to outlive the tree.
  SettingsPanel* owner = &panel;
  place.add(make_conditional(std::move(condition), [owner, factory, hold]() -> ElementPtr {
    // A missing factory yields no element. What happens then is up to the hold function: those
    // made by holder still return an empty group that keeps its space, while hold_card returns
    // nothing.
    ElementPtr made = factory ? factory(*owner) : nullptr;
    if (!hold) return made;
    return hold(std::move(made));
  }));
}

// A holder of a fixed width or height that spans its parent the other way.
std::function<ElementPtr(ElementPtr)> holder(std::optional<float> width,
                                             std::optional<float> height,
                                             std::optional<float> min_height = {}) {
  // Captures the sizes by value, as the returned function is called long after this one ends.
  // Given a width of 164, it fixes that and leaves the height unbounded; given a height of 72, it
  // does the reverse.
  return [=](ElementPtr content) {
    ElementPtr hold = make_group();
    if (width) {
      hold->width.set(*width);
      hold->max_height.set(kUnbounded);
    }
    if (height) {
      hold->height.set(*height);
      hold->min_width.set(0);
      hold->max_width.set(kUnbounded);
    }
    if (min_height) hold->min_height.set(*min_height);
    if (content) hold->add(std::move(content));
    return hold;
  };
}

// A card's holder: the column's full inner width whatever the card's own width limits, and
// the card's vertical limits, stretch included. No card, no holder: nothing takes spacing.
ElementPtr hold_card(ElementPtr card) {
  if (!card) return nullptr;
  ElementPtr hold = make_group();
  hold->min_width.set(0);
  hold->max_width.set(kUnbounded);
  // Taken before the card is moved into the holder below. The holder owns the card from then on,
  // so the plain pointer stays valid for as long as the binding does.
  Element* inside = card.get();
  hold->vertical_stretch.bind(
      [inside] { return std::optional(layout_stretch(*inside, Axis::Vertical)); });
  hold->add(std::move(card));
  return hold;
}

std::function<bool()> card_condition(SettingsPanel& panel, const CardRule& rule) {
  // The properties are fetched once and captured, and so is a copy of the rule. Their values are
  // read when the condition runs, which is how a card comes and goes with the settings.
  auto section = panel.selected_section(), renderer = panel.gfx_renderer(),
       profile = panel.gfx_profile();
  auto disc = panel.can_import_disc(), achievements = panel.ra_offered();
  return [=] {
    // The section comes first: a card of another section stays hidden whatever else its rule asks.
    if (section.get() != rule.section) return false;
    // The three renderer cases narrow step by step. With renderer 1, profile 2 satisfies the first
    // alone, profile 1 the first two, and profile 3 all three; with another renderer none of them
    // holds.
    switch (rule.also) {
      case Also::Nothing:
        return true;
      case Also::Ostravel:
        return renderer.get() == 1;
      case Also::OstravelWithEffects:
        return renderer.get() == 1 && (profile.get() == 1 || profile.get() == 3);
      case Also::OstravelCustom:
        return renderer.get() == 1 && profile.get() == 3;
      case Also::DiscImportOffered:
        return disc.get();
      case Also::AchievementsMissing:
        return !achievements.get();
      case Also::AchievementsOffered:
        return achievements.get();
    }
    // Reached only by a value outside the listed cases; such a card stays hidden.
    return false;
  };
}

}  // namespace

void create_conditional_children(SettingsPanel& panel, const RootElements& e,
                                 const PanelSlots& slots) {
  // Wide and narrow are opposites of a single property, so exactly one form of the navigation is
  // present at a time.
  auto wide = panel.wide_layout();
  auto narrow = [wide] { return !wide.get(); };
  add_conditional(
      panel, *e.reset_slot, [p = panel.can_reset()] { return p.get(); }, slots.reset_button);
  add_conditional(
      panel, *e.quit_slot, [p = panel.can_quit()] { return p.get(); }, slots.quit_button);
  // The holder fixes the column at 164 wide and at least 104 high, whatever size the navigation
  // itself asks for.
  add_conditional(
      panel, *e.wide_navigation_slot, [wide] { return wide.get(); }, slots.wide_navigation,
      holder(kNavigationColumnWidth, std::nullopt, kNavigationMinHeight));
  add_conditional(
      panel, *e.navigation_rule_slot, [wide] { return wide.get(); }, slots.navigation_rule,
      holder(kRuleWidth, std::nullopt));
  // Here the height is fixed instead and the width is free, so the strip and its divider span the
  // content column.
  add_conditional(panel, *e.narrow_navigation_slot, narrow, slots.narrow_navigation,
                  holder(std::nullopt, kStripHeight));
  add_conditional(panel, *e.strip_divider_slot, narrow, slots.strip_divider,
                  holder(std::nullopt, kStripDividerHeight));
  for (int i = 0; i < kCardCount; ++i) {
    // Two different indices are at work: i picks the rule and the place in the column, while
    // rule.card picks the factory. Reordering the rules moves cards on screen without touching the
    // factories.
    const CardRule& rule = card_rules()[static_cast<std::size_t>(i)];
    add_conditional(panel, *e.card_slots[static_cast<std::size_t>(i)], card_condition(panel, rule),
                    slots.cards[static_cast<std::size_t>(rule.card)], hold_card);
  }
  // An empty error text means no error, so clearing the text removes the bar.
  add_conditional(
      panel, *e.error_bar_slot, [error = panel.error()] { return !error.get().empty(); },
      slots.error_bar);
  // No holder is given, so the dialog becomes the conditional's child directly and keeps its own
  // size limits.
  add_conditional(
      panel, *e.quit_dialog_slot, [p = panel.quit_confirming()] { return p.get(); },
      slots.quit_dialog);
}

}  // namespace qel_ui::panel

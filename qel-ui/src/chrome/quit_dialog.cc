// The quit confirmation over the whole panel: the dimming backdrop, the card with Cancel and Quit,
// its fade in and the focus kept between its two buttons.
#include "qel_ui/chrome/quit_dialog.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "qel_toolkit/controls.h"
#include "qel_ui/chrome/error_bar.h"
#include "qel_ui/panel/settings_panel.h"
#include "qel_ui/widgets/icon.h"

namespace qel_ui::chrome {

using namespace qel_toolkit;

namespace {

// The backdrop's alpha of 0xB8 lets the panel show through at a little over a quarter, while the
// card is fully opaque.
constexpr std::uint32_t kBackdrop = 0xB80A0B0E, kCard = 0xFF1C1F26, kCardBorder = 0x17FFFFFF;
constexpr std::uint32_t kShadow = 0x99000000;
constexpr float kCardRadius = 12, kShadowBlur = 30, kShadowDrop = 10;
constexpr Padding kCardPadding{20, 20, 20, 16};
constexpr float kRowsSpacing = 18, kMessageSpacing = 14, kTextsSpacing = 4, kButtonSpacing = 8;
// The inset of 9 on each side leaves 18 of the badge's 36 for the icon, so a change of badge size
// needs a matching inset to keep the icon centred.
constexpr float kBadgeSize = 36, kBadgeAlpha = 0.13f, kBadgeIconInset = 9;
constexpr std::uint32_t kTitleInk = 0xEBFFFFFF, kNoteInk = 0xA8FFFFFF;
constexpr const char* kTitle = "Quit Tessalune Ostravel?";
constexpr const char* kNote = "Progress since your last save is lost.";
constexpr const char* kPowerIcon = "M12 3.5 L12 11.5 M6.7 7.7 A7.5 7.5 0 1 0 17.3 7.7";

// The words are both the visible text and the accessible label. The minimum width of 0 lets a line
// shrink and wrap in a narrow card, which in turn makes the card higher.
ElementPtr make_text_line(const char* words, float size, int weight, std::uint32_t ink) {
  auto line = make_text(words);
  auto& text = line->text();
  text.font_size.set(size);
  text.font_weight.set(weight);
  text.color.set(Color::argb(ink));
  text.wrap.set(Wrap::WordWrap);
  text.vertical_alignment.set(VerticalAlignment::Top);
  line->min_width.set(0);
  line->vertical_stretch.set(0);
  Accessible& a = line->accessible();
  a.role.set(Role::Text);
  a.label.set(words);
  return line;
}

// Badge at the left, title and note at the right. The badge and its icon use one ink, the badge at
// an alpha of 0.13.
ElementPtr make_message_row() {
  auto badge = make_rectangle();
  badge->id = "badge";
  badge->width.set(kBadgeSize);
  badge->height.set(kBadgeSize);
  badge->vertical_stretch.set(0);
  badge->rectangle().border_radius.set(kBadgeSize / 2);
  badge->rectangle().background.set(Brush{Color::argb(kErrorInk).with_alpha(kBadgeAlpha)});
  widgets::Icon icon = widgets::make_icon(kPowerIcon);
  icon.color.set(Brush{Color::argb(kErrorInk)});
  icon.root->x.set(kBadgeIconInset);
  icon.root->y.set(kBadgeIconInset);
  badge->add(icon.root);
  // The row stretches its children to its full height. This column takes that stretching, so the
  // round badge inside it keeps its size when the note wraps.
  auto badge_column = make_vertical_box();
  badge_column->width.set(kBadgeSize);
  badge_column->max_height.set(kUnbounded);  // the row's height, the badge at its top
  badge_column->box().alignment.set(Alignment::Start);
  badge_column->add(badge);

  auto texts = make_vertical_box();
  texts->box().spacing.set(kTextsSpacing);
  texts->box().alignment.set(Alignment::Center);
  texts->min_width.set(0);
  texts->horizontal_stretch.set(1);
  texts->add(make_text_line(kTitle, 15, 650, kTitleInk));
  texts->add(make_text_line(kNote, 12, 400, kNoteInk));

  auto row = make_horizontal_box();
  row->box().spacing.set(kMessageSpacing);
  row->box().alignment.set(Alignment::Stretch);
  row->add(badge_column);
  row->add(texts);
  return row;
}

// What the dialog keeps alive: the reaction that gives it the focus once it is laid out.
struct Opening {
  Reaction focus;
  // Set to what the focus request returned, so a refused request can be tried again, and after a
  // success the focus is never pulled back to the scope.
  bool done = false;
};

}  // namespace

// Keeps a margin on both sides, caps the width and never goes below 0. With a margin of 20 and a
// cap of 360, say, a panel 300 wide gives 260 and one 1000 wide gives 360.
float quit_card_width(float panel_width) {
  return std::max(std::min(panel_width - 2 * kQuitCardMargin, kQuitCardWidth), 0.0f);
}

ElementPtr make_quit_dialog(panel::SettingsPanel& panel) {
  // The dialog lives inside the panel's tree, so the panel outlives it; clearing
  // `quit_confirming` drops the dialog at the next advance, never inside a handler.
  panel::SettingsPanel* owner = &panel;
  // Shared by the Cancel button and a click on the backdrop. It also hands the focus back to the
  // section, since the element holding it is about to go away.
  auto cancel_action = [owner] {
    owner->set_quit_confirming(false);
    owner->invoke_focus_section();
  };
  // Clears the flag first, then fetches the panel's quit callback and calls it.
  auto quit_action = [owner] {
    owner->set_quit_confirming(false);
    owner->quit_requested()();
  };

  auto root = make_rectangle();
  root->id = "quit-dialog";
  root->rectangle().background.set(Brush{Color::argb(kBackdrop)});
  // Set before the animation is attached, so the dialog starts out invisible; the later change to
  // 1 is the one that fades.
  root->opacity.set(0);
  root->opacity.animate({kQuitFadeMs, Easing::ease_out()});

  auto backdrop = make_pointer_area();
  backdrop->id = "backdrop-touch";
  backdrop->pointer_area().on_clicked = cancel_action;
  // Reports the wheel as handled, so the panel under the dialog doesn't scroll.
  backdrop->pointer_area().on_scrolled = [](const PointerEvent&) { return true; };

  Button cancel = make_button("Cancel");
  cancel.root->id = "cancel";
  cancel.clicked.set(cancel_action);
  Button quit = make_button("Quit");
  quit.root->id = "quit";
  quit.primary.set(true);
  quit.clicked.set(quit_action);
  for (auto* button : {&cancel, &quit}) button->root->horizontal_stretch.set(0);
  auto buttons = make_horizontal_box();
  buttons->box().spacing.set(kButtonSpacing);
  buttons->box().alignment.set(Alignment::End);
  buttons->add(cancel.root);
  buttons->add(quit.root);

  auto layout = make_vertical_box();
  layout->id = "layout";
  layout->box().padding.set(kCardPadding);
  layout->box().spacing.set(kRowsSpacing);
  layout->box().alignment.set(Alignment::Stretch);
  layout->add(make_message_row());
  layout->add(buttons);

  // Has no click handler on purpose of its place: it covers the card, so a click beside the
  // buttons stops here and doesn't reach the backdrop, which would cancel.
  auto card_touch = make_pointer_area();
  card_touch->id = "card-touch";
  card_touch->pointer_area().on_scrolled = [](const PointerEvent&) { return true; };
  auto card = make_rectangle();
  card->id = "card";
  auto& style = card->rectangle();
  style.background.set(Brush{Color::argb(kCard)});
  style.border_width.set(1);
  style.border_color.set(Color::argb(kCardBorder));
  style.border_radius.set(kCardRadius);
  Accessible& a = card->accessible();
  a.role.set(Role::GroupBox);
  a.label.set(kTitle);
  // The touch area goes in before the layout, so the buttons lie above it and still get their
  // clicks.
  card->add(card_touch);
  card->add(layout);

  auto shadow = make_shadow();
  shadow->id = "card-shadow";
  auto& drop = shadow->shadow();
  drop.color.set(Color::argb(kShadow));
  drop.blur.set(kShadowBlur);
  drop.offset_y.set(kShadowDrop);
  drop.radius.set(kCardRadius);

  // The scope lies over the card: centred, the card's width for the panel's, and as high as
  // the card's content needs at that width.
  auto scope = make_focus_scope();
  scope->id = "dialog-scope";
  auto& keys = scope->focus_scope();
  // The scope isn't a stop for clicks or Tab. It gets the focus only from the request made at
  // opening, and from there the keys lead to the buttons.
  keys.focus_on_click.set(false);
  keys.focus_on_tab.set(false);
  Window* window = &panel.window();
  Element* cancel_root = cancel.root.get();
  Element* quit_root = quit.root.get();
  // Keeps Tab inside the dialog. With two buttons, both directions lead to the other one, and only
  // the reported reason differs. From the scope itself neither button has the focus, so the first
  // Tab goes to Cancel, the next to Quit, then back to Cancel. Releases and other keys pass
  // through.
  keys.on_key_captured = [window, cancel_root, quit_root,
                          cancel_focus = cancel.has_focus](const KeyEvent& event) {
    if (event.kind == KeyEventKind::Released) return KeyResult::Pass;
    if (event.key != Key::Tab && event.key != Key::Backtab) return KeyResult::Pass;
    window->set_focus(cancel_focus.peek() ? *quit_root : *cancel_root,
                      event.key == Key::Backtab || event.modifiers.shift ? FocusReason::Backtab
                                                                         : FocusReason::Tab);
    return KeyResult::Consume;
  };
  keys.on_key_pressed = keys.on_key_captured;
  Element* self = root.get();
  Element* content = layout.get();
  auto card_width = [self] { return quit_card_width(self->geometry().width); };
  // The height has to be asked for at the card's actual width, because the texts wrap: a narrower
  // panel means more lines and a higher card.
  auto card_height = [card_width, content] {
    return layout_info(*content, Axis::Vertical, card_width()).min;
  };
  scope->width.bind([card_width] { return std::optional(card_width()); });
  scope->height.bind([card_height] { return std::optional(card_height()); });
  // Centres the card in the panel: 360 wide in 1000 gives x = 320. The height is centred the same
  // way below.
  scope->x.bind(
      [self, card_width] { return std::optional((self->geometry().width - card_width()) / 2); });
  scope->y.bind(
      [self, card_height] { return std::optional((self->geometry().height - card_height()) / 2); });
  scope->add(shadow);
  scope->add(card);

  root->add(backdrop);
  root->add(scope);

  // The fade starts at creation; the focus moves in once the dialog is in the window.
  root->opacity.set(1);
  auto opening = std::make_shared<Opening>();
  // The reaction belongs to `opening`, so its callback gets a raw pointer. A shared one would make
  // the object keep itself alive.
  Opening* state = opening.get();
  Element* scope_ptr = scope.get();
  // A width above 0 is the sign that the scope has been laid out; runs before that, or after a
  // successful focus request, do nothing.
  opening->focus = Reaction::watch<bool>([scope_ptr] { return scope_ptr->geometry().width > 0; },
                                         [window, scope_ptr, state](const bool& laid_out) {
                                           if (!laid_out || state->done) return;
                                           state->done = window->set_focus(*scope_ptr);
                                         });
  root->keep_alive = opening;
  return root;
}

// Registers the maker only; the dialog itself is built when the slot's maker is called.
void add_quit_dialog(panel::PanelSlots& slots) { slots.quit_dialog = make_quit_dialog; }

}  // namespace qel_ui::chrome

// The header's icon buttons, Reset, Quit and Close, each activated once by a click, a key or the
// accessible default action.
#include "qel_ui/chrome/header_buttons.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "qel_ui/panel/settings_panel.h"
#include "qel_ui/panel_globals.h"
#include "qel_ui/widgets/icon.h"

namespace qel_ui::chrome {

using namespace qel_toolkit;

namespace {

// Alpha comes first: 0x1A is 26 of 255, about a tenth, and 0x0F about six hundredths. All of them,
// `kClear` included, are white and differ in alpha alone, so fades between them do not shift in
// hue.
constexpr std::uint32_t kPressed = 0x1AFFFFFF, kHovered = 0x0FFFFFFF, kHoverBorder = 0x17FFFFFF;
constexpr std::uint32_t kClear = 0x00FFFFFF, kInkDim = 0xA8FFFFFF;
constexpr std::int64_t kFadeMs = 140;
constexpr float kFrameWidth = 1.5f;

constexpr const char* kResetIcon = "M19.5 8 A8 8 0 1 0 20 15 M19.5 3.5 L19.5 8.5 L14.5 8.5";
constexpr const char* kQuitIcon = "M12 3.5 L12 11.5 M6.7 7.7 A7.5 7.5 0 1 0 17.3 7.7";
constexpr const char* kCloseIcon = "M6.5 6.5 L17.5 17.5 M17.5 6.5 L6.5 17.5";

ElementPtr make_label(const Property<std::string>& words, const Property<bool>& hovered,
                      float size) {
  auto label = make_text();
  label->id = "label";
  auto& text = label->text();
  text.text.bind([words] { return words.get(); });
  text.font_size.set(size);
  text.vertical_alignment.set(VerticalAlignment::Center);
  text.horizontal_alignment.set(HorizontalAlignment::Left);
  // The label has no pointer area of its own; it takes the hover state of the whole button.
  text.color.bind([hovered] { return Color::argb(hovered.get() ? kIconButtonHoverInk : kInkDim); });
  text.color.animate({kFadeMs, Easing::linear()});
  Accessible& a = label->accessible();
  a.role.set(Role::Text);
  a.label.bind([words] { return words.get(); });
  return label;
}

ElementPtr make_focus_frame(float radius) {
  auto frame = make_rectangle();
  frame->id = "focus-frame";
  auto& style = frame->rectangle();
  style.border_width.set(kFrameWidth);
  style.border_radius.set(radius);
  style.border_color.bind([accent = accent()] { return accent.get(); });
  return frame;
}

// Reset and Quit carry their labels in the wide layout only.
std::string wide_only(const Property<bool>& wide, const char* words) {
  // Reads the property itself, so calling it inside a binding makes the label follow the layout.
  return wide.get() ? words : "";
}

}  // namespace

// Pointer, keyboard and accessibility all end in the one `clicked` callback. Callers set
// `clicked`, `label`, `name` and `icon_path` after this returns, so everything below must capture
// those handles and read them when needed, not take their values now.
IconButton make_icon_button(const IconButtonLook& look) {
  IconButton b;
  b.touch = make_pointer_area();
  b.touch->id = "touch";
  auto& area = b.touch->pointer_area();
  area.cursor.set(CursorShape::Pointer);
  Property<bool> hovered = area.hovered, pressed = area.pressed;
  area.on_clicked = [clicked = b.clicked] { clicked(); };

  widgets::Icon icon = widgets::make_icon();
  b.icon = icon.root;
  icon.path.bind([path = b.icon_path] { return path.get(); });
  icon.color.bind([hovered, hover = b.icon_hover_color] {
    return hovered.get() ? hover.get() : Brush{Color::argb(kInkDim)};
  });
  // The icon's column is the content's height; the icon sits centred in it.
  auto column = make_vertical_box();
  column->box().alignment.set(Alignment::Center);
  b.icon->width.set(look.icon_size);
  b.icon->height.set(look.icon_size);
  column->width.set(look.icon_size);
  column->min_height.set(look.icon_size);
  column->preferred_height.set(look.icon_size);
  // Lets the column stretch to the content's height, while the icon keeps its fixed size because
  // its own stretch is 0.
  column->max_height.set(kUnbounded);
  b.icon->vertical_stretch.set(0);
  column->add(b.icon);

  b.content = make_horizontal_box();
  b.content->id = "content";
  auto& box = b.content->box();
  box.spacing.set(look.spacing);
  box.alignment.set(Alignment::Stretch);
  // Bare, the icon sits in the middle of a square.
  const float bare = (look.height - look.icon_size) / 2;
  box.padding.bind([label = b.label, look, bare] {
    return label.get().empty() ? Padding{bare, 0, bare, 0}
                               : Padding{look.padding_left, 0, look.padding_right, 0};
  });
  b.content->add(column);
  // Without a label the text element does not exist at all, so it adds neither width nor spacing
  // to the bare square.
  b.content->add(make_conditional([label = b.label] { return !label.get().empty(); },
                                  [label = b.label, hovered, size = look.label_size] {
                                    return make_label(label, hovered, size);
                                  }));

  b.root = make_rectangle();
  b.root->id = "icon-button";
  // Raw because the content becomes a child of the root whose binding uses it.
  Element* content = b.content.get();
  // With a label, the width is what the content asks for, padding included, so it follows the
  // words. This must switch on the same test as the padding above.
  b.root->width.bind([label = b.label, content, height = look.height] {
    if (label.get().empty()) return std::optional(height);
    return std::optional(layout_info(*content, Axis::Horizontal).preferred);
  });
  b.root->height.set(look.height);
  b.root->vertical_stretch.set(0);
  auto& style = b.root->rectangle();
  style.border_width.set(1);
  style.border_radius.set(look.radius);
  // Pressed is tested first, since a pressed button is normally hovered as well.
  style.background.bind([hovered, pressed] {
    return Brush{Color::argb(pressed.get() ? kPressed : hovered.get() ? kHovered : kClear)};
  });
  style.background.animate({kFadeMs, Easing::ease_out()});
  style.border_color.bind([hovered] { return Color::argb(hovered.get() ? kHoverBorder : kClear); });
  style.border_color.animate({kFadeMs, Easing::ease_out()});

  // Zero wide, so no pointer event reaches it: only Tab gives it the focus.
  b.focus = make_focus_scope();
  b.focus->id = "focus";
  b.focus->x.set(0);
  b.focus->y.set(0);
  b.focus->width.set(0);
  b.focus->height.set(look.height);
  b.focus->focus_scope().on_key_pressed = [clicked = b.clicked](const KeyEvent& event) {
    // Repeats count as presses, so holding the key down activates the button again each time.
    // Releases pass on.
    if (event.kind != KeyEventKind::Pressed && event.kind != KeyEventKind::Repeated)
      return KeyResult::Pass;
    // Any other key is passed on unconsumed, which leaves it to the rest of the panel.
    if (event.text != " " && event.text != "\n") return KeyResult::Pass;
    clicked();
    return KeyResult::Consume;
  };
  // The frame is built when the focus arrives and dropped when it leaves, with the button's own
  // corner radius.
  b.frame_slot =
      make_conditional([focused = b.focus->focus_scope().has_focus] { return focused.get(); },
                       [radius = look.radius] { return make_focus_frame(radius); });

  Accessible& a = b.root->accessible();
  a.role.set(Role::Button);
  // The visible label wins. `name` stands in while the label is empty, so a button showing just
  // its icon is still announced.
  a.label.bind(
      [label = b.label, name = b.name] { return label.get().empty() ? name.get() : label.get(); });
  a.actions = {Action::Default};
  // Other actions are ignored, matching the single one declared above.
  a.perform = [clicked = b.clicked](Action action, std::string_view) {
    if (action == Action::Default) clicked();
  };

  // The list holds copies of the pointers, so the returned struct still gives its caller access to
  // the parts.
  for (auto& child : {b.content, b.touch, b.focus, b.frame_slot}) b.root->add(child);
  return b;
}

// In a stretched row the wrapper takes the full height and centres the button, which keeps its own
// fixed height.
ElementPtr make_button_wrapper(ElementPtr button) {
  auto wrapper = make_vertical_box();
  wrapper->box().alignment.set(Alignment::Center);
  wrapper->max_height.set(kUnbounded);
  wrapper->add(std::move(button));
  return wrapper;
}

ElementPtr make_reset_button(panel::SettingsPanel& panel) {
  IconButton b = make_icon_button();
  b.root->id = "reset";
  b.icon_path.set(kResetIcon);
  // Leaving the wide layout empties the label, and through it the button turns into a bare square.
  // `name` is set separately so the accessible name survives that.
  b.label.bind([wide = panel.wide_layout()] { return wide_only(wide, "Reset"); });
  b.name.set("Reset");
  b.clicked.set([requested = panel.reset_requested()] { requested(); });
  return make_button_wrapper(b.root);
}

ElementPtr make_quit_button(panel::SettingsPanel& panel) {
  IconButton b = make_icon_button();
  b.root->id = "quit";
  b.icon_path.set(kQuitIcon);
  b.label.bind([wide = panel.wide_layout()] { return wide_only(wide, "Quit"); });
  b.name.set("Quit");
  b.icon_hover_color.set(Brush{Color::argb(kQuitHoverInk)});
  // Only raises the confirming flag; no quit request is sent from here.
  b.clicked.set([confirming = panel.quit_confirming()]() mutable { confirming.set(true); });
  return make_button_wrapper(b.root);
}

// Returns the whole struct, not a wrapped element as Reset and Quit do, so the caller can reach
// its parts and has to place the root itself.
IconButton make_close_button(panel::SettingsPanel& panel) {
  IconButton b = make_icon_button();
  b.root->id = "close";
  b.icon_path.set(kCloseIcon);
  b.name.set("Close");
  b.clicked.set([requested = panel.close_requested()] { requested(); });
  return b;
}

// Fills just the Reset and Quit slots; Close has a different return type and is not registered
// here.
void add_header_buttons(panel::PanelSlots& slots) {
  slots.reset_button = make_reset_button;
  slots.quit_button = make_quit_button;
}

}  // namespace qel_ui::chrome

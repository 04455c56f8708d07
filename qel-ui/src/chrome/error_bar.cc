// The error bar at the bottom of the panel's main column: the message, its alert icon and the
// dismiss button, which puts the focus back at the start of the section.
#include "qel_ui/chrome/error_bar.h"

#include "qel_ui/chrome/header_buttons.h"
#include "qel_ui/panel/settings_panel.h"
#include "qel_ui/widgets/icon.h"

namespace qel_ui::chrome {

using namespace qel_toolkit;

namespace {

constexpr float kFillAlpha = 0.08f, kRuleAlpha = 0.3f;
constexpr Padding kPadding{18, 5, 8, 5};
constexpr float kSpacing = 8, kAlertSize = 15, kAlertStroke = 1.9f, kTextSize = 12;
constexpr const char* kAlertIcon =
    "M12 3.5 A8.5 8.5 0 1 1 11.99 3.5 Z M12 7.8 L12 12.6 M12 16 L12 16.1";
constexpr const char* kDismissIcon = "M6.5 6.5 L17.5 17.5 M17.5 6.5 L6.5 17.5";

ElementPtr make_alert_column() {
  widgets::Icon icon = widgets::make_icon(kAlertIcon);
  icon.root->id = "alert-icon";
  icon.root->width.set(kAlertSize);
  icon.root->height.set(kAlertSize);
  icon.root->vertical_stretch.set(0);
  icon.root->path().stroke_width.set(kAlertStroke);
  icon.color.set(Brush{Color::argb(kErrorInk)});
  auto column = make_vertical_box();
  column->box().alignment.set(Alignment::Center);
  column->width.set(kAlertSize);
  column->min_height.set(kAlertSize);
  column->preferred_height.set(kAlertSize);
  column->max_height.set(kUnbounded);
  column->add(icon.root);
  return column;
}

ElementPtr make_message(const Property<std::string>& error) {
  auto message = make_text();
  message->id = "error-text";
  auto& text = message->text();
  text.text.bind([error] { return error.get(); });
  text.font_size.set(kTextSize);
  text.color.set(Color::argb(kErrorInk));
  text.wrap.set(Wrap::WordWrap);
  text.horizontal_alignment.set(HorizontalAlignment::Left);
  text.vertical_alignment.set(VerticalAlignment::Center);
  message->horizontal_stretch.set(1);
  Accessible& a = message->accessible();
  a.role.set(Role::Text);
  a.label.bind([error] { return error.get(); });
  return message;
}

}  // namespace

ElementPtr make_error_bar(panel::SettingsPanel& panel) {
  auto bar = make_rectangle();
  bar->id = "error";
  bar->vertical_stretch.set(0);  // its preferred height: the body keeps the rest
  const Color ink = Color::argb(kErrorInk);
  bar->rectangle().background.set(Brush{ink.with_alpha(kFillAlpha)});
  Accessible& a = bar->accessible();
  a.role.set(Role::GroupBox);
  a.label.set("Error");

  auto rule = make_rectangle();
  rule->id = "error-rule";
  rule->rectangle().background.set(Brush{ink.with_alpha(kRuleAlpha)});
  rule->x.set(0);
  rule->y.set(0);
  rule->height.set(1);

  IconButton dismiss = make_icon_button();
  dismiss.root->id = "dismiss";
  dismiss.icon_path.set(kDismissIcon);
  dismiss.name.set("Dismiss");
  // The bar lives inside the panel's tree, so the panel outlives it. Emptying `error` drops
  // the bar at the next advance, never inside this handler.
  panel::SettingsPanel* owner = &panel;
  dismiss.clicked.set([owner] {
    owner->set_error("");
    owner->invoke_focus_section();
  });

  auto row = make_horizontal_box();
  row->id = "error-bar";
  row->box().padding.set(kPadding);
  row->box().spacing.set(kSpacing);
  row->box().alignment.set(Alignment::Stretch);
  row->add(make_alert_column());
  row->add(make_message(panel.error()));
  row->add(make_button_wrapper(dismiss.root));

  bar->add(rule);
  bar->add(row);
  return bar;
}

void add_error_bar(panel::PanelSlots& slots) { slots.error_bar = make_error_bar; }

}  // namespace qel_ui::chrome

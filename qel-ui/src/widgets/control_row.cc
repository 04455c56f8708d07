// Fixed input assignments: the key cap and the control row of an action's caption and its caps.
#include "qel_ui/widgets/control_row.h"

#include <algorithm>

#include "qel_toolkit/text.h"

namespace qel_ui::widgets {

using namespace qel_toolkit;

namespace {

// The size has to be the one set on the cap's label, because the label's box is computed from this
// font's measurements.
Font cap_font() { return {FontFamily::Sans, kKeycapFontSize, 400}; }

// Assistive technology reads the element as the text it shows.
void expose_as_text(Element& element, const Property<std::string>& shown) {
  Accessible& a = element.accessible();
  a.role.set(Role::Text);
  a.label.bind([shown] { return shown.get(); });
}

// Takes the assigned text, not the placeholder shown in its stead. An empty text therefore removes
// the fill, through a zero alpha, and the border, leaving just the placeholder.
void style_cap(Element& cap, const Property<std::string>& text) {
  auto& face = cap.rectangle();
  face.background.bind(
      [text] { return Brush{Color::argb(text.get().empty() ? 0x00FFFFFF : kKeycapFill)}; });
  face.border_width.bind([text] { return text.get().empty() ? 0.0f : 1.0f; });
  face.border_color.set(Color::argb(kKeycapBorder));
  face.border_radius.set(kKeycapRadius);
}

}  // namespace

// Everything follows from key.text: it gives the shown text, that gives the metrics, and the
// metrics give the sizes and positions. Changing or rebinding the text later updates the whole
// cap.
Keycap make_keycap(std::string initial) {
  Keycap key;
  key.text.set(std::move(initial));
  Property<std::string> shown;
  shown.bind([text = key.text] {
    std::string value = text.get();
    // The placeholder goes only into the shown text, so key.text stays empty and the styling can
    // still tell that no key is assigned.
    return value.empty() ? std::string(kUnassignedKey) : value;
  });
  Property<TextMetrics> metrics;
  metrics.bind([shown] { return TextEngine::current().measure(cap_font(), shown.get()); });

  key.root = make_rectangle();
  Element& root = *key.root;
  root.id = "root";
  style_cap(root, key.text);
  root.min_height.set(kKeycapHeight);
  root.max_height.set(kKeycapHeight);
  // The cap grows with its text: a text 20 wide needs 20 plus the side padding twice.
  root.min_width.bind(
      [metrics] { return std::optional(metrics.get().natural_width + 2 * kKeycapSidePadding); });
  root.preferred_width.bind([metrics] { return std::optional(metrics.get().natural_width); });
  // Spare width in the caps row goes before the caps, not into them.
  root.horizontal_stretch.set(0);

  key.label = make_text();
  Element& label = *key.label;
  label.id = "label";
  auto& style = label.text();
  style.text.bind([shown] { return shown.get(); });
  style.font_size.set(kKeycapFontSize);
  style.color.bind([text = key.text] {
    return Color::argb(text.get().empty() ? kKeycapUnassignedText : kKeycapText);
  });
  style.horizontal_alignment.set(HorizontalAlignment::Center);
  style.vertical_alignment.set(VerticalAlignment::Center);
  // A plain pointer, as the root owns the label whose binding uses it; a shared one would keep
  // both alive for good.
  Element* cap = key.root.get();
  label.width.bind([metrics] { return std::optional(metrics.get().natural_width); });
  label.height.bind([metrics] { return std::optional(metrics.get().line_height); });
  // Centres the label on the cap's actual width: a cap 40 wide with a text 24 wide puts it at 8.
  label.x.bind([cap, metrics] {
    return std::optional((cap->geometry().width - metrics.get().natural_width) / 2);
  });
  // The constant can stand for the cap's height because minimum and maximum are both set to it.
  label.y.bind(
      [metrics] { return std::optional((kKeycapHeight - metrics.get().line_height) / 2); });
  expose_as_text(label, shown);
  root.add(key.label);
  return key;
}

// The caption takes the spare width and the caps keep to their own at the right end. With no keys
// the caps box is empty and the row shows its caption alone.
ControlRow make_control_row(std::string label, std::vector<std::string> keys) {
  ControlRow row;
  row.label.set(std::move(label));
  row.keys.set(std::make_shared<ListModel<std::string>>(std::move(keys)));

  row.root = make_horizontal_box();
  auto& box = row.root->box();
  box.spacing.set(kControlRowSpacing);
  box.alignment.set(Alignment::Stretch);
  // Caps stay at the top of a row that its caption makes taller.
  box.cross_alignment.set(Alignment::Start);

  row.caption = make_text();
  auto& caption = row.caption->text();
  caption.text.bind([text = row.label] { return text.get(); });
  caption.font_size.set(kControlRowCaptionSize);
  caption.color.set(Color::argb(kControlRowCaptionColor));
  caption.wrap.set(Wrap::WordWrap);
  caption.horizontal_alignment.set(HorizontalAlignment::Left);
  caption.vertical_alignment.set(VerticalAlignment::Center);
  row.caption->horizontal_stretch.set(1);
  expose_as_text(*row.caption, row.label);

  row.caps = make_horizontal_box();
  row.caps->box().spacing.set(kKeycapSpacing);
  row.caps->box().alignment.set(Alignment::End);
  row.caps->horizontal_stretch.set(0);
  row.caps->add(make_repeater<std::string>(row.keys, [](const Row<std::string>& entry) {
    Keycap key = make_keycap();
    // Binding replaces the cap's initial empty text, so a changed entry restyles and resizes its
    // cap in place. An entry that is an empty string appears as an unassigned key.
    key.text.bind([data = entry.data] { return data.get(); });
    return key.root;
  }));

  row.root->add(row.caption);
  row.root->add(row.caps);
  return row;
}

}  // namespace qel_ui::widgets

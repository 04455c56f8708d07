// The frame every card of the panel is built on (its caption, box and content column) and the
// labelled row.
#include "qel_ui/cards/card.h"

#include <optional>

#include "qel_toolkit/accessibility.h"
#include "qel_toolkit/layout.h"

namespace qel_ui::cards {

using namespace qel_toolkit;

namespace {

// A fixed text that assistive technology reads as itself.
ElementPtr make_fixed_text(const std::string& shown, const char* id, float size,
                           std::uint32_t color) {
  auto text = make_text(shown);
  text->id = id;
  text->text().font_size.set(size);
  text->text().color.set(Color::argb(color));
  Accessible& a = text->accessible();
  a.role.set(Role::Text);
  a.label.set(shown);
  return text;
}

ElementPtr make_caption_line(const std::string& title, ElementPtr& text_out) {
  auto line = make_horizontal_box();
  line->id = "caption";
  line->box().spacing.set(kCardSpacing);
  auto text = make_fixed_text(title, "caption-text", kCardCaptionSize, kCardCaptionColor);
  text->text().font_weight.set(kCardCaptionWeight);
  text->text().vertical_alignment.set(VerticalAlignment::Center);
  text->horizontal_stretch.set(1);
  line->add(text);
  text_out = text;
  return line;
}

Card make_card_with(std::string title, std::optional<std::string> caption_text) {
  Card card;
  card.root = make_vertical_box();
  card.root->id = "card";
  BoxStyle& frame = card.root->box();
  frame.alignment.set(Alignment::Stretch);
  // The panel gives a card the height it asks for at its width, never more.
  card.root->vertical_stretch.set(0);
  if (caption_text) {
    frame.spacing.set(kCardCaptionGap);
    frame.padding.set(Padding{0, kCardCaptionTop, 0, 0});
    card.root->add(make_caption_line(*caption_text, card.caption));
  }

  card.box = make_rectangle();
  card.box->id = "card-box";
  RectangleStyle& face = card.box->rectangle();
  face.background.set(Color::argb(kCardFill));
  face.border_width.set(1);
  face.border_color.set(Color::argb(kCardBorder));
  face.border_radius.set(kCardRadius);
  Accessible& a = card.box->accessible();
  a.role.set(Role::GroupBox);
  a.label.set(title);

  card.content = make_vertical_box();
  card.content->id = "card-content";
  BoxStyle& column = card.content->box();
  column.spacing.set(kCardSpacing);
  column.padding.set(
      Padding{kCardPaddingSide, kCardPaddingTop, kCardPaddingSide, kCardPaddingBottom});
  column.alignment.set(Alignment::Stretch);
  card.box->add(card.content);
  card.root->add(card.box);
  return card;
}

}  // namespace

Card make_card(std::string title, bool with_caption) {
  std::optional<std::string> caption;
  if (with_caption) caption = title;
  return make_card_with(std::move(title), std::move(caption));
}

Card make_captioned_card(std::string title, std::string caption) {
  return make_card_with(std::move(title), std::move(caption));
}

ElementPtr make_wrapped_text(std::function<std::string()> shown, const char* id, float size,
                             std::uint32_t color) {
  auto text = make_text("");
  text->id = id;
  text->text().text.bind(shown);
  text->text().font_size.set(size);
  text->text().color.set(Color::argb(color));
  text->text().wrap.set(Wrap::WordWrap);
  text->min_width.set(0);
  text->accessible().role.set(Role::Text);
  text->accessible().label.bind(std::move(shown));
  return text;
}

void add_conditional_cell(Card& card, std::function<bool()> condition,
                          std::function<ElementPtr()> make) {
  card.content->add(make_conditional(std::move(condition), std::move(make)));
}

Row make_row(std::string label, ElementPtr control) {
  Row row;
  row.root = make_horizontal_box();
  row.root->id = "row";
  row.root->box().spacing.set(kRowSpacing);
  row.root->box().alignment.set(Alignment::Stretch);
  // Too narrow for the label's words beside the control (a panel at its least width), the
  // control goes under the label.
  row.root->box().wraps.set(true);
  row.root->box().wrap_spacing.set(kRowStackedSpacing);

  row.label = make_fixed_text(label, "label", kRowLabelSize, kRowLabelColor);
  row.label->text().wrap.set(Wrap::WordWrap);
  // As high as its wrapped lines, so that the column centres it.
  row.label->vertical_stretch.set(0);
  auto label_column = make_vertical_box();
  label_column->id = "label-column";
  label_column->box().spacing.set(kRowLabelSpacing);
  label_column->box().alignment.set(Alignment::Center);
  label_column->horizontal_stretch.set(1);
  label_column->add(row.label);

  // Centred at its preferred height, and at the top when the row is lower than its minimum.
  control->vertical_stretch.set(0);
  row.control_column = make_vertical_box();
  row.control_column->id = "control-column";
  row.control_column->box().alignment.set(Alignment::Center);
  row.control_column->horizontal_stretch.set(0);
  row.control_column->max_height.set(kUnbounded);
  row.control_column->add(std::move(control));

  row.root->add(label_column);
  row.root->add(row.control_column);
  return row;
}

ValueGroup make_value_group(const PadFocus& pad, std::string unit) {
  ValueGroup group;
  group.root = make_horizontal_box();
  group.root->id = "value-group";
  group.root->box().spacing.set(kValueGroupSpacing);
  group.root->vertical_stretch.set(0);

  group.number = widgets::make_number_box(pad);
  // Narrower than a spin box on its own: the unit beside it says what the number is.
  group.number.root->width.set(kValueBoxWidth);
  group.number.root->min_width.set(kValueBoxWidth);
  group.number.root->max_width.set(kValueBoxWidth);

  group.unit = make_fixed_text(unit, "unit", kUnitSize, kUnitColor);
  group.unit->text().vertical_alignment.set(VerticalAlignment::Center);
  group.unit->min_width.set(kUnitMinWidth);

  group.root->add(group.number.root);
  group.root->add(group.unit);
  return group;
}

}  // namespace qel_ui::cards

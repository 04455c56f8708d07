// The Graphics section's "Effects" card: the profile's reset in its caption line and one slider
// row per effect.
#include "qel_ui/cards/graphics/effects_card.h"

#include "qel_toolkit/accessibility.h"
#include "qel_ui/cards/card.h"
#include "qel_ui/cards/slider_row.h"
#include "qel_ui/chrome/header_buttons.h"
#include "qel_ui/panel/sections.h"
#include "qel_ui/widgets/ring_slider.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using panel::SettingsPanel;

namespace {

constexpr const char* kResetIcon = "M19.5 8 A8 8 0 1 0 20 15 M19.5 3.5 L19.5 8.5 L14.5 8.5";
// Both are white in alpha-first order; the level's higher alpha makes it stand out from the dimmer
// name.
constexpr std::uint32_t kNameColor = 0xA8FFFFFF, kLevelColor = 0xEBFFFFFF;

// Profile 1 is Vellum and every other number counts as custom. It reads with `get`, so a binding
// that calls it follows the profile.
bool is_vellum(const Property<int>& profile) { return profile.get() == 1; }

// A fixed minimum width and no stretch give the names and the levels columns of their own, so the
// sliders of all rows start and end at the same place.
ElementPtr make_line_text(float size, std::uint32_t color, float min_width) {
  auto text = make_text();
  TextStyle& style = text->text();
  style.font_size.set(size);
  style.color.set(Color::argb(color));
  style.vertical_alignment.set(VerticalAlignment::Center);
  text->min_width.set(min_width);
  text->horizontal_stretch.set(0);
  text->accessible().role.set(Role::Text);
  return text;
}

}  // namespace

// The stored level drives the row: the slider's start position, the number and the reaction at the
// end all read `level`. A user's move goes out through `effect_edited`, and the number changes
// once the host has stored the new level. `index` is the effect's position in the model and is
// sent back with each edit.
ElementPtr make_effect_row(SettingsPanel& panel, int index, const std::string& name) {
  // A model too short for this row reads as level 0.
  Property<int> level;
  // A property of its own for this one entry, so the bindings and the reaction below watch a
  // single number instead of the whole model.
  level.bind([effects = panel.gfx_effects(), index] {
    const auto model = effects.get();
    return model ? model->at(static_cast<std::size_t>(index)) : 0;
  });

  auto label = make_line_text(kEffectNameSize, kNameColor, kEffectNameMinWidth);
  label->id = "name";
  label->text().text.set(name);
  label->accessible().label.set(name);

  widgets::RingSlider slider = widgets::make_ring_slider(panel.pad_focus());
  slider.root->id = "slider";
  // The focus effect runs both ways around 0, from -100 to 100; the others start at 0.
  slider.minimum.set(index == kFocusEffect ? -100.0f : 0.0f);
  slider.maximum.set(100);
  slider.step.set(5);
  slider.label.set(name);
  slider.root->horizontal_stretch.set(1);
  slider.value.bind([level] { return static_cast<float>(level.get()); });
  // Reports when the slider is let go, so one drag makes one edit. The value is rounded because
  // levels are stored as whole numbers: 35.0 is sent as 35.
  slider.released.set([edited = panel.effect_edited(), index](float v) mutable {
    edited(index, rounded_whole(v));
  });

  auto number = make_line_text(kEffectLevelSize, kLevelColor, kEffectLevelMinWidth);
  number->id = "level";
  // Right-aligned so that the digits line up from row to row as their number changes, as with 5
  // and 100.
  number->text().horizontal_alignment.set(HorizontalAlignment::Right);
  number->text().text.bind([level] { return std::to_string(level.get()); });
  number->accessible().label.bind([level] { return std::to_string(level.get()); });

  auto row = make_horizontal_box();
  row->id = "effect-row";
  row->box().spacing.set(kEffectRowSpacing);
  row->box().alignment.set(Alignment::Stretch);
  row->add(label);
  row->add(slider.root);
  row->add(number);
  // A drag ends the slider's binding; from then on each new stored level moves it.
  row->keep_alive = std::make_shared<Reaction>(Reaction::on_change<int>(
      level,
      [value = slider.value](const int& now) mutable { value.set(static_cast<float>(now)); }));
  return row;
}

ElementPtr make_effects_card(SettingsPanel& panel) {
  // The title is a starting text; the bindings below replace it with the profile's name.
  Card card = make_card("Custom", true);
  card.root->id = "Effects";
  const Property<int> profile = panel.gfx_profile();
  card.caption->text().text.bind([profile] { return is_vellum(profile) ? "Vellum" : "Custom"; });
  card.caption->accessible().label.bind(
      [profile] { return std::string(is_vellum(profile) ? "Vellum" : "Custom"); });
  // The box has a longer name than the caption, so that the group still says what it holds when
  // read out alone.
  card.box->accessible().label.bind(
      [profile] { return std::string(is_vellum(profile) ? "Vellum effects" : "Effects"); });

  chrome::IconButton reset = chrome::make_icon_button(chrome::kCompactButtonLook);
  reset.root->id = "profile-reset";
  reset.icon_path.set(kResetIcon);
  reset.label.set("Reset Defaults");
  // The reset goes through the general graphics callback under its own key. The 0 is there because
  // the callback takes a value; the rows change later, when the new levels reach the model.
  reset.clicked.set([edited = panel.graphics_edited()]() mutable { edited("profile-reset", 0); });
  reset.root->horizontal_stretch.set(0);
  // The button joins the line that `make_card` put the caption in, so it lands after the caption.
  // This needs a card made with a caption, since the parent is used without a test.
  Element* line = card.caption->parent();
  line->add(reset.root);

  // A label's position is also the effect's index in the model, in the edits and in the test for
  // the focus effect. Reordering the labels alone would tie names to the wrong levels.
  const auto& names = panel::effect_labels();
  for (std::size_t i = 0; i < names.size(); ++i)
    card.content->add(make_effect_row(panel, static_cast<int>(i), names[i]));
  return card.root;
}

}  // namespace qel_ui::cards

// The Controls section's headsets and touch card: the assisted play's switches (hand gestures,
// ledges, touch controls, transparency, motion), the pointer choice and its slider rows.
#include <string>
#include <vector>

#include "qel_ui/cards/card.h"
#include "qel_ui/cards/controls_section.h"
#include "qel_ui/cards/slider_row.h"
#include "qel_ui/widgets/choice.h"
#include "qel_ui/widgets/icon.h"
#include "switch_cells.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using panel::SettingsPanel;

namespace {

// A switch of the assisted settings: 1 for on, 0 for off, under its key.
ElementPtr make_assist_switch(SettingsPanel& panel, std::string label, Property<bool> state,
                              std::string key) {
  return controls::make_switch_cell(panel, std::move(label), std::move(state),
                                    [key = std::move(key)](SettingsPanel& p, bool on) {
                                      p.invoke_assist_edited(key, on ? 1 : 0);
                                    });
}

// "Pointer" on screen, "Headset pointer" to assistive technology; a pick of the option already
// shown is sent again.
ElementPtr make_pointer_row(SettingsPanel& panel) {
  widgets::Choice choice = widgets::make_choice(
      panel.window(), std::vector<std::string>(kPointerOptions.begin(), kPointerOptions.end()));
  Element& field = *choice.root;
  // Exactly this wide: the field's own minimum would let a narrow row squeeze it.
  field.width.set(kPointerChoiceWidth);
  field.min_width.set(kPointerChoiceWidth);
  field.max_width.set(kPointerChoiceWidth);
  field.accessible().label.set("Headset pointer");
  link(panel.assist_pointer(), choice.current_index);
  choice.changed.set([owner = panel.as_weak(), current = choice.current_index] {
    if (auto p = owner.lock()) p->invoke_assist_edited("pointer", current.peek());
  });
  return make_row("Pointer", choice.root).root;
}

}  // namespace

ElementPtr make_headsets_card(SettingsPanel& panel) {
  Card card = make_captioned_card(kHeadsetsTitle, kHeadsetsCaption);
  card.root->id = "HeadsetsAndTouch";
  Element& column = *card.content;
  column.add(make_assist_switch(panel, "Hand gestures", panel.assist_gestures(), "gestures"));
  column.add(widgets::make_divider());
  column.add(make_pointer_row(panel));
  column.add(widgets::make_divider());
  column.add(
      make_assist_switch(panel, "Stop at ledges", panel.assist_ledge_brake(), "ledge-brake"));
  column.add(widgets::make_divider());
  column.add(make_assist_switch(panel, "Touch controls", panel.assist_touch(), "touch"));
  // Right under its switch, with no rule between them, as soon as the switch turns on.
  controls::add_cell_while(card, panel, panel.assist_touch(),
                           [](SettingsPanel& p) { return make_touch_opacity_row(p).root; });
  column.add(widgets::make_divider());
  column.add(make_assist_switch(panel, "Reduce transparency", panel.assist_solid(), "solid"));
  column.add(widgets::make_divider());
  column.add(make_assist_switch(panel, "Reduce motion", panel.assist_still(), "still"));
  return card.root;
}

}  // namespace qel_ui::cards

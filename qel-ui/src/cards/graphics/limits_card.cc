// The Graphics section's "Original limits" card: one switch per console limit.
#include "qel_ui/cards/graphics/limits_card.h"

#include "qel_ui/cards/card.h"
#include "qel_ui/panel/sections.h"
#include "qel_ui/widgets/toggle_row.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using panel::SettingsPanel;

namespace {

ElementPtr make_limit_row(SettingsPanel& panel, int index, const std::string& label) {
  Property<bool> stored;
  stored.bind([limits = panel.gfx_fidelity(), index] {
    const auto model = limits.get();
    return model ? model->at(static_cast<std::size_t>(index)) : false;
  });
  widgets::ToggleRow row = widgets::make_toggle_row(label);
  // A flip ends this binding; from then on each new stored state moves the switch.
  row.checked.bind([stored] { return stored.get(); });
  row.toggled.set(
      [edited = panel.fidelity_edited(), index](bool on) mutable { edited(index, on); });
  row.root->keep_alive = std::make_shared<Reaction>(Reaction::on_change<bool>(
      stored, [checked = row.checked](const bool& now) mutable { checked.set(now); }));
  return row.root;
}

}  // namespace

ElementPtr make_original_limits_card(SettingsPanel& panel) {
  Card card = make_card("Original limits", false);
  card.root->id = "Original limits";
  const auto& labels = panel::fidelity_labels();
  for (std::size_t i = 0; i < labels.size(); ++i)
    card.content->add(make_limit_row(panel, static_cast<int>(i), labels[i]));
  return card.root;
}

}  // namespace qel_ui::cards

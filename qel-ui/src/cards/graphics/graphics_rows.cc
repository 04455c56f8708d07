// The rows the Graphics cards are made of, each tied both ways to its panel property.
#include "graphics_rows.h"

#include "qel_toolkit/accessibility.h"
#include "qel_ui/cards/card.h"
#include "qel_ui/cards/graphics/picture_card.h"
#include "qel_ui/widgets/choice.h"
#include "qel_ui/widgets/segmented.h"
#include "qel_ui/widgets/toggle_row.h"

namespace qel_ui::cards::graphics_rows {

using namespace qel_toolkit;
using panel::SettingsPanel;

// Each row builder here makes a widget, links the caller's property to the widget's own state and
// puts the caller's callback on the widget's edit signal, so shown values and reported edits take
// separate paths. The choice row with a fixed list wraps that list in a function and hands it to
// the overload that binds its options. The last function wraps a maker that needs the panel so
// that it can be stored and run later, holding the panel only weakly.
ElementPtr segmented_row(const std::string& label, const std::string& accessible,
                         std::vector<std::string> options, Property<int> shown,
                         std::function<void(int)> report) {
  widgets::Segmented segmented = widgets::make_segmented(std::move(options));
  link(shown, segmented.current_index);
  segmented.changed.set(std::move(report));
  Accessible& a = segmented.focus->accessible();
  a.label.set(accessible);
  a.enabled.set(true);
  return make_row(label, segmented.root).root;
}

ElementPtr choice_row(SettingsPanel& panel, const std::string& label, const std::string& accessible,
                      std::vector<std::string> options, Property<int> shown,
                      std::function<void(int)> report) {
  // Passing a lambda selects the overload below. It returns a copy of the list, since the binding
  // may call it again and a moved-out list would then be empty.
  return choice_row(
      panel, label, accessible, [options = std::move(options)] { return options; },
      std::move(shown), std::move(report));
}

ElementPtr choice_row(SettingsPanel& panel, const std::string& label, const std::string& accessible,
                      std::function<std::vector<std::string>()> options, Property<int> shown,
                      std::function<void(int)> report) {
  widgets::Choice choice = widgets::make_choice(panel.window());
  // A change in a property that `options` reads runs this again and gives the drop-down a new
  // list.
  choice.options.bind([options = std::move(options)] {
    return std::make_shared<ListModel<std::string>>(options());
  });
  choice.root->width.set(kRowChoiceWidth);
  choice.root->min_width.set(kRowChoiceWidth);
  choice.root->max_width.set(kRowChoiceWidth);
  link(shown, choice.current_index);
  // The pick carries no value: the index it left is the one to report.
  choice.changed.set(
      [index = choice.current_index, report = std::move(report)] { report(index.peek()); });
  choice.root->accessible().label.set(accessible);
  return make_row(label, choice.root).root;
}

ElementPtr switch_row(const std::string& label, Property<bool> shown,
                      std::function<void(bool)> report) {
  widgets::ToggleRow row = widgets::make_toggle_row(label);
  link(shown, row.checked);
  row.toggled.set(std::move(report));
  return row.root;
}

// Gives null once the panel is gone; until then each call runs `make` afresh, so one maker can
// serve several cells.
std::function<ElementPtr()> from_panel(SettingsPanel& panel,
                                       std::function<ElementPtr(SettingsPanel&)> make) {
  return [owner = panel.as_weak(), make = std::move(make)]() -> ElementPtr {
    auto p = owner.lock();
    return p ? make(*p) : nullptr;
  };
}

}  // namespace qel_ui::cards::graphics_rows

#pragma once

// The rows the Graphics cards are made of, each tied both ways to its panel property and
// reporting only the user's edits.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards::graphics_rows {

template <std::size_t N>
std::vector<std::string> texts(const std::array<const char*, N>& options) {
  return {options.begin(), options.end()};
}

// A labelled row with a segmented control, its group read as `accessible`; `report` gets a new
// selection, never the one already held.
qel_toolkit::ElementPtr segmented_row(const std::string& label, const std::string& accessible,
                                      std::vector<std::string> options,
                                      qel_toolkit::Property<int> shown,
                                      std::function<void(int)> report);

// A labelled row with a 150-wide drop-down read as `accessible`; `report` gets the index after
// every pick, the current one included.
qel_toolkit::ElementPtr choice_row(panel::SettingsPanel& panel, const std::string& label,
                                   const std::string& accessible, std::vector<std::string> options,
                                   qel_toolkit::Property<int> shown,
                                   std::function<void(int)> report);
// The same with options that follow the properties `options` reads.
qel_toolkit::ElementPtr choice_row(panel::SettingsPanel& panel, const std::string& label,
                                   const std::string& accessible,
                                   std::function<std::vector<std::string>()> options,
                                   qel_toolkit::Property<int> shown,
                                   std::function<void(int)> report);

// A toggle row; `report` gets the new state after each flip by the user.
qel_toolkit::ElementPtr switch_row(const std::string& label, qel_toolkit::Property<bool> shown,
                                   std::function<void(bool)> report);

// A maker for a conditional cell that makes nothing once the panel is being taken down.
std::function<qel_toolkit::ElementPtr()> from_panel(
    panel::SettingsPanel& panel,
    std::function<qel_toolkit::ElementPtr(panel::SettingsPanel&)> make);

}  // namespace qel_ui::cards::graphics_rows

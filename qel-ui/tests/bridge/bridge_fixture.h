#pragma once

// The bridge's logic suites: a panel opened as the panel harness opens it, bound to a settings
// service kept in memory (or in a settings.json of the test's own folder), and readers of the
// panel's list properties.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel_harness.h"
#include "qel_settings/service.h"
#include "qel_testkit/temp_dir.h"
#include "qel_ui/bridge/edit_handlers.h"
#include "qel_ui/bridge/settings_cell.h"

namespace qel_ui::bridge {

using qel_settings::SettingChange;
using qel_settings::Settings;
using qel_settings::SettingsService;

template <class T>
std::vector<T> rows_of(const panel::Model<T>& model) {
  std::vector<T> out;
  for (std::size_t i = 0; model && i < model->size(); ++i) out.push_back(model->at(i));
  return out;
}

inline std::vector<std::string> inputs_of(const panel::BindingRow& row) {
  return rows_of(row.inputs);
}

inline std::shared_ptr<SettingsService> memory_service(Settings settings = {}) {
  return std::make_shared<SettingsService>(SettingsService::with_settings(
      std::move(settings), std::make_unique<qel_settings::MemoryStore>()));
}

class BridgeHarness : public panel::PanelHarness {
 protected:
  void SetUp() override {
    PanelHarness::SetUp();
    open(panel::Arrangement::Wide);
  }
  // Binds the panel to the service, as the bridge does when it makes the panel.
  void bind_to(std::shared_ptr<SettingsService> to) {
    service = std::move(to);
    cell.emplace(service);
    bridge::bind(*panel, *cell);
  }
  void bind_memory(Settings settings = {}) { bind_to(memory_service(std::move(settings))); }
  // Applies a change from outside the panel, as the host's command layer does.
  void change(SettingChange change) {
    const auto applied = service->apply(std::move(change));
    ASSERT_TRUE(applied) << applied.error().message();
  }
  const Settings& stored() const { return service->settings(); }
  std::vector<panel::BindingRow> shortcut_rows() { return rows_of(panel->get_bindings()); }
  std::vector<panel::BindingRow> game_rows() { return rows_of(panel->get_game_bindings()); }

  std::shared_ptr<SettingsService> service;
  std::optional<SettingsCell> cell;
};

}  // namespace qel_ui::bridge

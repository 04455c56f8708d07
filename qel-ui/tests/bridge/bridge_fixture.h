#pragma once

// The bridge's logic suites: a panel opened as the panel harness opens it, bound to a settings
// service kept in memory (or in a settings.json of the test's own folder), readers of the
// panel's list properties, and a scripted pad polled on the harness clock.

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel_harness.h"
#include "qel_settings/service.h"
#include "qel_testkit/temp_dir.h"
#include "qel_ui/bridge/binding_lists.h"
#include "qel_ui/bridge/edit_handlers.h"
#include "qel_ui/bridge/panel_input.h"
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

// A store whose every save fails, as a full disk makes it.
class FullDisk final : public qel_settings::SettingsStore {
 public:
  qel_storage::Result<std::optional<std::string>> load() const override { return std::nullopt; }
  qel_storage::Result<void> save(std::string_view) override {
    return std::unexpected(qel_storage::Error::other("the disk is full"));
  }
};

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

// A panel bound to settings in memory with its input as the host drives it, and a virtual pad:
// the buttons and stick axes a script holds, handed to the input's `gamepad` at each poll with
// the harness clock's time.
class PadHarness : public BridgeHarness {
 protected:
  void SetUp() override {
    BridgeHarness::SetUp();
    open_with({});
  }
  // A new panel of these slots, bound and with a fresh input.
  void open_with(panel::PanelSlots slots) {
    input.reset();
    open(panel::Arrangement::Wide, std::move(slots));
    bind_memory();
    input.emplace(window, *panel, *cell, [this] { return now; });
    start = now;
  }
  // Holds or lets go of a pad input by its name ("South", "R1", …).
  void hold(std::string_view name, bool held = true) {
    const auto index = static_cast<std::size_t>(
        std::find(kPadInputNames.begin(), kPadInputNames.end(), name) - kPadInputNames.begin());
    ASSERT_LT(index, kFirstStickInput) << name << " is no button";
    buttons[index] = held;
  }
  void let_go(std::string_view name) { hold(name, false); }
  void let_go_of_everything() {
    buttons.fill(false);
    sticks.fill(0);
  }
  // One poll `ms` after the script's start (never earlier than the last).
  void poll_at(std::int64_t ms) {
    now = std::max(now, start + ms);
    input->gamepad(buttons, sticks, static_cast<double>(now - start) / 1000.0);
  }
  // One poll 16 ms after the last.
  void poll() { poll_at(now - start + 16); }

  std::optional<PanelInput> input;
  std::array<bool, 16> buttons{};
  std::array<float, 4> sticks{};  // left x, left y (down positive), right x, right y
  std::int64_t start = 0;
};

}  // namespace qel_ui::bridge

#pragma once

// The settings service as the panel shares it with the host (the view, the game driver and the
// desktop host hold the same pointer), with the panel's one rule over it: a change the panel
// begins never starts inside another of its own. The service tells its listeners inside
// `apply`; a listener that edited again would change the record under the change being told.
//
// the service as the host shares it, with the panel's guard: a change begun
// inside another of its own stops the program.

#include <expected>
#include <memory>
#include <optional>

#include "qel_settings/service.h"

namespace qel_ui::bridge {

class WeakSettings;

class SettingsCell {
 public:
  explicit SettingsCell(std::shared_ptr<qel_settings::SettingsService> service)
      : service_(std::move(service)), applying_(std::make_shared<bool>(false)) {}

  const qel_settings::Settings& settings() const { return service_->settings(); }
  qel_settings::SettingsService& service() const { return *service_; }
  // The service's apply. One begun while another of this cell's runs (from a listener) is a
  // programming error: it stops the program with a message saying so.
  std::expected<qel_settings::Ack, qel_settings::Rejected> apply(
      qel_settings::SettingChange change) const;

 private:
  friend class WeakSettings;
  SettingsCell(std::shared_ptr<qel_settings::SettingsService> service,
               std::shared_ptr<bool> applying)
      : service_(std::move(service)), applying_(std::move(applying)) {}

  std::shared_ptr<qel_settings::SettingsService> service_;
  std::shared_ptr<bool> applying_;  // shared by the cell's copies and weak handles
};

// A handle that does not keep the service: it gives the cell while the service lives.
class WeakSettings {
 public:
  explicit WeakSettings(const SettingsCell& cell)
      : service_(cell.service_), applying_(cell.applying_) {}
  std::optional<SettingsCell> lock() const {
    auto service = service_.lock();
    if (!service) return std::nullopt;
    return SettingsCell(std::move(service), applying_);
  }

 private:
  std::weak_ptr<qel_settings::SettingsService> service_;
  std::shared_ptr<bool> applying_;
};

}  // namespace qel_ui::bridge

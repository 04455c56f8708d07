// The settings service as the panel shares it, with the guard against a change begun inside
// another of the panel's own.
#include "qel_ui/bridge/settings_cell.h"

#include <cstdio>
#include <cstdlib>

namespace qel_ui::bridge {

std::expected<qel_settings::Ack, qel_settings::Rejected> SettingsCell::apply(
    qel_settings::SettingChange change) const {
  if (*applying_) {
    std::fprintf(stderr,
                 "qel: the settings panel changed the settings while one of its changes was "
                 "still being applied (%s)\n",
                 qel_settings::change_text(change).c_str());
    std::abort();
  }
  *applying_ = true;
  auto result = service_->apply(std::move(change));
  *applying_ = false;
  return result;
}

}  // namespace qel_ui::bridge

#pragma once

// What the panel asks of its host and what the host shows in it. The host registers one
// handler per kind of request; a registration installs the panel callbacks that turn into
// typed requests (the host queues them and carries them out after the panel's events) and
// offers what the handler makes possible. The host's status comes back through the panel's
// properties; the few writes with more to them than one property live here.
//
// the registrations (`on_app_request`, `on_achievements_request`, `on_quit`,
// `on_import_disc`), the rows of the Shortcuts and backup lists by browser storage,
// `cancel_dialog`, `disc_request` and the status writes with more to them than a property.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qel_host/achievements.h"
#include "qel_settings/controls.h"
#include "qel_settings/settings.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::bridge {

using AppRequestHandler = std::function<void(qel_settings::controls::AppRequest)>;
using AchievementsRequestHandler = std::function<void(qel_host::achievements::Request)>;

// Installs `debug_requested`, sets `can_reset`, then installs `reset_requested`,
// `xr_recenter_requested`, `app_action_requested`, `backup_action_requested` and
// `rewind_held`, all handing their requests to the one handler. `rewind_held` is the cell that
// keeps the hold-to-rewind button's last reported state: only a change is a request.
void on_app_request(panel::SettingsPanel& panel, std::shared_ptr<bool> rewind_held,
                    AppRequestHandler handler);
// Installs `ra_sign_in_requested` (which empties the password field first) and
// `ra_sign_out_requested`.
void on_achievements_request(panel::SettingsPanel& panel, AchievementsRequestHandler handler);
// Sets `can_quit` and installs the handler as `quit_requested`.
void on_quit(panel::SettingsPanel& panel, std::function<void()> handler);
// Sets `can_import_disc` and installs the handler as `import_disc_requested`.
void on_import_disc(panel::SettingsPanel& panel, std::function<void()> handler);

// The action at a row of the Shortcuts list (offered) or of the Saves section's backup list,
// as the panel shows them with or without browser storage; none outside the list.
std::optional<qel_settings::controls::AppAction> offered_row(bool browser_storage, int row);
std::optional<qel_settings::controls::AppAction> backup_row(bool browser_storage, int row);

// True when the quit confirmation was open or a binding capture ran; closes both either way.
bool cancel_dialog(panel::SettingsPanel& panel);
// The error bar's text when the game asks for another disc: how to go on with or without
// disc import.
std::string disc_request(std::uint8_t number, bool can_import_disc);
// The Achievements section's account state, then its user, game and error texts, each
// written only when it differs from what the panel holds.
void set_achievements(panel::SettingsPanel& panel, const qel_host::achievements::PanelView& view);
// A change of the Japanese offer fills the language list again and pushes the whole record;
// the same offer changes nothing.
void set_japanese_offered(panel::SettingsPanel& panel, bool offered,
                          const qel_settings::Settings& settings);

}  // namespace qel_ui::bridge

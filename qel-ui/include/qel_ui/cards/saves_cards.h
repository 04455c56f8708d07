#pragma once

// The Saves section's cards: Game disc (the host's disc status beside "Import disc…", while
// the host offers disc import), Save states ("Save state" and "Load state", the host's
// actions 0 and 1) and Backups (one button per entry of `backup_actions`, two to a line while
// the panel is at least 600 wide, and the storage status under them). The cards keep no state:
// each press only tells the host which button it was.
//
// the Saves section's Game disc card (while
// `can_import_disc`: `disc_status` beside "Import disc…", which sends `import_disc_requested`),
// Save states card ("Save state", primary, and "Load state" sharing the row, sending
// `app_action_requested` 0 and 1) and Backups card (a button per `backup_actions` entry, two to a
// line from a 600-wide panel window on, `backup_action_requested` with the entry's index,
// `storage_status` under them while not empty); `backup_columns`, `add_saves_cards`.

#include <string>

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

inline constexpr const char* kImportDiscText = "Import disc\u2026";
inline constexpr float kDiscStatusSize = 12.5f, kStorageStatusSize = 11.5f;
inline constexpr std::uint32_t kSavesStatusColor = 0xA8FFFFFF;
inline constexpr float kSaveStatesSpacing = 8, kBackupSpacing = 8;
inline constexpr float kTwoColumnWidth = 600;
inline constexpr int kSaveStateAction = 0, kLoadStateAction = 1;

// Two columns from 600 wide on; one below it and for a width that is not a number.
int backup_columns(float panel_width);

qel_toolkit::ElementPtr make_game_disc_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_save_states_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_backups_card(panel::SettingsPanel& panel);

// Fills the three card slots.
void add_saves_cards(panel::PanelSlots& slots);

}  // namespace qel_ui::cards

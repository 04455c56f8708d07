#pragma once

// The Achievements section's cards: the account card (the sign-in note, the user name and
// password fields and "Sign in" while signed out, "Signing in…", the account line with "Sign
// out", and the error line in every state), the game achievements card (the game line as the
// host gives it) and, where the host offers no achievements, the note card. What the player
// types lives on the panel root, so it outlives the rows; the cards only call the panel's two
// requests.
//
// the Achievements section's cards and
// `add_achievements_cards`: the note card while not `ra_offered` (title "Achievements"); the
// account card (title "Achievements", box "Achievements account"): by `ra_account` 0 the
// `sign_in_note` (the service host from qel-achievements' `service.h`), "User name" and "Password"
// (180-wide line edits tied both ways to `ra_user_entry` and `ra_password`, the password inside a
// guard that swallows Control with "c" or "x"; Enter there and "Sign in", primary at the row's
// right end, send `ra_sign_in_requested` with both texts as they stand), 1 "Signing in…", 2
// `ra_user` beside "Sign out"; the #FFA3A3 `ra_error` line in every state; each field writes its
// focus flag at every change and drops it when its row goes while it holds it; the game
// achievements card, `ra_game` at 12.5 in a box without a title.

#include <cstdint>
#include <string>

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

inline constexpr const char* kAchievementsTitle = "Achievements";
inline constexpr const char* kBrowserNote =
    "Achievements need the desktop or headset program: the service takes no requests from web "
    "pages, so a browser can neither sign in nor send unlocks.";
inline constexpr const char* kSigningInText = "Signing in\u2026";
inline constexpr float kNoteSize = 12, kGameLineSize = 12.5f, kAccountTextSize = 13;
inline constexpr float kErrorSize = 12, kFieldMinWidth = 180, kSignedInSpacing = 12;
inline constexpr std::uint32_t kNoteColor = 0xA8FFFFFF, kAccountLineColor = 0xEBFFFFFF;
inline constexpr std::uint32_t kErrorColor = 0xFFFFA3A3;

// "Sign in with your <service host> account to …".
std::string sign_in_note();

qel_toolkit::ElementPtr make_browser_note_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_game_achievements_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_account_card(panel::SettingsPanel& panel);

// Fills the three card slots.
void add_achievements_cards(panel::PanelSlots& slots);

}  // namespace qel_ui::cards

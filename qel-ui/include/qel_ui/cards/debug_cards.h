#pragma once

// The Debug section's first three cards, each captioned with its title: the kernel menu card
// (the restart note and, while `debug_status` is not empty, the status line), the field test
// card (map and entrance fields, "Go to developer room" and "Start field test") and the battle
// test card (formation and file fields, the event-files note, three party rows and "Start
// battle test"). The fields are tied both ways to their panel properties and stay editable;
// the start buttons are enabled while a game runs and no test is pending, and only call
// `debug_requested` with their operation: the bridge reads and checks the values. Then the
// world map and battling cards (one start button each), the menu test card (the screen, the
// parameter whose label and range follow the screen, "Open test menu") and the movie test card
// (number, kind, "Play test movie").
//
// the Debug section's kernel menu card (the restart note and,
// while `debug_status` is not empty, the status line), field test card (map 0 to 1023 and entrance
// 0 to 65535 tied both ways; "Go to developer room" sends 6, "Start field test" 0) and battle test
// card (formation 0 to 15, file 0 to 255, the event-files note, three `make_party_row`s whose
// choices always show their entry of `debug_party` and `debug_gears` and write each pick there;
// "Start battle test" sends 1), then one `make_mode_test_card` form for the world map (2) and
// battling (3) cards, the menu test card (the screen tied to `debug_menu`, each pick setting
// `debug_parameter` to 0; the parameter's label and maximum by `menu_parameter`; "Open test menu"
// sends 4) and the movie test card (movie 0 to 63, the kind tied to `debug_movie_kind`; "Play test
// movie" sends 5). The start buttons are enabled while `debug_available` and not `debug_busy`; the
// fields and choices always. The member options are `party_member_options` of the nine names built
// in from `data/party_members.txt`, or from the file given as `QEL_PARTY_MEMBERS` at configure time
// (`cmake/party_members.cmake`: nine names of at most 40 bytes, the file at most 4096).
// `add_debug_cards` fills the seven slots.

#include <array>
#include <string>
#include <vector>

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

inline constexpr const char* kRestartNote =
    "Starting a test restarts the game with the selected setup. Save your progress first.";
inline constexpr const char* kEventFilesNote =
    "Files 253, 254 and 255 select Event 3, Event 2 and Event 1.";
inline constexpr float kDebugNoteSize = 12;
inline constexpr std::uint32_t kDebugNoteColor = 0xA8FFFFFF;
inline constexpr float kPartyRowSpacing = 6;

inline constexpr int kDebugMapMaximum = 1023, kDebugEntryMaximum = 65535;
inline constexpr int kDebugFormationMaximum = 15, kDebugBattleFileMaximum = 255;
// What the start buttons send through `debug_requested`.
inline constexpr int kFieldTestOperation = 0, kBattleTestOperation = 1;
inline constexpr int kDeveloperRoomOperation = 6;
inline constexpr int kWorldMapTestOperation = 2, kBattlingTestOperation = 3;
inline constexpr int kMenuTestOperation = 4, kMovieTestOperation = 5;
inline constexpr int kDebugMovieMaximum = 63;
inline constexpr int kPartySlots = 3;

inline constexpr std::array<const char*, 3> kGearOptions = {"Off", "Normal", "Bar"};
inline constexpr std::array<const char*, 7> kMenuScreens = {
    "Normal menu", "Member change", "Load game",  "Enter name",
    "Item shop",   "Gear shop",     "Disc change"};
inline constexpr std::array<const char*, 3> kMovieKinds = {"Picture", "Picture and audio", "Audio"};

// The menu test's parameter for a screen: its label and largest value.
struct MenuParameter {
  const char* label;
  int maximum;
};
MenuParameter menu_parameter(int screen);

// The game's nine playable characters in its party order.
using PartyNames = std::array<std::string, 9>;
// The names built in (data/party_members.txt, or the file given at configure time).
PartyNames built_in_party_names();
// The member options: the nine, the third's sword form, the seventh's adult form, "None".
std::vector<std::string> party_member_options(const PartyNames& names);

qel_toolkit::ElementPtr make_kernel_menu_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_field_test_card(panel::SettingsPanel& panel);
// With the built-in names, or with the member options given.
qel_toolkit::ElementPtr make_battle_test_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_battle_test_card(panel::SettingsPanel& panel,
                                              std::vector<std::string> member_options);
// Party slot `slot` (0 to 2): "Party member N" and "Gear N" (N = slot + 1), each choice
// showing entry `slot` of `debug_party` or `debug_gears` (the first option while the model
// lacks it, also after a pick) and writing each pick there.
qel_toolkit::ElementPtr make_party_row(panel::SettingsPanel& panel, int slot,
                                       std::vector<std::string> member_options);

// A test card whose only content is its full-width start button.
struct ModeTestCard {
  const char* title;
  const char* button;
  int operation;
};
inline constexpr ModeTestCard kWorldMapTestCard{"Worldmap", "Start world map test",
                                                kWorldMapTestOperation};
inline constexpr ModeTestCard kBattlingTestCard{"Battling", "Start Battling",
                                                kBattlingTestOperation};
qel_toolkit::ElementPtr make_mode_test_card(panel::SettingsPanel& panel, const ModeTestCard& form);
qel_toolkit::ElementPtr make_menu_test_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_movie_test_card(panel::SettingsPanel& panel);

// Fills the seven Debug card slots.
void add_debug_cards(panel::PanelSlots& slots);

}  // namespace qel_ui::cards

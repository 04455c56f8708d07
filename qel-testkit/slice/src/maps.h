#pragma once

// The slice's two field maps and the field directory that carries them.

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "qel_testkit/field/map_bundle.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/slice/slice_disc.h"

namespace qel_testkit::slice {

using Bytes = std::vector<std::uint8_t>;

// The tracks the two maps play (the kit's track t streams wave bank t and leaves the shared
// bank alone when t mod 3 is 2).
inline constexpr std::uint32_t kFirstSong = 2, kSecondSong = 5;

// Where the maps place their actors (whole units, x and z), the sprite sets they show, and the
// talker's portrait character with its two files.
inline constexpr std::int32_t kTalkerX = 160, kTalkerZ = 0;
inline constexpr std::int32_t kDoorX = 0, kDoorZ = -352;
inline constexpr std::int32_t kKeeperX = -100, kKeeperZ = 100;
inline constexpr std::int32_t kExitX = 330, kExitZ = 0;
inline constexpr std::int32_t kTalkerSlot = 0, kWandererSlot = 1, kDoorSlot = 2, kKeeperSlot = 3;
inline constexpr std::int32_t kTalkerCharacter = 3;
// Map 2's shopkeeper (the talker's figure) and the shop its words open.
inline constexpr std::int32_t kShopkeeperX = -144, kShopkeeperZ = 74;
inline constexpr std::int32_t kShop = 0;
// Map 2's steward (the wanderer's figure), whose words open the member change screen and then
// the name entry for the fourth member (character and name 3); the party comes back from the
// member change at map 2's third entrance, before the steward.
inline constexpr std::int32_t kStewardX = 60, kStewardZ = 190;
inline constexpr std::int32_t kStewardEntrance = 2;
inline constexpr std::int32_t kStewardEntranceX = 59, kStewardEntranceZ = 148;
// The game flag the steward's words set and the steward clears as it opens the name entry (the
// game flags share the joined members' bits; no character is 13).
inline constexpr std::uint8_t kMembersCalledFlag = 13;
// Once it has opened the name entry the steward sets this flag, and its words open the gear shop
// with the kit's first gear shop instead of the member change.
inline constexpr std::uint8_t kNamedFlag = 14;
inline constexpr std::int32_t kGearShop = 0;
inline constexpr std::uint32_t kPortraitFile = 80;  // and 81
// The frames the wanderer waits before it hums (kHumEffect), and the hum's semitone within
// its octave.
inline constexpr std::int32_t kHumDelay = 60;
inline constexpr std::uint32_t kHumSemitone = kHumNumber % 12;
// The game flag the talker's yes sets and the keeper reads, and the variable the choice's line
// reaches (its index; byte offset 20).
inline constexpr std::uint8_t kHelpFlag = 12;
inline constexpr std::int32_t kChoiceVariable = 10;
// The game flag the gate sets as the party leaves for the world map and map 2 clears as it
// loads, so that a game saved on the world map holds it (no character is 11).
inline constexpr std::uint8_t kOnWorldmapFlag = 11;
// The variable in which the field leaves the menu's result after a menu (35; 2: a game was
// loaded).
inline constexpr std::int32_t kMenuResultVariable = 35, kLoadedResult = 2;
// The battle kind the keeper's battle starts with: the shatter transition.
inline constexpr std::int32_t kBattleKind = 1;

// A given map whose encounter set becomes `encounters`; a map of no actors of its own gets the
// party at its origin, whose last member asks for the set's first formation after this wait.
inline constexpr std::int32_t kCallerDelay = 90;
std::expected<field::MapContents, std::string> called_battle_map(const field::FieldOverlay& overlay,
                                                                 field::MapContents map,
                                                                 const Bytes& encounters);

// The field overlay's dialogue tables (console address, bytes): the texture windows, the
// windows' text images, the portrait character's two files, the portraits' places and their
// texture origins.
std::vector<std::pair<std::uint32_t, Bytes>> dialogue_tables();

// Files 1 to the last map's image file of directory 4; map 2's encounter set `encounters`; map
// 1's wanderer opens the title screen's load menu first when `title_load_menu` is set.
std::expected<std::vector<Bytes>, std::string> field_directory(const field::FieldOverlay& overlay,
                                                               const Bytes& encounters,
                                                               bool title_load_menu);

}  // namespace qel_testkit::slice

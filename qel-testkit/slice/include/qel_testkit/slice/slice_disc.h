#pragma once

// The game's first playable slice on one synthetic disc, all of the project's own making: the
// standard disc with the movie mode and its opening movie, the field mode (its packed overlay
// with the handler tables, the tables the field reads and made-up code at every row the dispatch
// checks, mode 1's table entry and overlay-file entry naming it), the new game's data (map 1,
// the party of three), two field maps with their files, the party's sprites, the music
// directory's wave bank and songs, the main menu's set with the gear shop's program, gear model
// program and model files, and the world map (mode 3's packed overlay and entries, one area in
// directory 36), the battle and the arena (mode 4's packed overlay and entries, directory 48's
// files and the kit's fighters), and the resident kernel menu's and menu mode's entries. Built
// from the kits' tables.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "qel_testkit/disc/tessalune_disc.h"

namespace qel_testkit::battle {
struct SetupBattle;
}
namespace qel_testkit::field {
struct MapDescription;
}

namespace qel_testkit::slice {

inline constexpr std::uint32_t kFieldMode = 1;
inline constexpr std::uint32_t kFirstMap = 1, kSecondMap = 2;
// The kernel menu (mode 0), where a mode that names no other goes next, and the menu mode (5):
// the game program's own resident routines, named by their table entries with nothing to load,
// so that the debug tests and enter_field that go through them run. The slice's route enters
// neither.
inline constexpr std::uint32_t kKernelMenuMode = 0, kMenuMode = 5;
inline constexpr std::uint32_t kKernelMenuEntry = 0x8001A4B4, kMenuModeEntry = 0x8001C634;
// The field overlay is this file of directory 1, after the movie mode's.
inline constexpr std::uint32_t kFieldOverlayFile = 9;
// The wanderer's hum on map 1, a positional sound: effect 1 of the field's effect bank at full
// volume (127) where the wanderer stands, a note of the first song's sine at semitone number 74
// (octave 6, semitone 2: the effect's channel starts at octave 5 and the hum steps one up).
inline constexpr std::int32_t kHumEffect = 1, kHumVolume = 127;
inline constexpr std::uint32_t kHumNumber = 74;
// The two songs play the same sine from semitone number 60 (octave 5) with their own thirds:
// map 1's song a major third above it, map 2's a minor one.
inline constexpr std::uint32_t kSongBaseNumber = 60;
inline constexpr std::uint32_t kFirstSongThird = 4, kSecondSongThird = 3;
// Each song's four notes, in semitones above the base, one after another in a loop.
inline constexpr std::array<std::uint32_t, 4> kFirstSongSteps = {0, kFirstSongThird, 7, 12};
inline constexpr std::array<std::uint32_t, 4> kSecondSongSteps = {0, kSecondSongThird, 7, 10};

// The world map: mode 3's overlay, file 10 of directory 1. Map 2's gate leaves for it (map
// number 1024, free-roaming mode 1) at arrival entry 1, which places the party at its spot
// facing +z (the field's camera direction 4 again on the way back); walking on, the party enters
// the region (whole units) that leads back to map 2's second entrance. The area's song plays the
// kit's sine at semitone numbers 62, 66 and 69, notes neither field song plays.
inline constexpr std::uint32_t kWorldmapMode = 3;
inline constexpr std::uint32_t kWorldmapOverlayFile = 10;
inline constexpr std::uint32_t kWorldmapMap = 1024;
inline constexpr std::int16_t kArrivalEntry = 1;
inline constexpr std::int16_t kArrivalX = 1000, kArrivalZ = 1500;
inline constexpr std::uint16_t kArrivalHeading = 2048;
inline constexpr std::int16_t kRegionX = 800, kRegionZ = 1700, kRegionWidth = 400,
                              kRegionDepth = 100;
inline constexpr std::int16_t kReturnEntrance = 1;
// Map 2's gate (whole units, x and z), and its second entrance, where the party comes back.
inline constexpr std::int32_t kGateX = -150, kGateZ = 0;
inline constexpr std::int32_t kReturnX = 120, kReturnZ = 40;
inline constexpr std::array<std::uint32_t, 3> kWorldmapSongNumbers = {62, 66, 69};

// The battle: mode 2's packed overlay, file 11 of directory 1, after the world map's. Map 2's
// keeper, talked to once the party has helped, calls up a wisp (the first formation of the map's
// encounter set), which falls to the first strike and gives this experience to every member and
// this gold to the party.
inline constexpr std::uint32_t kBattleMode = 2;
inline constexpr std::uint32_t kBattleOverlayFile = 11;
inline constexpr std::uint32_t kWispExperience = 30, kWispGold = 120;

// The arena: mode 4's packed overlay, named as file 12 of directory 1 and kept in directory 48
// beside the arena's own files, with the kit's fighters in (48, 1).
inline constexpr std::uint32_t kArenaMode = 4;
inline constexpr std::uint32_t kArenaOverlayFile = 12;
// Map 2's arena host (the keeper's figure, whole units), who stands there only once the steward
// has opened the gear shop (that game flag); its words enter the arena for one arranged bout of
// the first pad's fighter against the computer's (the field's six parameter bytes: start byte 0,
// entry kind 0, the two model ids, the rounds to win and the level), and the field then keeps the
// bout's outcome in that variable.
inline constexpr std::int32_t kArenaHostX = -170, kArenaHostZ = 154;
inline constexpr std::uint8_t kArenaOpenFlag = 15;
inline constexpr std::uint8_t kBoutFirstModel = 0, kBoutSecondModel = 1, kBoutRounds = 1,
                              kBoutLevel = 0;
inline constexpr std::int32_t kBoutOutcomeVariable = 48;

// The member change stage: the new game's fourth member (character and name 3) has joined and
// waits outside the party under this name.
inline constexpr std::uint32_t kReserveMember = 3;
inline constexpr std::string_view kReserveName = "DARO";

// What a variant of the slice changes; the build's disc is the slice as it stands.
struct SliceVariant {
  bool wisp_strikes_back = false;  // the wisp's reaction rules are its own script
  // Map 1 opens the title screen's load menu as the new game enters it (a load goes on to map 2)
  bool title_load_menu = false;
};

std::expected<disc::TessaluneDisc, std::string> slice_disc(const SliceVariant& variant = {});

// The slice's boot, party and modes with the new game on a given field map, whose encounter set's
// first formation is `battle` (which keeps the battle kit's changes): the real programs boot it
// through the logo and the movie into that map. A map of no actors of its own gets the party at
// its origin, whose last member asks for the battle soon after the map is shown; after the
// battle the field resumes with the party free on the map. The slice's own maps stay on the
// disc.
std::expected<disc::TessaluneDisc, std::string> called_battle_disc(const field::MapDescription& map,
                                                                   battle::SetupBattle& battle);

}  // namespace qel_testkit::slice

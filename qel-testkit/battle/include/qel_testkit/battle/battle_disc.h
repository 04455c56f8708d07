#pragma once

// A booted battle's disc: the set-up's directories with the high overlays and the growth file in
// (12, 0), the effect modules in (12, 2), the loads' directories, and the battle mode's packed
// overlay (the battle overlay's code at its checked rows and its tables, from the overlay area
// up, with the kit's command panel) with the mode-table entry that names `mode_run_battle` and
// loads it.

#include <array>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/battle/loads.h"
#include "qel_testkit/battle/setup.h"
#include "qel_testkit/battle/transitions.h"

namespace qel_testkit::battle {

// The growth file: a count of 16-byte records (`GrowthRecord`), then the records.
Bytes growth_file(const std::vector<GrowthRecord>& records);

// The set-up overlay's data its file carries: the transitions' template triangles, each
// character's sprite file (its number in (44, 1) and the word put at its sequencer), the
// members' image widths and the first image's x.
inline constexpr u32 kMemberSpriteFiles = game_globals::battle_setup_member_sprite_files,
                     kMemberImageWidths = game_globals::battle_setup_member_image_widths,
                     kMemberImageX = game_globals::battle_setup_member_image_x;
inline constexpr u32 kMemberFileCharacters = 14, kMemberWidths = 12;
struct MemberFileEntry {
  s32 file = 0;
  u32 sequence = 0;
};
struct SetupOverlayData {
  TransitionTriangles triangles = standard_transition_triangles();
  std::array<MemberFileEntry, kMemberFileCharacters> member_files{};
  std::array<u8, kMemberWidths> image_widths{};
  u16 image_x = 0;
};

// The battle mode's overlay window: unpacked at the overlay area, zero-initialised words to the
// area's end, the heap above.
inline constexpr u32 kBattleOverlayArea = game_globals::mode_overlay_area;
inline constexpr u32 kBattleImageEnd = 0x800D4000;
inline constexpr u32 kBattleAreaEnd = 0x800D8000;
inline constexpr u32 kBattleModeEntry = 0x8001B6C4;  // mode_run_battle's code address
// The overlay's initial data beside its tables: `kAtbEnabled` 1, the turn timers run (a turn
// stops them while it lasts and starts them again at its end; nothing else starts them); the
// camera's up vector (0, 4096, 0), y growing downward as the screen's does, which no routine
// sets and without which every view matrix is empty; and the
// disc's next-step table, in place of the kit's made-up one: a strike of p points after any
// step is command p (the party's attack commands 1 to 3).
inline constexpr u32 kCameraUpVector = game_globals::battle_camera_up_vector;  // SVECTOR
inline constexpr s16 kCameraUp[3] = {0, 4096, 0};
inline constexpr u32 kComboSteps = 8, kPaidWays = 3;
constexpr u8 disc_next_step(u32 step, u32 paid) {
  return static_cast<u8>(step < kComboSteps && paid >= 1 && paid <= kPaidWays ? paid : 0);
}

struct BattleDisc {
  // Directory-table entry and files, in the form the booted runs' disc extras take.
  std::vector<std::pair<u32, std::vector<Bytes>>> directories;
  Bytes mode_overlay;  // LZSS-packed
  // The mode table's entry: the main routine, the zeroed area's bounds, loaded.
  std::array<u32, 4> mode_entry{kBattleModeEntry, kBattleImageEnd - 4, kBattleAreaEnd, 1};
};

// The kit's loads of a booted battle: the battle directory's image list of one image, the shared
// sprite resource and the battle's effect bank of `kStandardEffects` effects (every effect the
// battle plays is in it; their instruments from the boot's resident shared wave bank, which stays
// in sound memory through a battle without gears), and the kit's member sprite file for characters
// 0 to 2 as files 1 to 3 of (44, 1), each the kit's figure in its member's body colour; each is
// also its member's command file (the word put at its sequencer), whose animations end.
inline constexpr u32 kStandardEffects = 128, kStandardMembers = 3;
std::expected<BattleFiles, std::string> standard_battle_files();
SetupOverlayData standard_setup_data();
// Every enemy of the set drawn by the kit's sprite resource as a cell directory (the battle then
// plays its action codes as its own animations, and loads wave bank 7 for it, which the
// standard loads hold): the kit's figure in the enemies' body colour, whose texels each sprite
// entry without images of its own carries as its image list.
std::expected<void, std::string> give_enemies_the_kit_sprite(SetupBattle& battle);

// The executable's rows of a booted battle: the mode table's entry 2, the mode's overlay file
// (`overlay_file`, the resident file that holds `mode_overlay`) and the sprite machine's command
// lengths (the kit's table with the battle's opcodes), which the kit's scripts need.
inline constexpr u32 kModeTable = game_globals::mode_table,
                     kModeOverlayFiles = game_globals::mode_overlay_files, kBattleMode = 2;
std::vector<std::pair<u32, Bytes>> executable_rows(const BattleDisc& disc, u32 overlay_file);

// Puts a booted battle on `disc` beside the modes already on it: the battle's directories, its
// packed overlay as file `overlay_file` of the resident directory (empty entries before it where
// the directory ends sooner) and the executable's rows naming it. Refused, with `disc` left as
// it was, when a battle directory already has entries or the file is one the boot reads or
// another mode's.
inline constexpr u32 kResidentDirectory = 1, kBootFiles = 7;
std::expected<void, std::string> add_battle(disc::TessaluneDisc& disc, const BattleDisc& battle,
                                            u32 overlay_file);

// A map's encounter set (16 formations of 32 bytes) with `formation` in slot `slot` and the
// other slots empty, as a field map or a world-map zone carries it.
inline constexpr u32 kEncounterSetSlots = 16;
std::expected<Bytes, std::string> encounter_set(const BattleFormation& formation, u32 slot);

// The whole battle disc of `battle` and `loads` (the effect modules 1 to 6 the kit's overlay
// images unless `loads` brings its own), with `growth` as the growth file and `setup_data` in
// the set-up overlay's file.
std::expected<BattleDisc, std::string> battle_disc(const SetupBattle& battle, const Bytes& growth,
                                                   BattleFiles loads = {},
                                                   const SetupOverlayData& setup_data = {});

// The disc a booted battle of `battle` runs from: its enemies drawn by the kit's sprite, the
// HUD's glyphs the kit's, the standard loads and set-up data, the battle's growth records as the
// growth file. `battle` keeps the changes.
std::expected<BattleDisc, std::string> kit_battle_disc(SetupBattle& battle);

}  // namespace qel_testkit::battle

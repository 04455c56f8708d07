// The main menu's arts screen for a member's character arts (kind 0), gear arts (kind 1) and
// fuel arts (kind 2): its loop with the target mode of the healing and repair arts, the list
// of learned arts with their costs, the description, dimming and closing, with their records
// and the screen program's tables they read.
#pragma once

#include "menu/menu.h"

namespace menu::arts {

// Tables of the screen program (disc data), indexed by the kind or the cell.
constexpr u32 kPanel6Widths = game_globals::menu_arts_screen_panel6_widths;
constexpr u32 kPanel4XTable = game_globals::menu_arts_screen_panel4_x_table;
constexpr u32 kPanel4Widths = game_globals::menu_arts_screen_panel4_widths;
constexpr u32 kUsableArtMasks = game_globals::menu_arts_screen_usable_art_masks;
constexpr u32 kCostXTable = game_globals::menu_arts_screen_cost_x_table;
constexpr u32 kCostYTable = game_globals::menu_arts_screen_cost_y_table;
constexpr u32 kFuelLabelIds = game_globals::menu_item_target_label_ids;

enum Kind : s32 { kCharacterArts = 0, kGearArts = 1, kFuelArts = 2 };
constexpr u32 kArtCells = 12, kCells = 14;
constexpr u32 kEpCell = 12, kMaxEpCell = 13;
constexpr u8 kCellFilled = 1, kCellUsable = 0x80;
constexpr u32 kCharacters = 11, kGears = 20;

}  // namespace menu::arts

// An art of an art table, 40 bytes; the menu reads these fields.
struct ArtRecord {
  u16 targets;  // bit 0 every present member; bits 14, 12 and 0-1 choose the label words
  u8 unk02[15];
  u8 healPower;  // HP per point of the user's ether
  u8 unk12;
  u8 epCost;
  u8 unk14[16];
  u16 fuelCost;
  u8 unk26[2];
};
static_assert(sizeof(ArtRecord) == 40);
static_assert(__builtin_offsetof(ArtRecord, healPower) == 17);
static_assert(__builtin_offsetof(ArtRecord, epCost) == 19);
static_assert(__builtin_offsetof(ArtRecord, fuelCost) == 36);

// The arts screen's labels (MenuState `arts_label_block`): per cell a name and a figure label
// (cells 12 and 13 the EP or fuel and the maximum EP), the description's title and lines, the
// member's name, the description texts (placed by the kind's data set) and the cells' flags.
struct ArtLabelBlock {
  MenuLabel names[14];
  MenuLabel figures[14];
  MenuLabel title;
  MenuLabel spare;  // only its buffer byte is written
  MenuLabel lines[2];
  MenuLabel member_name;
  u32 description_table;
  u8 cell_flags[14];  // bit 0 filled, bit 7 usable from the menu
  u8 description_shown;
  u8 unk1093;
};
static_assert(sizeof(ArtLabelBlock) == 4244);
static_assert(__builtin_offsetof(ArtLabelBlock, figures) == 1792);
static_assert(__builtin_offsetof(ArtLabelBlock, title) == 3584);
static_assert(__builtin_offsetof(ArtLabelBlock, lines) == 3840);
static_assert(__builtin_offsetof(ArtLabelBlock, member_name) == 4096);
static_assert(__builtin_offsetof(ArtLabelBlock, description_table) == 4224);
static_assert(__builtin_offsetof(ArtLabelBlock, cell_flags) == 4228);
static_assert(__builtin_offsetof(ArtLabelBlock, description_shown) == 4242);

namespace menu::arts {
// The record of the art in cell n of party slot `member`'s tables, or none when the member has
// no table of the kind.
const ArtRecord* art_record(u32 member, s32 kind, u32 n);
// The character of party slot `member` (255 none) and that character's gear (255 none).
u8 member_character(u32 member);
u8 character_gear(u8 c);
// A usable art of `kind` used by character `user` on the party slots of `mask` (bit s slot s):
// each target not full is healed (kind 0) or repairs the user's gear (kind 2); the cost is paid
// once when any target gained (sound 55), else nothing is paid (sound 4).
void use_art(s32 kind, u8 user, u32 mask, const ArtRecord& r);
}  // namespace menu::arts

extern "C" {
// The screen: party slot `member`'s arts of `kind`, entered from the main view when `opening`
// is 1; returns when the player leaves, for the caller to run menu_arts_screen_close (kind).
void menu_arts_screen_run(s32 member, s32 opening, s32 kind);
void menu_arts_screen_build_list(s32 member, s32 kind);
void menu_arts_screen_show_description(s32 member, s32 cell, s32 kind);
void menu_arts_screen_set_dimmed(s32 dimmed);
void menu_arts_screen_close(s32 kind);
}

// The main menu's status, gear and sound mode commands, run by the top command loop, and the
// status command's deathblow list with its block and the progress it shows.
#pragma once

#include "menu/menu.h"

namespace menu::commands {

// The command tables of the screen program (disc data).
constexpr u32 kDeathblowCellEntries = game_globals::menu_deathblow_cell_entries;  // u8[5] a row
constexpr u32 kDeathblowLabelIds = game_globals::menu_deathblow_screen_label_ids;
constexpr u32 kChoiceLabelXOffsets = game_globals::menu_choice_label_x_offsets;
constexpr u32 kChoiceHighlightXTable = game_globals::menu_choice_highlight_x_table;
constexpr u32 kChoiceHighlightYTable = game_globals::menu_choice_highlight_y_table;
constexpr u32 kGearCommandLabelIds = game_globals::menu_gear_command_label_ids;
constexpr u32 kGearCommandLabelXOffsets = game_globals::menu_gear_command_label_x_offsets;
constexpr u32 kSoundModeLabelIds = game_globals::menu_sound_mode_label_ids;
constexpr u32 kSoundModeLabelXOffsets = game_globals::menu_sound_mode_label_x_offsets;

// The sound mode window's rows: row r stands for output mode menu_sound_mode_rows[r], and the
// table is its own inverse (the game program's own data, written by the command at its place).
constexpr u32 kSoundModeRows = 0x10000E14;  // u32[3]: 0, 2, 1
constexpr u32 kSoundModeRowCount = 3;

// The data set of the status and gear pages.
constexpr s32 kDataSetStatus = 3;

// The deathblows.
constexpr u32 kDeathblows = 13;
constexpr u32 kRequirements = 7;        // pairs of a requirement and a use count
constexpr u32 kFirstLateDeathblow = 7;  // from here on progress shows only with the flag below
constexpr u16 kLateDeathblowsFlag = 1u << 14;
constexpr u32 kCharacterRequirementBytes = 272, kDeathblowRequirementBytes = 14;
constexpr u16 kNoRequirement = 0, kUnreachable = 65535;
constexpr u32 kNameShownFrom = 50;  // percent
constexpr u32 kDataSetDeathblows = 4, kReleaseDeathblows = 20;

// The progress of one deathblow from its seven requirements and the member's use counts: the
// mean of the counted pairs' min(100, count × 100 / requirement), 0 when none counts.
u32 deathblow_progress(const u16* requirements, const u16* counts);
// Row e of character c's list: its progress (0 for a late deathblow without the flag) and
// whether its name shows (learned, or half way there); `requirements` is the table's address.
struct DeathblowRow {
  u32 progress;
  bool named;
};
DeathblowRow deathblow_row(u32 requirements, u32 c, u32 e);
// A row's figure as text codes: the hundreds (a blank below 100), the tens and the ones.
void deathblow_percent_codes(u32 percent, u8 codes[3]);
// The thirteen rows and the member's name of the list at `deathblow_block`, for party slot
// `slot`, from the requirement table its block holds.
void build_deathblow_rows(s32 slot);
// The deathblow list of the member of party slot `slot`, until the player leaves it.
void run_deathblow_list(s32 slot);

// The state of the status or gear command between its frames: the party slot shown, the slot
// whose page is built (243 before the first) and whether the first page is still to come.
struct CommandFlow {
  s32 slot;
  s32 shown_slot;
  u8 first;
  u8 unk09[3];
};
static_assert(sizeof(CommandFlow) == 12);
// The commands' set-up (false when there is no member to show: the command ends at once) and one
// pass of their loop (false once the player leaves).
bool status_set_up(CommandFlow& flow);
bool status_pass(CommandFlow& flow);
bool gear_set_up(CommandFlow& flow);
bool gear_pass(CommandFlow& flow);
// The deathblow list's opening (its block, data set, title, panel, member marks and gauges) and
// one pass of its loop over the slot shown and the slot built (false once it has closed).
void deathblow_open();
bool deathblow_pass(CommandFlow& flow);

}  // namespace menu::commands

// The deathblow list's block (MenuState `deathblow_block`).
struct MenuDeathblowBlock {
  MenuLabel names[13];    // plane 0 of the row's image
  MenuLabel figures[13];  // plane 1 of the same image
  MenuLabel member_name_label;
  POLY_FT4 cells[13][5][2];
  POLY_G4 gauges[13][2];
  u32 requirements;  // the requirement table, placed by data set 4
  u8 cell_counts[13];
  u8 cell_buffers[13];
  u8 row_shown[13];
  u8 gauge_shown[13];
  u8 gauge_buffers[13];
  u8 unk25C1[3];
};
#define QEL_DEATHBLOW_AT(field, offset) \
  static_assert(__builtin_offsetof(MenuDeathblowBlock, field) == offset)
static_assert(sizeof(MenuDeathblowBlock) == 9664);
QEL_DEATHBLOW_AT(figures, 1664);
QEL_DEATHBLOW_AT(member_name_label, 3328);
QEL_DEATHBLOW_AT(cells, 3456);
QEL_DEATHBLOW_AT(gauges, 8656);
QEL_DEATHBLOW_AT(requirements, 9592);
QEL_DEATHBLOW_AT(cell_counts, 9596);
QEL_DEATHBLOW_AT(cell_buffers, 9609);
QEL_DEATHBLOW_AT(row_shown, 9622);
QEL_DEATHBLOW_AT(gauge_shown, 9635);
QEL_DEATHBLOW_AT(gauge_buffers, 9648);
#undef QEL_DEATHBLOW_AT

extern "C" {
// Command 6: a party member's detail page beside the equipment, arts and deathblow entries.
void menu_status_command_run();
// Command 2: a member's gear page beside its equipment, arts, fuel arts and boarding entries.
void menu_gear_command_run();
// Command 7: the sound output mode chosen from a small window and reported to the host.
void menu_sound_mode_command_run();
}

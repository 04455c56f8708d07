// The equipment screen: its work block, the kept block it compares against, the loop's state,
// the slots of each mode and page, and the routines that build its labels, list, description,
// preview and exchange. MenuState holds the three blocks at `equip_block` (the stat panel),
// `equip_list_block` (the kept block) and `equip_label_block` (the work block).
//
// The files: its work, kept and screen-state records (`MenuEquipWork`, `MenuEquipKept`,
// `MenuEquipScreen`) and slots (slots.cc), the slot panel's part labels (part_labels.cc), the
// candidate list with its rows, counts and scroll bar (candidates.cc), the description lines
// (description.cc), the keep and the close (keep_and_close.cc), the preview, exchange and
// restore (exchange.cc) and the loop with its slot and list actions (screen.cc).
#pragma once

#include "menu/menu.h"
#include "mode/mode.h"

namespace menu::equip {

// The screen program's tables (disc data) and the candidate list it keeps.
constexpr u32 kCandidateIds = game_globals::menu_equip_screen_candidate_ids;
constexpr u32 kCandidateCounts = game_globals::menu_equip_screen_candidate_counts;
constexpr u32 kCandidateEntries = 200;
constexpr u32 kLabelRowYTable = game_globals::menu_equip_labels_row_y_table;
constexpr u32 kSlotLabelIds = game_globals::menu_equip_screen_label_ids;
constexpr u32 kPartCursorYTable = game_globals::menu_equip_screen_part_cursor_y_table;

constexpr u32 kListRows = 8;
constexpr u32 kSlots = 4;
constexpr u32 kDescriptionLines = 3;
constexpr u8 kUnshown = 255;
// Ids below this are weapons, from it on ammunition; a full charge byte.
constexpr u8 kFirstAmmunition = 50;
constexpr u32 kAmmunitionIds = 48;
constexpr u8 kFullCharge = 100;
constexpr u8 kMaxCount = 99;
// The character whose weapon has ammunition slots: the only one with a second page.
constexpr u8 kAmmunitionCharacter = 4;
// A 40 x 13 image of 16-bit units: one uploaded label image.
constexpr s16 kImageUnits = 40, kImageRows = 13;
constexpr u32 kImageBytes = 2 * kImageUnits * kImageRows;
constexpr s16 kRenderWidth = 36;

enum Kind : u8 {
  kWeapon = 0,
  // 1 to 4: ammunition for the weapon of slot kind - 1 of the second page.
  kAccessory = 5,
};

}  // namespace menu::equip

// The block the kept equipment lives in, beside the slot panel's item labels.
struct MenuEquipKept {
  MenuLabel part_labels[5];
  u16 kept_values[9];  // shown_values and the two words after them
  u8 unk292[2];
  u8 part_label_shown[5];
  u8 part_label_buffer;
  u8 unk29A[2];
  u8 kept_weapons[5];
  u8 kept_entry_items[5];  // gear: partItems
  u8 kept_accessories[5];  // gear: parts, then weapons[0]
  u8 unk2AB;
};
#define QEL_KEPT_AT(field, offset) static_assert(__builtin_offsetof(MenuEquipKept, field) == offset)
static_assert(sizeof(MenuEquipKept) == 684);
QEL_KEPT_AT(kept_values, 640);
QEL_KEPT_AT(part_label_shown, 660);
QEL_KEPT_AT(part_label_buffer, 665);
QEL_KEPT_AT(kept_weapons, 668);
QEL_KEPT_AT(kept_entry_items, 673);
QEL_KEPT_AT(kept_accessories, 678);
#undef QEL_KEPT_AT

// The screen's work block: the list rows' labels, the member's name, the description lines and
// the description tables the data set loads.
struct MenuEquipWork {
  MenuLabel name_labels[8];
  MenuLabel count_labels[8];
  MenuLabel member_label;
  MenuLabel description_labels[3];
  u32 description_tables[4];  // weapon, accessory, gear weapon, gear accessory
  u8 row_shown[8];
  u8 description_shown;
  u8 unkA19[3];
};
#define QEL_WORK_AT(field, offset) static_assert(__builtin_offsetof(MenuEquipWork, field) == offset)
static_assert(sizeof(MenuEquipWork) == 2588);
QEL_WORK_AT(count_labels, 1024);
QEL_WORK_AT(member_label, 2048);
QEL_WORK_AT(description_labels, 2176);
QEL_WORK_AT(description_tables, 2560);
QEL_WORK_AT(row_shown, 2576);
QEL_WORK_AT(description_shown, 2584);
#undef QEL_WORK_AT

// The loop's state: the member and mode, the slot cursor, the list cursor and scroll, and what
// was last laid out (kUnshown forces a new layout).
struct MenuEquipScreen {
  s32 member;
  s32 zoom;
  s32 gear_mode;
  s32 part_page;
  s32 part;
  s32 list_mode;
  s32 list_row;
  s32 scroll;
  s32 next_scroll;  // chosen by an action, taken at the next pass
  s32 previous_scroll;
  s32 max_scroll;
  s32 candidate_count;
  s32 shown_member;
  s32 shown_part;
  s32 shown_row;
  u8 redraw;
  u8 preview_armed;
  u8 set_up_done;
  u8 auto_confirm;
};
#define QEL_SCREEN_AT(field, offset) \
  static_assert(__builtin_offsetof(MenuEquipScreen, field) == offset)
static_assert(sizeof(MenuEquipScreen) == 64);
QEL_SCREEN_AT(next_scroll, 32);
QEL_SCREEN_AT(candidate_count, 44);
QEL_SCREEN_AT(shown_row, 56);
QEL_SCREEN_AT(redraw, 60);
QEL_SCREEN_AT(auto_confirm, 63);
#undef QEL_SCREEN_AT

namespace menu::equip {

inline MenuEquipKept& kept() { return folded<MenuEquipKept>(state().equip_list_block); }
inline MenuEquipWork& work() { return folded<MenuEquipWork>(state().equip_label_block); }
inline GameData& game_data() { return at<GameData>(mode::kGameData); }
inline u8& candidate_id(u32 k) { return at<u8>(kCandidateIds + k); }
inline u8& candidate_count(u32 k) { return at<u8>(kCandidateCounts + k); }
// The candidate under the list cursor; 0 past the tables.
u8 candidate_under(s32 scroll, s32 row);

// The character of a party slot, and the records of the character and its gear. Indices come
// from the flag block and the record; the records are reached by address, so any index stays
// inside console memory.
u8 member_character(s32 member);
CharacterRecord& character_record(u32 c);
GearRecord& gear_record(u32 c);

// The list kind of a slot, the slot's field, and its item before the list opened.
Kind slot_kind(s32 part_page, s32 part);
u8& slot_field(s32 member, s32 gear_mode, s32 part_page, s32 part);
u8 kept_item(s32 part_page, s32 part);

// One of the four inventories: parallel ids and counts.
struct Inventory {
  u32 ids;
  u32 counts;
  u32 entries;
};
Inventory inventory(s32 gear_mode, Kind kind);
// The name text of an item of the kind's table.
u32 item_name(s32 gear_mode, Kind kind, u8 id);

// The candidate list of the screen's slot: the two tables, the count, the rows, the member's
// label and the scroll bar; sets `max_scroll` and `candidate_count`.
void rebuild_candidates(MenuEquipScreen& s);
// The candidate under the cursor written into the slot; the exchange with the inventory on
// confirm; the kept equipment put back on cancel.
void preview(const MenuEquipScreen& s);
void confirm(MenuEquipScreen& s);
void cancel(const MenuEquipScreen& s);
// The screen's set-up, one pass of its loop (false once the screen leaves) and the list's close.
void set_up(MenuEquipScreen& s, s32 member, s32 zoom, s32 gear_mode);
bool run_pass(MenuEquipScreen& s);
void close_list(MenuEquipScreen& s);

}  // namespace menu::equip

extern "C" {
void menu_equip_labels_layout_parts(s32 slot, s32 page, s32 list_mode, s32 gear);
void menu_equip_screen_run(s32 member, s32 zoom, s32 gear_mode);
void menu_equip_screen_show_description(s32 part, s32 list_row, s32 scroll, s32 part_page,
                                        s32 gear_mode, s32 which, s32 member);
void menu_equip_screen_keep_parts(s32 member, s32 gear_mode);
void menu_equip_screen_close();
}

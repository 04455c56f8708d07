// The main menu's item command: the item screen's list, description and dimming, the effect of
// an item used on a character, the target window's panels (shared with the arts screen) and the
// command's own loop, with their records and the globals they write.
#pragma once

#include "menu/menu.h"

namespace menu::items {

// The list's scroll values and the target window's allocation flag (screen program).
constexpr u32 kBarHeight = game_globals::menu_item_screen_bar_height;
constexpr u32 kScrollLimit = game_globals::menu_item_screen_scroll_limit;
constexpr u32 kBarStep = game_globals::menu_item_screen_bar_step;
constexpr u32 kTargetPanelsAllocated = game_globals::menu_target_panels_allocated;
// Layout tables of the screen program (disc data).
constexpr u32 kLabelIds = game_globals::menu_item_arts_label_ids;
constexpr u32 kPanelXAnchors = game_globals::menu_target_panel_x_anchors;
constexpr u32 kPanelGearXAnchors = game_globals::menu_target_panel_gear_x_anchors;
constexpr u32 kPanelYAnchors = game_globals::menu_target_panel_y_anchors;
constexpr u32 kPanelGearYAnchors = game_globals::menu_target_panel_gear_y_anchors;
constexpr u32 kPanelLayoutImages = game_globals::menu_status_panel_layout_images;

constexpr u32 kInventorySlots = 150;
constexpr u32 kVisibleRows = 16;  // eight lines of two columns
constexpr u8 kNone = 255;
// The item table's place in the table directory.
constexpr u32 kItemTableWord = __builtin_offsetof(MenuTableDirectory, item_records);

// Item record bits.
constexpr u16 kTargetsWholeParty = 1u << 0;
constexpr u8 kMenuUsable = 0x80, kMenuNeedsParameter = 0x20, kMenuShowsTargets = 64;

}  // namespace menu::items

// An item of the data set's item table, 16 bytes per id; the menu reads these fields.
struct ItemRecord {
  u8 unk00[4];
  u16 targets;  // bit 0 the whole party; bits 14, 12 and 0-1 choose the target words
  u8 menuFlags;
  u8 unk07;
  u8 amount;  // HP in 50s, EP in 10s, statistic points, or the special effect
  u8 unk09;
  u16 effects;   // bit 15 HP, 14 EP, 2 statistics, 1 field78, 0 special
  u16 statBits;  // statistics bits 15-10; or field78's direction (bit 15) and size (low byte)
  u8 unk0E[2];
};
static_assert(sizeof(ItemRecord) == 16);
static_assert(__builtin_offsetof(ItemRecord, targets) == 4);
static_assert(__builtin_offsetof(ItemRecord, menuFlags) == 6);
static_assert(__builtin_offsetof(ItemRecord, amount) == 8);
static_assert(__builtin_offsetof(ItemRecord, effects) == 10);
static_assert(__builtin_offsetof(ItemRecord, statBits) == 12);

// The item screen's labels (MenuState `item_label_block`): per visible position a name and a
// count label, the copies shown in the description area with the description itself, the
// description texts (placed by data set 0) and the flags the frame draws them under.
struct ItemLabelBlock {
  MenuLabel names[16];
  MenuLabel counts[16];
  MenuLabel name_copy;
  MenuLabel count_copy;
  MenuLabel description;
  u32 description_table;
  u8 row_present[16];
  u8 description_shown;
  u8 unk1195[3];
};
static_assert(sizeof(ItemLabelBlock) == 4504);
static_assert(__builtin_offsetof(ItemLabelBlock, counts) == 2048);
static_assert(__builtin_offsetof(ItemLabelBlock, name_copy) == 4096);
static_assert(__builtin_offsetof(ItemLabelBlock, count_copy) == 4224);
static_assert(__builtin_offsetof(ItemLabelBlock, description) == 4352);
static_assert(__builtin_offsetof(ItemLabelBlock, description_table) == 4480);
static_assert(__builtin_offsetof(ItemLabelBlock, row_present) == 4484);
static_assert(__builtin_offsetof(ItemLabelBlock, description_shown) == 4500);

// Positions of a target panel's elements along one axis (disc data); an x table and a y table
// together place them.
struct MenuAnchor {
  s32 parts[9];
  s32 face;
  s32 base;
  s32 unk2C;
  s32 hp;
  s32 hpMax;
  s32 ep;
  s32 epMax;
  s32 label;
};
static_assert(sizeof(MenuAnchor) == 68);
static_assert(__builtin_offsetof(MenuAnchor, face) == 36);
static_assert(__builtin_offsetof(MenuAnchor, hp) == 48);
static_assert(__builtin_offsetof(MenuAnchor, label) == 64);

extern "C" {
// The item screen: the 16 visible rows from `first_row` on (tidying the inventory they show),
// the description of visible position `cursor`, and the whole screen dimmed (1) or restored (0).
void menu_item_screen_build_list(s32 first_row);
void menu_item_screen_show_description(s32 cursor, s32 first_row);
void menu_item_screen_set_dimmed(s32 dimmed);
// An item's effect on character `character` (a CharacterRecord index, low byte) with the item
// table of table directory `directory`: 1 when its restoring part had nothing to restore.
u32 qel_adapt_menu_use_item_on_character_i32_i32i32i32(
    u32 directory, u32 character,
    u32 item) __asm__("qel.adapt.menu_use_item_on_character.i32_i32i32i32");
// The target window's three panels: mode 2 gear panels, else character panels.
void menu_target_panels_build(s32 mode);
// The item command (command 4 of the top command loop), from its set-up until the player leaves
// it; the top command loop then zooms back and runs the item clean-up.
void menu_item_command_run();
}

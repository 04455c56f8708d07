// The character detail page of the status and gear commands: its block (`MenuDetailPage`, at
// MenuState `page_block`), the page build and the two tabs of the gear page.
#pragma once

#include "menu/menu.h"

namespace menu::detail {

// The detail page's tables of the screen program (disc data): each position is an x with its y
// in the next word.
constexpr u32 kPartYTable = game_globals::menu_detail_part_y_table;
constexpr u32 kLevelX = game_globals::menu_detail_level_x;
constexpr u32 kLevel2X = game_globals::menu_detail_level2_x;
constexpr u32 kHpX = game_globals::menu_detail_hp_x;
constexpr u32 kMaxHpX = game_globals::menu_detail_max_hp_x;
constexpr u32 kEpX = game_globals::menu_detail_ep_x;
constexpr u32 kMaxEpX = game_globals::menu_detail_max_ep_x;
constexpr u32 kExpTotalAX = game_globals::menu_detail_exp_total_a_x;
constexpr u32 kExpTotalBX = game_globals::menu_detail_exp_total_b_x;
constexpr u32 kExpNextAX = game_globals::menu_detail_exp_next_a_x;
constexpr u32 kExpNextBX = game_globals::menu_detail_exp_next_b_x;
constexpr u32 kValueX = game_globals::menu_detail_field77_value_x;
constexpr u32 kNameX = game_globals::menu_detail_name_x;
constexpr u32 kTabImages = game_globals::menu_detail_tab_images;

// Page kinds.
constexpr s32 kCharacterPage = 0, kGearPage = 1;
// Part images of a page: entries 24 × kind on.
constexpr u32 kPartsPerPage = 24;

// CharacterRecord fields the page reads beyond the record's named ones.
constexpr u32 kExpTotalA = 60, kExpTotalB = 64, kField79 = 121;

// The page build's own part: every area of the page, the shown byte and the page's copy; false
// (nothing built) for a slot or kind out of range.
bool build_areas(s32 slot, s32 kind);

}  // namespace menu::detail

// The detail page: quad pairs (copy c 40 × c bytes into a pair), their vertex rectangles and the
// count of pairs each area's last build filled.
struct MenuDetailPage {
  POLY_FT4 portrait_quads[2];
  POLY_FT4 name_quads[2];
  POLY_FT4 parts_quads[33][2];
  POLY_FT4 level_quads[3][2];
  POLY_FT4 level2_quads[3][2];
  POLY_FT4 exp_total_a_quads[8][2];
  POLY_FT4 exp_total_b_quads[8][2];
  POLY_FT4 exp_next_a_quads[7][2];
  POLY_FT4 exp_next_b_quads[7][2];
  POLY_FT4 hp_quads[5][2];
  POLY_FT4 max_hp_quads[5][2];
  POLY_FT4 ep_quads[5][2];
  POLY_FT4 max_ep_quads[5][2];
  POLY_FT4 extra_quads[5][2];
  POLY_FT4 tab_quads[2][2];
  SVECTOR portrait_verts[4];
  SVECTOR name_verts[4];
  SVECTOR parts_verts[33][4];
  SVECTOR level_verts[3][4];
  SVECTOR level2_verts[3][4];
  SVECTOR exp_total_a_verts[8][4];
  SVECTOR exp_total_b_verts[8][4];
  SVECTOR exp_next_a_verts[7][4];
  SVECTOR exp_next_b_verts[7][4];
  SVECTOR hp_verts[5][4];
  SVECTOR max_hp_verts[5][4];
  SVECTOR ep_verts[5][4];
  SVECTOR max_ep_verts[5][4];
  SVECTOR extra_verts[5][4];
  SVECTOR tab_verts[2][4];
  u8 buffer;  // the copy the page was built into
  u8 level_count;
  u8 level2_count;
  u8 exp_total_a_count;
  u8 exp_total_b_count;
  u8 exp_next_a_count;
  u8 exp_next_b_count;
  u8 hp_count;
  u8 max_hp_count;
  u8 ep_count;
  u8 max_ep_count;
  u8 extra_count;
  u8 parts_count;
  u8 tab_count;   // 0 or 2
  u8 tab_buffer;  // the copy the tabs were built into
  u8 unk2AEF;
};
#define QEL_PAGE_AT(field, offset) \
  static_assert(__builtin_offsetof(MenuDetailPage, field) == offset)
static_assert(sizeof(MenuDetailPage) == 10992);
QEL_PAGE_AT(name_quads, 80);
QEL_PAGE_AT(parts_quads, 160);
QEL_PAGE_AT(level_quads, 2800);
QEL_PAGE_AT(level2_quads, 3040);
QEL_PAGE_AT(exp_total_a_quads, 3280);
QEL_PAGE_AT(exp_total_b_quads, 3920);
QEL_PAGE_AT(exp_next_a_quads, 4560);
QEL_PAGE_AT(exp_next_b_quads, 5120);
QEL_PAGE_AT(hp_quads, 5680);
QEL_PAGE_AT(max_hp_quads, 6080);
QEL_PAGE_AT(ep_quads, 6480);
QEL_PAGE_AT(max_ep_quads, 6880);
QEL_PAGE_AT(extra_quads, 7280);
QEL_PAGE_AT(tab_quads, 7680);
QEL_PAGE_AT(portrait_verts, 7840);
QEL_PAGE_AT(name_verts, 7872);
QEL_PAGE_AT(parts_verts, 7904);
QEL_PAGE_AT(level_verts, 8960);
QEL_PAGE_AT(level2_verts, 9056);
QEL_PAGE_AT(exp_total_a_verts, 9152);
QEL_PAGE_AT(exp_total_b_verts, 9408);
QEL_PAGE_AT(exp_next_a_verts, 9664);
QEL_PAGE_AT(exp_next_b_verts, 9888);
QEL_PAGE_AT(hp_verts, 10112);
QEL_PAGE_AT(max_hp_verts, 10272);
QEL_PAGE_AT(ep_verts, 10432);
QEL_PAGE_AT(max_ep_verts, 10592);
QEL_PAGE_AT(extra_verts, 10752);
QEL_PAGE_AT(tab_verts, 10912);
QEL_PAGE_AT(buffer, 10976);
QEL_PAGE_AT(level_count, 10977);
QEL_PAGE_AT(exp_total_a_count, 10979);
QEL_PAGE_AT(hp_count, 10983);
QEL_PAGE_AT(extra_count, 10987);
QEL_PAGE_AT(parts_count, 10988);
QEL_PAGE_AT(tab_count, 10989);
QEL_PAGE_AT(tab_buffer, 10990);
#undef QEL_PAGE_AT

extern "C" {
// Builds the whole page of the member of party `slot` (kind 0 the character page, 1 the gear
// page) into `page_block`, shows it, then has the tabs, the stat panel and the equipment labels
// built, letting a frame pass before the panel and one before the labels.
void menu_member_page_build(s32 slot, s32 kind);
// The gear page's two tabs: `show` 0 hides them; otherwise both are built with tab `active`
// (any non-zero value meaning tab 1) drawn normally and the other ghosted. Runs no frame.
void menu_detail_layout_tabs(s32 show, s32 active);
}

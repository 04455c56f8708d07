#pragma once

// The main menu's synthetic data set, consistent across its files: the game's state image (names,
// characters, gears, skills, party, inventories, gold, variables), the menu's resource file (save
// icon, TIM list, sprite sheet with the cells the menu names, label texts, 48 x 48 8-bit
// portraits), the menu data archive, the screen programs' images with the main menu's tables at
// their addresses, the save title file and an effect bank; packed and placed in directories
// (16, 0), (16, 1) and (16, 2) of a synthetic disc. Every value is the kit's own making.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mode/mode.h"
#include "qel_core/game_globals.h"
#include "qel_testkit/disc/tessalune_disc.h"

namespace qel_testkit::menu {

using Bytes = std::vector<std::uint8_t>;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using s16 = std::int16_t;
using s32 = std::int32_t;

// The game's records as the game program declares them (game/mode/mode.h), so that a test's
// copy is laid out as game memory holds it.
using CharacterEntry = ::CharacterEntry;
using CharacterRecord = ::CharacterRecord;
using StatusPair = ::StatusPair;
using GearEntry = ::GearEntry;
using GearRecord = ::GearRecord;
using CharacterSkills = ::CharacterSkills;
using GameData = ::GameData;

inline constexpr u32 kGameDataAddress = game_globals::game_data;

// The menu's files: (16, 0) holds the resource file (1), the data archive (2), the new-game
// data (3), a spare file (4) and the screens' programs (5 + screen); (16, 1) the save title file
// (1); (16, 2) the effect bank (5) after four spare files.
inline constexpr u32 kMenuDirectory = 16;
inline constexpr u32 kResourceFile = 1, kArchiveFile = 2, kNewGameFile = 3, kFirstProgramFile = 5;
inline constexpr u32 kSaveTitleFile = 1, kEffectBankFile = 5;
// The save title file's lines, one a story step (vars[0]): words of capitals the kit's fonts
// draw, short enough for the file screen's line.
inline constexpr std::array<const char*, 8> kSaveTitles = {
    "THE PILLAR SQUARE", "THE KEEPERS DOOR", "THE KEEPERS SQUARE", "A NAME FOR DARO",
    "THE GEAR YARD",     "THE ARENA GATES",  "THE NORTH ROAD",     "THE LAST SHORE"};
inline constexpr u32 kScreenProgramAddress = game_globals::menu_screen_program;
inline constexpr u32 kScreenProgramBytes = 0x801EA900 - kScreenProgramAddress;

// The resource file's entries and the archive's.
inline constexpr u32 kResourceEntries = 8;
inline constexpr u32 kArchiveEntries = 56;
inline constexpr u32 kPortraitBytes = 2848;
inline constexpr u32 kPortraits = 11;
inline constexpr u32 kGearArtTableBytes = 1520;  // a gear's first fuel art cost at +1516

// A sprite sheet cell of the kit's sheet: one part on the sheet's 4-bit page (the portrait frames
// on 8-bit pages of their own).
struct SheetCell {
  u32 number;
  u16 u, v;
  s16 w, h, x, y;
  s16 mode, clut_x, clut_y, page_x, page_y;
  u8 colour;  // the page's palette index filling the cell's block (4-bit cells)
};
// The sheet's page and palette, and where the TIM list's second image lies.
inline constexpr u32 kSheetPageX = 640, kSheetPageY = 0, kSheetClutX = 0, kSheetClutY = 496;
inline constexpr u32 kExtraImageX = 320, kExtraImageY = 256, kExtraImageW = 16, kExtraImageH = 8;
// The portrait frames: cells 331 to 333 on 8-bit pages at (832, 0), (896, 0), (960, 0), clear of
// the picture the menu shows behind its windows (320 x 224 from (704, 256)), palettes at
// (0, 480 + slot).
inline constexpr u32 kPortraitCell = 331;
inline constexpr u32 kPortraitPageX = 832, kPortraitPageStep = 64, kPortraitPageY = 0;
inline constexpr u32 kPortraitClutY = 480;
std::span<const SheetCell> sheet_cells();
// The cells' block on the page: cell block b at (24 (b % 10) + 4, 24 (b / 10) + 4).
const SheetCell* sheet_cell(u32 number);
// The colour (15-bit) of index `index` of the sheet's page palette.
u16 sheet_colour(u8 index);

// The main menu's command window: seven rows up the screen's left side, the first at the bottom
// since the down button steps the cursor back (the title load menu's three commands take the
// first three), row k a box (the cursor column's cell, its highlighted form 13 further on in
// another colour) and a label bar beside it. The cells are drawn from one point and carry their
// rows' offsets from it.
inline constexpr u32 kCommands = 7;
inline constexpr u32 kCommandCells[kCommands] = {100, 101, 102, 103, 104, 105, 106};
inline constexpr u32 kCommandLabelCells[kCommands] = {120, 121, 122, 123, 124, 125, 126};
inline constexpr s32 kCellPointX = 160, kCellPointY = 150;
inline constexpr s32 kCommandX = 12, kCommandY = 164, kCommandRowStep = 20;
inline constexpr s16 kCommandBox = 12, kCommandBarW = 20, kCommandBarH = 8;
constexpr s32 command_row_y(u32 k) { return kCommandY - kCommandRowStep * static_cast<s32>(k); }
// The highlight's places (cell 264): rows 0 to 6 beside the command rows' bars, rows 7 to 10 a
// choice window's four rows to the right of them.
std::array<s32, 11> highlight_x();
std::array<s32, 11> highlight_y();

// The main menu program's tables (console addresses) the kit fills.
namespace tables {
inline constexpr u32 kHighlightX = game_globals::menu_highlight_x_table,
                     kHighlightY = game_globals::menu_highlight_y_table;  // s32[11] each
// The save command's two bytes, which the kit leaves as filler: its file screen stays open after
// a save, and the save names the next disc.
inline constexpr u32 kSaveCommandStaysOpen = game_globals::menu_save_command_stays_open,
                     kSaveForNextDisc = game_globals::menu_save_for_next_disc;
inline constexpr u32 kFieldCommandImages = game_globals::menu_field_command_images,
                     kTitleLoadCommandImages = game_globals::menu_title_load_command_images;
inline constexpr u32 kFieldCommandLabelX = game_globals::menu_field_command_label_x_offsets,
                     kTitleLoadLabelX = game_globals::menu_title_load_label_x_offsets;
inline constexpr u32 kFieldBlockPartImages = game_globals::menu_field_block_part_images,
                     kFieldBlockPartX = game_globals::menu_field_block_part_x_table;
inline constexpr u32 kFieldBlockPartY = game_globals::menu_field_block_part_y_table,
                     kFieldBlockPositions = game_globals::menu_field_block_level_x;
inline constexpr u32 kNameImageX = game_globals::menu_name_image_vram_x_table,
                     kNameImageY = game_globals::menu_name_image_vram_y_table;
inline constexpr u32 kFieldCommandLabelIds = game_globals::menu_field_command_label_ids,
                     kPartyLabelIds = game_globals::menu_party_label_ids;
inline constexpr u32 kPartyLabelX = game_globals::menu_party_label_x_table,
                     kPartyLabelY = game_globals::menu_party_label_y_table;
inline constexpr u32 kNameLabelX = game_globals::menu_name_label_x_table,
                     kNameLabelY = game_globals::menu_name_label_y_table;
inline constexpr u32 kMemberMarkX = game_globals::menu_member_mark_x_table,
                     kMemberMarkY = game_globals::menu_member_mark_y_table;
inline constexpr u32 kDetailPartImages = game_globals::menu_detail_part_images,
                     kDetailPartX = game_globals::menu_detail_part_x_table;
// The detail page's part y table (s32[48]) and its twelve places (x, y pairs): level, level 2,
// hit points and their most, energy and its most, both experience totals, both experience to
// next, the derived value and the name.
inline constexpr u32 kDetailPartY = game_globals::menu_detail_part_y_table,
                     kDetailPlaces = game_globals::menu_detail_level_x;
inline constexpr u32 kBitMasks = game_globals::menu_bit_masks,
                     kBitMasksMsbFirst = game_globals::menu_bit_masks_msb_first,
                     kBitMasks32 = game_globals::menu_bit_masks32;
// The member change program's (screen 1) and the name entry program's (screen 3).
inline constexpr u32 kMemberChangeMemberPanelX = game_globals::member_change_member_panel_x_table,
                     kMemberChangePartyPanelX = game_globals::member_change_party_panel_x_table;
inline constexpr u32 kMemberChangeMemberPanelY = game_globals::member_change_member_panel_y_table,
                     kMemberChangePartyPanelY = game_globals::member_change_party_panel_y_table;
inline constexpr u32 kMemberChangeCommandLabelIds = game_globals::member_change_command_label_ids;
inline constexpr u32 kMemberChangeBitMasks = game_globals::member_change_bit_masks;
inline constexpr u32 kMemberChangeStatusLayoutImages =
    game_globals::member_change_status_panel_layout_images;
inline constexpr u32 kMemberChangeNameImageX = game_globals::member_change_name_image_vram_x_table,
                     kMemberChangeNameImageY = game_globals::member_change_name_image_vram_y_table;
inline constexpr u32 kMemberChangeRowMarkerX = game_globals::member_change_row_marker_x_table,
                     kMemberChangeRowMarkerY = game_globals::member_change_row_marker_y_table;
inline constexpr u32 kNameEntryGridCodes = game_globals::name_entry_grid_codes,
                     kNameEntryCommandLabelIds = game_globals::name_entry_command_label_ids;
inline constexpr u32 kNameEntryBitMasks = game_globals::name_entry_bit_masks;
// The item shop program's (screen 4).
inline constexpr u32 kItemShopStockCount = game_globals::item_shop_stock_count,
                     kItemShopCommandImages = game_globals::item_shop_command_images;
inline constexpr u32 kItemShopChoiceWindowImages = game_globals::item_shop_choice_window_images;
inline constexpr u32 kItemShopTopLabelIds = game_globals::item_shop_top_label_ids,
                     kItemShopSellLabelIds = game_globals::item_shop_sell_label_ids;
inline constexpr u32 kItemShopBuyLabelIds = game_globals::item_shop_buy_label_ids;
inline constexpr u32 kItemShopTopLabelX = game_globals::item_shop_top_label_x_offsets,
                     kItemShopSellLabelX = game_globals::item_shop_sell_label_x_offsets;
inline constexpr u32 kItemShopCommandLabelIds = game_globals::item_shop_command_label_ids,
                     kItemShopPortraitX = game_globals::item_shop_portrait_x_table;
inline constexpr u32 kItemShopBitMasks = game_globals::item_shop_bit_masks,
                     kItemShopHeadingImages = game_globals::item_shop_buy_heading_images;
inline constexpr u32 kItemShopHeadingX = game_globals::item_shop_buy_heading_x_table,
                     kItemShopHeadingY = game_globals::item_shop_buy_heading_y_table;
inline constexpr u32 kItemShopGoldX = game_globals::item_shop_gold_x,
                     kItemShopTotalX = game_globals::item_shop_total_x;
inline constexpr u32 kItemShopNewGoldX = game_globals::item_shop_new_gold_x,
                     kItemShopHeldCount = game_globals::item_shop_held_count;
inline constexpr u32 kItemShopMarkerX = game_globals::item_shop_marker_x_table,
                     kItemShopMarkerY = game_globals::item_shop_marker_y_table;
// The gear shop program's (screen 5).
inline constexpr u32 kGearShopDebugValuesOn = game_globals::gear_shop_debug_values_on,
                     kGearShopCommandImages = game_globals::gear_shop_command_images;
inline constexpr u32 kGearShopChoiceWindowImages = game_globals::gear_shop_choice_window_images,
                     kGearShopTopLabelIds = game_globals::gear_shop_top_label_ids;
inline constexpr u32 kGearShopChoiceLabelIds = game_globals::gear_shop_choice_label_ids,
                     kGearShopTopLabelX = game_globals::gear_shop_top_label_x_offsets;
inline constexpr u32 kGearShopChoiceLabelX = game_globals::gear_shop_choice_label_x_offsets,
                     kGearShopCommandLabelIds = game_globals::gear_shop_command_label_ids;
inline constexpr u32 kGearShopPortraitX = game_globals::gear_shop_portrait_x_table,
                     kGearShopBitMasks = game_globals::gear_shop_bit_masks;
inline constexpr u32 kGearShopCameraX = game_globals::gear_shop_camera_x_targets,
                     kGearShopCameraY = game_globals::gear_shop_camera_y_targets;
inline constexpr u32 kGearShopCameraDistance = game_globals::gear_shop_camera_distance_targets,
                     kGearShopMemberMarkX = game_globals::gear_shop_member_mark_x_table;
inline constexpr u32 kGearShopMemberCount = game_globals::gear_shop_available_member_count,
                     kGearShopMemberIndex = game_globals::gear_shop_current_member_index;
inline constexpr u32 kGearShopValuesFrameImages = game_globals::gear_shop_gear_values_frame_images;
inline constexpr u32 kGearShopValuesFrameX = game_globals::gear_shop_gear_values_frame_x_table,
                     kGearShopCameraMove = game_globals::gear_shop_camera_move;
inline constexpr u32 kGearShopEditedGear = game_globals::gear_shop_edited_gear,
                     kGearShopStockListCounts = game_globals::gear_shop_stock_list_counts;
inline constexpr u32 kGearShopModelFileIds = game_globals::gear_shop_model_file_ids,
                     kGearShopModelField60 = game_globals::gear_shop_model_field60_values;
inline constexpr u32 kGearShopModelField1c = game_globals::gear_shop_model_field1c_values,
                     kGearShopModelVariants = game_globals::gear_shop_model_variants;
inline constexpr u32 kGearShopBuyLabelIds = game_globals::gear_shop_buy_label_ids,
                     kGearShopBitMasks32 = game_globals::gear_shop_bit_masks32;
inline constexpr u32 kGearShopBuyHeadingImages = game_globals::gear_shop_buy_heading_images,
                     kGearShopBuyHeadingX = game_globals::gear_shop_buy_heading_x_table;
inline constexpr u32 kGearShopBuyHeadingY = game_globals::gear_shop_buy_heading_y_table,
                     kGearShopGoldX = game_globals::gear_shop_gold_x;
inline constexpr u32 kGearShopMarkerX = game_globals::gear_shop_marker_x_table,
                     kGearShopMarkerY = game_globals::gear_shop_marker_y_table;
}  // namespace tables
inline constexpr u32 kMemberChangeProgramBytes = 0x801CB5A0 - kScreenProgramAddress;
inline constexpr u32 kNameEntryProgramBytes = 0x801CC140 - kScreenProgramAddress;
inline constexpr u32 kItemShopProgramBytes = 0x801D2264 - kScreenProgramAddress;
inline constexpr u32 kGearShopProgramBytes = 0x801D90A0 - kScreenProgramAddress;

// The item shop's cells on the sheet: the three top commands (Leave, Sell, Buy: cursor-column
// cells, each highlighted 13 further on, and label-column cells), the Sell window's four rows
// (the other commands have none), the buy list's headings, the holder mark and the cart mark.
inline constexpr u32 kShopCommandCells[3] = {300, 301, 302},
                     kShopCommandLabelCells[3] = {303, 304, 305};
inline constexpr u32 kShopSellCells[4] = {270, 271, 272, 273},
                     kShopSellLabelCells[4] = {274, 275, 276, 277};
inline constexpr u32 kShopHeadingCells[4] = {218, 219, 220, 221};
// The headings' words where the sheet letters them (`Options::lettered_headings`): the buy
// list's name, price and cart columns and the held count, four letters a word, one every six
// texels on the whole of the heading's 24-texel block.
inline constexpr std::array<std::string_view, 4> kShopHeadingWords = {"NAME", "COST", "CART",
                                                                      "HELD"};
inline constexpr u32 kLetteredHeadingWidth = 24;
inline constexpr u32 kShopHolderMark = 14, kShopCartMark = 241;
// The save name prefix at the head of the item shop's program (13 bytes with its end).
inline constexpr char kItemShopSaveName[] = "BAQELSHOP-04";
// Both shops' questions: the notice's lines of eight-pixel glyphs from x 80, one every 16 pixels
// from y 80, the answers on the third, "    YES          NO" (columns 4 and 17). The four
// markers' places (the highlight's pointer cell at half size, eight pixels square from its
// place): two that follow the file cursor, then the yes and the no, each just left of its word
// on the line's middle, as the save screens' questions place theirs.
inline constexpr u32 kPointerCell = 264;
inline constexpr s32 kShopNoticeLineX = 80, kShopAnswersLineY = 112, kShopGlyphAdvance = 8;
inline constexpr s32 kShopYesColumn = 4, kShopNoColumn = 17;
inline constexpr s32 kShopMarkerLeft = 10, kShopMarkerDown = 3;
constexpr s32 shop_answer_marker_x(s32 column) {
  return kShopNoticeLineX + kShopGlyphAdvance * column - kShopMarkerLeft;
}
inline constexpr s32 kShopMarkerXValues[4] = {40, 80, shop_answer_marker_x(kShopYesColumn),
                                              shop_answer_marker_x(kShopNoColumn)};
inline constexpr s32 kShopMarkerYValues[4] = {100, 110, kShopAnswersLineY + kShopMarkerDown,
                                              kShopAnswersLineY + kShopMarkerDown};

// The gear shop's cells on the sheet (each on the block of an item shop cell, with places of its
// own): the four top commands (cursor-column cells, highlighted 13 further on, and label-column
// cells), the choice rows of commands 1 to 3 (three, two and four rows; the others 0xFFFF), the
// title strip's cell and the member marks.
inline constexpr u32 kGearShopCommands = 4;
inline constexpr u32 kGearShopCommandCells[4] = {20, 21, 22, 23},
                     kGearShopCommandLabelCells[4] = {24, 25, 26, 27};
inline constexpr u32 kGearShopChoiceRows[4] = {0, 3, 2, 4};
inline constexpr u32 kGearShopChoiceCells[4] = {0, 40, 60, 80};  // row j: + j; labels: + 4 + j
inline constexpr u32 kGearShopTitleCell = 358;
inline constexpr u32 kGearShopMarkCells[2] = {356, 357};
inline constexpr char kGearShopSaveName[] = "BAQELGEAR-05";
// The gear shop's tables: label ids, x offsets and positions, camera targets (x by gear, y by
// entry index, distance by entry index), the member marks' x places.
inline constexpr u8 kGearShopTopLabelIdValues[4] = {4, 5, 6, 7};
inline constexpr u8 kGearShopChoiceLabelIdValues[8] = {8, 9, 10, 11, 12, 13, 14, 15};
inline constexpr u8 kGearShopCommandLabelIdValues[4] = {30, 31, 32, 33};
// The buy list's two heading labels (cart, install) and its column headings (the item shop's
// cells; the install mode's last one further left), the 32-bit masks one bit a gear.
inline constexpr u8 kGearShopBuyLabelIdValues[2] = {16, 17};
inline constexpr s32 kGearShopBuyHeadingXValues[8] = {40, 100, 150, 232, 40, 100, 150, 212};
inline constexpr s32 kGearShopBuyHeadingYValues[8] = {44, 44, 44, 126, 44, 44, 44, 126};
// The lists' money numbers: gold, total and gold after, each (x, y) of its first of nine places,
// in rows of their own above the gold panel (which holds its heading, the held count and, while
// a part is installed, the part's name), clear of it in both modes: the install mode's four rows
// lie 16 pixels left and 8 or 16 up (the trade-in 8 below the total), the line under them.
inline constexpr s32 kGearShopMoneyPlaces[6] = {224, 80, 224, 92, 224, 104};
inline constexpr s32 kGearShopMemberMarkXValues[2] = {20, 284};
inline constexpr u32 kGearShopCameraGears = 17;
inline constexpr s16 gear_camera_x(u32 gear) { return static_cast<s16>(700 + 10 * gear); }
inline constexpr s16 gear_camera_y(u32 index) { return static_cast<s16>(-400 + 3 * index); }
inline constexpr s16 gear_camera_distance(u32 index) {
  return static_cast<s16>(-2000 - 50 * index);
}

// The gear shop's stock table (resource entry 7): one 100-byte record per shop, five lists of 20
// ids (record list j at bytes 20j: engines, frames, third parts, gear parts, gear accessories).
// Shop 0's lists hold engines 10 to 12, frames 2 to 6, no third part, gear parts 5 (place 3)
// and 7 (place 19), accessories 1 to 9: ids whose records lie inside the data archive's gear
// tables; shop 1 none; shop 2 one id at the last place of each list; shop 3 frames 5, none and 7
// at its frames' first three places.
inline constexpr u32 kGearStockRecordBytes = 100, kGearShops = 4, kGearStockLists = 5;
inline constexpr u32 kGearStockFirst[kGearStockLists] = {10, 2, 0, 0, 1};
inline constexpr u32 kGearStockCounts[kGearStockLists] = {3, 5, 0, 0, 9};
inline constexpr u32 kGearStockParts[2] = {5, 7};
// The archive's 0-based entries 44 to 51 (words 45 to 52) the gear shop's data set takes: the
// names of frames, engines and third parts and the descriptions of frames, engines, third
// parts, gear parts and accessories, text n that of id n (ids 0 to 15).
inline constexpr u32 kGearShopTextsWord = 45, kGearShopTexts = 8, kGearShopTextIds = 16;
// The archive's words of the gear frame table (20-byte records: fit mask at 0, price at 4, the
// defence and armour a gear takes from it at 8 and 10) and of the gear part table (28-byte
// records of the accessories: fit mask at 0, price at 4), which the gear shop's data set takes.
inline constexpr u32 kGearFrameTableWord = 18, kGearAccessoryTableWord = 20;
inline constexpr u32 kGearFrameBytes = 20, kGearAccessoryBytes = 28;
Bytes gear_stock_table();

// The gear model program the menu mode reads for the gear shop: file 1721 of directory 4, at
// 0x801DC000; its bytes are the kit's own.
inline constexpr u32 kGearModelDirectory = 4, kGearModelFile = 1721;
// The gear shop's models: gear g's script and model files are files 1722 + 2g and 1723 + 2g of
// directory 4 (17 gears). Each model is a cube of side 240 + 20g in shades of the gear's colour
// (`gear_model_colour`), on one node; the script's entry 0 ends at once.
inline constexpr u32 kGearShopModelGears = 17, kGearShopFirstModelFile = kGearModelFile + 1;
inline constexpr s16 gear_model_side(u32 gear) { return static_cast<s16>(240 + 20 * gear); }
inline constexpr std::array<u8, 3> gear_model_colour(u32 gear) {
  return {static_cast<u8>(0x40 + 8 * gear), static_cast<u8>(0xC0 - 8 * gear), 0x80};
}
inline constexpr u32 kGearModelProgramAddress = game_globals::menu_gear_model_program,
                     kGearModelProgramBytes = 2048;

// The stock table (resource entry 6): one 92-byte record per shop, three groups of 30 ids
// (weapons, accessories, items), two unread bytes. The kit's shops: 0 nine entries of each
// kind, 1 twenty entries, 2 none, 3 places 29, 30 and 89 only, 4 sixty entries, 5 three.
inline constexpr u32 kStockRecordBytes = 92, kShops = 6;
Bytes stock_table();
// The shops' stock in the data archive: weapons 40 to 59, accessories 120 to 139 and items 100
// to 119 have records of their own (equip mask, price, kind, attack or defence bonus); the
// archive's 0-based entries 39 to 41 (words 40 to 42) are the weapon, accessory and item
// descriptions, text n the description of id n.
inline constexpr u32 kShopFirstWeapon = 40, kShopFirstAccessory = 120, kShopFirstItem = 100;
inline constexpr u32 kShopStockIds = 20;
inline constexpr u32 kWeaponDescriptionsWord = 40;
u16 shop_price(u32 kind, u32 id);
// Text n of the menus' label sheet: a notice's line where one names it (a question's first line
// is a blank, over which the totals are drawn), else one letter.
std::string label_text(u32 n);
// The member change screen's status panels (screen 1's program and the TIM list): portraits
// 334 + m, 16 x 16, on a 4-bit page of their own at (704, 0), four a row, each a fill of the
// sheet's palette colour 1 + m; the label images of layout entries 0, 2 and
// 4 (the words 222 to 224, the rest 0xFFFF); the layouts (entry k of the x and y tables: 0 to 8
// the labels, 9 the portrait, 10 the level, 12 to 15 HP, maximum HP, EP and maximum EP, 16 the
// name), the member list's in the window at (120, 6) with rows 32 apart, the party's down the
// left with rows 56 apart; name image n (members 2n and 2n + 1) at (384, 13 n); the marker rows
// (the party's three, then the list's six).
inline constexpr u32 kMemberPortraitCell = 334, kMemberPortraits = 11;
inline constexpr u32 kMemberPortraitPageX = 704, kMemberPortraitPageY = 0;
inline constexpr u32 kMemberPortraitSide = 16;
std::array<u32, 9> member_change_label_images();
std::array<std::array<s32, 2>, 17> member_change_member_layout();
std::array<std::array<s32, 2>, 17> member_change_party_layout();
std::array<std::array<s32, 2>, 9> member_change_marker_rows();
// The name entry's letter grid: capitals, small letters, digits and marks in rows 0 to 4 (rows
// 5 to 8 blank), blank sixth bytes (a 207 in group 1's row 1), row ends in group 3 and the end
// cell at column 22 row 4.
std::array<u8, 216> name_entry_grid();
// The name table (resource entry 6): the portrait character of gear g (byte g), then from byte
// 32 the three names that take the name confirmed for name n (n itself, but gear 9's also gear
// 18's).
Bytes name_table();
// The field-info block's part cells (0xFFFF none) and offsets, and the numbers' first digits in
// the order of the positions table: level, level 2, HP, max HP, EP, max EP, exp A, exp B, name.
inline constexpr u32 kNoPart = 0xFFFF;
std::array<u32, 20> field_block_part_images();
std::array<s32, 20> field_block_part_x();
std::array<s32, 20> field_block_part_y();
std::array<std::array<s32, 2>, 9> field_block_positions();
// Name image e on the names' 4-bit page at (384, 0), where the quads that show it read it: ten
// down the page's first column, the rest down a second one 24 units on.
std::array<s32, 19> name_image_x();
std::array<s32, 19> name_image_y();

struct Member {
  u16 hp = 0, max_hp = 0, ep = 0, max_ep = 0;
  u32 exp_next_a = 0, exp_next_b = 0;
  u8 level = 1, level2 = 1;
  u8 gear = 255;
};

// What a test may choose; the rest follows from it.
struct Options {
  std::array<u8, 3> party = {0, 1, 2};
  std::array<Member, 11> members = default_members();
  std::array<u32, 20> gear_max_hp = default_gear_max_hp();
  u32 gold = 123456;
  u16 title_line = 2;  // vars[0]
  u16 effect_bank_id = 7;
  // The digit cells (0 to 9) drawn as digits on a clear ground instead of filled blocks.
  bool digit_glyphs = false;
  // A list's first column kept in sight: the list cursor's cells narrower and left of the rows'
  // text (from 22 to at most 34 where the names start at 36) instead of over its first letter.
  bool clear_list_columns = false;
  // The panels' frame drawn as a border on the outer half of its edge bands and corner pieces,
  // their inner half clear, so that what a list draws near its panel's side stays in sight.
  bool framed_panels = false;
  // The shops' heading cells lettered with their words (`kShopHeadingWords`, light on a clear
  // ground) and widened to their whole blocks, instead of 20 x 8 fills; the gear shop's title,
  // which shares the first heading's block otherwise, keeps its fill on the page's last block.
  bool lettered_headings = false;
  static std::array<Member, 11> default_members();
  static std::array<u32, 20> default_gear_max_hp();
};

struct MenuSet {
  GameData game_data{};
  Bytes game_data_file;  // the image as file 3 of (16, 0) holds it
  // The resource file's entries unpacked (index k = entry k, 0 unused) and the file as packed.
  std::array<Bytes, kResourceEntries + 1> resources;
  Bytes resource_file;
  // The archive's entries unpacked (index k = entry k, 0 unused) and the file.
  std::vector<Bytes> archive_entries;
  Bytes archive;
  std::array<Bytes, 7> screen_programs;  // files 5 to 11: screen s's image from 0x801C5000
  Bytes save_titles;
  Bytes effect_bank;
  Bytes gear_model_program;        // file 1721 of directory 4
  std::vector<Bytes> gear_models;  // files 1722 on of directory 4: script, model by gear
};

MenuSet make_menu_set(const Options& options = {});
// The archive packed again from its entries, after a caller has changed them.
void repack_archive(MenuSet& set);

// The bytes of a TIM: its palette block (none when `palette` is empty), then its image block.
Bytes tim(u32 mode, std::array<u16, 4> palette_rect, std::span<const u16> palette,
          std::array<u16, 4> image_rect, std::span<const u8> pixels);
// Portrait c of the resource file: its palette (256 colours) and pixels (48 x 48 bytes).
std::vector<u16> portrait_palette(u32 c);
Bytes portrait_pixels(u32 c);
// A word read from the screen program's image at a console address.
u32 program_word(const MenuSet& set, u32 address);

// Adds the set to a disc: directories 16, 17 and 18 (the table entries of (16, 0), (16, 1) and
// (16, 2)).
void add_menu_set(disc::TessaluneDisc& disc, const MenuSet& set);
// Adds the gear model program to a disc: directory 4 padded with empty entries up to it.
void add_gear_model_program(disc::TessaluneDisc& disc, const MenuSet& set);
// Adds the gear shop's model files after the gear model program (directory 4 from file 1722).
void add_gear_models(disc::TessaluneDisc& disc, const MenuSet& set);
// The standard disc with the menu set and the gear model program.
disc::TessaluneDisc menu_disc(const MenuSet& set);

}  // namespace qel_testkit::menu

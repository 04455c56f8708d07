#pragma once

// The game globals and record offsets the menu targets read, at their console addresses. The
// dialogue windows and the menu's state come from the context's list; the rest are the shops',
// the menu's highlight tables and the battle's.

#include <cstddef>
#include <cstdint>

#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "context/game_memory.h"
#include "dialogue/field_dialogue.h"
#include "menu/menu.h"
#include "qel_core/game_globals.h"

namespace qel_core::menu::game {

using context::game::dialogue_window;
using context::game::kBattleTurnState;
using context::game::kBattleUi;
using context::game::kChoiceCount;
using context::game::kChoiceIndex;
using context::game::kChoiceStatus;
using context::game::kListOpen;
using context::game::kMenuFlagBlock;
using context::game::kMenuListBlock;
using context::game::kMenuStateCurrent;
using context::game::kMenuStateScreen;
using context::game::kUiListOpen;
using context::game::kWindowAge;
using context::game::kWindowBusy;
using context::game::kWindowTimer;

// DialogueWindow: the choice's first line, and the text window record at +24, whose fields
// are given from the dialogue window's start.
inline constexpr std::uint32_t kChoiceFirst = offsetof(DialogueWindow, choice.first);
inline constexpr std::uint32_t kTextWindow = offsetof(DialogueWindow, text);
inline constexpr std::uint32_t kTextLeft = offsetof(DialogueWindow, text.screen_x);
inline constexpr std::uint32_t kTextTop = offsetof(DialogueWindow, text.screen_y);
inline constexpr std::uint32_t kTextWidth = offsetof(DialogueWindow, text.image_width);
inline constexpr std::uint32_t kLineHeight = offsetof(DialogueWindow, text.line_height);
inline constexpr std::uint32_t kFirstShownLine = offsetof(DialogueWindow, text.top);
inline constexpr std::uint32_t kMaxChoices = 8;

// MenuState and its blocks.
inline constexpr std::uint32_t kMenuYesNoBlock = offsetof(MenuState, marker_block);  // a pointer
// Pointers to the list cursor sprites and to the shop's working block.
inline constexpr std::uint32_t kMenuCursorBlock = offsetof(MenuState, list_cursor_blocks);
inline constexpr std::uint32_t kMenuShopBlock = offsetof(MenuState, shop_details);
inline constexpr std::uint32_t kFlagYesNoA = offsetof(MenuFlagBlock, notice_shown);
inline constexpr std::uint32_t kFlagYesNoB = offsetof(MenuFlagBlock, markers_shown);
inline constexpr std::uint32_t kFlagChoices = offsetof(MenuFlagBlock, choice_window_shown);
inline constexpr std::uint32_t kFlagCommands = context::game::kFlagCommands;
// u8: which list shows, 0 for none.
inline constexpr std::uint32_t kFlagListDepth = offsetof(MenuFlagBlock, list_cursor_shown);
inline constexpr std::uint32_t kYesNoHighlight = 322;  // u8 Y, u8 Z at +323
inline constexpr std::uint32_t kYesNoPieces = 328;     // u8 per item, bit 0 the piece shown
inline constexpr std::uint32_t kYesNoSprites = 8;      // sprites of 40 bytes, s16 x, s16 y
inline constexpr std::uint32_t kSpriteSize = 40;
inline constexpr std::uint32_t kSpriteX = 8;
inline constexpr std::uint32_t kSpriteY = 10;
inline constexpr std::uint32_t kCursorSecond = 117;  // u8, bit 0: the second cursor sprite shows
inline constexpr std::uint32_t kShopAmounts = 18004;
inline constexpr std::uint32_t kShopAmountBytes = 48;

// The command highlight tables of the main menu and the shops: s32 per row.
inline constexpr std::uint32_t kMenuHighlightX = game_globals::menu_highlight_x_table;
inline constexpr std::uint32_t kMenuHighlightY = game_globals::menu_highlight_y_table;
inline constexpr std::uint32_t kGearShopHighlightX = game_globals::gear_shop_highlight_x_table;
inline constexpr std::uint32_t kGearShopHighlightY = game_globals::gear_shop_highlight_y_table;
inline constexpr std::uint32_t kItemShopHighlightX = game_globals::item_shop_highlight_x_table;
inline constexpr std::uint32_t kItemShopHighlightY = game_globals::item_shop_highlight_y_table;

// Battle.
inline constexpr std::uint32_t kBattleGraphics = game_globals::battle_graphics;  // BattleGraphics*
inline constexpr std::uint32_t kBattleCommandPanelPages =
    game_globals::battle_command_panel_pages;  // GlyphPage*[26]
inline constexpr std::uint32_t kBattleCommandPanelGlyphSets =
    game_globals::battle_command_panel_glyph_sets;  // GlyphEntry*[]
inline constexpr std::uint32_t kBattleGlyphTable = game_globals::battle_glyph_table;  // pointer
inline constexpr std::uint32_t kBattleTargetCandidateMask =
    game_globals::battle_target_candidate_mask;  // u16
inline constexpr std::uint32_t kBattleTargetCursorSlot =
    game_globals::battle_target_cursor_slot;  // u8
inline constexpr std::uint32_t kBattleTargetCandidates =
    game_globals::battle_target_candidates;  // u8[11]
inline constexpr std::uint32_t kBattleCameraMatrix =
    game_globals::battle_camera + offsetof(BattleCamera, matrix);
inline constexpr std::uint32_t kBattleAreaSprites =
    game_globals::battle_area + offsetof(BattleArea, sprites);  // Sprite*[11]
inline constexpr std::uint32_t kBattleAreaSlots =
    game_globals::battle_area + offsetof(BattleArea, slots);  // BattleSlot[11]
inline constexpr std::uint32_t kSlotSize = sizeof(BattleSlot);
inline constexpr std::uint32_t kSlotX = offsetof(BattleSlot, x);
inline constexpr std::uint32_t kSlotZ = offsetof(BattleSlot, z);
inline constexpr std::uint32_t kSpriteHeight = 54;
inline constexpr std::uint32_t kBattleSlots = 11;
inline constexpr std::uint32_t kLastPage = 25;

inline constexpr std::uint32_t kUiPanelShown = offsetof(BattleUi, command_glyphs_shown);
inline constexpr std::uint32_t kUiCursorSecond = offsetof(BattleUi, cursor_glyphs_buffer);
// s16, s16 y after it: within the cursor's glyphs.
inline constexpr std::uint32_t kGraphicsCursorX = offsetof(BattleGraphics, cursor_glyphs) + 8;
// u8: the actor block is T + 64*f.
inline constexpr std::uint32_t kTurnActor = offsetof(TurnState, actorSlot);
inline constexpr std::uint32_t kActorBlockSize = 64;
inline constexpr std::uint32_t kActorShades = 28;  // u16 per shade, 0 enabled
inline constexpr std::uint32_t kTurnTargetCursor = offsetof(TurnState, attackCursor);  // u8
// u8, nonzero: no target choice yet.
inline constexpr std::uint32_t kTurnNoTargets = offsetof(TurnState, attackCursorLocked);

// GlyphPage: `lists` u8[2], then `sets` u8[2]. GlyphEntry: id, x, y, shade, 8 bytes.
inline constexpr std::uint32_t kPageSets = 2;
inline constexpr std::uint32_t kGlyphEntrySize = 8;
inline constexpr std::uint32_t kMaxGlyphs = 25;
inline constexpr std::uint16_t kGlyphEnd = 0xFFFF;
inline constexpr std::uint16_t kIndirectGlyph = 0x4000;
inline constexpr std::uint16_t kShadedGlyph = 0x2000;
inline constexpr std::uint32_t kEmptyImage = 0xFF;
inline constexpr std::uint8_t kNoList = 0xFF;
// The glyph table: u16 offsets from +4 by image; an image: s16 count, 28-byte pieces from +8.
inline constexpr std::uint32_t kImageOffsets = 4;
inline constexpr std::uint32_t kPieceSize = 28;
inline constexpr std::uint32_t kPieces = 8;

}  // namespace qel_core::menu::game

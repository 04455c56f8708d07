#pragma once

// The game globals and record offsets the menu targets read, at their console addresses. The
// dialogue windows and the menu's state come from the context's list; the rest are the shops',
// the menu's highlight tables and the battle's.

#include <cstdint>

#include "context/game_memory.h"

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
inline constexpr std::uint32_t kChoiceFirst = 894;
inline constexpr std::uint32_t kTextWindow = 24;
inline constexpr std::uint32_t kTextLeft = kTextWindow + 4;
inline constexpr std::uint32_t kTextTop = kTextWindow + 6;
inline constexpr std::uint32_t kTextWidth = kTextWindow + 8;
inline constexpr std::uint32_t kLineHeight = kTextWindow + 20;
inline constexpr std::uint32_t kFirstShownLine = kTextWindow + 22;
inline constexpr std::uint32_t kMaxChoices = 8;

// MenuState and its blocks.
inline constexpr std::uint32_t kMenuYesNoBlock = 1064;   // u32, a pointer when it shows
inline constexpr std::uint32_t kMenuCursorBlock = 1092;  // pointer to the list cursor sprites
inline constexpr std::uint32_t kMenuShopBlock = 1104;    // pointer to the shop's working block
inline constexpr std::uint32_t kFlagYesNoA = 46;
inline constexpr std::uint32_t kFlagYesNoB = 47;
inline constexpr std::uint32_t kFlagChoices = 10;
inline constexpr std::uint32_t kFlagCommands = context::game::kFlagCommands;
inline constexpr std::uint32_t kFlagListDepth = 80;    // u8: which list shows, 0 for none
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
inline constexpr std::uint32_t kMenuHighlightX = 0x801E9A00;
inline constexpr std::uint32_t kMenuHighlightY = 0x801E9A2C;
inline constexpr std::uint32_t kGearShopHighlightX = 0x801D6BFC;
inline constexpr std::uint32_t kGearShopHighlightY = 0x801D6C20;
inline constexpr std::uint32_t kItemShopHighlightX = 0x801D2194;
inline constexpr std::uint32_t kItemShopHighlightY = 0x801D21B0;

// Battle.
inline constexpr std::uint32_t kBattleGraphics = 0x800C3EA4;               // BattleGraphics*
inline constexpr std::uint32_t kBattleCommandPanelPages = 0x800C3000;      // GlyphPage*[26]
inline constexpr std::uint32_t kBattleCommandPanelGlyphSets = 0x800C2F4C;  // GlyphEntry*[]
inline constexpr std::uint32_t kBattleGlyphTable = 0x800D2F5C;             // pointer
inline constexpr std::uint32_t kBattleTargetCandidateMask = 0x800C3D64;    // u16
inline constexpr std::uint32_t kBattleTargetCursorSlot = 0x800C3E2C;       // u8
inline constexpr std::uint32_t kBattleTargetCandidates = 0x800C3E90;       // u8[11]
inline constexpr std::uint32_t kBattleCameraMatrix = 0x800D30BC;           // 32 bytes
inline constexpr std::uint32_t kBattleAreaSprites = 0x800CCB3C;            // Sprite*[11]
inline constexpr std::uint32_t kBattleAreaSlots = 0x800C3EB4;              // 28 bytes each
inline constexpr std::uint32_t kSlotSize = 28;
inline constexpr std::uint32_t kSlotX = 10;
inline constexpr std::uint32_t kSlotZ = 12;
inline constexpr std::uint32_t kSpriteHeight = 54;
inline constexpr std::uint32_t kBattleSlots = 11;
inline constexpr std::uint32_t kLastPage = 25;

inline constexpr std::uint32_t kUiPanelShown = 203;
inline constexpr std::uint32_t kUiCursorSecond = 167;
inline constexpr std::uint32_t kGraphicsCursorX = 10192;  // s16, s16 y at +10194
inline constexpr std::uint32_t kTurnActor = 723;          // u8: the actor block is T + 64*f
inline constexpr std::uint32_t kActorBlockSize = 64;
inline constexpr std::uint32_t kActorShades = 28;        // u16 per shade, 0 enabled
inline constexpr std::uint32_t kTurnTargetCursor = 744;  // u8
inline constexpr std::uint32_t kTurnNoTargets = 745;     // u8, nonzero: no target choice yet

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

#pragma once

// What the menu targets read beyond the context's records, laid out at their console
// addresses: the dialogue choice's text placement, the menu's yes/no, cursor and shop blocks
// and its highlight tables, and the battle's command panel glyphs, lists, camera and target
// candidates. Each writer sets the globals that point to its records.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/game_memory/records.h"

namespace qel_testkit::game_memory {

// --- Dialogue choice ---------------------------------------------------------------------------

// Where a window's choice lines lie: the choice's first line and the text window's placement.
struct ChoiceLines {
  std::int16_t first = 0;  // +894
  std::int16_t left = 0;   // dialogue window +28 (text window record +4) ...
  std::int16_t top = 0;
  std::int16_t width = 0;
  std::int16_t line_height = 0;  // +44
  std::int16_t first_shown = 0;  // +46
};
void put_choice_lines(ModuleMemory& memory, std::uint32_t window, const ChoiceLines& lines);

// --- Menu --------------------------------------------------------------------------------------

namespace menu_flags {  // bytes of the menu's flag block
inline constexpr std::uint32_t kCommands = 4;
inline constexpr std::uint32_t kChoices = 10;
inline constexpr std::uint32_t kYesNoAsked = 46;
inline constexpr std::uint32_t kYesNoOpen = 47;
inline constexpr std::uint32_t kListShown = 80;  // which list shows, 0 for none
}  // namespace menu_flags

// The blocks the menu state points to beside those of `MenuBlocks`.
struct MenuSpriteBlocks {
  std::uint32_t yes_no = 0;  // +1064; u8 highlight at +322 and +323, piece bits from +328
  std::uint32_t cursor = 0;  // +1092; its second sprite shows when bit 0 of +117 is set
  std::uint32_t shop = 0;    // +1104; 48 quantity bytes at +18004
};
inline constexpr std::uint32_t kYesNoHighlight = 322;
inline constexpr std::uint32_t kYesNoPieces = 328;
inline constexpr std::uint32_t kCursorSecond = 117;
inline constexpr std::uint32_t kShopAmounts = 18004;

// Points the blocks into the 24 KiB after the 28 KiB of `put_menu_state`.
MenuSpriteBlocks put_menu_sprite_blocks(ModuleMemory& memory, const MenuBlocks& blocks);
// Sprite `index` (40 bytes each) of a block: s16 x at +8, y at +10.
void put_sprite_position(ModuleMemory& memory, std::uint32_t block, std::uint32_t index,
                         std::int16_t x, std::int16_t y);

// The command highlight tables (s32 x and y per row) of the main menu and the two shops.
struct HighlightTables {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};
inline constexpr HighlightTables kMainMenuHighlights{game_globals::menu_highlight_x_table,
                                                     game_globals::menu_highlight_y_table};
inline constexpr HighlightTables kGearShopHighlights{game_globals::gear_shop_highlight_x_table,
                                                     game_globals::gear_shop_highlight_y_table};
inline constexpr HighlightTables kItemShopHighlights{game_globals::item_shop_highlight_x_table,
                                                     game_globals::item_shop_highlight_y_table};
struct Highlight {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
void put_highlights(ModuleMemory& memory, const HighlightTables& tables,
                    std::span<const Highlight> rows);

// --- Battle command panel ----------------------------------------------------------------------

namespace battle_globals {
inline constexpr std::uint32_t kGlyphSets =
    game_globals::battle_command_panel_glyph_sets;  // GlyphEntry*[]
inline constexpr std::uint32_t kPanelPages =
    game_globals::battle_command_panel_pages;  // GlyphPage*[26]
inline constexpr std::uint32_t kCandidateMask = game_globals::battle_target_candidate_mask;  // u16
inline constexpr std::uint32_t kCursorSlot = game_globals::battle_target_cursor_slot;        // u8
inline constexpr std::uint32_t kCandidates = game_globals::battle_target_candidates;  // u8[11]
inline constexpr std::uint32_t kGraphics = game_globals::battle_graphics;  // BattleGraphics*
inline constexpr std::uint32_t kSlots = game_globals::battle_area + 4;     // 28-byte slot records
inline constexpr std::uint32_t kSprites = game_globals::battle_area + 35980;      // Sprite*[11]
inline constexpr std::uint32_t kGlyphTable = game_globals::battle_glyph_table;    // pointer
inline constexpr std::uint32_t kCameraMatrix = game_globals::battle_camera + 32;  // 32 bytes
}  // namespace battle_globals

// Bytes of the battle UI and the turn state beyond `BattleUi` and `TurnState`.
inline constexpr std::uint32_t kUiPanelShown = 203;
inline constexpr std::uint32_t kUiCursorSecond = 167;
inline constexpr std::uint32_t kTurnActor = 723;  // the actor block is at +64 * this
inline constexpr std::uint32_t kTurnTargetCursor = 744;
inline constexpr std::uint32_t kTurnNoTargets = 745;

struct GlyphPiece {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::int16_t dx = 0;
  std::int16_t dy = 0;
};
struct GlyphImage {
  std::uint32_t number = 0;  // below 255
  std::vector<GlyphPiece> pieces;
};
// The glyph table at `at` with the images, each in 1 KiB of its own from +1 KiB.
void put_glyph_table(ModuleMemory& memory, std::uint32_t at, std::span<const GlyphImage> images);

struct GlyphEntry {
  std::uint16_t id = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t shade = 0;
};
// Glyph set `index` at `at`, ended by id 0xFFFF when it holds fewer than 25 entries.
void put_glyph_set(ModuleMemory& memory, std::uint32_t index, std::uint32_t at,
                   std::span<const GlyphEntry> entries);
// Panel page `page` at `at`: its two list bytes (0xFF ends the page) and set numbers.
void put_glyph_page(ModuleMemory& memory, std::uint32_t page, std::uint32_t at,
                    std::array<std::uint8_t, 2> lists, std::array<std::uint8_t, 2> sets);

// --- Battle ground -----------------------------------------------------------------------------

// The battle camera's view: rotation terms row by row, then the translation.
struct CameraMatrix {
  std::array<std::int16_t, 9> rotation{};
  std::array<std::int32_t, 3> translation{};
};
void put_battle_camera(ModuleMemory& memory, const CameraMatrix& matrix);

// A combatant's sprite (16.16 fixed point) and ground slot.
struct Combatant {
  std::uint8_t slot = 0;
  std::array<std::int32_t, 3> position{};
  std::uint16_t height = 0;
  std::int16_t ground_x = 0;
  std::int16_t ground_z = 0;
};
// The sprite at `sprite_at` (64 bytes) and the slot's record and sprite pointer.
void put_combatant(ModuleMemory& memory, std::uint32_t sprite_at, const Combatant& combatant);
// The candidate slots (the rest of the eleven 0xFF), the mask and the cursor's slot.
void put_target_candidates(ModuleMemory& memory, std::span<const std::uint8_t> slots,
                           std::uint16_t mask, std::uint8_t cursor);

}  // namespace qel_testkit::game_memory

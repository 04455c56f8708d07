#pragma once

// The battle HUD's disc data and set-up: glyph sheets of cells of parts in the sprite-sheet
// layout, the HUD image of a cell as the sheet's texture query gives it, and the HUD records,
// the glyph table and the message entries as the battle mode leaves them before its loop.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/battle/setup.h"

namespace qel_testkit::battle {

// One part of a glyph cell: its texture rectangle, its place in the cell, its colour mode
// (0 4-bit, 1 8-bit), palette position and texture page position, and its mirroring.
struct GlyphPart {
  u16 u = 0, v = 0;
  s16 w = 0, h = 0, x = 0, y = 0;
  s16 mode = 0, clut_x = 0, clut_y = 0, page_x = 0, page_y = 0;
  bool mirror_x = false, mirror_y = false;
};
using GlyphCells = std::map<u32, std::vector<GlyphPart>>;

// The sheet: the cell count, then each cell's 16-bit offset from the sheet's start, each cell its
// part count and 28-byte parts; cells not given share an empty cell. Refused when a cell would
// lie past the 16-bit offsets.
std::expected<std::vector<u8>, std::string> glyph_sheet_of(const GlyphCells& cells);

// A HUD image: its glyph cell's part count, texture mode, palette position and image position
// in video memory.
struct HudImage {
  s32 part_count = 0, texture_mode = 0, clut_x = 0, clut_y = 0, x = 0, y = 0;
  bool operator==(const HudImage&) const = default;
};
// The texture words of a cell's first part: the page's column with the texel column in 16-bit
// units added, the texel row with the page's row of 256; none for a cell without parts.
std::optional<HudImage> hud_image_of(const GlyphCells& cells, u32 cell);

// The HUD's records and where the battle keeps them.
inline constexpr u32 kUiBytes = 268, kGraphicsBytes = 41'652;
inline constexpr u32 kHudImages = 41'524;               // HudImage[5] in BattleGraphics
inline constexpr u32 kEdgeCells[4] = {75, 80, 77, 78};  // HUD images 1 to 4
inline constexpr u32 kMessageEntries = game_globals::battle_message_entries;  // BattleMessage[8]
inline constexpr u32 kMessageEntryBytes = 96;
inline constexpr u32 kMessagePairs = 4;
inline constexpr u32 kTextImageBytes = (57 + 3) * 26;  // 60 units by 13 rows, 4-bit

struct HudSetUp {
  u32 ui = 0, graphics = 0;  // where BattleUi and BattleGraphics lie
  u32 sheet = 0;             // where the glyph sheet goes
  u32 text_images = 0;       // four text images back to back
  HudImage gauge_image;      // HUD image 0
};
// Writes the sheet and its pointer, zeroes and points to both records, fills HUD images 1 to 4
// from the edge cells (images 1 and 2 then moved to (960, 52) and (968, 52)), sets the texture
// windows, and gives each message pair (its entries zeroed) a zeroed text image in its 13-row
// band at x 960. The
// draw modes, the gauge bars and the entries' quads are the game program's to build.
std::expected<void, std::string> set_up_hud(qel_core::memory::GameMemory& memory,
                                            const HudSetUp& at, const GlyphCells& cells);

// The battle menus' art for pictures: one 4-bit texture page of 256 by 256 texels at (960, 0)
// and seven palettes of 16 colours on row 480, with one-part glyph cells the windows (edges and
// both corner sets), the list page's bracket, cursor frames, scroll marker and EP label, the
// ten digits with the slash, and sixteen combo marks (cells from kMenuComboCells) take from it.
// Rows 0 to 51 of the page stay clear: the game uploads its text images there. The two text
// planes' palettes show plane 0 (texel bits 0-1) and plane 1 (bits 2-3); colours of the window
// edges and corners below 15 carry the semi-transparency bit.
inline constexpr u32 kMenuComboCells = 160;
struct MenuHudArt {
  GlyphCells cells;
  HudImage gauge_image;  // HUD image 0
  u32 page_x = 960, clut_row = 480;
  std::vector<u16> page;            // 64 x 256 halfwords, row by row
  std::vector<u16> palettes;        // 16 colours a palette, palette p at x = 16 p
  std::array<u16, 2> text_cluts{};  // the palette words of text planes 0 and 1
};
MenuHudArt menu_hud_art();
// The kit's HUD glyphs: every cell 0 to 255 one square part of kKitGlyphSide texels on the 4-bit
// page at (832, 256), cell n at texel (16 (n mod 16), 16 (n div 16)), its palette at (32, 490);
// the portrait cells' palettes, which the portraits' uploads replace, at (48, 490) on, 16 apart.
// The page keeps clear of (768, 256), where the battle streams the frames of a member's command
// animation, a gear's images and the stage's near backdrop.
inline constexpr s16 kKitGlyphPageX = 832, kKitGlyphPageY = 256;
inline constexpr u32 kKitPortraitCells[3] = {97, 98, 99};
inline constexpr s16 kKitGlyphClutX = 32, kKitGlyphClutY = 490, kKitGlyphSide = 14;
inline constexpr u32 kKitGlyphCells = 256;
GlyphCells kit_glyph_cells();
// The cells as the battle kit's disc lays them: the portraits' cells where the battle puts the
// faces of the disc's portrait block (`face_portrait_block`), clear of the cells that show numbers.
GlyphCells disc_glyph_cells();
// The battle's set-up archive with the kit's glyph sheet (entry 1) and, as its image list (entry
// 2), the sheet's page, each cell a frame of colour 1 round a fill of colour 2 + n mod 14, and its
// palette (colour 0 clear); its portraits (entry 36), as many as it held, the faces of
// `face_portrait_block`.
std::expected<void, std::string> give_the_hud_its_glyphs(SetupBattle& battle);

}  // namespace qel_testkit::battle

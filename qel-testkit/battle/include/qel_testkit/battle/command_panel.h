#pragma once

// The party command panel's data in the battle overlay, with contents of the kit's own: a glyph
// page per menu state (two halves, each a panel quad list and a glyph set) and the glyph sets
// (entries of glyph, position and shade, ended by glyph 0xFFFF), placed in the overlay's data
// where no other table lies; and the gear command menu's text file (file 3 of the menu
// directory), a text resource table of each gear's fuel-art descriptions.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"

namespace qel_testkit::battle {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u32 = std::uint32_t;

inline constexpr u32 kPanelPages = game_globals::battle_command_panel_pages,
                     kPanelPageCount = 26;  // GlyphPage*[26]
inline constexpr u32 kPanelGlyphSets = game_globals::battle_command_panel_glyph_sets,
                     kPanelGlyphSetCount = 19;  // GlyphEntry*[19]
// The kit's records go between the set-up's layouts and the glyph set pointers.
inline constexpr u32 kPanelData = 0x800C2400, kPanelDataEnd = kPanelGlyphSets;
inline constexpr u8 kNoPanelList = 255;
inline constexpr u16 kPanelGlyphEnd = 0xFFFF;

struct PanelGlyph {
  u16 id = 0;
  s16 x = 0, y = 0;
  u16 shade = 0;
};
struct PanelPage {
  std::array<u8, 2> lists{kNoPanelList, kNoPanelList};
  std::array<u8, 2> sets{0, 0};
};

// Glyph ids and shades as the panel reads them: a layout reference draws the member's layout
// byte `offset`; a sealable shade dims to level 16 while command `command`'s seal mask is set,
// else draws at `level` (a multiple of 8 up to 120); a plain shade always draws at `level` (0 to
// 127, 0 the plain colour).
constexpr u16 layout_glyph(u8 offset) { return static_cast<u16>(0xC000 | offset); }
constexpr u16 sealable_shade(u8 command, u8 level) {
  return static_cast<u16>(0x2000 | (level & 0x78) << 1 | (command & 0xF));
}
constexpr u16 plain_shade(u8 level) { return static_cast<u16>((level & 0x7F) << 1); }

struct CommandPanel {
  std::array<PanelPage, kPanelPageCount> pages{};  // by menu state
  std::vector<std::vector<PanelGlyph>> sets;       // at most 19
};

// The kit's panel. Sets 0 to 3 are the four ring pages (on foot A and B, in gear A and B): the
// page's four layout bytes at the ring's right, down, left and up places, each sealable by the
// command its ring state needs (none for defend and charge). Sets 4 to 7 are the selection frame
// at each direction's place (glyph 120 + direction, plain). A ring state's page draws its ring
// page into list 0 and its direction's frame into list 1; the attack pages 5 and 25 show their
// ring's page A alone; every other state shows nothing.
inline constexpr u16 kPanelFrameGlyph = 120;
struct PanelPlace {
  s16 x, y;
};
inline constexpr std::array<PanelPlace, 4> kPanelPlaces = {
    {{48, 184}, {28, 204}, {8, 184}, {28, 164}}};
CommandPanel command_panel();
// The booted disc's panel: the kit's, its attack pages 5 and 25 also showing in list 1 the four
// attack buttons (glyphs 11 to 14: end, fierce, strong, weak, plain) at the bottom, top, right
// and left of a diamond right of the ring.
inline constexpr u16 kAttackButtonGlyph = 11;
inline constexpr std::array<PanelPlace, 4> kAttackButtonPlaces = {
    {{108, 204}, {108, 164}, {128, 184}, {88, 184}}};
CommandPanel command_panel_with_attack_buttons();

// The pointer tables at their addresses and the pages and sets from kPanelData on; a state's
// page outside the sets given, more than 19 sets or records past kPanelDataEnd are refused
// before anything is written.
std::expected<void, std::string> put_command_panel(qel_core::memory::GameMemory& memory,
                                                   const CommandPanel& panel);

// The gear command menu's text file: for gear g (its pilot's gearId) and fuel art n, entries
// 8g + 2n and 8g + 2n + 1 are the art's two description lines (game texts: the characters and a
// terminating 0). Refused: more than 256 gears, a line holding a 0, or a table past the 16-bit
// offsets.
struct GearArtLines {
  std::string first, second;
};
using GearArtTexts = std::array<GearArtLines, 4>;
std::expected<std::vector<u8>, std::string> gear_menu_text(const std::vector<GearArtTexts>& gears);
// The kit's lines: "G<g> A<n> 1" and "G<g> A<n> 2".
GearArtTexts gear_art_texts(u8 gear);

}  // namespace qel_testkit::battle

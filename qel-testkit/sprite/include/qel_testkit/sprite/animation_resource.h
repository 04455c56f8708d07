#pragma once

// Sprite animation resources as the sprite object reads them, laid out by tests: the header
// words, the animation table with its frame byte table, animation entries with their facing
// tables and scripts, the frame table with its frames, and the palette data. Also the script
// machine's command-length table of this kit's own making (1 + the operand bytes each opcode's
// command reads); the retail table is data of the disc.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"

namespace qel_testkit::sprite {

inline constexpr std::uint32_t kCommandLengths =
    game_globals::sprite_command_lengths;  // u8[128], opcode - 0x80

// One opcode's whole length in this kit's table.
std::uint8_t command_length(std::uint8_t opcode);
// Writes the table at its console address.
std::expected<void, std::string> install_command_lengths(qel_core::memory::GameMemory& memory);

struct Animation {
  std::uint16_t header = 0;  // facing method in bits 0-1, gravity 2-7, the keep bits 11-13
  std::vector<std::vector<std::uint16_t>> facing_tables;  // entries: frame | flip << 9
  std::vector<std::uint8_t> script;
};

// A pixel cell of a pixel-cell frame table: its size in texels and its rows of texels, 4-bit
// (four to a halfword, the first in the low bits) or 8-bit (two to a halfword).
struct PixelCell {
  std::uint8_t width = 0, height = 0;
  bool eight_bit = false;
  std::vector<std::uint16_t> texels;  // height rows of width / 4 (or / 2) halfwords
};

// A cell of a cell directory: its first byte (bit 0 8-bit texels, bits 1-3 the page index, bit 4
// a fixed page with the palette bits above), the palette byte of a fixed-page cell, and the
// cell's rectangle in its page.
struct DirectoryCell {
  std::uint8_t flags = 0, palette = 0;
  std::uint8_t u = 0, v = 0, w = 0, h = 0;
};

// Where a frame's part takes its cell: the resource's cell `cell` (a pixel cell, or in a cell
// directory a directory cell), a pixel cell placed at `column` (16-bit units) and `line` of the
// frame's area.
struct CellPlace {
  std::uint32_t cell = 0;
  std::uint8_t column = 0, line = 0;
};

// A frame of the frame table: its head byte (part count in bits 0-5, wide positions in bit 7)
// and its part stream, its depth extent and height, a pixel-cell frame's area (16-bit units by
// lines), and the cell of each part; without cells, the references are zero bytes of the right
// length.
struct Frame {
  std::uint8_t head = 0;
  std::vector<std::uint8_t> stream;
  std::uint8_t depth = 0, height = 0;
  std::uint8_t area_width = 0, area_height = 0;
  std::vector<CellPlace> cells;
};

// Where a placed resource's pieces landed.
struct PlacedResource {
  std::uint32_t base = 0;
  std::uint32_t animation_table = 0;
  std::uint32_t frame_bytes = 0;
  std::uint32_t frame_table = 0;
  std::uint32_t palettes = 0;
  std::vector<std::uint32_t> entries;
  std::vector<std::uint32_t> scripts;
  std::vector<std::vector<std::uint32_t>> facing_tables;
  std::vector<std::uint32_t> frames;  // frame 1 first
  std::vector<std::uint32_t> pixel_cells;
  std::vector<std::uint32_t> directory_cells;
  std::uint32_t end = 0;
};

struct AnimationResource {
  std::vector<Animation> animations;
  std::uint16_t battle_module = 0;  // bits 6-11 of the table's descriptor
  std::vector<std::uint8_t> frame_bytes;
  std::vector<Frame> frames;
  std::vector<PixelCell> pixel_cells;          // after the frames, each 4-byte aligned
  std::vector<DirectoryCell> directory_cells;  // after the frames, in a cell directory
  std::uint16_t part_count = 4;                // parts the part buffer must hold, 0 to 63
  bool cell_directory = false;
  std::vector<std::uint8_t> palettes = std::vector<std::uint8_t>(32, 0);

  // Writes the resource at `base` (4-byte aligned pieces, in the order of the fields above).
  std::expected<PlacedResource, std::string> place(qel_core::memory::GameMemory& memory,
                                                   std::uint32_t base) const;
};

}  // namespace qel_testkit::sprite

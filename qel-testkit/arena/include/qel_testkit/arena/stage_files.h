#pragma once

// The arena stage's height file as the disc keeps it (LZSS-packed): 128 rows (by z) of 128 cell
// words (by x), each a 16-bit corner height and the floor kind in bits 24-25, then 16 bytes the
// floor routines never read; made from a height function and kinds per cell. Also the grid as
// the mode task leaves it after unpacking, every height times 12.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace qel_testkit::arena {

inline constexpr std::uint32_t kGridSide = 128;
inline constexpr std::uint32_t kHeightFileBytes = 4 * kGridSide * kGridSide + 16;
inline constexpr std::int32_t kLoadedHeightScale = 12;

struct GroundLook {
  std::uint8_t uv_group = 0, texture = 0, tile_column = 0, tile_row = 0;
};

struct StageFloor {
  // The file's height and the floor kind (0 to 3) of cell (column, row).
  std::function<std::int16_t(std::uint32_t, std::uint32_t)> height = [](auto, auto) {
    return std::int16_t{0};
  };
  std::function<std::uint8_t(std::uint32_t, std::uint32_t)> kind = [](auto, auto) {
    return std::uint8_t{0};
  };
  // The ground's look of the cell: its UV group (0 to 3), texture word (0 to 3) and the tile's
  // column and row in the texture (0 to 15 each).
  std::function<GroundLook(std::uint32_t, std::uint32_t)> look = [](auto, auto) {
    return GroundLook{};
  };
};

std::vector<std::uint8_t> stage_height_file(const StageFloor& floor);
std::vector<std::uint8_t> pack_stage_height_file(const StageFloor& floor);
// The unpacked file with each cell's low 16 bits multiplied by 12 (kept to 16 bits).
std::vector<std::uint8_t> loaded_height_grid(const StageFloor& floor);

// The stage's drawing data as the arena overlay keeps it.
struct StageColour {
  std::array<std::uint8_t, 3> top, ambient, bottom,
      back;  // sky top, GTE back, far, walls and ground
  std::uint8_t dim = 0;
};
inline constexpr std::uint32_t kStageColourBytes = 17;
// Records of 17 bytes: top (0-2), ambient (4-6), bottom (8-10), back (12-14), dim (16).
std::vector<std::uint8_t> stage_colour_table(const std::vector<StageColour>& stages);

// The ground draw table (48 bytes): four UV groups of four corners (u | v << 8 for x0z0, x1z0,
// x0z1, x1z1), then four texture words (page in the low half, palette in the high half). The
// kit's groups turn the same 16 x 16 tile by a quarter turn each; texture word g names the
// 4-bit page at (kGroundPageX + 64 g, 0) and the palette at (0, kGroundClutY + g).
inline constexpr std::uint32_t kGroundPageX = 512, kGroundClutY = 480;
std::vector<std::uint8_t> ground_draw_table();
// The texture bank's ground image of page g: 256 x 256 4-bit texels (index = texel(u, v)),
// tiles of 16 x 16 with a border and a mark telling their turn apart; and its 16 colours.
std::uint8_t ground_texel(std::uint32_t g, std::uint32_t u, std::uint32_t v);
std::uint16_t ground_colour(std::uint32_t g, std::uint32_t index);
// The bank's wall image: a 64 x 64 corner of the 4-bit page at (kWallPageX, 0), bricks of 8 x 16
// texels in three shades, its palette at (0, kWallClutY).
inline constexpr std::uint32_t kWallPageX = 768, kWallClutY = 486;
std::uint8_t wall_texel(std::uint32_t u, std::uint32_t v);
std::uint16_t wall_colour(std::uint32_t index);
// The rows' footprint limits of a round stage: per row the first and last columns within
// `radius` cells of the middle (64, 64), kept within 0 to 126; rows outside get (127, 0).
struct RowLimits {
  std::array<std::uint8_t, kGridSide> left{}, right{};
};
RowLimits round_row_limits(std::uint32_t radius);

}  // namespace qel_testkit::arena

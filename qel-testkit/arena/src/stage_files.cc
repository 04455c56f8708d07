/*
 * Builds the stage's ground and wall data for the kit: height grids, colour records, a tile draw
 * table, test texels with their palettes, and row limits. One private packer writes both the
 * stored and the loaded grid, so the two differ only in the factor on each height, and the packed
 * file is the stored grid passed through lzss. Words and halfwords go out low byte first, whatever
 * the host's byte order. The functions share no state and can be called in any order.
 */
#include "qel_testkit/arena/stage_files.h"

#include <algorithm>
#include <stdexcept>

#include "qel_testkit/lzss.h"

namespace qel_testkit::arena {
namespace {

// The cells fill 4 * kGridSide * kGridSide bytes from the front; bytes of the file beyond them
// keep the zero they start with.
std::vector<std::uint8_t> grid(const StageFloor& f, std::int32_t scale) {
  std::vector<std::uint8_t> out(kHeightFileBytes, 0);
  for (std::uint32_t r = 0; r < kGridSide; ++r) {
    for (std::uint32_t c = 0; c < kGridSide; ++c) {
      const std::uint8_t kind = f.kind(c, r);
      if (kind > 3) throw std::invalid_argument("a floor kind is 0 to 3");
      // The cast keeps a negative height's sign out of the upper fields: -13 at scale 12 is -156,
      // stored as 0xFF64. A product outside 16 bits loses its upper bits.
      const auto h = static_cast<std::uint16_t>(f.height(c, r) * scale);
      const GroundLook look = f.look(c, r);
      if (look.uv_group > 3 || look.texture > 3 || look.tile_column > 15 || look.tile_row > 15)
        throw std::invalid_argument("a ground look is out of its fields");
      // The range checks above keep each field from spilling into its neighbour. Height 0, group
      // 3, texture 2, column 5, kind 1 and row 9 give 0x915B0000.
      const std::uint32_t word = h | static_cast<std::uint32_t>(look.uv_group) << 16 |
                                 static_cast<std::uint32_t>(look.texture) << 18 |
                                 static_cast<std::uint32_t>(look.tile_column) << 20 |
                                 static_cast<std::uint32_t>(kind) << 24 |
                                 static_cast<std::uint32_t>(look.tile_row) << 28;
      for (std::uint32_t k = 0; k < 4; ++k)
        out[4 * (c + kGridSide * r) + k] = static_cast<std::uint8_t>(word >> 8 * k);
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> stage_height_file(const StageFloor& floor) { return grid(floor, 1); }

std::vector<std::uint8_t> pack_stage_height_file(const StageFloor& floor) {
  return lzss::pack(stage_height_file(floor));
}

std::vector<std::uint8_t> loaded_height_grid(const StageFloor& floor) {
  return grid(floor, kLoadedHeightScale);
}

std::vector<std::uint8_t> stage_colour_table(const std::vector<StageColour>& stages) {
  std::vector<std::uint8_t> out(kStageColourBytes * stages.size(), 0);
  for (std::size_t s = 0; s < stages.size(); ++s) {
    std::uint8_t* r = &out[kStageColourBytes * s];
    // Each colour fills three bytes of a four-byte slot, so bytes 3, 7, 11 and 15 of a record stay
    // zero.
    for (std::uint32_t k = 0; k < 3; ++k) {
      r[k] = stages[s].top[k];
      r[4 + k] = stages[s].ambient[k];
      r[8 + k] = stages[s].bottom[k];
      r[12 + k] = stages[s].back[k];
    }
    r[16] = stages[s].dim;
  }
  return out;
}

std::vector<std::uint8_t> ground_draw_table() {
  std::vector<std::uint8_t> out(48, 0);
  // The corners x0z0, x1z0, x0z1, x1z1 of a tile, and each group's quarter turn of them.
  const std::uint16_t corners[4] = {0x0000, 0x000F, 0x0F00, 0x0F0F};
  // Group 1 reads 1, 3, 0, 2, so its four halfwords are 0x000F, 0x0F0F, 0x0000 and 0x0F00.
  const std::uint32_t turns[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {3, 2, 1, 0}, {2, 0, 3, 1}};
  for (std::uint32_t g = 0; g < 4; ++g) {
    for (std::uint32_t k = 0; k < 4; ++k) {
      const std::uint16_t uv = corners[turns[g][k]];
      out[8 * g + 2 * k] = static_cast<std::uint8_t>(uv);
      out[8 * g + 2 * k + 1] = static_cast<std::uint8_t>(uv >> 8);
    }
    // The page counts in steps of 64 across, so each group lands one page further on; the palette
    // row sits from bit 6, one row per group.
    const std::uint32_t page = (kGroundPageX + 64 * g) >> 6;
    const std::uint32_t clut = (kGroundClutY + g) << 6;
    const std::uint32_t word = page | clut << 16;
    for (std::uint32_t b = 0; b < 4; ++b)
      out[32 + 4 * g + b] = static_cast<std::uint8_t>(word >> 8 * b);
  }
  return out;
}

// The border test comes first, so it wins over the mark. With g from 0 to 3 the marks are 2 to 5
// and the shades 6 to 9, never overlapping; u 40, v 24 gives 9.
std::uint8_t ground_texel(std::uint32_t g, std::uint32_t u, std::uint32_t v) {
  const std::uint32_t x = u % 16, y = v % 16;
  if (x == 0 || y == 0) return 1;                                 // the tile's border
  if (x < 5 && y < 5) return static_cast<std::uint8_t>(2 + g);    // the turn's mark
  return static_cast<std::uint8_t>(6 + ((u / 16 + v / 16) % 4));  // the tile's own shade
}

// Index 0 keeps only the top bit; the others pack five bits per channel, so g 1, index 2 gives 11,
// 11, 13, or 0x356B.
std::uint16_t ground_colour(std::uint32_t g, std::uint32_t index) {
  if (index == 0) return 0x8000;
  const std::uint32_t r = (3 * index + 5 * g) % 32, gr = (2 * index + 7) % 32,
                      b = (5 * index + 3 * g) % 32;
  return static_cast<std::uint16_t>(r | gr << 5 | b << 10);
}

std::uint8_t wall_texel(std::uint32_t u, std::uint32_t v) {
  return static_cast<std::uint8_t>(1 + (u / 8 + v / 16) % 3);
}

std::uint16_t wall_colour(std::uint32_t index) {
  constexpr std::uint16_t kShades[4] = {0, 0x4210, 0x5294, 0x3DEF};
  return index < 4 ? kShades[index] : 0;
}

RowLimits round_row_limits(std::uint32_t radius) {
  RowLimits out;
  for (std::uint32_t r = 0; r < kGridSide; ++r) {
    const std::int32_t dz = static_cast<std::int32_t>(r) - 64;
    // A row the circle misses keeps these crossed limits, left 127 and right 0. With radius 10,
    // row 70 lies 6 off centre and spans columns 56 to 72.
    std::int32_t first = 127, last = 0;
    for (std::int32_t c = 0; c <= 126; ++c) {
      const std::int32_t dx = c - 64;
      if (dx * dx + dz * dz <= static_cast<std::int32_t>(radius * radius)) {
        first = std::min(first, c);
        last = std::max(last, c);
      }
    }
    out.left[r] = static_cast<std::uint8_t>(first);
    out.right[r] = static_cast<std::uint8_t>(last);
  }
  return out;
}

}  // namespace qel_testkit::arena

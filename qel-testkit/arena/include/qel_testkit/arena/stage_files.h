#pragma once

// The arena stage's height file as the disc keeps it (LZSS-packed): 128 rows (by z) of 128 cell
// words (by x), each a 16-bit corner height and the floor kind in bits 24-25, then 16 bytes the
// floor routines never read; made from a height function and kinds per cell. Also the grid as
// the mode task leaves it after unpacking, every height times 12.

#include <cstdint>
#include <functional>
#include <vector>

namespace qel_testkit::arena {

inline constexpr std::uint32_t kGridSide = 128;
inline constexpr std::uint32_t kHeightFileBytes = 4 * kGridSide * kGridSide + 16;
inline constexpr std::int32_t kLoadedHeightScale = 12;

struct StageFloor {
  // The file's height and the floor kind (0 to 3) of cell (column, row).
  std::function<std::int16_t(std::uint32_t, std::uint32_t)> height = [](auto, auto) {
    return std::int16_t{0};
  };
  std::function<std::uint8_t(std::uint32_t, std::uint32_t)> kind = [](auto, auto) {
    return std::uint8_t{0};
  };
};

std::vector<std::uint8_t> stage_height_file(const StageFloor& floor);
std::vector<std::uint8_t> pack_stage_height_file(const StageFloor& floor);
// The unpacked file with each cell's low 16 bits multiplied by 12 (kept to 16 bits).
std::vector<std::uint8_t> loaded_height_grid(const StageFloor& floor);

}  // namespace qel_testkit::arena

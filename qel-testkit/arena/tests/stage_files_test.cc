// The kit's stage height file: cell (column, row) at word column + 128 row, its height in the
// low 16 bits (times 12 once loaded), its kind in bits 24-25.
#include "qel_testkit/arena/stage_files.h"

#include <gtest/gtest.h>

namespace qel_testkit::arena {
namespace {

std::uint32_t cell(const std::vector<std::uint8_t>& b, std::uint32_t c, std::uint32_t r) {
  const std::uint32_t at = 4 * (c + kGridSide * r);
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}

TEST(StageFiles, CellsHoldHeightAndKindInRowsByZ) {
  StageFloor f;
  f.height = [](std::uint32_t c, std::uint32_t r) { return static_cast<std::int16_t>(static_cast<int>(c) - 2 * static_cast<int>(r)); };
  f.kind = [](std::uint32_t c, std::uint32_t r) { return static_cast<std::uint8_t>((c + r) % 4); };
  const auto file = stage_height_file(f), loaded = loaded_height_grid(f);
  ASSERT_EQ(file.size(), 65552u);
  EXPECT_EQ(cell(file, 5, 9), 2u << 24 | static_cast<std::uint16_t>(5 - 18));
  EXPECT_EQ(cell(loaded, 5, 9), 2u << 24 | static_cast<std::uint16_t>(12 * (5 - 18)));
  EXPECT_EQ(cell(loaded, 127, 0), 3u << 24 | 12u * 127);
  f.kind = [](auto, auto) { return std::uint8_t{4}; };
  EXPECT_THROW(stage_height_file(f), std::invalid_argument);
}

}  // namespace
}  // namespace qel_testkit::arena

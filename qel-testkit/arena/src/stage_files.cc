#include "qel_testkit/arena/stage_files.h"

#include <stdexcept>

#include "qel_testkit/lzss.h"

namespace qel_testkit::arena {
namespace {

std::vector<std::uint8_t> grid(const StageFloor& f, std::int32_t scale) {
  std::vector<std::uint8_t> out(kHeightFileBytes, 0);
  for (std::uint32_t r = 0; r < kGridSide; ++r) {
    for (std::uint32_t c = 0; c < kGridSide; ++c) {
      const std::uint8_t kind = f.kind(c, r);
      if (kind > 3) throw std::invalid_argument("a floor kind is 0 to 3");
      const auto h = static_cast<std::uint16_t>(f.height(c, r) * scale);
      const std::uint32_t word = h | static_cast<std::uint32_t>(kind) << 24;
      for (std::uint32_t k = 0; k < 4; ++k) out[4 * (c + kGridSide * r) + k] = static_cast<std::uint8_t>(word >> 8 * k);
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

}  // namespace qel_testkit::arena

#pragma once

// Synthetic overlay code for the dispatch's checks: made-up bytes, with the same bytes at every
// row of one same-code group, as the game's own overlays have them.

#include <cstdint>
#include <span>
#include <vector>

namespace qel_testkit::disc {

struct CodeRow {
  std::uint32_t address = 0;
  std::uint32_t length = 0;
  std::uint32_t group = 0;
};

// `size` bytes of an overlay loaded at `base`: filler from `seed`, then each row's bytes (a
// pattern of its group) at its address; rows outside the overlay are left out.
std::vector<std::uint8_t> overlay_code(std::uint32_t base, std::uint32_t size,
                                       std::span<const CodeRow> rows, std::uint32_t seed);

// The bytes a group's rows hold.
std::vector<std::uint8_t> group_code(std::uint32_t group, std::uint32_t length);

}  // namespace qel_testkit::disc

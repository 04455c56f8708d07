#pragma once

// The game's LZSS format, for synthetic overlays and files: `pack`, and `pack_exact` for
// unpackers that stop at the size within a group. Library `qel_testkit_lzss` on its own, for
// suites without a translated module.

#include <cstdint>
#include <span>
#include <vector>

namespace qel_testkit::lzss {

// Packs bytes in the game's LZSS format, for synthetic overlays and data files: a u32 unpacked
// size, then groups of a flag byte (bit 0 first; 1 for a back-reference) and eight items, each
// a literal byte or a back-reference (12-bit distance, length 3 to 18). The game's unpacker ends
// only between groups, so back-references are split until the items fill their last group;
// only data that leaves nothing to split gets zero bytes after it, counted in the size word.
std::vector<std::uint8_t> pack(std::span<const std::uint8_t> data);
// The same packing for unpackers that stop as soon as the size is reached, also in the middle
// of a group: nothing is split or added, and the last group may be short.
std::vector<std::uint8_t> pack_exact(std::span<const std::uint8_t> data);

}  // namespace qel_testkit::lzss

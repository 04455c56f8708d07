/*
 * Makes repeatable pseudo-random bytes for overlays: a background from the seed fills the whole
 * overlay, then each row's group bytes go over it at the row's address. A group gives the same
 * bytes in whichever overlay it lands.
 */
#include "qel_testkit/disc/overlay_code.h"

namespace qel_testkit::disc {

namespace {

std::uint8_t mixed(std::uint64_t& x) {
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 32;
  return static_cast<std::uint8_t>(x >> 24);
}

}  // namespace

std::vector<std::uint8_t> group_code(std::uint32_t group, std::uint32_t length) {
  std::vector<std::uint8_t> out(length);
  std::uint64_t x = 0xC0DE0000C0DE0000ull ^ (0x9E3779B97F4A7C15ull * (group + 1));
  for (auto& b : out) b = mixed(x);
  return out;
}

std::vector<std::uint8_t> overlay_code(std::uint32_t base, std::uint32_t size,
                                       std::span<const CodeRow> rows, std::uint32_t seed) {
  std::vector<std::uint8_t> out(size);
  std::uint64_t x = 0x5EED5EED00000000ull ^ (0x9E3779B97F4A7C15ull * (seed + 1));
  for (auto& b : out) b = mixed(x);
  for (const CodeRow& row : rows) {
    // Widened to 64 bits so a large length can't wrap past the check; a row not wholly inside the
    // overlay is skipped.
    if (row.address < base || std::uint64_t{row.address - base} + row.length > size) continue;
    const auto code = group_code(row.group, row.length);
    std::copy(code.begin(), code.end(), out.begin() + (row.address - base));
  }
  return out;
}

}  // namespace qel_testkit::disc

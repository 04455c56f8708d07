/*
 * Checks, by tables of literal cases, the wording of an out-of-bounds error and the fold from
 * console pointers to module addresses. Neither needs a block of memory behind it.
 */
#include "qel_core/memory/memory.h"

#include <gtest/gtest.h>

namespace qel_core::memory {
namespace {

TEST(OutOfBounds, MessageFormatsAddressPaddedAndLengthBare) {
  struct Case {
    OutOfBounds error;
    const char* text;
  };
  // The last row has a length above 32 bits, which must print whole and not be cut to zero.
  const Case cases[] = {
      {{0x801FFFFE, 4}, "game memory access 0x801ffffe+0x4 is out of bounds"},
      {{0x801FFFFD, 4}, "game memory access 0x801ffffd+0x4 is out of bounds"},
      {{0, 0}, "game memory access 0x00000000+0x0 is out of bounds"},
      {{0xFFFFFFF0, 0x20}, "game memory access 0xfffffff0+0x20 is out of bounds"},
      {{0x12, 0x1'0000'0000ull}, "game memory access 0x00000012+0x100000000 is out of bounds"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.text);
  }
}

TEST(FoldPointer, MapsMirrorsAndSegments) {
  struct Case {
    std::uint32_t console;
    std::uint32_t module;
  };
  // 0x00612345 has no bit of 0x1F800000 set, so its low 21 bits, 0x012345, land on RAM at
  // 0x80012345. 0xBF801C00 has such bits, so it only loses its segment bits and becomes
  // 0x1F801C00. Pointers from 0x20000000 to 0x7FFFFFFF and from 0xC0000000 up stay as they are.
  const Case cases[] = {
      {0x00012345, 0x80012345}, {0x80012345, 0x80012345}, {0xA0012345, 0x80012345},
      {0x00612345, 0x80012345},  // RAM mirror at 6 MiB
      {0x1F800010, 0x1F800010}, {0x9F800010, 0x1F800010}, {0xBF801C00, 0x1F801C00},
      {0x20000010, 0x20000010}, {0x70300000, 0x70300000}, {0xBFC00000, 0x1FC00000},
      {0x10000FBC, 0x10000FBC}, {0x90000FBC, 0x10000FBC}, {0xC0000000, 0xC0000000},
      {0xFFFFFFFF, 0xFFFFFFFF}, {0x7FFFFFFF, 0x7FFFFFFF}, {0x801FFFFF, 0x801FFFFF},
      {0x00000000, 0x80000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fold_pointer(c.console), c.module) << std::hex << c.console;
  }
}

}  // namespace
}  // namespace qel_core::memory

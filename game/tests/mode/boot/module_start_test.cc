// The module's start: the fixed tables of module data stand from the first entry, whatever
// the start, before any routine that reads them has run.
#include <array>

#include "boot_fixture.h"

namespace boot_test {
namespace module_start_test {
namespace {

using ModuleStart = BootModule;

// The translation registers of the matrix command at 0x10000F60, then the scalings' element
// indexes by row (0x10000F70) and by column (0x10000F94).
constexpr u32 kTables = 0x10000F60;

std::array<u32, 22> expected_tables() {
  std::array<u32, 22> t{5, 13, 21, 0xFFFFFFFF};
  for (u32 k = 0; k < 9; ++k) {
    t[4 + k] = k / 3;
    t[13 + k] = k % 3;
  }
  return t;
}

TEST_F(ModuleStart, TheFixedTablesStandAfterEveryStart) {
  // Boot, the mode loop's restart and the host's reset; none of them scales a matrix.
  for (u32 kind : {0u, 1u, 2u}) {
    for (u32 k = 0; k < 22; ++k) set(kTables + 4 * k, 0xAAAAAAAA);
    static_cast<void>(module.run(kind, 0));  // each ends where a double stops the game
    std::array<u32, 22> seen{};
    for (u32 k = 0; k < 22; ++k) seen[k] = word(kTables + 4 * k);
    EXPECT_EQ(seen, expected_tables()) << "start kind " << kind;
  }
}

}  // namespace
}  // namespace module_start_test
}  // namespace boot_test

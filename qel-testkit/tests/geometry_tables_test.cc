#include "qel_testkit/geometry_tables.h"

#include <gtest/gtest.h>

#include "qel_testkit/window_memory.h"

namespace qel_testkit::geometry_tables {
namespace {

constexpr std::uint32_t kWindow = 0x80052000;  // every table lies in these 24 KiB
constexpr std::uint32_t kFill = 0xA5A5A5A5;

std::uint16_t half(WindowMemory& memory, std::uint32_t address) {
  return memory.read_u16(address).value();
}

// Each root table's first entry serves mantissa 64; the bytes below it are other data (the
// graphics library's move and terminating packets lie just below the root table).
TEST(GeometryTables, TheRootTablesStartAtMantissa64AndLeaveTheBytesBelowAlone) {
  WindowMemory memory(kWindow, 0x6000);
  for (std::uint32_t a = kWindow; a < kWindow + 0x6000; a += 4) {
    ASSERT_TRUE(memory.write_u32(a, kFill));
  }
  ASSERT_TRUE(install(memory)) << "every table fits the window";

  // Below the root table, and between its end (mantissa 255) and the inverse-root table.
  for (std::uint32_t a = kRoots; a < kRoots + 128; a += 4) {
    EXPECT_EQ(memory.read_u32(a).value(), kFill) << std::hex << a;
  }
  for (std::uint32_t a = kRoots + 512; a < kInverseRoots + 128; a += 4) {
    EXPECT_EQ(memory.read_u32(a).value(), kFill) << std::hex << a;
  }
  EXPECT_EQ(half(memory, 0x80056A00), 4096);  // 512 × √64
  EXPECT_EQ(half(memory, 0x80056B94), 4096);  // 32768 / √64
  EXPECT_EQ(half(memory, kRoots + 2 * 255), static_cast<std::uint16_t>(root(255)));
}

}  // namespace
}  // namespace qel_testkit::geometry_tables

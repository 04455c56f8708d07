/*
 * Checks the byte layout that EventPackageBuilder produces and the globals it sets when a package
 * is placed in memory. The expected layout is 32 words of variable bits, the actor count at 128,
 * then 64 bytes of entries for each actor, then the code.
 */
#include "qel_testkit/field/event_package.h"

#include <gtest/gtest.h>

#include "qel_testkit/field/layout.h"
#include "qel_testkit/window_memory.h"

namespace qel_testkit::field {
namespace event_package_test {
namespace {

std::uint32_t word(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is made unsigned before the shift, since shifting a set bit 7 by 24 would reach
  // the sign bit of an int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(EventPackage, SignednessCountEntriesAndCodeInTheirPlaces) {
  EventPackageBuilder p(2);
  p.unsigned_variable(0).unsigned_variable(33).unsigned_variable(1023);
  p.entry(0, 1, 0x0102).entry(1, 31, 0xBEEF).code({0xAA, 0xBB});
  const auto bytes = p.build().value();
  ASSERT_EQ(bytes.size(), 132u + 2 * 64 + 2);
  EXPECT_EQ(word(bytes, 0), 1u);
  EXPECT_EQ(word(bytes, 4), 2u);  // variable 33: bit 1 of word 1
  // Variable 1023 is bit 31 of word 31, and that word starts at byte 124.
  EXPECT_EQ(word(bytes, 124), 0x80000000u);
  EXPECT_EQ(word(bytes, 128), 2u);
  EXPECT_EQ(bytes[132 + 2], 0x02);
  EXPECT_EQ(bytes[132 + 3], 0x01);
  // Entry 31 of actor 1 lies 64 bytes past the first actor's entries and 2 * 31 = 62 further on,
  // low byte first.
  EXPECT_EQ(bytes[132 + 64 + 62], 0xEF);
  EXPECT_EQ(bytes[132 + 64 + 63], 0xBE);
  EXPECT_EQ(p.code_offset(), 260u);
  EXPECT_EQ(bytes[260], 0xAA);
}

TEST(EventPackage, EntriesAndVariablesOutsideThePackageAreRefused) {
  // The chained calls do not report a mistake themselves; it comes out of build.
  EXPECT_EQ(EventPackageBuilder(2).entry(2, 0, 0).build().error(), "no entry 0 of actor 2");
  EXPECT_EQ(EventPackageBuilder(2).entry(0, 32, 0).build().error(), "no entry 32 of actor 0");
  EXPECT_EQ(EventPackageBuilder(1).unsigned_variable(1024).build().error(), "no variable 1024");
}

TEST(EventPackage, PlacingSetsTheLoadersGlobals) {
  WindowMemory ram(0x80000000, 0x200000);
  EventPackageBuilder p(3);
  p.code({1, 2, 3});
  ASSERT_TRUE(p.place(ram, 0x80120000));
  EXPECT_EQ(ram.read_u32(layout::kEventPackage).value(), 0x80120000u);
  EXPECT_EQ(ram.read_u32(layout::kEventActorCount).value(), 3u);
  EXPECT_EQ(ram.read_u32(layout::kEventBytecode).value(), 0x80120000u + 132 + 3 * 64);
  EXPECT_EQ(ram.read_u8(0x80120000 + 132 + 3 * 64).value(), 1);
}

}  // namespace
}  // namespace event_package_test
}  // namespace qel_testkit::field

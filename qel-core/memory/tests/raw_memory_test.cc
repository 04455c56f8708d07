/*
 * Exercises RawMemory at the upper edge of a block as large as the module's memory, where a wrong
 * bounds check would show. The fixture owns the zeroed block and lends it to the memory under
 * test, while a span over the last page lets the tests look at the bytes without going through the
 * checked accesses. GoogleTest builds a new fixture for each test, so every one starts from zeros.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "qel_core/memory/memory.h"

namespace qel_core::memory {
namespace {

// A memory of the module's full size (zero pages until touched), viewed like the real one.
class TopOfMemory : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kSize = 0x80200000;
  static constexpr std::uint64_t kWindow = 0x1000;
  // Must stay declared before the two views below: members are initialised in order, and both take
  // their pointer from it.
  std::unique_ptr<std::uint8_t, decltype(&std::free)> storage{
      static_cast<std::uint8_t*>(std::calloc(kSize, 1)), &std::free};
  RawMemory memory{storage.get(), kSize};
  // The last page, where the boundary cases are.
  std::span<std::uint8_t> page{storage.get() + (kSize - kWindow), kWindow};
};

TEST_F(TopOfMemory, WordAccessAtTheEnd) {
  ASSERT_TRUE(memory.write_u32(0x801FFFFC, 0x11223344));
  EXPECT_EQ(memory.read_u32(0x801FFFFC).value(), 0x11223344u);
  EXPECT_EQ(page[kWindow - 4], 0x44);  // little-endian
  // The last word that fits starts at 0x801FFFFC, which is the size less 4; one byte further is
  // refused.
  EXPECT_EQ(memory.read_u32(0x801FFFFD).error(), (OutOfBounds{0x801FFFFD, 4}));
  EXPECT_EQ(memory.write_u32(0x801FFFFE, 1).error(), (OutOfBounds{0x801FFFFE, 4}));
  EXPECT_EQ(memory.read_u32(0x801FFFFE).error().message(),
            "game memory access 0x801ffffe+0x4 is out of bounds");
}

TEST_F(TopOfMemory, UnalignedWordsAndNarrowAccesses) {
  ASSERT_TRUE(memory.write_u32(0x801FFF01, 0xA1B2C3D4));
  EXPECT_EQ(memory.read_u32(0x801FFF01).value(), 0xA1B2C3D4u);
  // The word lies in memory as D4 C3 B2 A1 from 0x801FFF01, so the two bytes at 0x801FFF02 read as
  // 0xB2C3 and the byte at 0x801FFF04 is A1.
  EXPECT_EQ(memory.read_u16(0x801FFF02).value(), 0xB2C3u);
  EXPECT_EQ(memory.read_u8(0x801FFF04).value(), 0xA1u);
  ASSERT_TRUE(memory.write_u16(0x801FFFFE, 0xBEEF));
  EXPECT_EQ(memory.read_u16(0x801FFFFE).value(), 0xBEEFu);
  EXPECT_FALSE(memory.read_u16(0x801FFFFF));
}

TEST_F(TopOfMemory, SlicesRefuseSumsPastTheEnd) {
  EXPECT_FALSE(memory.bytes(0xFFFFFFF0, 0x20));  // passes 2^32, not 2^64, beyond the size
  EXPECT_FALSE(memory.bytes(0x801FFFF0, 0x11));
  // A length above the whole size is refused even at address 0.
  EXPECT_FALSE(memory.bytes(0, ~0ull));
  auto slice = memory.bytes(0x801FFFF0, 0x10);
  ASSERT_TRUE(slice);
  EXPECT_EQ(slice->size(), 0x10u);
  // The slice points into the block itself and is no copy.
  EXPECT_EQ(slice->data(), page.data() + kWindow - 0x10);

  bool ran = false;
  EXPECT_EQ(memory.with_bytes(0x801FFFFF, 2, [&](auto) { ran = true; }).error(),
            (OutOfBounds{0x801FFFFF, 2}));
  EXPECT_FALSE(ran);
  ASSERT_TRUE(memory.with_bytes(0x801FFFFF, 1, [&](std::span<std::uint8_t> b) { b[0] = 9; }));
  EXPECT_EQ(page[kWindow - 1], 9);
}

TEST_F(TopOfMemory, EmptyAccessAtTheVeryEndSucceedsAndChangesNothing) {
  const std::vector<std::uint8_t> before(page.begin(), page.end());
  // With length 0 the address may equal the size, one past the last byte, but 0x80200001 is
  // refused even when empty.
  EXPECT_TRUE(memory.write(0x80200000, {}));
  std::array<std::uint8_t, 0> none{};
  EXPECT_TRUE(memory.read(0x80200000, none));
  EXPECT_TRUE(std::equal(page.begin(), page.end(), before.begin()));
  EXPECT_FALSE(memory.write(0x80200001, {}));
}

TEST_F(TopOfMemory, FailedAccessesTouchNothing) {
  std::array<std::uint8_t, 8> source{1, 2, 3, 4, 5, 6, 7, 8};
  // Four of the eight bytes would fit, yet none is copied, since the whole range is checked first.
  EXPECT_EQ(memory.write(0x801FFFFC, source).error(), (OutOfBounds{0x801FFFFC, 8}));
  EXPECT_EQ(page[kWindow - 4], 0);
  std::array<std::uint8_t, 8> destination{};
  destination.fill(0xEE);
  EXPECT_FALSE(memory.read(0x801FFFFC, destination));
  EXPECT_EQ(destination[0], 0xEE);
}

}  // namespace
}  // namespace qel_core::memory

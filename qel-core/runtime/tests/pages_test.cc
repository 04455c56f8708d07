/*
 * Compares a saved image with game memory page by page and counts the writes needed to restore it.
 * The fixture gives each test its own module memory, which starts as zeros, so a nonzero byte in
 * `saved` marks its page as changed. The result of `write_changed_pages` holds either that count
 * or the range that did not fit.
 */
#include "qel_core/runtime/pages.h"

#include <gtest/gtest.h>

#include "qel_testkit/game_memory/module_memory.h"

namespace qel_core::runtime {
namespace pages_test {
namespace {

using qel_testkit::game_memory::ModuleMemory;

constexpr std::uint32_t kBase = 0x80000000;

struct PagesTest : ::testing::Test {
  std::vector<std::uint8_t> current(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    EXPECT_TRUE(memory.read(kBase, bytes));
    return bytes;
  }
  ModuleMemory module_memory;
  // Refers into `module_memory`, so it has to be declared after it.
  memory::RawMemory& memory = module_memory.memory();
};

TEST_F(PagesTest, EqualMemoryIsNotWritten) {
  const std::vector<std::uint8_t> saved(3 * kPageSize + 100, 0);
  EXPECT_EQ(write_changed_pages(memory, kBase, saved).value(), 0u);
}

// Pages 1, 4 and 5 stay equal and split the changes into the runs {0}, {2, 3} and {6}.
TEST_F(PagesTest, EachRunOfChangedPagesIsOneWrite) {
  std::vector<std::uint8_t> saved(6 * kPageSize + 10, 0);
  saved[0] = 1;                  // page 0
  saved[2 * kPageSize + 5] = 2;  // pages 2 and 3 form one run
  saved[3 * kPageSize] = 3;
  saved[6 * kPageSize + 9] = 4;  // the short last page
  EXPECT_EQ(write_changed_pages(memory, kBase, saved).value(), 3u);
  EXPECT_EQ(current(saved.size()), saved);
  EXPECT_EQ(write_changed_pages(memory, kBase, saved).value(), 0u);
}

TEST_F(PagesTest, ImagePastTheEndOfMemoryFails) {
  const std::vector<std::uint8_t> saved(2 * kPageSize, 7);
  const std::uint32_t base = static_cast<std::uint32_t>(memory::kModuleMemorySize - kPageSize);
  const auto written = write_changed_pages(memory, base, saved);
  ASSERT_FALSE(written);
  // The first page would fit, but the error names the whole two-page range.
  EXPECT_EQ(written.error(), (memory::OutOfBounds{base, 2 * kPageSize}));
}

}  // namespace
}  // namespace pages_test
}  // namespace qel_core::runtime

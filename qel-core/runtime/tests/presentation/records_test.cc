// The presentation store: records kept only while enabled, the frame's records moved at each
// vertical blank, and the words of a record.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "qel_core/runtime/presentation.h"

namespace qel_core::presentation {
namespace {

TEST(PresentationRecord, WordsLieWholeInsideTheRecord) {
  const Record empty{1, {}};
  const Record six{1, {0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB}};
  const Record eight{1, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}};
  const struct {
    const Record& record;
    std::size_t index;
    std::uint32_t word;
  } cases[] = {{empty, 0, 0},
               {six, 0, 0x12345678},
               {six, 1, 0},
               {eight, 1, 0xFFFFFFFF},
               {eight, 2, 0},
               {eight, std::numeric_limits<std::size_t>::max() / 4 + 1, 0},
               {eight, std::numeric_limits<std::size_t>::max(), 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.record.word(c.index), c.word)
        << c.record.bytes.size() << " bytes, word " << c.index;
  }
}

TEST(PresentationStore, KeepsTheLastCompletedFrameWhileEnabled) {
  Presentation store;
  store.record(1, {1, 2, 3, 4});
  EXPECT_TRUE(store.current.empty()) << "off by default";
  store.enabled = true;
  store.record(1, {1, 2, 3, 4});
  store.record(9, {});
  ASSERT_EQ(store.current.size(), 2u);
  store.end_frame();
  EXPECT_TRUE(store.current.empty());
  ASSERT_EQ(store.last.size(), 2u);
  EXPECT_EQ(store.last[0].kind, 1u);
  EXPECT_EQ(store.last[1].kind, 9u);
  store.end_frame();
  EXPECT_TRUE(store.last.empty()) << "a frame without records";
}

}  // namespace
}  // namespace qel_core::presentation

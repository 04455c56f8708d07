// The presentation store: records kept only while enabled, the frame's records moved at each
// vertical blank, the words of a record, and `present`'s 4,096-byte limit and memory bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "../fakes.h"
#include "qel_core/runtime/presentation.h"
#include "qel_testkit/window_memory.h"

namespace qel_core::presentation {
namespace {

// A word is four little-endian bytes, and one that does not fit whole reads as 0. In `six`, word 1
// would need bytes 4 to 7 but only 4 and 5 exist, so it is 0 and not 0xBBAA.
TEST(PresentationRecord, WordsLieWholeInsideTheRecord) {
  const Record empty{1, {}};
  const Record six{1, {0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB}};
  const Record eight{1, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}};
  // The two huge indices guard the bounds check against wrapping. With a 64-bit size, max / 4 + 1
  // is 2^62, and times 4 that wraps to offset 0, where `eight` holds the word 1. The largest index
  // wraps to an offset four below zero, whose end is 0 again.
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
  // Ending a frame replaces `last` even when nothing was recorded, so an old frame's records do
  // not linger.
  store.end_frame();
  EXPECT_TRUE(store.last.empty()) << "a frame without records";
}

TEST(PresentationStore, PresentKeepsAtMostFourKilobytesRead) {
  qel_testkit::WindowMemory memory{memory::kRamBase, 0x4000};
  for (std::uint32_t i = 0; i < 0x4000; ++i) {
    // The factor 7 is odd, so the pattern repeats only after 256 bytes, and a copy starting a few
    // bytes off would show.
    ASSERT_TRUE(memory.write_u8(memory::kRamBase + i, static_cast<std::uint8_t>(i * 7 + 1)));
  }
  Presentation store;
  store.enabled = true;
  const std::uint32_t at = memory::kRamBase + 0x100;
  const struct {
    // Lengths above 4,096 are cut before the bounds check: 0xFFFFFFFF reaches far past this
    // 0x4000-byte window and still succeeds with 4,096 bytes.
    std::uint32_t length;
    std::size_t stored;
  } cases[] = {{0, 0},         {1, 1},          {4'095, 4'095},      {4'096, 4'096},
               {4'097, 4'096}, {0x3000, 4'096}, {0x80000000, 4'096}, {0xFFFFFFFF, 4'096}};
  for (const auto& c : cases) {
    ASSERT_TRUE(present(store, nullptr, memory, 3, at, c.length)) << c.length;
    const Record& r = store.current.back();
    ASSERT_EQ(r.bytes.size(), c.stored) << c.length;
    for (std::size_t i = 0; i < r.bytes.size(); ++i) {
      ASSERT_EQ(r.bytes[i], static_cast<std::uint8_t>((0x100 + i) * 7 + 1)) << c.length << " " << i;
    }
  }
  EXPECT_EQ(store.current.size(), std::size(cases));
}

TEST(PresentationStore, PresentRefusesARecordPastMemoryAndStoresNothing) {
  qel_testkit::WindowMemory memory{memory::kRamBase, 0x2000};
  Presentation store;
  store.enabled = true;
  const std::uint32_t end = memory::kRamBase + 0x2000;
  // The cut length decides what fits: 4,096 bytes from `end - 4'096` stop exactly at the end. One
  // byte later, the same request is refused.
  ASSERT_TRUE(present(store, nullptr, memory, 1, end - 4'096, 0xFFFFFFFF)) << "ends at the end";
  for (const auto& [address, length] :
       {std::pair{end - 4'095, 0xFFFFFFFFu}, {end - 8, 9u}, {end, 1u}}) {
    const auto refused = present(store, nullptr, memory, 1, address, length);
    ASSERT_FALSE(refused) << address;
    EXPECT_EQ(refused.error(), "presentation record outside memory");
  }
  EXPECT_EQ(store.current.size(), 1u);
  // With recording off, the address that was just refused succeeds, because the store returns
  // before touching memory.
  store.enabled = false;
  EXPECT_TRUE(present(store, nullptr, memory, 1, end, 16)) << "nothing read while off";
  EXPECT_EQ(store.current.size(), 1u);
}

// Without a draw trace nothing is parsed, and with recording off nothing is read: a malformed
// sprite alternative, or one past memory, changes nothing and stops nothing. The program always
// has a GPU port: one whose trace is off is no trace either.
TEST(PresentationStore, SpriteAlternativesAreLeftAloneWithoutATraceOrRecording) {
  qel_testkit::WindowMemory memory{memory::kRamBase, 0x2000};
  // `header` can be read but has a bad part count at offset 12, and `past` has only 4 of the 28
  // header bytes left in memory.
  const std::uint32_t header = memory::kRamBase + 0x100, past = memory::kRamBase + 0x2000 - 4;
  ASSERT_TRUE(memory.write_u32(header + 12, 64)) << "more parts than a record may hold";
  // Shows first that the record really is malformed; otherwise the successes below would prove
  // nothing.
  const auto parsed = sprite_facing(memory, header);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), "invalid sprite facing record");
  runtime::testing::FakeGpu untraced;
  Presentation store;
  // Both elements are cast to the port type because a braced list in a range `for` needs one
  // common type.
  for (runtime::GpuPort* gpu :
       {static_cast<runtime::GpuPort*>(nullptr), static_cast<runtime::GpuPort*>(&untraced)}) {
    for (const std::uint32_t kind : {kSpriteFacing, kSpriteFullSize}) {
      for (const std::uint32_t address : {header, past}) {
        EXPECT_TRUE(present(store, gpu, memory, kind, address, 28)) << kind << " " << address;
      }
    }
  }
  EXPECT_TRUE(store.current.empty());
  EXPECT_TRUE(untraced.facings.empty());
  // With the trace on, the same records are parsed and refused.
  untraced.tracing = true;
  for (const std::uint32_t kind : {kSpriteFacing, kSpriteFullSize}) {
    const auto refused = present(store, &untraced, memory, kind, header, 28);
    ASSERT_FALSE(refused) << kind;
    EXPECT_EQ(refused.error(), "invalid sprite facing record");
  }
}

}  // namespace
}  // namespace qel_core::presentation

// The rewind history: configuration, timing, byte accounting with shared pages, eviction, the
// single-state failure, lookups, and checkpoints that rebuild the exact content.
#include <gtest/gtest.h>

#include "session_fakes.h"

namespace qel_core::session_testing {
namespace rewind_test {
namespace {

using rewind::Rewind;
using rewind::Section;
using rewind::Time;
using Chunks = std::span<const rewind::Chunk>;

Time at(double seconds) {
  return {static_cast<std::uint64_t>(seconds),
          static_cast<std::uint32_t>((seconds - static_cast<std::uint64_t>(seconds)) * 1e9)};
}

// Eleven sections: the first holds the bytes, the others are empty.
std::vector<Section> sections_of(const std::vector<std::uint8_t>& bytes,
                                 const rewind::Checkpoint* previous = nullptr) {
  std::vector<Section> out;
  out.push_back(Section::capture(bytes, previous ? previous->section(0).chunks : Chunks(), false));
  for (int k = 1; k < 11; k++) out.push_back(Section::capture({}, {}, false));
  return out;
}

// The charge of the whole history, counted afresh: every distinct block once.
std::uint64_t recount(const Rewind& r) {
  std::uint64_t total = Rewind::kSlotCost * r.capacity();
  std::set<const void*> blocks;
  for (const rewind::Checkpoint& c : r.checkpoints()) {
    for (std::size_t k = 0; k < c.sections(); k++) {
      const Chunks chunks = c.section(k).chunks;
      total += Rewind::kSectionCost + Rewind::kChunkCost * chunks.size();
      for (const rewind::Chunk& chunk : chunks) {
        if (blocks.insert(chunk.block.get()).second) total += (chunk.block.size() + 7) / 8 * 8 + 16;
      }
    }
  }
  return total;
}

TEST(Rewind, ConfigurationLimits) {
  const std::string refusal =
      "rewind needs at most 2147483648 bytes, and 1 <= interval <= history <= 3600 seconds";
  struct Case {
    std::uint64_t max_bytes;
    std::uint32_t interval, history;
    bool accepted;
  };
  for (const Case c :
       {Case{0, 5, 3, false}, Case{0, 0, 3, false}, Case{2147483648, 1, 30, true},
        Case{2147483649, 1, 30, false}, Case{0, 1, 3601, false}, Case{1, 3600, 3600, true}}) {
    Rewind r;
    const auto refused = r.configure(c.max_bytes, c.interval, c.history, {});
    EXPECT_EQ(!refused, c.accepted) << c.max_bytes << " " << c.interval << " " << c.history;
    if (refused) {
      EXPECT_EQ(*refused, refusal);
    }
  }
}

TEST(Rewind, OffIsNeverDue) {
  Rewind r;
  ASSERT_FALSE(r.configure(0, 1, 30, {}));
  EXPECT_FALSE(r.due(at(100)));
}

TEST(Rewind, AccountingSharesUnchangedPagesAndEvictsTheOldest) {
  std::vector<std::uint8_t> bytes(5000, 0x11);
  Rewind r;
  ASSERT_FALSE(r.configure(1 << 20, 1, 30, {}));
  r.push_sections(1, sections_of(bytes), {});
  // 11 sections, 2 chunks, two new blocks (4096 and 904 bytes), four queue slots.
  EXPECT_EQ(r.bytes(), 11u * 24 + 2 * 24 + (4096 + 16) + (904 + 16) + 4 * 40);
  r.push_sections(2, sections_of(bytes, &r.checkpoints().back()), {});
  EXPECT_EQ(r.bytes(), 5504u + 11 * 24 + 2 * 24) << "an unchanged section costs its references";
  bytes[4500] = 0x22;
  r.push_sections(3, sections_of(bytes, &r.checkpoints().back()), {});
  EXPECT_EQ(r.bytes(), 5816u + 312 + 920);
  EXPECT_EQ(r.bytes(), recount(r));

  // Over budget by one byte: the spare queue slot goes first, no checkpoint.
  ASSERT_FALSE(r.configure(1 << 20, 1, 30, {}));
  Rewind tight;
  ASSERT_FALSE(tight.configure(7047, 1, 30, {}));
  std::vector<std::uint8_t> again(5000, 0x11);
  tight.push_sections(1, sections_of(again), {});
  tight.push_sections(2, sections_of(again, &tight.checkpoints().back()), {});
  again[4500] = 0x22;
  tight.push_sections(3, sections_of(again, &tight.checkpoints().back()), {});
  EXPECT_EQ(tight.checkpoints().size(), 3u);
  EXPECT_EQ(tight.capacity(), 3u);
  EXPECT_EQ(tight.bytes(), 7008u);
  // A fourth grows the queue; the budget then takes the spare slots back and the oldest out.
  tight.push_sections(4, sections_of(again, &tight.checkpoints().back()), {});
  ASSERT_EQ(tight.checkpoints().size(), 3u);
  EXPECT_EQ(tight.checkpoints().front().frame, 2u);
  EXPECT_EQ(tight.bytes(), 7008u);
  EXPECT_EQ(tight.bytes(), recount(tight));
  // A fifth with a new first page pushes out all older ones; blocks shared with it stay counted.
  again[0] = 0x33;
  tight.push_sections(5, sections_of(again, &tight.checkpoints().back()), {});
  ASSERT_EQ(tight.checkpoints().size(), 1u);
  EXPECT_EQ(tight.checkpoints().front().frame, 5u);
  EXPECT_EQ(tight.capacity(), 2u);
  EXPECT_EQ(tight.bytes(), 312u + (4096 + 16) + (904 + 16) + 2 * 40);
  EXPECT_EQ(tight.bytes(), recount(tight));
  // Removing everything from either end brings the count back to the queue alone.
  tight.truncate(0);
  EXPECT_EQ(tight.bytes(), Rewind::kSlotCost * tight.capacity());
}

TEST(Rewind, OneStateOverTheBudgetEmptiesTheHistoryAndStopsCaptures) {
  Rewind r;
  ASSERT_FALSE(r.configure(100, 1, 30, {}));
  r.push_sections(7, sections_of(std::vector<std::uint8_t>(5000, 1)), at(1));
  EXPECT_EQ(r.checkpoints().size(), 0u);
  EXPECT_EQ(r.bytes(), 0u);
  ASSERT_TRUE(r.failure());
  EXPECT_EQ(*r.failure(), "one state needs 5384 bytes; rewind budget is 100");
  EXPECT_FALSE(r.due(at(10)));
  const std::string status = json::write_compact(r.status());
  EXPECT_NE(status.find("\"error\":\"one state needs 5384 bytes; rewind budget is 100\""),
            std::string::npos);
  EXPECT_NE(status.find("\"states\":0"), std::string::npos);
  // A new budget leaves the failed state.
  ASSERT_FALSE(r.configure(1 << 20, 1, 30, at(10)));
  EXPECT_FALSE(r.failure());
  EXPECT_TRUE(r.due(at(10)));
}

TEST(Rewind, DueByIntervalAndPrunedByHistory) {
  Rewind r;
  ASSERT_FALSE(r.configure(1 << 20, 5, 10, {}));
  const auto bytes = std::vector<std::uint8_t>(10, 1);
  EXPECT_TRUE(r.due(at(0))) << "an empty history is due at once";
  r.push_sections(0, sections_of(bytes), at(0));
  EXPECT_FALSE(r.due(at(4.9)));
  EXPECT_TRUE(r.due(at(5)));
  for (std::uint64_t f = 1; f <= 3; f++) {
    ASSERT_TRUE(r.due(at(5.0 * static_cast<double>(f))));
    r.push_sections(f, sections_of(bytes), at(5.0 * static_cast<double>(f)));
  }
  // At 15 s the cutoff is 5 s: the checkpoint of 0 s is gone.
  ASSERT_EQ(r.checkpoints().size(), 3u);
  EXPECT_EQ(r.checkpoints().front().frame, 1u);
  EXPECT_DOUBLE_EQ(r.available_seconds(), 10.0);
  // Reconfiguring with the same budget and a shorter history keeps what fits.
  ASSERT_FALSE(r.configure(1 << 20, 5, 5, at(15)));
  EXPECT_EQ(r.checkpoints().size(), 2u);
  // A different budget empties the history.
  ASSERT_FALSE(r.configure(1 << 21, 5, 5, at(15)));
  EXPECT_EQ(r.checkpoints().size(), 0u);
}

TEST(Rewind, LookupsAndPopBefore) {
  Rewind r;
  ASSERT_FALSE(r.configure(1 << 20, 1, 60, {}));
  for (std::uint64_t f : {10u, 20u, 30u}) {
    ASSERT_TRUE(r.due(at(static_cast<double>(f))));
    r.push_sections(f, sections_of(std::vector<std::uint8_t>(8, static_cast<std::uint8_t>(f))),
                    at(static_cast<double>(f)));
  }
  EXPECT_EQ(r.previous(30, 1)->frame, 20u) << "the newest, taken at this frame, is left out";
  EXPECT_EQ(r.previous(35, 1)->frame, 30u);
  EXPECT_EQ(r.previous(30, 2)->frame, 10u);
  EXPECT_FALSE(r.previous(30, 3));
  EXPECT_FALSE(r.previous(30, 0));
  EXPECT_EQ(r.checkpoints().size(), 3u);
  const auto popped = r.pop_before(30);
  ASSERT_TRUE(popped);
  EXPECT_EQ(popped->frame, 20u);
  EXPECT_EQ(popped->content, std::vector<std::uint8_t>(8, 20));
  ASSERT_EQ(r.checkpoints().size(), 1u);
  // The clock is back at the popped checkpoint's time: due one interval after it.
  EXPECT_EQ(r.clock(), at(20));
  EXPECT_FALSE(r.pop_before(10));
  Rewind single;
  ASSERT_FALSE(single.configure(1 << 20, 1, 60, {}));
  single.push_sections(30, sections_of({1}), {});
  EXPECT_FALSE(single.previous(30, 1));
}

TEST(Rewind, StatusWithoutCheckpoints) {
  Rewind r;
  EXPECT_EQ(json::write_compact(r.status()),
            "{\"available_seconds\":0,\"bytes\":0,\"error\":null,\"history_seconds\":30,"
            "\"interval_seconds\":1,\"max_bytes\":0,\"newest_frame\":null,\"oldest_frame\":null,"
            "\"states\":0}");
}

TEST(Rewind, CapturedCheckpointRebuildsTheContentAndSharesUnchangedPages) {
  Game game = blob_game(1 << 16);
  run_frames(game, 2);
  ASSERT_TRUE(game.memory().write_u32(0x80010000, 0xABCD));
  Rewind r;
  ASSERT_FALSE(r.configure(1 << 30, 1, 60, {}));
  ASSERT_TRUE(r.capture(game, game.frames, at(1)));
  std::vector<std::uint8_t> content;
  snapshot::Boundaries b;
  ASSERT_TRUE(snapshot::snapshot_content_into(game, content, b));
  EXPECT_EQ(r.checkpoints().back().content(), content);
  const std::uint64_t first = r.bytes();
  ASSERT_TRUE(game.memory().write_u32(0x80020000, 1));
  ASSERT_TRUE(r.capture(game, game.frames, at(2)));
  const rewind::Checkpoint& a = r.checkpoints()[0];
  const rewind::Checkpoint& c = r.checkpoints()[1];
  ASSERT_EQ(c.sections(), 11u);
  EXPECT_EQ(c.section(6).chunks.front().block, a.section(6).chunks.front().block)
      << "the GPU blob is shared";
  EXPECT_EQ(c.section(4).chunks.size(), a.section(4).chunks.size() + 1);
  // One new page of 4 KiB, and a reference for every chunk.
  std::uint64_t chunks = 0;
  for (std::size_t k = 0; k < c.sections(); k++) chunks += c.section(k).chunks.size();
  EXPECT_GE(r.bytes() - first, 11 * 24 + 24 * chunks + 4096 + 16);
  EXPECT_LE(r.bytes() - first, 11 * 24 + 24 * chunks + 4096 + 16 + 6 * (4096 + 16));
  EXPECT_EQ(r.bytes(), recount(r));
}

}  // namespace
}  // namespace rewind_test
}  // namespace qel_core::session_testing

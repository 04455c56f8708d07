// The rewind history's real heap use, counted by this program's allocator, against the bytes its
// budget charges: a history within budget must not hold more of the heap than it was charged.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "../session_fakes.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

std::atomic<std::int64_t> g_live{0};

#if defined(__GLIBC__)
constexpr bool kCounting = true;
// What the allocator takes for a block: its usable room and the size word before it.
std::int64_t footprint(void* p) {
  return static_cast<std::int64_t>(malloc_usable_size(p) + sizeof(std::size_t));
}
#else
constexpr bool kCounting = false;
std::int64_t footprint(void*) { return 0; }
#endif

void* allocate(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p) throw std::bad_alloc();
  g_live.fetch_add(footprint(p), std::memory_order_relaxed);
  return p;
}

void release(void* p) noexcept {
  if (!p) return;
  g_live.fetch_sub(footprint(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace qel_core::session_testing {
namespace {

using rewind::Rewind;
using rewind::Section;

std::int64_t live() { return g_live.load(std::memory_order_relaxed); }

std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352d;
  x ^= x >> 15;
  x *= 0x846ca68b;
  return x ^ (x >> 16);
}

// Captures of a game whose RAM changes a few pages at a time, some pages cleared, under a
// budget that fills: the history's heap, less the reused content buffer, never passes its bytes.
TEST(RewindHeap, CapturedHistoryHoldsNoMoreThanItsCharge) {
  if (!kCounting) GTEST_SKIP() << "the allocator's block sizes are not known here";
  Game game = blob_game(1 << 16);
  run_frames(game, 2);
  for (std::uint32_t page = 0; page < 64; ++page) {
    ASSERT_TRUE(game.memory().write_u32(0x80030000 + page * 4096, page + 1));
  }
  // The content buffer a capture keeps for the next one, grown the same way as the history's.
  std::vector<std::uint8_t> twin;
  snapshot::Boundaries cuts;
  const std::int64_t before_twin = live();
  ASSERT_TRUE(
      snapshot::snapshot_content_into(game, twin, cuts, [](std::span<const std::uint8_t>) {}));
  const std::int64_t scratch = live() - before_twin;

  // Room for the first state three times over.
  std::uint64_t first = 0;
  {
    Rewind probe;
    ASSERT_FALSE(probe.configure(rewind::kMaxBudget, 1, 3600, {}));
    ASSERT_TRUE(probe.capture(game, 0, {}));
    first = probe.bytes();
  }
  Rewind r;
  ASSERT_FALSE(r.configure(first * 3, 1, 3600, {}));
  const std::int64_t empty = live();
  std::int64_t worst = INT64_MIN;
  std::size_t most = 0, evicted = 0;
  for (std::uint32_t k = 0; k < 60; ++k) {
    const std::uint32_t h = mix(k);
    for (std::uint32_t n = 0; n < 1 + h % 6; ++n) {
      const std::uint32_t page = mix(h + n) % 128;
      if (!game.memory().write_u32(0x80030000 + page * 4096 + (h % 1024) * 4,
                                   (h >> 8) % 3 == 0 ? 0 : h + n)) {
        FAIL();
      }
    }
    const std::size_t states = r.checkpoints().size();
    if (!r.capture(game, k, {k, 0})) FAIL();
    if (r.checkpoints().size() <= states) evicted += 1;
    most = std::max(most, r.checkpoints().size());
    const std::int64_t held = live() - empty - scratch;
    worst = std::max(worst, held - static_cast<std::int64_t>(r.bytes()));
  }
  EXPECT_GE(most, 9u) << "the queue grew past eight slots";
  EXPECT_GT(evicted, 0u) << "the budget pushed old states out";
  EXPECT_LE(worst, 0) << "heap bytes beyond the charge";
  EXPECT_FALSE(r.failure());
  r.clear();
  EXPECT_EQ(live(), empty) << "everything is given back";
}

// Eleven small sections of odd lengths, every one of them new at each checkpoint, the layout
// that leaves the least room between what the heap holds and what the budget charges.
TEST(RewindHeap, SmallChangingSectionsHoldNoMoreThanTheirCharge) {
  if (!kCounting) GTEST_SKIP() << "the allocator's block sizes are not known here";
  struct Case {
    std::size_t length;  // of every section
    std::uint64_t budget;
  };
  for (const Case c : {Case{1, 1 << 20}, Case{9, 1 << 20}, Case{4097, 1 << 20}, Case{23, 4000},
                       Case{4100, 60'000}}) {
    std::vector<std::vector<std::uint8_t>> bytes(rewind::kSections,
                                                 std::vector<std::uint8_t>(c.length));
    Rewind r;
    ASSERT_FALSE(r.configure(c.budget, 1, 3600, {}));
    const std::int64_t empty = live();
    std::int64_t worst = INT64_MIN;
    for (std::uint32_t f = 1; f <= 40; ++f) {
      std::vector<Section> sections;
      for (std::size_t k = 0; k < rewind::kSections; ++k) {
        std::fill(bytes[k].begin(), bytes[k].end(), static_cast<std::uint8_t>(f + k));
        const auto previous = r.checkpoints().empty() ? std::span<const rewind::Chunk>()
                                                      : r.checkpoints().back().section(k).chunks;
        sections.push_back(Section::capture(bytes[k], previous, k >= 1 && k <= 4));
      }
      r.push_sections(f, std::move(sections), {f, 0});
      const std::int64_t held = live() - empty;
      worst = std::max(worst, held - static_cast<std::int64_t>(r.bytes()));
    }
    EXPECT_FALSE(r.failure()) << c.length;
    EXPECT_LE(worst, 0) << "heap bytes beyond the charge with sections of " << c.length;
  }
}

}  // namespace
}  // namespace qel_core::session_testing

// VRAM snapshots: bands shared between moments, copied only where they changed and only when
// someone else holds them; rectangles, whole copies and uploads of their words.

#include "qel_render/enhanced/snapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace qel_render::enhanced {
namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};

std::span<const std::uint16_t, kVramWords> all_of(const std::vector<std::uint16_t>& words) {
  return std::span<const std::uint16_t, kVramWords>(words.data(), kVramWords);
}

// VRAM whose every word differs from its neighbours: band b, row r, column x.
std::vector<std::uint16_t> pattern(std::uint16_t salt) {
  std::vector<std::uint16_t> words(kVramWords);
  for (std::size_t i = 0; i < kVramWords; i++) words[i] = static_cast<std::uint16_t>(i * 7 + salt);
  return words;
}

TEST(VramSnapshot, StartsWithEveryBandSharingOneBlockOfZeros) {
  const VramSnapshot zero;
  for (const SharedBand& band : zero.bands()) {
    EXPECT_EQ(band, zero.bands()[0]);
    EXPECT_EQ(std::count(band->begin(), band->end(), 0), static_cast<long>(kBandWords));
  }
  const qel_gpu::trace::Write upload = zero.upload();
  EXPECT_TRUE(upload.upload);
  EXPECT_EQ(upload.rect, (qel_gpu::trace::VramRect{0, 0, 1024, 512}));
  ASSERT_TRUE(upload.pixels);
  EXPECT_EQ(*upload.pixels, std::vector<std::uint16_t>(524'288, 0));
}

// Band 5 is compared or changed; every case starts from a snapshot of `pattern(1)` whose bands
// are each held by it alone.
TEST(VramSnapshot, UpdatesCopyOnlyChangedBandsAndOnlyWhatOthersHold) {
  struct Case {
    const char* name;
    std::uint64_t dirty;
    bool changed;        // band 5 of the native words differs
    bool snapshot_held;  // a raw frame holds the snapshot
    bool band_held;      // another snapshot holds band 5
    bool same_snapshot;  // the update returns the snapshot it was given
    bool same_block;     // band 5 keeps its block
    bool sees_change;    // the result holds the new words
  };
  const Case cases[] = {
      {"mask_of_0_compares_nothing", 0, true, true, false, true, true, false},
      {"equal_dirty_band_keeps_sharing", 1ull << 5, false, true, false, true, true, false},
      {"held_snapshot_is_replaced", 1ull << 5, true, true, false, false, false, true},
      {"held_by_nobody_written_in_place", 1ull << 5, true, false, false, true, true, true},
      {"band_held_elsewhere_gets_a_new_block", 1ull << 5, true, false, true, true, false, true},
      {"every_band_dirty_changes_only_band_5", kAll, true, true, false, false, false, true},
  };
  const std::vector<std::uint16_t> first = pattern(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto snapshot = std::make_shared<VramSnapshot>();
    std::uint64_t dirty = kAll;
    std::optional<std::shared_ptr<const VramSnapshot>> frame =
        VramSnapshot::update(snapshot, dirty, all_of(first));
    ASSERT_EQ(dirty, 0u);
    if (!c.snapshot_held) frame.reset();
    std::optional<VramSnapshot> other;
    if (c.band_held) other = *snapshot;
    // By address: holding the bands here would share them.
    std::array<const VramBand*, kBands> bands{};
    for (std::size_t b = 0; b < kBands; b++) bands[b] = snapshot->bands()[b].get();
    const VramSnapshot* given = snapshot.get();

    std::vector<std::uint16_t> now = first;
    if (c.changed) now[5 * kBandWords + 100] ^= 0x7FFF;
    dirty = c.dirty;
    const std::shared_ptr<const VramSnapshot> result =
        VramSnapshot::update(snapshot, dirty, all_of(now));
    EXPECT_EQ(dirty, 0u);
    EXPECT_EQ(result.get(), snapshot.get());
    EXPECT_EQ(result.get() == given, c.same_snapshot);
    EXPECT_EQ(result->bands()[5].get() == bands[5], c.same_block);
    EXPECT_EQ(result->to_vec(), c.sees_change ? now : first);
    for (std::size_t b = 0; b < kBands; b++) {
      if (b == 5) continue;
      EXPECT_EQ(result->bands()[b].get(), bands[b]) << "band " << b;
    }
    // Whoever held the old snapshot or band still sees the old words.
    if (frame) {
      EXPECT_EQ((*frame)->to_vec(), first);
    }
    if (other) {
      EXPECT_EQ(other->to_vec(), first);
    }
  }
}

TEST(VramSnapshot, RectanglesReadRowByRowAcrossBands) {
  auto snapshot = std::make_shared<VramSnapshot>();
  std::uint64_t dirty = kAll;
  const std::vector<std::uint16_t> words = pattern(3);
  const auto taken = VramSnapshot::update(snapshot, dirty, all_of(words));
  const auto at = [&](std::size_t x, std::size_t y) { return words[y * 1024 + x]; };
  EXPECT_EQ(taken->rect({1020, 0, 4, 2}),
            (std::vector<std::uint16_t>{at(1020, 0), at(1021, 0), at(1022, 0), at(1023, 0),
                                        at(1020, 1), at(1021, 1), at(1022, 1), at(1023, 1)}));
  // Rows 6 to 9 span bands 0 and 1.
  EXPECT_EQ(taken->rect({10, 6, 1, 4}),
            (std::vector<std::uint16_t>{at(10, 6), at(10, 7), at(10, 8), at(10, 9)}));
  EXPECT_TRUE(taken->rect({5, 5, 0, 3}).empty());
  EXPECT_EQ(taken->to_vec(), words);
}

}  // namespace
}  // namespace qel_render::enhanced

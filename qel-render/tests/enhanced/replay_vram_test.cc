// The replay VRAM: snapshots brought to the texture by the rows that changed, noted writes
// added to the CPU words only, and both back at the snapshot after every sync.

#include "qel_render/enhanced/frame/replay_vram.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"
#include "qel_render_testkit/vram.h"

namespace qel_render::enhanced::frame {
namespace {

using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_gpu::trace::Write;

constexpr std::uint16_t kScribble = 0x7777;

// Native VRAM that hands out snapshots sharing the bands that did not change, as the trace
// renderer's do.
struct Native {
  std::vector<std::uint16_t> words = std::vector<std::uint16_t>(kVramWords, 0);
  std::shared_ptr<VramSnapshot> writer = std::make_shared<VramSnapshot>();

  std::shared_ptr<const VramSnapshot> take() {
    std::uint64_t dirty = ~std::uint64_t{0};
    return VramSnapshot::update(writer, dirty, std::span<const std::uint16_t, kVramWords>(words));
  }
};

TraceOp write_of(VramRect rect, std::vector<std::uint16_t> words) {
  return Write{std::make_shared<const std::vector<std::uint16_t>>(std::move(words)), rect, true};
}

class ReplayVrams : public qel_render_testkit::LavapipeTest {
 protected:
  std::vector<std::uint16_t> texture_words(const ReplayVram& vram) {
    return qel_render_testkit::read_words(gpu(), vram.texture);
  }
  // Fills the texture behind the replay VRAM's back, so that what a sync writes shows.
  void scribble(ReplayVram& vram) {
    const std::vector<std::uint16_t> fill(kVramWords, kScribble);
    queue().write_texture(
        vram.texture, qel_gfx::Origin{},
        std::span(reinterpret_cast<const std::uint8_t*>(fill.data()), fill.size() * 2), 2048,
        qel_gfx::Extent{1024, 512, 1});
  }
};

TEST_F(ReplayVrams, AreMadeZeroedWithTheirLabel) {
  const ReplayVram vram(device(), "frame replay vram");
  EXPECT_EQ(vram.texture.label(), "frame replay vram");
  EXPECT_EQ(vram.texture.format(), qel_gfx::TextureFormat::R16Uint);
  EXPECT_EQ(vram.texture.size().width, 1024u);
  EXPECT_EQ(vram.texture.size().height, 512u);
  EXPECT_TRUE(vram.texture.usage() & qel_gfx::usage::kTextureBinding);
  EXPECT_EQ(vram.words, std::vector<std::uint16_t>(kVramWords, 0));
  EXPECT_FALSE(vram.snapshot);
  for (const auto& row : vram.rows) EXPECT_FALSE(row);
}

TEST_F(ReplayVrams, SyncUploadsOnlyTheChangedChunksOfChangedRows) {
  ReplayVram vram(device(), "replay");
  Native native;
  native.words = qel_render_testkit::vram_pattern();
  const auto first = native.take();
  vram.sync(queue(), first);
  EXPECT_EQ(texture_words(vram), native.words);
  EXPECT_EQ(vram.words, native.words);
  EXPECT_EQ(vram.snapshot, first);

  // The same snapshot again compares nothing and uploads nothing: a word changed behind the
  // replay VRAM's back in a row nobody marked stays as it is.
  scribble(vram);
  vram.words[5] ^= 1;
  vram.sync(queue(), first);
  EXPECT_EQ(texture_words(vram), std::vector<std::uint16_t>(kVramWords, kScribble));
  EXPECT_NE(vram.words[5], native.words[5]);
  vram.words[5] ^= 1;

  // One word changed at (700, 300): row 300 from column 640 to 704 only.
  native.words[300 * 1024 + 700] ^= 0x1234;
  const auto second = native.take();
  vram.sync(queue(), second);
  const std::vector<std::uint16_t> shown = texture_words(vram);
  for (std::uint32_t y = 0; y < 512; ++y)
    for (std::uint32_t x = 0; x < 1024; ++x) {
      const bool uploaded = y == 300 && x >= 640 && x < 704;
      const std::size_t i = std::size_t{y} * 1024 + x;
      ASSERT_EQ(shown[i], uploaded ? native.words[i] : kScribble) << x << ", " << y;
    }
  EXPECT_EQ(vram.words, native.words);
  for (const auto& row : vram.rows) EXPECT_FALSE(row);
}

TEST_F(ReplayVrams, NotedWritesLandInTheWordsAndMarkTheirRows) {
  using Span = std::optional<std::pair<std::uint16_t, std::uint16_t>>;
  struct Mark {
    std::uint32_t row;
    Span span;
  };
  struct Case {
    const char* name;
    VramRect rect;
    std::size_t count;
    // Where word k lands, or none when it is dropped.
    std::vector<std::optional<std::size_t>> (*lands)(std::size_t count);
    std::vector<Mark> marks;
  };
  const Case cases[] = {
      {"width 64 at x 1000 runs into the next row",
       {1000, 10, 64, 1},
       64,
       [](std::size_t count) {
         std::vector<std::optional<std::size_t>> at;
         for (std::size_t k = 0; k < count; ++k) at.push_back(10 * 1024 + 1000 + k);
         return at;
       },
       {{10, std::pair<std::uint16_t, std::uint16_t>{1000, 1024}},
        {11, std::pair<std::uint16_t, std::uint16_t>{0, 40}},
        {12, std::nullopt}}},
      {"width 0 is one word a row",
       {3, 20, 0, 0},
       5,
       [](std::size_t count) {
         std::vector<std::optional<std::size_t>> at;
         for (std::size_t k = 0; k < count; ++k) at.push_back((20 + k) * 1024 + 3);
         return at;
       },
       {{20, std::pair<std::uint16_t, std::uint16_t>{3, 4}},
        {24, std::pair<std::uint16_t, std::uint16_t>{3, 4}},
        {25, std::nullopt}}},
      {"rows past the last are dropped",
       {1022, 510, 4, 2},
       8,
       [](std::size_t count) {
         std::vector<std::optional<std::size_t>> at;
         for (std::size_t k = 0; k < count; ++k)
           at.push_back(k < 4 ? std::optional<std::size_t>(510 * 1024 + 1022 + k) : std::nullopt);
         return at;
       },
       {{510, std::pair<std::uint16_t, std::uint16_t>{1022, 1024}},
        {511, std::pair<std::uint16_t, std::uint16_t>{0, 2}}}},
  };
  for (const Case& c : cases) {
    ReplayVram vram(device(), "replay");
    std::vector<std::uint16_t> words(c.count);
    for (std::size_t k = 0; k < c.count; ++k) words[k] = static_cast<std::uint16_t>(100 + k);
    const TraceOp ops[] = {write_of(c.rect, words)};
    vram.note_writes(ops);
    std::vector<std::uint16_t> expected(kVramWords, 0);
    const auto lands = c.lands(c.count);
    for (std::size_t k = 0; k < c.count; ++k)
      if (lands[k]) expected[*lands[k]] = words[k];
    EXPECT_EQ(vram.words, expected) << c.name;
    for (const Mark& m : c.marks) EXPECT_EQ(vram.rows[m.row], m.span) << c.name << " row " << m.row;
    // The texture is not touched.
    EXPECT_EQ(texture_words(vram), std::vector<std::uint16_t>(kVramWords, 0)) << c.name;
  }
}

TEST_F(ReplayVrams, ASyncAfterNotedWritesRestoresTheSnapshot) {
  ReplayVram vram(device(), "replay");
  Native native;
  native.words = qel_render_testkit::vram_pattern();
  const auto snapshot = native.take();
  const TraceOp ops[] = {write_of({1000, 100, 64, 3}, std::vector<std::uint16_t>(192, 9)),
                         write_of({5, 7, 0, 0}, std::vector<std::uint16_t>(3, 1))};
  vram.start(queue(), snapshot, ops);
  EXPECT_NE(vram.words, native.words);
  EXPECT_EQ(vram.words[101 * 1024 + 1001], 9);
  EXPECT_EQ(vram.words[9 * 1024 + 5], 1);
  EXPECT_EQ(texture_words(vram), native.words);
  vram.sync(queue(), snapshot);
  EXPECT_EQ(vram.words, native.words);
  EXPECT_EQ(texture_words(vram), native.words);
  for (const auto& row : vram.rows) EXPECT_FALSE(row);
}

// A write the frame renderer noted (a trailing write it did not replay) that the next snapshot
// holds: the words already agree with the snapshot, but the texture still holds the words from
// before the write.
TEST_F(ReplayVrams, AWriteNotedAndThenSnapshottedReachesTheTexture) {
  ReplayVram vram(device(), "replay");
  Native native;
  native.words = qel_render_testkit::vram_pattern();
  vram.sync(queue(), native.take());
  const VramRect rect{768, 0, 64, 32};
  const TraceOp ops[] = {write_of(rect, std::vector<std::uint16_t>(64 * 32, 0x1B1C))};
  vram.note_writes(ops);
  for (std::uint32_t y = 0; y < rect.h; ++y)
    for (std::uint32_t x = 0; x < rect.w; ++x) native.words[y * 1024 + rect.x + x] = 0x1B1C;
  vram.sync(queue(), native.take());
  EXPECT_EQ(vram.words, native.words);
  EXPECT_EQ(texture_words(vram), native.words);
}

TEST_F(ReplayVrams, FollowRandomSnapshotsExactly) {
  for (const std::uint32_t seed : {164u, 7u, 2024u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    ReplayVram vram(device(), "replay");
    Native native;
    for (int step = 0; step < 24; ++step) {
      // Rectangles of new words, now and then none at all.
      const int changes = static_cast<int>(random() % 4);
      for (int k = 0; k < changes; ++k) {
        const std::uint32_t x = random() % 1024, y = random() % 512;
        const std::uint32_t w = 1 + random() % 200, h = 1 + random() % 40;
        for (std::uint32_t j = y; j < std::min(y + h, 512u); ++j)
          for (std::uint32_t i = x; i < std::min(x + w, 1024u); ++i)
            native.words[j * 1024 + i] = static_cast<std::uint16_t>(random());
      }
      // Writes noted since the last sync are undone by the next one, unless the next snapshot
      // holds them too.
      if (step % 3 == 1) {
        const auto x = static_cast<std::uint16_t>(random() % 954);
        const auto y = static_cast<std::uint16_t>(random() % 507);
        const TraceOp ops[] = {write_of({x, y, 70, 5}, std::vector<std::uint16_t>(350, 0xABCD))};
        vram.note_writes(ops);
        if (random() % 2 == 0)
          for (std::uint32_t j = y; j < y + 5u; ++j)
            for (std::uint32_t i = x; i < x + 70u; ++i) native.words[j * 1024 + i] = 0xABCD;
      }
      vram.sync(queue(), native.take());
      ASSERT_EQ(vram.words, native.words) << step;
      ASSERT_EQ(texture_words(vram), native.words) << step;
    }
  }
}

}  // namespace
}  // namespace qel_render::enhanced::frame

// Movie pictures in the trace: uploads made of the decoder's macroblocks, repeated uploads,
// the blocks that drawing covers, the movie rule of textured primitives, and the state that
// outlives a recorder.

#include <gtest/gtest.h>

#include <vector>

#include "qel_core/memory/hash.h"
#include "qel_gpu/gpu.h"
#include "words.h"

namespace qel_gpu {
namespace trace_movie_test {
namespace {

using trace::VramRect;
using Pixels = std::vector<std::uint16_t>;

// Hashes each pixel low byte first, the order in which the pixels lie in memory. The recorder
// finds a block by this key, so another byte order here would make no upload match.
std::uint64_t fnv1a(const Pixels& pixels) {
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t p : pixels) {
    bytes.push_back(static_cast<std::uint8_t>(p));
    bytes.push_back(static_cast<std::uint8_t>(p >> 8));
  }
  return qel_core::fnv1a64(bytes);
}

// One decoded block of 16 lines, `width` pixels each, distinct for each seed.
Pixels block_pixels(int width, std::uint32_t seed) {
  Pixels out(static_cast<std::size_t>(width) * 16);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Seed 1 gives 7919, 7950 and so on, seed 2 starts at 15838. The mask keeps bit 15 clear.
    out[i] = static_cast<std::uint16_t>((seed * 7919 + i * 31) & 0x7FFF);
  }
  return out;
}

// The key ties the macroblock to its pixels, while `mark` in the first sample lets a test tell
// which block a record refers to.
trace::DecodedMacroblock decoded(const Pixels& pixels, bool depth24, std::uint8_t mark) {
  trace::DecodedMacroblock d;
  d.block.samples[0] = mark;
  d.block.depth24 = depth24;
  d.key = fnv1a(pixels);
  return d;
}

// A picture of stacked blocks, and the decoder's macroblocks for the first `known` of them.
struct Picture {
  Pixels pixels;
  std::vector<trace::DecodedMacroblock> blocks;

  // Block j is made from seed + j, so no two blocks of a picture are alike, and its mark is j + 1.
  // Blocks from `known` on are in the pixels but not among the macroblocks, as if the decoder had
  // never made them.
  Picture(int width, int blocks_high, int known, bool depth24, std::uint32_t seed = 1) {
    for (int j = 0; j < blocks_high; ++j) {
      const Pixels block = block_pixels(width, seed + static_cast<std::uint32_t>(j));
      pixels.insert(pixels.end(), block.begin(), block.end());
      if (j < known) blocks.push_back(decoded(block, depth24, static_cast<std::uint8_t>(j + 1)));
    }
  }
};

// The game's image load from main RAM.
void upload(Gpu& gpu, int x, int y, int width, const Pixels& pixels) {
  // The pixel count must be a multiple of the width, as the division would drop a part row.
  const auto height = static_cast<int>(pixels.size()) / width;
  feed(gpu, {0xA0000000, xy(x, y),
             static_cast<std::uint32_t>(width) | static_cast<std::uint32_t>(height) << 16});
  for (std::size_t i = 0; i < pixels.size(); i += 2) {
    // Each word carries two pixels, the first in the low half. An odd last pixel is paired with
    // zero.
    const std::uint32_t high = i + 1 < pixels.size() ? pixels[i + 1] : 0;
    gpu.write_gp0(pixels[i] | high << 16);
  }
}

std::vector<trace::MovieBlockAt> movie_records(const Gpu& gpu) {
  return all_of<trace::MovieBlockAt>(gpu.trace->ops);
}

// Blocks the trace forgets as the decoder moves on.
void decode_others(Gpu& gpu, std::size_t count) {
  std::vector<trace::DecodedMacroblock> others(count);
  // The keys start from the same number on every call, so a second call repeats the first keys of
  // the one before.
  for (std::size_t i = 0; i < count; ++i) others[i].key = 0x5000'0000'0000 + i;
  gpu.trace_macroblocks(others);
}

// A block is recognised by the decoder's macroblocks, and a wholly recognised upload is then
// remembered by itself. The same picture at the same place therefore still counts after those
// macroblocks are forgotten, but adds no new records. At another place it is unknown.
TEST(TraceMovie, AnUploadOfKnownBlocksIsAMoviePictureAndIsRemembered) {
  Gpu gpu = traced(true);
  const Picture picture(16, 15, 15, false);
  gpu.trace_macroblocks(picture.blocks);
  upload(gpu, 320, 8, 16, picture.pixels);
  ASSERT_EQ(gpu.trace->movie_rects.size(), 15u);
  // Fifteen blocks of 16 lines make the area 240 high, and the last one starts at 8 + 224 = 232.
  EXPECT_EQ(gpu.trace->movie_rects[14], (VramRect{320, 8 + 16 * 14, 16, 16}));
  EXPECT_EQ(gpu.trace->movie_area, (VramRect{320, 8, 16, 240}));
  const auto records = movie_records(gpu);
  ASSERT_EQ(records.size(), 15u);
  for (std::size_t j = 0; j < records.size(); ++j) {
    EXPECT_EQ(records[j].x, 320);
    EXPECT_EQ(records[j].y, 8 + 16 * j);
    EXPECT_EQ(records[j].block->samples[0], j + 1);
  }

  // As many new blocks as the recorder keeps, which pushes out all fifteen of the picture's.
  decode_others(gpu, trace::Recorder::kKeptMacroblocks);
  ASSERT_FALSE(gpu.trace->macroblocks.contains(picture.blocks[0].key));
  gpu.trace->ops.clear();
  upload(gpu, 320, 8, 16, picture.pixels);
  EXPECT_EQ(gpu.trace->movie_rects.size(), 15u) << "a repeat of a recognised upload";
  EXPECT_TRUE(movie_records(gpu).empty());
  upload(gpu, 640, 8, 16, picture.pixels);
  EXPECT_EQ(gpu.trace->movie_rects.size(), 15u) << "the same picture elsewhere is no repeat";
}

// The width must suit the colour depth: 16 pixels of 15-bit output, or 24 halfwords for 16 pixels
// of three bytes each. 24-bit blocks are recorded but give no movie rectangles. An upload with one
// unknown block records the known one and is not remembered as a whole.
TEST(TraceMovie, OnlyWholeBlocksOfTheDecodersWidthCount) {
  const struct {
    const char* what;
    int width, blocks, known;
    bool depth24;
    int lines;  // 0: whole blocks
    std::size_t rects, records, remembered;
  } cases[] = {
      {"16 x 40", 16, 3, 3, false, 40, 0, 0, 0},
      {"24-wide blocks of 24-bit output", 24, 2, 2, true, 0, 0, 2, 0},
      {"24-wide blocks of 15-bit output", 24, 2, 2, false, 0, 0, 0, 0},
      {"16-wide blocks of 24-bit output", 16, 2, 2, true, 0, 0, 0, 0},
      {"32 wide", 32, 2, 2, false, 0, 0, 0, 0},
      {"one block of two known", 16, 2, 1, false, 0, 1, 1, 0},
  };
  for (const auto& c : cases) {
    Gpu gpu = traced(true);
    Picture picture(c.width, c.blocks, c.known, c.depth24);
    gpu.trace_macroblocks(picture.blocks);
    // Cuts the 48 lines of three blocks to 40, which is no whole number of blocks, so not even the
    // first two count.
    if (c.lines != 0) picture.pixels.resize(static_cast<std::size_t>(c.width) * c.lines);
    upload(gpu, 0, 0, c.width, picture.pixels);
    EXPECT_EQ(gpu.trace->movie_rects.size(), c.rects) << c.what;
    EXPECT_EQ(movie_records(gpu).size(), c.records) << c.what;
    EXPECT_EQ(gpu.trace->uploads.size(), c.remembered) << c.what;
  }
}

// A textured quad on the 15-bit page at column 512 sampling texels u0..u1, v0..v1.
bool movie_quad(Gpu& gpu, int u0, int u1, int v0, int v1) {
  const auto uv = [](int u, int v) { return static_cast<std::uint32_t>(u | v << 8); };
  // Page 8 starts at column 8 * 64 = 512, and 2 in bits 7 and 8 chooses 15-bit texels.
  const std::uint32_t page = 8 | 2 << 7;
  // The page travels in the high half of the second texture coordinate. The quad is drawn at (0,
  // 0), well away from the blocks it samples, so drawing it does not take them out of the movie.
  feed(gpu, {0x2C808080, xy(0, 0), uv(u0, v0), xy(16, 0), page << 16 | uv(u1, v0), xy(0, 16),
             uv(u0, v1), xy(16, 16), uv(u1, v1)});
  return all_of<trace::Primitive>(gpu.trace->ops).back().movie;
}

// Two blocks of a recognised picture at (512, 0) and (512, 16).
Gpu with_movie() {
  Gpu gpu = traced(true);
  const Picture picture(16, 2, 2, false);
  gpu.trace_macroblocks(picture.blocks);
  upload(gpu, 512, 0, 16, picture.pixels);
  EXPECT_EQ(gpu.trace->movie_rects.size(), 2u);
  return gpu;
}

TEST(TraceMovie, APrimitiveExactlyOnTheBlocksIsAMoviePrimitive) {
  const struct {
    int u0, u1, v0, v1;
    bool movie;
  } cases[] = {
      {0, 15, 0, 31, true}, {0, 16, 0, 31, false}, {0, 15, 0, 32, false}, {4, 11, 10, 20, true}};
  for (const auto& c : cases) {
    Gpu gpu = with_movie();
    EXPECT_EQ(movie_quad(gpu, c.u0, c.u1, c.v0, c.v1), c.movie)
        << c.u0 << ".." << c.u1 << ", " << c.v0 << ".." << c.v1;
  }
  Gpu windowed = with_movie();
  // The same texels as the first case, so the window alone makes the difference.
  feed(windowed, {0xE2000001});
  EXPECT_FALSE(movie_quad(windowed, 0, 15, 0, 31)) << "a texture window";
}

TEST(TraceMovie, DrawingOverABlockTakesItOutOfTheMovie) {
  Gpu gpu = with_movie();
  feed(gpu, {0x600000FF, xy(515, 20), 1 | 1 << 16});
  EXPECT_EQ(gpu.trace->movie_rects, (std::vector<VramRect>{{512, 0, 16, 16}}));
  EXPECT_EQ(gpu.trace->movie_area, (VramRect{512, 0, 16, 16}));
  EXPECT_FALSE(movie_quad(gpu, 0, 15, 0, 31));
  EXPECT_TRUE(movie_quad(gpu, 0, 15, 0, 15));
}

// The queue may hold a key twice, and dropping the older entry must not forget the block while a
// newer one waits. After the first two blocks and the filler the queue is full. Decoding block 0
// again drops its old entry, and one more block then drops block 1.
TEST(TraceMovie, TheDecodersBlocksAreForgottenOldestFirst) {
  Gpu gpu = traced(true);
  const Picture picture(16, 2, 2, false);
  gpu.trace_macroblocks(std::span(picture.blocks).first(1));
  gpu.trace_macroblocks(std::span(picture.blocks).subspan(1));
  decode_others(gpu, trace::Recorder::kKeptMacroblocks - 2);
  gpu.trace_macroblocks(std::span(picture.blocks).first(1));  // decoded again
  decode_others(gpu, 1);
  const auto& kept = gpu.trace->macroblocks;
  EXPECT_EQ(gpu.trace->macroblock_queue.size(), trace::Recorder::kKeptMacroblocks);
  EXPECT_TRUE(kept.contains(picture.blocks[0].key)) << "its newer copy stays";
  EXPECT_FALSE(kept.contains(picture.blocks[1].key));
}

// Turning on again empties the movie rectangles, and the next hand-off finds them by comparing
// remembered uploads with the memory. One overwritten line loses both blocks, because the upload
// is compared as a whole, whereas drawing during a running trace takes out only the block it
// touches.
TEST(TraceMovie, AFreshTraceFindsTheRememberedPicturesStillInVideoMemory) {
  for (const bool overdrawn : {false, true}) {
    Gpu gpu = with_movie();
    if (overdrawn) feed(gpu, {0x02000000, xy(512, 16), 16 | 1 << 16});
    gpu.set_trace(true);
    EXPECT_TRUE(gpu.trace->movie_rects.empty());
    (void)gpu.take(true);
    EXPECT_EQ(gpu.trace->movie_rects.size(), overdrawn ? 0u : 2u) << overdrawn;
    EXPECT_EQ(gpu.trace->macroblocks.size(), 2u) << "turning on again keeps the decoder's blocks";
  }
}

TEST(TraceMovie, AStateLoadKeepsTheUploadsButNotTheDecodersBlocks) {
  Gpu old = with_movie();
  Gpu loaded;
  const auto vram = old.pixels.deref();
  // The memory has to be in place before keep_presentation, which looks there for the remembered
  // picture and finds its two blocks without waiting for a hand-off.
  std::copy(vram.begin(), vram.end(), loaded.pixels.pixels_mut().begin());
  loaded.keep_presentation(old);
  EXPECT_EQ(loaded.trace->uploads.size(), 1u);
  EXPECT_TRUE(loaded.trace->macroblocks.empty());
  EXPECT_EQ(loaded.trace->movie_rects.size(), 2u);
}

}  // namespace
}  // namespace trace_movie_test
}  // namespace qel_gpu

// Region lists (marking, covering and the pieces left outside), the history's sums, the pages
// a painted primitive samples, and the upload masks of paint tiles.

#include <gtest/gtest.h>

#include <vector>

#include "qel_render/enhanced/raw_frame.h"

namespace qel_render::enhanced {
namespace {

using qel_gpu::trace::VramRect;
using Rects = std::vector<VramRect>;

// Only an equal rectangle counts as a duplicate: {0, 0, 8, 9} contains the first entry and is
// still added beside it. Zero width or zero height is dropped.
TEST(Regions, MarkAddsOnlyNewNonEmptyRectangles) {
  Rects list;
  for (const VramRect& r : {VramRect{0, 0, 8, 8}, VramRect{0, 0, 8, 8}, VramRect{4, 4, 0, 9},
                            VramRect{4, 4, 9, 0}, VramRect{0, 0, 8, 9}})
    mark(list, r);
  EXPECT_EQ(list, (Rects{{0, 0, 8, 8}, {0, 0, 8, 9}}));
}

TEST(Regions, CoverRemovesSplitsOrKeepsEachEntry) {
  struct Case {
    const char* name;
    Rects list;
    VramRect cut;
    Rects left;
  };
  // Removal moves the last entry into the gap, so the list's order is not kept. Edges are
  // exclusive: a cut from column 8 leaves an entry of columns 0 to 7 alone. Pieces above and below
  // take the full width and those at the sides only the cut's rows, so they never overlap.
  const Case cases[] = {
      {"wholly covered goes, the last takes its place",
       {{0, 0, 8, 8}, {100, 0, 4, 4}, {50, 50, 2, 2}},
       {0, 0, 10, 10},
       {{50, 50, 2, 2}, {100, 0, 4, 4}}},
      {"untouched stays", {{0, 0, 8, 8}}, {8, 0, 8, 8}, {{0, 0, 8, 8}}},
      {"middle cut gives above, below, left, right",
       {{10, 10, 30, 30}},
       {20, 20, 5, 5},
       {{10, 10, 30, 10}, {10, 25, 30, 15}, {10, 20, 10, 5}, {25, 20, 15, 5}}},
      {"corner cut gives two", {{0, 0, 16, 16}}, {8, 8, 100, 100}, {{0, 0, 16, 8}, {0, 8, 8, 8}}},
  };
  for (const Case& c : cases) {
    Rects list = c.list;
    cover(list, c.cut);
    EXPECT_EQ(list, c.left) << c.name;
  }
  Rects full;
  for (std::uint16_t i = 0; i < 64; i++)
    full.push_back({static_cast<std::uint16_t>(16 * i), 0, 8, 8});
  Rects kept = full;
  cover(kept, {0, 0, 4, 4});  // 64 entries: the partly covered one stays whole
  EXPECT_EQ(kept, full);
  // With 63 entries there is room to split: 63 - 1 + 2 = 64.
  full.pop_back();
  cover(full, {0, 0, 4, 4});
  EXPECT_EQ(full.size(), 64u);  // one entry out, the part below and the part right of the cut in
  EXPECT_EQ(full.back(), (VramRect{4, 0, 4, 4}));
  EXPECT_EQ(std::count(full.begin(), full.end(), VramRect{0, 0, 8, 8}), 0);
}

TEST(Regions, TheHistorySumsReservedOpsAndOps) {
  std::deque<RawFrame> frames(2);
  frames[0].ops.reserve(10);
  frames[0].ops.resize(3);
  frames[1].ops.resize(4);
  // The capacities are read back because a vector may reserve more than it was asked for.
  const std::uint64_t reserved = frames[0].ops.capacity() + frames[1].ops.capacity();
  EXPECT_EQ(history_bytes(frames), reserved * sizeof(qel_gpu::trace::TraceOp));
  EXPECT_EQ(history_ops(frames), 7u);
}

TEST(Regions, AFourBitPageNotesItsPageAndCluts) {
  struct Case {
    std::uint32_t mode;
    std::uint16_t clut;
    std::vector<Sampled::Rect> noted;
  };
  // Pages are 64, 128 or 256 words wide for 4, 8 and 15 bits, and CLUTs start at 16 times their
  // low six bits: 5 gives columns 80 to 95. The last page starts at 960 and wraps past 1023 to
  // columns 0 to 191.
  const Case cases[] = {
      {2 | 1 << 4, 5 | 100 << 6, {{128, 191, 256, 511}, {80, 95, 100, 100}}},
      {3 | 1 << 7, 1 | 7 << 6, {{192, 319, 0, 255}, {16, 271, 7, 7}}},
      {15 | 2 << 7, 5 | 100 << 6, {{960, 1023, 0, 255}, {0, 191, 0, 255}}},  // 15 bits: no CLUT
  };
  for (const Case& c : cases) {
    qel_gpu::trace::Primitive p;
    p.textured = true;
    p.mode = c.mode;
    p.clut = c.clut;
    Sampled sampled;
    note_page(sampled, p);
    Sampled expected;
    for (const Sampled::Rect& r : c.noted) expected.add(r);
    EXPECT_EQ(sampled.rects, expected.rects) << c.mode;
  }
}

TEST(PaintTiles, UploadedRowsGiveTheirRegionsBothWays) {
  // Cells are 64 x 64, sixteen to a row, so cell 20 is column 4 of row 1. The null textures
  // suffice because only the upload masks are used.
  PaintTile tile{{}, qel_gfx::Texture(nullptr), qel_gfx::Texture(nullptr), PaintTile::cell(20), {}};
  EXPECT_EQ(tile.rect, (VramRect{256, 64, 64, 64}));
  tile.note_upload({200, 0, 66, 96});  // rows 0 to 31 of the cell, columns 0 to 9
  EXPECT_EQ(tile.uploaded_regions(true), (Rects{{256, 64, 10, 32}}));
  EXPECT_EQ(tile.uploaded_regions(false), (Rects{{266, 64, 54, 32}, {256, 96, 64, 32}}));
  tile.note_upload({300, 120, 100, 1});  // row 56, columns 44 to 63
  EXPECT_EQ(tile.uploaded_regions(true), (Rects{{256, 64, 10, 32}, {300, 120, 20, 1}}));
  EXPECT_FALSE(tile.wholly_uploaded());
  tile.note_upload({0, 0, 4, 4});  // elsewhere
  // Covering the whole cell merges the earlier pieces into one region and leaves nothing for the
  // other list.
  tile.note_upload({256, 64, 64, 64});
  EXPECT_TRUE(tile.wholly_uploaded());
  EXPECT_EQ(tile.uploaded_regions(true), (Rects{{256, 64, 64, 64}}));
  EXPECT_EQ(tile.uploaded_regions(false), Rects{});
}

}  // namespace
}  // namespace qel_render::enhanced

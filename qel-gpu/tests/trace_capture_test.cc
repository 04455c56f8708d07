// Each GP0 command as trace records: copies, fills, the texels a command samples, the
// projections of linked vertices, the drawn list and the cell grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qel_gpu/gpu.h"
#include "words.h"

namespace qel_gpu {
namespace trace_capture_test {
namespace {

using trace::Class;
using trace::TraceOp;
using trace::VramRect;

// A one-pixel line: it marks exactly its pixel as drawn.
void dot(Gpu& gpu, int x, int y) { feed(gpu, {0x40FFFFFF, xy(x, y), xy(x, y)}); }

// Rectangles of the Write records alone, in the order they were recorded. Copies and fills are
// left out, so a test that cares about their place among the writes must look at the ops
// themselves.
std::vector<VramRect> written(const std::vector<TraceOp>& ops) {
  std::vector<VramRect> out;
  for (const trace::Write& w : all_of<trace::Write>(ops)) {
    out.push_back(w.rect);
  }
  return out;
}

// Without the mask setting, a copy onto its own place changes no pixel and leaves no record. After
// 0xE6000001 the same copy sets bit 15 of each pixel it stores, so the zero pixels become 0x8000
// and both a Copy and a Write of its result appear.
TEST(TraceCopy, OntoItselfOnlyWithTheMaskBit) {
  Gpu gpu = traced(false);
  feed(gpu, {0x80000000, xy(16, 16), xy(16, 16), 8 | 8 << 16});
  EXPECT_TRUE(gpu.trace->ops.empty());
  feed(gpu, {0xE6000001, 0x80000000, xy(16, 16), xy(16, 16), 8 | 8 << 16});
  const auto& ops = gpu.trace->ops;
  ASSERT_EQ(ops.size(), 2u);
  const auto* copy = std::get_if<trace::Copy>(&ops[0]);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->destination_x, 16);
  EXPECT_EQ(copy->width, 8);
  const auto* write = std::get_if<trace::Write>(&ops[1]);
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(write->rect, (VramRect{16, 16, 8, 8}));
  EXPECT_FALSE(write->upload);
  EXPECT_TRUE(std::all_of(write->pixels->begin(), write->pixels->end(), [](std::uint16_t p) {
    return p == 0x8000;
  })) << "the write holds the copy's result";
}

TEST(TraceCopy, SourceDrawnInTheFrameIsSampledFirst) {
  Gpu gpu = traced(true);
  dot(gpu, 3, 4);  // into the source
  // Drops the dot's own record, so that index 0 is the first thing the copy causes.
  gpu.trace->ops.clear();
  feed(gpu, {0x80000000, xy(0, 0), xy(512, 0), 16 | 16 << 16});
  // The order matters to a reader that replays the records: first the drawn pixel of the source,
  // then the Copy at index 1, then the result at the destination. With the Copy first, a replay
  // would copy a source that still lacks the dot.
  EXPECT_EQ(written(gpu.trace->ops), (std::vector<VramRect>{{3, 4, 1, 1}, {512, 0, 16, 16}}));
  ASSERT_TRUE(std::holds_alternative<trace::Copy>(gpu.trace->ops[1]));
}

// The start column rounds down to a multiple of 16 and the width rounds up: x 8 becomes 0 and
// width 20 becomes 32. From (992, 500), a 64 x 20 fill passes both edges and splits into four
// pieces, 32 + 32 columns by 12 + 8 lines. Width 0 records nothing.
TEST(TraceFill, RoundsToSixteenAndWraps) {
  struct Case {
    std::uint32_t position, size;
    std::vector<VramRect> pieces;
  } cases[] = {
      {xy(8, 40), 20 | 10 << 16, {{0, 40, 32, 10}}},
      {xy(1000, 500),
       64 | 20 << 16,
       {{992, 500, 32, 12}, {0, 500, 32, 12}, {992, 0, 32, 8}, {0, 0, 32, 8}}},
      {xy(8, 40), 0 | 10 << 16, {}},
  };
  for (const bool cells : {false, true}) {
    for (const Case& c : cases) {
      Gpu gpu = traced(cells);
      feed(gpu, {0x02F80810, c.position, c.size});
      std::vector<VramRect> fills;
      for (const trace::Fill& f : all_of<trace::Fill>(gpu.trace->ops)) {
        EXPECT_EQ(f.colour, 0xF80810u);
        fills.push_back(f.rect);
      }
      EXPECT_EQ(fills, c.pieces);
      // The drawn list has no cells, so its readers get the filled pixels at once.
      const auto writes = all_of<trace::Write>(gpu.trace->ops);
      // With cells the filled pixels wait in the grid until something samples them, so no Write
      // appears here.
      EXPECT_EQ(writes.size(), cells ? 0 : c.pieces.size());
      for (const trace::Write& w : writes) {
        // The 24-bit colour holds red in its low byte, and each channel loses its low three bits:
        // 0x10 gives 2, 0x08 gives 1 and 0xF8 gives 31.
        EXPECT_EQ(w.pixels->front(), 2 | 1 << 5 | 31 << 10);
      }
    }
  }
}

// A 16 x 16 rectangle at u 248 of a 15-bit page at column 0 can reach u 247-255 and 0-10.
TEST(TraceSampling, RectangleTexelsWrapWithTheirMargin) {
  // In a 15-bit page one texel is one pixel, so the dot's column equals its u. The margin is one
  // texel before the start and two past the end: 248 - 1 = 247, and 248 + 16 + 2 = 266, which
  // wraps to 10. Each edge is tested from both sides, and column 256 lies outside the page.
  const struct {
    int column;
    bool sampled;
  } cases[] = {{246, false}, {247, true}, {255, true}, {256, false}, {10, true}, {11, false}};
  for (const auto& c : cases) {
    Gpu gpu = traced(true);
    dot(gpu, c.column, 105);
    gpu.trace->ops.clear();
    feed(gpu, {0xE1000100, 0x7C808080, xy(600, 300), 100 << 8 | 248});
    const std::vector<VramRect> writes = written(gpu.trace->ops);
    EXPECT_EQ(!writes.empty(), c.sampled) << c.column;
    // A cell that has been written out is clean again, while one that was not sampled must stay
    // dirty for a later reader.
    EXPECT_EQ(gpu.trace->cells_dirty(
                  std::vector<VramRect>{{static_cast<std::uint16_t>(c.column), 105, 1, 1}}),
              !c.sampled)
        << c.column;
  }
}

TEST(TraceSampling, RowsTakeTheMarginToo) {
  // v 33 to 49 reaches lines 32-51; line 31 lies in the row above.
  for (const auto& [line, sampled] : {std::pair{31, false}, std::pair{32, true}}) {
    Gpu gpu = traced(true);
    dot(gpu, 20, line);
    gpu.trace->ops.clear();
    feed(gpu, {0xE1000100, 0x7C808080, xy(600, 300), 33 << 8 | 16});
    // A sampled dot puts its Write ahead of the rectangle's own record. Otherwise the first record
    // is the rectangle itself, so checking for an empty list alone would not do.
    EXPECT_EQ(!gpu.trace->ops.empty() && std::holds_alternative<trace::Write>(gpu.trace->ops[0]),
              sampled)
        << line;
  }
}

TEST(TraceSampling, ListModeCopiesWholeEntriesUnderThePageOrClut) {
  Gpu gpu = traced(false);
  dot(gpu, 70, 10);  // one area, both dots
  dot(gpu, 900, 300);
  feed(gpu, {0xE3000000 | 400});  // another area
  dot(gpu, 400, 400);
  // A 4-bit page is 64 pixels wide in memory, so it covers columns 64 to 127. It touches only the
  // corner of the first box, yet the whole box is written.
  feed(gpu, {0xE1000001});  // a 4-bit page at (64, 0)
  gpu.trace->ops.clear();
  // Its CLUT lies at (400, 400).
  feed(gpu, {0x7C808080, xy(600, 10), (400u << 6 | 25u) << 16});
  EXPECT_EQ(written(gpu.trace->ops), (std::vector<VramRect>{{70, 10, 831, 291}, {400, 400, 1, 1}}));
}

// The projections a test reports: numbers 50 to 99 are valid.
struct Linked {
  // Must stay declared before r, because members are initialised in declaration order and r refers
  // to this object's recorder.
  Gpu gpu = traced(true);
  trace::Recorder& r = *gpu.trace;

  Linked() {
    // The tests fill these tables by hand, so they need their full size before project or link
    // indexes them.
    r.projections.resize(trace::Recorder::kProjections);
    r.sources.resize(trace::Recorder::kProjections);
    r.pages.resize(trace::Recorder::kPages);
    r.next_projection = 100;
    r.window = 50;
  }
  // Fills one projection from a packed screen position, x in the low half and y in the high half.
  // Both become 16.16 fixed point, and x gets an extra half pixel (0x8000): x 10 is stored as
  // 10.5. That half lets a test tell a linked position from the packet's whole number.
  void project(std::uint32_t number, std::uint32_t sxy, std::uint16_t sz, std::uint8_t kind = 0) {
    trace::Projection& p = r.projections[number & 0xFFFF];
    p = {sxy,
         (static_cast<std::int32_t>(sxy & 0xFFFF) << 16) + 0x8000,
         static_cast<std::int32_t>(sxy >> 16) << 16,
         0,
         0x1234,
         {1, 2, 3},
         sz,
         256,
         kind};
  }
  // Notes that the word at an address came from a projection. The address is cut to 24 bits and
  // split into 1 KB pages of 256 words: 0x1008 is entry 2 of page 4. The number is stored plus
  // one, which keeps number 0 apart from a zeroed entry.
  void link(std::uint32_t address, std::uint32_t word, std::uint32_t number) {
    auto& page = r.pages[(address & 0xFFFFFF) >> 10];
    if (!page) {
      page = std::make_unique<trace::Page>();
    }
    (*page)[(address >> 2) & 255] = {word, number + 1};
  }
  // A flat triangle as a packet at 0x1000: its vertex words at 0x1008, 0x100C and 0x1010.
  const trace::Primitive& packet_triangle(std::array<std::uint16_t, 3> sz) {
    // The packet's header sits at 0x1000 and the command word at 0x1004, so vertex k is at 0x1008
    // + 4 * k. The links must carry these same addresses and words.
    const std::array<std::uint32_t, 4> words = {0x20808080, xy(10, 10), xy(40, 10), xy(10, 40)};
    for (std::uint32_t k = 0; k < 3; ++k) {
      project(60 + k, words[k + 1], sz[k]);
      link(0x1008 + 4 * k, words[k + 1], 60 + k);
    }
    gpu.write_node(0x1000, words);
    // The reference points into the ops vector, so it holds only until another record is added or
    // the list is cleared.
    return std::get<trace::Primitive>(r.ops.back());
  }
};

TEST(TraceVertices, LinkedVerticesCarryTheirProjection) {
  Linked l;
  const trace::Primitive& p = l.packet_triangle({10, 0, 20});
  EXPECT_EQ(p.class_of, Class::kScene);
  EXPECT_EQ(p.vertices[0].depth, 10.0f);
  EXPECT_EQ(p.vertices[1].depth, 1.0f) << "SZ 0 reads as 1";
  EXPECT_EQ(p.vertices[0].position[0], 10.5f);
  EXPECT_EQ(p.vertices[2].view, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(p.owner, 0x1234u);
  EXPECT_EQ(p.projection, (std::pair<std::uint32_t, std::uint16_t>{0, 256}));
}

// SZ 0 on all vertices is flat in a packet but scene when the vertices come through slots. SZ 256
// on all is flat either way, and a single differing vertex is enough to keep the triangle in the
// scene.
TEST(TraceVertices, FlatRuleUnlinksScreenSpaceDrawing) {
  const struct {
    std::array<std::uint16_t, 3> sz;
    bool revealed;
    Class expected;
  } cases[] = {
      {{0, 0, 0}, false, Class::kFlat},       {{0, 0, 0}, true, Class::kScene},
      {{256, 256, 256}, false, Class::kFlat}, {{256, 256, 256}, true, Class::kFlat},
      {{256, 0, 256}, false, Class::kScene},
  };
  for (const auto& c : cases) {
    Linked l;
    const trace::Primitive* p = nullptr;
    if (c.revealed) {
      const std::array<std::uint32_t, 4> words = {0x20808080, xy(10, 10), xy(40, 10), xy(10, 40)};
      for (std::uint32_t k = 0; k < 3; ++k) {
        l.project(70 + k, words[k + 1], c.sz[k]);
        l.r.slots[k] = 70 + k;
      }
      // Slot mode takes each vertex's projection number from slots, so this path needs no links by
      // address.
      l.r.link_mode = trace::LinkMode::kSlot;
      l.gpu.trace_polygon(words, true);
      p = &std::get<trace::Primitive>(l.r.ops.back());
    } else {
      p = &l.packet_triangle(c.sz);
    }
    EXPECT_EQ(p->class_of, c.expected);
    const bool flat = c.expected == Class::kFlat;
    EXPECT_EQ(p->vertices[0].view.has_value(), !flat);
    EXPECT_EQ(p->projection.has_value(), !flat);
    // A flat primitive loses its view and projection and falls back to the packet's whole-number
    // position, 10 and not 10.5.
    EXPECT_EQ(p->vertices[0].position[0], flat ? 10.0f : 10.5f);
  }
}

TEST(TraceVertices, StaleOrChangedWordsDoNotLink) {
  Linked l;
  const std::array<std::uint32_t, 4> words = {0x20808080, xy(10, 10), xy(40, 10), xy(10, 40)};
  l.project(60, words[1], 5);
  l.link(0x1008, words[1], 60);
  l.project(61, words[2], 5);
  l.link(0x100C, words[2] + 1, 61);  // the game stored another word since
  l.project(40, words[3], 5);
  l.link(0x1010, words[3], 40);  // outside the window
  l.gpu.write_node(0x1000, words);
  const auto& p = std::get<trace::Primitive>(l.r.ops.back());
  // One linked vertex of three does not make the triangle part of the scene, but that vertex still
  // keeps its view.
  EXPECT_EQ(p.class_of, Class::kFlat);
  EXPECT_TRUE(p.vertices[0].view.has_value());
  EXPECT_FALSE(p.vertices[1].view.has_value());
  EXPECT_FALSE(p.vertices[2].view.has_value());
  EXPECT_EQ(l.r.linked_vertices, 1u);
  EXPECT_EQ(l.r.unlinked_vertices, 2u);
}

// The links are set up just as for a triangle, and a line in a packet still ignores them. The same
// words link once slot mode names a projection for each end.
TEST(TraceVertices, LinesLinkOnlyThroughSlots) {
  Linked l;
  const std::array<std::uint32_t, 3> words = {0x40808080, xy(10, 10), xy(40, 10)};
  for (std::uint32_t k = 0; k < 2; ++k) {
    l.project(80 + k, words[k + 1], 9);
    l.link(0x1008 + 4 * k, words[k + 1], 80 + k);
  }
  l.gpu.write_node(0x1000, words);
  // This reference must be used up before the second write_node, which adds to ops and may move
  // its elements.
  const auto& in_packet = std::get<trace::Primitive>(l.r.ops.back());
  EXPECT_EQ(in_packet.shape, 3);
  EXPECT_EQ(in_packet.class_of, Class::kFlat);
  EXPECT_FALSE(in_packet.vertices[0].view.has_value());
  l.r.link_mode = trace::LinkMode::kSlot;
  l.r.slots = {80, 81, std::nullopt, std::nullopt};
  l.gpu.write_node(0x1000, words);
  EXPECT_EQ(std::get<trace::Primitive>(l.r.ops.back()).class_of, Class::kScene);
}

TEST(TraceVertices, SpritePartsFindTheirAlternativeAndAnchor) {
  Linked l;
  trace::SpriteFacing facing;
  facing.textures.emplace_back(VramRect{0, 0, 2, 1}, nullptr);
  l.gpu.trace_sprite_facing(60, 63, facing);
  // Stored after the facing was handed over, yet the picture below contains it: the texels are
  // read later than that call.
  l.gpu.pixels.pixels_mut()[1] = 0x4321;
  l.project(55, 0, 300, 3);
  // Anchors are keyed by the owner that project stores, 0x1234, which is how the pieces reach
  // projection 55 and its depth of 300.
  l.r.anchors[0x1234] = 55;
  const std::array<std::uint32_t, 4> words = {0x20808080, xy(10, 10), xy(40, 10), xy(10, 40)};
  for (std::uint32_t k = 0; k < 3; ++k) {
    l.project(60 + k, words[k + 1], 9, 2);
    l.link(0x1008 + 4 * k, words[k + 1], 60 + k);
  }
  l.gpu.write_node(0x1000, words);
  const auto& p = std::get<trace::Primitive>(l.r.ops.back());
  EXPECT_EQ(p.class_of, Class::kSpritePiece);
  ASSERT_NE(p.facing, nullptr);
  ASSERT_EQ(p.facing->pictures.size(), 1u);
  EXPECT_EQ(*p.facing->pictures[0].second, (std::vector<std::uint16_t>{0, 0x4321}));
  EXPECT_EQ(p.full_size, nullptr);
  ASSERT_TRUE(p.anchor.has_value());
  EXPECT_EQ(p.anchor->second, 300.0f);
}

// The order is the packet's address shifted left by 8 plus a count within the packet: 0x012340
// gives 0x01234000, then 0x01234001. With source 0 the count starts again, so the last primitive
// gets 0.
TEST(TraceVertices, PacketOrderNumbersPrimitivesWithinTheirPacket) {
  Gpu gpu = traced(true);
  gpu.trace_source(0x012340);
  const std::array<std::uint32_t, 4> two = {0x680000FF, xy(1, 1), 0x680000FF, xy(2, 2)};
  gpu.write_node(0x012340, two);
  gpu.trace_source(0);
  feed(gpu, {0x680000FF, xy(3, 3)});
  const auto prims = all_of<trace::Primitive>(gpu.trace->ops);
  ASSERT_EQ(prims.size(), 3u);
  EXPECT_EQ(prims[0].order, 0x01234000u);
  EXPECT_EQ(prims[1].order, 0x01234001u);
  EXPECT_EQ(prims[2].order, 0u);
}

TEST(TraceRecords, RectangleCornersHoldOnePastTheLastTexel) {
  Gpu gpu = traced(true);
  feed(gpu, {0xE1001100, 0xE5000000 | 5, 0x65808080, xy(100, 50), 0x00420000 | 20 << 8 | 30,
             40 | 24 << 16});
  // Taken by value, because all_of returns a temporary vector that is gone after this statement.
  const auto p = all_of<trace::Primitive>(gpu.trace->ops).back();
  EXPECT_EQ(p.shape, 2);
  EXPECT_EQ(p.clut, 0x42);
  EXPECT_TRUE(p.textured && p.raw);
  // The drawing offset of 5 is already added: 100 + 5 = 105, and 105 + 40 = 145 for the far
  // corner.
  EXPECT_EQ(p.vertices[0].x, 105);
  EXPECT_EQ(p.vertices[3].x, 145);
  EXPECT_EQ(p.vertices[3].y, 74);
  EXPECT_EQ(p.vertices[1].u, static_cast<std::uint16_t>(30 - 40)) << "x-flipped, not wrapped";
  EXPECT_EQ(p.vertices[2].v, 44);
}

TEST(TraceRecords, TexturedPolygonTakesItsPageAndFlags) {
  Gpu gpu = traced(true);
  feed(gpu, {0xE1000200, 0x2D808080, xy(0, 0), 0x00110000, xy(32, 0), 0x00890000 | 31, xy(0, 32),
             31 << 8, xy(32, 32), 31 << 8 | 31});
  const auto p = all_of<trace::Primitive>(gpu.trace->ops).back();
  EXPECT_EQ(p.shape, 1);
  // The polygon's own page bits, 0x89 from its second texture word, join the dither bit 0x200 left
  // by the 0xE1 command. The dither flag is still false, since the raw texture setting wins.
  EXPECT_EQ(p.mode, 0x289u);
  EXPECT_EQ(p.clut, 0x11);
  EXPECT_TRUE(p.textured);
  EXPECT_TRUE(p.raw);
  EXPECT_FALSE(p.dither) << "raw texels are not dithered";
  EXPECT_EQ(p.vertices[3].u, 31);
}

// The list holds 16 areas. The seventeenth dot, at x 645, therefore stretches the first entry from
// column 5 to 645, which is 641 wide. The later dot at (6, 7), back in the first area, extends
// that same entry to three lines.
TEST(TraceDrawnList, TheSeventeenthAreaGrowsTheFirst) {
  Gpu gpu = traced(false);
  for (int k = 0; k < 17; ++k) {
    const auto left = static_cast<std::uint32_t>(k * 40);
    feed(gpu, {0xE3000000 | left, 0xE4000000 | (left + 30) | 30 << 10});
    dot(gpu, k * 40 + 5, 5);
  }
  ASSERT_EQ(gpu.trace->drawn.size(), 16u);
  feed(gpu, {0xE3000000, 0xE4000000 | 30 | 30 << 10});
  dot(gpu, 6, 7);
  ASSERT_EQ(gpu.trace->drawn.size(), 16u);
  // Taking the trace writes out what is still in the list and empties it.
  const trace::Trace t = gpu.take(false);
  const std::vector<VramRect> writes = written(t.ops);
  ASSERT_EQ(writes.size(), 16u);
  EXPECT_EQ(writes[0], (VramRect{5, 5, 641, 3}));
  EXPECT_EQ(writes[15], (VramRect{605, 5, 1, 1}));
  EXPECT_TRUE(gpu.trace->drawn.empty());
}

// Partly filled cells come out first, trimmed to their drawn pixels, then full cells merged into
// blocks. Rows of cells join only when they span the same columns: 128 over 64 stays two blocks,
// while two rows of 64 become 64 x 64, even with the lower one filled first.
TEST(TraceCells, WholeCellsLeaveAsBlocks) {
  const struct {
    std::vector<std::array<std::uint32_t, 3>> fills;  // position, size
    std::vector<VramRect> writes;
  } cases[] = {
      {{{0, xy(64, 32), 128 | 64 << 16}, {0, xy(300, 40), 1 | 1 << 16}},
       {{288, 40, 16, 1}, {64, 32, 128, 64}}},
      {{{0, xy(64, 32), 128 | 32 << 16}, {0, xy(64, 64), 64 | 32 << 16}},
       {{64, 32, 128, 32}, {64, 64, 64, 32}}},
      {{{0, xy(960, 480), 64 | 32 << 16}, {0, xy(960, 448), 64 | 32 << 16}}, {{960, 448, 64, 64}}},
  };
  for (const auto& c : cases) {
    Gpu gpu = traced(true);
    for (const auto& f : c.fills) {
      feed(gpu, {0x02000000, f[1], f[2]});
    }
    gpu.trace->ops.clear();
    gpu.flush_sampled({0, 0, 1024, 512});
    EXPECT_EQ(written(gpu.trace->ops), c.writes);
    EXPECT_TRUE(gpu.trace->sampling_idle());
  }
}

TEST(TraceReads, EveryReadEndsTheUnchangedMark) {
  Gpu gpu = traced(true);
  // The 7 is just a marker value. Queued drawing must leave it alone, and the flush, which has to
  // read the pixels it records, must clear it.
  gpu.pixels.unchanged_since = 7;
  dot(gpu, 3, 4);
  EXPECT_EQ(gpu.pixels.unchanged_since, 7u) << "queued drawing reads nothing";
  gpu.flush_sampled({0, 0, 8, 8});
  EXPECT_FALSE(gpu.pixels.unchanged_since.has_value());
}

}  // namespace
}  // namespace trace_capture_test
}  // namespace qel_gpu
